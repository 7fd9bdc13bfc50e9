#include "physstates/PhysState_PhysicsAir.h"

#include <algorithm>
#include <cmath>

#include "physdata/ProcessedPhysIn.h"
#include "physout/PhysOut.h"
#include "physskateboard/Skateboard.h"
#include "physskateboard/SkateboardBody.h"
#include "physskeleton/Skeleton.h"
#include "physstates/StateSupport.h"
#include "physsystems/PhysSystemsTuning.h"
#include "physsystems/Reckoning.h"
#include "physsystems/TrajectoryLaunchInfo.h"
#include "physsystems/TrajectorySelector.h"
#include "physsystems/Wipeout.h"
#include "physutility/PhysicsUtility.h"
#include "scaffold/AppStubs.h"
#include "vykmath/GameMath.h"
#include "ztmath/Scalar.h"

namespace Vyk::Physics {

namespace {

namespace fpu = zt::math::fpu;
using Vec3 = fpu::Vector3Template<float>;
using namespace StateSupport;

constexpr float kDegToRad = 3.14159265f / 180.0f;
// A velocity carried over from known air: most of it, less the step of gravity it already had.
constexpr float kCarryOverScale = 0.96f;
constexpr float kCarryOverDrop = -0.163333341f;
// How far the board may stray from its jump velocity before the state lets it go.
constexpr float kJumpVerticalTolerance = -3.0f;   // m/s
constexpr float kJumpHorizontalTolerance2 = 9.0f;  // (m/s)^2

}  // namespace

void PhysState_PhysicsAir::ReadTuning() { mTuning = mFixedTuning ? *mFixedTuning : AirFlightTuningFromAttributes(); }

void PhysState_PhysicsAir::Enter() {
    ReadTuning();
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    mLandingNormal = Vec3(0.0f, 1.0f, 0.0f);
    mSkeleton->InitAirCollisionUpdate();
    mReachedApex = false;
    mTimeInState = 0.0f;
    mTrajectoryTimer = 0;  // so the first step queries
    mMaxY = mSkateboard->GetTransform().wAxis.y;
    mStartY = p.mGroundPosAllStates.y;
    mCameFromKnownAir = p.mLastPhysicsState == PHYSICS_STATE_KNOWN_AIR;
}

void PhysState_PhysicsAir::Update() {
    ReadTuning();
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    const AirFlightTuning& t = mTuning;
    mSkeleton->UpdateAirCollision();

    // The timer runs on while a query cannot be made, so it is made on the first step it can.
    --mTrajectoryTimer;
    if (mTrajectoryTimer <= 0 && !p.mIsSkeletonInContact && p.mPhysicsState != PHYSICS_STATE_INVALID &&
        !mTrajectorySelector->IsQueryInFlight()) {
        LaunchTrajectorySelector();
        mTrajectoryTimer = kQueryInterval;
    }
    mTrajectorySelector->Update();

    const Vec3& up = mReckoning->GetUpVector();
    mLandingNormal = mTrajectorySelector->GetSuggestedLandingNormal(up);
    const float angle = fpu::NormalizeAngle(Math::AngleBetweenVectors(mLandingNormal, up));
    const float rate = angle > t.mAirLandingAlignMaxAngle || p.mStateTimer == 0.0f ? 0.0f : t.mAirLandingAlignRate;
    mReckoning->UpdateAirStates(mLandingNormal, rate, CalculateBodySpinSpeed(), 0.0f);
    if (t.mAirUseCOMCorrection) AddCOMCorrection();
    mSkeleton->UpdateAnimatedSkateboard(mProcessedPhysIn, false);
    UpdateSkateboard();

    mMaxY = std::max(mMaxY, mSkateboard->GetTransform().wAxis.y);
    mTimeInState += StepTime(p);
}

float PhysState_PhysicsAir::CalculateBodySpinSpeed() const {
    const AirFlightTuning& t = mTuning;
    const float s = kDegToRad * mProcessedPhysIn->mBodySpin * t.mBodySpinSpeedScale;
    return s * t.mBodySpinRampGraph.Evaluate(mTimeInState / 0.5f);
}

void PhysState_PhysicsAir::LaunchTrajectorySelector() {
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    TrajectoryLaunchInfo info;
    mSkeleton->GetLaunchInfo(info);
    if (p.mFramesSinceJumpCorrect < kJumpCorrectionSteps) {
        info.startVel = CalcVelFromJump(p.mFramesSinceJumpCorrect);
    } else if (mCameFromKnownAir) {
        info.startVel = (p.mCentreOfMassVelocity + Vec3(0.0f, kCarryOverDrop, 0.0f)) * kCarryOverScale;
    }
    info.numTrajectories = 1;
    info.playerJumped = false;
    mTrajectorySelector->Launch(info);
}

PhysState_PhysicsAir::Vec3 PhysState_PhysicsAir::CalcVelFromJump(int32_t framesSinceJump) const {
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    const Vec3 expected = p.mLastIntendedJumpVel + Vec3(0.0f, p.mGravity * StepTime(p) * float(framesSinceJump), 0.0f);
    const Vec3 e = p.mVelocity - expected;
    Vec3 result = expected;

    // Falling well short of the jump (something hit from above): keep the actual vertical speed.
    if (e.y <= kJumpVerticalTolerance) {
        result.y = p.mVelocity.y;
        Debug::DebugOverlay::DrawText2D(500, 400, dizov::tRGBA::kWhite, false, "leave Y e(%f)", double(e.y));
    } else {
        Debug::DebugOverlay::DrawText2D(500, 400, dizov::tRGBA::kWhite, false, "fix Y e(%f)", double(e.y));
    }

    const Vec3 eFlat(e.x, 0.0f, e.z);
    const float e2 = fpu::MagnitudeSquared(eFlat);
    if (e2 < kJumpHorizontalTolerance2) {
        Debug::DebugOverlay::DrawText2D(500, 420, dizov::tRGBA::kWhite, false, "fix XZ e(%f)", double(std::sqrt(e2)));
    } else {
        // Knocked sideways: keep the actual direction, never more speed than the jump had.
        const Vec3 flat = PhysicsUtility::ClampVectorWithinMaxLength(
            Vec3(p.mVelocity.x, 0.0f, p.mVelocity.z), fpu::Magnitude(Vec3(expected.x, 0.0f, expected.z)));
        result.x = flat.x;
        result.z = flat.z;
        Debug::DebugOverlay::DrawText2D(500, 420, dizov::tRGBA::kWhite, false, "leave e(%f)", double(std::sqrt(e2)));
    }
    return result;
}

void PhysState_PhysicsAir::UpdateSkateboard() {
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    Skateboard& board = *mSkateboard;
    board.UpdateSteeringTilt(0.0f);
    if (mTuning.mUpdateDeckVolumesInAir > 0) board.UpdateDeckVolumes();
    SkateboardForce collision;
    Vec3 turn(0.0f, 0.0f, 0.0f);
    if (board.Toolkit_CalcCollisionForce(collision, turn, nullptr)) {
        board.AddSkateboardForce(kCollisionResponseForce, collision);
        return;
    }
    if (p.mFramesSinceJumpCorrect < kJumpCorrectionSteps) board.SetVelocity(CalcVelFromJump(p.mFramesSinceJumpCorrect));
}

void PhysState_PhysicsAir::AddCOMCorrection() {
    const Vec3& delta = mSkeleton->GetSkeletonState().mComToDeckWorldAnimDelta;
    mSkateboard->GetSkateboardBody()->ApplyImpulse(-delta * (1.0f / StepTime(*mProcessedPhysIn)));
}

void PhysState_PhysicsAir::UpdatePostPhysics() {
    ReadTuning();
    if (!mReachedApex && mSkateboard->GetSkateboardBody()->GetVelocity().y < 0.0f) mReachedApex = true;
    mWipeout->CheckForAirWipeout(false);
}

void PhysState_PhysicsAir::Exit() {
    ReadTuning();
    mCameFromKnownAir = false;
    mSkeleton->SetUpGroundCollision();
    mReckoning->ResetBodySpin();
}

void PhysState_PhysicsAir::FillPhysOut(PhysOut* out) const {
    out->mAir->mIsAtApex = mReachedApex;
    out->mAir->mJumpHeight = mMaxY - mStartY;
    out->mAir->mLandingNormal = mLandingNormal;
}

void PhysState_PhysicsAir::GetSyncLog(SyncLog& log) const {
    DoCRC(log, mTimeInState);
    DoCRC(log, mStartY);
    DoCRC(log, mMaxY);
    DoCRC(log, int32_t(mReachedApex));
    DoCRC(log, mTrajectoryTimer);
}

}  // namespace Vyk::Physics
