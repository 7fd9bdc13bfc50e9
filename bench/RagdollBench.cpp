// One driven ragdoll on the skate test level: a world step (collision, the rigid-body update and
// the contact hand-out) with the ragdoll's hooks placed, its 44 bone drives updated and its
// contacts digested, as the skeleton runs it each 1/60 s. Reports the microseconds of a step and
// its share of the 1/60 s step budget, held on the rest pose and lying limp on the plane.

#include <benchmark/benchmark.h>

#include <chrono>

#include "physskeleton/testsupport/RagdollTestRig.h"

namespace {

void RunSteps(benchmark::State& state, bool ragdoll) {
    physicstest::PhysicsTestWorld world;
    if (!world.ok()) {
        state.SkipWithError("the skate test level did not load");
        return;
    }
    ragdolltest::Ragdoll body(world);
    if (!body.ok()) {
        state.SkipWithError("the rig was refused");
        return;
    }
    if (ragdoll) {
        body.mDrives->HookSetLinearSoftHips(0.0f);
        body.mDrives->HookSetAngularSoftHips(0.0f);
        body.mBody->SetUpRagdoll();
        body.Step(240, true);  // fallen and at rest before timing
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        body.Step(1, ragdoll);
        benchmark::DoNotOptimize(body.mState.mPhysRecord.mCentreOfMass);
    }
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    const double perStep = state.iterations() ? us / double(state.iterations()) : 0.0;
    state.counters["us_per_step"] = perStep;
    state.counters["share_of_step"] = perStep / (1e6 / 60.0);
}

void BM_RagdollHeldStep(benchmark::State& state) { RunSteps(state, false); }
BENCHMARK(BM_RagdollHeldStep)->Unit(benchmark::kMicrosecond);

void BM_RagdollLimpStep(benchmark::State& state) { RunSteps(state, true); }
BENCHMARK(BM_RagdollLimpStep)->Unit(benchmark::kMicrosecond);

}  // namespace
