#pragma once
// Coarse physics states as the skater's output conditioners and trick scoring see them.

#include <cstdint>

namespace Vyk::Physics {

// The debounced state the physics conditioner derives each step.
enum eFilteredPhysicsState : int32_t {
    FILTERED_PHYSICS_STATE_INVALID = 0,
    FILTERED_PHYSICS_STATE_GROUND = 1,
    FILTERED_PHYSICS_STATE_AIR = 2,
    FILTERED_PHYSICS_STATE_GRIND = 3,
    FILTERED_PHYSICS_STATE_WIPEOUT = 4,
    FILTERED_PHYSICS_STATE_TELEPORT = 5,
    FILTERED_PHYSICS_STATE_NUM = 6
};

// Category of the current physics state; 0 is none.
enum ePhysicsCategory : int32_t {
    ePhysicsCategory_Invalid = 0,
    ePhysicsCategory_Ground = 100,
    ePhysicsCategory_Air = 200,
    ePhysicsCategory_Wipeout = 300,
    ePhysicsCategory_Grind = 400,
    ePhysicsCategory_Other = 600
};

// How the animation judged a landing.
enum eSketchyAnimResult : int32_t {
    SKETCHY_ANIM_STRAIGHT = 0,
    SKETCHY_ANIM_SKETCHY = 1,
    SKETCHY_ANIM_SPIN = 2
};

}  // namespace Vyk::Physics
