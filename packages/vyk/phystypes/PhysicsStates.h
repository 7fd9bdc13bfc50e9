#pragma once
// The skater physics states, their categories and the small enumerations the physics records
// share. All are 32-bit.

#include <cstdint>

namespace Vyk::Physics {

// The hundreds digit is the category.
enum ePhysicsState : int32_t {
    PHYSICS_STATE_INVALID = 0,
    PHYSICS_STATE_PHYSICS_GROUND = 100,
    PHYSICS_STATE_SLIDE_GROUND = 101,
    PHYSICS_STATE_REVERT_GROUND = 102,
    PHYSICS_STATE_GROUND_ANIMATION = 103,
    PHYSICS_STATE_FOLLOW_PATH = 104,
    PHYSICS_STATE_PHYSICS_AIR = 200,
    PHYSICS_STATE_KNOWN_AIR = 201,
    PHYSICS_STATE_WIPEOUT_GROUND = 300,
    PHYSICS_STATE_GRIND_BOARDSLIDE = 400,
    PHYSICS_STATE_GRIND_5050 = 401,
    PHYSICS_STATE_GRIND_TIPSLIDE = 402,
    PHYSICS_STATE_GRIND_5_O = 403,
    PHYSICS_STATE_GRIND_BACKSLASH = 404,
    PHYSICS_STATE_SLEEPING = 600,
    PHYSICS_STATE_NONSPECIFIC = 601,
    PHYSICS_STATE_TELEPORTING = 602,
    PHYSICS_STATE_UPPER_LIMIT = 603
};

// There is no category 500.
enum ePhysicsCategory : int32_t {
    PHYSICS_CATEGORY_INVALID = 0,
    PHYSICS_CATEGORY_GROUND = 100,
    PHYSICS_CATEGORY_AIR = 200,
    PHYSICS_CATEGORY_WIPEOUT = 300,
    PHYSICS_CATEGORY_GRIND = 400,
    PHYSICS_CATEGORY_OTHER = 600
};

// Any value, not only the named states: in-between values take the category below them. The
// states' base class answers it as its static GetPhysicsCategory (physstates_base/PhysicsState.h).
constexpr ePhysicsCategory PhysicsCategoryOf(ePhysicsState state) {
    const int32_t s = state;
    if (s >= 600) return PHYSICS_CATEGORY_OTHER;
    if (s >= 400) return PHYSICS_CATEGORY_GRIND;
    if (s >= 300) return PHYSICS_CATEGORY_WIPEOUT;
    if (s >= 200) return PHYSICS_CATEGORY_AIR;
    if (s < 100) return PHYSICS_CATEGORY_INVALID;
    return PHYSICS_CATEGORY_GROUND;
}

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

// Not in the order of the grind states: 50-50 is type 0 but state 401.
enum eGrindType : int32_t {
    GRIND_TYPE_NONE = -1,
    GRIND_TYPE_5050 = 0,
    GRIND_TYPE_BOARDSLIDE = 1,
    GRIND_TYPE_TIPSLIDE = 2,
    GRIND_TYPE_5_O = 3,
    GRIND_TYPE_BACKSLASH = 4,
    GRIND_TYPE_NUM = 5
};

enum eGrindSubstate : int32_t {
    GRIND_SUBSTATE_INVALID = 0,
    GRIND_SUBSTATE_CONTACT = 1,
    GRIND_SUBSTATE_INVOLUNTARY_EXIT = 2,
    GRIND_SUBSTATE_NUM = 3
};

enum eGrindEntryType : int32_t {
    GRIND_ENTRY_RIDE_FROM_ABOVE = 0,
    GRIND_ENTRY_RIDE_FROM_BELOW = 1,
    GRIND_ENTRY_RIDE_INTO_COPING = 2,
    GRIND_ENTRY_STAY_IN_GRIND = 3,
    GRIND_ENTRY_GRIND_TO_GRIND = 4,
    GRIND_ENTRY_AIR_TO_GRIND = 5,
    GRIND_ENTRY_DROP_IN = 6,
    GRIND_ENTRY_NUM = 7
};

// The physical character of a ground surface; bits 7 to 11 of a surface id.
enum tPhysicsSurfaceType : int32_t {
    ePhysicsSurfaceType_Undefined = 0,
    ePhysicsSurfaceType_Smooth = 1,
    ePhysicsSurfaceType_Rough = 2,
    ePhysicsSurfaceType_Slow = 3,
    ePhysicsSurfaceType_Slippery = 4,
    ePhysicsSurfaceType_VerySlow = 5,
    ePhysicsSurfaceType_Unrideable = 6,
    ePhysicsSurfaceType_DoNotAlign = 7,
    ePhysicsSurfaceType_Stair = 8,
    kPhysicsSurfaceTypeCount = 9
};

// The five two-valued descriptions a grind's name is looked up by.
enum eGrindApproach : int32_t { GRIND_APPROACH_FRONTSIDE = 0, GRIND_APPROACH_BACKSIDE = 1, GRIND_APPROACH_NUM = 2 };
enum eGrindLocation : int32_t { GRIND_LOCATION_NOSE = 0, GRIND_LOCATION_TAIL = 1, GRIND_LOCATION_NUM = 2 };
enum eGrindTwist : int32_t { GRIND_TWIST_YES = 0, GRIND_TWIST_NO = 1, GRIND_TWIST_NUM = 2 };
enum eGrindTilt : int32_t { GRIND_TILT_ABOVE = 0, GRIND_TILT_BELOW = 1, GRIND_TILT_NUM = 2 };
enum eGrindOrientation : int32_t {
    GRIND_ORIENTATION_FORWARDS = 0,
    GRIND_ORIENTATION_BACKWARDS = 1,
    GRIND_ORIENTATION_NUM = 2
};

// How the animation judged a landing.
enum eSketchyAnimResult : int32_t {
    SKETCHY_ANIM_STRAIGHT = 0,
    SKETCHY_ANIM_SKETCHY = 1,
    SKETCHY_ANIM_SPIN = 2
};

}  // namespace Vyk::Physics
