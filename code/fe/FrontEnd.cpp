#include "code/fe/FrontEndManager.h"
#include "code/fe/globalcmdtranslators/GameCmdTranslator.h"

#include <cstdio>
#include <cstring>

#include "code/be/cac/CACManager.h"
#include "Localizer/LocalizerManager.h"
#include "activitymanager/ActivityManager.h"
#include "code/audio/AudioSingletons.h"
#include "code/audio/Music/MusicSystem.h"
#include "code/fe/LanguageManager.h"
#include "code/fe/hud2/CountdownHUD.h"
#include "code/fe/hud2/ScoreboardHUD.h"
#include "code/fe/hud2/TimerHUD.h"
#include "code/fe/OvoRenderingIntegration.h"
#include "code/fe/hud2/AnywhereBrowserHUD.h"
#include "code/fe/hud2/AnywhereToggleHUD.h"
#include "code/fe/hud2/GatesHUD.h"
#include "code/input/InputManager.h"
#include "code/main/VykAppMan.h"
#include "code/movieplayer/GameMoviePlayer.h"
#include "code/sim/NISManager.h"
#include "code/sim/Simulation.h"
#include "code/util/ExceptionManager.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/be/TricksBackEnd.h"
#include "code/wii/be/UnlockablesBackEnd.h"
#include "code/wii/challenge/PointsUnlockManager.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "code/wii/challenge/pause/ChallengePauseManager.h"
#include "code/wii/memcard/GameMemCardMan.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "event/Broadcaster.h"
#include "platform/os/OSReport.h"
#include "platform/vi/VI.h"
#include "scaffold/AppMan.h"
#include "scaffold/CallTrace.h"
#include "scaffold/GameModule.h"
#include "scaffold/LoadModule.h"
#include "scaffold/PauseMan.h"
#include "ovo/OvoGC.h"
#include "thread/ThreadTypes.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykovoint/OvoIntegration.h"
#include "vykovoint/OvoLoadingIntegration.h"

template <> const char* dizov::SingletonHolder<Vyk::FE::FrontEndManager>::sName = "Vyk::FE::TheFrontEndManager";

namespace Vyk::FE {

namespace {

// The HUD's standing groups in game, in the order they are made, and the HUDs of each.
struct StandingHUDGroup {
    const char* name;
    const char* const* huds;
    uint32_t count;
};
constexpr const char* kPreloadedHUDs[] = {"ObjectiveHUD", "TimerHUD", "OutOfBoundTimerHUD"};
constexpr const char* kMainHUDs[] = {"TrickDisplayHUD", "CellmoIconHUD",         "SubtitleHUD",      "CommentHUD",
                                     "WipeoutHUD",      "BalanceBoardTricksHUD", "SessionMarkerHUD", "CentralHUD",
                                     "AnywhereToggleHUD", "AnywhereBrowserHUD",  "SignUpHUD",
                                     "LowBatteryHUD"};
constexpr const char* kMoveableObjectHUDs[] = {"MOMacroManagement", "MOIconHUD"};
constexpr StandingHUDGroup kStandingHUDGroups[] = {
    {"PreloadedHUDElements", kPreloadedHUDs, 3},
    {"MainHUDs", kMainHUDs, 12},
    {"MoveableObjects", kMoveableObjectHUDs, 2},
};

constexpr const char* k101Screen = "fe/career/G25_Generic101";
constexpr const char* kUnlockScreen = "fe/career/G23_Unlock";
constexpr const char* kCareerStatusScreen = "fe/career/G69_CareerStatus";
constexpr uint32_t kMaxUCS2 = 250;

Challenge::VykChallengeSystem* Challenges() { return Simulation::GetChallengeSystem(); }
PauseMan* Pause() { return dizov::SingletonHolder<PauseMan>::Get(); }
Input::InputManager* Inputs() { return dizov::SingletonHolder<Input::InputManager>::Get(); }

void StopRumble() {
    if (Input::InputManager* input = Inputs()) input->ResetAllPhysicalVibrations();
}

void PushPause(ePauseState state) {
    if (PauseMan* pause = Pause()) pause->Push(state);
}

void PullPause(ePauseState state) {
    if (PauseMan* pause = Pause()) pause->Pull(state);
}

void CallScript(eASCall index, uint32_t count, const char* const* arguments) {
    if (OvoIntegration* ovo = dizov::SingletonHolder<OvoIntegration>::Get()) ovo->CallFunction(index, false, count, arguments);
}

// Copies text into a buffer of `size` bytes, cut before a UTF-8 character that does not fit.
void CopyText(char* out, uint32_t size, const char* text) {
    if (!size) return;
    uint32_t n = 0;
    if (text) {
        n = uint32_t(std::strlen(text));
        if (n >= size) {
            n = size - 1;
            while (n > 0 && (uint8_t(text[n]) & 0xC0) == 0x80) --n;  // the start of the cut character
        }
        std::memcpy(out, text, n);
    }
    out[n] = '\0';
}

// The localised text of a label as UTF-8 into `out` (`size` bytes): unpacked to at most 250
// UCS-2 characters, then converted, cut between characters.
void LocalisedText(uint32_t hash, char* out, uint32_t size) {
    uint16_t ucs2[kMaxUCS2 + 1] = {};
    Qe::Localizer::LocalizerManager::PackedToUCS2(ucs2, int(kMaxUCS2), Qe::Localizer::LocalizerManager::GetPackedString(hash, true));
    ucs2[kMaxUCS2] = 0;
    FrontEndManager::UCS2ToUTF8(ucs2, -1, out, size);
}

bool IsContest() {
    if (!ActivityManager::GetMainChallenge()) return false;
    const int32_t type = ActivityManager::GetMainChallengeType();
    return type == 11 || type == 12;  // street and vert contests
}

}  // namespace

namespace {
// The components the front end registers, none preloaded: each screen loads when a group first
// holds its component.
void RegisterHUDComponents(HUD::HUDManager2& huds) {
    using namespace HUD;
    huds.RegisterNewComponent(NewHUDComponent<SignUpHUD>());
    huds.RegisterNewComponent(NewHUDComponent<CentralHUD>());
    huds.RegisterNewComponent(NewHUDComponent<ObjectiveHUD>());
    huds.RegisterNewComponent(NewHUDComponent<CountdownHUD>());
    huds.RegisterNewComponent(NewHUDComponent<TimerHUD>());
    huds.RegisterNewComponent(NewHUDComponent<TrickTrialTimerHUD>());
    huds.RegisterNewComponent(NewHUDComponent<OutOfBoundTimerHUD>());
    huds.RegisterNewComponent(NewHUDComponent<TrickDisplayHUD>());
    huds.RegisterNewComponent(NewHUDComponent<AnywhereToggleHUD>());
    huds.RegisterNewComponent(NewHUDComponent<AnywhereBrowserHUD>());
    huds.RegisterNewComponent(NewHUDComponent<GatesHUD>());
    huds.RegisterNewComponent(NewHUDComponent<GatePassedHUD>());
    huds.RegisterNewComponent(NewHUDComponent<ScoreboardHUD>());
    huds.RegisterNewComponent(NewHUDComponent<CellmoIconHUD>());
    huds.RegisterNewComponent(NewHUDComponent<MOIconHUD>());
    huds.RegisterNewComponent(NewHUDComponent<SubtitleHUD>());
    huds.RegisterNewComponent(NewHUDComponent<CommentHUD>());
    huds.RegisterNewComponent(NewHUDComponent<TutorialHUD>());
    huds.RegisterNewComponent(NewHUDComponent<WipeoutHUD>());
    huds.RegisterNewComponent(NewHUDComponent<IntentionalWipeoutHUD>());
    huds.RegisterNewComponent(NewHUDComponent<BalanceBoardTricksHUD>());
    huds.RegisterNewComponent(NewHUDComponent<SessionMarkerHUD>());
    huds.RegisterNewComponent(NewHUDComponent<PartyPlayCelebrationHUD>());
    huds.RegisterNewComponent(NewHUDComponent<MOMacroManagement>());
    huds.RegisterNewComponent(NewHUDComponent<LowBatteryHUD>());
}
}  // namespace

FrontEndManager::FrontEndManager() {
    mHUDManager2.Init(&mHUDDataFactory);
    mHUDManager2.AttachListener(this);
    RegisterHUDComponents(mHUDManager2);
    mOvoInt = dizov::SingletonHolder<OvoIntegration>::Get();
    if (!mOvoInt) {
        mOvoInt = dizov::SingletonHolder<OvoIntegration>::Create(dizov::kMemCategory_FE);
        mOwnsOvoInt = mOvoInt != nullptr;
    }
    mSubtitleHALString[0] = '\0';
    mInitialScreen = eVykFEScreenState_BootScreen;
}

FrontEndManager::~FrontEndManager() {
    // The components close their screens through the screen manager, which goes before them.
    mHUDManager2.Shutdown();
    if (mOwnsOvoInt && dizov::SingletonHolder<OvoIntegration>::Get() == mOvoInt) dizov::SingletonHolder<OvoIntegration>::Destroy();
    mOvoInt = nullptr;
}

void FrontEndManager::Initialize(bool isOverlay, bool showBootScreen) {
    CallTrace("FrontEndManager::Initialize");
    if (showBootScreen) {
        mInitialScreen = eVykFEScreenState_BootScreen;
        if (Input::InputManager* input = Inputs()) input->mIsControlerUnpluggedPopupAllowed = 0;
    }
    if (VYKApp && VYKApp->IsDemoBuild()) mInitialScreen = eVykFEScreenState_DemoMainMenu;
    mIsFEOverlay = isOverlay;
    mIsFEEnabled = true;
    mBalanceBoardHUD.mFERenderingManager = &mFERenderingManager;
    if (isOverlay)
        if (cProgressionManager* progression = dizov::SingletonHolder<cProgressionManager>::Get())
            progression->GetPointsUnlockManager().GetPackageUnlockManager().Init();
}

void FrontEndManager::InitHandlers() {
    CallTrace("FrontEndManager::InitHandlers");
    mReceiveSubtitleMsgListener.Release();
    mReceiveOpenScreenInGameMsgListener.Release();
    if (PresThreadBroadcaster* pres = dizov::SingletonHolder<PresThreadBroadcaster>::Get())
        mReceiveSubtitleMsgListener.Set(pres->AddHandler<cMsgSetSubtitle, FrontEndManager, FrontEndManager>(
            this, &FrontEndManager::ReceiveSubtitleMsg, 0));
    if (Challenge::VykChallengeSystem* challenges = Challenges())
        mReceiveOpenScreenInGameMsgListener.Set(
            challenges->EventBroadcaster.AddHandler<cMsgOpenInGameScreen, FrontEndManager, FrontEndManager>(
                this, &FrontEndManager::ReceiveOpenScreenInGameMsg, 0));
    if (auto* marker = static_cast<HUD::SessionMarkerHUD*>(mHUDManager2.GetComponent(HUD::SessionMarkerHUD::kHUDName)))
        marker->InitHandlers();
    mNbHUDGroupsToLoad = 0;
    mHUDGroupLoaded = 0;
    mIncomingCallManager.Init();
    if (auto* central = static_cast<HUD::CentralHUD*>(mHUDManager2.GetComponent(HUD::CentralHUD::kHUDName))) central->InitHandlers();
}

void FrontEndManager::LoadOvo() {
    CallTrace("FrontEndManager::LoadOvo");
    OvoIntegration* ovo = dizov::SingletonHolder<OvoIntegration>::Get();
    if (!ovo) return;
    if (!ovo->IsInitialized()) {
        ovo->Initialize(mIsFEOverlay);
        mAnywhereHUDManager.Reset();  // a new root movie: its components are looked up again
    }
    if (mIsFEOverlay) WaitForHUD(*ovo);
}

void FrontEndManager::WaitForHUD(OvoIntegration& ovo) {
    uint32_t updates = 0;
    while (!mHUDReady) {
        ExceptionManager::NGCSpecialChecks();
        if (PauseMan* pause = Pause(); pause && pause->IsPaused(kPAUSE_FLAG_OVO)) {
            Qe::Thread::ThreadSleep(1);  // the console checks go on; the UI stays as it is
            continue;
        }
        if (OvoLoadingIntegration* loading = ovo.GetLoadingIntegration()) loading->CheckAndCompleteAsyncLoad();
        Qe::Thread::ThreadSleep(10);
        ovo.Update(16, true, mHUDReady, false);
        ++updates;
        if (mHUDReady) {
            OSReport("FrontEnd: the overlay's HUD is ready after %u update(s) of the load\n", unsigned(updates));
            break;
        }
        // A movie that cannot be loaded never registers its templates: nothing is left to wait for.
        if (ovo.IsRootMovieReady() && !ovo.IsRootMovieLoaded()) {
            ReportGroupsNotLoaded("the overlay movie did not load");
            break;
        }
        if (updates >= mLoadOvoTimeoutUpdates) {
            ReportGroupsNotLoaded("the wait timed out");
            break;
        }
    }
}

void FrontEndManager::ReportGroupsNotLoaded(const char* why) {
    char names[160] = {};
    for (const StandingHUDGroup& group : kStandingHUDGroups) {
        if (const HUD::HUDGroup* made = mHUDManager2.GetGroup(group.name); made && made->IsLoaded()) continue;
        const size_t used = std::strlen(names);
        std::snprintf(names + used, sizeof names - used, "%s\"%s\"", used ? ", " : "", group.name);
    }
    OSReport("FrontEnd: %s; HUD groups not loaded: %s (%d of %d reported); the game goes on without them\n", why,
             names[0] ? names : "none missing", int(mHUDGroupLoaded), int(mNbHUDGroupsToLoad));
}

void FrontEndManager::RegisterScreenTemplates() {
    CallTrace("FrontEndManager::RegisterScreenTemplates");
    for (const sScreenTemplates& row : gScreenTemplate) {
        char url[256];
        std::snprintf(url, sizeof url, "%s", row.mScreenUrl ? row.mScreenUrl : "");
        const char* const arguments[2] = {row.mScreenTemplate, url};
        if (OvoIntegration* ovo = dizov::SingletonHolder<OvoIntegration>::Get())
            ovo->CallFunction(eASCall(14), false, nullptr, 0, nullptr, 2, arguments);  // ScreenManager_RegisterTemplate
    }
    if (!mIsFEOverlay) return;
    // Every group to make is counted before the first is made: a group may report its load as it
    // is made, and the HUD is ready only once all of them have.
    bool make[3] = {};
    for (size_t i = 0; i < 3; ++i) {
        make[i] = !mHUDManager2.GetGroup(kStandingHUDGroups[i].name);
        if (make[i]) ++mNbHUDGroupsToLoad;
    }
    for (size_t i = 0; i < 3; ++i) {
        if (!make[i]) continue;
        const StandingHUDGroup& group = kStandingHUDGroups[i];
        if (!mHUDManager2.CreateGroup(group.name, group.huds, group.count)) {
            --mNbHUDGroupsToLoad;  // never to report
            OSReport("FrontEnd: HUD group \"%s\" could not be made\n", group.name);
            continue;
        }
        mHUDManager2.AddGroupToActive(group.name);
    }
    CheckHUDReady();
}

void FrontEndManager::Shutdown() {
    CallTrace("FrontEndManager::Shutdown");
    mHUDManager2.DeleteAllGroups();
    mHUDReady = false;
    UnloadOvo();
}

void FrontEndManager::UnloadOvo() {
    CallTrace("FrontEndManager::UnloadOvo");
    if (OvoIntegration* ovo = dizov::SingletonHolder<OvoIntegration>::Get(); ovo && ovo->IsInitialized()) ovo->DeInit();
}

void FrontEndManager::Update(uint32_t milliseconds) {
    CallTrace("FrontEndManager::Update");
    ++mUpdates;
    mIsFEEnabled = true;
    mBootSaves.Update(*this);
    UpdateGameStart();
    if (mSchemeWaitsForPads && PadsFilledSinceStart() && (!mSchemeAtBootPlay || VIGetRetraceCount() >= kBootPlayFrame)) {
        mSchemeWaitsForPads = false;
        mSchemeAtBootPlay = false;
        TakeActiveControlScheme();
    }
    if (OvoIntegration* ovo = dizov::SingletonHolder<OvoIntegration>::Get(); ovo && ovo->IsInitialized()) {
        ovo->Update(milliseconds, mIsFEOverlay, mHUDReady, true);
        // Without the menus' own movie there is nothing to show or choose: the player gets the
        // console's message for a disc that cannot be read, not a black screen. (A load dropped
        // because the game starts is no such case.)
        if (!mIsFEOverlay && !mRootMovieUnusable && ovo->IsRootMovieReady() && ovo->IsRootMovieRefused()) {
            mRootMovieUnusable = true;
            OSReport("FrontEnd: the root movie \"%s\" cannot be used; the disc read-error screen shows\n", ovo->GetRootMovieName());
            ExceptionManager::ReportUnreadableData();
        }
    }
    if (mIsFEOverlay) {
        const BE::GameBackEnd* game = BE::BackEndManager::Get<BE::GameBackEnd>();
        if (!(game && game->IsQuitting())) {
            mHUDManager2.Update(milliseconds);
            mAnywhereHUDManager.Update();
            // The trick display's back end runs while its HUD shows.
            if (HUD::IHUDComponent* display = mHUDManager2.GetComponent("TrickDisplayHUD"); display && display->IsVisible())
                if (BE::TricksBackEnd* tricks = BE::BackEndManager::Get<BE::TricksBackEnd>()) {
                    tricks->Update(float(milliseconds));
                    mTrickDispMan.Update();
                }
        }
    }
    mIncomingCallManager.Update(1.0f / 60.0f);
    if (Audio::MusicSystem* music = dizov::SingletonHolder<Audio::MusicSystem>::Get()) music->Update();
    VYKCACManager::UpdateFrontEnd(*this, milliseconds);
    if (mLoadRequestIn < 0) return;
    if (mLoadRequestIn > 0) {
        --mLoadRequestIn;
        return;
    }
    mLoadRequestIn = -1;
    AppMan* app = AppMan::sTheAppMan;
    if (!app || app->mLoadingModule) return;  // a switch is already under way
    if (mLoadGame) GameCmdTranslator::StartGameSteps();  // the same steps as the menus' Game.StartGame
    else app->mLoadingModule = new (dizov::kMemCategory_System, "LoadModule") LoadModule(false);
}

void FrontEndManager::Render(uint32_t milliseconds) {
    CallTrace("FrontEndManager::Render");
    if (!mIsFEEnabled || !mIsVisible) return;
    OvoIntegration* ovo = dizov::SingletonHolder<OvoIntegration>::Get();
    if (!ovo || !ovo->IsInitialized()) return;
    // In game the Balance Board's gauge goes under the movie.
    if (mIsFEOverlay && BE::GameBackEnd::sGameInfo.controlScheme == BE::eControlScheme_BalanceBoard &&
        CanShowHUDComponent("BalanceBoardHUD")) {
        mBalanceBoardHUD.CalculateCOMPosition();
        mBalanceBoardHUD.RenderEllipse();
        mBalanceBoardHUD.RenderCOM();
    }
    ovo->Render(milliseconds);
}

VykOvoRenderingIntegration* FrontEndManager::GetRenderingIntegration() {
    OvoIntegration* ovo = dizov::SingletonHolder<OvoIntegration>::Get();
    return ovo ? ovo->GetRenderingIntegration() : nullptr;
}

// ---- in-game screens ----

void FrontEndManager::ReceiveOpenScreenInGameMsg(const cMsgOpenInGameScreen& message) {
    CallTrace("FrontEndManager::ReceiveOpenScreenInGameMsg");
    const char* screen = message.fScreenName ? message.fScreenName : "";
    // The script is asked first: one that says it has no such screen would never close it, and
    // the game would wait for ever for a screen nobody sees. Then nothing is paused.
    const char* const arguments[2] = {screen, message.fShowCursor ? "1" : "0"};
    char answer[8] = {};
    if (OvoIntegration* ovo = dizov::SingletonHolder<OvoIntegration>::Get())
        ovo->CallFunction(eASCall_OpenInGameFEScreen, false, answer, sizeof answer, nullptr, 2, arguments);
    if (std::strcmp(answer, "0") == 0) {
        const bool answered = AnswerRefusedCareerScreen(screen);
        if (std::strncmp(mRefusedScreen, screen, sizeof mRefusedScreen - 1) != 0)
            OSReport("FrontEnd: the UI has no in-game screen \"%s\"; the game goes on%s\n", screen,
                     answered ? ", answered as closed" : "");
        CopyText(mRefusedScreen, sizeof mRefusedScreen, screen);
        return;
    }
    const bool contestScreen = std::strcmp(screen, "fe/challenges/Scoreboard") == 0 || std::strcmp(screen, "fe/common/G15_Skeleton") == 0;
    if (contestScreen && IsContest()) {
        Challenge::cChallengePauseManager::PauseSimulationForContest();
        mContestPauseActive = true;
    } else {
        Challenge::cChallengePauseManager::PauseSimulation();
    }
    StopRumble();
    OSReport("FrontEnd: in-game screen \"%s\" opens, the game paused%s\n", screen, mContestPauseActive ? " the contest way" : "");
    mScreenActive = true;
}

// The career's actions wait for the close of their screens (unlocks, career status, the 101s):
// a screen the UI does not have is answered as its close would answer, or the career stops there.
bool FrontEndManager::AnswerRefusedCareerScreen(const char* screen) {
    const bool unlocks = std::strcmp(screen, kUnlockScreen) == 0;
    const bool status = std::strcmp(screen, kCareerStatusScreen) == 0;
    const bool intro = std::strcmp(screen, k101Screen) == 0;
    if (!unlocks && !status && !intro) return false;
    Challenge::VykChallengeSystem* challenges = Challenges();
    const Simulation* sim = dizov::SingletonHolder<Simulation>::Get();
    ::Events::Queues::ThreadSafeSinglePortBroadcaster* simPort = sim ? sim->GetBroadcaster() : nullptr;
    if (unlocks) {
        cMsgHUDContinue next;
        if (challenges) challenges->EventBroadcaster.Post(next);
        if (BE::UnlockablesBackEnd* items = BE::BackEndManager::Get<BE::UnlockablesBackEnd>()) items->mNewItemsList.clear();
    }
    if (intro) mAnywhereHUDManager.CloseRules();
    cMsgProgressActionDone done(unlocks ? 0 : 2);
    if (simPort) simPort->Post(done);
    if (intro) {
        cMsgHUDContinue next;
        if (challenges) challenges->EventBroadcaster.Post(next);
    }
    return true;
}

void FrontEndManager::CloseScreenInGame() {
    CallTrace("FrontEndManager::CloseScreenInGame");
    if (mContestPauseActive) {
        mContestPauseActive = false;
        Challenge::cChallengePauseManager::UnpauseSimulationForContest();
    } else {
        Challenge::cChallengePauseManager::UnpauseSimulation();
    }
    CallScript(eASCall(3), 0, nullptr);  // closeInGameFEScreen
    mScreenActive = false;
    ++mScreenCloses;
    if (OvoIntegration* ovo = dizov::SingletonHolder<OvoIntegration>::Get(); ovo && ovo->IsInitialized())
        OvoPartialGarbageCollection();
}

// ---- popups ----

void FrontEndManager::SetPopupCallbacks(PopupCallback b0, PopupCallback b1, PopupCallback b2, PopupCallback b3) {
    mCallbackFunctions[0] = b0;
    mCallbackFunctions[1] = b1;
    mCallbackFunctions[2] = b2;
    mCallbackFunctions[3] = b3;
}

void FrontEndManager::OpenPopup(int32_t count, const char* const* texts) {
    CallTrace("FrontEndManager::OpenPopup");
    if (count < 0 || !texts) count = 0;
    if (count > kMaxPopupStrings) count = kMaxPopupStrings;
    PushPause(kPAUSE_STATE_FRONTEND);
    StopRumble();
    const char* arguments[kMaxPopupStrings];
    for (int32_t i = 0; i < count; ++i) {
        CopyText(mPopupStrings[i], kPopupStringBytes, texts[i]);
        arguments[i] = mPopupStrings[i];
    }
    mPopupCount = count;
    CallScript(eASCall(0), uint32_t(count), arguments);  // showPopup
    ++mPopupsOpened;
    SetPopUpActive(true);
}

void FrontEndManager::PopupClosed(int32_t button) {
    CallTrace("FrontEndManager::PopupClosed");
    // The log names the answer with the text of its button: the demo disc's popup script takes the
    // buttons' labels after six texts of its own.
    constexpr int32_t kFirstButtonLabel = 6;
    char label[kPopupStringBytes] = "";
    if (const char* given = button >= 0 && button < 4 ? GetPopupString(kFirstButtonLabel + button) : nullptr) {
        if (given[0] == '$' && given[1])
            LocalisedText(Qe::Localizer::LocalizerManager::StringHash(given + 1), label, sizeof label);
        else
            CopyText(label, sizeof label, given);
    }
    OSReport("FrontEnd: popup answered with button %d \"%s\"\n", int(button), label);
    if (button >= 0 && button < 4 && mCallbackFunctions[button]) {
        const PopupCallback callback = mCallbackFunctions[button];
        mCallbackFunctions[button] = nullptr;  // at most once, even if the callback opens another popup
        callback();
    }
    mPopupActive = false;
}

void FrontEndManager::SpecialPopupClosed(int32_t value) {
    if (const SpecialPopupCallback callback = mSpecialCallbackFunction) {
        mSpecialCallbackFunction = nullptr;
        callback(value);
    }
    mPopupActive = false;
}

void FrontEndManager::CloseCurrentPopup(bool withCallbacks) {
    CallTrace("FrontEndManager::CloseCurrentPopup");
    mLastCloseWithCallbacks = withCallbacks;
    const char* const arguments[1] = {withCallbacks ? "1" : "0"};
    CallScript(eASCall(1), 1, arguments);  // hidePopup
    PullPause(kPAUSE_STATE_FRONTEND);
    mPopupCount = 0;
    mPopupActive = false;
}

void FrontEndManager::OpenControllerUnpluggedPopup(int32_t channel) {
    if (mControllerUnpluggedPopupActive) return;
    CallTrace("FrontEndManager::OpenControllerUnpluggedPopup");
    mUnpluggedPopupChannel = channel < 0 ? 0 : channel;
    LocalisedText(kControllerUnpluggedLabel, mUnpluggedText, sizeof mUnpluggedText);
    PushPause(kPAUSE_STATE_CONTROLLERPULLED);
    StopRumble();
    const char* const arguments[6] = {"", mUnpluggedText, "0", "0", "1", "0"};
    CallScript(eASCall(0), 6, arguments);  // showPopup
    mControllerUnpluggedPopupActive = true;
}

void FrontEndManager::CloseControllerUnpluggedPopup() {
    if (!mControllerUnpluggedPopupActive) return;
    CallTrace("FrontEndManager::CloseControllerUnpluggedPopup");
    const char* const arguments[1] = {"0"};
    CallScript(eASCall(1), 1, arguments);  // hidePopup
    PullPause(kPAUSE_STATE_CONTROLLERPULLED);
    mControllerUnpluggedPopupActive = false;
}

// ---- tutorial screens ----

bool FrontEndManager::Show101(int32_t type, int32_t id, bool force, bool viaMessage) {
    CallTrace("FrontEndManager::Show101");
    m101Type = type;
    m101ID = id;
    BE::ProfileBackEnd* profile = BE::BackEndManager::Get<BE::ProfileBackEnd>();
    // The profile keeps one seen flag per type: a type outside them is never shown.
    char* seen = profile && type >= 0 && type < e101Type_Count ? &profile->mProgressionData.mChallenge101Done[type] : nullptr;
    bool show;
    if (type == e101Type_ContestStreet || type == e101Type_ContestVert || type == e101Type_Tutorial) {
        show = true;
        if (type == e101Type_Tutorial && (id == 2 || id == 3)) {
            const Input::InputManager* input = Inputs();
            const Input::eControlScheme scheme = input ? input->GetActiveControlScheme(0) : Input::eControlScheme_WiiRemote;
            show = id == 2 ? scheme == Input::eControlScheme_WiiRemote : scheme != Input::eControlScheme_BalanceBoard;
        }
    } else {
        show = seen && (force || *seen == 0);
    }
    const BE::GameMode mode = BE::GameBackEnd::sGameInfo.gameMode;
    if (show && mode != BE::GM_Career && mode != BE::GM_Tutorial && mode != BE::GM_CareerTutorial) show = false;
    if (!show) return false;
    if (seen) *seen = 1;
    if (viaMessage) {
        if (Challenge::VykChallengeSystem* challenges = Challenges()) {
            cMsgOpenInGameScreen message(k101Screen, false);
            challenges->EventBroadcaster.Post(message);  // under the broadcaster's mutex, into queue 4
        }
    } else {
        const char* const arguments[2] = {k101Screen, "0"};
        CallScript(eASCall_OpenInGameFEScreen, 2, arguments);
    }
    ++m101Shown;
    if (type == e101Type_Tutorial) {
        if (Audio::VykSpeechSystem* speech = dizov::SingletonHolder<Audio::VykSpeechSystem>::Get()) {
            if (id == 10) speech->YolnOneOnOne10();
            else if (id == 19) speech->YolnOneOnOne20_101();
        }
    }
    return true;
}

// ---- HUD ----

void FrontEndManager::OnHUDEvent(HUD::eHUDEvent event, const char* name) {
    if (!name) return;
    switch (event) {
    case HUD::eHUDEvent_Loaded:
    case HUD::eHUDEvent_Unloaded:
        // Every component this manager registers is one of the base's.
        if (auto* component = static_cast<HUD::OvoHUDComponent*>(mHUDManager2.GetComponent(name)))
            component->SetLoaded(event == HUD::eHUDEvent_Loaded);
        return;
    case HUD::eHUDEvent_GroupLoaded: break;
    }
    OSReport("FrontEnd: HUD group \"%s\" loaded\n", name);
    for (const StandingHUDGroup& group : kStandingHUDGroups) {
        if (std::strcmp(group.name, name) != 0) continue;
        IncLoadedHUDGroup();
        return;
    }
    if (Challenge::VykChallengeSystem* challenges = Challenges()) {
        cMsgHUDLoaded loaded;
        challenges->EventBroadcaster.Post(loaded);  // under the broadcaster's mutex, into queue 4
    }
}

void FrontEndManager::IncLoadedHUDGroup() {
    ++mHUDGroupLoaded;
    CheckHUDReady();
}

void FrontEndManager::CheckHUDReady() {
    if (mHUDReady || mNbHUDGroupsToLoad <= 0 || mHUDGroupLoaded < mNbHUDGroupsToLoad) return;
    mHUDReady = true;
    OSReport("FrontEnd: HUD ready, %d group(s) loaded\n", int(mHUDGroupLoaded));
    if (Challenge::VykChallengeSystem* challenges = Challenges()) {
        cMsgHUDReady ready;
        challenges->EventBroadcaster.Post(ready);  // under the broadcaster's mutex, into queue 4
    }
}

bool FrontEndManager::CanShowHUDComponent(const char* name) {
    enum : uint32_t {
        kBrowser = 1u << 0, kScreen = 1u << 1, kDebug = 1u << 2, kMover = 1u << 3, kWipeout = 1u << 4, kPopup = 1u << 5,
        kCutscene = 1u << 6, kMovie = 1u << 7,
        kAll = 0xFF,
    };
    struct Rule {
        const char* name;
        const bool FrontEndManager::*required;  // null: none
        uint32_t blockedBy;
    };
    static const Rule kRules[] = {
        {"AnywhereToggleHUD", nullptr, kAll & ~kBrowser},
        {"AnywhereBrowserHUD", nullptr, kAll & ~(kBrowser | kPopup)},
        {"ObjectiveHUD", nullptr, kAll & ~(kBrowser | kPopup)},
        {"ScoreboardHUD", &FrontEndManager::mScoreboardHudVisible, kAll & ~(kBrowser | kWipeout)},
        {"GatesHUD", &FrontEndManager::mScoreboardHudVisible, kAll & ~(kBrowser | kWipeout)},
        {"WipeoutHUD", nullptr, kMover | kCutscene | kMovie},
        {"TimerHUD", &FrontEndManager::mTimerHudVisible, kAll},
        {"IntentionalWipeoutHUD", &FrontEndManager::mIntentionalWipeoutHudVisible, kAll},
    };
    GameModule* game = GameModule::sRunning;
    const Simulation* sim = dizov::SingletonHolder<Simulation>::Get();
    const NISManager* cutscenes = sim ? sim->GetNISManager() : nullptr;
    const auto* mover = static_cast<const HUD::MOIconHUD*>(mHUDManager2.GetComponent("MOIconHUD"));
    const HUD::IHUDComponent* browser = mHUDManager2.GetComponent("AnywhereBrowserHUD");
    uint32_t now = 0;
    if (browser && browser->IsVisible()) now |= kBrowser;
    if (mScreenActive) now |= kScreen;
    if (game && game->IsDebugMenuActive()) now |= kDebug;
    if (mover && mover->GetMOMode()) now |= kMover;
    if (game && game->IsInWipeout()) now |= kWipeout;
    if (mPopupActive) now |= kPopup;
    if (cutscenes && cutscenes->IsInNIS()) now |= kCutscene;
    if (GameMoviePlayer::IsMoviePlaying()) now |= kMovie;
    const Rule* rule = nullptr;
    for (const Rule& r : kRules)
        if (name && std::strcmp(r.name, name) == 0) rule = &r;
    const bool required = !rule || !rule->required || this->*(rule->required);
    return required && (now & (rule ? rule->blockedBy : kAll)) == 0;
}

// ---- subtitles ----

void FrontEndManager::ReceiveSubtitleMsg(const cMsgSetSubtitle& message) {
    const uint32_t id = uint32_t(message.fHalID);
    LocalisedText(id, mSubtitleHALString, sizeof mSubtitleHALString);
    OSReport("SIC LOC - [FE] Received Subtitle String ID: 0x%08x\n", unsigned(id));
    OSReport("SIC LOC - [FE] Received Subtitle String: %s\n", mSubtitleHALString);
    auto* subtitles = static_cast<HUD::SubtitleHUD*>(mHUDManager2.GetComponent(HUD::SubtitleHUD::kHUDName));
    if (std::strcmp(mSubtitleHALString, "DEFAULT_STRING") == 0) {
        if (!mSubtitleOn) return;
        if (subtitles) subtitles->HideSubtitle();
        mSubtitleOn = false;
        return;
    }
    if (subtitles) subtitles->ShowSubtitle(mSubtitleHALString, "1");
    mSubtitleOn = true;
}

void FrontEndManager::UCS2ToUTF8(const uint16_t* text, int32_t maximum, char* out, uint32_t outSize) {
    if (!out || outSize == 0) return;
    uint32_t count = 0xFFFFFFFFu;
    if (maximum >= 0) count = uint32_t(maximum);
    LanguageManager::UCS2ToUTF8(text, count, out, outSize);
}

namespace {
// The boot's start request (main thread, before the first manager's first update).
bool sBootStartSet = false;
FrontEndManager::GameStart sBootStart;
}  // namespace

void FrontEndManager::StartGameOnBoot(const GameStart& start) {
    sBootStart = start;
    sBootStartSet = true;
}

void FrontEndManager::StartGame(const GameStart& start) {
    mStart = start;
    mStartPending = true;
    mStartWaitsForSaves = false;
    if (mBootSavesPosted) return;
    mBootSavesPosted = true;
    GameMemCardMan* saves = dizov::SingletonHolder<GameMemCardMan>::Get();
    if (!saves) return;
    // The check's completion has the profile chosen loaded (BootSaves).
    mBootSaves.SetProfileSlot(start.profile);
    saves->Init();
    mStartWaitsForSaves = true;
    mStartLoadsProfile = true;
    OSReport("FrontEnd: boot check posted\n");
}

void FrontEndManager::HoldBootGame(uint32_t sampleRetrace) {
    if (!mHoldBootGame) return;
    const GameModule* game = GameModule::sRunning;
    if (!game || !game->IsGameLoaded()) return;
    PauseMan* pause = dizov::SingletonHolder<PauseMan>::Get();
    // The step that moves first is the one after retrace kBootPlayFrame: its sample was cached
    // at the tick after that retrace.
    if (sampleRetrace <= kBootPlayFrame) {
        if (!mHoldingBootGame && pause) pause->Push(kPAUSE_STATE_FRONTEND);
        mHoldingBootGame = true;
        return;
    }
    if (mHoldingBootGame && pause) pause->Pull(kPAUSE_STATE_FRONTEND);
    // A game loaded after the hold's end plays late, and a ride meets other steps. (A movie's
    // own pause state holds the game on past the release: an intro that outlasts the hold makes
    // the game play late too.)
    if (sampleRetrace > kBootPlayFrame + 3)
        OSReport("FrontEnd: the boot's game plays from retrace %u, later than frame %u\n", unsigned(sampleRetrace),
                 unsigned(kBootPlayFrame));
    mHoldingBootGame = false;
    mHoldBootGame = false;
}

void FrontEndManager::UpdateGameStart() {
    if (sBootStartSet) {
        sBootStartSet = false;
        StartGame(sBootStart);
        mHoldBootGame = true;
    }
    if (!mStartPending) return;
    GameMemCardMan* saves = dizov::SingletonHolder<GameMemCardMan>::Get();
    if (saves && mStartWaitsForSaves) {
        if (saves->GetPendingCount() > 0) return;
        if (mStartLoadsProfile) {
            // The boot check makes profile 0 current; the profile chosen is loaded after it (and
            // a new one named and saved) before the game starts.
            if (!mBootSaves.IsSettled()) return;
            mStartLoadsProfile = false;
            mStartLoadsCAC = mStart.character == BE::eCharacter_Custom && saves->GetBootCheckHold() == 0;
        }
        if (mStartLoadsCAC) {
            // The created skater comes from its profile's block, read again as the skater screen does.
            mStartLoadsCAC = false;
            saves->LoadCACNumber(mStart.profile);
            OSReport("FrontEnd: profile %d's created skater load posted\n", int(mStart.profile));
            return;
        }
        mStartWaitsForSaves = false;
        saves->GetAndResetOPStatus();
        // A failed check or load leaves the files as they are and the profile at its defaults.
        OSReport("FrontEnd: save data %s, profiles load result %d\n",
                 saves->IsBootCheckComplete() ? "checked" : "not checked", int(saves->GetLastMCOPResult()));
    }
    mStartPending = false;
    BE::GameInfo& info = BE::GameBackEnd::sGameInfo;
    info.gameMode = BE::GM_Career;
    info.challengeKey = 0;
    info.gameLevel = mStart.level;
    info.character = BE::eCharacter(mStart.character);
    // As the menus' start does: the scheme of the controllers connected. The game's pads hold
    // them only once its simulation has read a sample: read earlier, they name no extension, and a
    // Nunchuk plugged from the start would ask for the scheme screen. The boot's game takes them
    // when it begins to play (a frame the ride knows, not the host's load time).
    mSchemeAtBootPlay = mHoldBootGame;
    mSchemeWaitsForPads = true;
    const Input::InputManager* input = Inputs();
    mSchemePadMark = input ? input->GetPadUpdateCount(Input::kINPUT_SIM) : 0;
    if (info.character == BE::eCharacter_Custom)
        OSReport("FrontEnd: the created skater is %s\n", BE::CACBackEnd::IsCharacterValid(CAC::PLAYER_1) ? "valid" : "not valid");
    OSReport("FrontEnd: starting free skate on level %d (%s), character %d\n", int(mStart.level),
             BE::GameBackEnd::GetLevelName(mStart.level), int(mStart.character));
    // As the menus' start does: the level's intro challenge, when it has one not yet completed,
    // is what the game plays once its HUD is ready.
    if (BE::GameBackEnd* game = BE::BackEndManager::Get<BE::GameBackEnd>()) game->SetLoadingNewLevel(true);
    RequestLoadingScreen(0, true);
}

bool FrontEndManager::PadsFilledSinceStart() const {
    const Input::InputManager* input = Inputs();
    return input && input->GetPadUpdateCount(Input::kINPUT_SIM) != mSchemePadMark;
}

void FrontEndManager::TakeActiveControlScheme() {
    const Input::InputManager* input = Inputs();
    BE::GameBackEnd* game = BE::BackEndManager::Get<BE::GameBackEnd>();
    if (!input || !game) return;
    const BE::eControlScheme scheme = BE::eControlScheme(input->GetActiveControlScheme(0));
    game->SetControlScheme(scheme);
    OSReport("FrontEnd: control scheme %d\n", int(scheme));
}

void FrontEndManager::RequestLoadingScreen(uint32_t updates, bool loadGame) {
    mLoadRequestIn = int32_t(updates);
    mLoadGame = loadGame;
}

}  // namespace Vyk::FE
