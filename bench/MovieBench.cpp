// The movie player as the game runs it, with the native video renderer drawing through the GX
// layer into the host's rasteriser: (a) from queueing the demo disc's kind of movie (320 x 240
// colour bars at 30 fps with a QEXA tone, subtitles aside) to its first frame on screen, in host
// milliseconds; (b) the whole two-second movie decoded and drawn, every frame, as a share of the
// two seconds it lasts ("of_realtime": below 1 keeps up). The movie clock is the virtual one, so
// only the host's work is timed.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <vector>

#include "TwMalloc/ICoreAllocator.h"
#include "code/movieplayer/VideoRenderer_Native.h"
#include "platform/gx/GX.h"
#include "platform/os/OS.h"
#include "thread/ThreadTypes.h"
#include "tools/audio/SampleWriter.h"
#include "tools/cli/ToolDisc.h"
#include "tools/movie/MovieWriter.h"
#include "tools/movie/Vp6Encoder.h"
#include "tools/movieaudio/MovieAudioWriter.h"
#include "zt/movie/MoviePlayer2.h"
#include "zt/movie/VideoDecoder_Vp6.h"

namespace {

using namespace zt::movie;
namespace mv = corvalo::tools::movie;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kWidth = 320, kHeight = 240, kFrames = 60, kFps = 30;
constexpr uint32_t kFifoSize = 256 * 1024;

bool Prepare() {
    static const bool ready = [] {
        const std::filesystem::path root = std::filesystem::temp_directory_path() / "movie-bench-disc";
        std::filesystem::create_directories(root);
        mv::MovieLayout l;
        l.header.width = kWidth;
        l.header.height = kHeight;
        l.header.frames = kFrames;
        l.header.fpsNumerator = kFps;
        l.keyFrames.assign(kFrames, true);
        for (uint32_t n = 0; n < kFrames; ++n)
            l.frames.push_back(mv::EncodeVp6KeyFrame(mv::RgbToYuv(mv::MoviePicture("bars", kWidth, kHeight, n))));
        corvalo::tools::audio::SampleSource tone;
        tone.channels = 1;
        tone.sampleRate = 32000;
        for (uint32_t i = 0; i < 2 * 32000; ++i)
            tone.interleaved.push_back(float(0.5 * std::sin(2 * std::numbers::pi * 440.0 * i / 32000.0)));
        l.audioTrack = corvalo::tools::movieaudio::WriteMovieAudio(tone, {});
        l.audioSampleRate = 32000;
        const std::vector<uint8_t> bytes = mv::WriteMovie(l);
        std::ofstream(root / "bench.vp6", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        static void* fifo = OSAllocFromMEM1ArenaLo(kFifoSize, 32);
        GXInit(fifo, kFifoSize);
        return corvalo::tools::OpenToolDisc(root.c_str());
    }();
    return ready;
}

// The player the game movie player builds, without sound (the bench has no audio engine).
struct Player {
    Vyk::GameMoviePlayer::VideoRenderer_Native renderer;
    Vyk::GameMoviePlayer::VideoRenderableOperations_Native operations;
    MoviePlayer2 player{Qe::Allocator::ICoreAllocator::GetDefaultAllocator(), nullptr, nullptr, nullptr};
    Player() {
        player.SetMovieStreamerParams(0x7D000, 0, 0, 0, 0);
        player.SetNumVideoRenderables(3);
        player.SetVideoRenderer(&renderer);
        player.SetVideoRenderableOperations(&operations);
        player.SetColorSpaceFormat(COLORSPACEFORMAT_YV12_TILED);
        player.RegisterVideoDecoder(&VideoDecoder_Vp6::GetDecoderDesc());
        PlaybackRequest r;
        std::snprintf(r.movieFilePath, sizeof(r.movieFilePath), "bench.vp6");
        player.QueuePlaybackRequest(r);
    }
    ~Player() { player.Shutdown(); }
    // One presented frame: the movie's frame, drawn to the end; true when one was shown.
    bool Frame() {
        const bool shown = player.RenderNextFrame() != 0;
        GXDrawDone();
        return shown;
    }
};

void BM_PlayMovieToFirstFrame(benchmark::State& state) {
    if (!Prepare()) {
        state.SkipWithError("the disc did not open");
        return;
    }
    double totalMs = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        auto p = std::make_unique<Player>();
        bool shown = false;
        for (int i = 0; i < 2000 && !shown; ++i) {
            shown = p->Frame();
            if (!shown) Qe::Thread::ThreadSleep(1);
        }
        totalMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (!shown) state.SkipWithError("no frame was shown");
        state.PauseTiming();
        p.reset();  // the shutdown is not part of the start
        state.ResumeTiming();
    }
    state.counters["first_frame_ms"] = totalMs / double(state.iterations());
}
BENCHMARK(BM_PlayMovieToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DecodeAndDrawTheMovie(benchmark::State& state) {
    if (!Prepare()) {
        state.SkipWithError("the disc did not open");
        return;
    }
    double totalMs = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        Player p;
        int shown = 0;
        for (int i = 0; i < 4000 && !p.player.IsFinished(); ++i) {
            shown += p.Frame();
            Qe::Thread::ThreadSleep(1000 / (2 * kFps));  // two presented frames a movie frame
        }
        totalMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (p.player.GetCurrentFrameNumber() != int32_t(kFrames - 1)) state.SkipWithError("the movie did not end");
        frames += kFrames;
        (void)shown;
    }
    const double movieMs = 1000.0 * kFrames / kFps;
    state.counters["of_realtime"] = totalMs / double(state.iterations()) / movieMs;
    state.SetItemsProcessed(frames);
}
BENCHMARK(BM_DecodeAndDrawTheMovie)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
