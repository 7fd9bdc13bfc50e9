#pragma once
// A shot: where the camera arm points (heading and elevation from a compass north, length), what
// the camera frames (weights of the subject's reference points), its lens and look offsets, how
// smoothly it moves and its options. A new shot is the default one: a 2 m arm behind the skater's
// direction of travel, looking at the board.

#include <cstdint>

#include "duvi/Types.h"
#include "ztmath/Quaternion.h"

namespace Duvi {

enum ShotTypeID : uint32_t { ST_NORMAL = 0, ST_BLENDED = 1 };
enum TransitionTimeType : uint32_t { SECONDS = 0, TICKS = 1, SPEED = 2 };
enum CompassNorthID : uint32_t {
    CN_SUBJECT_VELOCITY = 0,
    CN_UPHILL = 1,
    CN_LOCKED = 2,
    CN_OFFBOARD = 3,
    CN_TRAJECTORY = 4,
    NUM_COMPASS_NORTH_IDS = 5
};

struct Shot {
    using Quaternion = zt::math::fpu::QuaternionTemplate<float>;

    char mName[32] = "";
    Shot* mBlendShots[3] = {};
    ShotTypeID mShotType = ST_NORMAL;
    float mTransitionTime = 0.5f;
    TransitionTimeType mTransitionTimeUnits = SECONDS;
    float mPositionDistance = 2.0f;    // m
    float mFramingLensLength = 12.0f;  // mm on 35 mm film
    float mSmoothingDirection = 0.8f, mSmoothingElevation = 0.8f, mSmoothingYaw = 0.8f, mSmoothingPitch = 0.8f;
    float mReferenceWeightHead = 0.0f, mReferenceWeightHips = 0.0f, mReferenceWeightGrind = 0.0f,
          mReferenceWeightCOM = 0.0f, mReferenceWeightBoard = 1.0f, mReferenceWeightTrajectory = 0.0f,
          mReferenceWeightAnchor = 0.0f;
    float mReferenceBoardOffset = 0.0f;  // along the subject's up
    float mPositionHeading = 3.14159274f, mPositionElevation = 0.0f;  // radians, from the compass north
    float mFramingRoll = 0.0f, mFramingYaw = 0.0f, mFramingPitch = 0.0f;
    uint8_t mOptionFollowSubjectInAir = 1;
    uint8_t mOptionMirrorForStance = 1;
    uint8_t mOptionSnapToReferencePoint = 0;
    uint8_t mOptionUsePreviousShot = 0;
    uint8_t mOptionUseDropPredictor = 0;
    float mFXBlurShot = 1.0f, mFXBlurTransition = 1.0f;
    float mFXSubjectOpacity = 1.0f;
    CollisionHint mOptionCollisionType = FULL_COLLISION;
    uint32_t mOptionAnchor = 0;  // the subject's anchor the arm pivots on
    CompassNorthID mOptionCompassNorth = CN_SUBJECT_VELOCITY;
    char mBlendShot1[32] = "", mBlendShot2[32] = "", mBlendShot3[32] = "";
    float mBlendPoint1 = 0.0f, mBlendPoint2 = 0.0f, mBlendPoint3 = 0.0f;
    float mBlendValue = 0.0f;
    uint32_t mBlendType = 0;
    float mSmoothingBlendValue = 0.0f;
    float mWorldHeading = 0.0f;
    Quaternion mWorldArmOrientation{0.0f, 0.0f, 0.0f, 1.0f};
    Quaternion mWorldCameraOrientation{0.0f, 0.0f, 0.0f, 1.0f};
};

}  // namespace Duvi
