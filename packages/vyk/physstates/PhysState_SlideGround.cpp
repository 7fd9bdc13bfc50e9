#include "physstates/PhysState_SlideGround.h"

#include <cmath>

#include "physdata/InputRecords.h"
#include "physdata/ProcessedPhysIn.h"
#include "physskateboard/Skateboard.h"
#include "physskateboard/SkateboardBody.h"
#include "physskeleton/Skeleton.h"
#include "physstates/StateSupport.h"
#include "physsystems/PhysSystemsTuning.h"
#include "physsystems/Reckoning.h"
#include "physsystems/TrajectoryLaunchInfo.h"
#include "physsystems/TrajectorySelector.h"
#include "physsystems/Wipeout.h"

namespace Vyk::Physics {

namespace {
namespace fpu = zt::math::fpu;
using Vec3 = fpu::Vector3Template<float>;
using namespace StateSupport;
constexpr float kPi = 3.14159265f;
}  // namespace

PhysState_SlideGround::PhysState_SlideGround(ProcessedPhysIn* processedPhysIn, Reckoning* reckoning,
                                             Skateboard* skateboard, Skeleton* skeleton, Wipeout* wipeout,
                                             TrajectorySelector* trajectorySelector)
    : PhysicsState(processedPhysIn, reckoning, skateboard, skeleton, wipeout, trajectorySelector) {}

GroundStateTuning PhysState_SlideGround::Ground() const {
    return mFixedGround ? *mFixedGround : GroundStateTuningFromAttributes();
}

SlideSurfaceTuning PhysState_SlideGround::Surface() const {
    return mFixedSurface ? *mFixedSurface : SlideSurfaceTuningOf(mProcessedPhysIn->mSurfacePhysicsCollection);
}

void PhysState_SlideGround::Enter() {
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    mSkeleton->SetUsePhysicsTruckTilt(true);
    mSkateboard->EnableDeckVolumes();
    mReckoning->ResetBodySpin();
    mSkateboard->DisableBoardAnimation();
    mSkateboard->GetSkateboardBody()->SetDeckAngularVelocity(Vec3(0.0f, 0.0f, 0.0f));
    mSkateboard->SetLinearDrag(0.0f);
    if (GetPhysicsCategory(p.mLastPhysicsState) != PHYSICS_CATEGORY_GROUND) mSkateboard->ResetManual();
    mWipeout->SetState(WIPEOUT_GROUND);
    mTargetSpeed = p.mSurfaceSpeed;
    BoardIsFlipped = false;
    mPushScalar = 1.0f;
    mDampedTurn = 0.0f;
}

void PhysState_SlideGround::Update() {
    ProcessedPhysIn& p = *mProcessedPhysIn;
    mReckoning->UpdateGroundStates(p.mGroundNormal, p.mDynamicUpVector, mSkateboard->GetTransform().zAxis);
    mSkeleton->UpdateGroundSkateboard(&p);
    UpdateSkateboard();
}

Vec3 PhysState_SlideGround::CalcSlideSteer() const {
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    const GroundStateTuning g = Ground();
    const SlideSurfaceTuning s = Surface();
    const Vec3& n = p.mGroundNormal;
    const Vec3& bodyZ = p.mBodyZAxis;
    // The slide input turns the target heading away from the travel direction.
    const float a = kPi * p.mSlide;
    const Vec3 v = UnitOrZero(p.mVelocity);
    const Vec3 side = UnitOrZero(fpu::Cross(n, v));
    const Vec3 target = v * std::cos(a) + side * std::sin(a);
    Vec3 axis = fpu::Cross(bodyZ, target);
    // Behind the skater the cross product is small and may point either way: turn about the normal.
    if (fpu::Dot(bodyZ, target) < 0.0f) axis = axis.y < 0.0f ? -n : n;
    const float f = g.mSlideWheelHardnessBase + (1.0f - g.mSlideWheelHardnessBase) * p.mWheelHardness;
    const float SLIDE_PROPORTIONAL_COEF = f * s.mSlideTurnRate;
    const float SLIDE_DERIVATIVE_COEF = s.mSlideSpinCarry;
    const Vec3 d = (axis * SLIDE_PROPORTIONAL_COEF + p.mDeckAngularVelocity * SLIDE_DERIVATIVE_COEF) * g.mSlideTurnScale;
    return n * fpu::Dot(d, n);
}

void PhysState_SlideGround::UpdateSkateboard() {
    ProcessedPhysIn& p = *mProcessedPhysIn;
    Skateboard& board = *mSkateboard;
    const GroundStateTuning g = Ground();

    board.UpdatePhysicsError();
    board.SetWheelMaterialForSurface();
    board.SetTruckDamping(board.Toolkit_CalcTruckDamping());
    board.UpdateSteeringTilt(board.Toolkit_CalcSteeringTilt(&mPushScalar, &mDampedTurn));

    const SkateboardManualEffect manual = board.CalcManualEffect(true);

    SkateboardForce wall;
    SkateboardJumpInfo jump;
    board.Toolkit_CalcWallRideForce(p.mTimeOnGround, 0.0f, wall, jump);
    if (jump.mDoJump) {
        board.SetVelocity(jump.mNewVelocity);
        board.SetLinearDrag(0.0f);
        TrajectoryLaunchInfo launch;
        mSkeleton->GetLaunchInfo(launch);
        launch.startVel = jump.mNewVelocity;
        launch.playerJumped = true;
        mTrajectorySelector->Launch(launch);
        return;
    }

    const Vec3 antiFlip = board.ToolKit_AntiFlipTorque();
    board.ApplyAngularDisplacementToDeck(CalcSlideSteer());
    board.ApplyAngularDisplacementToDeck(manual.mAngularDisplacement * g.mManualDisplacementScaleSliding);
    board.ApplyAngularDisplacementToDeck(antiFlip);

    const SkateboardForce front = board.Toolkit_CalcFrontFootForce(p.mTimeOnGround, 0.0f);
    const SkateboardForce rear = board.Toolkit_CalcRearFootForce(p.mTimeOnGround, 0.0f);
    const SkateboardForce powerSlide = board.ToolKit_CalcPowerSlideForce();
    SkateboardForce collision;
    Vec3 turn(0.0f, 0.0f, 0.0f);
    if (board.Toolkit_CalcCollisionForce(collision, turn, nullptr)) {
        board.AddSkateboardForce(kCollisionResponseForce, collision);
        return;
    }
    board.AddSkateboardForce(kFrontFootForce, front);
    board.AddSkateboardForce(kRearFootForce, rear);
    board.AddSkateboardForce(kWallForce, wall);
    board.AddSkateboardForce(kPowerSlideForce, powerSlide);
}

void PhysState_SlideGround::UpdatePostPhysics() {
    mWipeout->CheckForGroundWipeout();
    if (mProcessedPhysIn->mAIPhysicsInput.mDoAIAdjust) mSkateboard->UpdateAIPathFollowing();
}

void PhysState_SlideGround::Exit() {
    mPushScalar = 1.0f;
    mDampedTurn = 0.0f;
    mSkateboard->RestoreWheelMaterial();
}

void PhysState_SlideGround::GetSyncLog(SyncLog& log) const {
    DoCRC(log, mTargetSpeed);
    DoCRC(log, int32_t(BoardIsFlipped));
    DoCRC(log, mPushScalar);
    DoCRC(log, mDampedTurn);
}

}  // namespace Vyk::Physics
