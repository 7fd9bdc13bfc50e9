#include "vykgamecamera/AnchorPoints.h"

#include "duvi/CameraNew.h"
#include "physout/PhysOut.h"

namespace Vyk::Camera {

void AnchorPoint::Update(float dt, bool teleported) {
    const Vector3 previous = mPosition;
    mPosition = GetRawPosition();
    // A step of no time that is no teleport keeps the last velocity.
    if (teleported) mVelocity = Vector3(0.0f, 0.0f, 0.0f);
    else if (dt > 0.0f) mVelocity = (mPosition - previous) * (1.0f / dt);
    mAngularVelocity = GetRawAngularVelocity();
}

Vector3 SkateboardAnchorPoint::GetRawPosition() const {
    return mPhysOut->mSkateboardReckoning->mDeckPosition + mPhysOut->mSystemReckoning->mUpVector * 0.3f;
}
Vector3 SkateboardAnchorPoint::GetRawAngularVelocity() const { return mPhysOut->mSkateboardMotion->mDeckAngularVelocity; }

Vector3 HipsAnchorPoint::GetRawPosition() const { return mPhysOut->mSystemReckoning->mCentreOfMass; }

Vector3 AirAnchorPoint::GetRawPosition() const {
    return mPhysOut->mSystemReckoning->mCentreOfMass - mPhysOut->mSkeleton->mSkeletonRootMatrix.yAxis * 0.33f;
}
Vector3 AirAnchorPoint::GetRawAngularVelocity() const { return mPhysOut->mSkateboardMotion->mDeckAngularVelocity; }

void GrindAnchorPoint::Update(float dt, bool teleported) {
    const Vector3 up = mPhysOut->mSystemReckoning->mUpVector * 0.5f;
    if (teleported) mRawPosition = mPhysOut->mSkateboardReckoning->mDeckPosition + up;
    else if (mPhysOut->mGrinds->mIsGrinding) mRawPosition = mPhysOut->mGrinds->mCamTargetRoot + up;
    else mRawPosition = mRawPosition + mPhysOut->mSkateboardMotion->mDeckVelocity * dt;  // on with the board
    AnchorPoint::Update(dt, teleported);
}
Vector3 GrindAnchorPoint::GetRawAngularVelocity() const { return mPhysOut->mSkateboardMotion->mDeckAngularVelocity; }

AnchorPointManager::AnchorPointManager() {
    mAnchorPoints[0] = Duvi::CameraNew<SkateboardAnchorPoint>("SkateboardAnchorPoint");
    mAnchorPoints[1] = Duvi::CameraNew<HipsAnchorPoint>("HipsAnchorPoint");
    mAnchorPoints[2] = Duvi::CameraNew<AirAnchorPoint>("AirAnchorPoint");
    mAnchorPoints[3] = Duvi::CameraNew<GrindAnchorPoint>("GrindAnchorPoint");
    mAnchorPoints[4] = Duvi::CameraNew<WorldAnchorPoint>("WorldAnchorPoint");
}

AnchorPointManager::~AnchorPointManager() {
    for (AnchorPoint*& p : mAnchorPoints) Duvi::CameraDelete(p);
}

bool AnchorPointManager::IsValid() const {
    for (const AnchorPoint* p : mAnchorPoints)
        if (!p) return false;
    return true;
}

void AnchorPointManager::UpdateAnchorPoints(float dt, const Physics::PhysOut* physOut, const Vector3& filtered) {
    if (!physOut || !IsValid()) return;
    const bool teleported = physOut->mState->mHasJustTeleported;
    for (AnchorPoint* p : mAnchorPoints) {
        p->mPhysOut = physOut;
        p->mFilteredSubjectPosition = filtered;
        p->SetStanceOffset(mStanceOffset);
        p->Update(dt, teleported);
    }
}

}  // namespace Vyk::Camera
