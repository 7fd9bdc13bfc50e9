#pragma once
// The in-game HUD's manager and the components the game reaches so far. The HUD's screens come
// later: until then each component keeps what it is told, and a group counts as loaded as soon
// as it is made.

#include <cstdint>

#include "code/fe/hud2/AnywhereBrowserHUD.h"
#include "code/fe/hud2/AnywhereToggleHUD.h"
#include "code/fe/hud2/HUD2.h"
#include "code/fe/hud2/SessionMarkerHUD.h"

namespace Vyk::HUD {

// The Balance Board's trick-set chooser: told of each left and right choice while the board plays.
class BalanceBoardTricksHUD : public HUDComponent {
public:
    void LeftInput() { ++mLeftInputs; }
    void RightInput() { ++mRightInputs; }
    uint32_t GetLeftInputs() const { return mLeftInputs; }
    uint32_t GetRightInputs() const { return mRightInputs; }

private:
    uint32_t mLeftInputs = 0, mRightInputs = 0;
};

// The movable-object mode's icon: told when the mode starts and ends.
class MOIconHUD : public HUDComponent {
public:
    void InMOMode(bool on) { mInMOMode = on; }
    bool IsInMOMode() const { return mInMOMode; }

private:
    bool mInMOMode = false;
};

// The wipeout HUD: its screen state and the time into it.
class WipeoutHUD : public HUDComponent {
public:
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
class TrickDisplayHUD : public HUDComponent {
public:
    bool IsLoaded() const { return mLoaded; }
    void SetLoaded(bool loaded) { mLoaded = loaded; }  // the HUD's loader
    void SetMultiplierActive(bool active) {
        mMultiplierActive = active;
        ++mMultiplierCalls;
    }
    bool IsMultiplierActive() const { return mMultiplierActive; }
    void ShowTrickDisplay(bool show) { mShowTrickDisplay = show; }
    bool IsTrickDisplayShown() const { return mShowTrickDisplay; }
    uint32_t GetMultiplierCalls() const { return mMultiplierCalls; }

private:
    bool mLoaded = false;
    bool mMultiplierActive = true;
    bool mShowTrickDisplay = true;
    uint32_t mMultiplierCalls = 0;
};

// The sign-up overlay: visible while the "MainHUDs" group shows its "SignUpHUD" (the sign-up
// manager shows and hides it there); the presentation hides the compass meanwhile.
class SignUpHUD : public HUDComponent {};

// The in-game HUD's manager. The rest of its components come with the HUD; until then it holds
// what the simulation and the script modules ask for: the Balance Board trick chooser, the
// movable-object icon, the wipeout HUD, the trick display, the challenges' message components,
// the groups the scripts create (at most kMaxGroups) and the simulation's own groups
// "MoveableObjects" (HUD "MOMacroManagementData") and "MainHUDs" (HUD "TrickDisplayHUDData").
enum eHUDEvent : int32_t {
    eHUDEvent_Loaded = 0,
    eHUDEvent_Unloaded = 1,
    eHUDEvent_GroupLoaded = 2,
};

// Told of the HUD's loads: a component's name for Loaded and Unloaded, a group's for GroupLoaded.
class IHUDEventListener {
public:
    virtual ~IHUDEventListener() = default;
    virtual void OnHUDEvent(eHUDEvent event, const char* name) = 0;
};

class HUDManager2 {
public:
    static constexpr uint32_t kMaxGroups = 32;

    HUDManager2();
    void AttachListener(IHUDEventListener* listener) { mListener = listener; }
    // The component of that name (exact spelling); null for one not built yet.
    HUDComponent* GetComponent(const char* name);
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
    BalanceBoardTricksHUD mBalanceBoardTricks;
    MOIconHUD mMOIcon;
    WipeoutHUD mWipeout;
    TrickDisplayHUD mTrickDisplay;
    CentralHUD mCentral;
    OutOfBoundTimerHUD mOutOfBoundTimer;
    ObjectiveHUD mObjective;
    GatePassedHUD mGatePassed;
    PartyPlayCelebrationHUD mPartyPlayCelebration;
    SignUpHUD mSignUp;
    AnywhereBrowserHUD mAnywhereBrowser;
    AnywhereToggleHUD mAnywhereToggle;
    SessionMarkerHUD mSessionMarker;
    HUDGroup mMovableObjectsGroup{"MOMacroManagementData"};
    HUDGroup mMainGroup{"TrickDisplayHUDData"};
    HUDGroup mGroups[kMaxGroups];
    IHUDEventListener* mListener = nullptr;
};

}  // namespace Vyk::HUD
