#include "vykscore/ScoringQueries.h"

#include "physout/PhysOut.h"
#include "vykscore/WholeNumbers.h"

namespace Vyk::Score {

namespace {

constexpr float kQueryStepsPerSecond = 60.0f;

const Physics::PhysOut_Scoring2* Scoring(const Physics::PhysOut* physOut) {
    return physOut ? physOut->mScoring2 : nullptr;
}

}  // namespace

bool IsInACurrentTrick(const Physics::PhysOut* physOut) {
    const Physics::PhysOut_Scoring2* s = Scoring(physOut);
    return s && s->mActiveTricks.Size() > 0;
}

bool IsDoingATrickOfType(const Physics::PhysOut* physOut, ETrickType type) {
    const Physics::PhysOut_Scoring2* s = Scoring(physOut);
    if (!s) return false;
    for (int i = 0; i < s->mActiveTricks.Size(); ++i)
        if (GetTrickType(s->mActiveTricks[i].GetScorableID()) == type) return true;
    return false;
}

bool WasTrickCompleted(const Physics::PhysOut* physOut) {
    const Physics::PhysOut_Scoring2* s = Scoring(physOut);
    return s && s->mTricksEnded.Size() > 0;
}

bool GetCurrentAir_Metric(const Physics::PhysOut* physOut, ETrickMetricType metric, float& out) {
    const Physics::PhysOut_Scoring2* s = Scoring(physOut);
    if (!s) return false;
    switch (metric) {
        case eTrickMetricTypeDistanceOverall: out = s->mAirHorizontalDistance; return true;
        case eTrickMetricTypeHeight: out = s->mAirHeightToPeak; return true;
        case eTrickMetricTypePlayerYaw: out = float(s->mAirPlayerSpin180Count) * 180.0f; return true;
        case eTrickMetricTypeTime: out = float(s->mInAirFrames) / kQueryStepsPerSecond; return true;
        default: return false;
    }
}

float GetCompletedAirMetric(const Physics::PhysOut* physOut, ETrickMetricType metric) {
    const Physics::PhysOut_Scoring2* s = Scoring(physOut);
    if (!s) return 0.0f;
    const AirPeriodData& air = s->mAirFinishedData;
    switch (metric) {
        case eTrickMetricTypeDistanceOverall: return air.mHorizontalDistance;
        case eTrickMetricTypeHeight: return air.mHeightToPeak;
        case eTrickMetricTypeStepUp: return air.mTotalHeightGain;
        case eTrickMetricTypePlayerYaw: return float(air.mPlayerSpin180Count) * 180.0f;
        case eTrickMetricTypePlayerPitch: return float(air.mPlayerNumFlips);
        case eTrickMetricTypeTime: return float(air.mInAirFrames) / kQueryStepsPerSecond;
        default: return 0.0f;
    }
}

bool GetCompletedTrick_Metric(const Physics::PhysOut* physOut, ETrickMetricType metric, float& out) {
    const Physics::PhysOut_Scoring2* s = Scoring(physOut);
    if (s && s->mAirFinished) {
        out = GetCompletedAirMetric(physOut, metric);
        return true;
    }
    if (s && s->mIsInState_Air) return GetCurrentAir_Metric(physOut, metric, out);
    out = 0.0f;
    return false;
}

float GetCompletedAirTime(const Physics::PhysOut* physOut) {
    const Physics::PhysOut_Scoring2* s = Scoring(physOut);
    return s ? float(s->mAirFinishedData.mInAirFrames) / kQueryStepsPerSecond : 0.0f;
}

int32_t GetCompletedAirDegreesOfSpin(const Physics::PhysOut* physOut) {
    const Physics::PhysOut_Scoring2* s = Scoring(physOut);
    return s ? SaturateInt(int64_t(s->mAirFinishedData.mPlayerSpin180Count) * 180) : 0;
}

float GetCompletedAirHeight(const Physics::PhysOut* physOut) {
    const Physics::PhysOut_Scoring2* s = Scoring(physOut);
    return s ? s->mAirFinishedData.mHeightToPeak : 0.0f;
}

float GetCompletedAirHorizontalDistance(const Physics::PhysOut* physOut) {
    const Physics::PhysOut_Scoring2* s = Scoring(physOut);
    return s ? s->mAirFinishedData.mHorizontalDistance : 0.0f;
}

float GetCompletedAirHeightGain(const Physics::PhysOut* physOut) {
    const Physics::PhysOut_Scoring2* s = Scoring(physOut);
    return s ? s->mAirFinishedData.mTotalHeightGain : 0.0f;
}

float GetCompletedAirGrabTime(const Physics::PhysOut* physOut) {
    const Physics::PhysOut_Scoring2* s = Scoring(physOut);
    return s ? s->mAirFinishedData.mGrabTime : 0.0f;
}

float GetCompletedGrindDistance(const Physics::PhysOut* physOut) {
    const Physics::PhysOut_Scoring2* s = Scoring(physOut);
    return s ? s->mFinishedGrindLength : 0.0f;
}

float GetCompletedTrick_GrindDistance(const Physics::PhysOut* physOut) {
    const Physics::PhysOut_Scoring2* s = Scoring(physOut);
    if (!s) return 0.0f;
    return s->mCurrentGrindLength > s->mFinishedGrindLength ? s->mCurrentGrindLength : s->mFinishedGrindLength;
}

bool IsSkaterGrinding(const Physics::PhysOut* physOut) {
    const Physics::PhysOut_Scoring2* s = Scoring(physOut);
    return s && s->mIsInState_Grinding;
}

bool IsInACurrentSequence(const Physics::PhysOut* physOut) {
    const Physics::PhysOut_Scoring2* s = Scoring(physOut);
    return s && s->mInSequence;
}

bool HasPatternMatched(const Physics::PhysOut* physOut, int slot) {
    const Physics::PhysOut_Scoring2* s = Scoring(physOut);
    if (!s || slot < 0 || slot >= kNumTrickPatternSlots) return false;
    return (s->mSequenceCompleted && s->mFinishedSequencePatternMatches.DidMatch[slot]) ||
           (s->mInSequence && s->mCurrentSequencePatternMatches.DidMatch[slot]);
}

int32_t GetCompletedSequence_TrickTypeCount(const Physics::PhysOut* physOut, ETrickType type) {
    const Physics::PhysOut_Scoring2* s = Scoring(physOut);
    return s ? s->mTrickTypesInCompletedSequence.Get(type) : 0;
}

}  // namespace Vyk::Score
