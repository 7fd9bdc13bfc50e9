#pragma once
// The front end's manager as the application and the front-end module drive it: its root UI
// movie, its update and its drawing. Menus come with the front end; until then each call only
// moves the state below and is reported on the call trace, and the manager starts a loading
// screen only when asked to (RequestLoadingScreen), as the menus will when a game starts or ends.

#include <cstdint>

#include "Zadivo/PlaybackData.h"
#include "code/fe/hud2/HUD2.h"
#include "dizov/SingletonHolder.h"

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
    bool CreateGroup(const char* name, const char* const* hudNames, uint32_t count);
    void DeleteGroup(const char* name);  // not the simulation's own groups
    void DeleteAllGroups();              // every group but the simulation's own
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
    HUDGroup mMovableObjectsGroup{"MOMacroManagementData"};
    HUDGroup mMainGroup{"TrickDisplayHUDData"};
    HUDGroup mGroups[kMaxGroups];
    IHUDEventListener* mListener = nullptr;
};

}  // namespace Vyk::HUD

namespace Vyk::FE {

// Hands the Balance Board's HUD the conditioned turn value it draws; it reads the value through
// the pointer when it draws.
class BalanceBoardHUDManager {
public:
    void SetBalanceBoardData(const float* conditionedTurn) { mData = conditionedTurn; }
    const float* GetBalanceBoardData() const { return mData; }

private:
    const float* mData = nullptr;
};

class VykOvoRenderingIntegration;

class FrontEndManager : public HUD::IHUDEventListener {
public:
    FrontEndManager() { mHUDManager.AttachListener(this); }
    FrontEndManager(const FrontEndManager&) = delete;
    FrontEndManager& operator=(const FrontEndManager&) = delete;

    void Initialize(bool inGame, bool loadAll);  // creates the UI runtime's binding
    void Shutdown();                             // and deletes it
    // Starts the UI runtime and its root movie ("mainoverlay" when mIsFEOverlay, else "main").
    void LoadOvo();
    void UnloadOvo();  // and stops it
    void Update(int32_t milliseconds);  // also one UI runtime update
    void Render(float milliseconds);  // a UI frame, with the graphics manager up
    VykOvoRenderingIntegration* GetRenderingIntegration();  // the binding's, null without graphics
    bool IsOvoLoaded() const { return mOvoLoaded; }
    uint32_t GetUpdateCount() const { return mUpdates; }

    // After `updates` more updates, the next update names a new loading module that loads a game
    // (true) or the front end again (false). Main thread.
    void RequestLoadingScreen(uint32_t updates, bool loadGame);

    // A free-skate game as the menus start one: a level of the game back end's table and a
    // character (0: the created skater's preset).
    struct GameStart {
        int32_t level = 10;
        int32_t character = 0;
        int32_t profile = 0;  // the profile slot loaded, 0 to 5
    };
    // Host: the game this front end starts once it runs (the executable's --start-game). Its
    // level plays from video frame kBootPlayFrame on: until then the front end holds the loaded
    // game's simulation paused (kPAUSE_STATE_FRONTEND), so that a scripted ride meets the same
    // steps however long the boot and the load took on the host. Set before the boot; later
    // managers are not asked again.
    static constexpr uint32_t kBootPlayFrame = 420;
    static void StartGameOnBoot(const GameStart& start);
    // The hold, asked by the game's simulation task before each step that took a controller
    // sample, with the retrace that sample was cached at: the steps whose samples came after
    // retrace kBootPlayFrame move. Keyed on the sample and not on the retrace count the main
    // thread reads, so a host that runs the main loop late releases the game at the same step.
    void HoldBootGame(uint32_t sampleRetrace);
    // The first start of a process posts what the front end's boot states post to the save-data
    // manager (the boot check, which makes the default files on an empty flash folder; once it is
    // done, the start's profile slot made current and the profiles' load); the updates after wait
    // for both, then set the game info (free skate: career mode, no challenge) and ask for the
    // loading screen. A later start asks at once. Main thread.
    void StartGame(const GameStart& start);
    bool IsStartingGame() const { return mStartPending; }

    // Closes the screen the game opened over itself (cMsgOpenInGameScreen).
    void CloseScreenInGame();
    uint32_t GetScreenCloses() const { return mScreenCloses; }

    // Shows help screen "101" of that type and index. The screens come with the menus; until
    // then the request is kept and reported shown.
    bool Show101(int32_t type, int32_t index, bool pauseSim, bool flag);
    int32_t GetLast101Type() const { return mLast101Type; }
    int32_t GetLast101Index() const { return mLast101Index; }
    uint32_t Get101Count() const { return m101Count; }

    // UCS-2 text to UTF-8 in `out` of `size` bytes, cut before a character that does not fit.
    static void UCS2ToUTF8(const uint16_t* text, uint32_t size, char* out);

    // Popups: a box of `count` strings (a title, a message, then the popup movie's own digits and
    // button labels) with up to two button callbacks. The popup movie comes with the menus; until
    // then the calls keep the open popup's strings and mark it active.
    using PopupCallback = void (*)();
    static constexpr int32_t kMaxPopupStrings = 8;
    void OpenPopup(PopupCallback first, PopupCallback second, int32_t count, const char* const* strings);
    void CloseCurrentPopup(bool withCallbacks);
    void OpenControllerUnpluggedPopup(int32_t channel);
    void CloseControllerUnpluggedPopup();
    bool IsControllerUnpluggedPopupOpen() const { return mUnpluggedPopupChannel >= 0; }
    int32_t GetUnpluggedPopupChannel() const { return mUnpluggedPopupChannel; }  // -1 when closed
    int32_t GetPopupStringCount() const { return mPopupCount; }
    const char* GetPopupString(int32_t i) const { return i >= 0 && i < mPopupCount ? mPopupStrings[i] : nullptr; }
    PopupCallback GetPopupCallback(int32_t i) const { return i == 0 ? mPopupFirst : i == 1 ? mPopupSecond : nullptr; }
    uint32_t GetPopupsOpened() const { return mPopupsOpened; }
    bool GetLastCloseHadCallbacks() const { return mLastCloseWithCallbacks; }

    // In game, the HUD's three standing groups ("PreloadedHUDElements", "MainHUDs",
    // "MoveableObjects"), each created and activated unless it exists, each one more group to
    // wait for. The overlay movie's script asks for this once its screens are registered; the
    // screens and that script come with the menus, so today the game's load asks once the root
    // movie is up. Nothing in the front end.
    void RegisterScreenTemplates();
    // A loaded standing group counts towards mHUDReady; any other group's load posts
    // cMsgHUDLoaded on the challenge port.
    void OnHUDEvent(HUD::eHUDEvent event, const char* name) override;
    // One more standing group loaded: with all of them, mHUDReady is set and cMsgHUDReady posted
    // on the challenge port (queue 4), once.
    void IncLoadedHUDGroup();
    int32_t GetHUDGroupsToLoad() const { return mNbHUDGroupsToLoad; }
    int32_t GetHUDGroupsLoaded() const { return mHUDGroupLoaded; }

    HUD::HUDManager2* GetHUDManager() { return &mHUDManager; }
    BalanceBoardHUDManager* GetBalanceBoardHUDManager() { return &mBalanceBoardHUD; }

    bool mIsFEOverlay = false;
    bool mNoChallengeSelected = false;  // the game was started without a challenge
    bool mInGameFlagA = false;          // two in-game flags a new game clears
    bool mInGameFlagB = false;
    bool mPopupActive = false;
    bool mScreenActive = false;
    bool mPauseMenuAllowed = false;
    bool mTimerHudVisible = false;
    bool mHUDReady = false;
    bool mScoreboardHudVisible = false;
    bool mIntentionalWipeoutHudVisible = false;
    Zadivo::PlaybackDataManager mPlaybackDataManager;  // the editor's playback data ("CACSkater")
    int32_t mInitialScreen = 29, m101Type = -1, m101ID = -1;  // first screen (eVykFEScreenState); last 101 asked for

private:
    void UpdateGameStart();

    HUD::HUDManager2 mHUDManager;
    int32_t mNbHUDGroupsToLoad = 0;
    int32_t mHUDGroupLoaded = 0;
    GameStart mStart;
    bool mStartPending = false;    // a start waits for the save-data commands
    bool mBootSavesPosted = false; // the boot's save-data commands were posted
    bool mHoldBootGame = false;    // the boot's game is to be held until kBootPlayFrame
    bool mHoldingBootGame = false; // and is held now
    bool mStartWaitsForSaves = false;  // it posted the boot's save-data commands
    bool mStartLoadsProfile = false;   // the boot check is posted; the profile's load is still to post
    bool mStartLoadsCAC = false;       // the created skater's block is still to read (custom skater starts)
    BalanceBoardHUDManager mBalanceBoardHUD;
    bool mOvoLoaded = false;
    uint32_t mUpdates = 0;
    int32_t mLoadRequestIn = -1;  // updates to go before the request; -1 when none
    bool mLoadGame = false;
    const char* mPopupStrings[kMaxPopupStrings] = {};  // the callers' literals
    int32_t mPopupCount = 0;
    PopupCallback mPopupFirst = nullptr, mPopupSecond = nullptr;
    uint32_t mPopupsOpened = 0;
    bool mLastCloseWithCallbacks = false;
    int32_t mUnpluggedPopupChannel = -1;
    uint32_t mScreenCloses = 0;
    int32_t mLast101Type = -1, mLast101Index = -1;
    uint32_t m101Count = 0;
};

}  // namespace Vyk::FE

template <> const char* dizov::SingletonHolder<Vyk::FE::FrontEndManager>::sName;
