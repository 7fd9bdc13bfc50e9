#pragma once
// Trick patterns: up to four items, each one exact trick (by trick-database index) or any trick of
// a type, which a sequence watches for in the order its tricks end. Each skater's sequence has
// three pattern slots; the challenge layer arms them.

#include <cstdint>

#include "vykscore/ScorableID.h"

namespace Vyk::Score {

enum ETrickPatterMatchType : int32_t {
    eTrickPatterMatchTypeInvalid = 0,
    eTrickPatterMatchTypeExactTrick = 1,
    eTrickPatterMatchTypeTrickType = 2,
    eTrickPatterMatchTypeMax = 3
};

inline constexpr int kMaxTrickPatternLength = 4;
inline constexpr int kNumTrickPatternSlots = 3;

bool DoTrickTypesRoughlyMatch(ETrickType a, ETrickType b);  // equal, or both among Air and Flip
bool CanSubstituteTricks(int32_t trickIndexA, int32_t trickIndexB);  // rough types and one group

class TrickPatternItem {
public:
    bool MatchesTrick(ETrickType type, int32_t trickIndex, bool allowSubstitute) const;
    bool CanSubstituteTrick(int32_t trickIndex) const;  // only an exact item has stand-ins
    ETrickType GetTrickTypeRegardlessOfMatchType() const;

    ETrickPatterMatchType mMatchType = eTrickPatterMatchTypeInvalid;  // an unknown number never matches
    union {
        int32_t mTrickIndex;  // exact trick: its trick-database index
        ETrickType mTrickType;
    } mValue{0};
};

class TrickPattern {
public:
    bool DoesContainTrickType(ETrickType type) const;
    int32_t GetLength() const;  // mLength held to 0..4: the challenge layer fills it

    int32_t mLength = 0;
    TrickPatternItem mItems[kMaxTrickPatternLength];
};

class TrickPatternMatcher {
public:
    void ActivatePattern(const TrickPattern& pattern);  // copy, arm, clear progress
    void Deactivate() { mIsActive = false; }             // pattern and progress stay
    void Reset();                                        // clears progress only
    bool AddTrick(ETrickType type, int32_t trickIndex, bool allowSubstitute);  // true: completed
    bool IsActive() const { return mIsActive; }

    TrickPattern mPattern;
    bool mMatches[kMaxTrickPatternLength - 1] = {};  // entry i: items 0..i matched in order
    bool mIsActive = false;
};

class TrickPatternMatcherGroupMatchResults {
public:
    TrickPatternMatcherGroupMatchResults() { Reset(); }
    void Reset();

    bool DidMatch[kNumTrickPatternSlots];
};

class TrickPatternMatcherGroup {
public:
    void ResetAll();
    TrickPatternMatcherGroupMatchResults AddTrick(ETrickType type, int32_t trickIndex, bool allowSubstitute);
    // The id's trick type and the database index of the trick named like the id (-1 without one).
    TrickPatternMatcherGroupMatchResults AddScorable(EScorableID id, bool allowSubstitute);

    TrickPatternMatcher mTrickPatternMatchers[kNumTrickPatternSlots];
};

}  // namespace Vyk::Score
