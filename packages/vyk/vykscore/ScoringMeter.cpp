#include "vykscore/ScoringMeter.h"

#include <cmath>

#include "physout/PhysOut.h"

namespace Vyk::Score {

namespace {

bool IsPositiveRate(float rate) { return std::isfinite(rate) && rate > 0.0f; }

}  // namespace

ScoringMeter::ScoringMeter(Physics::PhysOut* physOut)
    : mScoring2_general(kScoringTuningCollectionKey, 0), mPhysOut(physOut) {
    ScoringMeter::Reset();
}

void ScoringMeter::Reset() {
    mPoints = 0.0f;
    mJustReachedZero = false;
}

bool ScoringMeter::Decriment(float fraction, bool hold) {
    const float oldPoints = mPoints;
    mJustReachedZero = false;
    if (oldPoints <= 0.0f) return false;
    const float rate = GetPointsPerSecond();
    const float step = mPhysOut && mPhysOut->mPhysics ? float(mPhysOut->mPhysics->mTimestep) : 0.0f;
    float drain = IsPositiveRate(rate) ? fraction * step * rate : 0.0f;
    if (!(std::isfinite(drain) && drain > 0.0f)) drain = 0.0f;  // a bad or negative fraction or step drains nothing
    mPoints -= drain;
    if (hold && mPoints < 1.001f && oldPoints > 1.000001f) {
        mPoints = oldPoints;
        return true;
    }
    if (mPoints <= 0.0f) {
        mPoints = 0.0f;
        mJustReachedZero = true;
    }
    return false;
}

void ScoringMeter::StokeWithPoints(float points) {
    float sum = mPoints + points;
    if (!std::isfinite(sum)) return;
    const float maxPoints = GetMaxPoints();
    if (sum > maxPoints) sum = maxPoints;  // a NaN maximum caps nothing
    // A meter holds no fewer than no points, whatever a negative maximum or award says.
    mPoints = sum > 0.0f ? sum : 0.0f;
}

float ScoringMeter::GetSecondsRemaining() const {
    const float rate = GetPointsPerSecond();
    if (!IsPositiveRate(rate)) return 0.0f;
    const float seconds = mPoints / rate;
    return std::isfinite(seconds) ? seconds : 0.0f;
}

float LineTimer::GetPointsPerSecond() const { return mScoring2_general.LineTimerPointsPerSecond(); }

float LineTimer::GetMaxPoints() const { return mScoring2_general.LineTimerMaxPoints(); }

MomentumMeter::MomentumMeter(Physics::PhysOut* physOut) : ScoringMeter(physOut) { MomentumMeter::Reset(); }

void MomentumMeter::Reset() {
    ScoringMeter::Reset();
    mMultiplier = 1.0f;
}

float MomentumMeter::GetPointsPerSecond() const { return mScoring2_general.MomentumPointsPerSecond(); }

float MomentumMeter::GetMaxPoints() const { return mScoring2_general.MomentumMaxPoints(); }

void MomentumMeter::EndSequence(float points) {
    StokeWithPoints(points);
    const Attrib::Gen::scoring2_general& g = mScoring2_general;
    // Tested from the third tier down, so the data give the third tier the highest threshold.
    float tier = 1.0f;
    if (mPoints >= float(g.MomentumTier3Threshold())) tier = g.MomentumTier3Multiplier();
    else if (mPoints >= float(g.MomentumTier2Threshold())) tier = g.MomentumTier2Multiplier();
    else if (mPoints >= float(g.MomentumTier1Threshold())) tier = g.MomentumTier1Multiplier();
    if (!std::isfinite(tier)) return;
    if (tier > mMultiplier || points > float(g.MomentumReplaceAbovePoints())) mMultiplier = tier;
}

}  // namespace Vyk::Score
