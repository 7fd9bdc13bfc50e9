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

enum InterpolationStyle : uint32_t { IS_DURATION = 0, IS_INSTANT = 1, IS_NONE = 2 };

// The live value a blended shot mixes its children by.
enum BlendTypeID : uint32_t {
    BT_STATIC = 0,
    BT_SPEED = 1,
    BT_ACCELERATION = 2,
    BT_TURNING = 3,
    BT_HEIGHT = 4,
    BT_TRAJECTORY = 5,
    BT_INCLINE = 6,
    BT_ARM_LENGTH = 7,
    BT_TRAJECTORY_WARPED = 8,
    BT_INCLINE_ABS = 9,
    BT_INCLINE_LANDING_ABS = 10,
    BT_ANIMATION_TURN = 11,
    BT_ANIMATION_TARGET_LEAN = 12,
    BT_ANIMATION_INPUT_LEAN = 13,
    BT_UPCOMING_GRIND_TIME = 14,
    BT_FRONTSIDE_ANGLE = 15,
    BT_TRAJECTORY_DURATION = 16,
    BT_LOOKSTICK_X = 17,
    BT_LOOKSTICK_Y = 18,
    BT_LOOKSTICK_HEADING = 19,
    BT_GRIND_INCLINE = 20,
    BT_PAINTED_REGION_VALUE = 21,
    NUM_BLEND_TYPES = 22
};

struct Shot {
    static constexpr uint32_t kNameSize = 32;  // 31 characters and the terminator

    // Null clears the child's name; a longer name is cut to 31 characters.
    void SetBlendShot1(const char* name) { SetName(mBlendShot1, name); }
    void SetBlendShot2(const char* name) { SetName(mBlendShot2, name); }
    void SetBlendShot3(const char* name) { SetName(mBlendShot3, name); }
    static void SetName(char (&to)[kNameSize], const char* name) {
        uint32_t n = 0;
        if (name)
            for (; n + 1 < kNameSize && name[n]; ++n) to[n] = name[n];
        to[n] = '\0';
    }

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
    BlendTypeID mBlendType = BT_STATIC;
    float mSmoothingBlendValue = 0.0f;
    float mWorldHeading = 0.0f;
    Quaternion mWorldArmOrientation{0.0f, 0.0f, 0.0f, 1.0f};
    Quaternion mWorldCameraOrientation{0.0f, 0.0f, 0.0f, 1.0f};
};

}  // namespace Duvi
