#pragma once
// The beats of the scripted grind rides on the skate test level, shared by the controller rig's
// grind tests and any run of the same script through the sim world: where the skater starts, how
// long the push animation runs, when the ollie comes and how it is held. The level's static
// collision carries the all-zero material the sim world gives it, so the rail rubs only through
// the grind states' friction.

#include "physout/PhysOut.h"
#include "phystypes/PhysicsStates.h"
#include "tools/level/SkateTestLevel.h"

namespace grindscenario {

namespace level = corvalo::tools::level;

// The push animation moves the root 0.1 m a step (6 m/s); the push itself stops near 5.5 m/s.
inline constexpr float kPushTrajectoryStep = 0.1f;
inline constexpr int kMaxPushSteps = 400;
// "PrepareJump" held with the board pitched, then "jump" held; the pitch is let go after the
// first two jump steps.
inline constexpr int kPrepareSteps = 6;
inline constexpr float kOlliePitch = 0.9f;  // rad
inline constexpr int kJumpSteps = 20;
inline constexpr int kPitchReleaseAfter = 2;
// Steps after the jump beats in which the ride is watched.
inline constexpr int kRideOutSteps = 200;

// The rail: spawned on its line 6 m before its start, facing along it (+x); the push runs until
// the deck passes kRailOllieX, 2 m before the rail's start, and the ollie lands on the rail.
inline constexpr float kRailStartX = -9.0f;
inline constexpr float kRailOllieX = -5.0f;
// The ledge: spawned 10 m before the ledge, 8 cm off the edge's line on the low side, so the board
// comes down across the edge rather than flat on the ledge's top. A standing deck carries the
// ground state's fixed twist about its up axis, which turns it about 1 mrad a step towards the
// ledge (+x) while the spawn pins it (45 steps), and the push follows the deck's own heading; so
// the skater starts turned that much away from the ledge (rad about up, + towards +x) and faces
// along the edge (+z) when the push begins. The push runs until the deck passes kLedgeOllieZ,
// 3.2 m before the ledge; the ollie lands on the edge about 0.6 m past its start and grinds it to
// the end.
inline constexpr float kLedgeStartZ = -12.0f;
inline constexpr float kLedgeLineOffsetX = -0.08f;
inline constexpr float kLedgeStartHeading = -0.045f;
inline constexpr float kLedgeOllieZ = -5.2f;
// A jump out of the 50-50: "jump" again after this many grinding steps.
inline constexpr int kGrindJumpAfter = 20;

// The grind and air states, and the grind kind a grind state rides.
namespace physics = Vyk::Physics;
inline bool IsGrind(physics::ePhysicsState s) {
    return s >= physics::PHYSICS_STATE_GRIND_BOARDSLIDE && s <= physics::PHYSICS_STATE_GRIND_BACKSLASH;
}
inline bool IsAir(physics::ePhysicsState s) {
    return s == physics::PHYSICS_STATE_PHYSICS_AIR || s == physics::PHYSICS_STATE_KNOWN_AIR;
}
inline physics::eGrindType GrindTypeOf(physics::ePhysicsState s) {
    switch (s) {
    case physics::PHYSICS_STATE_GRIND_BOARDSLIDE: return physics::GRIND_TYPE_BOARDSLIDE;
    case physics::PHYSICS_STATE_GRIND_5050: return physics::GRIND_TYPE_5050;
    case physics::PHYSICS_STATE_GRIND_TIPSLIDE: return physics::GRIND_TYPE_TIPSLIDE;
    case physics::PHYSICS_STATE_GRIND_5_O: return physics::GRIND_TYPE_5_O;
    case physics::PHYSICS_STATE_GRIND_BACKSLASH: return physics::GRIND_TYPE_BACKSLASH;
    default: return physics::GRIND_TYPE_NONE;
    }
}

}  // namespace grindscenario
