// The score module of four skaters for one physics step each, over a recorded busy line (an air
// with a flip and a grab, a grind, a manual, a bail) on the demo disc's scoring tuning and tricks.
// Reports microseconds per step of the four and their share of the 16.667 ms step.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchVault.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/SingletonHolder.h"
#include "physout/PhysOut.h"
#include "physout/PhysOutConditionerExternalInput.h"
#include "vykscore/ScoreModule.h"

namespace {

using namespace Vyk::Physics;

constexpr int kSkaters = 4;
constexpr int kLineSteps = 240;

bool LoadDemoVault() {
    return corvalo::bench::LoadDemoScoringVault(CORVALO_ATTRIB_SCHEMA, CORVALO_DEMO_SOURCES, "bench::score");
}

// Step `step` of the line: ride, ollie into a kickflip and a grab, land into a 50-50, ride off
// into a nose manual, then bail and lie still until the line starts again.
void Script(PhysOut& out, int step, int skater) {
    out.Reset();
    const int t = (step + skater * 17) % kLineSteps;
    const float x = float(t) * 0.15f;
    eFilteredPhysicsState state = FILTERED_PHYSICS_STATE_GROUND;
    const char* name = "";
    AnimOutTrickData::AnimTrickBits& bits = out.mTrick->mCurrentAnimData.mAnimTrickBits;
    if (t >= 20 && t < 70) {
        state = FILTERED_PHYSICS_STATE_AIR;
        name = t < 40 ? "kickflip" : (t < 60 ? "mutegrab" : "");
        bits.mIsTrick = t < 40;
        bits.mIsGrabbing = t >= 40 && t < 60;
    } else if (t >= 70 && t < 130) {
        state = FILTERED_PHYSICS_STATE_GRIND;
        out.mFiltered->mGrindScorableID = Vyk::Score::eScorableID_fs_50_50;
    } else if (t >= 140 && t < 190) {
        bits.mIsNoseManual = true;
    } else if (t >= 200) {
        state = FILTERED_PHYSICS_STATE_WIPEOUT;
        out.mState->mIsWipingOut = true;
        out.mCollision->mSkeletonCollisionInfo.mBoneCollisionInfo[1 + t % 23].mAcceleration = 400.0f;
    }
    out.mFiltered->mFilteredPhysicsState = state;
    out.mCollision->mNumWheelsInContact = state == FILTERED_PHYSICS_STATE_GROUND ? 4 : 0;
    out.mTrick->mCurrentAnimData.mName = name;
    out.mSkateboardReckoning->mDeckPosition = Vec3(x, state == FILTERED_PHYSICS_STATE_AIR ? 1.0f : 0.0f, 0.0f);
    out.mSkateboardMotion->mDeckSpeed = 9.0f;
    out.mSystemReckoning->mCentreOfMass = Vec3(x, 0.8f, 0.0f);
    out.mSystemReckoning->mCentreOfMassVelocity = Vec3(9.0f, 0.0f, 0.0f);
    out.mAir->mIsSkateboardAirborne = state == FILTERED_PHYSICS_STATE_AIR;
    out.mPhysics->mTimestep = 1.0f / 60.0f;
}

void BM_ScoreModuleFourSkaters(benchmark::State& state) {
    if (!LoadDemoVault()) return state.SkipWithError("the demo vault does not load");
    std::unique_ptr<PhysOut> records[kSkaters];
    std::unique_ptr<Vyk::Score::ScoreModule> modules[kSkaters];
    for (int i = 0; i < kSkaters; ++i) {
        records[i] = std::make_unique<PhysOut>();
        modules[i] = std::make_unique<Vyk::Score::ScoreModule>(records[i].get());
    }
    PhysOutConditionerExternalInput input;
    input.mIsMultiplierActive = 1;
    int step = 0;
    double seconds = 0.0;
    uint64_t steps = 0;
    for (auto _ : state) {
        input.mTick = uint32_t(step);
        for (int i = 0; i < kSkaters; ++i) Script(*records[i], step, i);
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kSkaters; ++i) modules[i]->Update(input);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(records[0]->mScoring2->mLineScore);
        ++step;
        ++steps;
    }
    const double us = steps ? seconds / double(steps) * 1e6 : 0.0;
    state.counters["us_per_step"] = us;
    state.counters["share_of_16.667ms"] = us / 16667.0;
}
BENCHMARK(BM_ScoreModuleFourSkaters);

}  // namespace
