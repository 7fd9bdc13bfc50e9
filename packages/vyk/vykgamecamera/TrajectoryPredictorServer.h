#pragma once
// The camera's flight questions on the simulation's trajectory predictor: each predictor keeps one
// answer holder, posted to the predictor and read once it is ready; a predictor that goes away
// withdraws a pending question, so the predictor never writes into freed memory.

#include "duvi/Interfaces.h"
#include "physutility/Predictor.h"

namespace Vyk::Camera {

class TrajectoryPredictor : public Duvi::ITrajectoryPredictor {
public:
    explicit TrajectoryPredictor(Physics::Predictor*& predictor) : mPredictor(predictor) {}
    ~TrajectoryPredictor() override;
    TrajectoryPredictor(const TrajectoryPredictor&) = delete;
    TrajectoryPredictor& operator=(const TrajectoryPredictor&) = delete;

    // In the air a ballistic body, on the ground a look-around sweep; the radius and look-ahead.
    void StartQuery(Duvi::Vector3 position, Duvi::Vector3 velocity, float radius, float lookaheadTime, bool inAir) override;
    bool IsQueryFinished() const override { return mQuery.mIsReady; }
    float GetPredictedCollisionTime() const override { return mQuery.mFutureResult.mCollisionInfo.mCollisionT; }

    Physics::PredictionFuture mQuery;
    Physics::Predictor*& mPredictor;  // the server's, set once the simulation has one
    bool mPending = false;
};

class TrajectoryPredictorServer : public Duvi::ITrajectoryPredictorServer {
public:
    Duvi::ITrajectoryPredictor* CreateTrajectoryPredictor() override;
    void DestroyTrajectoryPredictor(Duvi::ITrajectoryPredictor* predictor) override;

    Physics::Predictor* mPredictor = nullptr;
};

}  // namespace Vyk::Camera
