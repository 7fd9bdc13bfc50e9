#pragma once
// A run of tricks without a break. The sequence keeps the last four tricks that ended in a ring,
// counts every one, feeds each to the three trick-pattern slots and reports to the scoring section
// when it begins, while it runs and when it ends.

#include <cstdint>

#include "physout/PhysOut.h"
#include "vykscore/TrickPattern.h"

namespace Vyk::Score {

class GlobalMetrics;

class Sequence {
public:
    static constexpr uint32_t kNumStoredScorables = 4;

    Sequence(Physics::PhysOut* physOut, const GlobalMetrics* globalMetrics);
    void Reset();  // progress, results, counts, ticks, the active list and the flags cleared
    void Begin();
    void AddScorable(const Scorable& scorable);  // an ended trick: patterns, ring, counts
    void Update(bool worthy, bool resetSequence);
    void End();
    const Scorable* GetMostRecentScorable() const;  // this step's last active one, else the last stored
    void ActivateTrickPattern(int slot, const TrickPattern& pattern);
    void DeactivateTrickPattern(int slot);
    void FillPhysOut();

    uint32_t GetStoredCount() const { return mTrickCount < kNumStoredScorables ? mTrickCount : kNumStoredScorables; }

    TrickPatternMatcherGroup mTrickPatternMatchers;
    TrickPatternMatcherGroupMatchResults mPatternMatchResults;  // completed at some point of this sequence
    Physics::PhysOut* mPhysOut;
    uint32_t mTrickCount = 0;
    uint32_t mTappedTrickCount = 0;
    uint32_t mStartVisualGameTick = 0;
    uint32_t mStartSimGameTick = 0;
    uint32_t mReplayStartFrameNumber = 0;
    Scorable mScorables[kNumStoredScorables];  // ring indexed by the trick count modulo 4
    Physics::ScorableList mActiveScorables;     // tricks in progress this step
    const GlobalMetrics* mGlobalMetrics;
    bool mInSequence = false;
    bool mJustFinishedSequence = false;
    bool mJustBeganSequence = false;

private:
    void ClearProgress();
};

}  // namespace Vyk::Score
