// The AVI parser on outside bytes through a stream with every filter. Byte 0 picks a small
// stream buffer and the watermarks (bytes 1 and 2 their marks in 256-byte steps).
#include <cmath>

#include "tests/fuzz/MovieStreamRun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    corvalo::fuzz::MovieStreamRun run;
    run.ctx.enableWatermarks = data[0] & 2;
    run.ctx.bufferLowWatermark = uint32_t(data[1]) * 256;
    run.ctx.bufferHighWatermark = uint32_t(data[2]) * 256;
    run.Run(data + 3, size - 3, data[0] & 1 ? 0x2000 : 0x40000, true,
            [](corvalo::fuzz::MovieStreamRun::Tap, zt::core::filesys::TapStruct*, zt::core::filesys::ChunkInfo*) {
                return true;
            });
    const auto& h = run.header;
    if (!std::isfinite(h.fps) || h.fps < 0 || !std::isfinite(h.audioLength)) std::abort();
    return 0;
}
