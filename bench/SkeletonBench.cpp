// One skater's skeleton on its board on the skate test level, stepped as the controller steps it:
// the scripted riding pose taken in, the animation placed on the board, hooks, IK and drives
// updated, the world step, the post-physics read-back with the foot IK, the pose handed back with
// wheels and trucks, and the output filled. Reports the microseconds of a step and its share of
// the 1/60 s step budget.

#include <benchmark/benchmark.h>

#include <chrono>

#include "physskeleton/testsupport/SkeletonTestRig.h"

namespace {

void BM_SkeletonRidingStep(benchmark::State& state) {
    skeletontest::SkeletonRig rig;
    if (!rig.world.ok() || !rig.initialised) {
        state.SkipWithError("the skate test level or the rig did not load");
        return;
    }
    rig.Steps(60);  // settled on the board before timing
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        rig.Step();
        benchmark::DoNotOptimize(rig.out.mSkeleton->mSkeletonHipsPos);
    }
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    const double perStep = state.iterations() ? us / double(state.iterations()) : 0.0;
    state.counters["us_per_step"] = perStep;
    state.counters["share_of_step"] = perStep / (1e6 / 60.0);
}
BENCHMARK(BM_SkeletonRidingStep)->Unit(benchmark::kMicrosecond);

}  // namespace
