#pragma once
// Which way is up on the rail: the grind normal and the target up vector of the grind record, the
// slow lean off a droppable grind (a ledge, a tipslide off a thin rail) and the automatic exit it
// ends in. The grind manager runs it each step after the record's geometry is known, and reads
// mHighSideDir and mExitTiltAngleDeg as this step left them when it tweaks the next step's record.

#include <cstdint>
#include <optional>

#include "physout/PhysOutTuning.h"
#include "ztmath/Vector.h"

namespace Vyk::Physics {

struct GrindInvestigation;
struct ProcessedPhysIn;
class IIsland;

// physics_grinds, as the balance reads it.
struct GrindBalanceTuning {
    TuningCurve<8> mExitTiltGraph;  // tilt (degrees) by the seconds past the start delay
};

const GrindBalanceTuning& DefaultGrindBalanceTuning();
// physics_grinds "default" when the vault has it, our defaults otherwise.
GrindBalanceTuning GrindBalanceTuningFromAttributes();

class GrindBalance {
public:
    using Vec3 = zt::math::fpu::Vector3Template<float>;

    static constexpr float kMaxTargetAngleRad = 0.244346112f;  // 14 degrees between target up and normal
    static constexpr float kAutoExitTiltDeg = 28.0f;           // above it the lean always ends the grind
    static constexpr float kProbeTiltDeg = 15.0f;              // above it the ground below is probed
    static constexpr int kResetAfterFrames = 20;               // steps away from grinds that keep the lean

    explicit GrindBalance(const ProcessedPhysIn* processedPhysIn);  // tuning from the vault at each use
    GrindBalance(const ProcessedPhysIn* processedPhysIn, const GrindBalanceTuning& tuning);  // fixed (tests)

    void Update(GrindInvestigation& investigation, const IIsland& island);  // target up, exit lean, forced exit

    void UpdateTargetUpVector(GrindInvestigation& investigation);
    void UpdateExitLean(GrindInvestigation& investigation);
    void UpdateForceExit(GrindInvestigation& investigation, const IIsland& island) const;

    // Plain state, in this order; the manager reads the last two fields and the exit tilt.
    const ProcessedPhysIn* mProcessedPhysIn;
    float mTimeInDroppableGrind = 0.0f;  // seconds, not counting the involuntary exit
    float mExitTiltAngleDeg = 0.0f;
    float mExitStartTime = 2.0f;         // seconds before the tilt starts
    int32_t mNonGrindFrames = 21;
    Vec3 mGrindNormal{0.0f, 1.0f, 0.0f};
    Vec3 mHighSideDir{1.0f, 0.0f, 0.0f};

private:
    GrindBalanceTuning Tuning() const;
    std::optional<GrindBalanceTuning> mFixedTuning;
};

}  // namespace Vyk::Physics
