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
#include "tools/vaz/VazTool.h"

namespace {

using namespace VAZ;

class Camera final : public RAZIroruz {
public:
    void Reset() override {}
    void SetSimTimeMultiplier(float) override {}
    void SetFieldOfView(uint16_t) override {}
    uint16_t GetFieldOfView() override { return 0x2AAA; }
    void SetCameraMatrix(const Matrix4& m, float) override { benchmark::DoNotOptimize(m); }
    Vector3 GetPosition() override { return Vector3(); }
    Vector3 GetDirection() override { return Vector3(); }
    void SetTargetDistance(float) override {}
    void SetFadeColor(uint32_t) override {}
    void SetLetterBox(float) override {}
    void SetDepthOfField(bool) override {}
    void SetFocalDistance(float) override {}
    void SetDOFFalloff(float) override {}
    void SetDOFMaxIntensity(float) override {}
};

class Anchor final : public ZEDUvavudOdedaz {
public:
    Matrix4 GetOrientation() override {
        Matrix4 m;
        Identity(m);
        RotateZ(m, m, uint16_t(mTurn));
        return m;
    }
    Vector3 GetPosition() override { return Vector3(0.1f * float(mTurn & 0xFF), 2, 0); }
    Vector3 GetVelocity() override { return Vector3(9, 14, 0); }
    Vector3 GetAcceleration() override { return Vector3(0.5f, 0, -1); }
    uint32_t mTurn = 0;
};

// The runtime up as the game has it, with the disc's takes loaded.
struct Runtime {
    Runtime() {
        std::ifstream in(std::string(CORVALO_SOURCE_DIR) + "/tools/disc/scene/vaz.xml", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string error;
        ok = corvalo::tools::vaz::Build(text, image, error);
        TheDAVAvidivuZozudev = New<DAVAvidivuZozudev>("DAVAvidivuZozudev");
        TheDAVErizeda = New<DAVErizeda>("DAVErizeda");
        TheDUREvovoriVodurad = New<DUREvovoriVodurad>("DUREvovoriVodurad");
        TheDAVErizeda->Init();
        anchor = New<Anchor>("Anchor");
        TheDAVErizeda->Register(New<DIRAzozudIdezu>("DIRAzozudIdezu", 0, anchor, TheDAVErizeda->GetCameraTake(), New<Camera>("Camera")));
        ok = ok && TheDAVErizeda->LoadRAZIroruzs(image.data(), uint32_t(image.size()));
    }
    ~Runtime() {
        Delete(TheDAVErizeda);
        TheDAVErizeda = nullptr;
        Delete(TheDUREvovoriVodurad);
        TheDUREvovoriVodurad = nullptr;
        Delete(TheDAVAvidivuZozudev);
        TheDAVAvidivuZozudev = nullptr;
    }
    bool Play(int32_t context, const char* group) {
        return ok && TheDAVErizeda->SetPlaybackCamera(TheDUREvovoriVodurad->GetCameraGroup(context, StringHash(group)), 0);
    }

    std::vector<uint8_t> image;
    Anchor* anchor = nullptr;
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
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (take.fParameter >= 1.0f) take.SetParameter(0.0f, true, false);  // round again
        TheDAVErizeda->Update(1.0f / 60);
        mover.UpdateFrameBegin(1.0f / 60);
        mover.UpdateFrameEnd(1.0f / 60);
        vaz.anchor->mTurn += 97;
    }
    Report(state, start, "us_per_frame");
}

BENCHMARK_CAPTURE(TakeStep, demo_race_decline_nis, 5, "demo_race_decline_nis");
BENCHMARK_CAPTURE(TakeStep, london_intro_nis, 3, "london_intro_nis");
BENCHMARK_CAPTURE(MoverFrame, demo_race_decline_nis, 5, "demo_race_decline_nis");
BENCHMARK_CAPTURE(MoverFrame, london_intro_nis, 3, "london_intro_nis");

}  // namespace
