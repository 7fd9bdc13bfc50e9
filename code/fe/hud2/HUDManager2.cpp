#include "code/fe/hud2/HUDManager2.h"

#include <cstdio>
#include <cstring>

#include "platform/os/OSReport.h"
#include "scaffold/HashName.h"

namespace Vyk::HUD {

HUDManager2::HUDManager2() {
    std::snprintf(mMovableObjectsGroup.mName, HUDGroup::kMaxName, "MoveableObjects");
    std::snprintf(mMainGroup.mName, HUDGroup::kMaxName, "MainHUDs");
    mMainGroup.Add("SignUpHUD");  // the sign-up overlay the challenges' sign-up spots show
}

HUDManager2::~HUDManager2() {
    Shutdown();
    // Components registered without an Init are the manager's too.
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

HUDManager2::HUDComponentInfo* HUDManager2::FindInfo(const char* name) {
    HUDComponentInfo** info = name ? mHUDComponentMap.Find(GetHashValue32(name)) : nullptr;
    return info ? *info : nullptr;
}

const HUDManager2::HUDComponentInfo* HUDManager2::GetComponentInfo(const char* name) const {
    return const_cast<HUDManager2*>(this)->FindInfo(name);
}

IHUDComponent* HUDManager2::GetComponent(const char* name) {
    HUDComponentInfo* info = FindInfo(name);
    IHUDComponent* component = info ? info->mTemplate : nullptr;
    if (component && std::strcmp(name, "SignUpHUD") == 0) {
        // The sign-up overlay shows while the "MainHUDs" group shows its instance.
        const HUDInstance* shown = mMainGroup.GetHUD("SignUpHUD");
        component->Show(shown && shown->IsShown());
    }
    return component;
}

IHUDData* HUDManager2::GetComponentData(const char* name) {
    IHUDComponent* component = GetComponent(name);
    return component ? component->GetData() : nullptr;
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

void HUDManager2::ForgetObjectiveGroup(const void* group, Challenge::cChallengeObjective* const* objectives,
                                       uint32_t count) {
    auto forget = [&](HUDGroup& g) {
        ObjectiveHUDData* record = g.GetHUDData<ObjectiveHUDData>();
        if (record->mObjectiveGroup == group) record->mObjectiveGroup = nullptr;
        bool listed = false;
        for (Challenge::cChallengeObjective*& shown : record->mObjectives)
            for (uint32_t i = 0; shown && i < count; ++i)
                if (shown == objectives[i]) listed = true;
        if (!listed) return;
        for (Challenge::cChallengeObjective*& shown : record->mObjectives) shown = nullptr;
        record->mNumObjectives = 0;
        record->MakeDirty();
    };
    forget(mMovableObjectsGroup);
    forget(mMainGroup);
    for (HUDGroup& g : mGroups) forget(g);
}

HUDGroup* HUDManager2::GetGroup(const char* name) {
    if (!name || !name[0]) return nullptr;
    if (std::strcmp(name, mMovableObjectsGroup.mName) == 0) return &mMovableObjectsGroup;
    if (std::strcmp(name, mMainGroup.mName) == 0) return &mMainGroup;
    for (HUDGroup& g : mGroups)
        if (g.mInUse && std::strncmp(g.mName, name, HUDGroup::kMaxName) == 0) return &g;
    return nullptr;
}

HUDGroup* HUDManager2::GetCreatedGroup(const char* name) {
    HUDGroup* g = GetGroup(name);
    return g && (!g->mFixed || g->mMade) ? g : nullptr;
}

bool HUDManager2::CreateGroup(const char* name, const char* const* hudNames, uint32_t count) {
    if (!name || !name[0] || std::strlen(name) >= HUDGroup::kMaxName) return false;
    HUDGroup* fixed = GetGroup(name);
    if (fixed && (!fixed->mFixed || fixed->mMade)) return false;
    HUDGroup* g = fixed;
    if (!g) {
        for (HUDGroup& free : mGroups) {
            if (free.mInUse) continue;
            free.Reset(name);
            free.mInUse = true;
            g = &free;
            break;
        }
    }
    if (!g) {
        OSReport("HUDManager2: no room for group \"%s\" (%u groups)\n", name, kMaxGroups);
        return false;
    }
    for (uint32_t i = 0; i < count && hudNames; ++i) {
        if (g->GetHUD(hudNames[i])) continue;  // a fixed group's own HUDs
        if (g->Add(hudNames[i])) continue;
        OSReport("HUDManager2: group \"%s\" holds %u HUDs; the rest are left out\n", name, HUDGroup::kMaxHUDs);
        break;
    }
    g->mMade = true;
    // Every component it holds is loaded (none has a screen to load yet): the group is.
    mHUDEventSender.SendEvent(eHUDEvent_GroupLoaded, g->mName);
    return true;
}

void HUDManager2::DeleteGroup(const char* name) {
    HUDGroup* g = GetGroup(name);
    if (g && !g->mFixed) g->Reset("");
}

void HUDManager2::DeleteAllGroups() {
    for (HUDGroup& g : mGroups)
        if (g.mInUse && !g.mFixed) g.Reset("");
    mMovableObjectsGroup.mMade = false;
    mMainGroup.mMade = false;
}

void HUDManager2::AddGroupToActive(const char* name) {
    if (HUDGroup* g = GetGroup(name)) g->mActive = true;
}

void HUDManager2::RemoveGroupFromActive(const char* name) {
    if (HUDGroup* g = GetGroup(name)) g->mActive = false;
}

uint32_t HUDManager2::GetGroupCount() const {
    uint32_t n = 0;
    for (const HUDGroup& g : mGroups) n += g.mInUse ? 1 : 0;
    return n;
}

}  // namespace Vyk::HUD
