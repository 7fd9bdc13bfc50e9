#include "skater/CommonConditions.h"

#include <cmath>
#include <cstring>

#include "dizov/SingletonHolder.h"
#include "entitytypes/SkaterMotionGraph.h"
#include "physout/PhysOut.h"
#include "phystypes/IPhysical.h"
#include "scaffold/GlobalAttributeCollection.h"
#include "skater/ISkaterAnim.h"
#include "skater/NodeSupport.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykstatecore/AttributeMap.h"
#include "vykstatecore/HierarchicalController.h"

namespace Vyk::Conditions {

namespace {

using StateGraph::Context;
using StateGraph::IAttributeMap;

const Physics::PhysOut* PhysOutOf(const Context& c) {
    const Physics::IPhysical* physical = Skater::FindOnEntity<Physics::IPhysical>(c);
    return physical ? physical->GetPhysOut() : nullptr;
}

const Skater::ISkaterAnim* AnimOf(const Context& c) { return Skater::FindOnEntity<Skater::ISkaterAnim>(c); }

constexpr float kDegreesPerRadian = 57.29578f;

}  // namespace

float SlopeDegrees(float upY) {
    const float y = upY < -1.0f ? -1.0f : (upY > 1.0f ? 1.0f : upY);  // also NaN stays out of asin below
    return 90.0f - kDegreesPerRadian * std::asin(y == y ? y : 1.0f);
}

// ---- State graph ----------------------------------------------------------------------------

NamedStateCondition::NamedStateCondition(StateGraph::ExpressionOperator* parent, const IAttributeMap& a)
    : Condition(parent, a) {
    mStateName.Assign(a.GetString("state", ""));
}

void NamedStateCondition::Process() {
    const StateGraph::State* from = GetParentState();
    mState = from ? from->Find(mStateName.c_str(), true) : nullptr;
}

bool CurrentState::ActivationFunc(const Context& c) const {
    return mState && c.mController && mState->HasDescendent(c.mController->GetCurrentState());
}

bool LastState::ActivationFunc(const Context& c) const {
    return mState && c.mController && mState->HasDescendent(c.mController->GetLastState());
}

InStateForTime::InStateForTime(StateGraph::ExpressionOperator* parent, const IAttributeMap& a)
    : CompareCondition(parent, a) {
    mStateName.Assign(a.GetString("state", ""));
}

void InStateForTime::Process() {
    const StateGraph::State* from = GetParentState();
    mState = from ? from->Find(mStateName.c_str(), true) : nullptr;
}

// Off the current chain the time is -1, so no comparison holds ("less" 1 included).
bool InStateForTime::ActivationFunc(const Context& c) const {
    if (!mState || !c.mController) return false;
    const float t = c.mController->GetTimeInState(mState);
    return t >= 0.0f && EvalCompare(t);
}

bool InParentStateForTime::ActivationFunc(const Context& c) const {
    const StateGraph::State* state = GetParentState();
    if (!state || !c.mController) return false;
    const float t = c.mController->GetTimeInState(state);
    return t >= 0.0f && EvalCompare(t);
}

// ---- Stance ---------------------------------------------------------------------------------

bool IsRidingFakie::ActivationFunc(const Context& c) const {
    const Skater::ISkaterAnim* anim = AnimOf(c);
    return anim && anim->GetIsRidingFakie();
}
bool IsMirrored::ActivationFunc(const Context& c) const {
    const Skater::ISkaterAnim* anim = AnimOf(c);
    return anim && anim->GetIsMirrored();
}
bool IsRidingSwitch::ActivationFunc(const Context& c) const {
    const Skater::ISkaterAnim* anim = AnimOf(c);
    return anim && anim->GetIsSwitch();
}

// ---- Physics --------------------------------------------------------------------------------

IsRollingBackwards::IsRollingBackwards(StateGraph::ExpressionOperator* parent, const IAttributeMap& a)
    : Condition(parent, a), mThreshold(a.GetFloat("threshold", 0.0f)) {}

bool IsRollingBackwards::ActivationFunc(const Context& c) const {
    const Physics::PhysOut* out = PhysOutOf(c);
    return out && out->mSkateboardMotion->mSkateboardZSpeed < mThreshold;
}

PhysicsSpeedCompare::PhysicsSpeedCompare(StateGraph::ExpressionOperator* parent, const IAttributeMap& a)
    : CompareCondition(parent, a), mAlongVykZ(a.GetBool("alongVykZ", false)) {}

bool PhysicsSpeedCompare::ActivationFunc(const Context& c) const {
    const Physics::PhysOut* out = PhysOutOf(c);
    if (!out) return false;
    const Physics::PhysOut_SkateboardMotion& m = *out->mSkateboardMotion;
    return EvalCompare(mAlongVykZ ? m.mSkateboardZSpeed : m.mSkateboardSurfaceSpeed);
}

bool PhysicsSpeedAndSlopeCompare::ActivationFunc(const Context& c) const {
    const Physics::PhysOut* out = PhysOutOf(c);
    return out && EvalCompare(out->mSkateboardMotion->mHeadingAdjustFactor);
}

ComVelCompare::ComVelCompare(StateGraph::ExpressionOperator* parent, const IAttributeMap& a)
    : CompareCondition(parent, a) {
    const char* axis = a.GetString("axis", "0");
    switch (axis ? axis[0] : '\0') {
    case 'x': case 'X': mAxis = X; break;
    case 'y': case 'Y': mAxis = Y; break;
    case 'z': case 'Z': mAxis = Z; break;
    default: mAxis = ALL; break;
    }
}

bool ComVelCompare::ActivationFunc(const Context& c) const {
    const Physics::PhysOut* out = PhysOutOf(c);
    if (!out) return false;
    const auto& v = out->mSystemReckoning->mCentreOfMassVelocity;
    const float value = mAxis == X ? v.x : mAxis == Y ? v.y : mAxis == Z ? v.z : std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return EvalCompare(value);
}

bool SurfaceSlope::ActivationFunc(const Context& c) const {
    const Physics::PhysOut* out = PhysOutOf(c);
    return out && EvalCompare(SlopeDegrees(out->mGround->mGroundUpVector.y));
}

bool VykSlope::ActivationFunc(const Context& c) const {
    const Physics::PhysOut* out = PhysOutOf(c);
    return out && EvalCompare(SlopeDegrees(out->mSkateboardReckoning->mTransform.yAxis.y));
}

bool DisablePushBrake::ActivationFunc(const Context& c) const {
    const Physics::PhysOut* out = PhysOutOf(c);
    if (!out) return false;
    const GlobalAttributeCollection* tuning = dizov::SingletonHolder<GlobalAttributeCollection>::Get();
    const Attrib::Gen::anim_motion* pushing = tuning ? tuning->anim_motion_pushing : nullptr;
    const float limit = pushing ? float(pushing->pushing_slope_limit()) : 0.0f;
    return SlopeDegrees(out->mGround->mGroundUpVector.y) > limit || out->mSkeleton->mTellAnimDontPushOrBrake;
}

bool TrucksOrDeckInContact::ActivationFunc(const Context& c) const {
    const Physics::PhysOut* out = c.mEntity ? PhysOutOf(c) : nullptr;
    return out && (out->mCollision->mIsATruckInContact || out->mCollision->mIsDeckInContact);
}

bool PhysicsWantsWipeOut::ActivationFunc(const Context& c) const {
    const Physics::PhysOut* out = PhysOutOf(c);
    return out && (out->mState->mPhysStateWantsWipeout || out->mState->mPhysicsRequestsWipeout);
}

bool IsPhysicsWiping::ActivationFunc(const Context& c) const {
    const Physics::PhysOut* out = PhysOutOf(c);
    return out && out->mState->mIsWipingOut;
}

bool PhysFilteredState::ParseState(const char* text, Physics::eFilteredPhysicsState& out) {
    static constexpr const char* kNames[] = {"invalid", "ground", "air", "grind", "wipeout", "teleport"};
    for (int32_t i = 0; text && i < int32_t(sizeof kNames / sizeof kNames[0]); ++i) {
        if (std::strcmp(text, kNames[i]) != 0) continue;
        out = Physics::eFilteredPhysicsState(i);
        return true;
    }
    return false;
}

PhysFilteredState::PhysFilteredState(StateGraph::ExpressionOperator* parent, const IAttributeMap& a)
    : Condition(parent, a) {
    ParseState(a.GetString("state", ""), mState);
}

bool PhysFilteredState::ActivationFunc(const Context& c) const {
    const Physics::PhysOut* out = c.mEntity ? PhysOutOf(c) : nullptr;
    return out && out->mFiltered->mFilteredPhysicsState == mState;
}

IsGrinding::IsGrinding(StateGraph::ExpressionOperator* parent, const IAttributeMap& a)
    : Condition(parent, a), mHasSpecificGrind(a.GetString("grindName") != nullptr),
      mGrindName(a.GetString("grindName", "")) {}

bool IsGrinding::ActivationFunc(const Context& c) const {
    const Physics::PhysOut* out = PhysOutOf(c);
    if (!out || !AnimOf(c) || !out->mFiltered->mIsGrinding) return false;
    return !mHasSpecificGrind || out->mFiltered->mSkatingGrindName == mGrindName;
}

// ---- Chance ---------------------------------------------------------------------------------

bool RandomCond::ActivationFunc(const Context& c) const {
    Skater::ISkaterMotionGraph* mg = Skater::FindOnEntity<Skater::ISkaterMotionGraph>(c);
    return mg && mg->GetRandomInt() % 2 == 0;
}

}  // namespace Vyk::Conditions
