#pragma once
// Physics objects for driving the sim world in tests and benchmarks. PhysicalStandIn is a component
// of its own actor, answering every query with nothing; users override the phases they want to
// watch. RecordingPhysical is an actor's, made through the skater manager's physics maker, and so
// is the body-less controller BodylessPhysicsMaker makes.

#include <vector>

#include "code/entity/Actor.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "interfaces/PhysicalWorldServices.h"
#include "physdata/AnimOutPhysIn.h"
#include "physout/PhysOut.h"
#include "physskater/PhysicalPlayerHiLOD.h"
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

namespace Vyk::Test {

// An actor's physics object that records what the world and the actor hand it: the phases in the
// order they came (1 to 5, 6 for the conditioners) and a summary of every animation record. Its
// output record is the tests' to write. It joins the world's physics objects as the controller
// would, so several actors can share one world (which holds one skater's bodies).
class RecordingPhysical : public Physics::IPhysical {
public:
    struct Handed {
        float timeDelta;
        int32_t bones, attributes;
        bool resetActive;
    };

    RecordingPhysical(Actor& actor, const Physics::Init_IPhysical& from)
        : IPhysical(&actor), init(from), mPlayer(actor.GetPlayerID()),
          mWorld(from.mSimulationData.mPhysicalWorldServices), mIsland(from.mPhysicsData.mIsland) {
        if (mWorld) mInWorld = mWorld->Add(this);
    }
    ~RecordingPhysical() override {
        if (mInWorld) mWorld->Remove(this);
    }

    void SetPhysUpdateData(Physics::AnimOutPhysIn* data) override {
        mRecord = data;
        if (data) handed.push_back({data->mTimeDelta, data->mSize, int32_t(data->attributes.Count()), data->mExternalPlayerResetActive});
    }
    void Update1_ProcessInput(Physics::PhysicalCollection&) override { phases.push_back(1); }
    void Update2_SystemLogic() override { phases.push_back(2); }
    void Update3_State() override { phases.push_back(3); }
    void Update4_PostEngineAdjust() override { phases.push_back(4); }
    void Update5_ProcessOutput() override { phases.push_back(5); }
    void UpdateConditioners(const Physics::PhysOutConditionerExternalInput&) override { phases.push_back(6); }
    Physics::GrindManager* GetGrindManager() override { return nullptr; }
    Physics::PhysOut* GetPhysOut() const override { return &mOut; }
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
    bool GetIsWipingOut() const override { return mOut.mState->mIsWipingOut; }

    const Physics::IIsland* Island() const { return mIsland; }
    const Physics::AnimOutPhysIn* Record() const { return mRecord; }

    Physics::Init_IPhysical init;  // what the actor gathered for it (the rig's pointers live with their data)
    std::vector<int> phases;
    std::vector<Handed> handed;

private:
    int32_t mPlayer;
    IPhysicalWorldServices* mWorld;
    const Physics::IIsland* mIsland;
    bool mInWorld = false;
    Physics::AnimOutPhysIn* mRecord = nullptr;
    mutable Physics::PhysOut mOut;
};

// Gives every actor it makes a recording physics object; keeps them until the actor ends it.
class RecordingPhysicsMaker : public IActorPhysicsMaker {
public:
    Physics::IPhysical* MakePhysical(Actor& actor, const Physics::Init_IPhysical& init, const Entity::Matrix&,
                                     int32_t) override {
        made.push_back(new RecordingPhysical(actor, init));
        return made.back();
    }
    void DestroyPhysical(Physics::IPhysical* physical) override {
        for (size_t i = 0; i < made.size(); ++i)
            if (made[i] == physical) {
                delete made[i];
                made.erase(made.begin() + long(i));
                return;
            }
    }
    RecordingPhysical* Of(int32_t player) const {
        for (RecordingPhysical* p : made)
            if (p->GetPlayerID() == player) return p;
        return nullptr;
    }
    std::vector<RecordingPhysical*> made;
};

// Gives every actor the skater controller without its body (no island), whose output record only
// follows the spawn and the resets: for tests that write the physics' output themselves.
class BodylessPhysicsMaker : public IActorPhysicsMaker {
public:
    Physics::IPhysical* MakePhysical(Actor& actor, const Physics::Init_IPhysical& init, const Entity::Matrix& start,
                                     int32_t hat) override {
        Physics::Init_IPhysical bodyless = init;
        bodyless.mPhysicsData.mIsland = nullptr;
        return new (dizov::kMemCategory_Sim, "PhysicalPlayerHiLOD", 0) Physics::PhysicalPlayerHiLOD(&actor, bodyless, start, hat);
    }
    void DestroyPhysical(Physics::IPhysical* physical) override { dizov::Delete(physical); }
};

}  // namespace Vyk::Test
