#include "skater/AirLandingBehaviours.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dizov/tRGBA.h"
#include "scaffold/AppStubs.h"
#include "skater/ISkaterAnim.h"
#include "skater/LocomotionSupport.h"
#include "vykstatecore/AttributeMap.h"

namespace Vyk::Behaviours {

using namespace Locomotion;
using StateGraph::IAttributeMap;
using Vec3 = zt::math::fpu::Vector3Template<float>;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kFullExtensionMargin = 0.1f;  // below threshold - margin the legs count as not extended
constexpr float kLandingLead = 0.06f;         // seconds before touch-down the legs must be out
constexpr uint8_t kScalarKinds = 15;

const Util::FastString<30> kFullExtension{"FullExtension"}, kExtend{"extend"}, kSpin{"Spin"}, kAvgVelY{"AvgVelY"};
const Intents::Name kCrouch{"Crouch"};
const Util::FastString<36> kFacingForwards{"GrindFacingForwards"}, kFacingBackwards{"GrindFacingBackwards"};

const Motion* AirTuning() { return Tuning(&GlobalAttributeCollection::anim_motion_inair_disttocog); }
const Motion* GrindHeightTuning() { return Tuning(&GlobalAttributeCollection::anim_motion_grind_height); }
const Motion* GrindTwistTuning() { return Tuning(&GlobalAttributeCollection::anim_motion_grind_twist); }

float MaxOf(float a, float b) { return a > b ? a : b; }
float MinOf(float a, float b) { return a < b ? a : b; }

}  // namespace

// ---- ControlAirLegExtension -----------------------------------------------------------------

ControlAirLegExtension::ControlAirLegExtension(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a), mDriveDistToCom(a.GetString("driveDistToCom", "disttocog")) {}

StateGraph::Ref<StateGraph::Instance> ControlAirLegExtension::CreateInstance() const { return Skater::MakeData<Data>(); }

bool IsTimeToPrepareToLand(const StateGraph::Context& c) {
    Zadivo::Animatable* anim = AnimatableOf(c);
    const Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    const Physics::PhysOut* out = PhysOutOf(c);
    if (!anim || !smg || !out || !smg->IsTimeToPrepareLand(c)) return false;
    Zadivo::Attribute full;
    if (!anim->GetTreeAttr(kFullExtension, full)) return true;
    const Motion* tuning = AirTuning();
    const float f = full.GetFloat();
    if (f < Value(tuning, &Motion::air_full_extension) - kFullExtensionMargin) return true;
    const float rate = Value(tuning, &Motion::air_preland_extension_rate);
    if (!UsableDivisor(rate)) return true;  // the legs would never get there: start now
    const float need = (f - out->mAnimation->mCentreOfMassToDeck) / rate;
    const float left = out->mAir->mTrajCollisionTime - kLandingLead;
    const bool late = left < need;
    if (late) Debug::DebugOverlay::DrawText2D(600, 360, dizov::tRGBA::kRed, true, "IsTimeToPrepareLandDelayed");
    return late;
}

void ControlAirLegExtension::Update(const Context& c) const {
    Data* d = DataOf<Data>(c);
    Zadivo::Animatable* anim = AnimatableOf(c);
    const Physics::PhysOut* out = PhysOutOf(c);
    if (!d || !anim || !out || !SkaterMg(c)) return;
    const Motion* tuning = AirTuning();
    const float dt = StepSeconds(c);
    const Vec3& v = out->mSystemReckoning->mCentreOfMassVelocity;
    const bool rising = v.y > 0.0f;
    const float minimum = Value(tuning, &Motion::air_min_leg_distance);

    if (d->mAirState == AirState_Unknown) {
        d->mAirState = rising ? AirState_GoingUp : AirState_GoingDown;
        Zadivo::Attribute start;
        if (anim->GetTreeAttr(mDriveDistToCom, start)) {
            if (start.mType == Zadivo::Attribute::kFloat) d->mDriveDistToCom = start.GetFloat();
        } else {
            d->mDriveDistToCom = out->mAnimation->mCentreOfMassToDeck;
        }
    } else {
        if (d->mAirState == AirState_GoingUp) {
            if (v.y < 0.0f) d->mAirState = AirState_GoingDown;
            else d->mDriveDistToCom = MaxOf(d->mDriveDistToCom - Value(tuning, &Motion::air_rising_retraction_rate) * dt, minimum);
        }
        if (d->mAirState == AirState_GoingDown) {
            if (IsTimeToPrepareToLand(c)) {
                d->mAirState = AirState_PreLand;
            } else {
                const Vec3& up = out->mSystemReckoning->mUpVector;
                const float fall = MaxOf(-Dot(v, up), 0.0f);
                const float u = std::fabs(up.y);
                const float maxRate = Value(tuning, &Motion::air_falling_retraction_rate);
                const float rate = MinOf(maxRate, u * fall + (1.0f - u) * maxRate);
                d->mDriveDistToCom = MaxOf(d->mDriveDistToCom - rate * dt, minimum);
            }
        }
        if (d->mAirState == AirState_PreLand)
            d->mDriveDistToCom += Value(tuning, &Motion::air_preland_extension_rate) * dt;
    }
    anim->AddSettableAtt(mDriveDistToCom, d->mDriveDistToCom, false);
    d->mTimeFromApex = rising ? 0.0f : d->mTimeFromApex + dt;
    anim->AddSettableAtt(kExtend, Graph(tuning, &Motion::air_extension_curve, d->mTimeFromApex), false);
}

// ---- StoreLandingData, SetLandingData, ChooseRandomSketchyLanding ---------------------------

StateGraph::Ref<StateGraph::Instance> StoreLandingData::CreateInstance() const { return Skater::MakeData<Data>(); }

void StoreLandingData::Update(const Context& c) const {
    Data* d = DataOf<Data>(c);
    const Physics::PhysOut* out = PhysOutOf(c);
    Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    if (!d || !out || !smg) return;
    const bool inAir = out->mFiltered->mFilteredPhysicsState == Physics::FILTERED_PHYSICS_STATE_AIR;
    if (!d->mInAir && inAir) smg->SetLastGoodLandingVelocity(0.0f);
    d->mInAir = uint8_t(inAir);
    const float vUp = Dot(out->mSystemReckoning->mCentreOfMassVelocity, out->mSystemReckoning->mUpVector);
    if (vUp < 0.0f && vUp < d->mLastVel) smg->SetLastGoodLandingVelocity(std::fabs(vUp));
    d->mLastVel = vUp;
}

void SetLandingData::Begin(const Context& c) const {
    const Physics::PhysOut* out = PhysOutOf(c);
    const Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    const Skater::ISkaterAnim* skaterAnim = Skater::FindOnEntity<Skater::ISkaterAnim>(c);
    Zadivo::Animatable* anim = AnimatableOf(c);
    if (!out || !smg || !skaterAnim || !anim) return;
    const float s = out->mAnimation->mSketchynessAnimScalar;
    anim->AddSettableAtt(kSpin, skaterAnim->GetIsMirrored() ? s : -s, false);
    anim->AddSettableAtt(kAvgVelY, smg->GetLastGoodLandingVelocity(), false);
}

int32_t ChooseRandomSketchyLanding::Variant(int32_t r) { return int32_t(std::llabs(int64_t(r)) % kVariants); }

void ChooseRandomSketchyLanding::Begin(const Context& c) const {
    Zadivo::Animatable* anim = AnimatableOf(c);
    Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    if (!anim || !smg) return;
    char text[2] = {char('0' + Variant(smg->GetRandomInt())), '\0'};
    anim->SetConstructionAttr(mRandom, Util::FastString<30>(text));
}

void ChooseRandomSketchyLanding::End(const Context& c) const {
    if (Zadivo::Animatable* anim = AnimatableOf(c)) anim->RemoveConstructionAttr(mRandom);
}

// ---- ControlGrindCrouch, CreateGrindAttributes ----------------------------------------------

ControlGrindCrouch::ControlGrindCrouch(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a), mDriveDistToCom(a.GetString("driveDistToCom", "disttocog")) {}

StateGraph::Ref<StateGraph::Instance> ControlGrindCrouch::CreateInstance() const { return Skater::MakeData<Data>(); }

void ControlGrindCrouch::Begin(const Context& c) const {
    Data* d = DataOf<Data>(c);
    const Physics::PhysOut* out = PhysOutOf(c);
    if (d && out) d->mDriveDistToCom = out->mAnimation->mCentreOfMassToDeck;
}

void ControlGrindCrouch::Update(const Context& c) const {
    Data* d = DataOf<Data>(c);
    const Physics::PhysOut* out = PhysOutOf(c);
    Zadivo::Animatable* anim = AnimatableOf(c);
    const Intents* intents = MgIntents(c);
    if (!d || !out || !anim || !intents) return;
    const Motion* tuning = GrindHeightTuning();
    const float lowest = Value(tuning, &Motion::grind_lowest_distance);
    const float highest = Value(tuning, &Motion::grind_highest_distance);
    const float a = Clamp(1.0f - IntentValue(*intents, kCrouch), lowest, highest);
    const float b = Clamp(1.0f - out->mFiltered->mGrindCrouch, lowest, highest);
    const float goal = MinOf(a, b);
    const float step = MaxOf(Value(tuning, &Motion::grind_crouch_rate) * StepSeconds(c), 0.0f);
    d->mDriveDistToCom += Clamp(goal - d->mDriveDistToCom, -step, step);
    anim->AddSettableAtt(mDriveDistToCom, d->mDriveDistToCom, false);
}

void CreateGrindAttributes::Update(const Context& c) const {
    const Physics::PhysOut* out = PhysOutOf(c);
    const Skater::ISkaterAnim* skaterAnim = Skater::FindOnEntity<Skater::ISkaterAnim>(c);
    Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    if (!out || !skaterAnim || !smg || !out->mFiltered->mIsGrinding) return;
    smg->AddMgAttribute(Util::FastString<36>(out->mFiltered->mSkatingGrindName), 1.0f);
    const bool flipped = skaterAnim->GetIsMirrored() != out->mSkateboardMotion->mSkateboardFlipped;
    const Vec3 cross = Cross(out->mSkateboardMotion->mDeckVelocity, out->mSkateboardReckoning->mDeckNoseDir);
    smg->AddMgAttribute((cross.y > 0.0f) == flipped ? kFacingForwards : kFacingBackwards, 1.0f);
}

// ---- GrindControlFade -----------------------------------------------------------------------

GrindControlFade::GrindControlFade(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a),
      mUsable(a.HasAttribute("distBoardToCogAnimAttribute") && a.HasAttribute("twistAnimAttribute") &&
              a.HasAttribute("twistMGIntent")),
      mDistBoardToCogAnimAttribute(a.GetString("distBoardToCogAnimAttribute", "")),
      mTwistAnimAttribute(a.GetString("twistAnimAttribute", "")),
      mTwistMGIntent(a.GetString("twistMGIntent", "")) {}

StateGraph::Ref<StateGraph::Instance> GrindControlFade::CreateInstance() const { return Skater::MakeData<Data>(); }

void GrindControlFade::Begin(const Context& c) const {
    Data* d = DataOf<Data>(c);
    if (!d || !mUsable) return;
    d->mFirstUpdate = 1;
    d->mTime = 0.0f;
    const Physics::PhysOut* out = PhysOutOf(c);
    Zadivo::Animatable* anim = AnimatableOf(c);
    const Skater::ISkaterAnim* skaterAnim = Skater::FindOnEntity<Skater::ISkaterAnim>(c);
    if (!out || !anim || !skaterAnim) return;
    anim->AddSettableAtt(mDistBoardToCogAnimAttribute, out->mAnimation->mCentreOfMassToDeck, false);
    // The twist the tree gives at either end of its normalised input is the range allowed.
    auto probe = [&](float input) {
        anim->AddSettableAtt(mTwistAnimAttribute, input, true);
        anim->SetAttributes();
        Zadivo::Animation* base = anim->GetBaseAnim();
        Zadivo::Attribute twist;
        return base && base->GetAttribute(mTwistAnimAttribute, twist, kScalarKinds) ? twist.GetFloat() : 0.0f;
    };
    d->mTwistMin = probe(0.0f);
    d->mTwistMax = probe(1.0f);
    float t = out->mSkeleton->mShoulderTwist;
    if (skaterAnim->GetIsMirrored()) t = t >= 0.0f ? kPi - t : -kPi - t;
    t = Clamp(t, d->mTwistMin, d->mTwistMax);
    anim->AddSettableAtt(mTwistAnimAttribute, t, false);
    d->mTwist = d->mTwistTarget = t;
    d->mTwistDelta = 0.0f;
}

void GrindControlFade::Update(const Context& c) const {
    Data* d = DataOf<Data>(c);
    if (!d || !mUsable) return;
    if (d->mFirstUpdate) {
        d->mFirstUpdate = 0;
        return;
    }
    Zadivo::Animatable* anim = AnimatableOf(c);
    const Intents* intents = MgIntents(c);
    if (!anim || !intents || !Skater::FindOnEntity<Skater::ISkaterAnim>(c) || !SkaterMg(c)) return;
    const Motion* tuning = GrindTwistTuning();
    d->mTime += StepSeconds(c);
    const float x = IntentValue(*intents, mTwistMGIntent);
    d->mTwistTarget = Clamp(d->mTwistTarget + x * Value(tuning, &Motion::grind_twist_gain), d->mTwistMin, d->mTwistMax);
    const float blend = Value(tuning, &Motion::grind_twist_blend);
    const float acc = Value(tuning, &Motion::grind_twist_acc_limit);
    const float vel = Value(tuning, &Motion::grind_twist_vel_limit);
    float delta = ((1.0f - blend) * d->mTwist + blend * d->mTwistTarget) - d->mTwist;
    delta = Clamp(delta, d->mTwistDelta - acc, d->mTwistDelta + acc);
    delta = Clamp(delta, -vel, vel);
    d->mTwist = Clamp(d->mTwist + delta, d->mTwistMin, d->mTwistMax);
    d->mTwistDelta = delta;
    anim->AddSettableAtt(mTwistAnimAttribute, d->mTwist, false);
}

// ---- ForcePhysics ---------------------------------------------------------------------------

Physics::PhysicsAnimationState ParsePhysAnimationState(const char* text) {
    if (!text) return Physics::FOLLOW_ANIMATION_DATA;
    if (std::strcmp(text, "FORCE_PHYSICS_SKATEBOARD") == 0) return Physics::FORCE_PHYSICS_SKATEBOARD;
    if (std::strcmp(text, "FORCE_ANIM_SKATEBOARD") == 0) return Physics::FORCE_ANIM_SKATEBOARD;
    return Physics::FOLLOW_ANIMATION_DATA;
}

ForcePhysics::ForcePhysics(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a), mForce(ParsePhysAnimationState(a.GetString("force", "FOLLOW_ANIMATION_DATA"))) {}

void ForcePhysics::Begin(const Context& c) const {
    if (Physics::IPhysical* physical = Skater::FindOnEntity<Physics::IPhysical>(c))
        Physics::WritePhysAnimState(physical->GetSkeleton(), mForce);
}

}  // namespace Vyk::Behaviours
