#include "code/sim/Observers/SlowMotionObserver.h"

#include <cfloat>

#include "AttribSys/runtime/Key.h"
#include "code/entity/Actor.h"
#include "code/entity/SkaterManager.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "event/Broadcaster.h"
#include "physout/PhysOut.h"
#include "scaffold/CallTrace.h"
#include "scaffold/PointGraphEval.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykgenerated/eventsys/Messages.h"

namespace Vyk {

namespace {

constexpr float kStep = 1.0f / 60.0f;

template <typename T> T* NewImpl(const char* name) { return new (dizov::kMemCategory_Sim, name, 0) T(); }

Attrib::Gen::slowmotionobserver* Bind(const char* collection) {
    return new Attrib::Gen::slowmotionobserver(Attrib::StringToKey(collection), 0);
}

}  // namespace

// ---- grinds ----

GrindSlowMotionObserver::GrindSlowMotionObserver() : mImpl(NewImpl<Implementation>("GrindSlowMotionObserver")) {
    if (mImpl) mImpl->mGrindAttribs = Bind("grinds");
}

GrindSlowMotionObserver::~GrindSlowMotionObserver() {
    if (!mImpl) return;
    delete mImpl->mGrindAttribs;
    dizov::Delete(mImpl);
}

void GrindSlowMotionObserver::Update() { CallTrace("GrindSlowMotionObserver::Update"); }

// ---- wipeouts ----

WipeoutSlowMotionObserver::WipeoutSlowMotionObserver(SkaterManager* skaters, Broadcaster* sim)
    : mImpl(NewImpl<Implementation>("WipeoutSlowMotionObserver")), mSkaters(skaters), mSim(sim) {
    if (mImpl) mImpl->mAttribs = Bind("wipeout");
    if (mSkaters) mSkaters->Attach(this);
}

WipeoutSlowMotionObserver::~WipeoutSlowMotionObserver() {
    StopWatching();
    if (!mImpl) return;
    delete mImpl->mAttribs;
    dizov::Delete(mImpl);
}

void WipeoutSlowMotionObserver::StopWatching() {
    if (mSkaters) mSkaters->Detach(this);
    mSkaters = nullptr;
    if (mImpl) {
        mImpl->mState = nullptr;
        mImpl->mAnimation = nullptr;
        mImpl->mElapsed = 0.0f;
    }
}

void WipeoutSlowMotionObserver::Update() {
    CallTrace("WipeoutSlowMotionObserver::Update");
    if (!mImpl || !mSkaters) return;
    Implementation& s = *mImpl;
    if (!s.mState) {
        // The last wiping-out skater of the list is the one followed.
        for (uint32_t i = 0; i < mSkaters->GetCount(); ++i) {
            const Actor* actor = mSkaters->GetActor(i);
            const Physics::PhysOut* out = actor ? actor->GetPhysOut() : nullptr;
            if (!out || !out->mState || !out->mAnimation || !out->mState->mIsWipingOut) continue;
            s.mState = out->mState;
            s.mAnimation = out->mAnimation;
            s.mElapsed = 0.0f;
        }
        return;
    }
    if (!s.mState->mIsWipingOut) {
        Finish();
        return;
    }
    const float timeToLand = s.mAnimation->mWipeoutEstimatedTimeToLand;
    if (timeToLand == FLT_MAX) return;  // no landing predicted yet: hold without slowing
    s.mElapsed += kStep;
    const float ratio = s.mElapsed / timeToLand;
    if (ratio > 1.0f) {
        Finish();
        return;
    }
    float v = 0.0f;
    if (s.mAttribs) {
        const Attrib::Gen::PointGraph16& curve = s.mAttribs->slowmotime();
        v = PointGraphEval::Evaluate(16, curve.mX, curve.mY, ratio);
    }
    if (mSim) {
        cMsgSetSimRate request(kStep * v + kStep, 1);
        mSim->Post(request);
    }
}

void WipeoutSlowMotionObserver::OnSkaterDestroyed(const Actor* actor) {
    if (!mImpl || !mImpl->mState || !actor) return;
    const Physics::PhysOut* out = actor->GetPhysOut();
    if (out && out->mState == mImpl->mState) Finish();
}

void WipeoutSlowMotionObserver::Finish() {
    mImpl->mState = nullptr;
    mImpl->mAnimation = nullptr;
    mImpl->mElapsed = 0.0f;
    if (mSim) {
        cMsgSetSimRate reset(0.0f, -1);
        mSim->Post(reset);
    }
}

}  // namespace Vyk
