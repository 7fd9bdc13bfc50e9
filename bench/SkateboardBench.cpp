// The skateboard stepped as its controller steps it, together with the world step, on the skate
// test level: standing still after settling, and pushed along then rolling on under the speed
// model (a fresh board every four seconds, set up outside the timing). Reports steps per
// millisecond; a 60 Hz game needs 0.06 of them, so the figure is the headroom.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "packages/vyk/physskateboard/tests/BoardTestSupport.h"

namespace {

using namespace boardtest;

void Report(benchmark::State& state, double ms, int wheels) {
    state.counters["steps_per_ms"] = ms > 0.0 ? double(state.iterations()) / ms : 0.0;
    state.counters["wheels_down"] = wheels;
}

void BM_BoardAtRest(benchmark::State& state) {
    BoardRig rig;
    if (!rig.world.ok()) {
        state.SkipWithError("the skate test level did not load");
        return;
    }
    rig.Steps(60);
    double ms = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        rig.Step(BoardRig::SpeedModel);
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    Report(state, ms, rig.body().GetCollisionInfo().numWheelsInContact);
}
BENCHMARK(BM_BoardAtRest)->Unit(benchmark::kMicrosecond);

void BM_BoardPushedThenRolling(benchmark::State& state) {
    std::unique_ptr<BoardRig> rig;
    int step = 0;
    double ms = 0.0;
    int wheels = 0;
    for (auto _ : state) {
        if (!rig || step == 240) {
            state.PauseTiming();
            rig = std::make_unique<BoardRig>();
            rig->Steps(20);
            rig->board->mShouldResetSpeedModel = true;
            step = 0;
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        rig->input.mIsPhysicallyPushing = step < 60;
        rig->input.mAnimPushSpeed = 6.0f;
        if (step < 60) {
            rig->Step([](Skateboard& b) { b.AddSkateboardForce(kPushForce, b.Toolkit_CalcPushAcceleration()); });
        } else {
            rig->Step(BoardRig::SpeedModel);
        }
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        wheels = rig->body().GetCollisionInfo().numWheelsInContact;
        ++step;
    }
    Report(state, ms, wheels);
}
BENCHMARK(BM_BoardPushedThenRolling)->Unit(benchmark::kMicrosecond);

}  // namespace
