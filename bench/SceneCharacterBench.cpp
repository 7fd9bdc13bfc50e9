// One scene character's evaluation: its animation over the demo disc's skater rig (the gameplay
// description, 36 bones, its bind pose "rig_Tpose") playing "push", with a model's inverse bind
// pose, through the character's own pose command and fetch systems. One evaluation is a time step
// and EvalCurrAnim (pose, hips and trajectory placement, twist bones, skinning matrices). Prints
// microseconds an evaluation and its share of a 1/60 s frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "code/scene/sys/SceneCharacterAnim.h"
#include "tools/abin/AbinWriter.h"
#include "tools/abin/AbinXml.h"

namespace {

namespace abin = corvalo::tools::abin;
using namespace Vyk::Scene;

struct Host : ISceneCharacterAnimHost {
    UCOM::Object owner;
    std::vector<uint32_t> image;
    uint32_t size = 0;
    std::vector<AnimCmdSys::Matrix> invBind;
    SceneMatrix44 scene, placed;
    UCOM::Object* GetAnimOwner() override { return &owner; }
    const void* GetAnimImage(const char*, uint32_t& out) const override { return out = size, image.data(); }
    const AnimCmdSys::Matrix* GetInvBindPose(uint32_t& count) const override {
        count = uint32_t(invBind.size());
        return invBind.data();
    }
    Zadivo::PlaybackDataManager* GetPlaybackDataManager() const override { return nullptr; }
    int32_t GetPlaybackIndex() const override { return 1; }
    const SceneMatrix44& GetSceneTransform() const override { return scene; }
    void SetObjectTransform(const SceneMatrix44& m) override { placed = m; }
};

bool LoadRig(Host& host) {
    std::ifstream in(CORVALO_GAMEPLAY_XML, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    abin::AbinWriter w;
    std::string error;
    if (!abin::ReadDescription(text, w, error)) return false;
    const std::vector<uint8_t> bytes = w.Build();
    host.image.assign(bytes.size() / 4 + 1, 0);
    std::memcpy(host.image.data(), bytes.data(), bytes.size());
    host.size = uint32_t(bytes.size());
    return true;
}

double MicrosecondsPerEval(uint32_t evaluations, bool& ok) {
    Host host;
    ok = LoadRig(host);
    if (!ok) return 0.0;
    SceneCharacterAnim anim(host, "scene/Zadivo/Bench.abin", "push");
    ok = anim.IsAnimValid();
    if (!ok) return 0.0;
    host.invBind.assign(uint32_t(anim.GetNbBones()), zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>());
    for (AnimCmdSys::Matrix& m : host.invBind) m.wAxis.y = -1.0f;
    anim.SetAnimToTime(0.0f);
    uint32_t errors = anim.EvalCurrAnim();
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < evaluations; ++i) {
        anim.AddTime(1.0f / 60.0f);
        errors |= anim.EvalCurrAnim();
        benchmark::DoNotOptimize(anim.GetPoseBuffer().Get());
    }
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    ok = errors == 0;
    return evaluations ? us / double(evaluations) : 0.0;
}

void BM_SceneCharacterEval(benchmark::State& state) {
    double us = 0.0;
    bool ok = true;
    for (auto _ : state) us = MicrosecondsPerEval(20000, ok);
    if (!ok) state.SkipWithError("the gameplay description did not load or an evaluation failed");
    state.counters["us_per_eval"] = us;
    // A presented frame lasts 1/60 s; the share of it one character's evaluation takes.
    state.counters["share_of_frame"] = us / (1e6 / 60.0);
}
BENCHMARK(BM_SceneCharacterEval)->Unit(benchmark::kMillisecond);

}  // namespace
