// The particle manager at its budget: 600 particles spread over the 13 effect types, updated and
// written as quads into the active buffer once per presentation step. Reports microseconds per
// step and their share of a 33.3 ms frame.
#include <benchmark/benchmark.h>

#include <chrono>

#include "vykparticlesystem/ParticleSystem.h"

namespace {

using namespace Vyk::ParticleSystem;

void BM_ParticlesAtBudget(benchmark::State& state) {
    cParticleManager manager;
    for (uint32_t type = 0; type < kParticleEffectTypes; ++type) {
        tParticleEffectValues v;
        v.mEffectType = type;
        v.mRateBase = 120;  // faster than the steps: one particle every step
        v.mLifeBase = 0.2f;  // about 12 live particles per effect
        v.mScaleBase = 0.1f;
        v.mScaleGrowth = 0.01f;
        v.mVelocityBase[1] = 0.5f;
        v.mVelocityRange[0] = 0.2f;
        v.mFadeIn = 10;
        v.mFadeOut = 30;
        manager.GetFactory().GetDescManager().SetDescription(v);
        const float at[3] = {float(type), 0, 5};
        for (int i = 0; i < 4; ++i) manager.CreateEffect(at, type);
    }
    const float view[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // 52 effects of about 12 particles each: the budget is full.
    for (int i = 0; i < 30; ++i) manager.Update(view, 1.0f / 60);
    uint64_t steps = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        manager.Update(view, 1.0f / 60);
        benchmark::DoNotOptimize(manager.GetRenderer().GetVertices());
        ++steps;
    }
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    if (manager.GetRenderer().GetTotalCount() + 24 < kParticleBudget) state.SkipWithError("the budget was not reached");
    state.counters["particles"] = double(manager.GetRenderer().GetTotalCount());
    const double perStep = steps > 0 ? us / double(steps) : 0.0;
    state.counters["us_per_step"] = perStep;
    state.counters["share_of_33ms"] = perStep / 33333.0;
    manager.Purge();
}
BENCHMARK(BM_ParticlesAtBudget)->Unit(benchmark::kMicrosecond);

}  // namespace
