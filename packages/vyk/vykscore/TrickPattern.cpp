#include "vykscore/TrickPattern.h"

#include "vykscore/TrickScoringSettings.h"

namespace Vyk::Score {

bool DoTrickTypesRoughlyMatch(ETrickType a, ETrickType b) {
    const auto airOrFlip = [](ETrickType t) { return t == eTrickTypeAir || t == eTrickTypeFlip; };
    return a == b || (airOrFlip(a) && airOrFlip(b));
}

bool CanSubstituteTricks(int32_t trickIndexA, int32_t trickIndexB) {
    if (trickIndexA < 0 || trickIndexB < 0) return false;
    const TrickScoringSettings a{uint32_t(trickIndexA)}, b{uint32_t(trickIndexB)};
    return DoTrickTypesRoughlyMatch(a.GetTrickType(), b.GetTrickType()) &&
           a.mSubstituteTrickGroup == b.mSubstituteTrickGroup;
}

bool TrickPatternItem::MatchesTrick(ETrickType type, int32_t trickIndex, bool allowSubstitute) const {
    switch (mMatchType) {
    case eTrickPatterMatchTypeExactTrick:
        return trickIndex == mValue.mTrickIndex || (allowSubstitute && CanSubstituteTrick(trickIndex));
    case eTrickPatterMatchTypeTrickType:
        return type == mValue.mTrickType;
    default:
        return false;
    }
}

bool TrickPatternItem::CanSubstituteTrick(int32_t trickIndex) const {
    return mMatchType == eTrickPatterMatchTypeExactTrick && CanSubstituteTricks(trickIndex, mValue.mTrickIndex);
}

ETrickType TrickPatternItem::GetTrickTypeRegardlessOfMatchType() const {
    switch (mMatchType) {
    case eTrickPatterMatchTypeTrickType:
        return mValue.mTrickType;
    case eTrickPatterMatchTypeExactTrick: {
        if (mValue.mTrickIndex < 0) return eTrickTypeNone;
        const TrickScoringSettings trick(uint32_t(mValue.mTrickIndex));
        return trick.IsValid() ? trick.GetTrickType() : eTrickTypeNone;
    }
    default:
        return eTrickTypeNone;
    }
}

int32_t TrickPattern::GetLength() const {
    return mLength < 0 ? 0 : (mLength > kMaxTrickPatternLength ? kMaxTrickPatternLength : mLength);
}

bool TrickPattern::DoesContainTrickType(ETrickType type) const {
    for (int32_t i = 0; i < GetLength(); ++i)
        if (mItems[i].GetTrickTypeRegardlessOfMatchType() == type) return true;
    return false;
}

void TrickPatternMatcher::ActivatePattern(const TrickPattern& pattern) {
    mPattern = pattern;
    mIsActive = true;
    Reset();
}

void TrickPatternMatcher::Reset() {
    for (bool& m : mMatches) m = false;
}

bool TrickPatternMatcher::AddTrick(ETrickType type, int32_t trickIndex, bool allowSubstitute) {
    if (!mIsActive) return false;
    // Grabs pass through patterns that do not ask for one.
    if (type == eTrickTypeGrab && !mPattern.DoesContainTrickType(eTrickTypeGrab)) return false;
    const int32_t length = mPattern.GetLength();
    // From the last item down, so that one trick advances the pattern by one item at most.
    for (int32_t i = length - 1; i >= 0; --i) {
        if (i > 0 && !mMatches[i - 1]) continue;
        const bool last = i == length - 1;
        if (mPattern.mItems[i].MatchesTrick(type, trickIndex, allowSubstitute)) {
            if (last) return true;
            mMatches[i] = true;
        } else if (!last) {
            mMatches[i] = false;
        }
    }
    return false;
}

void TrickPatternMatcherGroupMatchResults::Reset() {
    for (bool& m : DidMatch) m = false;
}

void TrickPatternMatcherGroup::ResetAll() {
    for (TrickPatternMatcher& m : mTrickPatternMatchers) m.Reset();
}

TrickPatternMatcherGroupMatchResults TrickPatternMatcherGroup::AddTrick(ETrickType type, int32_t trickIndex,
                                                                        bool allowSubstitute) {
    TrickPatternMatcherGroupMatchResults results;
    for (int i = 0; i < kNumTrickPatternSlots; ++i)
        results.DidMatch[i] = mTrickPatternMatchers[i].AddTrick(type, trickIndex, allowSubstitute);
    return results;
}

TrickPatternMatcherGroupMatchResults TrickPatternMatcherGroup::AddScorable(EScorableID id, bool allowSubstitute) {
    const TrickScoringSettings trick(GetScorableIDString(id));
    return AddTrick(GetTrickType(id), trick.GetTrickIndexAsInt(), allowSubstitute);
}

}  // namespace Vyk::Score
