// One skater's whole physics step on the skate test level: the controller's five phases with its
// states and systems, the conditioners, and the physics world's step with that skater's ragdoll
// and board, driven by the scripted animation of the skeleton's test support. Reports the
// microseconds of a skater step and its share of the 1/60 s step, riding (pushing along) and with
// the board thrown into the air every 40 steps (the air states then run; `air_share` is the share
// of timed steps that ended in an air state), and grinding the test level's rail after an ollie
// onto it with our tuning in code and the grind tests' beats, on static collision with the
// sim world's all-zero material (only grind steps are timed; `grind_steps_per_ride` is how long a
// ride held the grind: the 50-50 carries to the rail's end).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "packages/vyk/physsystems/tests/GrindTestSupport.h"
#include "physskater/tests/ControllerRig.h"
#include "physskater/tests/GrindScenario.h"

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
    int64_t air = 0;
    for (auto _ : state) {
        if (step++ % 40 == 0) rig.controller->GetSkateboard()->SetVelocity({0.0f, 4.0f, 2.0f});
        rig.Step();
        air += rig.Out().mState->mPhysicsStateCategory == Vyk::Physics::PHYSICS_CATEGORY_AIR;
        benchmark::DoNotOptimize(rig.Out().mSkateboardReckoning->mDeckPosition);
    }
    Report(state, start);
    state.counters["air_share"] = state.iterations() ? double(air) / double(state.iterations()) : 0.0;
}
BENCHMARK(BM_SkaterStepAirborne)->Unit(benchmark::kMicrosecond);

// The level's rails loaded into the rail database as the grind tests do, for the bench's life.
// No vault: our tuning in code, whose grind values are the demo vault's.
class RailLevel : public grindtest::GrindLevelTest {
public:
    RailLevel() { SetUp(); }
    ~RailLevel() override { TearDown(); }
    bool ok() const { return world && world->ok() && Vyk::Physics::GrindData::GetSplineDataCount() == 1u; }

private:
    void TestBody() override {}
};

bool Grinding(const ControllerRig& rig) {
    return rig.Out().mState->mPhysicsStateCategory == Vyk::Physics::PHYSICS_CATEGORY_GRIND;
}

// A fresh skater on the rail's line, pushed along it and ollied onto it by the grind tests'
// beats; true once it grinds.
bool RideOntoTheRail(ControllerRig& rig) {
    namespace tl = corvalo::tools::level;
    namespace beat = grindscenario;
    using controllertest::Vec3;
    const float y = rig.spawn.wAxis.y;
    rig.controller.reset();
    rig.spawn = grindtest::DeckPose(Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(beat::kRailStartX, y, tl::kSkateRailZ));
    rig.controller = rig.Make();
    rig.script.mTrajectoryStep = {0.0f, 0.0f, 0.0f};
    rig.Steps(2);
    rig.script.mTrajectoryStep = {0.0f, 0.0f, beat::kPushTrajectoryStep};
    for (int i = 0; i < beat::kMaxPushSteps && rig.Deck().wAxis.x < beat::kRailOllieX; ++i)
        rig.Step({controllertest::Push()});
    rig.script.mTrajectoryStep = {0.0f, 0.0f, 0.0f};
    rig.script.mBoardPitch = beat::kOlliePitch;
    rig.Steps(beat::kPrepareSteps, {controllertest::Flag("PrepareJump")});
    for (int i = 0; i < beat::kJumpSteps && !Grinding(rig); ++i) {
        rig.Step({controllertest::Flag("jump")});
        if (i + 1 == beat::kPitchReleaseAfter) rig.script.mBoardPitch = 0.0f;
    }
    rig.script.mBoardPitch = 0.0f;
    for (int i = 0; i < beat::kRideOutSteps && !Grinding(rig); ++i) rig.Step();
    return Grinding(rig);
}

// Only the steps that start in a grind state are timed; when the grind ends a fresh skater rides
// onto the rail again, outside the timing.
void BM_SkaterStepGrinding(benchmark::State& state) {
    RailLevel level;
    ControllerRig rig;
    static const zt::physics::Material kSimWorldGround(0.0f, 0.0f, 0.0f);
    const Qe::Physics::GroundPool& ground = rig.world.GetJungle().mGroundPool;
    for (Qe::Physics::GroundPool::Iterator it = ground.Begin(); it != ground.End(); ++it)
        (*it)->m_partList[0].m_material = &kSimWorldGround;
    if (!level.ok() || !rig.world.ok() || !rig.controller->HasBody() || !RideOntoTheRail(rig)) {
        state.SkipWithError("the skate test level, its rail or the rig did not load, or the ride did not grind");
        return;
    }
    double us = 0.0;
    int64_t rides = 1;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        rig.Step();
        us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(rig.Out().mSkateboardReckoning->mDeckPosition);
        if (!Grinding(rig)) {
            state.PauseTiming();
            if (!RideOntoTheRail(rig)) {
                state.SkipWithError("a ride did not grind");
                break;
            }
            ++rides;
            state.ResumeTiming();
        }
    }
    const double perStep = state.iterations() ? us / double(state.iterations()) : 0.0;
    state.counters["us_per_step"] = perStep;
    state.counters["share_of_step"] = perStep / (1e6 / 60.0);
    state.counters["grind_steps_per_ride"] = double(state.iterations()) / double(rides);
}
BENCHMARK(BM_SkaterStepGrinding)->Unit(benchmark::kMicrosecond);

}  // namespace
