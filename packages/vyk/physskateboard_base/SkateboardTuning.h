#pragma once
// The board's tuning: one plain record per attribute class, copied when the board is built (the
// surface values are read from the surface being ridden). Each class reads its "default"
// collection when the vault has it and our own values (docs/physics-tuning.md) otherwise.

#include <cstdint>

#include "physout/PhysOutTuning.h"
#include "phystypes/PhysicsStates.h"

namespace Attrib::Gen {
class physics_surfaces;
}

namespace Vyk::Physics {

struct DeckTuning {  // physicsdeck
    float mForceHeightOffset;               // added to y of every queued force point (m)
    bool mHardDrives;                       // drives use hard parameters
    float mDeckWidth;                       // m
    float mDeckThickness;                   // m
    float mDeckBoxLength;                   // flat part (m)
    float mKickLength;                      // kicked ends beyond the flat part (m)
    float mDeckEndAngle;                    // nose kick (degrees)
    float mDeckTailEndAngle;                // tail kick (degrees)
    int32_t mKickTriangleCount;             // triangles per end fan (1-8)
    bool mDeckEdgeCollision;                // edge capsules collide
    bool mDeckCollision;                    // box and fans collide
    float mDeckStaticFriction;
    float mDeckDynamicFriction;
    float mDeckRestitution;
    float mDeckMass;                        // kg
    float mDeckAngularDrag;                 // per step
};
struct WheelTuning {  // physicswheels
    float mWheelOffsetX;                    // wheel from truck centre along the axle (m)
    float mWheelSwingVelocityLimit;         // degrees per step: faster than about 1.7 m/s the wheels slide
    float mWheelStaticFriction;             // low: side grip comes from the slide friction force
    float mWheelDynamicFriction;
    float mWheelRestitution;
    float mWheelRadius;                     // m
    float mWheelWidth;                      // m; 0 gives spheres
    float mWheelMass;                       // kg
    bool mUseWheelDrives;
    float mPowerSlideHardnessBlend;
    float mSlideFrictionHardnessBlend;
    float mStraightenHardnessBlend;
};
struct TruckTuning {  // physicstrucks
    bool mUseTruckLinearDrives;
    float mNoseTruckOffset;                 // truck centre beyond the flat deck end (m)
    float mTailTruckOffset;                 // m
    float mTruckOffsetY;                    // truck and wheel centres in deck space (m)
    float mTruckTwistVelocityLimit;         // degrees per step
    float mTruckTwistLimit;                 // degrees
    float mKingpinAngle;                    // degrees
    float mTruckStaticFriction;
    float mTruckDynamicFriction;
    float mTruckRestitution;
    float mTruckMass;                       // kg
    bool mTruckCollisionEnabled;
    float mTruckRadiusScale;                // capsule radius = scale x WheelRadius / 2
    float mTruckLengthScale;                // half-length = scale x WheelOffsetX / 2
    bool mUseTruckJoints;
};
struct TruckDriveTuning {  // physicstrucks_drives
    float mTruckSteerSpring;
    float mTruckSteerSpeedDamping;
    float mTruckSteerDamping;
    float mTruckSteerStrength;              // x 3600
    float mTruckForceTurnSpring;            // x 60
    float mTruckForceTurnDamping;
    float mTruckForceTurnStrength;          // x 3600
};
struct WorldTuning {  // physics_world
    float mMassScale;                       // multiplies every part mass
};
struct WipeoutBoardTuning {  // physics_wipeout
    float mWipeoutBoardFriction;
    float mWipeoutBoardRestitution;
};
struct BoardReckoningTuning {  // physics_reckoning
    float mUpVectorDynamicSpring;           // share of the distance to the target per step
    float mUpVectorDynamicDamping;          // rate kept per step
    float mUpVectorDynamicSpeedScale;       // divides the surface speed (m/s)
    TuningCurve<8> mUpVectorDynamicStepGraph; // step limit factor by scaled speed
    float mUpVectorDynamicMaxStep;          // rate change at graph value 1
    float mGroundNormalMaxAngle;            // degrees
};
struct AirStatesBoardTuning {  // physics_airstates
    TuningCurve<8> mBoardErrorBlendGraph;   // blend per call by error angle (rad)
    TuningCurve<8> mGroundBoardErrorBlendGraph; // the same on the ground
};
struct BrakeTuning {  // physics_brakes
    float mManualBrakeForce;                // N
    float mFootBrakeForce;                  // N per unit of foot-brake input
    float mBrakeMinSpeed;                   // m/s
    float mBalanceStopMaxSpeed;             // m/s
    float mBalanceStopMinGroundY;
    float mBalanceStopDrag;
};
struct PushTuning {  // physics_push
    TuningCurve<8> mPushBySlopeGraph;       // by slope (degrees)
    float mPushStrength;                    // largest speed gain per step (m/s)
    float mPushMaxSpeed;                    // m/s
};
struct CollisionPushTuning {  // physics_collision
    float mCollisionMaxVelocityChange;      // m/s
    float mCollisionForceHeight;            // m
    float mCollisionPushSpeed;              // m/s
    float mCollisionResponse;
    TuningCurve<8> mCollisionTurnGraph;     // turn (rad) by collision angle / pi
};
struct SteeringTuning {  // physics_steering
    TuningCurve<8> mSteerBySpeedGraph;      // by speed fraction
    TuningCurve<8> mSteerByTurnGraph;       // by |turn|
    float mSteerSpeedRange;                 // m/s
    float mTruckTightnessFactor;
    float mHardTurnFactor;
    float mSteerTiltScale;                  // rad
    float mTurnSmoothing;
    float mPushSteerMinScale;
    float mPushSteerFadeRate;               // per step
    float mPushSteerRecoverRate;            // per step
    float mDeckTiltSmoothing;               // weight of the new tilt
};
struct ManualTuning {  // physics_manual
    float mManualSteerScale;
    TuningCurve<8> mManualSpinGraph;        // degrees per second by deck speed
    float mManualSpinOnWheelsScale;
    float mManualSpinSmoothing;
    float mManualSpeedChange;               // m/s per squared spin input
    float mManualSpinMaxDeckSpeed;          // m/s
    float mManualSpinSlowdownMaxDeckSpeed;  // m/s
    float mManualGainP;
    float mManualGainI;
    float mManualGainD;
    float mManualSlideGainP;
    float mManualSlideGainI;
    float mManualSlideGainD;
    float mManualBalanceAngle;              // degrees
    float mManualMaxError;                  // rad
    float mManualMaxDerivative;
    float mManualInitialTorqueScale;
    float mManualWobbleAmplitude;           // rad
    float mManualWobbleFrequency;           // Hz
    TuningCurve<8> mManualWobbleBySpeedGraph; // by body speed
    float mManualDeckDeltaScale;
    float mManualOffWheelsTorqueDecay;
    float mManualOffWheelsOutputScale;
};
struct SlideTuning {  // physics_slide
    float mPowerSlideForceHeight;           // m
};
struct FrictionTuning {  // physics_friction
    TuningCurve<16> mSlideFrictionBySlopeGraph; // by slope fraction
    TuningCurve<8> mSlideFrictionBySpeedGraph; // by surface speed / 10
    TuningCurve<8> mIdleDecelerationGraph;  // m/s2 by surface speed
    float mIdleTime;                        // s
    TuningCurve<8> mManualDecelerationGraph; // m/s2 by surface speed
};
struct HeadingTuning {  // physics_heading
    TuningCurve<16> mStraightenOutGraph;    // by grip time fraction
    TuningCurve<16> mSlideFrictionByTimeGraph; // by grip time fraction
    TuningCurve<8> mYawRateTurnGraph;       // by yaw rate against the turn
    TuningCurve<8> mDownhillBySpeedGraph;   // by speed fraction
    TuningCurve<8> mDownhillBySlopeGraph;   // by slope fraction
    float mTurnHeadingScale;                // rad per step
    float mStraightenTurnRange;
    float mHeadingSpeedRange;               // m/s
    float mDownhillHeadingScale;            // rad per step
};
struct FeetTuning {  // physics_feet
    float mFootDownforceSpeedScale;
    float mFootDownforceLanding;            // N
    float mFootLandingTime;                 // s
    float mFootPositionZ;                   // m
    float mAbsorptionForceScale;
    float mRearFootAbsorptionScale;
    TuningCurve<8> mAntiFlipPitchGraph;     // rad by pitch fraction
    TuningCurve<8> mAntiFlipRollGraph;      // rad by roll fraction
    TuningCurve<8> mWallRideGravityGraph;   // share of gravity carried by time
    float mWallMaxNormalY;
    float mWallGroundMaxDot;
    float mWallRideMinTime;                 // s
    float mWallExitVelocityLookahead;       // s
    float mWallExitMaxDistance;             // m
    float mWallRideMaxTime;                 // s
    float mWallExitFallScale;
    float mWallExitPushOff;                 // m/s
};
struct WallProbeTuning {  // physics_trajectory
    float mWallRideProbeOffset;             // m along the wall normal
};
struct PumpForceTuning {  // physics_pumping
    bool mPumpForceEnabled;
};
struct JumpTuning {  // physics_jump
    TuningCurve<16> mJumpSlopeGraph;        // by slope fraction
    bool mUseJumpSlopeGraph;
    float mJumpMinSlopeFactor;
    TuningCurve<8> mJumpVerticalBoostGraph; // by jump-normal y
    float mJumpMaxVerticalBoost;            // m/s
    TuningCurve<8> mJumpRedirectGraph;      // by redirection angle / pi
    TuningCurve<8> mJumpLowHeightGraph;     // by surface-speed fraction
    TuningCurve<8> mJumpHighHeightGraph;    // by surface-speed fraction
    float mJumpSpeedRange;                  // m/s
    float mJumpMinHeight;                   // m
    float mJumpLowHeightMax;                // m
    float mJumpHighHeightMax;               // m
    float mJumpAdjustXScale;
    float mJumpAdjustZScale;
    int32_t mDeckVolumeDisableFrames;       // steps
};
struct SpeedConservationTuning {  // physics_speed_conservation
    float mSpeedDecreaseGain;
    float mSpeedIncreaseGain;
    float mSlopeAcceleration;               // m/s2 per unit of slope
    float mMaxSlopeAcceleration;            // m/s2
    float mCoffinAcceleration;              // m/s2
};
struct AITuning {  // physics_ai
    float mAIPositionFraction;
    float mAIPositionMaxStep;               // m
    float mAIVelocityFraction;
    float mAIVelocityMaxStep;               // m/s
    float mAIHeadingMaxTurn;                // degrees per step
    float mAIHeadingGain;
};
struct SurfaceBoardTuning {  // physics_surfaces
    float mSurfaceBrakeScale;
    TuningCurve<8> mPowerSlideGraph;        // by speed
    float mSurfaceGripTime;                 // s
    float mSurfaceSlideFriction;            // N per m/s of side velocity
    float mSurfaceStraightenStrength;
    float mSpeedTolerance;                  // m/s
    TuningCurve<8> mRollingResistanceGraph; // m/s2 by surface speed
};

// Everything the board, its body and its toolkit read, by class.
struct SkateboardTuning {
    DeckTuning mDeck;
    WheelTuning mWheels;
    TruckTuning mTrucks;
    TruckDriveTuning mTruckDrives;
    WorldTuning mWorld;
    WipeoutBoardTuning mWipeout;
    BoardReckoningTuning mReckoning;
    AirStatesBoardTuning mAirStates;
    BrakeTuning mBrakes;
    PushTuning mPush;
    CollisionPushTuning mCollision;
    SteeringTuning mSteering;
    ManualTuning mManual;
    SlideTuning mSlide;
    FrictionTuning mFriction;
    HeadingTuning mHeading;
    FeetTuning mFeet;
    WallProbeTuning mTrajectory;
    PumpForceTuning mPumping;
    JumpTuning mJump;
    SpeedConservationTuning mSpeedConservation;
    AITuning mAI;
    float mGravityY;  // physics: the y of the world's gravity
};

const SkateboardTuning& DefaultSkateboardTuning();
SkateboardTuning SkateboardTuningFromAttributes();  // each class's "default", or ours

// The five rideable surfaces in the order of the surface collections smooth, rough, slow,
// slippery, very slow; "default" rides as smooth.
const SurfaceBoardTuning& DefaultSurfaceBoardTuning(tPhysicsSurfaceType rideAs);
// The accessor's values, or smooth's when there is none or its collection is missing.
SurfaceBoardTuning SurfaceBoardTuningOf(const Attrib::Gen::physics_surfaces* surface);

}  // namespace Vyk::Physics
