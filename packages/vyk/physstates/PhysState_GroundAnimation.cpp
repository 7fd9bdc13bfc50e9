#include "physstates/PhysState_GroundAnimation.h"

#include "physdata/ProcessedPhysIn.h"
#include "physout/PhysOut.h"
#include "physskateboard/Skateboard.h"
#include "physskeleton/Skeleton.h"
#include "physstates/StateSupport.h"
#include "physsystems/Reckoning.h"
#include "physsystems/TrajectoryLaunchInfo.h"
#include "physsystems/TrajectorySelector.h"
#include "physsystems/Wipeout.h"

namespace Vyk::Physics {

namespace {
using Vec3 = zt::math::fpu::Vector3Template<float>;
}

PhysState_GroundAnimation::PhysState_GroundAnimation(ProcessedPhysIn* processedPhysIn, Reckoning* reckoning,
                                                     Skateboard* skateboard, Skeleton* skeleton, Wipeout* wipeout,
                                                     TrajectorySelector* trajectorySelector)
    : PhysicsState(processedPhysIn, reckoning, skateboard, skeleton, wipeout, trajectorySelector) {}

void PhysState_GroundAnimation::Enter() {
    mJumpedThisFrame = false;
    mJumpVel = Vec3(0.0f, 0.0f, 0.0f);
    mJumpInfo = SkateboardJumpInfo{};
    mSkeleton->SetUsePhysicsTruckTilt(true);
    mSkateboard->EnableDeckVolumes();
    mWipeout->SetState(WIPEOUT_GROUND);
}

void PhysState_GroundAnimation::Update() {
    ProcessedPhysIn& p = *mProcessedPhysIn;
    mJumpedThisFrame = false;
    mReckoning->UpdateGroundStatesFixedHeading(p.mGroundNormal, p.mDynamicUpVector);
    mSkeleton->UpdateAnimatedSkateboard(&p, true);
    mSkeleton->SetAddSkateboardErrorToSkeleton(true);
    UpdateSkateboard();
}

void PhysState_GroundAnimation::UpdateSkateboard() {
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    Skateboard& board = *mSkateboard;
    board.UpdateSteeringTilt(0.0f);
    board.SetWheelMaterialForSurface();

    mJumpInfo = board.Toolkit_CalcGroundJump();
    if (mJumpInfo.mDoJump && p.mNumWheelsInContact > 0) {
        board.SetVelocity(mJumpInfo.mNewVelocity);
        mJumpedThisFrame = true;
        board.SetLinearDrag(0.0f);
        TrajectoryLaunchInfo launch;
        mSkeleton->GetLaunchInfo(launch);
        launch.startVel = mJumpInfo.mNewVelocity;
        launch.playerJumped = true;
        mTrajectorySelector->Launch(launch);
        mTrajectorySelector->Update();
        mJumpVel = mTrajectorySelector->GetLaunchInfo().startVel;
        return;
    }

    const SkateboardForce front = board.Toolkit_CalcFrontFootForce(1.0f, 0.0f);
    const SkateboardForce rear = board.Toolkit_CalcRearFootForce(1.0f, 0.0f);
    const SkateboardForce braking = board.Toolkit_CalcBraking();
    const SkateboardForce slideFriction = board.ToolKit_CalcSlideFriction(p.mStateTimer);
    const float drag = board.Toolkit_CalcLinearDrag();
    SkateboardForce collision;
    Vec3 turn(0.0f, 0.0f, 0.0f);
    if (board.Toolkit_CalcCollisionForce(collision, turn, nullptr)) {
        board.AddSkateboardForce(kCollisionResponseForce, collision);
        return;
    }
    board.AddSkateboardForce(kFrontFootForce, front);
    board.AddSkateboardForce(kRearFootForce, rear);
    board.AddSkateboardForce(kSlideFrictionForce, slideFriction);
    board.AddSkateboardForce(kBrakeForce, braking);
    board.SetLinearDrag(drag);
}

void PhysState_GroundAnimation::UpdatePostPhysics() { mWipeout->CheckForAnimatedGroundWipeout(); }

void PhysState_GroundAnimation::FillPhysOut(PhysOut* out) const {
    if (!mJumpedThisFrame) return;
    out->mAir->mStateTriggeredJump = true;
    out->mAir->mStateIntendedJumpVel = mJumpVel;
}

void PhysState_GroundAnimation::Exit() {
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    mSkateboard->SetLinearDrag(0.0f);
    mSkateboard->RestoreWheelMaterial();
    if (mJumpInfo.mDoJump)
        mSkateboard->SetVelocity(mSkateboard->Toolkit_ClampJumpVelocity(
            mJumpInfo.mNewVelocity + Vec3(0.0f, p.mGravity, 0.0f) * StateSupport::StepTime(p)));
}

}  // namespace Vyk::Physics
