#include "physsystems/GrindMaterialsManager.h"

#include "physdata/ProcessedPhysIn.h"
#include "physgrindcollision/GrindCollision.h"
#include "physskateboard/Skateboard.h"
#include "physsystems/TrajectorySelector.h"

namespace Vyk::Physics {

GrindMaterialsManager::GrindMaterialsManager(const ProcessedPhysIn* processedPhysIn, Skateboard* skateboard,
                                             const GrindCollision* grindCollision,
                                             const TrajectorySelector* trajectorySelector)
    : mProcessedPhysIn(processedPhysIn), mSkateboard(skateboard), mGrindCollision(grindCollision),
      mTrajectorySelector(trajectorySelector) {}

void GrindMaterialsManager::Update() {
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    if (p.mPhysicsState == PHYSICS_STATE_WIPEOUT_GROUND) return;
    const bool inAir = p.mPhysicsState == PHYSICS_STATE_PHYSICS_AIR || p.mPhysicsState == PHYSICS_STATE_KNOWN_AIR;
    const bool railsNear = mGrindCollision && mGrindCollision->GetNearbyPrimitives().mNumResults > 0;
    // A landing from a flight aimed at a rail keeps the grind materials for its first ground step,
    // so the wheels do not grip the rail the investigation is about to find.
    const bool use = (railsNear && inAir) || p.mPhysicsCategory == PHYSICS_CATEGORY_GRIND ||
                     p.mPhysicsState == PHYSICS_STATE_NONSPECIFIC ||
                     (p.mPhysicsCategory == PHYSICS_CATEGORY_GROUND && mWasTargetingGrind);
    mWasTargetingGrind =
        p.mPhysicsState == PHYSICS_STATE_KNOWN_AIR && mTrajectorySelector && mTrajectorySelector->IsTargetingGrind();
    if (use) mSkateboard->SetMaterialsForGrind();
    else mSkateboard->RestoreMaterialsFromGrind();
}

}  // namespace Vyk::Physics
