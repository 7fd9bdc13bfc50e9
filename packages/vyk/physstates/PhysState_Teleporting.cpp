#include "physstates/PhysState_Teleporting.h"

#include "physdata/ProcessedPhysIn.h"
#include "physout/PhysOut.h"
#include "physskeleton/Skeleton.h"
#include "scaffold/SyncLog.h"
#include "ztmath/Matrix.h"

namespace Vyk::Physics {

PhysState_Teleporting::PhysState_Teleporting(ProcessedPhysIn* processedPhysIn, Reckoning* reckoning,
                                             Skateboard* skateboard, Skeleton* skeleton, Wipeout* wipeout,
                                             TrajectorySelector* trajectorySelector, PhysOutConditioners* conditioners)
    : PhysicsState(processedPhysIn, reckoning, skateboard, skeleton, wipeout, trajectorySelector),
      mPhysOutConditioners(conditioners), mTeleportReady(0), mDataAcquired(0) {}

void PhysState_Teleporting::Reset() {
    mTeleportReady = 0;
    mDataAcquired = 0;
}

PhysState_Teleporting::Mat PhysState_Teleporting::UprightTeleportTransform(const Mat& reported) {
    namespace fpu = zt::math::fpu;
    using Vec3 = fpu::Vector3Template<float>;
    Mat m = fpu::GetMatrix44Affine_IdentityTemplate<float>();
    Vec3 forward = reported.zAxis;
    forward.y = 0.0f;
    const float length = fpu::Magnitude(forward);
    if (length > 0.001f) {
        const Vec3 up(0.0f, 1.0f, 0.0f);
        m.zAxis = forward * (1.0f / length);
        m.yAxis = up;
        m.xAxis = fpu::Cross(up, m.zAxis);
        m = fpu::OrthoNormalize(m);
    }
    m.wAxis = reported.wAxis + Vec3(0.0f, kTeleportLift, 0.0f);
    return m;
}

void PhysState_Teleporting::Update() {
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    if (p.mExternalPlayerResetActive) {
        mDataAcquired = 1;
        mResetTransform = p.mExternalPlayerReset.mTransform;
        mTeleportReady = 1;
    } else {
        // The actor answers later through the animation record's external reset.
        mSkeleton->TeleportSomewhereAppropriate();
    }
}

void PhysState_Teleporting::FillPhysOut(PhysOut* out) const {
    if (!mTeleportReady) return;
    out->mState->mIsTeleportFinished = true;
    out->mState->mTeleportExitState = PHYSICS_STATE_PHYSICS_GROUND;
    out->mSkateboardMotion->mDidTeleport = true;
    out->mSkateboardMotion->mTeleportTransform = mResetTransform;
}

void PhysState_Teleporting::GetSyncLog(SyncLog& log) const {
    DoCRC(log, int32_t(mTeleportReady));
    DoCRC(log, int32_t(mDataAcquired));
    if (mTeleportReady) DoCRC(log, mResetTransform);
}

}  // namespace Vyk::Physics
