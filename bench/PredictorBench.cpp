// The trajectory predictor as the jump selector drives it: a fan of 16 fake-body flights from one
// take-off, fanned around the heading, answered by one update over the collision test level
// (floor, ramp and wall) and over the skate test level (from the spawn towards the kicker).
// Reports fans answered per millisecond.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "packages/vyk/physlowlevel/tests/JungleTestSupport.h"
#include "physutility/Predictor.h"
#include "physutility/testsupport/PhysicsTestWorld.h"

namespace {

using namespace jungletest;
using Vyk::Physics::PredictionFuture;
using Vyk::Physics::Predictor;
using Vyk::Physics::TrajVec3;

// Fans from `from` around the heading angle `heading` (radians in the x-z plane, 0 along +x).
void RunFans(benchmark::State& state, Predictor& predictor, const TrajVec3& from, float heading) {
    PredictionFuture holders[16];
    int landed = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int i = 0; i < 16; ++i) {
            const float a = heading - 0.8f + 0.1f * float(i);
            predictor.SetupFakeBodyPrediction(holders[i], from, TrajVec3(6.0f * std::cos(a), 4.0f, 6.0f * std::sin(a)),
                                              0.2f, 2.0f, false, 0.25f, 0.0f);
        }
        predictor.Update();
        landed = 0;
        for (const PredictionFuture& h : holders) landed += h.mFutureResult.mCollisionInfo.mCollisionT >= 0.0f;
        benchmark::DoNotOptimize(landed);
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.counters["fans_per_ms"] = ms > 0.0 ? double(state.iterations()) / ms : 0.0;
    state.counters["landed"] = landed;
}

void BM_PredictorFan16(benchmark::State& state) {
    LevelGround ground;
    std::unique_ptr<Jungle> jungle = MakeJungle();
    if (!ground.Add(*jungle)) {
        state.SkipWithError("the level did not load");
        return;
    }
    Predictor predictor(jungle.get(), TrajVec3(0.0f, -9.8f, 0.0f));
    RunFans(state, predictor, TrajVec3(0.0f, 0.5f, 0.0f), 0.0f);
}
BENCHMARK(BM_PredictorFan16)->Unit(benchmark::kMicrosecond);

void BM_PredictorFan16SkateLevel(benchmark::State& state) {
    physicstest::PhysicsTestWorld world;
    if (!world.ok()) {
        state.SkipWithError("the skate test level did not load");
        return;
    }
    const TrajVec3 spawn = world.GetOwner().GetPosition();
    RunFans(state, world.GetPredictor(), TrajVec3(spawn.x, 0.5f, spawn.z), 1.5707963f);
}
BENCHMARK(BM_PredictorFan16SkateLevel)->Unit(benchmark::kMicrosecond);

}  // namespace
