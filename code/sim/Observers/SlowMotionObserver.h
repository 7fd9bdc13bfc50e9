#pragma once
// The observers that ask for slow motion when a skater grinds or wipes out, updated at the end of
// every active step, grind first. The wipeout observer follows its tuning curve over the share of
// the predicted flight time that has passed, one single-tick rate request per step, and asks for
// the normal rate when the wipeout or the flight ends. The grind observer holds its tuning only.

#include "interfaces/SkaterInterfaces.h"

namespace Attrib::Gen {
class slowmotionobserver;
}
namespace Events::Queues {
class ThreadSafeSinglePortBroadcaster;
}
namespace Vyk::Physics {
struct PhysOut_Air;
struct PhysOut_State;
struct PhysOut_Animation;
}  // namespace Vyk::Physics

namespace Vyk {

class SkaterManager;

class SlowMotionObserver {
public:
    virtual ~SlowMotionObserver() = default;
    virtual void Update() = 0;
};

class GrindSlowMotionObserver : public SlowMotionObserver {
public:
    GrindSlowMotionObserver();
    ~GrindSlowMotionObserver() override;
    GrindSlowMotionObserver(const GrindSlowMotionObserver&) = delete;
    GrindSlowMotionObserver& operator=(const GrindSlowMotionObserver&) = delete;
    void Update() override;  // grinds do not slow this game down

private:
    struct Implementation {
        const Physics::PhysOut_Air* mCurPhysAirForSlowMotion = nullptr;
        Attrib::Gen::slowmotionobserver* mGrindAttribs = nullptr;  // "grinds"
        float mCurAirTime = 0.0f;
    };
    Implementation* mImpl;
};

// Watches the skaters of `skaters` (null: none) and posts its requests on `sim` (queue 1). It is
// also a skater observer: a tracked skater that goes away mid-wipeout ends the slow motion, so no
// record of a destroyed skater is read.
class WipeoutSlowMotionObserver : public SlowMotionObserver, public ISkaterObserver {
public:
    using Broadcaster = ::Events::Queues::ThreadSafeSinglePortBroadcaster;

    WipeoutSlowMotionObserver(SkaterManager* skaters, Broadcaster* sim);
    ~WipeoutSlowMotionObserver() override;  // stops watching
    WipeoutSlowMotionObserver(const WipeoutSlowMotionObserver&) = delete;
    WipeoutSlowMotionObserver& operator=(const WipeoutSlowMotionObserver&) = delete;

    void Update() override;
    // Leaves the skater manager's observers; for an owner that deletes the manager first.
    void StopWatching();
    bool IsTracking() const { return mImpl && mImpl->mState != nullptr; }
    float GetElapsed() const { return mImpl ? mImpl->mElapsed : 0.0f; }

    void OnSkaterCreated(const Actor*) override {}
    void OnSkaterDestroyed(const Actor* actor) override;
    void OnLocalSkaterChanged(const Actor*) override {}

private:
    void Finish();

    struct Implementation {
        const Physics::PhysOut_State* mState = nullptr;
        const Physics::PhysOut_Animation* mAnimation = nullptr;
        Attrib::Gen::slowmotionobserver* mAttribs = nullptr;  // "wipeout"
        float mElapsed = 0.0f;
    };
    Implementation* mImpl;
    SkaterManager* mSkaters;
    Broadcaster* mSim;
};

}  // namespace Vyk
