// The window's cost per frame: the retrace's hand-over into the mailbox (it runs holding the
// interrupt lock, so it must stay small), the conversion to RGB, and all of a frame handed over,
// taken, converted, uploaded and presented (SDL's offscreen driver, the software renderer). Each
// prints microseconds a frame and the share of a 60 Hz frame (16.7 ms) it takes.

#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/desktop/Handover.h"
#include "platform/desktop/Presenter.h"

namespace {

using platform::desktop::FrameMailbox;
using platform::desktop::MailboxFrame;

constexpr uint32_t kWidth = 640, kHeight = 480, kStride = kWidth * 2;
constexpr double kFrameUs = 1e6 / 60;

// A frame with some of everything: a gradient of luma and both chromas.
std::vector<uint8_t> TestFrame() {
    std::vector<uint8_t> f(size_t(kStride) * kHeight);
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; x += 2) {
            uint8_t* p = f.data() + size_t(y) * kStride + x * 2;
            p[0] = uint8_t(16 + (x + y) % 220), p[1] = uint8_t(x % 256), p[2] = uint8_t(16 + (x + 1 + y) % 220),
            p[3] = uint8_t(y % 256);
        }
    return f;
}

template <typename Body>
void Timed(benchmark::State& state, Body body) {
    double us = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        body();
        us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    }
    const double perFrame = state.iterations() ? us / double(state.iterations()) : 0;
    state.counters["us_per_frame"] = perFrame;
    state.counters["share_of_16.7ms"] = perFrame / kFrameUs;
}

void BM_HandOver(benchmark::State& state) {
    const std::vector<uint8_t> frame = TestFrame();
    FrameMailbox box;
    uint32_t retrace = 0;
    Timed(state, [&] { box.Put(frame.data(), kWidth, kHeight, kStride, 9, ++retrace); });
}
BENCHMARK(BM_HandOver);

void BM_Convert(benchmark::State& state) {
    MailboxFrame f;
    f.ycbcr = TestFrame();
    f.width = kWidth, f.height = kHeight, f.stride = kStride, f.gamma = uint32_t(state.range(0));
    std::vector<uint8_t> rgb;
    Timed(state, [&] {
        platform::desktop::ConvertFrame(f, &rgb);
        benchmark::DoNotOptimize(rgb.data());
    });
}
BENCHMARK(BM_Convert)->Arg(9)->Arg(11);  // gamma 1.0 and 1.2

void BM_HandOverAndShow(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    {
        platform::desktop::FramePresenter presenter;
        std::string error;
        if (!presenter.Open("bench", int(kWidth), int(kHeight), &error)) {
            state.SkipWithError(error.c_str());
        } else {
            const std::vector<uint8_t> frame = TestFrame();
            FrameMailbox box;
            uint32_t retrace = 0;
            Timed(state, [&] {
                box.Put(frame.data(), kWidth, kHeight, kStride, 9, ++retrace);
                if (box.Take(presenter.Frame())) presenter.Upload();
                presenter.Draw(false);
            });
        }
    }
    SDL_Quit();
}
BENCHMARK(BM_HandOverAndShow);

}  // namespace
