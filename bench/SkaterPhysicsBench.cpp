// One skater's whole physics step on the skate test level: the controller's five phases with its
// states and systems, the conditioners, and the physics world's step with that skater's ragdoll
// and board, driven by the scripted animation of the skeleton's test support. Reports the
// microseconds of a skater step and its share of the 1/60 s step, riding (pushing along) and with
// the board thrown into the air every 40 steps (until the air states are built, the airborne
// steps run in the ground state's object, as the controller keeps the current object for a state
// it has none for).

#include <benchmark/benchmark.h>

#include <chrono>

#include "physskater/tests/ControllerRig.h"

namespace {

using controllertest::ControllerRig;

void Report(benchmark::State& state, std::chrono::steady_clock::time_point start) {
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    const double perStep = state.iterations() ? us / double(state.iterations()) : 0.0;
    state.counters["us_per_step"] = perStep;
    state.counters["share_of_step"] = perStep / (1e6 / 60.0);
}

void BM_SkaterStepRiding(benchmark::State& state) {
    ControllerRig rig;
    if (!rig.world.ok() || !rig.controller->HasBody()) {
        state.SkipWithError("the skate test level or the rig did not load");
        return;
    }
    const controllertest::Attributes push{controllertest::Push()};
    rig.script.mTrajectoryStep = {0.0f, 0.0f, 0.05f};
    rig.Steps(60, push);  // rolling before timing
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        rig.Step(push);
        benchmark::DoNotOptimize(rig.Out().mSkateboardReckoning->mDeckPosition);
    }
    Report(state, start);
}
BENCHMARK(BM_SkaterStepRiding)->Unit(benchmark::kMicrosecond);

void BM_SkaterStepAirborne(benchmark::State& state) {
    ControllerRig rig;
    if (!rig.world.ok() || !rig.controller->HasBody()) {
        state.SkipWithError("the skate test level or the rig did not load");
        return;
    }
    rig.Steps(30);
    int step = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (step++ % 40 == 0) rig.controller->GetSkateboard()->SetVelocity({0.0f, 4.0f, 2.0f});
        rig.Step();
        benchmark::DoNotOptimize(rig.Out().mSkateboardReckoning->mDeckPosition);
    }
    Report(state, start);
}
BENCHMARK(BM_SkaterStepAirborne)->Unit(benchmark::kMicrosecond);

}  // namespace
