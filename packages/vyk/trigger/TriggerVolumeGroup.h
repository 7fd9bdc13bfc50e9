#pragma once
// Trigger volume groups: a managed octree of world trigger instances. A plain group answers
// queries; the message group also tests up to its number of testers once a step and posts
// cMsgTriggerEnterCollision / cMsgTriggerExitCollision pairs (full-path id, then local id) on the
// "Challenge" queue; temporary groups belong to the challenge scripts. Main thread; only the
// enqueue takes the broadcaster's mutex.

#include <cstdint>

#include "managedocttree/ManagedOctTree.h"

namespace didarez {
struct tTriggerInstance;
}
namespace zt::collision {
struct Volume;
}
namespace Vyk::Challenge {
class cChallengeEventBroadcaster;
}

namespace Vyk {

class cTriggerTesterManager;

using cTriggerOctTree = cManagedOctTree<const didarez::tTriggerInstance*, 256>;

class cTriggerVolumeTree : public cTriggerOctTree {
public:
    cTriggerVolumeTree() : cTriggerOctTree(nullptr) {}
    ~cTriggerVolumeTree() override;
    void Init(const Box& boundingBox, zt::IResourceAllocator* allocator) override;
    void DeInit(zt::IResourceAllocator* allocator) override;
    // A trigger without a collision model collides with whatever overlaps its box.
    bool CollisionValid(const Box& box, const didarez::tTriggerInstance* const& instance) const override;
    bool CollisionValid(const zt::collision::Volume& volume, const Matrix& transform,
                        const didarez::tTriggerInstance* const& instance) const override;

private:
    zt::collision::Volume* CollisionTestVolume = nullptr;
};

class cTriggerVolumeGroup {
public:
    using Box = cTriggerOctTree::Box;
    using tSlotList = cTriggerOctTree::tSlotList;
    using tCollisionInfo = cTriggerOctTree::tManagedOctTreeCollisionInfo;
    static constexpr uint32_t kMaxCollidingTriggers = 128;
    using tTriggerList = cFixedList<const didarez::tTriggerInstance*, kMaxCollidingTriggers>;

    cTriggerVolumeGroup() = default;
    virtual ~cTriggerVolumeGroup() = default;
    cTriggerVolumeGroup(const cTriggerVolumeGroup&) = delete;
    cTriggerVolumeGroup& operator=(const cTriggerVolumeGroup&) = delete;

    virtual void Init(const Box& box, zt::IResourceAllocator* allocator);
    virtual void DeInit(zt::IResourceAllocator* allocator);
    // The group's octree over another box, its triggers kept in their slots.
    void Rebound(const Box& box, zt::IResourceAllocator* allocator);
    // The slot, or 256 when the group is full.
    virtual uint32_t Insert(const didarez::tTriggerInstance* instance);
    virtual uint32_t Remove(const didarez::tTriggerInstance* instance);
    virtual uint32_t Remove(const didarez::tTriggerInstance* instance, tSlotList& previous, bool* removed);
    virtual uint32_t Remove(const didarez::tTriggerInstance* instance, tSlotList* previous, uint32_t count,
                            bool* removed);
    virtual void GetCollidingTriggers(tTriggerList& triggers, int testerID) const;
    virtual void ResetTriggerVolumeState(const didarez::tTriggerInstance* instance);
    virtual void GetCollisions(const Box& box, tCollisionInfo& info) const;
    virtual void GetCollisions(const Box& box, const tSlotList& previous, tCollisionInfo& colliding,
                               tCollisionInfo& entered, tCollisionInfo& exited) const;
    virtual void Update();
    virtual void DebugDraw(Debug::DebugOverlay* overlay, uint32_t colour) const;

    uint32_t GetTriggerVolumeIndex(const didarez::tTriggerInstance* instance) const;
    // The lowest slot holding an instance that the float id names, or null.
    const didarez::tTriggerInstance* GetTriggerVolumeFromID(float volumeID) const;
    const cTriggerVolumeTree& GetTree() const { return TriggerVolumeTree; }

protected:
    cTriggerVolumeTree TriggerVolumeTree;
};

class cTriggerVolumeMessageGroup : public cTriggerVolumeGroup {
public:
    static constexpr uint32_t kDefaultCacheVectorCount = 9;

    explicit cTriggerVolumeMessageGroup(uint32_t groupCount = kDefaultCacheVectorCount);
    ~cTriggerVolumeMessageGroup() override;

    void Init(const Box& box, zt::IResourceAllocator* allocator) override;
    void DeInit(zt::IResourceAllocator* allocator) override;
    // Pending exits of valid testers inside the trigger are posted at once.
    uint32_t Remove(const didarez::tTriggerInstance* instance) override;
    using cTriggerVolumeGroup::Remove;
    void GetCollidingTriggers(tTriggerList& triggers, int testerID) const override;
    void ResetTriggerVolumeState(const didarez::tTriggerInstance* instance) override;
    void Update() override;
    void DebugDraw(Debug::DebugOverlay* overlay, uint32_t colour) const override;

    void SetTesterManager(cTriggerTesterManager* testers) { TesterManager = testers; }
    void SetBroadcaster(Challenge::cChallengeEventBroadcaster* broadcaster) { Broadcaster = broadcaster; }
    uint32_t GetCachedIndexVectorCount() const { return CachedIndexVectorCount; }
    const tSlotList* GetPreviousCollisions(uint32_t slot) const {
        return PreviousCollisionIndicies && slot < CachedIndexVectorCount ? &PreviousCollisionIndicies[slot] : nullptr;
    }

private:
    uint32_t TesterSlots() const;
    void Send(bool enter, const didarez::tTriggerInstance& instance, int playerID) const;

    uint32_t CachedIndexVectorCount;
    tSlotList* PreviousCollisionIndicies = nullptr;
    zt::collision::Volume* CollisionTestVolume = nullptr;
    zt::collision::Volume* CollisionDebugDrawVolume = nullptr;
    cTriggerTesterManager* TesterManager = nullptr;
    Challenge::cChallengeEventBroadcaster* Broadcaster = nullptr;
};

class cTriggerVolumeTemporaryGroup : public cTriggerVolumeGroup {
public:
    explicit cTriggerVolumeTemporaryGroup(const char*) {}
    ~cTriggerVolumeTemporaryGroup() override = default;

    bool RenderDebug = false;
};

}  // namespace Vyk
