#pragma once
// Launches the board off a rail when the skater jumps out of a grind or off an edge: a fixed
// speed along the rail's normal (tilted away for tipslides and backslashes) and a sideways push
// from the left-right input. Repeated jumps drain a jump energy; with too little left the push
// is forced to a minimum and new grinds are avoided for a few steps. The grind manager owns it
// and remembers the last rail in it; the grind and nonspecific states hold a pointer.

#include <cstdint>

#include "physdata/GrindRecords.h"
#include "phystypes/PhysicsStates.h"
#include "ztmath/Vector.h"

namespace Vyk::Physics {

struct ProcessedPhysIn;
class Skateboard;

class GrindJumper {
public:
    using Vec3 = zt::math::fpu::Vector3Template<float>;

    static constexpr float kMinSideJumpControl = 0.42f;
    static constexpr float kMaxSideJumpSpeed = 2.2f;     // m/s
    static constexpr float kLowJumpEnergy = 0.31f;
    static constexpr float kJumpEnergyCost = 0.6f;
    static constexpr int32_t kAvoidGrindSteps = 10;

    GrindJumper(ProcessedPhysIn* processedPhysIn, Skateboard* skateboard);

    // The take-off velocity, also given to the board.
    Vec3 LaunchSkateboard(float sideJumpScalar, float verticalJump);

    // The remembered rail and jump state (the grind manager's step writes them).
    eGrindGeometryType mGrindGeometryType = GRIND_GEOMETRY_TYPE_THIN_RAIL;
    eGrindType mLastGrindType = GRIND_TYPE_5_O;
    float mJumpEnergyFraction = 1.0f;
    Vec3 mHighSideDir{1.0f, 0.0f, 0.0f};
    Vec3 mGrindNormal{0.0f, 1.0f, 0.0f};
    Vec3 mGrindDir{1.0f, 0.0f, 0.0f};
    Vec3 mMostVerticalNormal{0.0f, 1.0f, 0.0f};
    Vec3 mPrimitiveLocation{0.0f, 0.0f, 0.0f};
    bool mJustJumpedFromGrind = false;
    int32_t mFramesToAvoidJumpingToGrinds = 0;

private:
    ProcessedPhysIn* mProcessedPhysIn;
    Skateboard* mSkateboard;
};

}  // namespace Vyk::Physics
