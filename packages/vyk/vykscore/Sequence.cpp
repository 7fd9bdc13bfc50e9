#include "vykscore/Sequence.h"

#include "vykscore/GlobalMetrics.h"

namespace Vyk::Score {

Sequence::Sequence(Physics::PhysOut* physOut, const GlobalMetrics* globalMetrics)
    : mPhysOut(physOut), mGlobalMetrics(globalMetrics) {
    Reset();
}

void Sequence::ClearProgress() {
    mTrickPatternMatchers.ResetAll();
    mPatternMatchResults.Reset();
    mTrickCount = 0;
    mTappedTrickCount = 0;
    mStartVisualGameTick = 0;
    mStartSimGameTick = 0;
    mReplayStartFrameNumber = 0;
    mActiveScorables.Clear();
}

void Sequence::Reset() {
    ClearProgress();
    mInSequence = false;
    mJustFinishedSequence = false;
    mJustBeganSequence = false;
}

void Sequence::Begin() {
    mJustBeganSequence = true;
    if (!mGlobalMetrics) return;
    mStartVisualGameTick = mGlobalMetrics->mVisualTick;
    mStartSimGameTick = mGlobalMetrics->mTick;
    mReplayStartFrameNumber = mGlobalMetrics->mLastFrameNumberWritten;
}

void Sequence::AddScorable(const Scorable& scorable) {
    const TrickPatternMatcherGroupMatchResults results =
        mTrickPatternMatchers.AddScorable(scorable.GetScorableID(), false);
    for (int slot = 0; slot < kNumTrickPatternSlots; ++slot)
        mPatternMatchResults.DidMatch[slot] = mPatternMatchResults.DidMatch[slot] || results.DidMatch[slot];
    mScorables[mTrickCount % kNumStoredScorables] = scorable;
    ++mTrickCount;
    if (scorable.mWasATapTrick) ++mTappedTrickCount;
}

void Sequence::Update(bool worthy, bool resetSequence) {
    mJustFinishedSequence = false;
    mJustBeganSequence = false;
    if (mInSequence) {
        if (!worthy) {
            End();
        } else if (resetSequence) {
            End();
            Begin();
        }
    } else if (worthy) {
        Begin();
    }
    mInSequence = worthy;
    if (mPhysOut && mPhysOut->mScoring2) mPhysOut->mScoring2->mLiveCappedSequenceTrickCount = mTrickCount;
}

void Sequence::End() {
    mJustFinishedSequence = true;
    if (mPhysOut && mPhysOut->mScoring2) {
        Physics::PhysOut_Scoring2& out = *mPhysOut->mScoring2;
        out.mFinishedSequencePatternMatches = mPatternMatchResults;
        out.mFinishedSequenceTrickCount = mTrickCount;
        out.mFinishedSequenceTappedTrickCount = mTappedTrickCount;
        out.mFinishedSequenceStoredTrickCount = GetStoredCount();
        out.mFinishedSequenceStartVisualGameTick = mStartVisualGameTick;
        out.mFinishedSequenceStartSimGameTick = mStartSimGameTick;
        out.mFinishedSequenceReplayStartFrameNumber = mReplayStartFrameNumber;
        Physics::ScorableList stored;
        for (uint32_t k = mTrickCount - GetStoredCount(); k != mTrickCount; ++k)
            stored.Add(mScorables[k % kNumStoredScorables]);
        out.SetFinishedSequenceScorables(stored);
    }
    ClearProgress();
}

const Scorable* Sequence::GetMostRecentScorable() const {
    if (mActiveScorables.Size() > 0) return &mActiveScorables[mActiveScorables.Size() - 1];
    if (mTrickCount > 0) return &mScorables[(mTrickCount - 1) % kNumStoredScorables];
    return nullptr;
}

void Sequence::ActivateTrickPattern(int slot, const TrickPattern& pattern) {
    if (slot < 0 || slot >= kNumTrickPatternSlots) return;
    mTrickPatternMatchers.mTrickPatternMatchers[slot].ActivatePattern(pattern);
}

void Sequence::DeactivateTrickPattern(int slot) {
    if (slot < 0 || slot >= kNumTrickPatternSlots) return;
    mTrickPatternMatchers.mTrickPatternMatchers[slot].Deactivate();
}

void Sequence::FillPhysOut() {
    if (!mPhysOut || !mPhysOut->mScoring2) return;
    Physics::PhysOut_Scoring2& out = *mPhysOut->mScoring2;
    out.mCurrentSequencePatternMatches = mPatternMatchResults;
    out.mSequenceCompleted = mJustFinishedSequence;
    out.mSequenceBegun = mJustBeganSequence;
    out.mInSequence = mInSequence;
    out.SetActiveTricks(mActiveScorables);
    out.mCurrentSequenceTrickCount = mTrickCount;
    out.mCurrentSequenceStoredTrickCount = GetStoredCount();
}

}  // namespace Vyk::Score
