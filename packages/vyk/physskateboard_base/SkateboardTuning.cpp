#include "physskateboard_base/SkateboardTuning.h"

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
    .mUseWheelDrives = true,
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
    .mAntiFlipPitchGraph = TuningLine<8>(0.0f, 1.0f, 0.0f, 0.05f),
    .mAntiFlipRollGraph = TuningLine<8>(0.0f, 1.0f, 0.0f, 0.05f),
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
    .mJumpMinHeight = 0.2f,
    .mJumpLowHeightMax = 0.5f,
    .mJumpHighHeightMax = 1.0f,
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
    // default
    {
        .mSurfaceBrakeScale = 1.0f,
        .mPowerSlideGraph = TuningLine<8>(0.0f, 10.0f, -3.0f, -6.0f),
        .mSurfaceGripTime = 0.3f,
        .mSurfaceSlideFriction = 60.0f,
        .mSurfaceStraightenStrength = 0.05f,
        .mSpeedTolerance = 1.0f,
        .mRollingResistanceGraph = TuningLine<8>(0.0f, 10.0f, 0.4f, 0.6f),
    },
    // smooth
    {
        .mSurfaceBrakeScale = 1.0f,
        .mPowerSlideGraph = TuningLine<8>(0.0f, 10.0f, -3.0f, -6.0f),
        .mSurfaceGripTime = 0.3f,
        .mSurfaceSlideFriction = 60.0f,
        .mSurfaceStraightenStrength = 0.05f,
        .mSpeedTolerance = 1.0f,
        .mRollingResistanceGraph = TuningLine<8>(0.0f, 10.0f, 0.4f, 0.6f),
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
    return {
        .mForceHeightOffset = float(a.ForceHeightOffset()),
        .mHardDrives = bool(a.HardDrives()),
        .mDeckWidth = float(a.DeckWidth()),
        .mDeckThickness = float(a.DeckThickness()),
        .mDeckBoxLength = float(a.DeckBoxLength()),
        .mKickLength = float(a.KickLength()),
        .mDeckEndAngle = float(a.DeckEndAngle()),
        .mDeckTailEndAngle = float(a.DeckTailEndAngle()),
        .mKickTriangleCount = int32_t(a.KickTriangleCount()),
        .mDeckEdgeCollision = bool(a.DeckEdgeCollision()),
        .mDeckCollision = bool(a.DeckCollision()),
        .mDeckStaticFriction = float(a.DeckStaticFriction()),
        .mDeckDynamicFriction = float(a.DeckDynamicFriction()),
        .mDeckRestitution = float(a.DeckRestitution()),
        .mDeckMass = float(a.DeckMass()),
        .mDeckAngularDrag = float(a.DeckAngularDrag()),
    };
}
WheelTuning WheelTuningFrom(const Attrib::Gen::physicswheels& a) {
    return {
        .mWheelOffsetX = float(a.WheelOffsetX()),
        .mWheelSwingVelocityLimit = float(a.WheelSwingVelocityLimit()),
        .mWheelStaticFriction = float(a.WheelStaticFriction()),
        .mWheelDynamicFriction = float(a.WheelDynamicFriction()),
        .mWheelRestitution = float(a.WheelRestitution()),
        .mWheelRadius = float(a.WheelRadius()),
        .mWheelWidth = float(a.WheelWidth()),
        .mWheelMass = float(a.WheelMass()),
        .mUseWheelDrives = bool(a.UseWheelDrives()),
        .mPowerSlideHardnessBlend = float(a.PowerSlideHardnessBlend()),
        .mSlideFrictionHardnessBlend = float(a.SlideFrictionHardnessBlend()),
        .mStraightenHardnessBlend = float(a.StraightenHardnessBlend()),
    };
}
TruckTuning TruckTuningFrom(const Attrib::Gen::physicstrucks& a) {
    return {
        .mUseTruckLinearDrives = bool(a.UseTruckLinearDrives()),
        .mNoseTruckOffset = float(a.NoseTruckOffset()),
        .mTailTruckOffset = float(a.TailTruckOffset()),
        .mTruckOffsetY = float(a.TruckOffsetY()),
        .mTruckTwistVelocityLimit = float(a.TruckTwistVelocityLimit()),
        .mTruckTwistLimit = float(a.TruckTwistLimit()),
        .mKingpinAngle = float(a.KingpinAngle()),
        .mTruckStaticFriction = float(a.TruckStaticFriction()),
        .mTruckDynamicFriction = float(a.TruckDynamicFriction()),
        .mTruckRestitution = float(a.TruckRestitution()),
        .mTruckMass = float(a.TruckMass()),
        .mTruckCollisionEnabled = bool(a.TruckCollisionEnabled()),
        .mTruckRadiusScale = float(a.TruckRadiusScale()),
        .mTruckLengthScale = float(a.TruckLengthScale()),
        .mUseTruckJoints = bool(a.UseTruckJoints()),
    };
}
TruckDriveTuning TruckDriveTuningFrom(const Attrib::Gen::physicstrucks_drives& a) {
    return {
        .mTruckSteerSpring = float(a.TruckSteerSpring()),
        .mTruckSteerSpeedDamping = float(a.TruckSteerSpeedDamping()),
        .mTruckSteerDamping = float(a.TruckSteerDamping()),
        .mTruckSteerStrength = float(a.TruckSteerStrength()),
        .mTruckForceTurnSpring = float(a.TruckForceTurnSpring()),
        .mTruckForceTurnDamping = float(a.TruckForceTurnDamping()),
        .mTruckForceTurnStrength = float(a.TruckForceTurnStrength()),
    };
}
WorldTuning WorldTuningFrom(const Attrib::Gen::physics_world& a) {
    return {
        .mMassScale = float(a.MassScale()),
    };
}
WipeoutBoardTuning WipeoutBoardTuningFrom(const Attrib::Gen::physics_wipeout& a) {
    return {
        .mWipeoutBoardFriction = float(a.WipeoutBoardFriction()),
        .mWipeoutBoardRestitution = float(a.WipeoutBoardRestitution()),
    };
}
BoardReckoningTuning BoardReckoningTuningFrom(const Attrib::Gen::physics_reckoning& a) {
    return {
        .mUpVectorDynamicSpring = float(a.UpVectorDynamicSpring()),
        .mUpVectorDynamicDamping = float(a.UpVectorDynamicDamping()),
        .mUpVectorDynamicSpeedScale = float(a.UpVectorDynamicSpeedScale()),
        .mUpVectorDynamicStepGraph = TuningCurveOf<8>(a.UpVectorDynamicStepGraph()),
        .mUpVectorDynamicMaxStep = float(a.UpVectorDynamicMaxStep()),
        .mGroundNormalMaxAngle = float(a.GroundNormalMaxAngle()),
    };
}
AirStatesBoardTuning AirStatesBoardTuningFrom(const Attrib::Gen::physics_airstates& a) {
    return {
        .mBoardErrorBlendGraph = TuningCurveOf<8>(a.BoardErrorBlendGraph()),
        .mGroundBoardErrorBlendGraph = TuningCurveOf<8>(a.GroundBoardErrorBlendGraph()),
    };
}
BrakeTuning BrakeTuningFrom(const Attrib::Gen::physics_brakes& a) {
    return {
        .mManualBrakeForce = float(a.ManualBrakeForce()),
        .mFootBrakeForce = float(a.FootBrakeForce()),
        .mBrakeMinSpeed = float(a.BrakeMinSpeed()),
        .mBalanceStopMaxSpeed = float(a.BalanceStopMaxSpeed()),
        .mBalanceStopMinGroundY = float(a.BalanceStopMinGroundY()),
        .mBalanceStopDrag = float(a.BalanceStopDrag()),
    };
}
PushTuning PushTuningFrom(const Attrib::Gen::physics_push& a) {
    return {
        .mPushBySlopeGraph = TuningCurveOf<8>(a.PushBySlopeGraph()),
        .mPushStrength = float(a.PushStrength()),
        .mPushMaxSpeed = float(a.PushMaxSpeed()),
    };
}
CollisionPushTuning CollisionPushTuningFrom(const Attrib::Gen::physics_collision& a) {
    return {
        .mCollisionMaxVelocityChange = float(a.CollisionMaxVelocityChange()),
        .mCollisionForceHeight = float(a.CollisionForceHeight()),
        .mCollisionPushSpeed = float(a.CollisionPushSpeed()),
        .mCollisionResponse = float(a.CollisionResponse()),
        .mCollisionTurnGraph = TuningCurveOf<8>(a.CollisionTurnGraph()),
    };
}
SteeringTuning SteeringTuningFrom(const Attrib::Gen::physics_steering& a) {
    return {
        .mSteerBySpeedGraph = TuningCurveOf<8>(a.SteerBySpeedGraph()),
        .mSteerByTurnGraph = TuningCurveOf<8>(a.SteerByTurnGraph()),
        .mSteerSpeedRange = float(a.SteerSpeedRange()),
        .mTruckTightnessFactor = float(a.TruckTightnessFactor()),
        .mHardTurnFactor = float(a.HardTurnFactor()),
        .mSteerTiltScale = float(a.SteerTiltScale()),
        .mTurnSmoothing = float(a.TurnSmoothing()),
        .mPushSteerMinScale = float(a.PushSteerMinScale()),
        .mPushSteerFadeRate = float(a.PushSteerFadeRate()),
        .mPushSteerRecoverRate = float(a.PushSteerRecoverRate()),
        .mDeckTiltSmoothing = float(a.DeckTiltSmoothing()),
    };
}
ManualTuning ManualTuningFrom(const Attrib::Gen::physics_manual& a) {
    return {
        .mManualSteerScale = float(a.ManualSteerScale()),
        .mManualSpinGraph = TuningCurveOf<8>(a.ManualSpinGraph()),
        .mManualSpinOnWheelsScale = float(a.ManualSpinOnWheelsScale()),
        .mManualSpinSmoothing = float(a.ManualSpinSmoothing()),
        .mManualSpeedChange = float(a.ManualSpeedChange()),
        .mManualSpinMaxDeckSpeed = float(a.ManualSpinMaxDeckSpeed()),
        .mManualSpinSlowdownMaxDeckSpeed = float(a.ManualSpinSlowdownMaxDeckSpeed()),
        .mManualGainP = float(a.ManualGainP()),
        .mManualGainI = float(a.ManualGainI()),
        .mManualGainD = float(a.ManualGainD()),
        .mManualSlideGainP = float(a.ManualSlideGainP()),
        .mManualSlideGainI = float(a.ManualSlideGainI()),
        .mManualSlideGainD = float(a.ManualSlideGainD()),
        .mManualBalanceAngle = float(a.ManualBalanceAngle()),
        .mManualMaxError = float(a.ManualMaxError()),
        .mManualMaxDerivative = float(a.ManualMaxDerivative()),
        .mManualInitialTorqueScale = float(a.ManualInitialTorqueScale()),
        .mManualWobbleAmplitude = float(a.ManualWobbleAmplitude()),
        .mManualWobbleFrequency = float(a.ManualWobbleFrequency()),
        .mManualWobbleBySpeedGraph = TuningCurveOf<8>(a.ManualWobbleBySpeedGraph()),
        .mManualDeckDeltaScale = float(a.ManualDeckDeltaScale()),
        .mManualOffWheelsTorqueDecay = float(a.ManualOffWheelsTorqueDecay()),
        .mManualOffWheelsOutputScale = float(a.ManualOffWheelsOutputScale()),
    };
}
SlideTuning SlideTuningFrom(const Attrib::Gen::physics_slide& a) {
    return {
        .mPowerSlideForceHeight = float(a.PowerSlideForceHeight()),
    };
}
FrictionTuning FrictionTuningFrom(const Attrib::Gen::physics_friction& a) {
    return {
        .mSlideFrictionBySlopeGraph = TuningCurveOf<16>(a.SlideFrictionBySlopeGraph()),
        .mSlideFrictionBySpeedGraph = TuningCurveOf<8>(a.SlideFrictionBySpeedGraph()),
        .mIdleDecelerationGraph = TuningCurveOf<8>(a.IdleDecelerationGraph()),
        .mIdleTime = float(a.IdleTime()),
        .mManualDecelerationGraph = TuningCurveOf<8>(a.ManualDecelerationGraph()),
    };
}
HeadingTuning HeadingTuningFrom(const Attrib::Gen::physics_heading& a) {
    return {
        .mStraightenOutGraph = TuningCurveOf<16>(a.StraightenOutGraph()),
        .mSlideFrictionByTimeGraph = TuningCurveOf<16>(a.SlideFrictionByTimeGraph()),
        .mYawRateTurnGraph = TuningCurveOf<8>(a.YawRateTurnGraph()),
        .mDownhillBySpeedGraph = TuningCurveOf<8>(a.DownhillBySpeedGraph()),
        .mDownhillBySlopeGraph = TuningCurveOf<8>(a.DownhillBySlopeGraph()),
        .mTurnHeadingScale = float(a.TurnHeadingScale()),
        .mStraightenTurnRange = float(a.StraightenTurnRange()),
        .mHeadingSpeedRange = float(a.HeadingSpeedRange()),
        .mDownhillHeadingScale = float(a.DownhillHeadingScale()),
    };
}
FeetTuning FeetTuningFrom(const Attrib::Gen::physics_feet& a) {
    return {
        .mFootDownforceSpeedScale = float(a.FootDownforceSpeedScale()),
        .mFootDownforceLanding = float(a.FootDownforceLanding()),
        .mFootLandingTime = float(a.FootLandingTime()),
        .mFootPositionZ = float(a.FootPositionZ()),
        .mAbsorptionForceScale = float(a.AbsorptionForceScale()),
        .mRearFootAbsorptionScale = float(a.RearFootAbsorptionScale()),
        .mAntiFlipPitchGraph = TuningCurveOf<8>(a.AntiFlipPitchGraph()),
        .mAntiFlipRollGraph = TuningCurveOf<8>(a.AntiFlipRollGraph()),
        .mWallRideGravityGraph = TuningCurveOf<8>(a.WallRideGravityGraph()),
        .mWallMaxNormalY = float(a.WallMaxNormalY()),
        .mWallGroundMaxDot = float(a.WallGroundMaxDot()),
        .mWallRideMinTime = float(a.WallRideMinTime()),
        .mWallExitVelocityLookahead = float(a.WallExitVelocityLookahead()),
        .mWallExitMaxDistance = float(a.WallExitMaxDistance()),
        .mWallRideMaxTime = float(a.WallRideMaxTime()),
        .mWallExitFallScale = float(a.WallExitFallScale()),
        .mWallExitPushOff = float(a.WallExitPushOff()),
    };
}
WallProbeTuning WallProbeTuningFrom(const Attrib::Gen::physics_trajectory& a) {
    return {
        .mWallRideProbeOffset = float(a.WallRideProbeOffset()),
    };
}
PumpForceTuning PumpForceTuningFrom(const Attrib::Gen::physics_pumping& a) {
    return {
        .mPumpForceEnabled = bool(a.PumpForceEnabled()),
    };
}
JumpTuning JumpTuningFrom(const Attrib::Gen::physics_jump& a) {
    return {
        .mJumpSlopeGraph = TuningCurveOf<16>(a.JumpSlopeGraph()),
        .mUseJumpSlopeGraph = bool(a.UseJumpSlopeGraph()),
        .mJumpMinSlopeFactor = float(a.JumpMinSlopeFactor()),
        .mJumpVerticalBoostGraph = TuningCurveOf<8>(a.JumpVerticalBoostGraph()),
        .mJumpMaxVerticalBoost = float(a.JumpMaxVerticalBoost()),
        .mJumpRedirectGraph = TuningCurveOf<8>(a.JumpRedirectGraph()),
        .mJumpLowHeightGraph = TuningCurveOf<8>(a.JumpLowHeightGraph()),
        .mJumpHighHeightGraph = TuningCurveOf<8>(a.JumpHighHeightGraph()),
        .mJumpSpeedRange = float(a.JumpSpeedRange()),
        .mJumpMinHeight = float(a.JumpMinHeight()),
        .mJumpLowHeightMax = float(a.JumpLowHeightMax()),
        .mJumpHighHeightMax = float(a.JumpHighHeightMax()),
        .mJumpAdjustXScale = float(a.JumpAdjustXScale()),
        .mJumpAdjustZScale = float(a.JumpAdjustZScale()),
        .mDeckVolumeDisableFrames = int32_t(a.DeckVolumeDisableFrames()),
    };
}
SpeedConservationTuning SpeedConservationTuningFrom(const Attrib::Gen::physics_speed_conservation& a) {
    return {
        .mSpeedDecreaseGain = float(a.SpeedDecreaseGain()),
        .mSpeedIncreaseGain = float(a.SpeedIncreaseGain()),
        .mSlopeAcceleration = float(a.SlopeAcceleration()),
        .mMaxSlopeAcceleration = float(a.MaxSlopeAcceleration()),
        .mCoffinAcceleration = float(a.CoffinAcceleration()),
    };
}
AITuning AITuningFrom(const Attrib::Gen::physics_ai& a) {
    return {
        .mAIPositionFraction = float(a.AIPositionFraction()),
        .mAIPositionMaxStep = float(a.AIPositionMaxStep()),
        .mAIVelocityFraction = float(a.AIVelocityFraction()),
        .mAIVelocityMaxStep = float(a.AIVelocityMaxStep()),
        .mAIHeadingMaxTurn = float(a.AIHeadingMaxTurn()),
        .mAIHeadingGain = float(a.AIHeadingGain()),
    };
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
