#pragma once
// The world's trigger volumes. Instances go into one of three standard groups by their trigger
// type: the Challenge group (any type but 1 and 2) tests the skaters once a step and posts enter
// and exit messages on the "Challenge" queue; the Stairs (1) and Camera (2) groups answer
// queries only. Challenge scripts build up to 16 temporary groups of their own and name
// triggers by float volume ids. Main thread.

#include <cstdint>

#include "managedocttree/ManagedOctTree.h"
#include "trigger/TriggerVolumeGroup.h"

namespace didarez {
struct tTriggerInstance;
}
namespace zt {
class IResourceAllocator;
}
namespace assman {
class cAssetID;
}
namespace Vyk::Challenge {
class cChallengeEventBroadcaster;
struct tTriggerVolumeInstanceID;
}
class cVykAssetManager;

namespace Vyk {

class cTriggerTesterManager;

enum eTriggerVolumeStandardGroup : uint32_t {
    eTriggerVolumeStandardGroup_Challenge = 0,
    eTriggerVolumeStandardGroup_Stairs = 1,
    eTriggerVolumeStandardGroup_Camera = 2,
    eTriggerVolumeStandardGroup_Count = 3,
};

enum eTriggerVolumeGroupType : uint32_t {
    eTriggerVolumeGroupType_Message = 0,
    eTriggerVolumeGroupType_Query = 1,
};

struct tTriggerGroupDefinition {
    const char* Name;
    eTriggerVolumeGroupType Type;
};

extern const tTriggerGroupDefinition StandardGroupDefinitions[eTriggerVolumeStandardGroup_Count];

class cTriggerVolumeManager {
public:
    using Box = cTriggerVolumeGroup::Box;
    static constexpr uint32_t kMaxTemporaryGroups = 16;
    static constexpr uint32_t kMaxLocalIds = 256;

    cTriggerVolumeManager() = default;
    virtual ~cTriggerVolumeManager();
    cTriggerVolumeManager(const cTriggerVolumeManager&) = delete;
    cTriggerVolumeManager& operator=(const cTriggerVolumeManager&) = delete;

    // A world box with both corners at the origin means ±1000 on every axis.
    void Init(const Box& worldBBox, zt::IResourceAllocator* allocator, cTriggerTesterManager* testerManager,
              cVykAssetManager* assetManager, Challenge::cChallengeEventBroadcaster* broadcaster);
    void DeInit(zt::IResourceAllocator* allocator);
    // The loaded world's box, known only once its collision is in: every group is filed again
    // over it. The zero box and the box already held change nothing.
    void SetWorldBBox(const Box& worldBBox);
    void Update(float timeStep);
    cTriggerTesterManager* GetTesterManager() const { return TesterManager; }  // Init's, null before

    void AddTriggerVolume(const didarez::tTriggerInstance* instance);
    // Takes an instance out of its standard group (the Challenge group posts pending exits), the
    // local id map and every temporary group: for world data that is going away.
    void RemoveTriggerVolume(const didarez::tTriggerInstance* instance);

    cTriggerVolumeGroup& GetStandardTriggerGroup(eTriggerVolumeStandardGroup group) { return *StandardTriggerGroups[group]; }
    cTriggerVolumeGroup* GetStandardTriggerGroupPointer(eTriggerVolumeStandardGroup group) const {
        return group < eTriggerVolumeStandardGroup_Count ? StandardTriggerGroups[group] : nullptr;
    }
    const didarez::tTriggerInstance* GetTriggerInstance(float volumeID) const;
    const didarez::tTriggerInstance* GetTriggerInstanceFromLocalAssetID(const assman::cAssetID& id) const;

    // Null when 16 temporary groups exist or nothing could be allocated.
    cTriggerVolumeTemporaryGroup* CreateTemporaryGroup(const char* groupName, zt::IResourceAllocator* allocator);
    // Only a group in the list is taken down; any other pointer is left alone.
    void DestroyTemporaryGroup(cTriggerVolumeTemporaryGroup* tempGroup, zt::IResourceAllocator* allocator);
    void AddTriggerVolumeToGroup(cTriggerVolumeTemporaryGroup* tempGroup, float volumeID);
    void AddTriggerVolumeToGroup(cTriggerVolumeTemporaryGroup* tempGroup, const didarez::tTriggerInstance* instance);
    void RemoveTriggerVolumeFromGroup(cTriggerVolumeTemporaryGroup* tempGroup, float volumeID);
    void RemoveTriggerVolumeFromGroup(cTriggerVolumeTemporaryGroup* tempGroup, const didarez::tTriggerInstance* instance);

    void ResetTriggerVolumeCollisionState(float volumeID);
    void ResetTriggerVolumeCollisionState(const Challenge::tTriggerVolumeInstanceID& id);
    void ResetTriggerVolumeCollisionState(uint64_t id);
    void ResetTriggerVolumeCollisionState(const didarez::tTriggerInstance* instance);

    const Box& GetWorldBBox() const { return WorldBBox; }
    uint32_t GetTemporaryGroupCount() const { return TemporaryTriggerGroupList.size(); }
    uint32_t GetLocalIdCount() const { return LocalToInstanceMap.size(); }
    // Instances held by the three standard groups.
    uint32_t GetTriggerCount() const;

    // Whether the pointer is one of the live temporary groups (scripts hand groups back).
    bool IsTemporaryGroup(const cTriggerVolumeTemporaryGroup* group) const;

private:

    cFixedList<cTriggerVolumeTemporaryGroup*, kMaxTemporaryGroups> TemporaryTriggerGroupList;
    struct tLocalEntry {
        uint64_t Key;
        const didarez::tTriggerInstance* Instance;
    };
    tLocalEntry* FindLocal(uint64_t key);  // the first entry whose key is not below `key`
    void EraseLocal(const didarez::tTriggerInstance* instance);

    cFixedList<tLocalEntry, kMaxLocalIds> LocalToInstanceMap;  // ascending keys
    cTriggerVolumeGroup* StandardTriggerGroups[eTriggerVolumeStandardGroup_Count] = {};
    Box WorldBBox{0, 0, 0, 0, 0, 0};
    zt::IResourceAllocator* Allocator = nullptr;  // Init's, for the groups' octrees
    cVykAssetManager* AssetManager = nullptr;
    cTriggerTesterManager* TesterManager = nullptr;
    bool mReportedFullMap = false;
};

}  // namespace Vyk
