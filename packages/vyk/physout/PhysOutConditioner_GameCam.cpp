#include "physout/PhysOutConditioner_GameCam.h"

namespace Vyk::Physics {

PhysOutConditioner_GameCam::PhysOutConditioner_GameCam(PhysOut* physOut)
    : IPhysOutConditioner(physOut), mGrindPosSmoother(Vec3(0.0f, 0.0f, 0.0f), kSmoothness) {
    Reset();
}

void PhysOutConditioner_GameCam::Reset() {
    mLastPrimitiveMidpointX = 0.0f;
    mLastPrimitiveMidpointY = 0.0f;
    mLastPrimitiveMidpointZ = 0.0f;
    mLastGrindType = GRIND_TYPE_NONE;
    mWasGrinding = false;
}

void PhysOutConditioner_GameCam::Update(const PhysOutConditionerExternalInput&) { UpdateGrindTarget(); }

void PhysOutConditioner_GameCam::UpdateGrindTarget() {
    PhysOut_Grinds& grinds = *mPhysOut->mGrinds;
    if (!grinds.mIsGrinding) {
        mWasGrinding = false;
        return;
    }
    const Vec3& p = grinds.mGrindPosition;
    if (!mWasGrinding) mGrindPosSmoother.Reset(p);
    const Vec3 mid = (grinds.mPrimitiveStartPos + grinds.mPrimitiveEndPos) * 0.5f;
    const bool newSegment =
        mid.x != mLastPrimitiveMidpointX || mid.y != mLastPrimitiveMidpointY || mid.z != mLastPrimitiveMidpointZ;
    const bool pop = mWasGrinding && (grinds.mGrindType != mLastGrindType || newSegment);
    mLastGrindType = grinds.mGrindType;
    mLastPrimitiveMidpointX = mid.x;
    mLastPrimitiveMidpointY = mid.y;
    mLastPrimitiveMidpointZ = mid.z;
    grinds.mCamTargetRoot = mGrindPosSmoother.Update(p, pop);
    mWasGrinding = true;
}

}  // namespace Vyk::Physics
