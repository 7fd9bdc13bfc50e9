// The chunked movie parser on outside bytes through a stream with every filter. Byte 0 picks
// the setting: audio-only file, a track code, a subtitle tag, a data tag, a small stream buffer
// and the watermarks (bytes 1 and 2 their marks in 256-byte steps).
#include <cstring>

#include "tests/fuzz/MovieStreamRun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint8_t mode = data[0];
    corvalo::fuzz::MovieStreamRun run;
    run.ctx.audioOnly = mode & 1;
    if (mode & 2) std::memcpy(run.filter.audioFilterContext, "en", 2);
    if (mode & 4) std::memcpy(run.filter.subtitleFilterContext, "ST00", 4);
    if (mode & 8) std::memcpy(run.filter.dataFilterContext, "DAT0", 4);
    if (mode & 32) run.ctx.streamEnd = "MVEn";
    run.ctx.enableWatermarks = mode & 64;
    run.ctx.bufferLowWatermark = uint32_t(data[1]) * 256;
    run.ctx.bufferHighWatermark = uint32_t(data[2]) * 256;
    run.Run(data + 3, size - 3, mode & 16 ? 0x2000 : 0x40000, false,
            [](corvalo::fuzz::MovieStreamRun::Tap, zt::core::filesys::TapStruct*, zt::core::filesys::ChunkInfo*) {
                return true;
            });
    const auto& h = run.header;
    if (h.videoHeaderParsed.load() && !h.hasVideo && h.width) std::abort();
    return 0;
}
