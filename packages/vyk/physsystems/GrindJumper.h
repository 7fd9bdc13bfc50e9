#pragma once
// Launches the board off a rail when the skater jumps out of a grind. While the skater grinds it
// remembers the shape of the last rail and the last grind kind; a jump takes off along the rail's
// normal (tilted away from the rail for tipslides and backslashes) with a sideways push from the
// left-right input. Each jump drains a jump energy that refills slowly; a jump on too little
// energy forces a minimum sideways push and keeps the trajectory selector off grinds for a few
// steps, so the skater cannot hop along a rail for ever. Owned and updated by the grind manager;
// the grind states and the non-specific state launch through it.

#include <cstdint>

#include "physdata/GrindRecords.h"
#include "ztmath/Vector.h"

namespace Vyk {
class SyncLog;
}

namespace Vyk::Physics {

class PhysOut;
class Skateboard;
struct ProcessedPhysIn;

class GrindJumper {
public:
    using Vec3 = zt::math::fpu::Vector3Template<float>;

    static constexpr float kMinSideJumpControl = 0.42f;  // left-right input forced on a low-energy jump
    static constexpr float kMaxSideJumpSpeed = 2.2f;     // m/s, also the push at full input
    static constexpr float kJumpEnergyCost = 0.6f;       // energy one jump takes
    static constexpr float kJumpEnergyRefill = 0.0035f;  // energy regained per step
    static constexpr float kLowJumpEnergy = 0.31f;       // below this a jump is a low-energy one
    static constexpr int32_t kAvoidGrindFrames = 10;     // steps the selector avoids grinds after one

    // The processed input receives the grind-avoidance flag; the board receives the take-off
    // velocity. Neither is owned.
    GrindJumper(ProcessedPhysIn* processedPhysIn, Skateboard* skateboard);

    void Update(const GrindInvestigation& investigation);       // once per step, after the controls
    Vec3 LaunchSkateboard(float sideJumpScalar, float verticalJump);  // the take-off velocity, also given to the board
    void FillPhysOut(PhysOut* out) const;                        // grinds section: whether a jump left the rail
    void GetSyncLog(SyncLog& log) const;

    bool JustJumpedFromGrind() const { return mJustJumpedFromGrind; }
    int32_t GetFramesToAvoidJumpingToGrinds() const { return mFramesToAvoidJumpingToGrinds; }
    float GetJumpEnergyFraction() const { return mJumpEnergyFraction; }
    eGrindType GetLastGrindType() const { return mLastGrindType; }
    eGrindGeometryType GetGrindGeometryType() const { return mGrindGeometryType; }

private:
    void Update_GrindExits(const GrindInvestigation& investigation);
    void Update_JumpEnergy();
    void UpdateTrajectoryInput(bool jumped);  // counts the grind avoidance and publishes it

    ProcessedPhysIn* mProcessedPhysIn;
    Skateboard* mSkateboard;
    bool mJustJumpedFromGrind = false;
    int32_t mFramesToAvoidJumpingToGrinds = 0;
    eGrindGeometryType mGrindGeometryType = GRIND_GEOMETRY_TYPE_THIN_RAIL;
    eGrindType mLastGrindType = GRIND_TYPE_5_O;
    float mJumpEnergyFraction = 1.0f;
    Vec3 mHighSideDir{1.0f, 0.0f, 0.0f};
    Vec3 mGrindNormal{0.0f, 1.0f, 0.0f};
    Vec3 mGrindDir{1.0f, 0.0f, 0.0f};
    Vec3 mMostVerticalNormal{0.0f, 1.0f, 0.0f};
    Vec3 mPrimitiveLocation{0.0f, 0.0f, 0.0f};
};

}  // namespace Vyk::Physics
