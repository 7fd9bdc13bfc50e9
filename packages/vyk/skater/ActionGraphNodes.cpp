#include "skater/ActionGraphNodes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dizov/SingletonHolder.h"
#include "entitytypes/Intents.h"
#include "physout/PhysOut.h"
#include "phystypes/IPhysical.h"
#include "scaffold/GlobalAttributeCollection.h"
#include "skater/GestureTrickMapping.h"
#include "skater/ISkaterAnim.h"
#include "skater/NodeSupport.h"
#include "skater/SkaterLibrary.h"
#include "vykactiongraph/ActionGraph.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykmotiongraph/MotionGraph.h"
#include "vykstatecore/AttributeMap.h"
#include "vykstatecore/HierarchicalController.h"

namespace Vyk::Behaviours {

namespace {

using StateGraph::Context;
using StateGraph::IAttributeMap;
using Skater::FindOnEntity;

const Name36 kManual{"Manual"}, kFrontFlip{"FrontFlip"}, kBackFlip{"BackFlip"}, kDontMirrorTrick{"DontMirrorTrick"};
const Name36 kBoardAdjustMag{"BoardAdjustMag"}, kBoardAdjustAngle{"BoardAdjustAngle"};

Intents* AgIntents(const Context& c) {
    IActionGraph* ag = FindOnEntity<IActionGraph>(c);
    return ag ? &ag->GetActionGraphIntents() : nullptr;
}
Intents* MgIntents(const Context& c) {
    IMotionGraph* mg = FindOnEntity<IMotionGraph>(c);
    return mg ? &mg->GetMotionGraphIntents() : nullptr;
}
template <typename D> D* DataOf(const Context& c) { return static_cast<D*>(c.mInstance); }
float StepSeconds(const Context& c) { return c.mController ? c.mController->GetDeltaTime() : 0.0f; }

eFilter FilterOf(const IAttributeMap& a, const char* name) { return ParseFilter(Util::FastString<30>(a.GetString(name, "none"))); }

// The two body-flip windows, read on every use: how long a flip gesture stays good, and how long
// after take-off a flip may start.
void FlipWindows(float& gesture, float& air) {
    const GlobalAttributeCollection* tuning = dizov::SingletonHolder<GlobalAttributeCollection>::Get();
    const Attrib::Gen::anim_motion* flip = tuning ? tuning->anim_motion_body_flip : nullptr;
    gesture = flip ? float(flip->body_flip_gesture_window()) : 0.0f;
    air = flip ? float(flip->body_flip_air_window()) : 0.0f;
}

}  // namespace

int32_t ParseGestureGroup(const char* text) {
    static constexpr const char* kGroups[] = {"Square", "Nose", "Tail", "90Nose", "90Tail", "N90Nose", "N90Tail"};
    for (int32_t i = 0; text && i < 7; ++i)
        if (std::strcmp(text, kGroups[i]) == 0) return i;
    return -1;
}

// ---- CreateMGIntentFromAGIntent -------------------------------------------------------------

CreateMGIntentFromAGIntent::CreateMGIntentFromAGIntent(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a), mMgIntent(a.GetString("MGIntent", "")), mAgIntent(a.GetString("AGIntent", "")),
      mOnUpdate(a.GetBool("onUpdate", true)), mHasDefaultValue(a.GetString("defaultValue") != nullptr),
      mDefaultValue(a.GetFloat("defaultValue", 0.0f)), mScale(a.GetFloat("scale", 1.0f)),
      mFilter1(FilterOf(a, a.GetString("filter1") ? "filter1" : "filter")), mFilter2(FilterOf(a, "filter2")),
      mFakieFilter(FilterOf(a, "fakieFilter")), mMirrorFilter(FilterOf(a, "mirrorFilter")) {}

StateGraph::Ref<StateGraph::Instance> CreateMGIntentFromAGIntent::CreateInstance() const { return Skater::MakeData<Data>(); }

void CreateMGIntentFromAGIntent::Make(const Context& c) const {
    Intents* ag = AgIntents(c);
    Intents* mg = MgIntents(c);
    if (!ag || !mg) return;
    float value = mDefaultValue;
    if (!ag->HasIntent(mAgIntent, value) && !mHasDefaultValue) {
        mg->Remove(mMgIntent);
        return;
    }
    value *= mScale;
    // Without the skater animation the scaled value goes out unfiltered.
    if (const Skater::ISkaterAnim* anim = FindOnEntity<Skater::ISkaterAnim>(c)) {
        value = ApplyFilter(mFilter2, ApplyFilter(mFilter1, value));
        if (anim->GetIsRidingFakie()) value = ApplyFilter(mFakieFilter, value);
        if (anim->GetIsMirrored()) value = ApplyFilter(mMirrorFilter, value);
    }
    (*mg)[mMgIntent] = value;
}

void CreateMGIntentFromAGIntent::Begin(const Context& c) const {
    Make(c);
    if (Data* d = DataOf<Data>(c)) d->mFirstUpdate = true;
}

void CreateMGIntentFromAGIntent::Update(const Context& c) const {
    Data* d = DataOf<Data>(c);
    if (mOnUpdate) {
        Make(c);
    } else if (d && !d->mFirstUpdate) {
        // A pulse: the intent lives from Begin through the first update.
        if (Intents* mg = MgIntents(c)) mg->Remove(mMgIntent);
    }
    if (d) d->mFirstUpdate = false;
}

void CreateMGIntentFromAGIntent::End(const Context& c) const {
    if (Intents* mg = MgIntents(c)) mg->Remove(mMgIntent);
}

// ---- CreateConstMGIntent --------------------------------------------------------------------

CreateConstMGIntent::CreateConstMGIntent(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a), mMgIntent(a.GetString("MGIntent", "")), mValue(a.GetFloat("value", 0.0f)),
      mOnUpdate(a.GetBool("onUpdate", true)) {}

StateGraph::Ref<StateGraph::Instance> CreateConstMGIntent::CreateInstance() const { return Skater::MakeData<Data>(); }

void CreateConstMGIntent::Begin(const Context& c) const {
    if (Intents* mg = MgIntents(c)) (*mg)[mMgIntent] = mValue;
    if (Data* d = DataOf<Data>(c)) d->mFirstUpdate = true;
}

void CreateConstMGIntent::Update(const Context& c) const {
    Data* d = DataOf<Data>(c);
    if (!mOnUpdate && d && !d->mFirstUpdate)
        if (Intents* mg = MgIntents(c)) mg->Remove(mMgIntent);
    if (d) d->mFirstUpdate = false;
}

void CreateConstMGIntent::End(const Context& c) const {
    if (Intents* mg = MgIntents(c)) mg->Remove(mMgIntent);
}

// ---- CreateMGTimeIntentFromAGIntent ---------------------------------------------------------

CreateMGTimeIntentFromAGIntent::CreateMGTimeIntentFromAGIntent(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a), mMGIntent(a.GetString("MGIntent", "")), mAGIntent(a.GetString("AGIntent", "")) {}

StateGraph::Ref<StateGraph::Instance> CreateMGTimeIntentFromAGIntent::CreateInstance() const {
    return Skater::MakeData<Data>();
}

void CreateMGTimeIntentFromAGIntent::Update(const Context& c) const {
    Intents* ag = AgIntents(c);
    Intents* mg = MgIntents(c);
    Data* d = DataOf<Data>(c);
    if (!ag || !mg || !d) return;
    if (ag->HasIntent(mAGIntent)) {
        d->mTime += StepSeconds(c);
        (*mg)[mMGIntent] = d->mTime;
    } else {
        d->mTime = 0.0f;
        mg->Remove(mMGIntent);
    }
}

void CreateMGTimeIntentFromAGIntent::End(const Context& c) const {
    if (Intents* mg = MgIntents(c)) mg->Remove(mMGIntent);
}

// ---- CreateTrickIntentFromGesture -----------------------------------------------------------

CreateTrickIntentFromGesture::CreateTrickIntentFromGesture(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a), mGestureGroup(ParseGestureGroup(a.GetString("group"))),
      mHasOverride(a.GetString("override") != nullptr), mOverride(a.GetString("override", "")) {}

StateGraph::Ref<StateGraph::Instance> CreateTrickIntentFromGesture::CreateInstance() const { return Skater::MakeData<Data>(); }

void CreateTrickIntentFromGesture::Begin(const Context& c) const {
    Data* d = DataOf<Data>(c);
    const Skater::GestureTrickMapping* mapping = Skater::GetGestureTrickMapping();
    Intents* ag = AgIntents(c);
    Intents* mg = MgIntents(c);
    if (!d || !mapping || !ag || !mg) return;
    Skater::GestureTrickMapping::tTrickIntents entry;
    if (!mapping->GetGestureIntents(*ag, mGestureGroup, &entry)) return;
    d->mFound = true;
    const Skater::ISkaterAnim* anim = FindOnEntity<Skater::ISkaterAnim>(c);
    if (mHasOverride) d->mGesture = mOverride;
    else if (anim && anim->GetIsMirrored() && !ag->HasIntent(kDontMirrorTrick)) d->mGesture = entry.mMirroredMGIntent;
    else d->mGesture = entry.mMGIntent;
    (*mg)[d->mGesture] = 0.0f;
    d->mIsHeldTrick = mapping->GetHeldTrickIntent(d->mGesture, &d->mHeldIntent);
}

void CreateTrickIntentFromGesture::Update(const Context& c) const {
    Data* d = DataOf<Data>(c);
    if (!d) return;
    // From the second step on the trick shows as its held form.
    if (!d->mFirstUpdate && d->mFound && d->mIsHeldTrick) {
        if (Intents* mg = MgIntents(c)) {
            mg->Remove(d->mGesture);
            (*mg)[d->mHeldIntent] = 0.0f;
        }
    }
    d->mFirstUpdate = false;
}

void CreateTrickIntentFromGesture::End(const Context& c) const {
    Data* d = DataOf<Data>(c);
    Intents* mg = MgIntents(c);
    if (!d || !mg || !d->mFound) return;
    if (d->mIsHeldTrick) mg->Remove(d->mHeldIntent);
    mg->Remove(d->mGesture);
}

// ---- Signals --------------------------------------------------------------------------------

void ManualSignal::Update(const Context& c) const {
    Intents* ag = AgIntents(c);
    Intents* mg = MgIntents(c);
    if (!ag || !mg) return;
    float value = 0.0f;
    if (ag->HasIntent(kManual, value)) (*mg)[kManual] = value;
    else mg->Remove(kManual);
}

StateGraph::Ref<StateGraph::Instance> BodyFlippingSignal::CreateInstance() const { return Skater::MakeData<Data>(); }

void BodyFlippingSignal::Begin(const Context& c) const {
    Data* d = DataOf<Data>(c);
    if (!d) return;
    // Both windows start closed.
    FlipWindows(d->mBodyFlipTime, d->mTimeInAir);
}

void BodyFlippingSignal::Update(const Context& c) const {
    Data* d = DataOf<Data>(c);
    Intents* mg = MgIntents(c);
    if (!d || !mg) return;
    float gestureWindow = 0.0f, airWindow = 0.0f;
    FlipWindows(gestureWindow, airWindow);
    const float dt = StepSeconds(c);
    bool flipOpen = false;
    if (const Intents* ag = AgIntents(c)) {
        if (ag->HasIntent(kFrontFlip)) d->mBodyFlipTime = 0.0f, d->mLastFlipName = kFrontFlip;
        else if (ag->HasIntent(kBackFlip)) d->mBodyFlipTime = 0.0f, d->mLastFlipName = kBackFlip;
        else d->mBodyFlipTime = std::min(d->mBodyFlipTime + dt, gestureWindow);
        flipOpen = d->mBodyFlipTime < gestureWindow;
    }
    bool airOpen = false;
    const Physics::IPhysical* physical = FindOnEntity<Physics::IPhysical>(c);
    if (const Physics::PhysOut* out = physical ? physical->GetPhysOut() : nullptr) {
        if (out->mFiltered->mFilteredPhysicsState != Physics::FILTERED_PHYSICS_STATE_AIR) d->mTimeInAir = 0.0f;
        else d->mTimeInAir = std::min(d->mTimeInAir + dt, airWindow);
        airOpen = d->mTimeInAir > 0.0f && d->mTimeInAir < airWindow;
    }
    d->mIsFlipping = flipOpen && airOpen;
    if (d->mIsFlipping) {
        (*mg)[d->mLastFlipName] = 1.0f;
    } else {
        mg->Remove(kFrontFlip);
        mg->Remove(kBackFlip);
    }
}

// ---- BoardAdjust ----------------------------------------------------------------------------

BoardAdjust::BoardAdjust(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a), mMgIntentMag(a.GetString("MGIntentMag", "")), mMgIntentAngle(a.GetString("MGIntentAngle", "")),
      mAngleFilter(FilterOf(a, "angleFilter")), mNegateOnMirror(a.GetBool("negateOnMirror", true)),
      mScale(a.GetFloat("Scale", 1.0f)) {}

StateGraph::Ref<StateGraph::Instance> BoardAdjust::CreateInstance() const { return Skater::MakeData<Data>(); }

void BoardAdjust::Begin(const Context& c) const {
    if (Data* d = DataOf<Data>(c)) d->mState = STATE_OK, d->mLastAngle = 0.0f;
}

void BoardAdjust::Update(const Context& c) const {
    Data* d = DataOf<Data>(c);
    const Intents* ag = AgIntents(c);
    Intents* mg = MgIntents(c);
    if (!d || !ag || !mg) return;
    float magnitude = 0.0f, angle = 0.0f;
    if (!ag->HasIntent(kBoardAdjustMag, magnitude) || !ag->HasIntent(kBoardAdjustAngle, angle)) {
        mg->Remove(mMgIntentMag);
        mg->Remove(mMgIntentAngle);
        d->mState = STATE_OK, d->mLastAngle = 0.0f;
        return;
    }
    (*mg)[mMgIntentMag] = magnitude;
    float v = ApplyFilter(mAngleFilter, angle);
    const Skater::ISkaterAnim* anim = FindOnEntity<Skater::ISkaterAnim>(c);
    if (mNegateOnMirror && anim && anim->GetIsMirrored()) v = ApplyFilter(FILTER_NEGATE, v);
    // Across straight back rather than through the front: the sign flips far from 0.
    if (v * d->mLastAngle < 0.0f && std::fabs(d->mLastAngle) > kPi / 2.0f) {
        if (d->mState == STATE_OK) d->mState = d->mLastAngle < 0.0f ? STATE_FROMNEG : STATE_FROMPOS;
        else if (d->mState == STATE_FROMNEG && d->mLastAngle > 0.0f) d->mState = STATE_OK;
        else if (d->mState == STATE_FROMPOS && d->mLastAngle < 0.0f) d->mState = STATE_OK;
    }
    d->mLastAngle = v;
    const float out = d->mState == STATE_FROMNEG ? -kPi : d->mState == STATE_FROMPOS ? kPi : v;
    (*mg)[mMgIntentAngle] = out * mScale;
}

void BoardAdjust::End(const Context& c) const {
    if (Intents* mg = MgIntents(c)) mg->Remove(mMgIntentMag), mg->Remove(mMgIntentAngle);
}

StateGraph::Ref<StateGraph::Instance> ZoltHook::CreateInstance() const { return Skater::MakeData<Data>(); }

void ZoltHook::Update(const Context& c) const {
    Data* d = DataOf<Data>(c);
    Intents* mg = MgIntents(c);
    if (!d || !mg) return;
    mg->Remove(d->mTrickName);
    d->mTrickName = Name36();
}

}  // namespace Vyk::Behaviours

namespace Vyk::Conditions {

namespace {

using StateGraph::Context;
using StateGraph::IAttributeMap;

const Intents* AgIntents(const Context& c) {
    const IActionGraph* ag = Skater::FindOnEntity<IActionGraph>(c);
    return ag ? &ag->GetActionGraphIntents() : nullptr;
}

float ValueOr0(const Intents& intents, const Util::FastString<36>& name) {
    float v = 0.0f;
    return intents.HasIntent(name, v) ? v : 0.0f;
}

}  // namespace

HasAGIntent::HasAGIntent(StateGraph::ExpressionOperator* parent, const IAttributeMap& a)
    : CompareCondition(parent, a), mIntent(a.GetString("intent", "")) {}

bool HasAGIntent::ActivationFunc(const Context& c) const {
    const Intents* ag = AgIntents(c);
    float value = 0.0f;
    if (!ag || !ag->HasIntent(mIntent, value)) return false;
    return GetOp() == 0 || EvalCompare(value);  // without a comparison, presence is enough
}

AGIntentHasMagnitude::AGIntentHasMagnitude(StateGraph::ExpressionOperator* parent, const IAttributeMap& a)
    : CompareCondition(parent, a), mIntentX(a.GetString("intentX", "")), mIntentY(a.GetString("intentY", "")) {}

bool AGIntentHasMagnitude::ActivationFunc(const Context& c) const {
    const Intents* ag = AgIntents(c);
    if (!ag) return false;
    const float x = ValueOr0(*ag, mIntentX), y = ValueOr0(*ag, mIntentY);
    return EvalCompare(std::sqrt(x * x + y * y));
}

AGIntentInAngle::AGIntentInAngle(StateGraph::ExpressionOperator* parent, const IAttributeMap& a)
    : Condition(parent, a), mIntentX(a.GetString("intentX", "")), mIntentY(a.GetString("intentY", "")),
      mStartAngle(a.GetFloat("startAngle", 0.0f)), mEndAngle(a.GetFloat("endAngle", 0.0f)) {}

bool AGIntentInAngle::ActivationFunc(const Context& c) const {
    const Intents* ag = AgIntents(c);
    return ag && InAngle(ValueOr0(*ag, mIntentX), ValueOr0(*ag, mIntentY), mStartAngle, mEndAngle);
}

HasGestureIntent::HasGestureIntent(StateGraph::ExpressionOperator* parent, const IAttributeMap& a)
    : Condition(parent, a), mGestureGroup(Behaviours::ParseGestureGroup(a.GetString("group"))) {}

bool HasGestureIntent::ActivationFunc(const Context& c) const {
    const Skater::GestureTrickMapping* mapping = Skater::GetGestureTrickMapping();
    const Intents* ag = AgIntents(c);
    return mapping && ag && mapping->HasTrickGesture(*ag, mGestureGroup);
}

bool TimeSinceLastInput::ActivationFunc(const Context& c) const {
    const Physics::IPhysical* physical = Skater::FindOnEntity<Physics::IPhysical>(c);
    const Physics::PhysOut* out = physical ? physical->GetPhysOut() : nullptr;
    return out && EvalCompare(out->mAnimation->mTimeSinceLastInput);
}

}  // namespace Vyk::Conditions
