#pragma once
// Enumerations and small records the physics output carries: sound surfaces, surface patterns,
// the named grinds, and the body's collision state.

#include <cstdint>

#include "ztcore/FastString.h"
#include "ztmath/Vector.h"

namespace Vyk::Physics {

// The sound surfaces, numbered from 0.
enum tAudioSurfaceType : int32_t {
    eAudioSurfaceType_Undefined = 0,
    eAudioSurfaceType_AsphaltSmooth,
    eAudioSurfaceType_AsphaltRough,
    eAudioSurfaceType_ConcretePolished,
    eAudioSurfaceType_ConcreteRough,
    eAudioSurfaceType_ConcreteAggregate,
    eAudioSurfaceType_WoodRamp,
    eAudioSurfaceType_Plywood,
    eAudioSurfaceType_Dirt,
    eAudioSurfaceType_Metal,
    eAudioSurfaceType_Grass,
    eAudioSurfaceType_MetalSolidRound1,
    eAudioSurfaceType_MetalSolidRound1Up,
    eAudioSurfaceType_MetalSolidRound2,
    eAudioSurfaceType_MetalSolidSquare1,
    eAudioSurfaceType_MetalSolidSquare2,
    eAudioSurfaceType_MetalHollowRound1,
    eAudioSurfaceType_MetalHollowRound1Dead,
    eAudioSurfaceType_MetalHollowRound1Dn,
    eAudioSurfaceType_MetalHollowRound2,
    eAudioSurfaceType_MetalHollowRound2Dead,
    eAudioSurfaceType_MetalHollowRound2Dn,
    eAudioSurfaceType_MetalHollowRound3,
    eAudioSurfaceType_MetalHollowRound4,
    eAudioSurfaceType_MetalHollowSquare1,
    eAudioSurfaceType_MetalHollowSquare2,
    eAudioSurfaceType_MetalHollowSquare3,
    eAudioSurfaceType_MetalHollowSquare3Dead,
    eAudioSurfaceType_MetalHollowSquare4,
    eAudioSurfaceType_MetalHollow1,
    eAudioSurfaceType_MetalHollow2,
    eAudioSurfaceType_MetalSheet,
    eAudioSurfaceType_MetalComplex1,
    eAudioSurfaceType_MetalComplex2,
    eAudioSurfaceType_MetalComplex3,
    eAudioSurfaceType_MetalComplex4,
    eAudioSurfaceType_MetalComplex5,
    eAudioSurfaceType_MetalComplex6,
    eAudioSurfaceType_MetalComplex7,
    eAudioSurfaceType_MetalComplex8,
    eAudioSurfaceType_MetalComplexDebris,
    eAudioSurfaceType_Wood1,
    eAudioSurfaceType_Wood1Up,
    eAudioSurfaceType_Wood2,
    eAudioSurfaceType_Wood3,
    eAudioSurfaceType_Wood3Up,
    eAudioSurfaceType_Wood4,
    eAudioSurfaceType_Plastic1,
    eAudioSurfaceType_Plastic2,
    eAudioSurfaceType_Plastic3,
    eAudioSurfaceType_Plastic4,
    eAudioSurfaceType_GlassThickLarge,
    eAudioSurfaceType_GlassThinSmall,
    eAudioSurfaceType_ConcreteCurb,
    eAudioSurfaceType_ConcreteBench,
    eAudioSurfaceType_Leaves,
    eAudioSurfaceType_Bush,
    eAudioSurfaceType_Pottery,
    eAudioSurfaceType_Paper,
    eAudioSurfaceType_Cardboard,
    eAudioSurfaceType_GarbageBag,
    eAudioSurfaceType_GarbageSpill,
    eAudioSurfaceType_Bottle,
    eAudioSurfaceType_TileCeramic,
    eAudioSurfaceType_MarbleOrSlate,
    eAudioSurfaceType_BrickSmooth,
    eAudioSurfaceType_BrickCoarse,
    eAudioSurfaceType_ManholeMetal,
    eAudioSurfaceType_MetalGrateSewer,
    eAudioSurfaceType_MetalGratePlanter,
    eAudioSurfaceType_DeepSnow,
    eAudioSurfaceType_PackedSnow,
    eAudioSurfaceType_Vaz,
    kAudioSurfaceTypeCount
};
static_assert(kAudioSurfaceTypeCount == 73);

enum tSurfacePatternType : int32_t {
    eSurfacePatternType_None = 0,
    eSurfacePatternType_SpiderCrack,
    eSurfacePatternType_Square2x2,
    eSurfacePatternType_Square4x4,
    eSurfacePatternType_Square8x8,
    eSurfacePatternType_Square12x12,
    eSurfacePatternType_Square24x24,
    eSurfacePatternType_IrregularSmall,
    eSurfacePatternType_IrregularMedium,
    eSurfacePatternType_IrregularLarge,
    eSurfacePatternType_Slats,
    eSurfacePatternType_Sidewalk,
    eSurfacePatternType_BrickTileRandomSize,
    eSurfacePatternType_MiniTile,
    eSurfacePatternType_Special1,
    eSurfacePatternType_Special2,
    kSurfacePatternTypeCount
};
static_assert(kSurfacePatternTypeCount == 16);

// The named grinds: frontside 1 to 16, backside 17 to 32 in the same order.
enum eSkatingGrindType : int32_t {
    INVALID = 0,
    FS_LIP, FS_BOARD, FS_50_50, FS_NOSESLIDE, FS_TAILSLIDE, FS_NOSEGRIND, FS_5_O, FS_SALAD,
    FS_SMITH, FS_FEEBLE, FS_WILLY, FS_OVERWILLY, FS_NOSEBLUNT, FS_BLUNT, FS_CROOK, FS_OVERCROOK,
    BS_LIP, BS_BOARD, BS_50_50, BS_NOSESLIDE, BS_TAILSLIDE, BS_NOSEGRIND, BS_5_O, BS_SALAD,
    BS_SMITH, BS_FEEBLE, BS_WILLY, BS_OVERWILLY, BS_NOSEBLUNT, BS_BLUNT, BS_CROOK, BS_OVERCROOK,
    NUM_SKATING_GRIND_TYPES
};
static_assert(BS_LIP == 17 && NUM_SKATING_GRIND_TYPES == 33);

enum eSkeletonDamageLevel : int32_t {
    eDAMAGELEVEL_FINE = 0,
    eDAMAGELEVEL_BRUISED = 1,
    eDAMAGELEVEL_SPRAINED = 2,
    eDAMAGELEVEL_BROKEN = 3
};

enum eSkitchGripHand : int32_t {
    SKITCH_GRIP_NONE = 0,
    SKITCH_GRIP_LEFT = 1,
    SKITCH_GRIP_RIGHT = 2,
    SKITCH_GRIP_BOTH = 3
};

using SkatingGrindName = Util::FastString<30>;
inline constexpr SkatingGrindName NULL_SKATINGGRINDNAME{};  // the empty name

// Per wheel, in the skateboard's wheel order.
struct tWheelLanding {
    void Init() {
        for (int i = 0; i < 4; ++i) {
            mImpactStrength[i] = 0.0f;
            mLanded[i] = false;
        }
    }
    float mImpactStrength[4];
    bool mLanded[4];
};

// One bone's contact of this step.
struct BoneCollisionInfo {
    zt::math::fpu::Vector3Template<float> mPosition{0.0f, 0.0f, 0.0f};
    zt::math::fpu::Vector3Template<float> mContactNormal{0.0f, 0.0f, 0.0f};
    zt::math::fpu::Vector3Template<float> mSlideVector{0.0f, 0.0f, 0.0f};
    float mAcceleration = 0.0f;
    float mContactForce = 0.0f;
    uint32_t mContactSurfaceID = 0;
    bool mHitVehicle = false;
    bool mHitPed = false;
    bool mHitSkater = false;
    bool mHitWorld = false;
};

// The part of the body's collision state that sound uses, per collision part.
struct SkeletonCollisionInfoAudio {
    static constexpr int kNumCollisionParts = 8;

    SkeletonCollisionInfoAudio() { ResetAudio(); }
    void ResetAudio() {
        for (int i = 0; i < kNumCollisionParts; ++i) {
            mContactForce[i] = 0.0f;
            mSlideSpeed[i] = 0.0f;
            mAudioSurfaceType[i] = eAudioSurfaceType_Undefined;
        }
        mIsGroinContact = false;
        mIsFaceContact = false;
        mVehicleImpact = 0.0f;
        mSkaterImpact = 0.0f;
    }
    void Reset() { ResetAudio(); }

    float mContactForce[kNumCollisionParts];
    float mSlideSpeed[kNumCollisionParts];
    tAudioSurfaceType mAudioSurfaceType[kNumCollisionParts];
    bool mIsGroinContact;
    bool mIsFaceContact;
    float mVehicleImpact;
    float mSkaterImpact;
};

// The body's contacts and damage. The reset leaves the per-bone damage levels alone: the skeleton
// collision owns them across steps.
struct SkeletonCollisionInfo : SkeletonCollisionInfoAudio {
    static constexpr int kNumBones = 24;

    SkeletonCollisionInfo() {
        for (int i = 0; i < kNumBones; ++i) mDamageLevel[i] = eDAMAGELEVEL_FINE;
        Reset();
    }
    void Reset() {
        ResetAudio();
        for (int i = 0; i < kNumCollisionParts; ++i) mIsBroken[i] = false;
        mContactForceTotalDuringWipeout = 0.0f;
        mSlideForceTotalDuringWipeout = 0.0f;
        mTimeWipingOut = 0.0f;
        mHasGroinContacted = false;
        mHasFaceContacted = false;
        mUnrideableContact = false;
        for (int i = 0; i < kNumBones; ++i) mBoneCollisionInfo[i] = BoneCollisionInfo{};
    }

    bool mIsBroken[kNumCollisionParts];
    float mContactForceTotalDuringWipeout;
    float mSlideForceTotalDuringWipeout;
    float mTimeWipingOut;
    bool mHasGroinContacted;
    bool mHasFaceContacted;
    bool mUnrideableContact;
    eSkeletonDamageLevel mDamageLevel[kNumBones];
    BoneCollisionInfo mBoneCollisionInfo[kNumBones];
};

}  // namespace Vyk::Physics
