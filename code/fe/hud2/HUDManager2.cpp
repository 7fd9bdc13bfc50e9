#include "code/fe/hud2/HUDManager2.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/os/OSReport.h"
#include "scaffold/HashName.h"

namespace Vyk::HUD {

// ---- instances ----

HUDInstance::HUDInstance(IHUDComponent& component, IHUDData* data)
    : mComponent(component), mData(data), mVisible(component.IsVisible()) {}

HUDInstance::~HUDInstance() { dizov::Delete(mData); }

void HUDInstance::Update(unsigned long delta) {
    if (mIsActive) mComponent.Update(delta);
    mVisible = mComponent.IsVisible();
}

void HUDInstance::Show(bool show) {
    mVisible = show;
    if (mIsActive) mComponent.Show(show);
}

void HUDInstance::Refresh() {
    if (mIsActive) mComponent.Refresh();
}

void HUDInstance::UnbindData() { mComponent.BindData(nullptr); }

void HUDInstance::Restore() {
    if (mIsActive) mComponent.BindData(mData);
    if (mVisible != mComponent.IsVisible()) Show(mVisible);
}

// ---- groups ----

HUDGroup::HUDGroup(const char* name, HUDEventSender& sender) : mEventSender(sender) {
    std::snprintf(mName, sizeof mName, "%s", name ? name : "");
}

HUDGroup::~HUDGroup() {
    mHUDInstanceMap.ForEach([](uint32_t, HUDInstance*& instance) { dizov::Delete(instance); });
    mHUDInstanceMap.Clear();
}

bool HUDGroup::RegisterNewInstance(const char* name, HUDInstance* instance) {
    if (!instance || !mHUDInstanceMap.Insert(GetHashValue32(name), instance)) return false;
    ++mHUDInstanceCount;
    ++mComponentsToLoad;
    return true;
}

HUDInstance* HUDGroup::GetHUD(uint32_t key) {
    HUDInstance** instance = mHUDInstanceMap.Find(key);
    return instance ? *instance : nullptr;
}

HUDInstance* HUDGroup::GetHUD(const char* name) { return name ? GetHUD(GetHashValue32(name)) : nullptr; }

void HUDGroup::Update(unsigned long delta) {
    mHUDInstanceMap.ForEach([delta](uint32_t, HUDInstance*& instance) { instance->Update(delta); });
}

uint32_t HUDGroup::GetComponentKeyList(uint32_t* keys, uint32_t capacity) {
    uint32_t n = 0;
    mHUDInstanceMap.ForEach([&](uint32_t key, HUDInstance*&) {
        if (n < capacity) keys[n++] = key;
    });
    return n;
}

void HUDGroup::UnbindData() {
    mHUDInstanceMap.ForEach([](uint32_t, HUDInstance*& instance) { instance->UnbindData(); });
}

void HUDGroup::Show(bool show) {
    mHUDInstanceMap.ForEach([show](uint32_t, HUDInstance*& instance) { instance->Show(show); });
}

void HUDGroup::SetInactive() {
    mHUDInstanceMap.ForEach([](uint32_t, HUDInstance*& instance) { instance->SetActive(false); });
}

void HUDGroup::OnComponentLoaded(const char* name) {
    if (!GetHUD(name)) return;
    // Counted down only, and reported once: a group whose instances were each added loaded would
    // otherwise report again with every one.
    if (mComponentsToLoad-- != 1 || mIsLoaded) return;
    mIsLoaded = true;
    mEventSender.SendEvent(eHUDEvent_GroupLoaded, mName);
}

void HUDGroup::FixupActiveInstances(HUDClaimedSet& claimed) {
    mHUDInstanceMap.ForEach([&claimed](uint32_t key, HUDInstance*& instance) {
        if (claimed.Insert(key, true)) {
            instance->SetActive(true);
            instance->Restore();
        } else {
            instance->SetActive(false);
        }
    });
}

// ---- the manager ----

HUDManager2::HUDManager2() = default;

HUDManager2::~HUDManager2() {
    Shutdown();
    // A manager never initialised still owns what was registered and made.
    for (auto& [key, group] : mHUDGroups) dizov::Delete(group);
    mHUDGroups.clear();
    mActiveGroups.clear();
    mHUDComponentMap.ForEach([](uint32_t, HUDComponentInfo*& info) {
        dizov::Delete(info->mTemplate);
        dizov::Delete(info);
    });
    mHUDComponentMap.Clear();
    mHUDComponentCount = 0;
}

void HUDManager2::Init(IHUDDataFactory* factory) {
    if (mIsInitialized) return;
    mHUDDataFactory = factory;
    mHUDEventSender.DetachAll();
    mHUDComponentMap.ForEach([this](uint32_t, HUDComponentInfo*& info) {
        if (info->mTemplate->IsPreloaded()) Load(*info);
    });
    mIsInitialized = true;
}

void HUDManager2::Shutdown() {
    if (!mIsInitialized) return;
    mHUDEventSender.DetachAll();
    DeleteAllGroups();
    mHUDComponentMap.ForEach([](uint32_t, HUDComponentInfo*& info) {
        if (info->mTemplate->IsPreloaded()) info->mTemplate->Unload();
        dizov::Delete(info->mTemplate);
        dizov::Delete(info);
    });
    mHUDComponentMap.Clear();
    mHUDComponentCount = 0;
    mIsInitialized = false;
}

bool HUDManager2::RegisterNewComponent(IHUDComponent* component) {
    if (!component) return false;
    const char* name = component->GetName();
    const uint32_t key = GetHashValue32(name);
    const char* why = nullptr;
    if (mHUDComponentMap.Contains(key)) why = "a component of that name is registered";
    else if (mHUDComponentMap.IsFull()) why = "the registry is full";
    HUDComponentInfo* info = why ? nullptr : new (dizov::kMemCategory_FE, "HUDComponentInfo", 0) HUDComponentInfo;
    if (!why && !info) why = "out of memory";
    if (why) {
        OSReport("HUDManager2: component \"%s\" refused: %s (%u registered)\n", name ? name : "", why,
                 unsigned(mHUDComponentCount));
        dizov::Delete(component);
        return false;
    }
    info->mName = name;
    info->mTemplate = component;
    mHUDComponentMap.Insert(key, info);
    ++mHUDComponentCount;
    return true;
}

HUDManager2::HUDComponentInfo* HUDManager2::FindInfo(uint32_t key) {
    HUDComponentInfo** info = mHUDComponentMap.Find(key);
    return info ? *info : nullptr;
}

HUDManager2::HUDComponentInfo* HUDManager2::FindInfo(const char* name) {
    return name ? FindInfo(GetHashValue32(name)) : nullptr;
}

const HUDManager2::HUDComponentInfo* HUDManager2::GetComponentInfo(const char* name) const {
    return const_cast<HUDManager2*>(this)->FindInfo(name);
}

IHUDComponent* HUDManager2::GetComponent(const char* name) {
    HUDComponentInfo* info = FindInfo(name);
    return info ? info->mTemplate : nullptr;
}

IHUDData* HUDManager2::GetComponentData(const char* name) {
    IHUDComponent* component = GetComponent(name);
    return component ? component->GetData() : nullptr;
}

void HUDManager2::Update(unsigned long delta) {
    // By position: a component's update that changed the list would not leave the walk dangling.
    for (size_t i = 0; i < mActiveGroups.size(); ++i) mActiveGroups[i]->Update(delta);
}

uint32_t HUDManager2::GroupKey(const char* name) {
    char kept[HUDGroup::kMaxName];
    std::snprintf(kept, sizeof kept, "%s", name ? name : "");
    return GetHashValue32(kept);
}

HUDGroup* HUDManager2::GetGroup(uint32_t key) {
    auto it = mHUDGroups.find(key);
    return it == mHUDGroups.end() ? nullptr : it->second;
}

HUDGroup* HUDManager2::GetGroup(const char* name) { return name && name[0] ? GetGroup(GroupKey(name)) : nullptr; }

HUDGroup* HUDManager2::CreateGroup(const char* name) {
    if (!name || !name[0]) {
        OSReport("HUDManager2: a group without a name refused\n");
        return nullptr;
    }
    const uint32_t key = GroupKey(name);
    if (GetGroup(key)) {
        OSReport("HUDManager2: group \"%s\" refused: a group of that name exists\n", name);
        return nullptr;
    }
    HUDGroup* group = new (dizov::kMemCategory_FE, "hud_group", 0) HUDGroup(name, mHUDEventSender);
    if (!group) {
        OSReport("HUDManager2: group \"%s\" refused: out of memory\n", name);
        return nullptr;
    }
    mHUDGroups.emplace(key, group);
    return group;
}

HUDGroup* HUDManager2::CreateGroup(const char* name, const char* const* componentNames, uint32_t count) {
    HUDGroup* group = CreateGroup(name);
    if (!group) return nullptr;
    // The loads of components already loaded are counted once all are in: the group reports when
    // its last component is added, not with the first of them.
    std::vector<const char*> loaded;
    for (uint32_t i = 0; componentNames && i < count; ++i)
        if (AddComponent(componentNames[i], group) && FindInfo(componentNames[i])->mLoadState == eHUDLoadState_Loaded)
            loaded.push_back(componentNames[i]);
    const uint32_t key = GroupKey(name);
    for (const char* component : loaded) {
        group->OnComponentLoaded(component);
        if (GetGroup(key) != group) return nullptr;  // a listener told of the load deleted it
    }
    return group;
}

IHUDData* HUDManager2::AddComponentToGroup(const char* componentName, HUDGroup* group) {
    HUDInstance* instance = AddComponent(componentName, group);
    if (!instance) return nullptr;
    if (FindInfo(componentName)->mLoadState == eHUDLoadState_Loaded) group->OnComponentLoaded(componentName);
    return instance->GetRawData();
}

HUDInstance* HUDManager2::AddComponent(const char* componentName, HUDGroup* group) {
    HUDComponentInfo* info = FindInfo(componentName);
    if (!info || !group) return nullptr;
    const char* why = nullptr;
    if (group->GetHUD(componentName)) why = "the group holds it already";
    else if (group->GetHUDCount() >= HUDGroup::kMaxInstances) why = "the group is full";
    if (why) {
        OSReport("HUDManager2: \"%s\" not added to group \"%s\": %s\n", componentName, group->GetName(), why);
        return nullptr;
    }
    IHUDData* data = mHUDDataFactory ? mHUDDataFactory->CreateHUDData(componentName) : nullptr;
    HUDInstance* instance = new (dizov::kMemCategory_FE, "hud_instance", 0) HUDInstance(*info->mTemplate, data);
    if (!instance) {
        OSReport("HUDManager2: \"%s\" not added to group \"%s\": out of memory\n", componentName, group->GetName());
        dizov::Delete(data);
        return nullptr;
    }
    Load(*info);
    group->RegisterNewInstance(componentName, instance);
    return instance;
}

bool HUDManager2::IsGroupActive(const HUDGroup* group) const {
    return std::find(mActiveGroups.begin(), mActiveGroups.end(), group) != mActiveGroups.end();
}

void HUDManager2::RemoveGroupFromActive(HUDGroup* group) {
    auto it = std::find(mActiveGroups.begin(), mActiveGroups.end(), group);
    if (it == mActiveGroups.end()) return;
    group->UnbindData();
    // Off the list, its instances drive nothing: a Show or Refresh on them reaches no component.
    group->SetInactive();
    mActiveGroups.erase(it);
}

void HUDManager2::RemoveGroupFromActive(const char* name) {
    HUDGroup* group = GetGroup(name);
    if (!group) return;
    group->Show(false);
    RemoveGroupFromActive(group);
    FixupActiveGroups();
}

void HUDManager2::AddGroupToActive(const char* name) {
    HUDGroup* group = GetGroup(name);
    if (!group) return;
    RemoveGroupFromActive(group);
    mActiveGroups.insert(mActiveGroups.begin(), group);
    FixupActiveGroups();
}

void HUDManager2::FixupActiveGroups() {
    HUDClaimedSet claimed;
    for (HUDGroup* group : mActiveGroups) group->FixupActiveInstances(claimed);
}

bool HUDManager2::DeleteGroup(const char* name) {
    HUDGroup* group = GetGroup(name);
    if (!group) return false;
    RemoveGroupFromActive(name);
    // Out of the map before its components unload: a load report meanwhile no longer reaches it.
    mHUDGroups.erase(GroupKey(group->GetName()));
    uint32_t keys[HUDGroup::kMaxInstances];
    const uint32_t n = group->GetComponentKeyList(keys, HUDGroup::kMaxInstances);
    for (uint32_t i = 0; i < n; ++i) {
        HUDComponentInfo* info = FindInfo(keys[i]);
        if (!info) continue;
        info->mTemplate->Show(false);
        Unload(*info);
    }
    dizov::Delete(group);
    // The hides above also reach components the fix-up handed to other active groups: their new
    // owners' visibility is applied again.
    FixupActiveGroups();
    return true;
}

void HUDManager2::DeleteAllGroups() {
    if (!mIsInitialized) return;
    while (!mHUDGroups.empty()) {
        char name[HUDGroup::kMaxName];
        std::snprintf(name, sizeof name, "%s", mHUDGroups.begin()->second->GetName());
        DeleteGroup(name);
    }
}

void HUDManager2::Load(HUDComponentInfo& info) {
    if (info.mRefCount == 0) {
        if (info.mLoadState == eHUDLoadState_NotLoaded) {
            info.mLoadState = eHUDLoadState_Loading;
            info.mTemplate->Load();
        } else if (info.mLoadState != eHUDLoadState_Loaded) {
            info.mRequest = eHUDRequest_Load;
        }
    }
    ++info.mRefCount;
}

void HUDManager2::Unload(HUDComponentInfo& info) {
    if (info.mRefCount == 1) {
        if (info.mLoadState == eHUDLoadState_Loaded) {
            info.mLoadState = eHUDLoadState_Unloading;
            info.mTemplate->Unload();
        } else if (info.mLoadState != eHUDLoadState_NotLoaded) {
            info.mRequest = eHUDRequest_Unload;
        }
    }
    if (info.mRefCount > 0) --info.mRefCount;
}

void HUDManager2::OnComponentLoaded(const char* name) {
    HUDComponentInfo* info = FindInfo(name);
    if (!info) return;
    info->mLoadState = eHUDLoadState_Loaded;
    // The groups first: a group's GroupLoaded goes out before the component's own Loaded. A
    // listener may create or delete groups meanwhile: the walk takes the keys first.
    std::vector<uint32_t> keys;
    keys.reserve(mHUDGroups.size());
    for (auto& [key, group] : mHUDGroups) keys.push_back(key);
    for (uint32_t key : keys)
        if (HUDGroup* group = GetGroup(key)) group->OnComponentLoaded(info->mName);
    mHUDEventSender.SendEvent(eHUDEvent_Loaded, info->mName);
    const eHUDRequest request = info->mRequest;
    info->mRequest = eHUDRequest_None;
    // Marked as under way before the call (the unload may report at once): a load asked for
    // meanwhile then waits for it as a request instead of being taken as done.
    if (request == eHUDRequest_Unload) {
        info->mLoadState = eHUDLoadState_Unloading;
        info->mTemplate->Unload();
    }
}

void HUDManager2::OnComponentUnloaded(const char* name) {
    HUDComponentInfo* info = FindInfo(name);
    if (!info) return;
    info->mLoadState = eHUDLoadState_NotLoaded;
    mHUDEventSender.SendEvent(eHUDEvent_Unloaded, info->mName);
    const eHUDRequest request = info->mRequest;
    info->mRequest = eHUDRequest_None;
    // As above: an unload asked for while this load runs is kept as a request.
    if (request == eHUDRequest_Load) {
        info->mLoadState = eHUDLoadState_Loading;
        info->mTemplate->Load();
    }
}

void HUDManager2::ForgetObjectiveGroup(const Challenge::cChallengeObjectiveGroup* objectiveGroup,
                                       Challenge::cChallengeObjective* const* objectives, uint32_t count) {
    for (auto& [key, group] : mHUDGroups)
        if (ObjectiveHUDData* record = group->GetHUDData<ObjectiveHUDData>()) record->Forget(objectiveGroup, objectives, count);
}

}  // namespace Vyk::HUD
