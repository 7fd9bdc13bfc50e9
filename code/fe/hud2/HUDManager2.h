#pragma once
// The in-game HUD's manager with its groups and instances, and the components the game reaches
// so far that keep what they are told.

#include <cstdint>
#include <map>
#include <vector>

#include "code/fe/hud2/HUD2.h"
#include "code/fe/hud2/IconHUDs.h"
#include "code/fe/hud2/OverlayHUDs.h"
#include "code/fe/hud2/WipeoutHUD.h"
#include "code/fe/hud2/SignUpHUD.h"
#include "code/fe/hud2/TrickDisplayHUD.h"
#include "code/fe/hud2/TimerHUD.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "vykhud/HUDFixedMap.h"
#include "vykhud/HUDInterfaces.h"

namespace Vyk::HUD {

// One component of a group with the group's own record for it. The instance remembers the
// visibility it wants and passes Show and Refresh on to the component only while it drives it.
class HUDInstance {
public:
    HUDInstance(IHUDComponent& component, IHUDData* data);  // takes the record (null allowed)
    ~HUDInstance();                                         // deletes the record
    HUDInstance(const HUDInstance&) = delete;
    HUDInstance& operator=(const HUDInstance&) = delete;

    void Update(unsigned long delta);  // the component's while active; then takes its visibility
    void Show(bool show);              // remembered; the component's too while active
    void Refresh();                    // the component's while active
    void UnbindData();                 // the component unbound, active or not
    void Restore();                    // while active: this record bound, this visibility applied
    void SetActive(bool active) { mIsActive = active; }
    bool IsActive() const { return mIsActive; }
    bool IsShown() const { return mVisible; }
    IHUDComponent& GetComponent() { return mComponent; }
    IHUDData* GetRawData() { return mData; }
    template <typename T> T* GetData() { return HUDDataCast<T>(mData); }  // null for another class

private:
    IHUDComponent& mComponent;
    IHUDData* mData;
    bool mVisible;
    bool mIsActive = false;
};

// The component hashes the front groups of the active list have claimed.
using HUDClaimedSet = HUDFixedMap<bool, 40, 41>;

// A named set of instances, at most one per component.
class HUDGroup {
public:
    static constexpr uint32_t kMaxInstances = 40;
    static constexpr uint32_t kMaxName = 32;  // 31 characters and the terminator

    HUDGroup(const char* name, HUDEventSender& sender);
    ~HUDGroup();  // deletes the instances
    HUDGroup(const HUDGroup&) = delete;
    HUDGroup& operator=(const HUDGroup&) = delete;

    // Enters the instance under the hash of the component's name, to be loaded. False (nothing
    // changed; the caller keeps the instance) when the group holds the component or is full.
    bool RegisterNewInstance(const char* name, HUDInstance* instance);
    HUDInstance* GetHUD(const char* name);  // null when the group lacks the component
    HUDInstance* GetHUD(uint32_t key);
    template <typename T> HUDInstance* GetHUD() { return GetHUD(T::kHUDName); }
    template <typename T> T* GetHUDData() {  // the record of class T; null without it
        HUDInstance* instance = GetHUD(T::kHUDName);
        return instance ? instance->GetData<T>() : nullptr;
    }
    void Update(unsigned long delta);  // every instance, in the map's order
    // The component hashes of the instances into `keys` (room for `capacity`); their number.
    uint32_t GetComponentKeyList(uint32_t* keys, uint32_t capacity);
    void UnbindData();
    void Show(bool show);
    void SetInactive();  // every instance stops driving its component
    // One of the group's components has loaded: the last awaited one sends GroupLoaded.
    void OnComponentLoaded(const char* name);
    // Front to back over the active list: each instance whose component nobody in front holds
    // claims it, drives it and restores it; the others stop driving theirs.
    void FixupActiveInstances(HUDClaimedSet& claimed);

    const char* GetName() const { return mName; }
    bool IsLoaded() const { return mIsLoaded; }
    uint32_t GetHUDCount() const { return mHUDInstanceCount; }
    int32_t GetComponentsToLoad() const { return mComponentsToLoad; }
    // Every instance, in the map's order: f(key, instance).
    template <typename F> void ForEachInstance(F&& f) {
        mHUDInstanceMap.ForEach([&](uint32_t key, HUDInstance*& instance) { f(key, *instance); });
    }

private:
    HUDFixedMap<HUDInstance*, kMaxInstances, kMaxInstances + 1> mHUDInstanceMap;
    uint32_t mHUDInstanceCount = 0;
    char mName[kMaxName] = {};
    HUDEventSender& mEventSender;
    bool mIsLoaded = false;
    int32_t mComponentsToLoad = 0;
};

// The in-game HUD's manager: the registry of components (each owned, found by the hash of its
// name), the named groups binding components to their records, and the list of active groups,
// whose front group drives each component it holds. A component's screen is loaded while any
// instance in any group holds it. Main thread.
class HUDManager2 {
public:
    static constexpr uint32_t kMaxComponents = 40;

    // One registered component and the state of its screen.
    struct HUDComponentInfo {
        const char* mName = nullptr;  // the component's GetName()
        int32_t mRefCount = 0;        // instances, in all groups, that hold the component
        eHUDRequest mRequest = eHUDRequest_None;
        eHUDLoadState mLoadState = eHUDLoadState_NotLoaded;
        IHUDComponent* mTemplate = nullptr;  // owned
    };

    HUDManager2();
    ~HUDManager2();  // Shutdown, and the components of a manager never initialised
    HUDManager2(const HUDManager2&) = delete;
    HUDManager2& operator=(const HUDManager2&) = delete;

    // Once (ignored while initialised): keeps the factory, empties the listener list, loads the
    // preloaded components.
    void Init(IHUDDataFactory* factory);
    // Empties the listener list, deletes every group, unloads the preloaded components and deletes
    // every component. Ignored unless initialised.
    void Shutdown();
    bool IsInitialized() const { return mIsInitialized; }

    // The manager owns the component from now on: made with the front-end category's new
    // (NewHUDComponent), deleted with dizov::Delete. Refused, reported and deleted at once: null,
    // a component whose name's hash is registered already, or past kMaxComponents.
    bool RegisterNewComponent(IHUDComponent* component);
    IHUDComponent* GetComponent(const char* name);  // null for none
    // The record the component reports as bound (the sign-up and movable-object mode components
    // report theirs); null for none or no such component.
    IHUDData* GetComponentData(const char* name);
    const HUDComponentInfo* GetComponentInfo(const char* name) const;
    uint32_t GetComponentCount() const { return mHUDComponentCount; }
    // f(info) for every registered component, in the map's order; f must not register any.
    template <typename F> void ForEachComponentInfo(F&& f) {
        mHUDComponentMap.ForEach([&](uint32_t, HUDComponentInfo*& info) { f(static_cast<const HUDComponentInfo&>(*info)); });
    }

    void Update(unsigned long delta);  // every active group, front to back

    // A group, not active. Refused (null, reported) for a null or empty name or one whose group
    // exists. A name keeps its first 31 characters, which are its key.
    HUDGroup* CreateGroup(const char* name);
    // The group with those components in list order (each as AddComponentToGroup); null when refused.
    HUDGroup* CreateGroup(const char* name, const char* const* componentNames, uint32_t count);
    // An instance of the component in the group with a new record, which it returns for the
    // caller to fill (null when the factory has none for it). Nothing is added for a component
    // not registered, one the group holds already, or past the group's room (reported).
    IHUDData* AddComponentToGroup(const char* componentName, HUDGroup* group);
    // Hides and unbinds the group's instances, takes it off the active list, unloads its
    // components and deletes it with its instances and records. False when there is no such group.
    bool DeleteGroup(const char* name);
    void DeleteAllGroups();  // ignored unless initialised
    // The group to the front of the active list (once only), then the fix-up.
    void AddGroupToActive(const char* name);
    // The group hidden and taken off the active list, then the fix-up.
    void RemoveGroupFromActive(const char* name);
    // Off the active list (unbound, its instances no longer driving), without the fix-up.
    void RemoveGroupFromActive(HUDGroup* group);
    HUDGroup* GetGroup(const char* name);  // null for none
    HUDGroup* GetGroup(uint32_t key);
    uint32_t GetGroupCount() const { return uint32_t(mHUDGroups.size()); }
    uint32_t GetActiveGroupCount() const { return uint32_t(mActiveGroups.size()); }
    HUDGroup* GetActiveGroup(uint32_t i) { return i < mActiveGroups.size() ? mActiveGroups[i] : nullptr; }  // 0: front
    bool IsGroupActive(const HUDGroup* group) const;
    // The key of a group name: the hash of its first 31 characters.
    static uint32_t GroupKey(const char* name);

    // A component's screen has loaded or unloaded (the components report it).
    void OnComponentLoaded(const char* name);
    void OnComponentUnloaded(const char* name);

    void AttachListener(IHUDEventListener* listener) { mHUDEventSender.AttachListener(listener); }
    void DetachListener(IHUDEventListener* listener) { mHUDEventSender.DetachListener(listener); }

    // An objective group is going: every objective record that shows it or lists one of its
    // objectives forgets them, so no record keeps a pointer to freed objectives.
    void ForgetObjectiveGroup(const Challenge::cChallengeObjectiveGroup* group,
                              Challenge::cChallengeObjective* const* objectives, uint32_t count);

private:
    HUDComponentInfo* FindInfo(const char* name);
    HUDComponentInfo* FindInfo(uint32_t key);
    // The instance of the component with its record, loading counted; null when refused.
    HUDInstance* AddComponent(const char* componentName, HUDGroup* group);
    void Load(HUDComponentInfo& info);
    void Unload(HUDComponentInfo& info);
    void FixupActiveGroups();

    IHUDDataFactory* mHUDDataFactory = nullptr;
    HUDEventSender mHUDEventSender;
    bool mIsInitialized = false;
    HUDFixedMap<HUDComponentInfo*, kMaxComponents, kMaxComponents + 1> mHUDComponentMap;
    uint32_t mHUDComponentCount = 0;
    std::map<uint32_t, HUDGroup*> mHUDGroups;  // by GroupKey; owned
    std::vector<HUDGroup*> mActiveGroups;      // front first
};

// A component made for RegisterNewComponent.
template <typename T, typename... A> T* NewHUDComponent(A&&... arguments) {
    return new (dizov::kMemCategory_FE, "HUDComponent", 0) T(static_cast<A&&>(arguments)...);
}

}  // namespace Vyk::HUD
