#include "physstates/PhysState_FollowPath.h"

#include "physdata/ProcessedPhysIn.h"
#include "physskateboard/Skateboard.h"
#include "physskeleton/Skeleton.h"
#include "physsystems/Reckoning.h"

namespace Vyk::Physics {

void PhysState_FollowPath::Update() {
    ProcessedPhysIn& p = *mProcessedPhysIn;
    mSkateboard->FollowPath_NoGeometry();
    mReckoning->UpdateGroundStates(zt::math::fpu::Vector3Template<float>(0.0f, 1.0f, 0.0f), p.mDynamicUpVector,
                                   mSkateboard->GetTransform().zAxis);
    mSkeleton->UpdateGroundSkateboard(&p);
    mSkateboard->UpdatePhysicsError();
}

void PhysState_FollowPath::UpdatePostPhysics() {
    if (mProcessedPhysIn->mAIPhysicsInput.mDoAIAdjust) mSkateboard->UpdateAIPathFollowing();
}

}  // namespace Vyk::Physics
