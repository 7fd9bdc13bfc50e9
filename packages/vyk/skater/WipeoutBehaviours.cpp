#include "skater/WipeoutBehaviours.h"

#include "event/Broadcaster.h"
#include "interfaces/SkaterInterfaces.h"
#include "skater/ISkaterAnim.h"
#include "skater/LocomotionSupport.h"
#include "skater/PlayAnimation.h"
#include "skater/SkaterAnimShared.h"
#include "skater/SkaterLibrary.h"
#include "skater/SkaterNames.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykstatecore/AttributeMap.h"

namespace Vyk::Behaviours {

using namespace Locomotion;
using StateGraph::IAttributeMap;
using WipeoutTuning = Attrib::Gen::anim_wipeout;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;

const WipeoutTuning* WipeoutTuningRecord() { return Tuning(&GlobalAttributeCollection::anim_wipeout_default); }

}  // namespace

// ---- Wipeout --------------------------------------------------------------------------------

StateGraph::Ref<StateGraph::Instance> Wipeout::CreateInstance() const { return Skater::MakeData<Data>(); }

float Wipeout::AnimTwist(float ragdollTwist, bool mirrored) {
    const float t = mirrored ? -ragdollTwist : ragdollTwist;
    return t < 0.0f ? t + kTwoPi : t;
}

void Wipeout::Begin(const Context& c) const {
    Data* d = DataOf<Data>(c);
    if (!d) return;
    d->mNumUpdates = 0;
    const Physics::PhysOut* out = PhysOutOf(c);
    const Skater::ISkaterAnim* skaterAnim = Skater::FindOnEntity<Skater::ISkaterAnim>(c);
    if (!out || !skaterAnim) return;
    // Seeded from the ragdoll so the first update starts without a jump.
    d->mLastLean = out->mSkeleton->mSkeletonLean;
    d->mLastTwist = AnimTwist(out->mSkeleton->mSkeletonTwist, skaterAnim->GetIsMirrored());
    d->mLastDeltaTwist = 0.0f;
    d->mLastGestureX = 0.0f;
    d->mLastGestureY = 0.0f;
}

void Wipeout::Update(const Context& c) const {
    Data* d = DataOf<Data>(c);
    if (!d) return;
    const Physics::PhysOut* out = PhysOutOf(c);
    Zadivo::Animatable* anim = AnimatableOf(c);
    const Skater::ISkaterAnim* skaterAnim = Skater::FindOnEntity<Skater::ISkaterAnim>(c);
    const Intents* intents = MgIntents(c);
    Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    if (out && anim && skaterAnim && intents && smg) {
        const WipeoutTuning* tuning = WipeoutTuningRecord();
        const float leanLimit = Value(tuning, &WipeoutTuning::lean_vel_limit);
        const float twistLimit = Value(tuning, &WipeoutTuning::twist_vel_limit);
        const float twistAcc = Value(tuning, &WipeoutTuning::twist_acc_limit);

        const float lean = out->mSkeleton->mSkeletonLean;
        d->mLastLean += Clamp(Value(tuning, &WipeoutTuning::lean_blend) * (lean - d->mLastLean), -leanLimit, leanLimit);
        anim->AddSettableAtt(mLeanName, d->mLastLean, false);

        // The short way round: both twists lie in [0, 2 pi], so one correction brings the
        // difference into [-pi, pi].
        float diff = AnimTwist(out->mSkeleton->mSkeletonTwist, skaterAnim->GetIsMirrored()) - d->mLastTwist;
        if (diff > kPi) diff -= kTwoPi;
        else if (diff < -kPi) diff += kTwoPi;
        float delta = Clamp(Value(tuning, &WipeoutTuning::twist_blend) * diff, -twistLimit, twistLimit);
        // Only from the third update is there a change of the ragdoll's own to limit against.
        if (d->mNumUpdates >= 2) delta = d->mLastDeltaTwist + Clamp(delta - d->mLastDeltaTwist, -twistAcc, twistAcc);
        float twist = d->mLastTwist + delta;
        if (twist > kTwoPi) twist -= kTwoPi;
        else if (twist < 0.0f) twist += kTwoPi;
        d->mLastTwist = twist;
        d->mLastDeltaTwist = delta;
        anim->AddSettableAtt(mTwistName, twist, false);

        const float bx = Value(tuning, &WipeoutTuning::gesture_x_blend);
        const float by = Value(tuning, &WipeoutTuning::gesture_y_blend);
        d->mLastGestureX = (1.0f - bx) * d->mLastGestureX + bx * IntentValue(*intents, Intents::Name(mGestureXName));
        d->mLastGestureY = (1.0f - by) * d->mLastGestureY + by * IntentValue(*intents, Intents::Name(mGestureYName));
        anim->AddSettableAtt(mGestureXName, d->mLastGestureX, false);
        anim->AddSettableAtt(mGestureYName, d->mLastGestureY, false);

        const float threshold = Value(tuning, &WipeoutTuning::controlled_threshold);
        if (d->mLastGestureX * d->mLastGestureX + d->mLastGestureY * d->mLastGestureY > threshold * threshold)
            smg->AddMgAttribute(Util::FastString<36>(ControlledWipeoutAtt), 1.0f);
    }
    ++d->mNumUpdates;
}

// ---- PlayWipeoutRecoverAnim -----------------------------------------------------------------

PlayWipeoutRecoverAnim::PlayWipeoutRecoverAnim(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a), mTransitionLength(a.GetFloat("transTime", 0.1f)) {}

void PlayWipeoutRecoverAnim::Begin(const Context& c) const {
    const Physics::PhysOut* out = PhysOutOf(c);
    Zadivo::Animatable* anim = AnimatableOf(c);
    IMotionGraph* mg = Skater::FindOnEntity<IMotionGraph>(c);
    const Skater::ISkaterAnim* skaterAnim = Skater::FindOnEntity<Skater::ISkaterAnim>(c);
    if (!out || !anim || !mg || !skaterAnim) return;
    const float lean = out->mSkeleton->mSkeletonLean;
    // The recover graph holds twins across the seam, so the twist needs no wrapping here.
    const float twist = skaterAnim->GetIsMirrored() ? -out->mSkeleton->mSkeletonTwist : out->mSkeleton->mSkeletonTwist;
    const Skater::SkaterAnimShared* shared = Skater::GetSkaterAnimShared();
    const Util::FastString<36> name = shared ? shared->GetWipeoutRecoverAnim(lean, twist) : Util::FastString<36>();
    const bool started = anim->TransitionBlendAnim(name, mTransitionLength, 1.0f, 0.0f, false, Zadivo::OVER);
    mg->ClearNextAnimTransOveride();
    if (!started) anim->PlayAnim(PlayAnimation::kFallbackAnim, 1.0f, 0.0f);
}

// ---- Rumble ---------------------------------------------------------------------------------

Rumble::Rumble(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a), mRumbleIntensity(a.GetFloat("rumbleIntensity", 1.0f)) {}

void Rumble::Begin(const Context& c) const {
    ::Events::Queues::ThreadSafeSinglePortBroadcaster* broadcaster = Skater::gpEventBroadcaster;
    const ISkaterManager* manager = Skater::gpSkaterManager;
    if (!c.mEntity || !broadcaster || !manager) return;
    const int32_t player = c.mEntity->GetPlayerID();
    if (player != manager->GetLocalIndex()) return;  // only the local player's controller rumbles
    cMsgRumble message(kLowFrequency, kHighFrequency, kDecayRate, player);
    // The queue is the broadcaster's shared state: its mutex is held for the enqueue alone.
    broadcaster->mMutex.Lock(Qe::Thread::kTimeoutNone);
    Postrel::Message::Enqueue(message, broadcaster->BroadcasterPort, kQueue);
    broadcaster->mMutex.Unlock();
}

// ---- UpdateTimeSinceTeleport ----------------------------------------------------------------

void UpdateTimeSinceTeleport::Update(const Context& c) const {
    Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    const Physics::PhysOut* out = PhysOutOf(c);
    if (!smg || !out) return;
    if (out->mFiltered->mFilteredPhysicsState == Physics::FILTERED_PHYSICS_STATE_TELEPORT) smg->ResetTimeSinceTeleport();
    else smg->UpdateTimeSinceTeleport(StepSeconds(c));
}

}  // namespace Vyk::Behaviours
