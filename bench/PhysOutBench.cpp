// One skater's ten output conditioners and the four output modules for one step, on a record
// that grinds, carves and banks points, with the HUD and mission messages posted into queue 4
// (delivered to nobody after each step). Reports microseconds per step and the share of 1/60 s.

#include <benchmark/benchmark.h>

#include <chrono>

#include "challengeeventbroadcaster/ChallengeEventBroadcaster.h"
#include "code/entity/Actor.h"
#include "event/EventManager.h"
#include "eventsys/EventSys.h"
#include "physout/PhysOutSkaters.h"
#include "physout/PhysOut.h"
#include "physout/PhysicsOutput.h"

namespace {

using namespace Vyk::Physics;

// A bare actor answering player id 0; the modules read only its id and record.
class PlayerZero : public Vyk::Actor {
public:
    PlayerZero() { mPlayerID = 0; }
};

class OneSkater : public Vyk::IPhysOutSkaters {
public:
    explicit OneSkater(Vyk::Actor* actor) : mActor(actor) {}
    uint32_t GetCount() const override { return 1; }
    Vyk::Actor* GetActor(uint32_t i) override { return i == 0 ? mActor : nullptr; }
    Vyk::Actor* GetLocal() override { return mActor; }
    uint32_t GetFlags(const Vyk::Actor&) const override { return FLAG_Simulation; }

private:
    Vyk::Actor* mActor;
};

// A grinding, leaning skater whose scoring banks points now and then.
void Script(PhysOut& out, int step) {
    out.Reset();
    out.mState->mPhysicsState = PHYSICS_STATE_GRIND_5_O;
    out.mState->mPhysicsStateCategory = PHYSICS_CATEGORY_GRIND;
    out.mGrinds->mIsGrinding = true;
    out.mGrinds->mGrindType = GRIND_TYPE_5_O;
    out.mGrinds->mGrindPosition = Vec3(float(step) * 0.1f, 1, 0);
    out.mGrinds->mPrimitiveStartPos = Vec3(float(step / 20) * 2.0f, 1, 0);
    out.mGrinds->mPrimitiveEndPos = Vec3(float(step / 20) * 2.0f + 2.0f, 1, 0);
    out.mSkateboardReckoning->mDeckPosition = Vec3(float(step) * 0.1f, 1.1f, 0.2f);
    out.mSkateboardMotion->mDeckVelocity = Vec3(6, 0, 0);
    out.mSkateboardMotion->mDeckSpeed = 6.0f;
    out.mSystemReckoning->mTargetLeanAngle = 0.3f * float(step % 7) - 0.9f;
    out.mGround->mTurn = 0.1f * float(step % 5);
    out.mCollision->mNumWheelsInContact = 2;
    out.mTrick->mCurrentAnimData.mName = step % 30 < 15 ? "kickflip" : "ridingidle";
    out.mScoring2->mBankedPointChangeThisFrame = step % 45 == 0 ? 250 : 0;
}

void BM_PhysOutStep(benchmark::State& state) {
    static Events::cEventManager manager(Qe::Allocator::ICoreAllocator::GetDefaultAllocator());
    static const bool started = manager.InitEventSystem();
    if (!started) {
        state.SkipWithError("the event system did not start");
        return;
    }
    Vyk::Challenge::cChallengeEventBroadcaster broadcaster;
    PhysOut out;
    PlayerZero actor;
    actor.SetPhysicsOutput(&out);
    OneSkater skaters(&actor);
    PhysOutConditioners conditioners(&out);
    PhysicsOutput output;
    output.Init(&broadcaster, &skaters);
    const PhysOutConditionerExternalInput input;

    int step = 0;
    double seconds = 0.0;
    uint64_t steps = 0;
    for (auto _ : state) {
        Script(out, step++);
        const auto t0 = std::chrono::steady_clock::now();
        conditioners.UpdateAll(input);
        output.UpdateAll(FLAG_Simulation);
        const auto t1 = std::chrono::steady_clock::now();
        seconds += std::chrono::duration<double>(t1 - t0).count();
        ++steps;
        broadcaster.Dispatch();
    }
    const double us = steps ? seconds / double(steps) * 1e6 : 0.0;
    state.counters["us_per_step"] = us;
    state.counters["share_of_16.667ms"] = us / 16667.0;
}
BENCHMARK(BM_PhysOutStep);

}  // namespace
