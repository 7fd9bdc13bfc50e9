#include "trigger/TriggerVolumeGroup.h"

#include <new>

#include "challengeeventbroadcaster/ChallengeEventBroadcaster.h"
#include "didarez/WorldRegions.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "trigger/TriggerTester.h"
#include "trigger/TriggerVolumeUtils.h"
#include "vykgenerated/eventsys/Messages.h"
#include "ztphysics_base/collision/Volume.h"

namespace Vyk {

namespace Utils = TriggerVolumeUtils;

// ---- tree ----

cTriggerVolumeTree::~cTriggerVolumeTree() = default;

void cTriggerVolumeTree::Init(const Box& boundingBox, zt::IResourceAllocator* allocator) {
    if (!CollisionTestVolume) CollisionTestVolume = Utils::CreateUnitBoxVolume(allocator);
    cTriggerOctTree::Init(boundingBox, allocator);
}

void cTriggerVolumeTree::DeInit(zt::IResourceAllocator* allocator) {
    Utils::ReleaseVolume(CollisionTestVolume, allocator);
    cTriggerOctTree::DeInit(allocator);
}

bool cTriggerVolumeTree::CollisionValid(const Box& box, const didarez::tTriggerInstance* const& instance) const {
    return instance && Utils::IsColldingWithTriggerVolume(box, *instance, true, CollisionTestVolume, nullptr);
}

bool cTriggerVolumeTree::CollisionValid(const zt::collision::Volume& volume, const Matrix& transform,
                                        const didarez::tTriggerInstance* const& instance) const {
    return instance && Utils::IsColldingWithTriggerVolume(volume, transform, *instance, true);
}

// ---- plain group ----

void cTriggerVolumeGroup::Init(const Box& box, zt::IResourceAllocator* allocator) { TriggerVolumeTree.Init(box, allocator); }
void cTriggerVolumeGroup::DeInit(zt::IResourceAllocator* allocator) { TriggerVolumeTree.DeInit(allocator); }
void cTriggerVolumeGroup::Rebound(const Box& box, zt::IResourceAllocator* allocator) {
    TriggerVolumeTree.Rebound(box, allocator, [](const didarez::tTriggerInstance* instance) { return Utils::GetTriggerAABB(*instance); });
}

uint32_t cTriggerVolumeGroup::Insert(const didarez::tTriggerInstance* instance) {
    if (!instance) return cTriggerOctTree::kCapacity;
    return TriggerVolumeTree.Insert(instance, Utils::GetTriggerAABB(*instance));
}

uint32_t cTriggerVolumeGroup::Remove(const didarez::tTriggerInstance* instance) { return TriggerVolumeTree.Remove(instance); }
uint32_t cTriggerVolumeGroup::Remove(const didarez::tTriggerInstance* instance, tSlotList& previous, bool* removed) {
    return TriggerVolumeTree.Remove(instance, previous, removed);
}
uint32_t cTriggerVolumeGroup::Remove(const didarez::tTriggerInstance* instance, tSlotList* previous, uint32_t count,
                                     bool* removed) {
    return TriggerVolumeTree.Remove(instance, previous, count, removed);
}

void cTriggerVolumeGroup::GetCollidingTriggers(tTriggerList& triggers, int) const { triggers.clear(); }
void cTriggerVolumeGroup::ResetTriggerVolumeState(const didarez::tTriggerInstance*) {}

void cTriggerVolumeGroup::GetCollisions(const Box& box, tCollisionInfo& info) const { TriggerVolumeTree.GetCollisions(box, info); }
void cTriggerVolumeGroup::GetCollisions(const Box& box, const tSlotList& previous, tCollisionInfo& colliding,
                                        tCollisionInfo& entered, tCollisionInfo& exited) const {
    TriggerVolumeTree.GetCollisions(box, previous, colliding, entered, exited);
}

void cTriggerVolumeGroup::Update() {}
void cTriggerVolumeGroup::DebugDraw(Debug::DebugOverlay* overlay, uint32_t colour) const {
    TriggerVolumeTree.DebugDraw(overlay, colour);
}

uint32_t cTriggerVolumeGroup::GetTriggerVolumeIndex(const didarez::tTriggerInstance* instance) const {
    return TriggerVolumeTree.GetEntryIndex(instance);
}

const didarez::tTriggerInstance* cTriggerVolumeGroup::GetTriggerVolumeFromID(float volumeID) const {
    for (uint32_t slot = 0; slot < TriggerVolumeTree.GetEntryFillIndex(); ++slot) {
        const didarez::tTriggerInstance* instance = TriggerVolumeTree.GetEntry(slot);
        if (instance && Utils::IsTriggerVolume(*instance, volumeID)) return instance;
    }
    return nullptr;
}

// ---- message group ----

cTriggerVolumeMessageGroup::cTriggerVolumeMessageGroup(uint32_t groupCount) : CachedIndexVectorCount(groupCount) {
    if (groupCount == 0) return;
    void* block = operator new[](sizeof(tSlotList) * groupCount, dizov::kMemCategory_Challenge,
                                 "cTriggerVolumeMessageGroup::PreviousCollisionIndicies", 0);
    if (!block) {
        CachedIndexVectorCount = 0;  // tracks nobody rather than writing through null
        return;
    }
    PreviousCollisionIndicies = static_cast<tSlotList*>(block);
    for (uint32_t i = 0; i < groupCount; ++i) new (&PreviousCollisionIndicies[i]) tSlotList();
}

cTriggerVolumeMessageGroup::~cTriggerVolumeMessageGroup() {
    if (PreviousCollisionIndicies) dizov::Free(PreviousCollisionIndicies);  // lists hold plain numbers
}

void cTriggerVolumeMessageGroup::Init(const Box& box, zt::IResourceAllocator* allocator) {
    if (!CollisionTestVolume) CollisionTestVolume = Utils::CreateUnitCapsuleVolume(allocator);
    if (!CollisionDebugDrawVolume) CollisionDebugDrawVolume = Utils::CreateUnitCapsuleVolume(allocator);
    cTriggerVolumeGroup::Init(box, allocator);
}

void cTriggerVolumeMessageGroup::DeInit(zt::IResourceAllocator* allocator) {
    Utils::ReleaseVolume(CollisionTestVolume, allocator);
    Utils::ReleaseVolume(CollisionDebugDrawVolume, allocator);
    TesterManager = nullptr;
    Broadcaster = nullptr;
    cTriggerVolumeGroup::DeInit(allocator);
}

uint32_t cTriggerVolumeMessageGroup::TesterSlots() const {
    if (!TesterManager) return 0;
    const uint32_t testers = TesterManager->GetTesterCount();
    return testers < CachedIndexVectorCount ? testers : CachedIndexVectorCount;
}

void cTriggerVolumeMessageGroup::Send(bool enter, const didarez::tTriggerInstance& instance, int playerID) const {
    const uint64_t ids[2] = {Utils::GetTriggerVolumeInstanceGUID(instance), Utils::GetTriggerVolumeInstanceLocalGUID(instance)};
    for (uint64_t id : ids) {
        if (enter) {
            cMsgTriggerEnterCollision message(id, playerID);
            Broadcaster->Post(message);
        } else {
            cMsgTriggerExitCollision message(id, playerID);
            Broadcaster->Post(message);
        }
    }
}

void cTriggerVolumeMessageGroup::Update() {
    if (!TesterManager || !CollisionTestVolume) return;
    const uint32_t n = TesterSlots();
    for (uint32_t i = 0; i < n; ++i) {
        const cTriggerTester* tester = TesterManager->GetTester(i);
        if (!tester || !tester->IsValid()) continue;  // its previous list waits for its next valid test
        cTriggerOctTree::Matrix transform;
        Utils::GenerateTesterVolume(*tester, *CollisionTestVolume, transform);
        tCollisionInfo colliding, entered, exited;
        TriggerVolumeTree.GetCollisions(*CollisionTestVolume, transform, PreviousCollisionIndicies[i], colliding, entered,
                                        exited, false);
        if (Broadcaster) {
            const int id = tester->GetID();
            for (const didarez::tTriggerInstance* t : entered.Data)
                if (t) Send(true, *t, id);
            for (const didarez::tTriggerInstance* t : exited.Data)
                if (t) Send(false, *t, id);
        }
        PreviousCollisionIndicies[i] = colliding.Indices;
    }
}

uint32_t cTriggerVolumeMessageGroup::Remove(const didarez::tTriggerInstance* instance) {
    bool* removed = nullptr;
    if (CachedIndexVectorCount)
        removed = static_cast<bool*>(operator new[](CachedIndexVectorCount, dizov::kMemCategory_Challenge,
                                                    "removedFromPreviousList", 0));
    for (uint32_t i = 0; removed && i < CachedIndexVectorCount; ++i) removed[i] = false;
    // Without the flag array the slot still goes; only the pending exits cannot be told.
    const uint32_t slot = cTriggerVolumeGroup::Remove(instance, PreviousCollisionIndicies,
                                                      removed ? CachedIndexVectorCount : 0, removed);
    if (slot != cTriggerOctTree::kCapacity && instance && removed && TesterManager && Broadcaster) {
        const uint32_t n = TesterSlots();
        for (uint32_t i = 0; i < n; ++i) {
            const cTriggerTester* tester = TesterManager->GetTester(i);
            if (tester && tester->IsValid() && removed[i]) Send(false, *instance, tester->GetID());
        }
    }
    if (removed) dizov::Free(removed);
    return slot;
}

void cTriggerVolumeMessageGroup::ResetTriggerVolumeState(const didarez::tTriggerInstance* instance) {
    const uint32_t slot = GetTriggerVolumeIndex(instance);
    if (slot == cTriggerOctTree::kCapacity || !instance) return;
    for (uint32_t i = 0; i < CachedIndexVectorCount; ++i) PreviousCollisionIndicies[i].erase_first(slot);
}

void cTriggerVolumeMessageGroup::GetCollidingTriggers(tTriggerList& triggers, int testerID) const {
    triggers.clear();
    const uint32_t n = TesterSlots();
    for (uint32_t i = 0; i < n; ++i) {
        const cTriggerTester* tester = TesterManager->GetTester(i);
        if (!tester || tester->GetID() != testerID) continue;
        // A tester can touch up to 256 triggers; the list keeps the first 128.
        for (uint32_t slot : PreviousCollisionIndicies[i])
            if (!triggers.push_back(TriggerVolumeTree.GetEntry(slot))) break;
        return;
    }
}

void cTriggerVolumeMessageGroup::DebugDraw(Debug::DebugOverlay* overlay, uint32_t colour) const {
    cTriggerVolumeGroup::DebugDraw(overlay, colour);
}

}  // namespace Vyk
