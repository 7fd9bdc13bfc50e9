#include "skater/ScoringBehaviours.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "Zadivo/Attribute.h"
#include "scaffold/AppStubs.h"
#include "skater/ISkaterAnim.h"
#include "skater/LocomotionSupport.h"
#include "skater/SignalFilter.h"
#include "vykstatecore/AttributeMap.h"

namespace Vyk::Behaviours {

using namespace Locomotion;
using StateGraph::IAttributeMap;

namespace {

// In the order of their values.
constexpr const char* kAugmentNames[] = {"FSPowerslide", "BSPowerslide", "FSRevert", "BSRevert", "NoseManual",
                                         "TailManual",   "Wipeout",      "Landing",  "RideIdle", "Switching"};
static_assert(std::size(kAugmentNames) == SetScoreAugmentation::kNoAugment);

// Up to `capacity` characters of the text in upper case, always terminated.
void UpperCopy(const char* text, char* out, int capacity) {
    int i = 0;
    for (; text && text[i] != '\0' && i < capacity; ++i) out[i] = char(std::toupper(static_cast<unsigned char>(text[i])));
    out[i] = '\0';
}

Util::FastString<36> Name36(const Util::FastString<30>& name) { return Util::FastString<36>(name); }

}  // namespace

// NaN fails both comparisons and lands on 0 with the negatives.
int32_t SaturatingInt(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    return int32_t(v);
}

uint32_t SaturatingUnsigned(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 4294967296.0f) return std::numeric_limits<uint32_t>::max();
    return uint32_t(v);
}

// ---- SetScoreAugmentation -------------------------------------------------------------------

int32_t SetScoreAugmentation::ParseAugment(const char* text) {
    if (!text) return kNoAugment;
    for (int32_t i = 0; i < kNoAugment; ++i)
        if (std::strcmp(text, kAugmentNames[i]) == 0) return i;
    return kNoAugment;
}

SetScoreAugmentation::SetScoreAugmentation(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a), mTrickAug(ParseAugment(a.GetString("augment"))), mMirrorTrickAug(mTrickAug) {
    if (a.HasAttribute("mirrorAugment")) mMirrorTrickAug = ParseAugment(a.GetString("mirrorAugment"));
}

void SetScoreAugmentation::Update(const Context& c) const {
    const Skater::ISkaterAnim* anim = Skater::FindOnEntity<Skater::ISkaterAnim>(c);
    Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    if (!anim || !smg) return;
    const int32_t aug = anim->GetIsMirrored() ? mMirrorTrickAug : mTrickAug;
    if (aug != kNoAugment) smg->SetTrickDataAug(aug);
}

// ---- ScoringGrabs ---------------------------------------------------------------------------

ScoringGrabs::ScoringGrabs(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a),
      mGrabName(a.GetString("grabName")),
      mHasGrabName(a.HasAttribute("grabName")),
      mUpName(a.GetString("up")),
      mLeftName(a.GetString("left")),
      mDownName(a.GetString("down")),
      mRightName(a.GetString("right")),
      mHasUp(a.HasAttribute("up")),
      mHasDown(a.HasAttribute("down")),
      mHasLeft(a.HasAttribute("left")),
      mHasRight(a.HasAttribute("right")),
      mHasTweek(mHasUp || mHasDown || mHasLeft || mHasRight),
      mUseXY(0),
      mInvertY(a.GetBool("invertY", false)) {
    if (!mHasTweek) return;
    if (a.HasAttribute("intentX")) {
        mUseXY = 1;
        mIntentX = a.GetString("intentX");
        mIntentY = a.GetString("intentY");
    } else {
        mIntentMagnitude = a.GetString("magnitude");
        mIntentAngle = a.GetString("angle");
    }
}

void ScoringGrabs::Create(const Context& c) const {
    Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    if (!smg || !mHasGrabName) return;
    Util::FastString<30> name = mGrabName;
    float x = 0.0f, y = 0.0f;
    if (mHasTweek) {
        const Intents& filtered = smg->GetFilteredMotionGraphIntents();
        if (mUseXY) {
            x = IntentValue(filtered, mIntentX);
            y = IntentValue(filtered, mIntentY);
        } else {
            const float angle = IntentValue(filtered, mIntentAngle);  // radians
            const float magnitude = IntentValue(filtered, mIntentMagnitude);
            x = magnitude * std::sin(angle);
            y = magnitude * std::cos(angle);
            if (mInvertY) y = -y;
        }
        // Each window reaches into its neighbours' only where a neighbour exists to share it.
        if (std::sqrt(x * x + y * y) > 0.5f) {
            if (mHasUp && Conditions::InAngle(x, y, mHasRight ? 44.0f : 359.0f, mHasLeft ? 134.0f : 181.0f))
                name = mUpName;
            else if (mHasLeft && Conditions::InAngle(x, y, mHasUp ? 134.0f : 89.0f, mHasDown ? 226.0f : 271.0f))
                name = mLeftName;
            else if (mHasDown && Conditions::InAngle(x, y, mHasLeft ? 224.0f : 179.0f, mHasRight ? 316.0f : 1.0f))
                name = mDownName;
            else if (mHasRight && Conditions::InAngle(x, y, mHasDown ? 314.0f : 269.0f, mHasUp ? 46.0f : 91.0f))
                name = mRightName;
        }
    }
    smg->SetTrickDataGrab(Name36(name), Name36(name), x, y);
}

// ---- ScoringTrick ---------------------------------------------------------------------------

ScoringTrick::ScoringTrick(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a), mName(a.GetString("trick")), mHasName(a.HasAttribute("trick")) {}

void ScoringTrick::Update(const Context& c) const {
    Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    if (!smg || !mHasName) return;
    const Util::FastString<36> name = Name36(mName);
    smg->SetTrickDataTrick(name, name, name);
}

// ---- The flags ------------------------------------------------------------------------------

void IsDoingTrick::Begin(const Context& c) const {
    if (Skater::ISkaterMotionGraph* smg = SkaterMg(c)) smg->SetIsDoingTrick(true);
}
void IsDoingTrick::End(const Context& c) const {
    if (Skater::ISkaterMotionGraph* smg = SkaterMg(c)) smg->SetIsDoingTrick(false);
}
void IsLanding::Begin(const Context& c) const {
    if (Skater::ISkaterMotionGraph* smg = SkaterMg(c)) smg->SetIsLanding(true);
}
void IsLanding::End(const Context& c) const {
    if (Skater::ISkaterMotionGraph* smg = SkaterMg(c)) smg->SetIsLanding(false);
}
void IsManualing::Begin(const Context& c) const {
    if (Skater::ISkaterMotionGraph* smg = SkaterMg(c)) smg->SetIsManualing(true);
}
void IsManualing::End(const Context& c) const {
    if (Skater::ISkaterMotionGraph* smg = SkaterMg(c)) smg->SetIsManualing(false);
}
void IsAnticipating::Begin(const Context& c) const {
    if (Skater::ISkaterMotionGraph* smg = SkaterMg(c)) smg->SetIsAnticipating(true);
}
void IsAnticipating::End(const Context& c) const {
    if (Skater::ISkaterMotionGraph* smg = SkaterMg(c)) smg->SetIsAnticipating(false);
}

// ---- The printers ---------------------------------------------------------------------------

PrintFilteredIntent::PrintFilteredIntent(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a),
      mIntentName(a.GetString("intent")),
      mX(SaturatingInt(a.GetFloat("x", 200.0f))),
      mY(SaturatingInt(a.GetFloat("y", 200.0f))) {
    UpperCopy(a.GetString("intent"), mStr, kPrintNameCapacity);
}

void PrintFilteredIntent::Update(const Context& c) const {
    const Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    float value = 0.0f;
    if (!smg || !smg->GetFilteredMotionGraphIntents().HasIntent(mIntentName, value)) return;
    Debug::DebugOverlay::DrawText2D(mX, mY, dizov::tRGBA::kGreen, true, "FilteredIntent: %s - %f", mStr, double(value));
}

PrintAnimAttribute::PrintAnimAttribute(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a),
      mAttributeName(a.GetString("attribute")),
      mX(SaturatingInt(a.GetFloat("x", 200.0f))),
      mY(SaturatingInt(a.GetFloat("y", 200.0f))) {
    UpperCopy(a.GetString("attribute"), mStr, kPrintNameCapacity);
}

void PrintAnimAttribute::Update(const Context& c) const {
    const Zadivo::Animatable* anim = AnimatableOf(c);
    Zadivo::Attribute attribute;
    if (!anim || !anim->GetTreeAttr(mAttributeName, attribute)) return;
    // A vector has no one value to show; the other kinds show the first float they hold.
    if (attribute.mType == Zadivo::Attribute::kVector) return;
    Debug::DebugOverlay::DrawText2D(mX, mY, dizov::tRGBA::kGreen, false, "Attribute: %s - %f", mStr,
                                    double(attribute.GetFloat()));
}

PrintTimeInState::PrintTimeInState(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a), mWhen(a.GetString("when", "end")) {}

void PrintTimeInState::Print(const Context& c) const {
    if (!c.mController || !mParentState) return;
    Debug::DebugOverlay::DrawText2D(500, 500, dizov::tRGBA::kGreen, false, "TimeInState: %s - %f",
                                    mParentState->GetPath(), double(c.mController->GetTimeInState(mParentState)));
}

void PrintTimeInState::Update(const Context& c) const {
    if (mWhen == Util::FastString<30>("update")) Print(c);
}

void PrintTimeInState::End(const Context& c) const {
    if (mWhen == Util::FastString<30>("end")) Print(c);
}

PrintText2D::PrintText2D(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a),
      x(SaturatingUnsigned(a.GetFloat("x", 0.0f))),
      y(SaturatingUnsigned(a.GetFloat("y", 0.0f))),
      numFrames(SaturatingUnsigned(a.GetFloat("numFrames", 0.0f))) {
    const char* text = a.GetString("text", "");
    size_t n = 0;
    while (n < size_t(kPrintTextCapacity) && text[n] != '\0') ++n;
    std::memcpy(szText, text, n);
    szText[n] = '\0';
}

void PrintText2D::Begin(const Context&) const {
    // The overlay takes ints: a count past their range shows for as long as an int can say.
    constexpr uint32_t kLargest = uint32_t(std::numeric_limits<int>::max());
    Debug::DebugOverlay::DrawText2DPersistent(int(std::min(x, kLargest)), int(std::min(y, kLargest)),
                                              dizov::tRGBA(0.5f, 0.5f, 0.0f, 1.0f), true,
                                              int(std::min(numFrames, kLargest)), "[ %s ]", szText);
}

}  // namespace Vyk::Behaviours
