#pragma once
// The one owner of the game's user interface: the binding to the UI runtime, the HUD manager, the
// screen manager. It loads the root UI movie ("main" in the front end, "mainoverlay" in game),
// updates and draws it once per front-end frame, registers the screen templates with the movie's
// script, opens and closes in-game screens for the challenge system, runs popups and the
// controller-unplugged popup, shows the first-time tutorial ("101") screens, relays subtitles to
// the subtitle HUD and decides for each HUD component whether it may be shown now.
//
// Main thread, except LoadOvo, which the modules' loads call on the load thread (the binding's
// set-up lock keeps it apart from the main thread's updates). Until the menus start games
// themselves, StartGame plays the part of the menus' start (the executable's --start-game).

#include <cstdint>

#include "Zadivo/PlaybackData.h"
#include "code/fe/BalanceBoardHUDManager.h"
#include "code/fe/BootSaves.h"
#include "code/fe/FERenderingManager.h"
#include "code/fe/IncomingCallManager.h"
#include "code/fe/AnywhereHUDManager.h"
#include "code/fe/ScreenManager.h"
#include "code/fe/hud2/HUDManager2.h"
#include "code/fe/hud2/TrickDisplayManager.h"
#include "vykhuddata/HUDDataFactory.h"
#include "dizov/SingletonHolder.h"
#include "eventsys/Postrel.h"
#include "vykfecore/CreditsManager.h"

class cMsgOpenInGameScreen;
class cMsgSetSubtitle;

namespace Vyk::FE {

class OvoIntegration;
class VykOvoRenderingIntegration;

// The first-time tutorial screens by challenge type (the profile keeps one seen flag for each).
enum e101Type : int32_t {
    e101Type_Tutorial = 2,
    e101Type_ContestStreet = 11,
    e101Type_ContestVert = 12,
    e101Type_MySpotPhoto = 51,
    e101Type_Count = 64,
};

class FrontEndManager : public HUD::IHUDEventListener {
public:
    FrontEndManager();
    ~FrontEndManager() override;
    FrontEndManager(const FrontEndManager&) = delete;
    FrontEndManager& operator=(const FrontEndManager&) = delete;

    // ---- set-up, in the order the application uses it ----

    // showBootScreen: the front end starts on its boot screen and the input manager holds back its
    // controller-unplugged popup (the boot screen's script lets it go); a demo build starts on the
    // demo main menu. isOverlay is the configuration the next LoadOvo takes.
    void Initialize(bool isOverlay, bool showBootScreen);
    // The subtitle (presentation queue) and in-game screen (challenge port) subscriptions; the
    // presentation's initialisation calls it. A second call replaces the first subscriptions.
    void InitHandlers();
    // Starts the binding when it is not running. In game it then waits, on the load thread, until
    // the overlay movie's script has registered the templates and the three standing HUD groups
    // have loaded: each pass the console checks and, unless the UI runtime is paused, one step of
    // movie loading, a 10 ms sleep and a 16 ms binding update. The wait ends without them when the
    // root movie cannot be loaded or after kLoadOvoTimeoutUpdates updates; the log names the
    // groups that did not load and the game goes on without them. The front end does not wait.
    void LoadOvo();
    static constexpr uint32_t kLoadOvoTimeoutUpdates = 600;  // ten seconds of UI updates
    void SetLoadOvoTimeout(uint32_t updates) { mLoadOvoTimeoutUpdates = updates; }  // tests
    // Called by the overlay movie's script (Flow.RegisterTemplates): the 35 templates by name and
    // movie, then in game the standing HUD groups, each made and activated unless it exists.
    void RegisterScreenTemplates();
    void Shutdown();   // every HUD group, the readiness, the movie
    void UnloadOvo();  // stops the binding when it runs

    // ---- per frame ----
    void Update(uint32_t milliseconds);
    // Draws the UI movie (in game with the Balance Board overlay first when it shows); nothing
    // until the first Update, while hidden or without a running binding.
    void Render(uint32_t milliseconds);
    VykOvoRenderingIntegration* GetRenderingIntegration();  // the binding's, null without graphics

    // ---- screens (the HUD components open their movies through these) ----
    int32_t OpenScreen(int32_t templateIndex, const sScreenCallBack* callbacks, const char* layer) {
        return mScreenMan.OpenScreen(templateIndex, callbacks, layer);
    }
    void DestroyScreen(int32_t screenId) { mScreenMan.DestroyScreen(screenId); }
    void SetScreenState(int32_t screenId, int32_t state) { mScreenMan.SetScreenState(screenId, state); }
    ScreenManager& GetScreenManager() { return mScreenMan; }

    // ---- in-game screens ----
    // Pauses the game (the contest way for the scoreboard and skeleton screens in a contest) for
    // the screen the UI opens; a screen the UI answers "0" for (it has none such) pauses nothing.
    void ReceiveOpenScreenInGameMsg(const cMsgOpenInGameScreen& message);
    bool AnswerRefusedCareerScreen(const char* screen);  // false for a screen no action waits on
    // Resumes the simulation the way the open paused it and closes the screen in the script.
    void CloseScreenInGame();
    uint32_t GetScreenCloses() const { return mScreenCloses; }

    // ---- popups ----
    using PopupCallback = void (*)();
    using SpecialPopupCallback = void (*)(int32_t);
    static constexpr int32_t kMaxPopupStrings = 16;  // what one script call takes
    static constexpr uint32_t kPopupStringBytes = 256;
    void SetPopupCallbacks(PopupCallback b0, PopupCallback b1, PopupCallback b2, PopupCallback b3);
    void SetSpecialPopupCallback(SpecialPopupCallback callback) { mSpecialCallbackFunction = callback; }
    // Pauses the game (kPAUSE_STATE_FRONTEND), stops the rumble and shows the popup script's box
    // of `count` texts (at most kMaxPopupStrings; each kept to kPopupStringBytes, cut between
    // characters).
    void OpenPopup(int32_t count, const char* const* texts);
    // The script's report of the button (0 to 3) that closed the popup: that button's callback,
    // once. The caller pulled the pause state.
    void PopupClosed(int32_t button);
    void SpecialPopupClosed(int32_t value);
    void CloseCurrentPopup(bool withCallbacks);
    void SetPopUpActive(bool active) { mPopupActive = active; }
    int32_t GetPopupStringCount() const { return mPopupCount; }
    const char* GetPopupString(int32_t i) const { return i >= 0 && i < mPopupCount ? mPopupStrings[i] : nullptr; }
    PopupCallback GetPopupCallback(int32_t i) const { return i >= 0 && i < 4 ? mCallbackFunctions[i] : nullptr; }
    uint32_t GetPopupsOpened() const { return mPopupsOpened; }
    bool GetLastCloseHadCallbacks() const { return mLastCloseWithCallbacks; }

    // ---- the controller-unplugged popup (the input manager's) ----
    static constexpr uint32_t kControllerUnpluggedLabel = 0x73657EB6u;
    void OpenControllerUnpluggedPopup(int32_t channel);
    void CloseControllerUnpluggedPopup();
    bool IsControllerUnpluggedPopupOpen() const { return mControllerUnpluggedPopupActive; }
    int32_t GetUnpluggedPopupChannel() const { return mControllerUnpluggedPopupActive ? mUnpluggedPopupChannel : -1; }
    const char* GetUnpluggedPopupText() const { return mUnpluggedText; }

    // ---- tutorial screens ----
    // Shows the tutorial screen of a type and id when its rules allow; true when shown.
    bool Show101(int32_t type, int32_t id, bool force, bool viaMessage);
    int32_t GetLast101Type() const { return m101Type; }
    int32_t GetLast101Index() const { return m101ID; }
    uint32_t Get101Count() const { return m101Shown; }

    // ---- HUD ----
    void OnHUDEvent(HUD::eHUDEvent event, const char* name) override;
    // One more standing group loaded: with all of them mHUDReady is set and cMsgHUDReady posted on
    // the challenge port (queue 4), once.
    void IncLoadedHUDGroup();
    bool CanShowHUDComponent(const char* name);
    int32_t GetHUDGroupsToLoad() const { return mNbHUDGroupsToLoad; }
    int32_t GetHUDGroupsLoaded() const { return mHUDGroupLoaded; }
    HUD::HUDManager2* GetHUDManager() { return &mHUDManager2; }
    BalanceBoardHUDManager* GetBalanceBoardHUDManager() { return &mBalanceBoardHUD; }
    IncomingCallManager* GetIncomingCallManager() { return &mIncomingCallManager; }
    cCreditsManager* GetCreditsManager() { return &mCreditsManager; }

    // ---- subtitles ----
    void ReceiveSubtitleMsg(const cMsgSetSubtitle& message);
    bool IsSubtitleOn() const { return mSubtitleOn; }
    const char* GetSubtitle() const { return mSubtitleHALString; }

    // UCS-2 to UTF-8: `maximum` characters (-1: up to the terminator), stopping at a zero, into
    // `out`; the terminator is always written. With `outSize` the text is cut before a character
    // that does not fit; without it `out` must hold three bytes a character and one more.
    static void UCS2ToUTF8(const uint16_t* text, int32_t maximum, char* out, uint32_t outSize = 0xFFFFFFFFu);

    // ---- starting a game (the menus' part, until the menus start games) ----
    // After `updates` more updates, the next update names a new loading module that loads a game
    // (true) or the front end again (false). Main thread.
    void RequestLoadingScreen(uint32_t updates, bool loadGame);
    struct GameStart {
        int32_t level = 10;
        int32_t character = 0;
        int32_t profile = 0;  // the profile slot loaded, 0 to 5
    };
    // Host: the game this front end starts once it runs (the executable's --start-game). Its
    // level plays from video frame kBootPlayFrame on: until then the front end holds the loaded
    // game's simulation paused (kPAUSE_STATE_FRONTEND), so that a scripted ride meets the same
    // steps however long the boot and the load took on the host. Set before the boot.
    static constexpr uint32_t kBootPlayFrame = 420;
    static void StartGameOnBoot(const GameStart& start);
    // The hold, asked by the game's simulation task before each step that took a controller
    // sample, with the retrace that sample was cached at.
    void HoldBootGame(uint32_t sampleRetrace);
    // The first start of a process posts the boot's save-data commands (the check, the profile's
    // load); the updates after wait for them, then set the game info (free skate) and ask for
    // the loading screen. A later start asks at once. Main thread.
    void StartGame(const GameStart& start);
    bool IsStartingGame() const { return mStartPending; }
    // The profile load after each boot check and the question a damaged file asks.
    BootSaves& GetBootSaves() { return mBootSaves; }
    uint32_t GetUpdateCount() const { return mUpdates; }

    eVykFEScreenState mInitialScreen = eVykFEScreenState_BootScreen;
    bool mIsFEOverlay = false;
    bool mIsFEEnabled = false;
    bool mIsVisible = true;
    bool mPopupActive = false;
    bool mScreenActive = false;
    bool mControllerUnpluggedPopupActive = false;
    bool mPauseMenuAllowed = true;
    bool mTimerHudVisible = true;
    bool mScoreboardHudVisible = true;
    bool mIntentionalWipeoutHudVisible = true;
    bool mContestPauseActive = false;
    bool mHUDReady = false;
    bool mNoChallengeSelected = false;  // the game was started without a challenge
    bool mInGameFlagA = false;          // two in-game flags a new game clears
    bool mInGameFlagB = false;
    int32_t m101Type = -1;
    int32_t m101ID = -1;
    Zadivo::PlaybackDataManager mPlaybackDataManager;  // the editor's playback data ("CACSkater")
    TrickDisplayManager mTrickDispMan;  // updated after the tricks back end while the trick display shows
    AnywhereHUDManager mAnywhereHUDManager{this};      // updated in game; reset with each root movie

private:
    void UpdateGameStart();
    void TakeActiveControlScheme();  // the scheme of the controllers connected, into the game record
    bool PadsFilledSinceStart() const;  // the game's pads took a sample after the start was asked
public:
    // The started game has not taken the scheme of the controllers connected yet.
    bool SchemeWaitsForPads() const { return mSchemeWaitsForPads; }
private:
    void WaitForHUD(OvoIntegration& ovo);
    void ReportGroupsNotLoaded(const char* why);
    void CheckHUDReady();  // sets mHUDReady and posts cMsgHUDReady once every group has loaded

    int32_t mNbHUDGroupsToLoad = 0;
    int32_t mHUDGroupLoaded = 0;
    HUD::HUDDataFactory mHUDDataFactory;  // makes the records of the manager's instances
    HUD::HUDManager2 mHUDManager2;
    BalanceBoardHUDManager mBalanceBoardHUD;
    FERenderingManager mFERenderingManager;  // what the Balance Board's gauge draws with
    IncomingCallManager mIncomingCallManager{this};
    cCreditsManager mCreditsManager;
    ScreenManager mScreenMan;
    OvoIntegration* mOvoInt = nullptr;
    bool mOwnsOvoInt = false;  // the binding was made by this manager, which deletes it
    Postrel::SmartHandle mReceiveSubtitleMsgListener;
    Postrel::SmartHandle mReceiveOpenScreenInGameMsgListener;
    bool mSubtitleOn = false;
    char mSubtitleHALString[256] = {};
    PopupCallback mCallbackFunctions[4] = {};
    SpecialPopupCallback mSpecialCallbackFunction = nullptr;
    uint32_t mLoadOvoTimeoutUpdates = kLoadOvoTimeoutUpdates;

    // What the popups showed (the script keeps its own copies; these are for the callers' checks).
    char mPopupStrings[kMaxPopupStrings][kPopupStringBytes] = {};
    int32_t mPopupCount = 0;
    uint32_t mPopupsOpened = 0;
    bool mLastCloseWithCallbacks = false;
    int32_t mUnpluggedPopupChannel = -1;
    char mUnpluggedText[kPopupStringBytes] = {};
    uint32_t mScreenCloses = 0;
    char mRefusedScreen[64] = {};  // the last in-game screen the UI said it does not have
    uint32_t m101Shown = 0;

    BootSaves mBootSaves;
    GameStart mStart;
    bool mStartPending = false;        // a start waits for the save-data commands
    bool mBootSavesPosted = false;     // the boot's save-data commands were posted
    bool mHoldBootGame = false;        // the boot's game is to be held until kBootPlayFrame
    bool mHoldingBootGame = false;     // and is held now
    bool mStartWaitsForSaves = false;  // it posted the boot's save-data commands
    bool mStartLoadsProfile = false;   // the boot check is posted; its profile load is still to come
    bool mStartLoadsCAC = false;       // the created skater's block is still to read (custom skater starts)
    bool mSchemeAtBootPlay = false;    // the boot's game takes the control scheme at kBootPlayFrame
    bool mSchemeWaitsForPads = false;  // the started game takes the scheme once its pads are filled
    uint32_t mSchemePadMark = 0;       // the pads' update count when the start was asked
    bool mRootMovieUnusable = false;   // the menus' movie could not be used: the read-error screen was asked for
    uint32_t mUpdates = 0;
    int32_t mLoadRequestIn = -1;  // updates to go before the request; -1 when none
    bool mLoadGame = false;
};

}  // namespace Vyk::FE

template <> const char* dizov::SingletonHolder<Vyk::FE::FrontEndManager>::sName;
