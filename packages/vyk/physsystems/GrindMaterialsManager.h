#pragma once
// Puts the board on its grind materials while a grind is going on or about to (rails near the
// board in the air, a grind, the loose non-specific state, the landing of a flight aimed at a
// rail) and back on its own otherwise.

namespace Vyk::Physics {

struct ProcessedPhysIn;
class Skateboard;
class GrindCollision;
class TrajectorySelector;

class GrindMaterialsManager {
public:
    GrindMaterialsManager(const ProcessedPhysIn* processedPhysIn, Skateboard* skateboard, const GrindCollision* grindCollision,
                          const TrajectorySelector* trajectorySelector);

    void Update();  // the switch; nothing in the wipeout-ground state

    bool WasTargetingGrind() const { return mWasTargetingGrind; }

private:
    const ProcessedPhysIn* mProcessedPhysIn;
    Skateboard* mSkateboard;
    const GrindCollision* mGrindCollision;
    const TrajectorySelector* mTrajectorySelector;
    bool mWasTargetingGrind = false;  // last step in known air aimed at a rail
};

}  // namespace Vyk::Physics
