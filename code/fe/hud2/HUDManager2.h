#pragma once
// The in-game HUD's manager and the components the game reaches so far. The HUD's screens come
// later: until then each component keeps what it is told, and a group counts as loaded as soon
// as it is made.

#include <cstdint>

#include "code/fe/hud2/HUD2.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "vykhud/HUDFixedMap.h"
#include "vykhud/HUDInterfaces.h"

namespace Vyk::HUD {

// The Balance Board's trick-set chooser: told of each left and right choice while the board plays.
class BalanceBoardTricksHUD : public OvoHUDComponent {
public:
    BalanceBoardTricksHUD() : OvoHUDComponent("BalanceBoardTricksHUD", FE::eVykFEScreenState_BalanceBoardTricksHUD, false) {}
    void Show(bool show) override { ShowByScreenState(show); }
    void Refresh() override {}
    void LeftInput() { ++mLeftInputs; }
    void RightInput() { ++mRightInputs; }
    uint32_t GetLeftInputs() const { return mLeftInputs; }
    uint32_t GetRightInputs() const { return mRightInputs; }

private:
    uint32_t mLeftInputs = 0, mRightInputs = 0;
};

// The movable-object mode's icon: told when the mode starts and ends.
class MOIconHUD : public OvoHUDComponent {
public:
    MOIconHUD() : OvoHUDComponent("MOIconHUD", FE::eVykFEScreenState_MOIconHUD, false) {}
    void Show(bool show) override { ShowByScreenState(show); }
    void Refresh() override {}
    void InMOMode(bool on) { mInMOMode = on; }
    bool IsInMOMode() const { return mInMOMode; }

private:
    bool mInMOMode = false;
};

// The wipeout HUD: its screen state and the time into it.
class WipeoutHUD : public OvoHUDComponent {
public:
    WipeoutHUD() : OvoHUDComponent("WipeoutHUD", FE::eVykFEScreenState_WipeoutHUD, false) {}
    void Show(bool show) override { ShowByScreenState(show); }
    void Refresh() override {}
    void SetScreenState(int32_t state, float time) {
        mScreenState = state;
        mStateTime = time;
        ++mStateChanges;
    }
    int32_t GetScreenState() const { return mScreenState; }
    float GetStateTime() const { return mStateTime; }
    uint32_t GetStateChanges() const { return mStateChanges; }

private:
    int32_t mScreenState = -1;  // none set yet
    float mStateTime = 0.0f;
    uint32_t mStateChanges = 0;
};

// The trick display: whether its movie is loaded and whether it shows the multiplier.
class TrickDisplayHUD : public OvoHUDComponent {
public:
    TrickDisplayHUD() : OvoHUDComponent("TrickDisplayHUD", FE::eVykFEScreenState_TrickDisplay, false) {}
    void Show(bool show) override { ShowByScreenState(show); }
    void Refresh() override {}
    void SetMultiplierActive(bool active) {
        mMultiplierActive = active;
        ++mMultiplierCalls;
    }
    bool IsMultiplierActive() const { return mMultiplierActive; }
    void ShowTrickDisplay(bool show) { mShowTrickDisplay = show; }
    bool IsTrickDisplayShown() const { return mShowTrickDisplay; }
    uint32_t GetMultiplierCalls() const { return mMultiplierCalls; }

private:
    bool mMultiplierActive = true;
    bool mShowTrickDisplay = true;
    uint32_t mMultiplierCalls = 0;
};

// The sign-up overlay: visible while the "MainHUDs" group shows its "SignUpHUD" (the sign-up
// manager shows and hides it there); the presentation hides the compass meanwhile.
class SignUpHUD : public OvoHUDComponent {
public:
    SignUpHUD() : OvoHUDComponent("SignUpHUD", FE::eVykFEScreenState_SignUpHUD, false) {}
    void Show(bool show) override { ShowByScreenState(show); }
    void Refresh() override {}
};

// The in-game HUD's manager: the registry of components (each owned, found by the hash of its
// name) and, still in their first form, the groups the scripts create (at most kMaxGroups) and
// the simulation's own groups "MoveableObjects" (HUD "MOMacroManagementData") and "MainHUDs"
// (HUD "TrickDisplayHUDData"), which count as loaded as soon as they are made.
class HUDManager2 {
public:
    static constexpr uint32_t kMaxGroups = 32;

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
    ~HUDManager2();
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
    // The component registered under the name's hash; null for none.
    IHUDComponent* GetComponent(const char* name);
    // The record the component reports as bound (the sign-up and movable-object mode components
    // report theirs); null for none or no such component.
    IHUDData* GetComponentData(const char* name);
    const HUDComponentInfo* GetComponentInfo(const char* name) const;
    uint32_t GetComponentCount() const { return mHUDComponentCount; }

    // A component's screen has loaded or unloaded (the components report it).
    void OnComponentLoaded(const char* name);
    void OnComponentUnloaded(const char* name);

    void AttachListener(IHUDEventListener* listener) { mHUDEventSender.AttachListener(listener); }
    void DetachListener(IHUDEventListener* listener) { mHUDEventSender.DetachListener(listener); }
    HUDGroup* GetGroup(const char* name);  // null for none of that name

    // A group of the named HUDs (names past HUDGroup::kMaxHUDs are left out, reported). False
    // (nothing changed) for a null or empty name, a name in use, or no free group. The components
    // have no screens to load yet, so each counts as loaded at once and a new group reports
    // eHUDEvent_GroupLoaded to the listener before this returns.
    // The simulation's own groups exist from the start (their records are written before the
    // in-game UI is up) but count as made only once the front end creates them: CreateGroup of
    // such a name adds the HUDs it lacks and reports its load like a new group.
    bool CreateGroup(const char* name, const char* const* hudNames, uint32_t count);
    // The group of that name as the front end made it: null for none, and for the simulation's
    // own groups before the front end created them.
    HUDGroup* GetCreatedGroup(const char* name);
    void DeleteGroup(const char* name);  // not the simulation's own groups
    void DeleteAllGroups();              // every group; the simulation's own stay, not made
    void AddGroupToActive(const char* name);
    void RemoveGroupFromActive(const char* name);
    uint32_t GetGroupCount() const;
    // An objective group is going: every objective record that shows it or lists one of its
    // objectives forgets them, so no record keeps a pointer to freed objectives.
    void ForgetObjectiveGroup(const void* group, Challenge::cChallengeObjective* const* objectives, uint32_t count);

private:
    HUDComponentInfo* FindInfo(const char* name);
    void Load(HUDComponentInfo& info);
    void Unload(HUDComponentInfo& info);

    IHUDDataFactory* mHUDDataFactory = nullptr;
    HUDEventSender mHUDEventSender;
    bool mVisible = true;
    bool mIsInitialized = false;
    int32_t mHUDBaseID = -1;
    HUDFixedMap<HUDComponentInfo*, kMaxComponents, kMaxComponents + 1> mHUDComponentMap;
    uint32_t mHUDComponentCount = 0;
    HUDGroup mMovableObjectsGroup{"MOMacroManagementData"};
    HUDGroup mMainGroup{"TrickDisplayHUDData"};
    HUDGroup mGroups[kMaxGroups];
};

// A component made for RegisterNewComponent.
template <typename T, typename... A> T* NewHUDComponent(A&&... arguments) {
    return new (dizov::kMemCategory_FE, "HUDComponent", 0) T(static_cast<A&&>(arguments)...);
}

}  // namespace Vyk::HUD
