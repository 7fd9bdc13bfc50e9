#include "duvi/PathEvaluator.h"

#include "duvi/Interfaces.h"

namespace Duvi {

namespace fpu = zt::math::fpu;

PathEvaluator::PathEvaluator(ITrajectoryPredictor* predictor) : mTrajectoryPredictor(predictor) {}

void PathEvaluator::Update(float) {
    mOutput.mValid = 0;
    mOutput.mCollisionTime = 3.402823e+38f;
    UpdateStatic();
    UpdateDynamic();
    if (mOutput.mValid) mOutput.mLastValidCollisionTime = mOutput.mCollisionTime;
}

void PathEvaluator::UpdateStatic() {
    if (!mTrajectoryPredictor) return;
    if (mStaticQueryState == QS_NONE) {
        mTrajectoryPredictor->StartQuery(mInput.mPos, mInput.mVelocity, mInput.mRadius, mInput.mLookaheadTime,
                                         mInput.mIsInAir != 0);
        mWasInAir = mInput.mIsInAir;
        mStaticQueryState = QS_WAITING;
        return;
    }
    if (!mTrajectoryPredictor->IsQueryFinished()) return;
    float t = mTrajectoryPredictor->GetPredictedCollisionTime();
    if (t < 0.0f) t = 3.402823e+38f;
    if (t < mOutput.mCollisionTime) mOutput.mCollisionTime = t;
    mOutput.mValid = 1;
    mOutput.mWasInAir = mWasInAir;
    mStaticQueryState = QS_NONE;
}

void PathEvaluator::UpdateDynamic() {
    mNumObstacles = 0;  // no obstacle source adds any
    for (uint32_t i = 0; i < mNumObstacles; ++i) {
        const Obstacle& o = mObstacles[i];
        float t;
        if (SphereTest(mInput.mPos, mInput.mVelocity, mInput.mRadius, o.mPos, o.mVelocity, o.mRadius, t) &&
            t < mInput.mLookaheadTime && t < mOutput.mCollisionTime) {
            mOutput.mCollisionTime = t;
            mOutput.mValid = 1;
        }
    }
}

bool PathEvaluator::SphereTest(const Vector3& pa, const Vector3& va, float ra, const Vector3& pb, const Vector3& vb,
                               float rb, float& t) {
    const float r = ra + rb;
    const Vector3 dp = pb - pa, dv = vb - va;
    const float c = fpu::Dot(dp, dp) - r * r;
    if (c < 0.0f) {
        t = 0.0f;
        return true;
    }
    const float b = fpu::Dot(dp, dv);
    if (b >= 0.0f) return false;
    t = -b / fpu::Dot(dv, dv);
    return b * t + c < 0.0f;
}

}  // namespace Duvi
