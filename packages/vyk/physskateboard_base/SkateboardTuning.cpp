#include "physskateboard_base/SkateboardTuning.h"

#include <cstring>

#include "vykgenerated/attribsys/AttribClasses.h"

namespace Vyk::Physics {

namespace {

using Attrib::Gen::kDefaultCollectionKey;

// N points evenly from (x0, y0) to (x1, y1).
template <int N> constexpr TuningCurve<N> TuningLine(float x0, float x1, float y0, float y1) {
    TuningCurve<N> c{};
    for (int i = 0; i < N; ++i) {
        c.mX[i] = x0 + (x1 - x0) * float(i) / float(N - 1);
        c.mY[i] = y0 + (y1 - y0) * float(i) / float(N - 1);
    }
    return c;
}

// The anti-flip graphs: no torque up to a tenth of a right angle, so a deck rolling on its trucks
// (tilted by a few milliradians under every force) does not count as tipping and is not nudged;
// from there up to 0.05 rad at a board on its side.
constexpr TuningCurve<8> kAntiFlipGraph{
    {0.0f, 0.1f, 0.25f, 0.4f, 0.55f, 0.7f, 0.85f, 1.0f},
    {0.0f, 0.0f, 0.05f / 6.0f, 0.05f * 2.0f / 6.0f, 0.05f * 3.0f / 6.0f, 0.05f * 4.0f / 6.0f, 0.05f * 5.0f / 6.0f, 0.05f},
};

constexpr DeckTuning kDeck{
    .mForceHeightOffset = 0.0f,
    .mHardDrives = false,
    .mDeckWidth = 0.21f,
    .mDeckThickness = 0.02f,
    .mDeckBoxLength = 0.5f,
    .mKickLength = 0.15f,
    .mDeckEndAngle = 20.0f,
    .mDeckTailEndAngle = 22.0f,
    .mKickTriangleCount = 4,
    .mDeckEdgeCollision = true,
    .mDeckCollision = true,
    .mDeckStaticFriction = 0.6f,
    .mDeckDynamicFriction = 0.4f,
    .mDeckRestitution = 0.1f,
    .mDeckMass = 2.0f,
    .mDeckAngularDrag = 0.02f,
};
constexpr WheelTuning kWheel{
    .mWheelOffsetX = 0.1f,
    .mWheelSwingVelocityLimit = 60.0f,
    .mWheelStaticFriction = 0.04f,
    .mWheelDynamicFriction = 0.02f,
    .mWheelRestitution = 0.2f,
    .mWheelRadius = 0.027f,
    .mWheelWidth = 0.03f,
    .mWheelMass = 0.1f,
    .mUseWheelDrives = false,
    .mPowerSlideHardnessBlend = 0.5f,
    .mSlideFrictionHardnessBlend = 0.5f,
    .mStraightenHardnessBlend = 0.5f,
};
constexpr TruckTuning kTruck{
    .mUseTruckLinearDrives = true,
    .mNoseTruckOffset = -0.05f,
    .mTailTruckOffset = -0.05f,
    .mTruckOffsetY = -0.055f,
    .mTruckTwistVelocityLimit = 5.0f,
    .mTruckTwistLimit = 15.0f,
    .mKingpinAngle = 40.0f,
    .mTruckStaticFriction = 0.5f,
    .mTruckDynamicFriction = 0.3f,
    .mTruckRestitution = 0.1f,
    .mTruckMass = 0.35f,
    .mTruckCollisionEnabled = true,
    .mTruckRadiusScale = 1.0f,
    .mTruckLengthScale = 1.6f,
    .mUseTruckJoints = true,
};
constexpr TruckDriveTuning kTruckDrive{
    .mTruckSteerSpring = 400.0f,
    .mTruckSteerSpeedDamping = 2.0f,
    .mTruckSteerDamping = 20.0f,
    .mTruckSteerStrength = 50.0f,
    .mTruckForceTurnSpring = 40.0f,
    .mTruckForceTurnDamping = 60.0f,
    .mTruckForceTurnStrength = 50.0f,
};
constexpr WorldTuning kWorld{
    .mMassScale = 1.0f,
};
constexpr WipeoutBoardTuning kWipeoutBoard{
    .mWipeoutBoardFriction = 0.5f,
    .mWipeoutBoardRestitution = 0.2f,
};
constexpr BoardReckoningTuning kBoardReckoning{
    .mUpVectorDynamicSpring = 0.1f,
    .mUpVectorDynamicDamping = 0.7f,
    .mUpVectorDynamicSpeedScale = 10.0f,
    .mUpVectorDynamicStepGraph = TuningLine<8>(0.0f, 1.0f, 0.5f, 1.0f),
    .mUpVectorDynamicMaxStep = 0.05f,
    .mGroundNormalMaxAngle = 50.0f,
};
constexpr AirStatesBoardTuning kAirStatesBoard{
    .mBoardErrorBlendGraph = TuningLine<8>(0.0f, 1.0f, 1.0f, 0.1f),
    .mGroundBoardErrorBlendGraph = TuningLine<8>(0.0f, 1.0f, 1.0f, 0.2f),
};
constexpr BrakeTuning kBrake{
    .mManualBrakeForce = 6.0f,
    .mFootBrakeForce = 8.0f,
    .mBrakeMinSpeed = 0.3f,
    .mBalanceStopMaxSpeed = 0.5f,
    .mBalanceStopMinGroundY = 0.95f,
    .mBalanceStopDrag = 0.05f,
};
constexpr PushTuning kPush{
    .mPushBySlopeGraph = TuningLine<8>(0.0f, 30.0f, 1.0f, 0.5f),
    .mPushStrength = 0.15f,
    .mPushMaxSpeed = 5.5f,
};
constexpr CollisionPushTuning kCollisionPush{
    .mCollisionMaxVelocityChange = 2.0f,
    .mCollisionForceHeight = 0.05f,
    .mCollisionPushSpeed = 1.0f,
    .mCollisionResponse = 0.5f,
    .mCollisionTurnGraph = TuningLine<8>(0.0f, 1.0f, 0.0f, 0.05f),
};
constexpr SteeringTuning kSteering{
    .mSteerBySpeedGraph = TuningLine<8>(0.0f, 1.0f, 1.0f, 0.6f),
    .mSteerByTurnGraph = TuningLine<8>(0.0f, 1.0f, 0.0f, 1.0f),
    .mSteerSpeedRange = 8.0f,
    .mTruckTightnessFactor = 0.6f,
    .mHardTurnFactor = 0.5f,
    .mSteerTiltScale = 0.35f,
    .mTurnSmoothing = 0.3f,
    .mPushSteerMinScale = 0.5f,
    .mPushSteerFadeRate = 0.05f,
    .mPushSteerRecoverRate = 0.02f,
    .mDeckTiltSmoothing = 0.2f,
};
constexpr ManualTuning kManual{
    .mManualSteerScale = 0.5f,
    .mManualSpinGraph = TuningLine<8>(0.0f, 8.0f, 180.0f, 90.0f),
    .mManualSpinOnWheelsScale = 0.5f,
    .mManualSpinSmoothing = 0.2f,
    .mManualSpeedChange = 0.02f,
    .mManualSpinMaxDeckSpeed = 3.0f,
    .mManualSpinSlowdownMaxDeckSpeed = 2.0f,
    .mManualGainP = 0.08f,
    .mManualGainI = 0.02f,
    .mManualGainD = 0.5f,
    .mManualSlideGainP = 0.05f,
    .mManualSlideGainI = 0.01f,
    .mManualSlideGainD = 0.3f,
    .mManualBalanceAngle = 12.0f,
    .mManualMaxError = 0.3f,
    .mManualMaxDerivative = 0.05f,
    .mManualInitialTorqueScale = 0.5f,
    .mManualWobbleAmplitude = 0.02f,
    .mManualWobbleFrequency = 1.5f,
    .mManualWobbleBySpeedGraph = TuningLine<8>(0.0f, 10.0f, 0.5f, 1.0f),
    .mManualDeckDeltaScale = 0.3f,
    .mManualOffWheelsTorqueDecay = 0.9f,
    .mManualOffWheelsOutputScale = 0.5f,
};
constexpr SlideTuning kSlide{
    .mPowerSlideForceHeight = 0.02f,
};
constexpr FrictionTuning kFriction{
    .mSlideFrictionBySlopeGraph = TuningLine<16>(0.0f, 1.0f, 0.0f, 0.8f),
    .mSlideFrictionBySpeedGraph = TuningLine<8>(0.0f, 1.0f, 0.0f, 0.3f),
    .mIdleDecelerationGraph = TuningLine<8>(0.0f, 10.0f, 0.2f, 0.5f),
    .mIdleTime = 3.0f,
    .mManualDecelerationGraph = TuningLine<8>(0.0f, 10.0f, 0.3f, 0.6f),
};
constexpr HeadingTuning kHeading{
    .mStraightenOutGraph = TuningLine<16>(0.0f, 1.0f, 0.0f, 1.0f),
    .mSlideFrictionByTimeGraph = TuningLine<16>(0.0f, 1.0f, 0.2f, 1.0f),
    .mYawRateTurnGraph = TuningLine<8>(0.0f, 3.0f, 1.0f, 0.3f),
    .mDownhillBySpeedGraph = TuningLine<8>(0.0f, 1.0f, 0.0f, 1.0f),
    .mDownhillBySlopeGraph = TuningLine<8>(0.0f, 1.0f, 0.0f, 1.0f),
    .mTurnHeadingScale = 0.03f,
    .mStraightenTurnRange = 0.5f,
    .mHeadingSpeedRange = 6.0f,
    .mDownhillHeadingScale = 0.01f,
};
constexpr FeetTuning kFeet{
    .mFootDownforceSpeedScale = 20.0f,
    .mFootDownforceLanding = 30.0f,
    .mFootLandingTime = 0.2f,
    .mFootPositionZ = 0.2f,
    .mAbsorptionForceScale = 50.0f,
    .mRearFootAbsorptionScale = 1.0f,
    .mAntiFlipPitchGraph = kAntiFlipGraph,
    .mAntiFlipRollGraph = kAntiFlipGraph,
    .mWallRideGravityGraph = TuningLine<8>(0.0f, 2.0f, 1.0f, 0.2f),
    .mWallMaxNormalY = 0.3f,
    .mWallGroundMaxDot = 0.5f,
    .mWallRideMinTime = 0.3f,
    .mWallExitVelocityLookahead = 0.25f,
    .mWallExitMaxDistance = 0.5f,
    .mWallRideMaxTime = 2.0f,
    .mWallExitFallScale = 0.5f,
    .mWallExitPushOff = 1.5f,
};
constexpr WallProbeTuning kWallProbe{
    .mWallRideProbeOffset = 0.3f,
};
constexpr PumpForceTuning kPumpForce{
    .mPumpForceEnabled = true,
};
constexpr JumpTuning kJump{
    .mJumpSlopeGraph = TuningLine<16>(0.0f, 1.0f, 1.0f, 0.6f),
    .mUseJumpSlopeGraph = true,
    .mJumpMinSlopeFactor = 0.5f,
    .mJumpVerticalBoostGraph = TuningLine<8>(0.0f, 1.0f, 1.0f, 1.2f),
    .mJumpMaxVerticalBoost = 1.0f,
    .mJumpRedirectGraph = TuningLine<8>(0.0f, 1.0f, 1.0f, 0.3f),
    .mJumpLowHeightGraph = TuningLine<8>(0.0f, 1.0f, 0.0f, 1.0f),
    .mJumpHighHeightGraph = TuningLine<8>(0.0f, 1.0f, 0.0f, 1.0f),
    .mJumpSpeedRange = 8.0f,
    .mJumpMinHeight = 1.3f,
    .mJumpLowHeightMax = 1.6f,
    .mJumpHighHeightMax = 2.0f,
    .mJumpAdjustXScale = 0.1f,
    .mJumpAdjustZScale = 0.1f,
    .mDeckVolumeDisableFrames = 8,
};
constexpr SpeedConservationTuning kSpeedConservation{
    .mSpeedDecreaseGain = 0.5f,
    .mSpeedIncreaseGain = 0.5f,
    .mSlopeAcceleration = 9.8f,
    .mMaxSlopeAcceleration = 6.0f,
    .mCoffinAcceleration = 0.5f,
};
constexpr AITuning kAI{
    .mAIPositionFraction = 0.2f,
    .mAIPositionMaxStep = 0.1f,
    .mAIVelocityFraction = 0.2f,
    .mAIVelocityMaxStep = 0.5f,
    .mAIHeadingMaxTurn = 3.0f,
    .mAIHeadingGain = 0.2f,
};

constexpr float kDefaultGravityY = -9.8f;

// default, smooth, rough, slow, slippery, very slow: the collections of the surface physics.
constexpr SurfaceBoardTuning kSurfaces[6] = {
    // default; smooth concrete: five seconds of coasting from 5 m/s keep more than 3.5 m/s
    {
        .mSurfaceBrakeScale = 1.0f,
        .mPowerSlideGraph = TuningLine<8>(0.0f, 10.0f, -3.0f, -6.0f),
        .mSurfaceGripTime = 0.3f,
        .mSurfaceSlideFriction = 60.0f,
        .mSurfaceStraightenStrength = 0.05f,
        .mSpeedTolerance = 1.0f,
        .mRollingResistanceGraph = TuningLine<8>(0.0f, 10.0f, 0.2f, 0.27f),
    },
    // smooth
    {
        .mSurfaceBrakeScale = 1.0f,
        .mPowerSlideGraph = TuningLine<8>(0.0f, 10.0f, -3.0f, -6.0f),
        .mSurfaceGripTime = 0.3f,
        .mSurfaceSlideFriction = 60.0f,
        .mSurfaceStraightenStrength = 0.05f,
        .mSpeedTolerance = 1.0f,
        .mRollingResistanceGraph = TuningLine<8>(0.0f, 10.0f, 0.2f, 0.27f),
    },
    // rough
    {
        .mSurfaceBrakeScale = 1.0f,
        .mPowerSlideGraph = TuningLine<8>(0.0f, 10.0f, -3.0f, -6.0f),
        .mSurfaceGripTime = 0.3f,
        .mSurfaceSlideFriction = 70.0f,
        .mSurfaceStraightenStrength = 0.05f,
        .mSpeedTolerance = 1.0f,
        .mRollingResistanceGraph = TuningLine<8>(0.0f, 10.0f, 0.8f, 1.0f),
    },
    // slow
    {
        .mSurfaceBrakeScale = 1.2f,
        .mPowerSlideGraph = TuningLine<8>(0.0f, 10.0f, -3.0f, -6.0f),
        .mSurfaceGripTime = 0.3f,
        .mSurfaceSlideFriction = 60.0f,
        .mSurfaceStraightenStrength = 0.05f,
        .mSpeedTolerance = 1.0f,
        .mRollingResistanceGraph = TuningLine<8>(0.0f, 10.0f, 1.5f, 2.0f),
    },
    // slippery
    {
        .mSurfaceBrakeScale = 0.5f,
        .mPowerSlideGraph = TuningLine<8>(0.0f, 10.0f, -3.0f, -6.0f),
        .mSurfaceGripTime = 0.8f,
        .mSurfaceSlideFriction = 15.0f,
        .mSurfaceStraightenStrength = 0.05f,
        .mSpeedTolerance = 1.0f,
        .mRollingResistanceGraph = TuningLine<8>(0.0f, 10.0f, 0.2f, 0.3f),
    },
    // veryslow
    {
        .mSurfaceBrakeScale = 1.5f,
        .mPowerSlideGraph = TuningLine<8>(0.0f, 10.0f, -3.0f, -6.0f),
        .mSurfaceGripTime = 0.3f,
        .mSurfaceSlideFriction = 60.0f,
        .mSurfaceStraightenStrength = 0.05f,
        .mSpeedTolerance = 1.0f,
        .mRollingResistanceGraph = TuningLine<8>(0.0f, 10.0f, 3.0f, 4.0f),
    },
};

const SkateboardTuning kSkateboard{
    .mDeck = kDeck,
    .mWheels = kWheel,
    .mTrucks = kTruck,
    .mTruckDrives = kTruckDrive,
    .mWorld = kWorld,
    .mWipeout = kWipeoutBoard,
    .mReckoning = kBoardReckoning,
    .mAirStates = kAirStatesBoard,
    .mBrakes = kBrake,
    .mPush = kPush,
    .mCollision = kCollisionPush,
    .mSteering = kSteering,
    .mManual = kManual,
    .mSlide = kSlide,
    .mFriction = kFriction,
    .mHeading = kHeading,
    .mFeet = kFeet,
    .mTrajectory = kWallProbe,
    .mPumping = kPumpForce,
    .mJump = kJump,
    .mSpeedConservation = kSpeedConservation,
    .mAI = kAI,
    .mGravityY = kDefaultGravityY,
};

DeckTuning DeckTuningFrom(const Attrib::Gen::physicsdeck& a) {
    DeckTuning r;
    std::memset(&r, 0, sizeof(r));  // padding too: records are compared word by word
    r.mForceHeightOffset = float(a.ForceHeightOffset());
    r.mHardDrives = bool(a.HardDrives());
    r.mDeckWidth = float(a.DeckWidth());
    r.mDeckThickness = float(a.DeckThickness());
    r.mDeckBoxLength = float(a.DeckBoxLength());
    r.mKickLength = float(a.KickLength());
    r.mDeckEndAngle = float(a.DeckEndAngle());
    r.mDeckTailEndAngle = float(a.DeckTailEndAngle());
    r.mKickTriangleCount = int32_t(a.KickTriangleCount());
    r.mDeckEdgeCollision = bool(a.DeckEdgeCollision());
    r.mDeckCollision = bool(a.DeckCollision());
    r.mDeckStaticFriction = float(a.DeckStaticFriction());
    r.mDeckDynamicFriction = float(a.DeckDynamicFriction());
    r.mDeckRestitution = float(a.DeckRestitution());
    r.mDeckMass = float(a.DeckMass());
    r.mDeckAngularDrag = float(a.DeckAngularDrag());
    return r;
}
WheelTuning WheelTuningFrom(const Attrib::Gen::physicswheels& a) {
    WheelTuning r;
    std::memset(&r, 0, sizeof(r));  // padding too: records are compared word by word
    r.mWheelOffsetX = float(a.WheelOffsetX());
    r.mWheelSwingVelocityLimit = float(a.WheelSwingVelocityLimit());
    r.mWheelStaticFriction = float(a.WheelStaticFriction());
    r.mWheelDynamicFriction = float(a.WheelDynamicFriction());
    r.mWheelRestitution = float(a.WheelRestitution());
    r.mWheelRadius = float(a.WheelRadius());
    r.mWheelWidth = float(a.WheelWidth());
    r.mWheelMass = float(a.WheelMass());
    r.mUseWheelDrives = bool(a.UseWheelDrives());
    r.mPowerSlideHardnessBlend = float(a.PowerSlideHardnessBlend());
    r.mSlideFrictionHardnessBlend = float(a.SlideFrictionHardnessBlend());
    r.mStraightenHardnessBlend = float(a.StraightenHardnessBlend());
    return r;
}
TruckTuning TruckTuningFrom(const Attrib::Gen::physicstrucks& a) {
    TruckTuning r;
    std::memset(&r, 0, sizeof(r));  // padding too: records are compared word by word
    r.mUseTruckLinearDrives = bool(a.UseTruckLinearDrives());
    r.mNoseTruckOffset = float(a.NoseTruckOffset());
    r.mTailTruckOffset = float(a.TailTruckOffset());
    r.mTruckOffsetY = float(a.TruckOffsetY());
    r.mTruckTwistVelocityLimit = float(a.TruckTwistVelocityLimit());
    r.mTruckTwistLimit = float(a.TruckTwistLimit());
    r.mKingpinAngle = float(a.KingpinAngle());
    r.mTruckStaticFriction = float(a.TruckStaticFriction());
    r.mTruckDynamicFriction = float(a.TruckDynamicFriction());
    r.mTruckRestitution = float(a.TruckRestitution());
    r.mTruckMass = float(a.TruckMass());
    r.mTruckCollisionEnabled = bool(a.TruckCollisionEnabled());
    r.mTruckRadiusScale = float(a.TruckRadiusScale());
    r.mTruckLengthScale = float(a.TruckLengthScale());
    r.mUseTruckJoints = bool(a.UseTruckJoints());
    return r;
}
TruckDriveTuning TruckDriveTuningFrom(const Attrib::Gen::physicstrucks_drives& a) {
    TruckDriveTuning r;
    std::memset(&r, 0, sizeof(r));  // padding too: records are compared word by word
    r.mTruckSteerSpring = float(a.TruckSteerSpring());
    r.mTruckSteerSpeedDamping = float(a.TruckSteerSpeedDamping());
    r.mTruckSteerDamping = float(a.TruckSteerDamping());
    r.mTruckSteerStrength = float(a.TruckSteerStrength());
    r.mTruckForceTurnSpring = float(a.TruckForceTurnSpring());
    r.mTruckForceTurnDamping = float(a.TruckForceTurnDamping());
    r.mTruckForceTurnStrength = float(a.TruckForceTurnStrength());
    return r;
}
WorldTuning WorldTuningFrom(const Attrib::Gen::physics_world& a) {
    WorldTuning r;
    std::memset(&r, 0, sizeof(r));  // padding too: records are compared word by word
    r.mMassScale = float(a.MassScale());
    return r;
}
WipeoutBoardTuning WipeoutBoardTuningFrom(const Attrib::Gen::physics_wipeout& a) {
    WipeoutBoardTuning r;
    std::memset(&r, 0, sizeof(r));  // padding too: records are compared word by word
    r.mWipeoutBoardFriction = float(a.WipeoutBoardFriction());
    r.mWipeoutBoardRestitution = float(a.WipeoutBoardRestitution());
    return r;
}
BoardReckoningTuning BoardReckoningTuningFrom(const Attrib::Gen::physics_reckoning& a) {
    BoardReckoningTuning r;
    std::memset(&r, 0, sizeof(r));  // padding too: records are compared word by word
    r.mUpVectorDynamicSpring = float(a.UpVectorDynamicSpring());
    r.mUpVectorDynamicDamping = float(a.UpVectorDynamicDamping());
    r.mUpVectorDynamicSpeedScale = float(a.UpVectorDynamicSpeedScale());
    r.mUpVectorDynamicStepGraph = TuningCurveOf<8>(a.UpVectorDynamicStepGraph());
    r.mUpVectorDynamicMaxStep = float(a.UpVectorDynamicMaxStep());
    r.mGroundNormalMaxAngle = float(a.GroundNormalMaxAngle());
    return r;
}
AirStatesBoardTuning AirStatesBoardTuningFrom(const Attrib::Gen::physics_airstates& a) {
    AirStatesBoardTuning r;
    std::memset(&r, 0, sizeof(r));  // padding too: records are compared word by word
    r.mBoardErrorBlendGraph = TuningCurveOf<8>(a.BoardErrorBlendGraph());
    r.mGroundBoardErrorBlendGraph = TuningCurveOf<8>(a.GroundBoardErrorBlendGraph());
    return r;
}
BrakeTuning BrakeTuningFrom(const Attrib::Gen::physics_brakes& a) {
    BrakeTuning r;
    std::memset(&r, 0, sizeof(r));  // padding too: records are compared word by word
    r.mManualBrakeForce = float(a.ManualBrakeForce());
    r.mFootBrakeForce = float(a.FootBrakeForce());
    r.mBrakeMinSpeed = float(a.BrakeMinSpeed());
    r.mBalanceStopMaxSpeed = float(a.BalanceStopMaxSpeed());
    r.mBalanceStopMinGroundY = float(a.BalanceStopMinGroundY());
    r.mBalanceStopDrag = float(a.BalanceStopDrag());
    return r;
}
PushTuning PushTuningFrom(const Attrib::Gen::physics_push& a) {
    PushTuning r;
    std::memset(&r, 0, sizeof(r));  // padding too: records are compared word by word
    r.mPushBySlopeGraph = TuningCurveOf<8>(a.PushBySlopeGraph());
    r.mPushStrength = float(a.PushStrength());
    r.mPushMaxSpeed = float(a.PushMaxSpeed());
    return r;
}
CollisionPushTuning CollisionPushTuningFrom(const Attrib::Gen::physics_collision& a) {
    CollisionPushTuning r;
    std::memset(&r, 0, sizeof(r));  // padding too: records are compared word by word
    r.mCollisionMaxVelocityChange = float(a.CollisionMaxVelocityChange());
    r.mCollisionForceHeight = float(a.CollisionForceHeight());
    r.mCollisionPushSpeed = float(a.CollisionPushSpeed());
    r.mCollisionResponse = float(a.CollisionResponse());
    r.mCollisionTurnGraph = TuningCurveOf<8>(a.CollisionTurnGraph());
    return r;
}
SteeringTuning SteeringTuningFrom(const Attrib::Gen::physics_steering& a) {
    SteeringTuning r;
    std::memset(&r, 0, sizeof(r));  // padding too: records are compared word by word
    r.mSteerBySpeedGraph = TuningCurveOf<8>(a.SteerBySpeedGraph());
    r.mSteerByTurnGraph = TuningCurveOf<8>(a.SteerByTurnGraph());
    r.mSteerSpeedRange = float(a.SteerSpeedRange());
    r.mTruckTightnessFactor = float(a.TruckTightnessFactor());
    r.mHardTurnFactor = float(a.HardTurnFactor());
    r.mSteerTiltScale = float(a.SteerTiltScale());
    r.mTurnSmoothing = float(a.TurnSmoothing());
    r.mPushSteerMinScale = float(a.PushSteerMinScale());
    r.mPushSteerFadeRate = float(a.PushSteerFadeRate());
    r.mPushSteerRecoverRate = float(a.PushSteerRecoverRate());
    r.mDeckTiltSmoothing = float(a.DeckTiltSmoothing());
    return r;
}
ManualTuning ManualTuningFrom(const Attrib::Gen::physics_manual& a) {
    ManualTuning r;
    std::memset(&r, 0, sizeof(r));  // padding too: records are compared word by word
    r.mManualSteerScale = float(a.ManualSteerScale());
    r.mManualSpinGraph = TuningCurveOf<8>(a.ManualSpinGraph());
    r.mManualSpinOnWheelsScale = float(a.ManualSpinOnWheelsScale());
    r.mManualSpinSmoothing = float(a.ManualSpinSmoothing());
    r.mManualSpeedChange = float(a.ManualSpeedChange());
    r.mManualSpinMaxDeckSpeed = float(a.ManualSpinMaxDeckSpeed());
    r.mManualSpinSlowdownMaxDeckSpeed = float(a.ManualSpinSlowdownMaxDeckSpeed());
    r.mManualGainP = float(a.ManualGainP());
    r.mManualGainI = float(a.ManualGainI());
    r.mManualGainD = float(a.ManualGainD());
    r.mManualSlideGainP = float(a.ManualSlideGainP());
    r.mManualSlideGainI = float(a.ManualSlideGainI());
    r.mManualSlideGainD = float(a.ManualSlideGainD());
    r.mManualBalanceAngle = float(a.ManualBalanceAngle());
    r.mManualMaxError = float(a.ManualMaxError());
    r.mManualMaxDerivative = float(a.ManualMaxDerivative());
    r.mManualInitialTorqueScale = float(a.ManualInitialTorqueScale());
    r.mManualWobbleAmplitude = float(a.ManualWobbleAmplitude());
    r.mManualWobbleFrequency = float(a.ManualWobbleFrequency());
    r.mManualWobbleBySpeedGraph = TuningCurveOf<8>(a.ManualWobbleBySpeedGraph());
    r.mManualDeckDeltaScale = float(a.ManualDeckDeltaScale());
    r.mManualOffWheelsTorqueDecay = float(a.ManualOffWheelsTorqueDecay());
    r.mManualOffWheelsOutputScale = float(a.ManualOffWheelsOutputScale());
    return r;
}
SlideTuning SlideTuningFrom(const Attrib::Gen::physics_slide& a) {
    SlideTuning r;
    std::memset(&r, 0, sizeof(r));  // padding too: records are compared word by word
    r.mPowerSlideForceHeight = float(a.PowerSlideForceHeight());
    return r;
}
FrictionTuning FrictionTuningFrom(const Attrib::Gen::physics_friction& a) {
    FrictionTuning r;
    std::memset(&r, 0, sizeof(r));  // padding too: records are compared word by word
    r.mSlideFrictionBySlopeGraph = TuningCurveOf<16>(a.SlideFrictionBySlopeGraph());
    r.mSlideFrictionBySpeedGraph = TuningCurveOf<8>(a.SlideFrictionBySpeedGraph());
    r.mIdleDecelerationGraph = TuningCurveOf<8>(a.IdleDecelerationGraph());
    r.mIdleTime = float(a.IdleTime());
    r.mManualDecelerationGraph = TuningCurveOf<8>(a.ManualDecelerationGraph());
    return r;
}
HeadingTuning HeadingTuningFrom(const Attrib::Gen::physics_heading& a) {
    HeadingTuning r;
    std::memset(&r, 0, sizeof(r));  // padding too: records are compared word by word
    r.mStraightenOutGraph = TuningCurveOf<16>(a.StraightenOutGraph());
    r.mSlideFrictionByTimeGraph = TuningCurveOf<16>(a.SlideFrictionByTimeGraph());
    r.mYawRateTurnGraph = TuningCurveOf<8>(a.YawRateTurnGraph());
    r.mDownhillBySpeedGraph = TuningCurveOf<8>(a.DownhillBySpeedGraph());
    r.mDownhillBySlopeGraph = TuningCurveOf<8>(a.DownhillBySlopeGraph());
    r.mTurnHeadingScale = float(a.TurnHeadingScale());
    r.mStraightenTurnRange = float(a.StraightenTurnRange());
    r.mHeadingSpeedRange = float(a.HeadingSpeedRange());
    r.mDownhillHeadingScale = float(a.DownhillHeadingScale());
    return r;
}
FeetTuning FeetTuningFrom(const Attrib::Gen::physics_feet& a) {
    FeetTuning r;
    std::memset(&r, 0, sizeof(r));  // padding too: records are compared word by word
    r.mFootDownforceSpeedScale = float(a.FootDownforceSpeedScale());
    r.mFootDownforceLanding = float(a.FootDownforceLanding());
    r.mFootLandingTime = float(a.FootLandingTime());
    r.mFootPositionZ = float(a.FootPositionZ());
    r.mAbsorptionForceScale = float(a.AbsorptionForceScale());
    r.mRearFootAbsorptionScale = float(a.RearFootAbsorptionScale());
    r.mAntiFlipPitchGraph = TuningCurveOf<8>(a.AntiFlipPitchGraph());
    r.mAntiFlipRollGraph = TuningCurveOf<8>(a.AntiFlipRollGraph());
    r.mWallRideGravityGraph = TuningCurveOf<8>(a.WallRideGravityGraph());
    r.mWallMaxNormalY = float(a.WallMaxNormalY());
    r.mWallGroundMaxDot = float(a.WallGroundMaxDot());
    r.mWallRideMinTime = float(a.WallRideMinTime());
    r.mWallExitVelocityLookahead = float(a.WallExitVelocityLookahead());
    r.mWallExitMaxDistance = float(a.WallExitMaxDistance());
    r.mWallRideMaxTime = float(a.WallRideMaxTime());
    r.mWallExitFallScale = float(a.WallExitFallScale());
    r.mWallExitPushOff = float(a.WallExitPushOff());
    return r;
}
WallProbeTuning WallProbeTuningFrom(const Attrib::Gen::physics_trajectory& a) {
    WallProbeTuning r;
    std::memset(&r, 0, sizeof(r));  // padding too: records are compared word by word
    r.mWallRideProbeOffset = float(a.WallRideProbeOffset());
    return r;
}
PumpForceTuning PumpForceTuningFrom(const Attrib::Gen::physics_pumping& a) {
    PumpForceTuning r;
    std::memset(&r, 0, sizeof(r));  // padding too: records are compared word by word
    r.mPumpForceEnabled = bool(a.PumpForceEnabled());
    return r;
}
JumpTuning JumpTuningFrom(const Attrib::Gen::physics_jump& a) {
    JumpTuning r;
    std::memset(&r, 0, sizeof(r));  // padding too: records are compared word by word
    r.mJumpSlopeGraph = TuningCurveOf<16>(a.JumpSlopeGraph());
    r.mUseJumpSlopeGraph = bool(a.UseJumpSlopeGraph());
    r.mJumpMinSlopeFactor = float(a.JumpMinSlopeFactor());
    r.mJumpVerticalBoostGraph = TuningCurveOf<8>(a.JumpVerticalBoostGraph());
    r.mJumpMaxVerticalBoost = float(a.JumpMaxVerticalBoost());
    r.mJumpRedirectGraph = TuningCurveOf<8>(a.JumpRedirectGraph());
    r.mJumpLowHeightGraph = TuningCurveOf<8>(a.JumpLowHeightGraph());
    r.mJumpHighHeightGraph = TuningCurveOf<8>(a.JumpHighHeightGraph());
    r.mJumpSpeedRange = float(a.JumpSpeedRange());
    r.mJumpMinHeight = float(a.JumpMinHeight());
    r.mJumpLowHeightMax = float(a.JumpLowHeightMax());
    r.mJumpHighHeightMax = float(a.JumpHighHeightMax());
    r.mJumpAdjustXScale = float(a.JumpAdjustXScale());
    r.mJumpAdjustZScale = float(a.JumpAdjustZScale());
    r.mDeckVolumeDisableFrames = int32_t(a.DeckVolumeDisableFrames());
    return r;
}
SpeedConservationTuning SpeedConservationTuningFrom(const Attrib::Gen::physics_speed_conservation& a) {
    SpeedConservationTuning r;
    std::memset(&r, 0, sizeof(r));  // padding too: records are compared word by word
    r.mSpeedDecreaseGain = float(a.SpeedDecreaseGain());
    r.mSpeedIncreaseGain = float(a.SpeedIncreaseGain());
    r.mSlopeAcceleration = float(a.SlopeAcceleration());
    r.mMaxSlopeAcceleration = float(a.MaxSlopeAcceleration());
    r.mCoffinAcceleration = float(a.CoffinAcceleration());
    return r;
}
AITuning AITuningFrom(const Attrib::Gen::physics_ai& a) {
    AITuning r;
    std::memset(&r, 0, sizeof(r));  // padding too: records are compared word by word
    r.mAIPositionFraction = float(a.AIPositionFraction());
    r.mAIPositionMaxStep = float(a.AIPositionMaxStep());
    r.mAIVelocityFraction = float(a.AIVelocityFraction());
    r.mAIVelocityMaxStep = float(a.AIVelocityMaxStep());
    r.mAIHeadingMaxTurn = float(a.AIHeadingMaxTurn());
    r.mAIHeadingGain = float(a.AIHeadingGain());
    return r;
}

// A class the vault lacks keeps our values.
template <typename Accessor, typename Record, typename Read> Record ReadOrOurs(const Record& ours, Read read) {
    const Accessor a(kDefaultCollectionKey, 0);
    return a.GetCollectionPtr() ? read(a) : ours;
}

}  // namespace

const SkateboardTuning& DefaultSkateboardTuning() { return kSkateboard; }

SkateboardTuning SkateboardTuningFromAttributes() {
    using namespace Attrib::Gen;
    SkateboardTuning t = kSkateboard;
    t.mDeck = ReadOrOurs<physicsdeck>(kSkateboard.mDeck, DeckTuningFrom);
    t.mWheels = ReadOrOurs<physicswheels>(kSkateboard.mWheels, WheelTuningFrom);
    t.mTrucks = ReadOrOurs<physicstrucks>(kSkateboard.mTrucks, TruckTuningFrom);
    t.mTruckDrives = ReadOrOurs<physicstrucks_drives>(kSkateboard.mTruckDrives, TruckDriveTuningFrom);
    t.mWorld = ReadOrOurs<physics_world>(kSkateboard.mWorld, WorldTuningFrom);
    t.mWipeout = ReadOrOurs<physics_wipeout>(kSkateboard.mWipeout, WipeoutBoardTuningFrom);
    t.mReckoning = ReadOrOurs<physics_reckoning>(kSkateboard.mReckoning, BoardReckoningTuningFrom);
    t.mAirStates = ReadOrOurs<physics_airstates>(kSkateboard.mAirStates, AirStatesBoardTuningFrom);
    t.mBrakes = ReadOrOurs<physics_brakes>(kSkateboard.mBrakes, BrakeTuningFrom);
    t.mPush = ReadOrOurs<physics_push>(kSkateboard.mPush, PushTuningFrom);
    t.mCollision = ReadOrOurs<physics_collision>(kSkateboard.mCollision, CollisionPushTuningFrom);
    t.mSteering = ReadOrOurs<physics_steering>(kSkateboard.mSteering, SteeringTuningFrom);
    t.mManual = ReadOrOurs<physics_manual>(kSkateboard.mManual, ManualTuningFrom);
    t.mSlide = ReadOrOurs<physics_slide>(kSkateboard.mSlide, SlideTuningFrom);
    t.mFriction = ReadOrOurs<physics_friction>(kSkateboard.mFriction, FrictionTuningFrom);
    t.mHeading = ReadOrOurs<physics_heading>(kSkateboard.mHeading, HeadingTuningFrom);
    t.mFeet = ReadOrOurs<physics_feet>(kSkateboard.mFeet, FeetTuningFrom);
    t.mTrajectory = ReadOrOurs<physics_trajectory>(kSkateboard.mTrajectory, WallProbeTuningFrom);
    t.mPumping = ReadOrOurs<physics_pumping>(kSkateboard.mPumping, PumpForceTuningFrom);
    t.mJump = ReadOrOurs<physics_jump>(kSkateboard.mJump, JumpTuningFrom);
    t.mSpeedConservation = ReadOrOurs<physics_speed_conservation>(kSkateboard.mSpeedConservation, SpeedConservationTuningFrom);
    t.mAI = ReadOrOurs<physics_ai>(kSkateboard.mAI, AITuningFrom);
    const physics world(kDefaultCollectionKey, 0);
    if (world.GetCollectionPtr()) t.mGravityY = float(world.gravity().y);
    return t;
}

const SurfaceBoardTuning& DefaultSurfaceBoardTuning(tPhysicsSurfaceType rideAs) {
    const int32_t i = int32_t(rideAs);
    return kSurfaces[i >= 1 && i <= 5 ? i : 1];
}

SurfaceBoardTuning SurfaceBoardTuningOf(const Attrib::Gen::physics_surfaces* surface) {
    if (!surface || !surface->GetCollectionPtr()) return kSurfaces[1];
    const Attrib::Gen::physics_surfaces& a = *surface;
    return {
        .mSurfaceBrakeScale = float(a.SurfaceBrakeScale()),
        .mPowerSlideGraph = TuningCurveOf<8>(a.PowerSlideGraph()),
        .mSurfaceGripTime = float(a.SurfaceGripTime()),
        .mSurfaceSlideFriction = float(a.SurfaceSlideFriction()),
        .mSurfaceStraightenStrength = float(a.SurfaceStraightenStrength()),
        .mSpeedTolerance = float(a.SpeedTolerance()),
        .mRollingResistanceGraph = TuningCurveOf<8>(a.RollingResistanceGraph()),
    };
}

}  // namespace Vyk::Physics
