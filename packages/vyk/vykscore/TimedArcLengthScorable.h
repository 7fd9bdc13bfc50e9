#pragma once
// Points for what lasts: a trick held in a state earns by the distance the deck covers and by the
// time held, each through its own tuning graph, and is banked with the score holder when the
// state ends.

#include <cmath>

#include "physout/PhysOut.h"
#include "vykscore/ScoreHolder.h"
#include "vykscore/ScoringTuning.h"

namespace Vyk::Score {

template <typename DistanceGraph, typename TimeGraph> class TimedArcLengthScorable {
public:
    TimedArcLengthScorable(Physics::PhysOut* physOut, ScoreHolder* scoreHolder, const DistanceGraph& distanceScorer,
                           const TimeGraph& timeScorer)
        : mPhysOut(physOut), mScoreHolder(scoreHolder), mDistanceScorer(distanceScorer), mTimeScorer(timeScorer) {
        Reset();
    }

    void Reset() {
        mMetric_TotalTime = 0.0f;
        mMetric_TotalDistance = 0.0f;
        mScore = 0.0f;
        mInState = false;
        mJustEnteredState = false;
        mJustExitedState = false;
    }

    void Update(bool inState, bool scoring, float pointScale, EScorableID id) {
        mJustEnteredState = false;
        mJustExitedState = false;
        if (inState) {
            const Physics::Vec3 deck = DeckPosition();
            float previousDistance = mMetric_TotalDistance;
            if (!mInState) {
                mInState = true;
                mJustEnteredState = true;
                mMetric_TotalDistance = 0.0f;
                mMetric_TotalTime = 0.0f;
                previousDistance = 0.0f;
            } else if (scoring) {
                const Physics::Vec3 d = deck - mLastPos;
                mMetric_TotalDistance += std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
                mMetric_TotalTime += TimeStep();
            }
            mLastPos = deck;
            if (scoring) {
                float byDistance = EvaluateGraph(mDistanceScorer, mMetric_TotalDistance) -
                                   EvaluateGraph(mDistanceScorer, previousDistance);
                if (!(byDistance > 0.0f)) byDistance = 0.0f;
                mScore += pointScale * (byDistance + EvaluateGraph(mTimeScorer, mMetric_TotalTime) * TimeStep());
            }
        } else {
            if (mInState) {
                mJustExitedState = true;
                if (mScoreHolder) mScoreHolder->EndTrick(id, mScore);
            }
            mScore = 0.0f;
        }
        mInState = inState;
    }

    void ForceExitAndScore(EScorableID id, float minScore) {
        if (minScore > mScore) mScore = minScore;
        Update(false, false, 0.0f, id);
    }

    Physics::Vec3 mLastPos{0.0f, 0.0f, 0.0f};
    float mMetric_TotalTime;      // seconds in the state while scoring
    float mMetric_TotalDistance;  // distance covered while scoring
    float mScore;
    Physics::PhysOut* mPhysOut;
    ScoreHolder* mScoreHolder;
    const DistanceGraph& mDistanceScorer;
    const TimeGraph& mTimeScorer;
    bool mInState : 1;
    bool mJustEnteredState : 1;
    bool mJustExitedState : 1;

private:
    Physics::Vec3 DeckPosition() const {
        return mPhysOut && mPhysOut->mSkateboardReckoning ? mPhysOut->mSkateboardReckoning->mDeckPosition
                                                          : Physics::Vec3{0.0f, 0.0f, 0.0f};
    }
    float TimeStep() const { return mPhysOut && mPhysOut->mPhysics ? mPhysOut->mPhysics->mTimestep : 0.0f; }
};

using TimedScorer = TimedArcLengthScorable<Vyk::PointNegGraphData8, Vyk::PointNegGraphData8>;

}  // namespace Vyk::Score
