// The camera-take runtime on the demo disc's takes (written from tools/disc/scene/vaz.xml): one
// take step (the playback take advanced to a new parameter) and one camera frame (the manager's
// update and the mover's two halves) for a take that follows the player with lag, bungee and a
// recorded shake, and for a fly-through with noise shake; each against the 1/60 s of a frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "VAZ/VazAlloc.h"
#include "VAZ/VazCameraMover.h"
#include "VAZ/VazContexts.h"
#include "VAZ/VazElements.h"
#include "VAZ/VazManager.h"
#include "VAZ/VazTake.h"
#include "packages/vyk/VAZ/tests/VazFakes.h"
#include "tools/vaz/VazTool.h"

namespace {

using namespace VAZ;

// The runtime up as the game has it, with the disc's takes loaded.
struct Runtime {
    Runtime() {
        std::ifstream in(std::string(CORVALO_SOURCE_DIR) + "/tools/disc/scene/vaz.xml", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string error;
        ok = corvalo::tools::vaz::Build(text, image, error);
        ok = ok && CreateRuntime();
        if (!ok) return;
        TheDAVErizeda->Init();
        anchor = New<vaztest::FakeAnchor>("FakeAnchor");
        anchor->velocity = Vector3(9, 14, 0);
        anchor->acceleration = Vector3(0.5f, 0, -1);
        TheDAVErizeda->Register(
            New<DIRAzozudIdezu>("DIRAzozudIdezu", 0, anchor, TheDAVErizeda->GetCameraTake(), New<vaztest::FakeCamera>("FakeCamera")));
        ok = ok && TheDAVErizeda->LoadRAZIroruzs(image.data(), uint32_t(image.size()));
    }
    ~Runtime() { DestroyRuntime(); }
    bool Play(int32_t context, const char* group) {
        return ok && TheDAVErizeda->SetPlaybackCamera(TheDUREvovoriVodurad->GetCameraGroup(context, StringHash(group)), 0);
    }

    std::vector<uint8_t> image;
    vaztest::FakeAnchor* anchor = nullptr;
    bool ok = false;
};

void Report(benchmark::State& state, std::chrono::steady_clock::time_point start, const char* name) {
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    const double us = state.iterations() ? ns / 1000.0 / double(state.iterations()) : 0.0;
    state.counters[name] = us;
    state.counters["share_of_16.667ms"] = us / 16667.0;
}

// args: context, group
void TakeStep(benchmark::State& state, int32_t context, const char* group) {
    Runtime vaz;
    if (!vaz.Play(context, group)) return state.SkipWithError("the disc's take did not load");
    ZUZAruz& take = *TheDAVErizeda->mPlaybackTake;
    uint32_t step = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        take.SetParameter(float(step++ % 300) / 299.0f, false, false);  // 5 s at 60 steps a second
        benchmark::DoNotOptimize(take.Values);
    }
    Report(state, start, "us_per_step");
}

void MoverFrame(benchmark::State& state, int32_t context, const char* group) {
    Runtime vaz;
    if (!vaz.Play(context, group)) return state.SkipWithError("the disc's take did not load");
    DIRAzozudIdezu& mover = *TheDAVErizeda->mCameraMover;
    ZUZAruz& take = *TheDAVErizeda->mPlaybackTake;
    uint32_t turn = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (take.fParameter >= 1.0f) take.SetParameter(0.0f, true, false);  // round again
        TheDAVErizeda->Update(1.0f / 60);
        mover.UpdateFrameBegin(1.0f / 60);
        mover.UpdateFrameEnd(1.0f / 60);
        // The player turns and moves on a little every frame.
        turn += 97;
        Identity(vaz.anchor->orientation);
        RotateZ(vaz.anchor->orientation, vaz.anchor->orientation, uint16_t(turn));
        vaz.anchor->position = Vector3(0.1f * float(turn & 0xFF), 2, 0);
    }
    Report(state, start, "us_per_frame");
}

BENCHMARK_CAPTURE(TakeStep, demo_race_decline_nis, 5, "demo_race_decline_nis");
BENCHMARK_CAPTURE(TakeStep, london_intro_nis, 3, "london_intro_nis");
BENCHMARK_CAPTURE(MoverFrame, demo_race_decline_nis, 5, "demo_race_decline_nis");
BENCHMARK_CAPTURE(MoverFrame, london_intro_nis, 3, "london_intro_nis");

}  // namespace
