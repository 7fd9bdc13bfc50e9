#include "physstates/PhysState_RevertGround.h"

#include <cmath>

#include "physdata/ProcessedPhysIn.h"
#include "physout/PhysOut.h"
#include "physskateboard/Skateboard.h"
#include "physskeleton/Skeleton.h"
#include "physstates/StateSupport.h"
#include "physsystems/PhysSystemsTuning.h"
#include "physsystems/Pumping.h"
#include "physsystems/Reckoning.h"
#include "physsystems/Wipeout.h"
#include "vykmath/GameMath.h"

namespace Vyk::Physics {

namespace {
namespace fpu = zt::math::fpu;
using Vec3 = fpu::Vector3Template<float>;
using namespace StateSupport;
constexpr float kPi = 3.14159265f, kTwoPi = 6.28318531f, kDegreesToRadians = kPi / 180.0f;
constexpr float kTinyProduct = 1.0f / 65536.0f;
// Squared speed (m2/s2) at or below which the board counts as standing: 2^-4 m/s. A board on its
// wheels never stands exactly still (the ground state's fixed twist pivots the deck on its wheels,
// about 1 cm/s sideways), and taking that creep as the travel would turn a revert from standing a
// quarter turn or abort it at once.
constexpr float kStandingSpeedSquared = 1.0f / 256.0f;
}  // namespace

PhysState_RevertGround::PhysState_RevertGround(ProcessedPhysIn* processedPhysIn, Reckoning* reckoning,
                                               Skateboard* skateboard, Skeleton* skeleton, Wipeout* wipeout,
                                               TrajectorySelector* trajectorySelector, Pumping* pumping)
    : PhysicsState(processedPhysIn, reckoning, skateboard, skeleton, wipeout, trajectorySelector),
      mAttribs(kDefaultTuningCollectionKey, 0), mPumping(pumping) {}

RevertTuning PhysState_RevertGround::Tuning() const { return mFixedTuning ? *mFixedTuning : RevertTuningFrom(mAttribs); }

void PhysState_RevertGround::Enter() {
    mSkeleton->SetUsePhysicsTruckTilt(true);
    mSkateboard->EnableDeckVolumes();
    mHasStarted = false;
    mTimeInState = 0.0f;
    mIsReverting = true;
    mRevertDirection = mProcessedPhysIn->mStartRevert;
    mVelStart = Vec3(0.0f, 0.0f, 0.0f);
    mRemainingAngle = 0.0f;
    mWipeout->SetState(WIPEOUT_GROUND);
}

void PhysState_RevertGround::Update() {
    ProcessedPhysIn& p = *mProcessedPhysIn;
    const RevertTuning t = Tuning();
    const float dt = StepTime(p);
    const auto deck = mSkateboard->GetTransform();
    if (!mHasStarted) {
        mHasStarted = mTimeInState >= t.mRevertStartDelay;
        if (mHasStarted) {
            // From rest the skater's facing is the reference; otherwise the travel direction, and
            // the revert turns the deck's z axis from behind or in front of it.
            if (fpu::MagnitudeSquared(p.mVelocity) <= kStandingSpeedSquared) {
                mVelStart = p.mEffectiveTransform.zAxis;
                mDirectionScalar = -1.0f;
            } else {
                mDirectionScalar = fpu::Dot(p.mVelocity, deck.zAxis) > 0.0f ? -1.0f : 1.0f;
                mVelStart = p.mVelocity;
            }
        }
    }

    mReckoning->UpdateGroundStates(p.mGroundNormal, p.mDynamicUpVector, deck.zAxis);
    mSkeleton->UpdateGroundSkateboard(&p);
    const float h =
        p.mBalance != 0.0f ? 0.0f : std::fabs(Math::AngleBetweenVectors(deck.zAxis, mReckoning->GetUpVector()) - kPi / 2);
    mPumping->Update(deck.wAxis, p.mZAxisVelocity, mReckoning->GetGroundNormal(),
                     mSkeleton->GetSkeletonState().mComToDeckWorldAnim, h, dt);

    UpdateSkateboard();

    mTimeInState += dt;
    if (mTimeInState > t.mMaxTimeReverting) mIsReverting = false;
}

void PhysState_RevertGround::UpdateSkateboard() {
    Skateboard& board = *mSkateboard;
    board.UpdatePhysicsError();
    const Vec3 torque = mHasStarted ? CalcRevertTorque() : Vec3(0.0f, 0.0f, 0.0f);
    board.UpdateSteeringTilt(0.0f);
    const Vec3 antiFlip = board.ToolKit_AntiFlipTorque();
    const SkateboardForce pump = board.Toolkit_CalcPumpForce();
    const SkateboardManualEffect manual = board.CalcManualEffect(false);
    board.ApplyAngularDisplacementToDeck(torque);
    board.ApplyAngularDisplacementToDeck(manual.mAngularDisplacement);
    board.ApplyAngularDisplacementToDeck(antiFlip);
    board.AddSkateboardForce(kPumpForce, pump);
}

Vec3 PhysState_RevertGround::CalcRevertTorque() {
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    const RevertTuning t = Tuning();
    const Vec3& n = p.mGroundNormal;
    Vec3 a = Without(mSkateboard->GetTransform().zAxis * mDirectionScalar, n);
    Vec3 s = Without(mVelStart, n);
    if (!(fpu::MagnitudeSquared(s) * fpu::MagnitudeSquared(a) > kTinyProduct)) return Vec3(0.0f, 0.0f, 0.0f);
    a = UnitOrZero(a);
    s = UnitOrZero(s);
    // The angle still to turn, in the revert's own sense.
    float theta = fpu::NormalizeAngle(Math::AngleBetweenVectors(s, a, n));
    if (mRevertDirection * theta > 0.0f) theta -= mRevertDirection * kTwoPi;
    mRemainingAngle = theta;
    const float remaining = std::fabs(theta);
    const float rate = mRevertDirection * t.mRevertSpeedByAngleGraph.Evaluate(remaining);
    const float stopAngle = t.mRevertStopAngleBySlopeGraph.Evaluate(n.y) * kDegreesToRadians;
    if (remaining < stopAngle || remaining > kWrongTurnAbortAngle) mIsReverting = false;
    const float omega = fpu::Dot(p.mDeckAngularVelocity, n);
    // Already spinning the revert's way faster than asked: leave it.
    if (rate * omega > 0.0f && std::fabs(omega) > std::fabs(rate)) return Vec3(0.0f, 0.0f, 0.0f);
    return n * (t.mTorqueScalar * (rate - omega));
}

void PhysState_RevertGround::FillPhysOut(PhysOut* out) const { out->mState->mIsReverting = mIsReverting; }

void PhysState_RevertGround::UpdatePostPhysics() { mWipeout->CheckForGroundWipeout(); }

}  // namespace Vyk::Physics
