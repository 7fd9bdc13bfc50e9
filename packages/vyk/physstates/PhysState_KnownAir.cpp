#include "physstates/PhysState_KnownAir.h"

#include <algorithm>
#include <cmath>

#include "physdata/ProcessedPhysIn.h"
#include "physdata/Trajectory.h"
#include "physout/PhysOut.h"
#include "physskateboard/Skateboard.h"
#include "physskateboard/SkateboardBody.h"
#include "physskeleton/Skeleton.h"
#include "physstates/StateSupport.h"
#include "physsystems/GrindAirAdjust.h"
#include "physsystems/PhysSystemsTuning.h"
#include "physsystems/Reckoning.h"
#include "physsystems/TrajectorySelector.h"
#include "physsystems/Wipeout.h"
#include "scaffold/AppStubs.h"
#include "vykmath/GameMath.h"

namespace Vyk::Physics {

namespace {

namespace fpu = zt::math::fpu;
using Vec3 = fpu::Vector3Template<float>;
using namespace StateSupport;

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
constexpr float kDegToRad = kPi / 180.0f;
constexpr float kRadToDeg = 57.2957802f;
constexpr float kReserveSteps = 3.0f;         // the landing attitude is reached this many steps early
constexpr float kMinAlignSteps = 2.0f;
constexpr float kAddBoardErrorTime = 0.06f;   // s at the start the board's error goes to the skeleton
constexpr float kSpinAlignGain = 1.2f;
constexpr float kMinSpinAlignTime = 0.032f;   // s
constexpr float kOppositeSpinMax = kPi / 4.0f;
constexpr float kMinUpDotForHeading = 0.001f;
constexpr float kMinLandingHeading2 = 0.1f;
constexpr int kHeightSamples = PhysOut_Air::kHeightOfCOMCount;
constexpr int kHeightTextSteps = 120;
const dizov::tRGBA kHeightTextColour(0.5f, 0.5f, 1.0f, 1.0f);

bool Usable(float t) { return t > 0.0f && std::isfinite(t); }

}  // namespace

PhysState_KnownAir::PhysState_KnownAir(ProcessedPhysIn* processedPhysIn, Reckoning* reckoning, Skateboard* skateboard,
                                       Skeleton* skeleton, Wipeout* wipeout, TrajectorySelector* trajectorySelector,
                                       GrindAirAdjust* grindAirAdjust)
    : PhysicsState(processedPhysIn, reckoning, skateboard, skeleton, wipeout, trajectorySelector),
      mGrindAirAdjust(grindAirAdjust) {}

void PhysState_KnownAir::ReadTuning() { mTuning = mFixedTuning ? *mFixedTuning : AirFlightTuningFromAttributes(); }

const PredictionResults* PhysState_KnownAir::Flight() const { return mTrajectorySelector->GetTrajectoryResults(); }

float PhysState_KnownAir::StepsLeft(float dt) const {
    // A flight without a landing ahead aligns at the floor rate.
    const float steps = (mCollTime - mTimeInState) / dt - kReserveSteps;
    return std::isfinite(steps) ? std::max(steps, kMinAlignSteps) : kMinAlignSteps;
}

float PhysState_KnownAir::TimeLeft() const {
    const float left = mCollTime - mTimeInState;
    return std::isfinite(left) ? std::max(left, kMinSpinAlignTime) : kMinSpinAlignTime;
}

void PhysState_KnownAir::Enter() {
    ReadTuning();
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    mSkeleton->InitAirCollisionUpdate();
    mSkeleton->SetUsePhysicsTruckTilt(false);
    mBodyFlipping = false;
    mGrindAirAdjustActivated = false;
    mReckoning->ResetFlipping();

    mReachedApex = false;
    mTimeInState = 0.0f;
    mStartY = p.mGroundPos.y;
    mMaxY = mSkateboard->GetTransform().wAxis.y;
    mComMaxY = mSkeleton->GetCentreOfMass().y;
    mBodySpinInputDirection = 0.0f;

    InitTrajectoryInfo();

    if (mTrajectorySelector->IsTargetingGrind() && mGrindAirAdjust) {
        GrindAirAdjustIn in{};
        in.mGrindPrimitive = mTrajectorySelector->GetGrindPrimitive();
        in.mGrindOrientations = mTrajectorySelector->GetPossibleGrindOrientations();
        mGrindAirAdjust->Start(in);
    }

    Vec3 error(0.0f, 0.0f, 0.0f);
    mTrajIndex = mTrajectorySelector->GetClosestTrajectoryIndexToCOM(mSkeleton->GetCentreOfMass(),
                                                                    mReckoning->GetTransform(), error);
    mTrajectoryError = error;
    mStartFlipped = fpu::Dot(p.mVelocity, p.mDeckTransform.zAxis) < 0.0f;
}

void PhysState_KnownAir::CalculateLandingNormal() { mLandingNormal = mTrajectorySelector->GetLandingNormal(); }

void PhysState_KnownAir::InitTrajectoryInfo() {
    const AirFlightTuning& t = mTuning;
    CalculateLandingNormal();
    mStartPos = mTrajectorySelector->GetStartBoardPos();

    Vec3 v(0.0f, 0.0f, 0.0f);
    if (const PredictionResults* r = Flight()) {
        const tTrajectory& traj = r->mTrajectory;
        float apexTime = 0.0f;
        mApexPos = traj._GetHeighestPosition(apexTime);
        mTimeToApex = apexTime;
        const tCollisionData& c = r->mCollisionInfo;
        // A time that is not a number is no landing.
        mCollTime = std::isfinite(c.mCollisionT) ? c.mCollisionT : -1.0f;
        mCollPos = traj.GetPositionAtT(mCollTime);
        if (mCollTime >= 0.0f) {
            // The velocity over the last step before the landing.
            v = (traj.GetPositionAtT(float(c.mCollisionFrame - 1) / 60.0f) -
                 traj.GetPositionAtT(float(c.mCollisionFrame - 2) / 60.0f)) * 60.0f;
        }
    } else {
        mApexPos = mCollPos = Vec3(0.0f, 0.0f, 0.0f);
        mTimeToApex = 0.0f;
        mCollTime = -1.0f;  // no flight: no landing ahead
    }

    // A flight that lands now or never has no time to flip in.
    mBodyFlipSpeedTarget = Usable(mCollTime) ? kTwoPi * -t.mBodyFlipTurns / mCollTime : 0.0f;
    if (!std::isfinite(mBodyFlipSpeedTarget)) mBodyFlipSpeedTarget = 0.0f;

    mCollSpeed = fpu::Dot(v, mLandingNormal);
    const Vec3 along = v - mLandingNormal * mCollSpeed;
    if (fpu::Magnitude(along) < t.mLandingHeadingMinSpeed) {
        mLandingHeading = Vec3(0.0f, 0.0f, 0.0f);
    } else {
        mLandingHeading = Math::NormalizeSafe(along);
        mLandingHeadingValid = true;
    }
    if (fpu::MagnitudeSquared(mLandingHeading) < kMinLandingHeading2) mLandingHeadingValid = false;
}

void PhysState_KnownAir::Update() {
    ReadTuning();
    ProcessedPhysIn& p = *mProcessedPhysIn;
    const AirFlightTuning& t = mTuning;
    const float dt = StepTime(p);
    if (mTrajectorySelector->HasJustChanged()) InitTrajectoryInfo();
    mSkeleton->UpdateAirCollision();

    const float flip = CalculateBodyFlipSpeed();
    const float spin = CalculateBodySpinSpeed();
    const float stepsLeft = StepsLeft(dt);
    const float alignRate = 1.0f / stepsLeft;

    // Once per flight: the adjustment helps only on the way down, or when the rail is close.
    if (!mGrindAirAdjustActivated && (mReachedApex || stepsLeft < t.mMinFramesToLandForGrindAssist)) {
        if (mGrindAirAdjust) mGrindAirAdjust->mActivated = mGrindAirAdjust->mStarted;
        mGrindAirAdjustActivated = true;
    }

    mReckoning->UpdateAirStates(mLandingNormal, alignRate, spin, flip);
    UpdateTrajectoryFollow();
    mSkeleton->UpdateAnimatedSkateboard(&p, false);
    if (mTimeInState < kAddBoardErrorTime) mSkeleton->SetAddSkateboardErrorToSkeleton(true);
    mSkeleton->StateSetHeadTrackingTarget(p.mIsFlipTrick ? p.mDeckTransform.wAxis : mCollPos);
    UpdateSkateboard();

    const float boardY = mSkateboard->GetTransform().wAxis.y;
    const float comY = mSkeleton->GetCentreOfMass().y;
    mMaxY = std::max(mMaxY, boardY);
    mTimeInState += dt;
    mComMaxY = std::max(mComMaxY, comY);
    const float ground = p.mGroundPos.y;
    Debug::DebugOverlay::DrawText2D(40, 180, kHeightTextColour, false, "Height: Skateboard = %1.3f, Centre of Mass = %1.3f",
                                    double(boardY - ground - std::fabs(t.mTruckOffsetY)), double(comY - ground));
}

void PhysState_KnownAir::UpdateTrajectoryFollow() {
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    const AirFlightTuning& t = mTuning;
    ++mTrajIndex;
    const float k = t.mTimeToBlendError;
    const float w = std::clamp(AirRatio(k - mTimeInState, k, "kTimeToBlendError"), 0.0f, 1.0f);
    const Vec3 deck = mSkateboard->GetTransform().wAxis;
    const Vec3 target =
        mTrajectoryError * w + mTrajectorySelector->GetBoardPos(mTrajIndex, deck, mSkeleton->GetSkeletonState().mComToDeckWorldAnim,
                                                                mSkeleton->GetCentreOfMass(), mReckoning->GetTransformNoFlip());
    // The world's step carries the deck onto the target.
    mSkateboard->GetSkateboardBody()->SetVelocity((target - deck) * (1.0f / StepTime(p)));
    mSkeleton->SetPredictedBoardPos(target);
}

float PhysState_KnownAir::CalculateBodyFlipSpeed() {
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    const AirFlightTuning& t = mTuning;
    const bool grabbing = p.mIsGrabbing || p.mWantsAirGrab;
    if (!mBodyFlipping && grabbing && (p.mFrontFlip || p.mBackFlip) && mCollTime > t.mFlipMinAirTime) {
        mReckoning->StartFlipping(p.mFrontFlip);
        mBodyFlipping = true;
    }
    return grabbing || mTimeInState < t.mFlipHoldTime ? mBodyFlipSpeedTarget : 0.0f;
}

float PhysState_KnownAir::CalculateBodySpinSpeed() {
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    const AirFlightTuning& t = mTuning;
    float s = kDegToRad * p.mBodySpin * t.mBodySpinSpeedScale;
    if (mBodySpinInputDirection != 0.0f && s * mBodySpinInputDirection < 0.0f) s = 0.0f;  // no reversing mid-flight
    const float r = s * t.mBodySpinRampGraph.Evaluate(mTimeInState * 0.5f);
    if (mBodySpinInputDirection == 0.0f) mBodySpinInputDirection = s;
    if (s != 0.0f || !mLandingHeadingValid) return r;

    // No input: turn the body to the heading it will land on.
    const Vec3& up = mReckoning->GetUpVector();
    Vec3 h = mReckoning->GetHeading();
    if (mStartFlipped != p.mSkateboardFlipped) h = -h;
    float theta = 0.0f;
    if (fpu::Dot(up, mLandingNormal) > kMinUpDotForHeading) {
        theta = Math::AngleBetweenVectorsOnPlane(h, mLandingHeading, up);
        if (p.mSkateboardFlipped) theta += kPi;
    }
    float thetaN = Math::Angle::Normalize(theta);
    if (std::fabs(thetaN) * kRadToDeg > t.mSpinAlignMaxAngleDeg)
        thetaN = Math::Angle::Normalize(thetaN + Math::Angle::AngleNormalization(kPi));  // the other way round

    const float tLeft = TimeLeft();
    float rate = kSpinAlignGain * thetaN / tLeft;
    const float cur = mReckoning->GetBodySpinSpeed();
    if (cur * rate < 0.0f) {
        // Keep turning the way the body already spins, towards the opposite heading.
        const float alt = Math::Angle::Normalize(kPi + theta) / tLeft;
        if (std::fabs(alt) < kOppositeSpinMax && alt * cur > 0.0f) rate = alt;
    }
    const float maxSpin = std::max(t.mMaxAutoBodySpinSpeed, 0.0f);
    rate = std::min(std::max(rate, -maxSpin), maxSpin);
    if (std::fabs(rate) < t.mSpinAlignSlowBand) rate *= 0.5f;
    if (std::fabs(theta) < t.mSpinAlignSlowBand) rate = 0.5f * theta / StepTime(p);
    if (cur * rate >= 0.0f) return std::fabs(cur) > std::fabs(rate) ? rate * 0.5f : rate;
    return 0.0f;  // never against the spin the body has
}

void PhysState_KnownAir::UpdateSkateboard() {
    mSkateboard->UpdateSteeringTilt(0.0f);
    if (mTuning.mUpdateDeckVolumesInAir > 0) mSkateboard->UpdateDeckVolumes();
}

void PhysState_KnownAir::UpdatePostPhysics() {
    ReadTuning();
    if (!mReachedApex && mSkateboard->GetSkateboardBody()->GetVelocity().y < 0.0f) mReachedApex = true;
    mWipeout->CheckForAirWipeout(true);
    CheckForUpsideDownFallingWipeout();
}

void PhysState_KnownAir::CheckForUpsideDownFallingWipeout() {
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    if (p.mIsGrabbing) return;
    const AirFlightTuning& t = mTuning;
    if (p.mUpVector.y < t.mMinUpVectorY && fpu::Dot(mLandingNormal, p.mUpVector) < t.mAirFallingMaxAngle)
        mWipeout->mWipeoutRequest[WIPEOUT_UPSIDE_DOWN_FALL] = true;
}

void PhysState_KnownAir::Exit() {
    ReadTuning();
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    const AirFlightTuning& t = mTuning;
    mSkeleton->SetUpGroundCollision();
    mReckoning->ResetFlipping();
    const float ground = p.mGroundPos.y;
    Debug::DebugOverlay::DrawText2DPersistent(40, 180, kHeightTextColour, false, kHeightTextSteps,
                                              "Height: Skateboard = %1.3f, Centre of Mass = %1.3f",
                                              double(mMaxY - ground - std::fabs(t.mTruckOffsetY)), double(mComMaxY - ground));
    if (p.mNextPhysicsState == PHYSICS_STATE_PHYSICS_GROUND) RestoreVelocity();
    mTrajectorySelector->Reset();
    mReckoning->ResetBodySpin();
    if (mGrindAirAdjust) mGrindAirAdjust->mStarted = mGrindAirAdjust->mActivated = false;
}

void PhysState_KnownAir::RestoreVelocity() {
    ProcessedPhysIn& p = *mProcessedPhysIn;
    const PredictionResults* r = Flight();
    if (!r) return;  // no flight to take a velocity from: the board keeps its own
    const AirFlightTuning& t = mTuning;
    const tTrajectory& traj = r->mTrajectory;
    const int index = std::max(mTrajIndex, 1);
    const Vec3 v = traj.m_v0 + traj.m_g * (float(index) / 60.0f);

    const Vec3& n = p.mGroundNormal;
    Vec3 along = v - n * fpu::Dot(v, n);
    const Vec3 dir = Math::NormalizeSafe(along);
    const Vec3 down = Math::NormalizeSafe(fpu::Cross(n, fpu::Cross(n, Vec3(0.0f, 1.0f, 0.0f))));
    const float c = std::clamp(fpu::Dot(down, dir), 0.0f, 1.0f);
    const float g = t.mLandingSpeedKeepBySlopeGraph.Evaluate(n.y);
    along = along * (1.0f + c * (g - 1.0f));

    SkateboardBody& body = *mSkateboard->GetSkateboardBody();
    const Vec3 velocity = n * fpu::Dot(body.GetVelocity(), n) + along;
    mSkateboard->SetVelocity(velocity);
    p.mZSpeed = fpu::Dot(velocity, mSkateboard->GetEffectiveTransform().zAxis);
}

void PhysState_KnownAir::FillPhysOut(PhysOut* out) const {
    PhysOut_Air& air = *out->mAir;
    air.mIsAtApex = mReachedApex;
    air.mJumpHeight = mMaxY - mStartY;
    air.mTrajApex = mApexPos;
    air.mTotalTimeToApex = mTimeToApex;
    air.mTrajCollPosition = mCollPos;
    air.mTrajCollNormal = air.mLandingNormal = mLandingNormal;
    air.mTrajCollisionTime = mCollTime - mTimeInState;
    air.mTimeInKnownAir = mTimeInState;
    air.mTrajStartPosition = mStartPos;
    air.mTrajCurrentPos = mTrajectorySelector->GetTrajPos(mTrajIndex);
    air.mTrajTargetHeading = mLandingHeading;
    air.mTrajCollisionSpeed = mCollSpeed;
    air.mIsTrajValid = true;
    air.mTrajIndex = mTrajIndex;
    air.mTrajectoryOffset = mTrajectorySelector->GetCOMPosLocalSpace();
    air.mTrajTotalTime = mCollTime;
    const PredictionResults* r = Flight();
    if (r) air.mTrajectoryStruct = r->mTrajectory;
    // The centre of mass's height over the landing plane for the coming steps, from one behind.
    const Vec3 com = mTrajectorySelector->GetLocalPosOfCOM(mReckoning->GetTransform());
    const int first = std::max(mTrajIndex - 1, 0);
    for (int k = 0; k < kHeightSamples; ++k) {
        const Vec3 at = r ? r->mTrajectory.GetPositionAtT(float(first + k) / 60.0f) : Vec3(0.0f, 0.0f, 0.0f);
        air.mHeightOfCOM[k] = fpu::Dot(at + com - mCollPos, mLandingNormal);
    }
}

void PhysState_KnownAir::GetSyncLog(SyncLog& log) const {
    AddVectorToSyncLog(log, mLandingNormal);
    AddVectorToSyncLog(log, mLandingHeading);
    AddVectorToSyncLog(log, mApexPos);
    AddVectorToSyncLog(log, mCollPos);
    AddVectorToSyncLog(log, mStartPos);
    AddVectorToSyncLog(log, mTrajectoryError);
    DoCRC(log, mCollSpeed);
    DoCRC(log, mTimeInState);
    DoCRC(log, mStartY);
    DoCRC(log, mMaxY);
    DoCRC(log, mComMaxY);
    DoCRC(log, mCollTime);
    DoCRC(log, mTimeToApex);
    DoCRC(log, mBodyFlipSpeedTarget);
    DoCRC(log, int32_t(mReachedApex));
    DoCRC(log, int32_t(mLandingHeadingValid));
    DoCRC(log, int32_t(mStartFlipped));
    DoCRC(log, int32_t(mBodyFlipping));
    DoCRC(log, mTrajIndex);
}

}  // namespace Vyk::Physics
