#include "skater/IntentBehaviours.h"

#include <algorithm>

#include "dizov/tRGBA.h"
#include "scaffold/AppStubs.h"
#include "skater/ISkaterAnim.h"
#include "skater/LocomotionSupport.h"
#include "vykstatecore/AttributeMap.h"

namespace Vyk::Behaviours {

using namespace Locomotion;
using StateGraph::IAttributeMap;

namespace {

const Util::FastString<30> kTrickKey{"Trick"}, kDefaultCycle{"defaultcyc"};
const Intents::Name kTrickHeight{"TrickHeight"}, kGestureSpeed{"GestureSpeed"};
constexpr uint8_t kAllKinds = 31;

eFilter FilterAttribute(const IAttributeMap& a, const char* name, const char* fallback = nullptr) {
    const char* text = a.GetString(name);
    if (!text && fallback) text = a.GetString(fallback);
    return ParseFilter(Util::FastString<30>(text ? text : "none"));
}

// The first of two attribute names that is present, else the default.
float FloatEither(const IAttributeMap& a, const char* first, const char* second, float fallback) {
    if (a.HasAttribute(first)) return a.GetFloat(first, fallback);
    return a.GetFloat(second, fallback);
}

inline Util::FastString<36> Wide(const Util::FastString<30>& name) { return Util::FastString<36>(name); }

}  // namespace

// ---- FilterMotionGraphIntent ----------------------------------------------------------------

FilterMotionGraphIntent::FilterMotionGraphIntent(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a),
      mUsable(a.HasAttribute("intent") && a.HasAttribute("filteredIntent")),
      mIntent(a.GetString("intent", "")),
      mScale(a.GetFloat("scale", 1.0f)),
      mFilter1(FilterAttribute(a, "filter1", "filter")),
      mFilter2(FilterAttribute(a, "filter2")),
      mFakieFilter(FilterAttribute(a, "fakieFilter")),
      mMirrorFilter(FilterAttribute(a, "mirrorFilter")),
      mDefaultValue(a.GetFloat("defaultValue", 0.0f)),
      mStartingValue(a.GetFloat("startingValue", 0.0f)),
      mFilteredIntent(a.GetString("filteredIntent", "")),
      mHasRamp(uint8_t(a.HasAttribute("rampTime"))),
      mRampTime(a.GetFloat("rampTime", 1.0f)),
      mBlendRising(FloatEither(a, "blendRising", "blend", 1.0f)),
      mBlendFalling(FloatEither(a, "blendFalling", "blend", 1.0f)),
      mHasBlendOut(uint8_t(a.HasAttribute("blendOut"))),
      mBlendOut(a.GetFloat("blendOut", 1.0f)),
      mHasClampVel(uint8_t(a.HasAttribute("clampVel"))),
      mClampVel(a.GetFloat("clampVel", 0.0f)),
      mHasClampAcc(uint8_t(a.HasAttribute("clampAcc"))),
      mClampAcc(a.GetFloat("clampAcc", 0.0f)) {
    // A ramp of no length (or a negative one) is no ramp: the curve could not rise over it.
    if (mHasRamp && !(mRampTime > 0.0f)) mHasRamp = 0;
    if (mHasRamp) {
        mBlendFunction.Insert(0.0f, 0.0f);
        mBlendFunction.Insert(mRampTime, 1.0f);
    }
}

StateGraph::Ref<StateGraph::Instance> FilterMotionGraphIntent::CreateInstance() const { return Skater::MakeData<Data>(); }

void FilterMotionGraphIntent::Begin(const Context& c) const {
    Data* d = DataOf<Data>(c);
    if (!d || !mUsable) return;
    d->mTime = 0.0f;
    d->mLastDelta = 0.0f;
    d->mLastVal = mStartingValue;
    if (Skater::ISkaterMotionGraph* smg = SkaterMg(c)) smg->GetFilteredMotionGraphIntents()[mFilteredIntent] = mStartingValue;
}

float FilterMotionGraphIntent::ApplyFilters(const Context& c, float v) const {
    const Skater::ISkaterAnim* anim = Skater::FindOnEntity<Skater::ISkaterAnim>(c);
    if (!anim) return v;
    v = ApplyFilter(mFilter1, v);
    v = ApplyFilter(mFilter2, v);
    if (anim->GetIsRidingFakie()) v = ApplyFilter(mFakieFilter, v);
    if (anim->GetIsMirrored()) v = ApplyFilter(mMirrorFilter, v);
    return v;
}

void FilterMotionGraphIntent::Update(const Context& c) const {
    Data* d = DataOf<Data>(c);
    if (!d || !mUsable) return;
    d->mTime += StepSeconds(c);
    Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    const Intents* intents = MgIntents(c);
    if (!smg || !intents) return;
    float x = 0.0f, target, blend;
    if (intents->HasIntent(mIntent, x)) {
        target = ApplyFilters(c, mScale * x);
        blend = target >= d->mLastVal ? mBlendRising : mBlendFalling;
        if (mHasRamp) blend *= mBlendFunction.Get(d->mTime);
    } else {
        target = ApplyFilters(c, mScale * mDefaultValue);
        blend = mHasBlendOut ? mBlendOut : (target >= d->mLastVal ? mBlendRising : mBlendFalling);
    }
    float delta = ((1.0f - blend) * d->mLastVal + blend * target) - d->mLastVal;
    if (mHasClampAcc) delta = std::clamp(delta, d->mLastDelta - mClampAcc, d->mLastDelta + mClampAcc);
    if (mHasClampVel) delta = std::clamp(delta, -mClampVel, mClampVel);
    d->mLastDelta = delta;
    d->mLastVal += delta;
    smg->GetFilteredMotionGraphIntents()[mFilteredIntent] = d->mLastVal;
}

void FilterMotionGraphIntent::End(const Context& c) const {
    if (!mUsable) return;
    if (Skater::ISkaterMotionGraph* smg = SkaterMg(c)) smg->GetFilteredMotionGraphIntents().Remove(mFilteredIntent);
}

// ---- AttachIntent, AttachFilteredIntent -----------------------------------------------------

AttachIntent::AttachIntent(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a),
      mIntent(a.GetString("intent", "0")),
      mMGAttr(a.GetString("attr", "0")),
      mIsSettable(uint8_t(a.GetBool("set", false))) {}

void AttachIntent::Update(const Context& c) const {
    const Intents* intents = MgIntents(c);
    Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    float x = 0.0f;
    if (!intents || !smg || !intents->HasIntent(mIntent, x)) return;
    smg->AddMgAttribute(Wide(mMGAttr), x);
    if (!mIsSettable) return;
    if (Zadivo::Animatable* anim = AnimatableOf(c)) anim->AddSettableAtt(mMGAttr, x, false);
}

AttachFilteredIntent::AttachFilteredIntent(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a),
      mUsable(a.HasAttribute("intent") && a.HasAttribute("as")),
      mIntent(a.GetString("intent", "")),
      mAttribute(a.GetString("as", "")) {}

void AttachFilteredIntent::Update(const Context& c) const {
    if (!mUsable) return;
    Zadivo::Animatable* anim = AnimatableOf(c);
    const Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    float x = 0.0f;
    if (anim && smg && smg->GetFilteredMotionGraphIntents().HasIntent(mIntent, x)) anim->AddSettableAtt(mAttribute, x, true);
}

// ---- CreateAttribute ------------------------------------------------------------------------

CreateAttribute::CreateAttribute(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a), mUsable(a.HasAttribute("attName")), mAttName(a.GetString("attName", "")) {
    if (a.HasAttribute("always")) {
        mHasBegin = mHasUpdate = mHasEnd = 1;
        mBeginVal = mUpdateVal = mEndVal = a.GetFloat("always", 0.0f);
    } else if (!a.HasAttribute("begin") && !a.HasAttribute("update") && !a.HasAttribute("end")) {
        mHasUpdate = 1;
    } else {
        mHasBegin = uint8_t(a.HasAttribute("begin"));
        mBeginVal = a.GetFloat("begin", 0.0f);
        mHasUpdate = uint8_t(a.HasAttribute("update"));
        mUpdateVal = a.GetFloat("update", 0.0f);
        mHasEnd = uint8_t(a.HasAttribute("end"));
        mEndVal = a.GetFloat("end", 0.0f);
        mIsSettable = uint8_t(a.GetBool("set", false));
    }
}

void CreateAttribute::Create(const Context& c, float value) const {
    Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    if (!mUsable || !smg) return;
    smg->AddMgAttribute(Wide(mAttName), value);
    if (!mIsSettable) return;
    if (Zadivo::Animatable* anim = AnimatableOf(c)) anim->AddSettableAtt(mAttName, value, false);
}

void CreateAttribute::Begin(const Context& c) const {
    if (mHasBegin) Create(c, mBeginVal);
}
void CreateAttribute::Update(const Context& c) const {
    if (mHasUpdate) Create(c, mUpdateVal);
}
void CreateAttribute::End(const Context& c) const {
    if (mHasEnd) Create(c, mEndVal);
}

// ---- SetTrickAttr, ClearTrickAttr -----------------------------------------------------------

SetTrickAttr::SetTrickAttr(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a), mTrick(a.GetString("trick", "")) {}

void SetTrickAttr::Begin(const Context& c) const {
    if (Zadivo::Animatable* anim = AnimatableOf(c)) anim->SetConstructionAttr(kTrickKey, mTrick);
}

// The tag stays for the next state unless the tree now playing is the trick's held cycle.
void SetTrickAttr::End(const Context& c) const {
    Zadivo::Animatable* anim = AnimatableOf(c);
    Zadivo::Attribute cycle;
    if (anim && anim->GetTreeAttr(kDefaultCycle, cycle)) anim->RemoveConstructionAttr(kTrickKey);
}

void ClearTrickAttr::End(const Context& c) const {
    if (Zadivo::Animatable* anim = AnimatableOf(c)) anim->RemoveConstructionAttr(kTrickKey);
}

// ---- SetTrickHeight -------------------------------------------------------------------------

SetTrickHeight::SetTrickHeight(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a),
      mFromName(a.GetString("from", "")),
      mRenameName(a.GetString("rename", "")),
      mSetManually(uint8_t(a.HasAttribute("setToValue"))),
      mSetToValue(a.GetFloat("setToValue", 0.0f)) {}

void SetTrickHeight::Begin(const Context& c) const {
    const Intents* intents = MgIntents(c);
    Zadivo::Animatable* anim = AnimatableOf(c);
    if (!intents || !anim) return;
    float h = 0.0f;
    if (mSetManually) {
        h = mSetToValue;
    } else if (!intents->HasIntent(kTrickHeight, h)) {
        const float g = IntentValue(*intents, kGestureSpeed);
        Zadivo::Attribute from;
        const float t = anim->GetTreeAttr(mFromName, from) ? from.GetFloat() : 0.0f;
        Debug::DebugOverlay::DrawText2DPersistent(600, 660, dizov::tRGBA::kGreen, true, 90, "Antic: %f", double(t));
        const Motion* jumping = Tuning(&GlobalAttributeCollection::anim_motion_jumping);
        const bool bySpeed = jumping && bool(jumping->jump_gesture_speed());
        const bool clamped = jumping && bool(jumping->jump_gesture_clamp());
        if (!bySpeed) h = t;
        else if (clamped) h = std::clamp(g, 0.0f, std::max(t, 0.0f));
        else h = g;
    }
    anim->AddSettableAtt(mRenameName, h, true);
}

// ---- DisableTricks --------------------------------------------------------------------------

DisableTricks::DisableTricks(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a), mTimerLength(a.GetFloat("length", 0.5f)) {}

StateGraph::Ref<StateGraph::Instance> DisableTricks::CreateInstance() const { return Skater::MakeData<Data>(); }

void DisableTricks::Begin(const Context& c) const {
    Data* d = DataOf<Data>(c);
    Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    if (!d || !smg) return;
    smg->SetAllowTrick(false);
    d->mTimer = mTimerLength;
    d->mExpired = 0;
}

void DisableTricks::Update(const Context& c) const {
    Data* d = DataOf<Data>(c);
    if (!d || d->mExpired) return;
    d->mTimer -= StepSeconds(c);
    Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    if (d->mTimer < 0.0f && smg) {
        smg->SetAllowTrick(true);
        d->mExpired = 1;
    }
}

void DisableTricks::End(const Context& c) const {
    if (Skater::ISkaterMotionGraph* smg = SkaterMg(c)) smg->SetAllowTrick(true);
}

// ---- JumpInto -------------------------------------------------------------------------------

JumpInto::JumpInto(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a), mHasAttribute(a.HasAttribute("attribute")), mAttribute(a.GetString("attribute", "")) {}

StateGraph::Ref<StateGraph::Instance> JumpInto::CreateInstance() const { return Skater::MakeData<Data>(); }

void JumpInto::Update(const Context& c) const {
    Data* d = DataOf<Data>(c);
    if (!d || !d->mFirstUpdate) return;
    d->mFirstUpdate = 0;
    Zadivo::Animatable* anim = AnimatableOf(c);
    if (!anim) return;
    Zadivo::Animation* base = anim->GetBaseAnim();
    anim->SetAttributes();
    Zadivo::Attribute mark;
    if (base && mHasAttribute && base->GetAttribute(mAttribute, mark, kAllKinds)) base->SetTime(mark.mBeginTime);
}

}  // namespace Vyk::Behaviours
