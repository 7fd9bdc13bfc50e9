#pragma once
// The board's shared vocabulary: the seven part indices, the forces the physics states queue for
// the deck, the manual balance result and the three surface types packed in a surface id.

#include <cstdint>

#include "physout/PhysOutTypes.h"
#include "phystypes/PhysicsStates.h"
#include "ztmath/Vector.h"

namespace Vyk::Physics {

// 0 and 1 the nose-end truck's wheels, 2 and 3 the tail-end truck's (even ones built on -x), then
// the nose-end truck (+z), the tail-end truck (-z) and the deck.
inline constexpr uint32_t kBoardWheelCount = 4;
inline constexpr uint32_t kBoardPartCount = 7;
inline constexpr uint32_t kNoseTruckPart = 4;
inline constexpr uint32_t kTailTruckPart = 5;
inline constexpr uint32_t kDeckPart = 6;

// The collision group of every board assembly.
inline constexpr uint32_t kSkateboardGroupID = 4;

enum eSkateboardForceType : int32_t {
    kFrictionForce = 0,
    kSlideFrictionForce = 1,
    kBrakeForce = 2,
    kPushForce = 3,
    kFrontFootForce = 4,
    kRearFootForce = 5,
    kSpeedConservationForce = 6,
    kManualCorrectiveForce = 7,
    kPumpForce = 8,
    kPowerSlideForce = 9,
    kGrindBalanceForce = 10,
    kGrindAlignForce = 11,
    kBoardslideAlignForce1 = 12,
    kBoardslideAlignForce2 = 13,
    kBoardslideLevelForce = 14,
    kCollisionResponseForce = 15,
    kWallForce = 16,
    kAntiTorqueNudge = 17,
    kUnknownTemporaryForce = 18,
    kNumDozozBoardForceTypes = 19,
};

struct SkateboardForce {
    using Vec3 = zt::math::fpu::Vector3Template<float>;
    void Reset() { mWorldSpaceForce = mLocalSpacePos = Vec3(0.0f, 0.0f, 0.0f); }

    Vec3 mWorldSpaceForce{0.0f, 0.0f, 0.0f};
    Vec3 mLocalSpacePos{0.0f, 0.0f, 0.0f};  // in the deck part's frame
};

struct AppliedSkateboardForce {
    eSkateboardForceType mForceType = kUnknownTemporaryForce;
    SkateboardForce mForce;
};

struct SkateboardManualEffect {
    zt::math::fpu::Vector3Template<float> mAngularDisplacement{0.0f, 0.0f, 0.0f};  // axis x angle (rad)
    SkateboardForce mCorrectiveForce;                                               // always zero
};

// Bits 0-6 the sound, 7-11 the physics type, 12-15 the pattern of joints the wheels roll over.
struct SurfaceTypes {
    tAudioSurfaceType mAudio;
    tPhysicsSurfaceType mPhysics;
    tSurfacePatternType mPattern;
};
constexpr SurfaceTypes DecodeSurfaceID(uint32_t surfaceID) {
    return {tAudioSurfaceType(surfaceID & 0x7fu), tPhysicsSurfaceType((surfaceID >> 7) & 0x1fu),
            tSurfacePatternType((surfaceID >> 12) & 0xfu)};
}

}  // namespace Vyk::Physics
