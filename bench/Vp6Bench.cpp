// The VP6 decoder on a 640 x 480 movie of moving colour bars from our encoder (a key frame every
// 30 frames, inter frames between), decoded and tiled into a renderable frame by frame as the
// player does. "x_realtime" is the
// frames decoded per wall second over the movie's 30 a second.

#include <benchmark/benchmark.h>

#include <vector>

#include "tools/movie/PlayerSetup.h"
#include "tools/movie/Vp6Encoder.h"
#include "zt/movie/VideoDecoder_Vp6.h"

namespace {

using namespace zt::movie;
namespace mv = corvalo::tools::movie;

constexpr uint32_t kWidth = 640, kHeight = 480, kFrames = 60;

const std::vector<std::vector<uint8_t>>& Movie() {
    static const std::vector<std::vector<uint8_t>> frames = [] {
        std::vector<mv::YuvPicture> pictures;
        for (uint32_t n = 0; n < kFrames; ++n) pictures.push_back(mv::RgbToYuv(mv::MoviePicture("bars", kWidth, kHeight, n)));
        return mv::EncodeVp6Movie(pictures, mv::kDefaultQuantiser, 30).frames;
    }();
    return frames;
}

void Released(VideoRenderable*) {}

void BM_Vp6DecodeAndTile(benchmark::State& state) {
    const auto& movie = Movie();
    const VideoDecoderDesc& desc = VideoDecoder_Vp6::GetDecoderDesc();
    std::vector<uint64_t> memory(desc.GetSize() / 8 + 1);
    const VideoDecoderInitParams params{nullptr, kWidth, kHeight, COLORSPACEFORMAT_YV12_TILED};
    if (!desc.CreateInstance(memory.data(), &params)) {
        state.SkipWithError("the decoder did not start");
        return;
    }
    auto* decoder = reinterpret_cast<IVideoDecoder*>(memory.data());
    mv::HostRenderable host(kWidth, kHeight, COLORSPACEFORMAT_YV12_TILED, 3);
    VideoRenderable& r = host.r;
    int64_t frames = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        for (uint32_t n = 0; n < kFrames; ++n) {
            if (!decoder->Decode(movie[n].data(), uint32_t(movie[n].size()), int32_t(n), &r, &Released)) {
                state.SkipWithError("a frame did not decode");
                break;
            }
            bytes += movie[n].size();
        }
        benchmark::DoNotOptimize(host.planes[0].data());
        frames += kFrames;
    }
    decoder->Shutdown();
    decoder->~IVideoDecoder();
    state.SetItemsProcessed(frames);
    state.SetBytesProcessed(int64_t(bytes));
    state.counters["x_realtime"] = benchmark::Counter(double(frames) / 30, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Vp6DecodeAndTile)->Unit(benchmark::kMillisecond);

}  // namespace
