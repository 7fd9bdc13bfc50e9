#include "physskater/PhysicalPlayerHiLOD.h"

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "entitytypes/Entity.h"
#include "interfaces/PhysicalWorldServices.h"
#include "interfaces/SkaterInterfaces.h"
#include "physdata/AnimOutPhysIn.h"
#include "physout/PhysOut.h"
#include "scaffold/CallTrace.h"

namespace Vyk::Physics {

PhysicalPlayerHiLOD::PhysicalPlayerHiLOD(Entity* owner, const Init_IPhysical& init, const Matrix& spawn, int32_t hatType)
    : IPhysical(owner), mInit(init), mPhysOut(new (dizov::kMemCategory_Physics, "PhysOut", 0) PhysOut()),
      mLastReset(spawn), mHatType(hatType) {
    PlaceAt(spawn);
    if (IPhysicalWorldServices* world = mInit.mSimulationData.mPhysicalWorldServices) mInWorld = world->Add(this);
}

PhysicalPlayerHiLOD::~PhysicalPlayerHiLOD() {
    if (mInWorld) mInit.mSimulationData.mPhysicalWorldServices->Remove(this);
    dizov::Delete(mPhysOut);
}

void PhysicalPlayerHiLOD::SetPhysUpdateData(AnimOutPhysIn* data) {
    CallTrace("PhysicalPlayerHiLOD::SetPhysUpdateData");
    mData = data;
    ++mUpdateDataCount;
    if (!data || !data->mExternalPlayerResetActive) return;
    ++mResetCount;
    mLastReset = data->mExternalPlayerReset.mTransform;
    PlaceAt(mLastReset);
}

// A standing figure: the deck at the transform, the head 1.8 and the centre of mass 1 up its axis.
void PhysicalPlayerHiLOD::PlaceAt(const Matrix& transform) {
    if (!mPhysOut) return;
    mPhysOut->mSkateboardReckoning->mTransform = transform;
    mPhysOut->mSkateboardReckoning->mEffectiveTransform = transform;
    mPhysOut->mSkateboardReckoning->mDeckPosition = transform.wAxis;
    mPhysOut->mSkeleton->mSkeletonHeadPos = transform.wAxis + transform.yAxis * 1.8f;
    mPhysOut->mSkeleton->mSkeletonHipsPos = transform.wAxis + transform.yAxis;
    mPhysOut->mSystemReckoning->mCentreOfMass = transform.wAxis + transform.yAxis;
}

void PhysicalPlayerHiLOD::Update1_ProcessInput(PhysicalCollection&) { CallTrace("PhysicalPlayerHiLOD::Update1"); }
void PhysicalPlayerHiLOD::Update2_SystemLogic() { CallTrace("PhysicalPlayerHiLOD::Update2"); }
void PhysicalPlayerHiLOD::Update3_State() { CallTrace("PhysicalPlayerHiLOD::Update3"); }
void PhysicalPlayerHiLOD::Update4_PostEngineAdjust() { CallTrace("PhysicalPlayerHiLOD::Update4"); }
void PhysicalPlayerHiLOD::Update5_ProcessOutput() { CallTrace("PhysicalPlayerHiLOD::Update5"); }
void PhysicalPlayerHiLOD::UpdateConditioners(const PhysOutConditionerExternalInput&) {
    CallTrace("PhysicalPlayerHiLOD::UpdateConditioners");
}

uint32_t PhysicalPlayerHiLOD::GetFlags() const {
    const IActorQuery* actor = mInit.mSimulationData.mActorQuery;
    return actor ? actor->GetFlags() : 0;
}

int32_t PhysicalPlayerHiLOD::GetPlayerID() const {
    const IActorQuery* actor = mInit.mSimulationData.mActorQuery;
    return actor ? actor->GetPlayerID() : -1;
}

}  // namespace Vyk::Physics
