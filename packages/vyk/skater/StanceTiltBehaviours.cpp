#include "skater/StanceTiltBehaviours.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "Zadivo/ChannelAnimatable.h"
#include "scaffold/SyncLog.h"
#include "skater/ISkaterAnim.h"
#include "skater/LocomotionSupport.h"
#include "skater/SkaterNames.h"
#include "vykmath/GameMath.h"
#include "vykstatecore/AttributeMap.h"

namespace Vyk::Behaviours {

using namespace Locomotion;
using StateGraph::IAttributeMap;

namespace {

const Intents::Name kManualIntent{"Manual"};
const Util::FastString<30> kTorsoAtt{"torso"};

const Motion* BodyTiltTuning() { return Tuning(&GlobalAttributeCollection::anim_motion_body_tilt); }
const Motion* ManualTuning() { return Tuning(&GlobalAttributeCollection::anim_motion_manual); }
const Motion* BumpsTuning() { return Tuning(&GlobalAttributeCollection::anim_motion_bumps); }

Zadivo::ChannelAnimatable* ChannelsOf(const Context& c) {
    Zadivo::IChannelAnimatable* found = Skater::FindOnEntity<Zadivo::IChannelAnimatable>(c);
    return found ? static_cast<Zadivo::ChannelAnimatable*>(found) : nullptr;
}

const Skater::ISkaterAnim* SkaterAnimOf(const Context& c) { return Skater::FindOnEntity<Skater::ISkaterAnim>(c); }
Skater::ISkaterAnim* SkaterAnimWrite(const Context& c) { return Skater::FindOnEntity<Skater::ISkaterAnim>(c); }

}  // namespace

float LimitedFollow(float target, float& last, float& lastDelta, float speedLimit, float changeLimit) {
    const float delta = Clamp(target - last, -speedLimit, speedLimit);
    lastDelta += Clamp(delta - lastDelta, -changeLimit, changeLimit);
    last += lastDelta;
    return last;
}

// ---- UpdateRidingFakie ----------------------------------------------------------------------

void UpdateRidingFakie::Data::GetSyncLog(SyncLog& log) const {
    DoCRC(log, mTimeSlowlyRollingBackwards);
    DoCRC(log, mTimeFromTeleport);
}

UpdateRidingFakie::UpdateRidingFakie(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a),
      mHighSpeedThreshold(a.GetFloat("highSpeedThreshold", -1.0f)),
      mLowSpeedThreshold(a.GetFloat("lowSpeedThreshold", -0.5f)),
      mTimeSlowlyRollingBackwardsThreshold(a.GetFloat("timeSlowlyRollingBackwardsThreshold", 0.2f)),
      mTimeFromTeleportThreshold(a.GetFloat("timeFromTeleportThreshold", 3.0f)) {}

StateGraph::Ref<StateGraph::Instance> UpdateRidingFakie::CreateInstance() const { return Skater::MakeData<Data>(); }

void UpdateRidingFakie::Update(const Context& c) const {
    Data* d = DataOf<Data>(c);
    const Physics::PhysOut* out = PhysOutOf(c);
    Skater::ISkaterAnim* anim = SkaterAnimWrite(c);
    const Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    if (!d || !out || !anim || !smg) return;
    const Physics::eFilteredPhysicsState state = out->mFiltered->mFilteredPhysicsState;
    bool doneTeleporting = false;
    if (state == Physics::FILTERED_PHYSICS_STATE_TELEPORT) {
        d->mTimeFromTeleport = 0.0f;
    } else {
        doneTeleporting = d->mTimeFromTeleport > mTimeFromTeleportThreshold;  // before this step's time
        d->mTimeFromTeleport += StepSeconds(c);
    }
    const Physics::eGrindType grind = out->mFiltered->mGrindType;
    const bool valid = (state == Physics::FILTERED_PHYSICS_STATE_GROUND && !smg->IsDoingTrick()) ||
                       (state == Physics::FILTERED_PHYSICS_STATE_GRIND &&
                        (grind == Physics::GRIND_TYPE_5050 || grind == Physics::GRIND_TYPE_5_O));
    if (!doneTeleporting) {
        anim->SetIsRidingFakie(false);
        d->mTimeSlowlyRollingBackwards = 0.0f;
        return;
    }
    if (!valid) {  // in the air or mid-trick the flag keeps what it was
        d->mTimeSlowlyRollingBackwards = 0.0f;
        return;
    }
    const float speed = out->mSkateboardMotion->mSkateboardZSpeed;
    if (speed < mHighSpeedThreshold) {
        d->mTimeSlowlyRollingBackwards = 0.0f;
        anim->SetIsRidingFakie(true);
    } else if (speed < mLowSpeedThreshold) {
        d->mTimeSlowlyRollingBackwards += StepSeconds(c);
        anim->SetIsRidingFakie(d->mTimeSlowlyRollingBackwards > mTimeSlowlyRollingBackwardsThreshold);
    } else {
        d->mTimeSlowlyRollingBackwards = 0.0f;
        anim->SetIsRidingFakie(false);
    }
}

// ---- FakieHeadChannel -----------------------------------------------------------------------

void FakieHeadChannel::Data::GetSyncLog(SyncLog& log) const {
    DoCRC(log, mLastTorsoInfluence);
    DoCRC(log, uint8_t(mLastIsRidingFakie));
}

StateGraph::Ref<StateGraph::Instance> FakieHeadChannel::CreateInstance() const { return Skater::MakeData<Data>(); }

void FakieHeadChannel::Update(const Context& c) const {
    Data* d = DataOf<Data>(c);
    Zadivo::ChannelAnimatable* channels = ChannelsOf(c);
    Zadivo::Animatable* animatable = AnimatableOf(c);
    const Skater::ISkaterAnim* anim = SkaterAnimOf(c);
    const Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    const Physics::PhysOut* out = PhysOutOf(c);
    if (!d || !channels || !animatable || !anim || !smg || !out) return;
    float target = 0.5f;
    if (smg->IsManualing()) target = 1.0f;
    else if (smg->IsPowerSliding()) target = 0.0f;
    const bool fakieOnGround =
        anim->GetIsRidingFakie() && out->mFiltered->mFilteredPhysicsState == Physics::FILTERED_PHYSICS_STATE_GROUND;
    if (fakieOnGround && !d->mLastIsRidingFakie) {
        for (const Util::FastString<36>& name : kFakieNames) {
            if (channels->HasChannel(name)) continue;
            Zadivo::tChannelParams params;
            params.cycle = 1;
            params.blendInLength = 0.3f;
            params.blendOutLength = 0.3f;
            channels->NewChannel(name, FakieSkaterAnim, params);
            break;
        }
        d->mLastTorsoInfluence = target;  // also when every channel is busy
    } else if (!fakieOnGround && d->mLastIsRidingFakie) {
        for (const Util::FastString<36>& name : kFakieNames) channels->EndChannelPrematurely(name);
    }
    d->mLastIsRidingFakie = fakieOnGround;
    if (!fakieOnGround) return;
    d->mLastTorsoInfluence += Clamp(target - d->mLastTorsoInfluence, -kTorsoStep, kTorsoStep);
    animatable->AddSettableAtt(kTorsoAtt, d->mLastTorsoInfluence, false);
}

// ---- Stance and tilt flags ------------------------------------------------------------------

void UpdateIsWeightOnNose::Begin(const Context& c) const {
    if (Skater::ISkaterAnim* anim = SkaterAnimWrite(c)) anim->SetIsWeightOnNose(true);
}
void UpdateIsWeightOnNose::End(const Context& c) const {
    if (Skater::ISkaterAnim* anim = SkaterAnimWrite(c)) anim->SetIsWeightOnNose(false);
}

void ResetToGivenStance::Begin(const Context& c) const {
    if (Skater::ISkaterAnim* anim = SkaterAnimWrite(c)) anim->ResetToSpawnStance();
}

void ApplyingBodyTilt::Begin(const Context& c) const {
    if (Skater::ISkaterMotionGraph* smg = SkaterMg(c)) smg->ApplyingBodyTilt(true);
}
void ApplyingBodyTilt::End(const Context& c) const {
    if (Skater::ISkaterMotionGraph* smg = SkaterMg(c)) smg->ApplyingBodyTilt(false);
}

// ---- SettingBodyTilt ------------------------------------------------------------------------

void SettingBodyTilt::Data::GetSyncLog(SyncLog& log) const {
    DoCRC(log, mLastTilt);
    DoCRC(log, mLastTiltDelta);
    DoCRC(log, uint8_t(mApplyingBodyTilt));
}

SettingBodyTilt::SettingBodyTilt(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a), mTiltXName(a.GetString("tilt_x", "tilt_x")) {}

StateGraph::Ref<StateGraph::Instance> SettingBodyTilt::CreateInstance() const { return Skater::MakeData<Data>(); }

void SettingBodyTilt::Update(const Context& c) const {
    Data* d = DataOf<Data>(c);
    const Physics::PhysOut* out = PhysOutOf(c);
    Zadivo::Animatable* animatable = AnimatableOf(c);
    const Skater::ISkaterAnim* anim = SkaterAnimOf(c);
    const Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    if (!d || !out || !animatable || !anim || !smg) return;
    const bool applying = smg->GetApplyingBodyTilt();
    if (applying && !d->mApplyingBodyTilt) {
        // Each time tilt begins to apply it starts from upright, so it never jumps to its target.
        d->mLastTilt = 0.0f;
        d->mLastTiltDelta = 0.0f;
    }
    d->mApplyingBodyTilt = applying;
    if (!applying) return;
    const Motion* tuning = BodyTiltTuning();
    const float tiltX = out->mAnimation->mAnimTilt.x;
    const float target = (anim->GetIsMirrored() ? tiltX : -tiltX) *
                         Graph(tuning, &Motion::tilt_factor_curve, std::fabs(out->mAir->mBodySpinSpeed));
    const bool inAir = out->mFiltered->mFilteredPhysicsState == Physics::FILTERED_PHYSICS_STATE_AIR;
    const float speedLimit = Value(tuning, inAir ? &Motion::tilt_air_speed_limit : &Motion::tilt_ground_speed_limit);
    const float changeLimit = Value(tuning, inAir ? &Motion::tilt_air_change_limit : &Motion::tilt_ground_change_limit);
    animatable->AddSettableAtt(mTiltXName, LimitedFollow(target, d->mLastTilt, d->mLastTiltDelta, speedLimit, changeLimit),
                               false);
}

// ---- SetDeckPitchAndYaw ---------------------------------------------------------------------

SetDeckPitchAndYaw::SetDeckPitchAndYaw(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a), mVykYawName(a.GetString("vykyaw", "vykyaw")), mVykPitchName(a.GetString("vykpitch", "vykpitch")) {}

void SetDeckPitchAndYaw::Begin(const Context& c) const {
    const Physics::PhysOut* out = PhysOutOf(c);
    Zadivo::Animatable* animatable = AnimatableOf(c);
    if (!out || !animatable || !SkaterAnimOf(c)) return;
    animatable->AddSettableAtt(mVykYawName, out->mSkeleton->mSkeletonDeckYaw, false);
    animatable->AddSettableAtt(mVykPitchName, out->mSkeleton->mSkeletonDeckPitch, false);
}

// ---- SetManualAngle -------------------------------------------------------------------------

void SetManualAngle::Data::GetSyncLog(SyncLog& log) const {
    DoCRC(log, mLastBalance);
    DoCRC(log, mLastBalanceDelta);
}

SetManualAngle::SetManualAngle(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a), mAnimAttributeName("manual_angle") {}

StateGraph::Ref<StateGraph::Instance> SetManualAngle::CreateInstance() const { return Skater::MakeData<Data>(); }

void SetManualAngle::Begin(const Context& c) const {
    if (Data* d = DataOf<Data>(c)) d->mLastBalance = d->mLastBalanceDelta = 0.0f;
}

void SetManualAngle::Update(const Context& c) const {
    Data* d = DataOf<Data>(c);
    Zadivo::Animatable* animatable = AnimatableOf(c);
    const Intents* intents = MgIntents(c);
    if (!d || !animatable || !intents) return;
    const Motion* tuning = ManualTuning();
    const float manual = IntentValue(*intents, kManualIntent);
    float target = Graph(tuning, &Motion::manual_angle_curve, std::fabs(manual));
    if (manual < 0.0f) target = -target;
    const float value = LimitedFollow(target, d->mLastBalance, d->mLastBalanceDelta,
                                      Value(tuning, &Motion::manual_angle_speed_limit),
                                      Value(tuning, &Motion::manual_angle_change_limit));
    animatable->AddSettableAtt(mAnimAttributeName, value, false);
}

// ---- TweakProject ---------------------------------------------------------------------------

TweakProject::TweakProject(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a), mIntentX("TweakX"), mIntentY("TweakY"), mAttributeX("tweak_x"), mAttributeY("tweak_y") {}

void TweakProject::Update(const Context& c) const {
    const Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    Zadivo::Animatable* animatable = AnimatableOf(c);
    if (!smg || !animatable) return;
    const Intents& filtered = smg->GetFilteredMotionGraphIntents();
    float x = 0.0f, y = 0.0f;
    const bool hasX = filtered.HasIntent(mIntentX, x);
    const bool hasY = filtered.HasIntent(mIntentY, y);
    if (!hasX && !hasY) return;
    float a = std::fabs(x), b = std::fabs(y);
    const float sum = a + b;
    if (sum > 1.0f) {
        a /= sum;
        b /= sum;
    }
    animatable->AddSettableAtt(mAttributeX, x < 0.0f ? -a : a, false);
    animatable->AddSettableAtt(mAttributeY, y < 0.0f ? -b : b, false);
}

// ---- SetDistComToBoard ----------------------------------------------------------------------

SetDistComToBoard::SetDistComToBoard(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a),
      mAttributeName(a.GetString("attribute")),
      mHasAttribute(a.HasAttribute("attribute")),
      mSetManually(a.GetBool("setManually", false)),
      mAdjustForVel(a.GetBool("adjustForVel", false)) {}

void SetDistComToBoard::Begin(const Context& c) const {
    const Physics::PhysOut* out = PhysOutOf(c);
    const Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    Zadivo::Animatable* animatable = AnimatableOf(c);
    if (!out || !smg || !animatable || !mHasAttribute) return;
    const float distance = mSetManually ? kManualDistance : out->mAnimation->mCentreOfMassToDeck;
    // The legs give a little more on a hard landing: the downward speed over one step.
    const float offset =
        mAdjustForVel ? std::min(kLargestVelocityOffset, smg->GetLastGoodLandingVelocity() * StepSeconds(c)) : 0.0f;
    animatable->AddSettableAtt(mAttributeName, distance - offset, false);
}

// ---- SetBumpCoefficients --------------------------------------------------------------------

float SetBumpCoefficients::BumpShare(float m, float start, float full) {
    const float range = full - start;
    if (range > 0.0f && std::isfinite(range)) return Clamp((m - start) / range, 0.0f, 1.0f);
    return m >= start ? 1.0f : 0.0f;
}

SetBumpCoefficients::SetBumpCoefficients(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a),
      mAttributeX(a.GetString("X")),
      mAttributeY(a.GetString("Y")),
      mHasAttributes(a.HasAttribute("X") && a.HasAttribute("Y")) {}

void SetBumpCoefficients::Begin(const Context& c) const {
    const Physics::PhysOut* out = PhysOutOf(c);
    Zadivo::Animatable* animatable = AnimatableOf(c);
    const Skater::ISkaterAnim* anim = SkaterAnimOf(c);
    if (!out || !animatable || !anim || !mHasAttributes) return;
    const Motion* tuning = BumpsTuning();
    Physics::Vec3 a = out->mAnimation->mDeckGroundAcceleration;
    a.x *= Value(tuning, &Motion::bump_x_factor);
    const float m = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    const float smallest = Value(tuning, &Motion::bump_smallest_share);
    const float share = BumpShare(m, Value(tuning, &Motion::bump_threshold), Value(tuning, &Motion::bump_full_magnitude));
    const float response = share * (1.0f - smallest) + smallest;
    Physics::Vec3 v = ::Math::NormalizeSafe(a) * response;
    if (anim->GetIsMirrored()) v = v * -1.0f;
    // Across and along the board on the ground.
    animatable->AddSettableAtt(mAttributeX, v.x, false);
    animatable->AddSettableAtt(mAttributeY, v.z, false);
}

}  // namespace Vyk::Behaviours
