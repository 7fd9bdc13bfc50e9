#include "skater/MotionGraphConditions.h"

#include <cmath>
#include <cstring>

#include "scaffold/AnimUtils.h"
#include "skater/ISkaterAnim.h"
#include "skater/LocomotionSupport.h"
#include "vykstatecore/AttributeMap.h"

namespace Vyk::Conditions {

namespace {

using StateGraph::Context;
using StateGraph::IAttributeMap;
using Behaviours::Locomotion::AnimatableOf;
using Behaviours::Locomotion::MgIntents;
using Behaviours::Locomotion::PhysOutOf;
using Behaviours::Locomotion::SkaterMg;
using Vec3 = zt::math::fpu::Vector3Template<float>;

const Skater::ISkaterAnim* AnimOf(const Context& c) { return Skater::FindOnEntity<Skater::ISkaterAnim>(c); }

const Intents::Name kTweakX{"TweakX"}, kTweakY{"TweakY"};

// A "present" comparison: true without a comparison attribute, else the comparison.
bool Present(const StateGraph::CompareCondition& condition, float value) {
    return condition.GetOp() == 0 || condition.EvalCompare(value);
}

// The unit vector, or zero for a vector too short to have a direction.
Vec3 Unit(const Vec3& v) {
    const float length = std::sqrt(Dot(v, v));
    return length > 1e-6f ? v / length : Vec3(0.0f, 0.0f, 0.0f);
}

}  // namespace

// ---- Intents and animation attributes -------------------------------------------------------

HasIntent::HasIntent(StateGraph::ExpressionOperator* parent, const IAttributeMap& a)
    : CompareCondition(parent, a), mIntentName(a.GetString("intent", "")) {}

bool HasIntent::ActivationFunc(const Context& c) const {
    const Intents* intents = MgIntents(c);
    float value = 0.0f;
    return intents && intents->HasIntent(mIntentName, value) && Present(*this, value);
}

HasFilteredMotionGraphIntent::HasFilteredMotionGraphIntent(StateGraph::ExpressionOperator* parent, const IAttributeMap& a)
    : CompareCondition(parent, a), mIntentName(a.GetString("intent", "")) {}

bool HasFilteredMotionGraphIntent::ActivationFunc(const Context& c) const {
    const Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    float value = 0.0f;
    return smg && smg->GetFilteredMotionGraphIntents().HasIntent(mIntentName, value) && Present(*this, value);
}

bool HasTweak::ActivationFunc(const Context& c) const {
    const Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    if (!smg) return false;
    const Intents& filtered = smg->GetFilteredMotionGraphIntents();
    float x = 0.0f, y = 0.0f;
    const bool hasX = filtered.HasIntent(kTweakX, x);
    const bool hasY = filtered.HasIntent(kTweakY, y);
    if (!hasX && !hasY) return false;
    return Present(*this, std::sqrt(x * x + y * y));
}

HasAnimAttribute::HasAnimAttribute(StateGraph::ExpressionOperator* parent, const IAttributeMap& a)
    : CompareCondition(parent, a), mAttributeName(a.GetString("attribute", "")) {}

bool HasAnimAttribute::ActivationFunc(const Context& c) const {
    const Zadivo::Animatable* anim = AnimatableOf(c);
    Zadivo::Attribute attribute;
    if (!anim || !anim->GetTreeAttr(mAttributeName, attribute)) return false;
    if (GetOp() == 0) return true;
    if (attribute.mType == Zadivo::Attribute::kFloat || attribute.mType == Zadivo::Attribute::kNone)
        return EvalCompare(attribute.GetFloat());
    return true;
}

// ---- Animation timing -----------------------------------------------------------------------

bool WillExpire::TagFits(const char* tag) { return !tag || std::strlen(tag) <= kMaxTagLength; }

WillExpire::WillExpire(StateGraph::ExpressionOperator* parent, const IAttributeMap& a)
    : Condition(parent, a), mTime(a.GetFloat("InTime", 0.0f)), mWaitForTransitions(a.GetBool("waitForTransitions", true)) {
    // A tag that does not fit is dropped whole rather than cut to another tag's name.
    const char* tag = a.GetString("InTimeTag", "");
    if (TagFits(tag)) std::memcpy(mTimeTag, tag, std::strlen(tag) + 1);
}

bool WillExpire::ActivationFunc(const Context& c) const {
    const Zadivo::Animatable* anim = AnimatableOf(c);
    if (!anim) return false;
    float time = mTime;
    if (mTimeTag[0] != '\0') time = AnimUtils::ResolveAnimNumberTagOverride(static_cast<UCOM::Object*>(c.mEntity), time, mTimeTag);
    if (mWaitForTransitions && anim->Transitioning()) return false;
    const Zadivo::AnimProperty& prop = anim->GetAnimProp();
    return prop.mHasExpiredOrLooped || prop.mTimeToExpireOrLoop <= time;
}

InTimeWindow::InTimeWindow(StateGraph::ExpressionOperator* parent, const IAttributeMap& a)
    : Condition(parent, a), mStartTime(a.GetFloat("StartTime", 0.0f)), mWindowFrameLength(a.GetFloat("WindowFrameLength", 0.0f)) {}

bool InTimeWindow::ActivationFunc(const Context& c) const {
    Zadivo::Animatable* anim = AnimatableOf(c);
    if (!anim || anim->Transitioning()) return false;
    const Zadivo::Animation* base = anim->GetBaseAnim();
    if (!base) return false;
    const float t = base->GetTime();
    return mStartTime <= t && t <= mStartTime + mWindowFrameLength;
}

// ---- Push, kick-turn, trick and landing state -----------------------------------------------

bool BreakOutOfPush::ActivationFunc(const Context& c) const {
    const Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    Zadivo::Animatable* anim = AnimatableOf(c);
    const Zadivo::Animation* base = anim ? anim->GetBaseAnim() : nullptr;
    if (!smg || !base) return false;
    const Skater::PushState& push = smg->GetPushStateReadOnly();
    return base->GetTime() >= base->GetLength() * push.mOutFactor && !push.mContinuePush;
}

bool MongoPushFootToFar::ActivationFunc(const Context& c) const {
    const Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    const Zadivo::Animatable* anim = AnimatableOf(c);
    const Skater::ISkaterAnim* skaterAnim = AnimOf(c);
    Zadivo::Attribute contact;
    if (!smg || !anim || !skaterAnim || !anim->GetTreeAttr(kContactName, contact)) return false;
    const Util::FastString<30> bone = contact.GetContact().mBoneName;
    const bool mirrored = skaterAnim->GetIsMirrored();
    const bool right = bone == kRightBoneName;
    if (!(right && !mirrored) && !(bone == kLeftBoneName && mirrored)) return false;
    return smg->GetFootPos(c, right).x < -0.5f;
}

bool TimeSinceKickturn::ActivationFunc(const Context& c) const {
    const Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    return smg && EvalCompare(smg->TimeSinceKickturn());
}

bool AllowedToTrick::ActivationFunc(const Context& c) const {
    const Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    return smg && smg->AllowTrick();
}

bool IsTimeToPrepareLand::ActivationFunc(const Context& c) const {
    const Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    return smg && smg->IsTimeToPrepareLand(c);
}

bool HasTiltToLargeForPreland::ActivationFunc(const Context& c) const {
    const Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    return smg && smg->HasTiltToLargeForPreland(c);
}

// ---- Power slides ---------------------------------------------------------------------------

CanEnterSlide::CanEnterSlide(StateGraph::ExpressionOperator* parent, const IAttributeMap& a)
    : Condition(parent, a), mRight(a.GetBool("right", true)) {}

bool CanEnterSlide::ActivationFunc(const Context& c) const {
    const Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    const Skater::ISkaterAnim* anim = AnimOf(c);
    if (!smg || !anim) return false;
    const bool right = mRight != anim->GetIsRidingFakie();
    const Skater::SlidingState& s = smg->GetSlidingStateReadOnly();
    return (right ? s.mRightSlideState : s.mLeftSlideState).mCanStartSlide;
}

ShouldLeaveSlide::ShouldLeaveSlide(StateGraph::ExpressionOperator* parent, const IAttributeMap& a)
    : Condition(parent, a), mRight(a.GetBool("right", true)) {}

// The slide's own stance decides the side, not the stance now: it may have changed in the slide.
bool ShouldLeaveSlide::ActivationFunc(const Context& c) const {
    const Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    if (!smg) return false;
    const Skater::SlidingState& s = smg->GetSlidingStateReadOnly();
    const bool right = mRight != s.mFromFakie;
    return (right ? s.mRightSlideState : s.mLeftSlideState).mShouldLeaveSlide;
}

bool SlideAngle::ActivationFunc(const Context& c) const {
    const Physics::PhysOut* out = PhysOutOf(c);
    if (!out || !SkaterMg(c) || !AnimOf(c)) return false;
    return EvalCompare(Dot(Unit(out->mSkateboardMotion->mDeckVelocity), Unit(out->mSkateboardReckoning->mDeckNoseDir)));
}

// ---- Physics state --------------------------------------------------------------------------

bool IsRidingGoofy::ActivationFunc(const Context& c) const {
    const Physics::PhysOut* out = PhysOutOf(c);
    return out && out->mAnimation->mIsRegularStance == out->mAnimation->mIsRidingSwitch;
}

bool IsGrabbingObject::ActivationFunc(const Context& c) const {
    const Physics::PhysOut* out = c.mEntity ? PhysOutOf(c) : nullptr;
    return out && out->mOffBoard->mIsGrabbingObject;
}

bool OkToDoTrickOnStairs::ActivationFunc(const Context& c) const {
    const Physics::PhysOut* out = c.mEntity ? PhysOutOf(c) : nullptr;
    return out && !out->mAnimation->mShouldDisallowTricksDueToStairs;
}

bool FacingForwards::ActivationFunc(const Context& c) const {
    const Physics::PhysOut* out = PhysOutOf(c);
    const Skater::ISkaterAnim* anim = AnimOf(c);
    if (!out || !anim) return false;
    const float y = Cross(out->mSkateboardMotion->mDeckVelocity, out->mSkateboardReckoning->mDeckNoseDir).y;
    return y > 0.0f ? anim->GetIsMirrored() : !anim->GetIsMirrored();
}

bool IsDoneWipingOut::ActivationFunc(const Context& c) const {
    const Physics::PhysOut* out = PhysOutOf(c);
    return out && out->mSkeleton->mIsWipeoutOver;
}

bool IsBodyFlipping::ActivationFunc(const Context& c) const {
    const Physics::PhysOut* out = PhysOutOf(c);
    return out && out->mAir->mIsFlipping;
}

bool TimeToLand::ActivationFunc(const Context& c) const {
    const Physics::PhysOut* out = PhysOutOf(c);
    return out && out->mAir->mIsTrajValid && EvalCompare(out->mAir->mTrajCollisionTime);
}

bool OBTimeToLand::ActivationFunc(const Context& c) const {
    const Physics::PhysOut* out = PhysOutOf(c);
    return out && EvalCompare(out->mOffBoard->mTimeToLand);
}

bool WipeoutTimeToLand::ActivationFunc(const Context& c) const {
    const Physics::PhysOut* out = PhysOutOf(c);
    return out && EvalCompare(out->mAnimation->mWipeoutEstimatedTimeToLand);
}

bool IsBumped::ActivationFunc(const Context& c) const {
    const Physics::PhysOut* out = PhysOutOf(c);
    if (!out) return false;
    using namespace Behaviours::Locomotion;
    const Motion* bumps = Tuning(&GlobalAttributeCollection::anim_motion_bumps);
    Vec3 a = out->mAnimation->mDeckGroundAcceleration;
    a.x *= Value(bumps, &Motion::bump_x_factor);
    return std::sqrt(Dot(a, a)) > Value(bumps, &Motion::bump_threshold);
}

HasLandingType::HasLandingType(StateGraph::ExpressionOperator* parent, const IAttributeMap& a) : Condition(parent, a) {
    const char* type = a.GetString("landingType", "straight");
    mLandingType = std::strcmp(type, "spin") == 0      ? Physics::SKETCHY_ANIM_SPIN
                   : std::strcmp(type, "sketchy") == 0 ? Physics::SKETCHY_ANIM_SKETCHY
                                                       : Physics::SKETCHY_ANIM_STRAIGHT;
}

bool HasLandingType::ActivationFunc(const Context& c) const {
    const Physics::PhysOut* out = PhysOutOf(c);
    return out && out->mAnimation->mSketchynessAnimResult == mLandingType;
}

// ---- Skater animation and constant ----------------------------------------------------------

IsProSkater::IsProSkater(StateGraph::ExpressionOperator* parent, const IAttributeMap& a)
    : Condition(parent, a), mSkaterName(a.GetString("skater", "")) {}

bool IsProSkater::ActivationFunc(const Context& c) const {
    const Skater::ISkaterAnim* anim = AnimOf(c);
    return anim && anim->GetSelectedProSkater() == mSkaterName;
}

bool EnableAnimTrickWipeOuts::ActivationFunc(const Context&) const { return false; }

}  // namespace Vyk::Conditions
