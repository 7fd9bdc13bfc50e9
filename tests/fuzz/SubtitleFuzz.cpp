// Subtitle files on outside bytes: the subtitle stream's taps, and the subtitle decoder taking
// its entries from the subtitle tap at frames that byte 0 steps through. The texts it makes must
// be terminated inside its buffers and the length within its limit.
#include <cstdlib>
#include <cstring>

#include "tests/fuzz/MovieStreamRun.h"
#include "zt/movie/SubtitleDecoder.h"

namespace {

void CheckHeld(const zt::movie::SubtitleRenderable& r) {
    if (!r.mDataW) return;
    if (r.mLength < 2 || r.mLength > zt::movie::SubtitleDecoder::kMaxLength) std::abort();
    if (std::strlen(r.mData) > zt::movie::SubtitleDecoder::kNarrowBytes - 1) std::abort();
    size_t n = 0;
    while (r.mDataW[n]) ++n;
    if (n > zt::movie::SubtitleDecoder::kWideUnits - 1) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int32_t step = 1 + data[0] % 40;
    corvalo::fuzz::MovieStreamRun run;
    run.skipTap = corvalo::fuzz::MovieStreamRun::kSubtitle;
    std::memcpy(run.filter.subtitleFilterContext, "ST00", 4);
    zt::movie::SubtitleDecoder decoder;
    zt::movie::SubtitleRenderable held;
    decoder.Init(nullptr);
    int32_t frame = -5;
    run.Run(
        data + 1, size - 1, 0x2000, false,
        [](corvalo::fuzz::MovieStreamRun::Tap, zt::core::filesys::TapStruct*, zt::core::filesys::ChunkInfo*) {
            return true;
        },
        [&](zt::core::filesys::TapStruct* subtitles) {
            decoder.SetStreamTapHandle(subtitles);
            decoder.Decode(frame, &held);
            CheckHeld(held);
            // An empty renderable always takes the next entry, so the stream keeps moving even
            // while `held` keeps an entry without end.
            zt::movie::SubtitleRenderable fresh;
            decoder.Decode(frame, &fresh);
            CheckHeld(fresh);
            frame += step;
        });
    decoder.Shutdown();
    return 0;
}
