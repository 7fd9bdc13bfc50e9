#include "vykscore/ScoreHolder.h"

#include <cstdio>

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "vykscore/GlobalMetrics.h"
#include "vykscore/ScoringMeter.h"
#include "vykscore/ScoringTuning.h"
#include "vykscore/Sequence.h"
#include "vykscore/WholeNumbers.h"

namespace Vyk::Score {

namespace {

// Landings: the air's wait before its reward, in steps after the air collector's exit.
constexpr uint32_t kAirRewardDelaySteps = 2;

}  // namespace

ScoreHolder::ScoreHolder(Physics::PhysOut* physOut, const GlobalMetrics* globalMetrics)
    : mPhysOut(physOut),
      mSequence(new (dizov::kMemCategory_Physics, "Score::Sequence", 0) Sequence(physOut, globalMetrics)),
      mScoring2_general(kScoringTuningCollectionKey, 0),
      mGlobalMetrics(globalMetrics) {
    mSessionScore = 0.0f;
    Reset();
}

ScoreHolder::~ScoreHolder() { dizov::Delete(mSequence); }

void ScoreHolder::Reset() {
    if (mSequence) mSequence->Reset();
    mLineAccumulator.Clear();
    mTricksInSequence.Clear();
    mTrickTypesInSequence.Clear();
    mInitialSequenceScore = 0;
    mLineScore = 0.0f;
    mSequenceScore = 0.0f;
    mBankedSequenceScore = 0.0f;
    mAirSequenceScore = 0.0f;
    mAirSequenceScorePending = 0.0f;
    mTrickScore = 0.0f;
    mPendingAirPeriodData.Reset();
    mAirSequenceRewardPendingFrameCount = 0;
    mAirSequenceRewardPending = false;
}

void ScoreHolder::StartUpdate() {
    mTricksBegun.Clear();
    mTricksEnded.Clear();
    mTricksConvertedFrom.Clear();
    mTricksConvertedTo.Clear();
    if (mSequence) mSequence->mActiveScorables.Clear();
    mTrickScore = 0.0f;
    mBankedSequenceScore = 0.0f;
    mInitialSequenceScore = WholeInt(mSequenceScore);
}

bool ScoreHolder::AddToList(Physics::ScorableList& list, const Scorable& scorable) {
    if (list.Size() >= Physics::kScorableListCapacity) {
        ++mDroppedListAdds;
        return false;
    }
    return list.Add(scorable);
}

float ScoreHolder::CalcPointPenalty(EScorableID id) const {
    if (!IsScorableIDATrick(id)) return 1.0f;
    return EvaluateGraph(mScoring2_general.RepeatFactorByLineCount(), float(mLineAccumulator.Get(id)));
}

void ScoreHolder::AttemptToAnnounceTrickBeginning(Scorable& scorable) {
    const uint32_t tick = mGlobalMetrics ? mGlobalMetrics->mTick : 0;
    if (!scorable.IsReadyToBeAnnounced(tick)) return;
    scorable.mIsBeginningAnnounced = true;
    scorable.mScore += scorable.CalculateBaseScore();
    AddToList(mTricksBegun, scorable);
}

void ScoreHolder::UpdateActiveScorable(Scorable& scorable) {
    AttemptToAnnounceTrickBeginning(scorable);
    if (scorable.IsValid() && !scorable.mIsEndingAnnounced && mSequence) AddToList(mSequence->mActiveScorables, scorable);
}

void ScoreHolder::AnnounceTrickEnding(Scorable& scorable) {
    if (!scorable.IsValid()) return;
    scorable.AnnounceEnding();
    AddToList(mTricksEnded, scorable);
    if (mSequence) mSequence->AddScorable(scorable);
}

void ScoreHolder::EndTrickGeneric(EScorableID id) {
    // The collectors' ids come from the data: one outside the table counts nowhere.
    if (!IsValidScorableID(id)) return;
    // The type first: looked up after the histogram's own range check, g++ 12 takes the table
    // read for one out of its bounds.
    const ETrickType type = GetTrickType(id);
    mLineAccumulator.Accumulate(id, 1);
    if (type == eTrickTypeNone) return;
    mTricksInSequence.Accumulate(id, 1);
    mTrickTypesInSequence.Accumulate(type, 1);
}

void ScoreHolder::EndTrick(EScorableID id, float points) {
    if (!IsValidScorableID(id)) return;
    EndTrickGeneric(id);
    mSequenceScore += points;
}

void ScoreHolder::EndAirTrick(EScorableID id, float points) {
    if (!IsValidScorableID(id)) return;
    EndTrickGeneric(id);
    const EScorableIDCategory category = GetScorableIDCategory(id);
    if (category != eScorableIDCategory_METRIC) {
        mAirSequenceScore += mAirSequenceScorePending;
        mAirSequenceScorePending = 0.0f;
    }
    if (category == eScorableIDCategory_FLIPS) mAirSequenceScorePending += points;
    else mAirSequenceScore += points;
}

void ScoreHolder::EndAirSequence(const AirPeriodData& airData) {
    mPendingAirPeriodData = airData;
    mAirSequenceRewardPending = true;
    mAirSequenceRewardPendingFrameCount = kAirRewardDelaySteps;
}

bool ScoreHolder::CheckForAirSequenceReward() {
    if (!mAirSequenceRewardPending) return false;
    const Physics::PhysOut_Animation* animation = mPhysOut ? mPhysOut->mAnimation : nullptr;
    if (animation && animation->mJustAnalyzedSketchyness) {
        mPendingAirPeriodData.mLandingWasSketchy =
            animation->mSketchynessAnimResult == Physics::SKETCHY_ANIM_SKETCHY &&
            animation->mSketchynessSideSpeed > float(mScoring2_general.SketchySideSpeed());
        mPendingAirPeriodData.mJustLanded = true;
    }
    if (mAirSequenceRewardPendingFrameCount == 0) return true;
    --mAirSequenceRewardPendingFrameCount;
    return false;
}

void ScoreHolder::RewaredAirSequence(float factor) {
    if (!mAirSequenceRewardPending) return;
    mSequenceScore += factor * (mAirSequenceScore + mAirSequenceScorePending);
    if (!mPendingAirPeriodData.mJustLanded && !mPendingAirPeriodData.mWipedOut) {
        mPendingAirPeriodData.mJustLanded = true;
        mPendingAirPeriodData.mLandingWasSketchy = false;
    }
    if (mPhysOut && mPhysOut->mScoring2) {
        mPhysOut->mScoring2->mAirFinished = true;
        mPhysOut->mScoring2->mAirFinishedData = mPendingAirPeriodData;
    }
    mPendingAirPeriodData.Reset();
    mAirSequenceRewardPending = false;
    mAirSequenceScore = 0.0f;
    mAirSequenceScorePending = 0.0f;
    mAirSequenceRewardPendingFrameCount = 0;
}

void ScoreHolder::Wipeout() {
    if (mPhysOut && mPhysOut->mScoring2) mPhysOut->mScoring2->mWipedoutTrickScore = WholeInt(mAirSequenceScorePending);
    if (!mAirSequenceRewardPending) return;
    mPendingAirPeriodData.mJustLanded = false;
    mAirSequenceScorePending = 0.0f;
    mPendingAirPeriodData.mWipedOut = true;
    RewaredAirSequence(1.0f);
}

void ScoreHolder::EndSequence(bool lineOn, float points) {
    Physics::PhysOut_Scoring2* out = mPhysOut ? mPhysOut->mScoring2 : nullptr;
    if (lineOn) {
        if (mLineScore <= 0.0f && points > 0.0f && out) out->mJustStartedLineTimer = true;
        mLineScore += points;
    }
    mBankedSequenceScore = points;
    mSequenceScore = 0.0f;
    mAirSequenceScore = 0.0f;
    mAirSequenceScorePending = 0.0f;
    if (out) {
        out->mFinishedSequenceScore = WholeUInt(points);
        out->mTricksInCompletedSequence = mTricksInSequence;
        out->mTrickTypesInCompletedSequence = mTrickTypesInSequence;
    }
    mTricksInSequence.Clear();
    mTrickTypesInSequence.Clear();
}

void ScoreHolder::EndLine() {
    mSessionScore += mLineScore;
    mLineScore = 0.0f;
    mLineAccumulator.Clear();
}

void ScoreHolder::FillPhysOut() {
    if (mPhysOut && mPhysOut->mScoring2) {
        Physics::PhysOut_Scoring2& out = *mPhysOut->mScoring2;
        out.mSessionScore = WholeInt(mSessionScore);
        out.mLineScore = WholeInt(mLineScore);
        out.mSequenceScore = WholeInt(GetSequenceScore());
        out.mTrickScore = WholeInt(mTrickScore);
        out.mHUDSequenceScore = SaturateInt(int64_t(out.mSequenceScore) + out.mTrickScore);
        if (mTricksBegun.Size() > 0) out.SetTricksBegun(mTricksBegun);
        if (mTricksEnded.Size() > 0) out.SetTricksEnded(mTricksEnded);
        out.mTricksInCurrentSequence = mTricksInSequence;
        out.mTrickTypesInCurrentSequence = mTrickTypesInSequence;
        const float banked = mBankedSequenceScore > mSequenceScore ? mBankedSequenceScore : mSequenceScore;
        out.mBankedPointChangeThisFrame = SaturateInt(int64_t(WholeInt(banked)) - mInitialSequenceScore);
    }
    if (mSequence) mSequence->FillPhysOut();
}

int ScoreHolder::FormatDebugText(char* buffer, size_t size) const {
    if (!buffer || size == 0) return 0;
    const int written = std::snprintf(buffer, size, "session %d line %d sequence %d trick %d dropped adds %u",
                                      WholeInt(mSessionScore), WholeInt(mLineScore), WholeInt(GetSequenceScore()),
                                      WholeInt(mTrickScore), mDroppedListAdds);
    return written < 0 ? 0 : (size_t(written) >= size ? int(size - 1) : written);
}

}  // namespace Vyk::Score
