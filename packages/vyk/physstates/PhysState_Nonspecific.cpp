#include "physstates/PhysState_Nonspecific.h"

#include "physdata/ProcessedPhysIn.h"
#include "physout/PhysOut.h"
#include "physskateboard/Skateboard.h"
#include "physskeleton/Skeleton.h"
#include "physsystems/GrindJumper.h"
#include "physsystems/Reckoning.h"

namespace Vyk::Physics {

PhysState_Nonspecific::PhysState_Nonspecific(ProcessedPhysIn* processedPhysIn, Reckoning* reckoning,
                                             Skateboard* skateboard, Skeleton* skeleton, Wipeout* wipeout,
                                             TrajectorySelector* trajectorySelector, GrindJumper* grindJumper)
    : PhysicsState(processedPhysIn, reckoning, skateboard, skeleton, wipeout, trajectorySelector),
      mGrindJumper(grindJumper) {}

void PhysState_Nonspecific::Enter() {
    mJumpedThisFrame = false;
    mJumpVel = Vec3(0.0f, 0.0f, 0.0f);
    mSkeleton->SetUsePhysicsTruckTilt(true);
    mReckoning->ResetBodySpin();
    mSkateboard->DisableBoardAnimation();
}

void PhysState_Nonspecific::Update() {
    ProcessedPhysIn& p = *mProcessedPhysIn;
    mJumpedThisFrame = false;
    if (p.mStartJump && mGrindJumper) {
        mJumpVel = mGrindJumper->LaunchSkateboard(kSideJumpScalar, kVerticalJump);
        mJumpedThisFrame = true;
    } else {
        mSkeleton->UpdateGroundSkateboard(&p);
        UpdateSkateboard();
    }
    mReckoning->UpdateGrindStates(p.mDeckTransform.yAxis, p.mDeckTransform.zAxis, kReckoningBlend);
}

void PhysState_Nonspecific::UpdateSkateboard() {
    mSkateboard->UpdateSteeringTilt(0.0f);
    mSkateboard->UpdatePhysicsError();
    mSkateboard->ApplyAngularDisplacementToDeck(mSkateboard->ToolKit_AntiFlipTorque());
    ApplyPlayerWeight();
}

void PhysState_Nonspecific::ApplyPlayerWeight() {
    mSkateboard->ApplyWorldSpaceForceToDeck(mProcessedPhysIn->mUpVector * -kPlayerWeight,
                                            mSkateboard->GetTransform().wAxis);
}

void PhysState_Nonspecific::FillPhysOut(PhysOut* out) const {
    if (!mJumpedThisFrame) return;
    out->mAir->mStateTriggeredJump = true;
    out->mAir->mStateIntendedJumpVel = mJumpVel;
}

}  // namespace Vyk::Physics
