#include "physsystems/GrindJumper.h"

#include "physdata/ProcessedPhysIn.h"
#include "physout/PhysOut.h"
#include "physskateboard/Skateboard.h"
#include "scaffold/SyncLog.h"

namespace Vyk::Physics {

GrindJumper::GrindJumper(ProcessedPhysIn* processedPhysIn, Skateboard* skateboard)
    : mProcessedPhysIn(processedPhysIn), mSkateboard(skateboard) {}

void GrindJumper::Update(const GrindInvestigation& investigation) {
    Update_GrindExits(investigation);
    Update_JumpEnergy();
}

void GrindJumper::Update_GrindExits(const GrindInvestigation&) { mJustJumpedFromGrind = false; }

void GrindJumper::Update_JumpEnergy() {}

void GrindJumper::UpdateTrajectoryInput(bool) {}

GrindJumper::Vec3 GrindJumper::LaunchSkateboard(float, float) { return mProcessedPhysIn->mVelocity; }

void GrindJumper::FillPhysOut(PhysOut* out) const { out->mGrinds->mDidJump = mJustJumpedFromGrind; }

void GrindJumper::GetSyncLog(SyncLog&) const {}

}  // namespace Vyk::Physics
