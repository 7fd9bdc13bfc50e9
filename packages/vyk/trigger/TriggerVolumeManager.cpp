#include "trigger/TriggerVolumeManager.h"

#include <algorithm>
#include <new>

#include "assman/AssetID.h"
#include "didarez/WorldRegions.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "trigger/TriggerVolumeUtils.h"
#include "vykgenerated/attribsys/ValueTypes.h"

namespace Vyk {

const tTriggerGroupDefinition StandardGroupDefinitions[eTriggerVolumeStandardGroup_Count] = {
    {"Challenge", eTriggerVolumeGroupType_Message},
    {"Stairs", eTriggerVolumeGroupType_Query},
    {"Camera", eTriggerVolumeGroupType_Query},
};

cTriggerVolumeManager::~cTriggerVolumeManager() {
    // DeInit returns the groups' volumes and octrees; a manager dropped without it still frees
    // the groups themselves.
    for (cTriggerVolumeGroup*& group : StandardTriggerGroups) {
        dizov::Delete(group);
        group = nullptr;
    }
}

void cTriggerVolumeManager::Init(const Box& worldBBox, zt::IResourceAllocator* allocator,
                                 cTriggerTesterManager* testerManager, cVykAssetManager* assetManager,
                                 Challenge::cChallengeEventBroadcaster* broadcaster) {
    AssetManager = assetManager;
    TesterManager = testerManager;
    Allocator = allocator;
    WorldBBox = worldBBox;
    const auto zero = [](const zt::collision::Vector3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; };
    if (zero(WorldBBox.m_min) && zero(WorldBBox.m_max))
        WorldBBox = Box(-1000.0f, -1000.0f, -1000.0f, 1000.0f, 1000.0f, 1000.0f);
    for (uint32_t i = 0; i < eTriggerVolumeStandardGroup_Count; ++i) {
        if (StandardTriggerGroups[i]) continue;  // a second Init keeps what the first built
        cTriggerVolumeGroup* group = nullptr;
        if (StandardGroupDefinitions[i].Type == eTriggerVolumeGroupType_Message) {
            auto* messages = new (dizov::kMemCategory_Challenge, "Challenge Message Group", 0)
                cTriggerVolumeMessageGroup(cTriggerVolumeMessageGroup::kDefaultCacheVectorCount);
            if (messages) {
                messages->SetTesterManager(testerManager);
                messages->SetBroadcaster(broadcaster);
            }
            group = messages;
        } else {
            group = new (dizov::kMemCategory_Challenge, "Challenge Query Group", 0) cTriggerVolumeGroup();
        }
        StandardTriggerGroups[i] = group;
        if (group) group->Init(WorldBBox, allocator);
    }
    LocalToInstanceMap.clear();
}

void cTriggerVolumeManager::SetWorldBBox(const Box& worldBBox) {
    const auto same = [](const zt::collision::Vector3& a, const zt::collision::Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    const auto zero = [](const zt::collision::Vector3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; };
    if ((zero(worldBBox.m_min) && zero(worldBBox.m_max)) || !cTriggerOctTree::IsUsableBox(worldBBox)) return;
    if (same(worldBBox.m_min, WorldBBox.m_min) && same(worldBBox.m_max, WorldBBox.m_max)) return;
    WorldBBox = worldBBox;
    for (cTriggerVolumeGroup* group : StandardTriggerGroups)
        if (group) group->Rebound(WorldBBox, Allocator);
    for (cTriggerVolumeTemporaryGroup* group : TemporaryTriggerGroupList) group->Rebound(WorldBBox, Allocator);
    OSReport("cTriggerVolumeManager: world box (%.1f %.1f %.1f)-(%.1f %.1f %.1f), %u trigger(s) filed again\n", double(WorldBBox.m_min.x),
             double(WorldBBox.m_min.y), double(WorldBBox.m_min.z), double(WorldBBox.m_max.x), double(WorldBBox.m_max.y),
             double(WorldBBox.m_max.z), unsigned(GetTriggerCount()));
}

void cTriggerVolumeManager::DeInit(zt::IResourceAllocator* allocator) {
    for (cTriggerVolumeGroup*& group : StandardTriggerGroups) {
        if (!group) continue;
        group->DeInit(allocator);
        dizov::Delete(group);
        group = nullptr;
    }
    LocalToInstanceMap.clear();
    Allocator = nullptr;
    AssetManager = nullptr;
    TesterManager = nullptr;
}

void cTriggerVolumeManager::Update(float) {
    for (cTriggerVolumeGroup* group : StandardTriggerGroups)
        if (group) group->Update();
}

cTriggerVolumeManager::tLocalEntry* cTriggerVolumeManager::FindLocal(uint64_t key) {
    return std::lower_bound(LocalToInstanceMap.begin(), LocalToInstanceMap.end(), key,
                            [](const tLocalEntry& e, uint64_t k) { return e.Key < k; });
}

void cTriggerVolumeManager::AddTriggerVolume(const didarez::tTriggerInstance* instance) {
    if (!instance) return;
    const uint32_t type = instance->m_TriggerType;
    const eTriggerVolumeStandardGroup which = type == 1   ? eTriggerVolumeStandardGroup_Stairs
                                              : type == 2 ? eTriggerVolumeStandardGroup_Camera
                                                          : eTriggerVolumeStandardGroup_Challenge;
    if (cTriggerVolumeGroup* group = StandardTriggerGroups[which]) {
        if (group->Insert(instance) == cTriggerOctTree::kCapacity)
            OSReport("cTriggerVolumeManager: group \"%s\" is full; a trigger is left out\n",
                     StandardGroupDefinitions[which].Name);
    }
    const uint64_t key = instance->m_uiGuidLocal;
    tLocalEntry* at = FindLocal(key);
    if (at != LocalToInstanceMap.end() && at->Key == key) {
        at->Instance = instance;  // the later instance wins
        return;
    }
    if (LocalToInstanceMap.size() >= kMaxLocalIds) {
        if (!mReportedFullMap) OSReport("cTriggerVolumeManager: local id map is full; further ids are not kept\n");
        mReportedFullMap = true;
        return;
    }
    const uint32_t index = uint32_t(at - LocalToInstanceMap.begin());
    LocalToInstanceMap.push_back({});
    std::copy_backward(LocalToInstanceMap.begin() + index, LocalToInstanceMap.end() - 1, LocalToInstanceMap.end());
    LocalToInstanceMap[index] = {key, instance};
}

void cTriggerVolumeManager::EraseLocal(const didarez::tTriggerInstance* instance) {
    uint32_t kept = 0;
    for (uint32_t i = 0; i < LocalToInstanceMap.size(); ++i)
        if (LocalToInstanceMap[i].Instance != instance) LocalToInstanceMap[kept++] = LocalToInstanceMap[i];
    while (LocalToInstanceMap.size() > kept) LocalToInstanceMap.pop_back();
}

void cTriggerVolumeManager::RemoveTriggerVolume(const didarez::tTriggerInstance* instance) {
    if (!instance) return;
    for (cTriggerVolumeGroup* group : StandardTriggerGroups)
        if (group) group->Remove(instance);  // the message group's own Remove sends pending exits
    EraseLocal(instance);
    for (cTriggerVolumeTemporaryGroup* group : TemporaryTriggerGroupList)
        while (group->Remove(instance) != cTriggerOctTree::kCapacity) {}  // it may have been added twice
}

uint32_t cTriggerVolumeManager::GetTriggerCount() const {
    uint32_t count = 0;
    for (const cTriggerVolumeGroup* group : StandardTriggerGroups) {
        if (!group) continue;
        for (uint32_t slot = 0; slot < group->GetTree().GetEntryFillIndex(); ++slot)
            if (group->GetTree().GetEntry(slot)) ++count;
    }
    return count;
}

const didarez::tTriggerInstance* cTriggerVolumeManager::GetTriggerInstance(float volumeID) const {
    for (const cTriggerVolumeGroup* group : StandardTriggerGroups)
        if (group)
            if (const didarez::tTriggerInstance* found = group->GetTriggerVolumeFromID(volumeID)) return found;
    return nullptr;
}

const didarez::tTriggerInstance* cTriggerVolumeManager::GetTriggerInstanceFromLocalAssetID(const assman::cAssetID& id) const {
    tLocalEntry* at = const_cast<cTriggerVolumeManager*>(this)->FindLocal(id.mID);
    return at != LocalToInstanceMap.end() && at->Key == id.mID ? at->Instance : nullptr;
}

bool cTriggerVolumeManager::IsTemporaryGroup(const cTriggerVolumeTemporaryGroup* group) const {
    return group && std::find(TemporaryTriggerGroupList.begin(), TemporaryTriggerGroupList.end(), group) !=
                        TemporaryTriggerGroupList.end();
}

cTriggerVolumeTemporaryGroup* cTriggerVolumeManager::CreateTemporaryGroup(const char* groupName,
                                                                          zt::IResourceAllocator* allocator) {
    if (TemporaryTriggerGroupList.size() >= kMaxTemporaryGroups) {
        OSReport("cTriggerVolumeManager: %u temporary groups exist; \"%s\" is refused\n", kMaxTemporaryGroups,
                 groupName ? groupName : "");
        return nullptr;
    }
    auto* group = new (dizov::kMemCategory_Challenge, "Challenge Temporary Group", 0) cTriggerVolumeTemporaryGroup(groupName);
    if (!group) return nullptr;
    group->Init(WorldBBox, allocator);
    TemporaryTriggerGroupList.push_back(group);
    return group;
}

void cTriggerVolumeManager::DestroyTemporaryGroup(cTriggerVolumeTemporaryGroup* tempGroup, zt::IResourceAllocator* allocator) {
    if (!IsTemporaryGroup(tempGroup)) return;  // a second destroy finds nothing to free
    TemporaryTriggerGroupList.erase_first(tempGroup);
    tempGroup->DeInit(allocator);
    dizov::Delete(tempGroup);
}

void cTriggerVolumeManager::AddTriggerVolumeToGroup(cTriggerVolumeTemporaryGroup* tempGroup, float volumeID) {
    AddTriggerVolumeToGroup(tempGroup, GetTriggerInstance(volumeID));
}

void cTriggerVolumeManager::AddTriggerVolumeToGroup(cTriggerVolumeTemporaryGroup* tempGroup,
                                                    const didarez::tTriggerInstance* instance) {
    if (instance && IsTemporaryGroup(tempGroup)) tempGroup->Insert(instance);
}

void cTriggerVolumeManager::RemoveTriggerVolumeFromGroup(cTriggerVolumeTemporaryGroup* tempGroup, float volumeID) {
    if (!IsTemporaryGroup(tempGroup)) return;
    RemoveTriggerVolumeFromGroup(tempGroup, tempGroup->GetTriggerVolumeFromID(volumeID));
}

void cTriggerVolumeManager::RemoveTriggerVolumeFromGroup(cTriggerVolumeTemporaryGroup* tempGroup,
                                                         const didarez::tTriggerInstance* instance) {
    if (instance && IsTemporaryGroup(tempGroup)) tempGroup->Remove(instance);
}

void cTriggerVolumeManager::ResetTriggerVolumeCollisionState(float volumeID) {
    ResetTriggerVolumeCollisionState(GetTriggerInstance(volumeID));
}

void cTriggerVolumeManager::ResetTriggerVolumeCollisionState(const Challenge::tTriggerVolumeInstanceID& id) {
    ResetTriggerVolumeCollisionState(uint64_t(id.VolumeID));
}

void cTriggerVolumeManager::ResetTriggerVolumeCollisionState(uint64_t id) {
    ResetTriggerVolumeCollisionState(GetTriggerInstance(TriggerVolumeUtils::ConvertTriggerIDtoVolumeID(id)));
}

void cTriggerVolumeManager::ResetTriggerVolumeCollisionState(const didarez::tTriggerInstance* instance) {
    if (!instance) return;
    for (cTriggerVolumeGroup* group : StandardTriggerGroups)
        if (group) group->ResetTriggerVolumeState(instance);
    for (cTriggerVolumeTemporaryGroup* group : TemporaryTriggerGroupList) group->ResetTriggerVolumeState(instance);
}

}  // namespace Vyk
