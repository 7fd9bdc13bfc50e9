#include "physsystems/GrindMaterialsManager.h"

namespace Vyk::Physics {

GrindMaterialsManager::GrindMaterialsManager(const ProcessedPhysIn* processedPhysIn, Skateboard* skateboard,
                                             const GrindCollision* grindCollision,
                                             const TrajectorySelector* trajectorySelector)
    : mProcessedPhysIn(processedPhysIn), mSkateboard(skateboard), mGrindCollision(grindCollision),
      mTrajectorySelector(trajectorySelector) {}

void GrindMaterialsManager::Update() {}

}  // namespace Vyk::Physics
