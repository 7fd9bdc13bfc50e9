#pragma once
// The camera director's small enumerations.

#include <cstdint>

namespace Duvi {

enum AvoidanceType : uint32_t {
    eAvoidanceType_None = 0,
    eAvoidanceType_SubjectPath = 1,
    eAvoidanceType_Inwards = 2,
    eAvoidanceType_Upwards = 3
};
enum SubjectState : uint32_t { SS_ONGROUND = 0, SS_INAIR = 1, SS_GRINDING = 2 };
enum AvoidanceStrategy : uint32_t { AS_NONE = 0, AS_FREEZE_ARM = 1, AS_TUCK_IN = 2 };
enum CollisionHint : uint32_t { FULL_COLLISION = 0, ARM_COLLISION_ONLY = 1, NO_COLLISION = 2, NUM_COLLISION_HINTS = 3 };
// Higher is worse.
enum ePositionResult : uint32_t {
    ePositionResult_Valid = 0,
    ePositionResult_ValidButColliding = 1,
    ePositionResult_TooClose = 2,
    ePositionResult_InvalidAnchor = 3
};

}  // namespace Duvi
