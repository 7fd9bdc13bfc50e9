#include "vykgamecamera/TrajectoryPredictorServer.h"

#include "duvi/CameraNew.h"

namespace Vyk::Camera {

TrajectoryPredictor::~TrajectoryPredictor() {
    if (mPredictor && mPending && !mQuery.mIsReady) mPredictor->Cancel(mQuery);
}

void TrajectoryPredictor::StartQuery(Duvi::Vector3 position, Duvi::Vector3 velocity, float radius, float lookaheadTime,
                                     bool inAir) {
    if (!mPredictor) {
        // Without a predictor nothing is ever hit, and the answer is there at once.
        mQuery.mFutureResult.mCollisionInfo.mCollisionT = -1.0f;
        mQuery.mIsReady = true;
        return;
    }
    if (mPending && !mQuery.mIsReady) mPredictor->Cancel(mQuery);
    mQuery.mIsReady = false;
    mPending = true;
    if (inAir) mPredictor->SetupFakeBodyPrediction(mQuery, position, velocity, radius, lookaheadTime, false, 1.0f, 1.0f);
    else mPredictor->SetupLookAroundPrediction(mQuery, position, velocity, radius, lookaheadTime, false, 1.0f, 1.0f);
}

Duvi::ITrajectoryPredictor* TrajectoryPredictorServer::CreateTrajectoryPredictor() {
    return Duvi::CameraNew<TrajectoryPredictor>("TrajectoryPredictor", mPredictor);
}

void TrajectoryPredictorServer::DestroyTrajectoryPredictor(Duvi::ITrajectoryPredictor* predictor) {
    dizov::Delete(predictor);
}

}  // namespace Vyk::Camera
