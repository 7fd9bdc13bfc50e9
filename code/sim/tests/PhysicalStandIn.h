#pragma once
// A physics object for driving the sim world in tests and benchmarks: a component of its own
// actor, answering every query with nothing. Users override the phases they want to watch.

#include "phystypes/IPhysical.h"
#include "scaffold/UCOM.h"

namespace Vyk::Test {

// A base, so the actor is built before the interface registers on it.
struct PhysicalOwner {
    UCOM::Object owner;
};

class PhysicalStandIn : private PhysicalOwner, public Physics::IPhysical {
public:
    explicit PhysicalStandIn(int32_t player) : IPhysical(&owner), mPlayer(player) {}
    UCOM::Object* Owner() { return &owner; }

    void SetPhysUpdateData(Physics::AnimOutPhysIn*) override {}
    void Update1_ProcessInput(Physics::PhysicalCollection&) override {}
    void Update2_SystemLogic() override {}
    void Update3_State() override {}
    void Update4_PostEngineAdjust() override {}
    void Update5_ProcessOutput() override {}
    void UpdateConditioners(const Physics::PhysOutConditionerExternalInput&) override {}
    Physics::GrindManager* GetGrindManager() override { return nullptr; }
    Physics::PhysOut* GetPhysOut() const override { return nullptr; }
    void DebugDraw() const override {}
    uint32_t GetFlags() const override { return 0; }
    int32_t GetPlayerID() const override { return mPlayer; }
    Physics::Skateboard* GetSkateboard() override { return nullptr; }
    const Physics::Skateboard* GetSkateboard() const override { return nullptr; }
    Physics::Skeleton* GetSkeleton() override { return nullptr; }
    const Physics::Skeleton* GetSkeleton() const override { return nullptr; }
    Pose* GetPoseBuffer() override { return nullptr; }
    const Pose* GetPoseBuffer() const override { return nullptr; }
    Pose* GetLocalPoseBuffer() override { return nullptr; }
    const Pose* GetLocalPoseBuffer() const override { return nullptr; }
    void GetSyncLog(SyncLog&) const override {}
    bool GetIsWipingOut() const override { return false; }

    int32_t mPlayer;
};

}  // namespace Vyk::Test
