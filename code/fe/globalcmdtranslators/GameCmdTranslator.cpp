#include "code/fe/globalcmdtranslators/GameCmdTranslator.h"

#include <cstdlib>
#include <cstring>

#include "AttribSys/runtime/Key.h"
#include "Localizer/LocalizerManager.h"
#include "activity/Activity.h"
#include "activitymanager/ActivityManager.h"
#include "code/audio/Music/MusicSystem.h"
#include "code/audio/VykSpeechSystem.h"
#include "code/fe/FrontEndManager.h"
#include "code/fe/LanguageManager.h"
#include "code/input/InputManager.h"
#include "code/main/VykAppMan.h"
#include "code/movieplayer/GameMoviePlayer.h"
#include "code/pres/Presentation.h"
#include "code/sim/Simulation.h"
#include "code/util/ExceptionManager.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/PlayersBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/be/ReplayBackEnd.h"
#include "code/wii/be/ScreenshotBackEnd.h"
#include "code/wii/be/UnlockablesBackEnd.h"
#include "code/wii/challenge/ChallengeFlowManager.h"
#include "code/wii/challenge/PointsUnlockManager.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "code/wii/memcard/GameMemCardMan.h"
#include "code/wii/memcard/MemCardMan.h"
#include "dataman/DataMan.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/OvoRuntime.h"
#include "ovo/StringPool.h"
#include "platform/os/OSReport.h"
#include "thread/ThreadTypes.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "scaffold/AppMan.h"
#include "scaffold/GameModule.h"
#include "scaffold/LoadModule.h"
#include "scaffold/PauseMan.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykgenerated/eventsys/Messages.h"
#include "ztcore/Stdc.h"

namespace Vyk::FE {

using ChallengeRuntime::cActivity;
using Challenge::SponsorBrands;
using Qe::Localizer::FormatArg;
using Qe::Localizer::LocalizerManager;

const char* const GameCmdTranslator::kMethodNames[kNumMethods] = {
#define CORVALO_GAME_NAME(name) #name,
    CORVALO_GAME_METHODS(CORVALO_GAME_NAME)
#undef CORVALO_GAME_NAME
};

namespace {

BE::GameInfo& Info() { return BE::GameBackEnd::sGameInfo; }
BE::GameBackEnd* Game() { return BE::BackEndManager::Get<BE::GameBackEnd>(); }
BE::ProfileBackEnd* Profile() { return BE::BackEndManager::Get<BE::ProfileBackEnd>(); }
BE::UnlockablesBackEnd* Unlockables() { return BE::BackEndManager::Get<BE::UnlockablesBackEnd>(); }
BE::ReplayBackEnd* Replays() { return BE::BackEndManager::Get<BE::ReplayBackEnd>(); }
BE::ScreenshotBackEnd* Screenshots() { return BE::BackEndManager::Get<BE::ScreenshotBackEnd>(); }
FrontEndManager* FE() { return dizov::SingletonHolder<FrontEndManager>::Get(); }
GameMemCardMan* SaveData() { return dizov::SingletonHolder<GameMemCardMan>::Get(); }
Challenge::VykChallengeSystem* Challenges() { return Simulation::GetChallengeSystem(); }
Challenge::cActivityManager* Activities() {
    Challenge::VykChallengeSystem* challenges = Challenges();
    return challenges ? challenges->ActivityManager : nullptr;
}
Challenge::cChallengeFlowManager* ChallengeFlow() {
    Challenge::VykChallengeSystem* challenges = Challenges();
    return challenges ? challenges->ChallengeFlowManager : nullptr;
}
cProgressionManager* Progression() {
    if (cProgressionManager* progression = dizov::SingletonHolder<cProgressionManager>::Get()) return progression;
    Challenge::VykChallengeSystem* challenges = Challenges();
    return challenges ? &challenges->GetProgressionManager() : nullptr;
}

template <typename Msg> void PostChallenge(Msg& message) {
    if (Challenge::VykChallengeSystem* challenges = Challenges()) challenges->EventBroadcaster.Post(message);
}
template <typename Msg> void PostSim(Msg& message) {
    Simulation* sim = dizov::SingletonHolder<Simulation>::Get();
    if (::Events::Queues::ThreadSafeSinglePortBroadcaster* port = sim ? sim->GetBroadcaster() : nullptr) port->Post(message);
}

OvoValue* None() { return OvoValueFactory::CreateUndefined(); }
OvoValue* Bool(bool b) { return OvoValueFactory::CreateBoolean(b ? 1 : 0); }
OvoValue* Int(int32_t n) { return OvoValueFactory::CreateInteger(n); }
OvoValue* Text(const char* text) { return OvoValueFactory::CreateString(text ? text : ""); }

OvoValue* Label(const char* label, std::initializer_list<FormatArg> args = {}) {
    char text[GameCmdTranslator::kTextBytes];
    GameCmdTranslator::FormatText(LocalizerManager::StringHash(label), args.begin(), uint32_t(args.size()), text,
                                  sizeof text);
    return Text(text);
}

bool IsMode(BE::GameMode mode) { return Info().gameMode == mode; }

void QuitToFE(int32_t screen) {
    if (FrontEndManager* fe = FE()) fe->mInitialScreen = eVykFEScreenState(screen);
    if (BE::GameBackEnd* game = Game()) game->QuitToFE();
}

void CloseInGame() {
    if (FrontEndManager* fe = FE()) fe->CloseScreenInGame();
}

const char* Or(const ptr32<const char>& text, const char* otherwise) { return text.get() ? text.get() : otherwise; }

// The key of a challenge's name text; 0 for none.
uint64_t KeyOf(const char* name) { return name && name[0] ? uint64_t(Attrib::StringToKey(name)) : 0; }

const char* kSchoolyardTutorial = "schoolyard_tutorial01";

}  // namespace

void GameCmdTranslator::Initialize() {
#define CORVALO_GAME_ADD(name) AddMethod(#name, sMethod_##name);
    CORVALO_GAME_METHODS(CORVALO_GAME_ADD)
#undef CORVALO_GAME_ADD
}

// ---- helpers ----

bool GameCmdTranslator::StartGameSteps() {
    if (BE::UnlockablesBackEnd* unlocks = Unlockables()) unlocks->mNewFEItemsList.clear();
    if (BE::GameBackEnd* game = Game()) game->SetLoadingNewLevel(true);
    AppMan* app = AppMan::sTheAppMan;
    if (!app || app->mLoadingModule) return false;  // a switch is already under way
    static const char* const kModes[BE::GM_TotalModes] = {"GM_Career",  "GM_PartyPlay",      "GM_QuickPlay",
                                                          "GM_Tutorial", "GM_CareerTutorial", "GM_Replay"};
    const int32_t mode = Info().gameMode;
    OSReport("Game: LoadModule(true) with GameInfo %s, level %d \"%s\", challenge key %llx\n",
             mode >= 0 && mode < BE::GM_TotalModes ? kModes[mode] : "(unknown mode)", int(Info().gameLevel),
             BE::GameBackEnd::GetLevelName(Info().gameLevel), static_cast<unsigned long long>(Info().challengeKey));
    app->mLoadingModule = new (dizov::kMemCategory_FEINGAME, "LoadModule") LoadModule(true);
    return app->mLoadingModule != nullptr;
}

void GameCmdTranslator::FormatText(uint32_t hash, const FormatArg* args, uint32_t count, char* out, uint32_t size) {
    if (!out || !size) return;
    char packed[kPackedSize];
    LocalizerManager::FormatString(packed, sizeof packed, hash, args, args ? count : 0);
    uint16_t wide[kTextChars + 1] = {};
    LocalizerManager::PackedToUCS2(wide, int(kTextChars + 1), packed);
    if (wide[0] == 0 && packed[0]) LocalizerManager::AsciiToUCS2(wide, int(kTextChars + 1), packed);
    wide[kTextChars] = 0;
    LanguageManager::UCS2ToUTF8(wide, kTextChars, out, size);
}

void GameCmdTranslator::PackField(const char* text, char (&field)[kFieldSize]) {
    const char* t = text ? text : "";
    size_t n = std::strlen(t);
    if (n > kFieldSize - 1) {
        n = kFieldSize - 1;
        // Never keep the first bytes of a character alone: back up to its lead byte.
        while (n > 0 && (static_cast<unsigned char>(t[n]) & 0xC0) == 0x80) --n;
    }
    char cut[kFieldSize];
    std::memcpy(cut, t, n);
    cut[n] = '\0';
    uint16_t wide[kFieldChars + 1] = {};
    LocalizerManager::UTF8ToUCS2(wide, int(kFieldChars + 1), cut);
    LocalizerManager::UCS2ToPacked(field, int(kFieldSize), wide);
    field[kFieldSize - 1] = '\0';
}

int32_t GameCmdTranslator::ParseDecimal(const char* text) {
    if (!text) return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        if (value < 2147483648LL) value = value * 10 + (*p - '0');
    if (negative) value = -value;
    if (value > 2147483647LL) value = 2147483647LL;
    if (value < -2147483647LL - 1) value = -2147483647LL - 1;
    return int32_t(value);
}

int32_t GameCmdTranslator::CoverSlot(int32_t cover) {
    if (cover < 0 || cover >= kCoversPerProfile) return -1;
    const BE::ProfileBackEnd* profile = Profile();
    int32_t p = profile ? int32_t(profile->mSettingsData.mProfileNumber) : 0;
    if (p < 0 || p >= BE::ScreenshotBackEnd::kNumProfiles) p = 0;
    return kFirstCover + kCoversPerProfile * p + cover;
}

bool GameCmdTranslator::LoadPicture(ePictureLoad kind, int32_t number) {
    GameMemCardMan* saves = SaveData();
    if ((!saves && !sPicturePoster) || GameMemCardMan::IsMemCardBusy()) return false;
    BE::ScreenshotBackEnd* shots = Screenshots();
    if (!shots) return false;
    shots->LockSwapTextures();
    bool posted = false;
    if (sPicturePoster) {
        posted = sPicturePoster(kind, number);
    } else if (kind == kLoadScreenshot) {
        posted = saves->LoadScreenshot(number);
    } else if (kind == kLoadThumbnails) {
        posted = saves->LoadScreenshotThumbnailData(number);
    } else {
        posted = saves->LoadReplayThumbnailData();
    }
    bool ready = false;
    if (posted) {
        // The save-data thread sets the flag without the runtime lock or the main thread, so the
        // wait cannot hold it up; a thread that never answers costs at most the time-out.
        for (uint32_t i = 0; i < kPictureWaitSleeps && !(ready = shots->IsReadyToUnlock()); ++i) Qe::Thread::ThreadSleep(1);
        if (!ready) ready = shots->IsReadyToUnlock();
        if (!ready) {
            ++sPictureTimeouts;
            OSReport("Game: picture load %d (%d) timed out\n", int(kind), int(number));
        }
    }
    shots->UnlockSwapTextures();
    return posted && ready;
}

// ---- languages, start and levels ----

OvoValue* GameCmdTranslator::sMethod_GetSupportedLanguages(OvoValue*, int) {
    OvoObject* result = CreateNewOvoObject(6);
    if (!result) return GetUndefinedValue();
    AddReturnParam(result, "english", int32_t(0));
    AddReturnParam(result, "french", int32_t(1));
    AddReturnParam(result, "spanish", int32_t(4));
    AddReturnParam(result, "german", int32_t(2));
    AddReturnParam(result, "italian", int32_t(3));
    AddReturnParam(result, "dutch", int32_t(5));
    return result;
}

OvoValue* GameCmdTranslator::sMethod_GetLanguage(OvoValue*, int) { return Int(int32_t(LanguageManager::GetCurrentLanguage())); }

OvoValue* GameCmdTranslator::sMethod_SetLanguage(OvoValue*, int) {
    const int32_t language = GetIntParam(0);
    if (language < 0 || language > 5) return None();  // no pack set for it
    // A language the disc does not carry would leave every label blank: the current one stays.
    if (!LanguageManager::IsLanguageOnDisc(LanguageManager::eLanguages(language))) {
        OSReport("GameCmdTranslator: %s is not on this disc; the language stays %s\n",
                 LanguageManager::GetLanguageName(LanguageManager::eLanguages(language)), LanguageManager::GetCurrentLanguageName());
        return None();
    }
    LanguageManager::SetLanguage(LanguageManager::eLanguages(language));
    OvoDeallocateAllStrings();
    return None();
}

OvoValue* GameCmdTranslator::sMethod_StartGame(OvoValue*, int) {
    StartGameSteps();
    return None();
}

OvoValue* GameCmdTranslator::sMethod_DeactivatePauseMenu(OvoValue*, int) {
    if (GameModule::sRunning) GameModule::sRunning->DeactivatePauseMenu();
    return None();
}

OvoValue* GameCmdTranslator::sMethod_DeactivateMap(OvoValue*, int) {
    if (GameModule::sRunning) GameModule::sRunning->DeactivateMap();
    return None();
}

OvoValue* GameCmdTranslator::sMethod_SetLocation(OvoValue*, int) {
    const int32_t level = GetIntParam(0);
    if (level >= 1 && level < BE::eLevel_Total) Info().gameLevel = level;  // only a level of the table
    return None();
}

OvoValue* GameCmdTranslator::sMethod_GetLocation(OvoValue*, int) { return Int(Info().gameLevel); }

OvoValue* GameCmdTranslator::sMethod_GetCurrentLevelStringID(OvoValue*, int) {
    return Label(BE::GameBackEnd::GetLevelNameHALID(Info().gameLevel));
}

OvoValue* GameCmdTranslator::sMethod_GetLevelStringID(OvoValue*, int) {
    return Label(BE::GameBackEnd::GetLevelNameHALID(GetIntParam(0)));
}

OvoValue* GameCmdTranslator::sMethod_LoadNextLevel(OvoValue*, int) {
    if (BE::GameBackEnd* game = Game()) game->QuitToAnotherLevel();
    return None();
}

OvoValue* GameCmdTranslator::sMethod_GetLoadScreen(OvoValue*, int) { return None(); }
OvoValue* GameCmdTranslator::sMethod_LoadScreenReady(OvoValue*, int) {
    (void)GetBoolParam(0);
    return None();
}

// ---- modes ----

OvoValue* GameCmdTranslator::sMethod_SetCareerMode(OvoValue*, int) {
    Info().gameMode = BE::GM_Career;
    return None();
}
OvoValue* GameCmdTranslator::sMethod_IsCareerMode(OvoValue*, int) {
    return Bool(IsMode(BE::GM_Career) || IsMode(BE::GM_CareerTutorial));
}
OvoValue* GameCmdTranslator::sMethod_SetNewCareer(OvoValue*, int) {
    Info().gameMode = BE::GM_CareerTutorial;
    Info().gameLevel = BE::eLevel_Schoolyard;
    Info().challengeKey = uint64_t(Attrib::StringHash64(kSchoolyardTutorial));
    return None();
}
OvoValue* GameCmdTranslator::sMethod_ResetCareer(OvoValue*, int) {
    if (cProgressionManager* progression = Progression()) progression->ResetCareerData();
    return None();
}
OvoValue* GameCmdTranslator::sMethod_SetPartyPlayMode(OvoValue*, int) {
    Info().gameMode = BE::GM_PartyPlay;
    return None();
}
OvoValue* GameCmdTranslator::sMethod_IsPartyPlayMode(OvoValue*, int) { return Bool(IsMode(BE::GM_PartyPlay)); }
OvoValue* GameCmdTranslator::sMethod_SetTutorialMode(OvoValue*, int) {
    Info().gameMode = BE::GM_Tutorial;
    Info().challengeKey = uint64_t(Attrib::StringHash64(kSchoolyardTutorial));
    return None();
}
OvoValue* GameCmdTranslator::sMethod_IsTutorialMode(OvoValue*, int) { return Bool(IsMode(BE::GM_Tutorial)); }
OvoValue* GameCmdTranslator::sMethod_SetQuickPlayMode(OvoValue*, int) {
    Info().gameMode = BE::GM_QuickPlay;
    return None();
}
OvoValue* GameCmdTranslator::sMethod_IsQuickPlayMode(OvoValue*, int) { return Bool(IsMode(BE::GM_QuickPlay)); }
OvoValue* GameCmdTranslator::sMethod_SetReplayMode(OvoValue*, int) {
    const int32_t replay = GetIntParam(0);
    // A replay the back end has no record for is refused, mode and all.
    if (replay < 0 || replay >= BE::ReplayBackEnd::kNumReplays) return None();
    if (BE::ReplayBackEnd* replays = Replays()) replays->currentReplayNumber = replay;
    Info().gameMode = BE::GM_Replay;
    return None();
}
OvoValue* GameCmdTranslator::sMethod_IsReplayMode(OvoValue*, int) { return Bool(IsMode(BE::GM_Replay)); }
OvoValue* GameCmdTranslator::sMethod_GetEventID(OvoValue*, int) {
    const BE::GameBackEnd* game = Game();
    return Int(game ? int32_t(game->mEventType) : 0);
}

// ---- challenges ----

OvoValue* GameCmdTranslator::sMethod_SetChallengeKey(OvoValue*, int) {
    const int32_t index = GetIntParam(0);
    if (BE::GameBackEnd* game = Game()) game->mLastChallengeIndex = index;
    BE::GameInfo& info = Info();
    cProgressionManager* progression = Progression();
    if (index != -1) {
        const auto* all = progression ? &progression->GetChallengeInfos() : nullptr;
        if (!all || index < 0 || size_t(index) >= all->size() || !(*all)[size_t(index)].icw) {
            info.challengeKey = 0;
            OSReport("Game: SetChallengeKey(%d) names no challenge; no challenge chosen\n", int(index));
            return None();
        }
        info.challengeKey = uint64_t((*all)[size_t(index)].icw->mKey);
        return None();
    }
    info.challengeKey = 0;
    if (info.gameMode != BE::GM_Career || !progression) return None();
    uint64_t key = 0;
    switch (info.gameLevel) {
        case BE::eLevel_Tellon: key = progression->IsTellonComplete(); break;
        case BE::eLevel_Vuz: key = progression->IsVuzGamesComplete(); break;
        case BE::eLevel_Ferro: key = progression->IsFerroGamesComplete(); break;
        case BE::eLevel_Paris: {
            BE::ProfileBackEnd* profile = Profile();
            if (!profile || !profile->mProgressionData.mAllowAutoSignupAtParis) break;
            key = progression->IsParisGamesComplete();
            if (key != 0 && key == KeyOf("paris_prochallenge01")) profile->mProgressionData.mParisSecondChallengeStarted = 1;
            break;
        }
        default: break;
    }
    // A venue's next contest starts with the level only once the career has opened it: the ferro
    // yard's film is a step after its pro challenge, whose sign-up is where the skater arrives.
    if (key != 0 && progression->IsChallengeActive(key)) info.challengeKey = key;
    return None();
}

OvoValue* GameCmdTranslator::sMethod_GetLastChallengeIndex(OvoValue*, int) {
    const BE::GameBackEnd* game = Game();
    return Int(game ? game->mLastChallengeIndex : -1);
}

OvoValue* GameCmdTranslator::sMethod_StartChallenge(OvoValue*, int) {
    Challenge::cActivityManager* activities = Activities();
    if (!activities) return None();
    const uint64_t key = Info().challengeKey;
    if (activities->CanStartMainChallenge()) {
        if (key != 0) activities->StartMainChallenge(key);
        return None();
    }
    if (Challenge::cChallengeFlowManager* flow = ChallengeFlow()) flow->SetChallengeKeyToStart(key);
    return None();
}

OvoValue* GameCmdTranslator::sMethod_StartOTLChallenge(OvoValue*, int) {
    Challenge::cActivityManager* activities = Activities();
    if (!activities) return None();
    const uint64_t key = Info().challengeKey;
    const bool canStart = activities->CanStartMainChallenge();
    if (canStart && key != 0) {
        activities->StartMainChallenge(key);
        return None();
    }
    const cActivity* main = activities->GetMainChallenge();
    if (main && main->GetUniqueID() == key) {
        cMsgRestartChallenge restart(0);
        PostChallenge(restart);
        return None();
    }
    if (!canStart) {
        cMsgTerminateChallenge terminate;
        PostChallenge(terminate);
        if (Challenge::cChallengeFlowManager* flow = ChallengeFlow()) flow->SetChallengeKeyToStart(key);
    }
    return None();
}

OvoValue* GameCmdTranslator::sMethod_ContinueSelected(OvoValue*, int) {
    cMsgHUDContinue next;
    PostChallenge(next);
    return None();
}

OvoValue* GameCmdTranslator::sMethod_RetrySelected(OvoValue*, int) {
    cMsgHUDRetry retry;
    PostChallenge(retry);
    if (Input::InputManager* input = dizov::SingletonHolder<Input::InputManager>::Get()) input->ResetAllLogicalVibrations();
    return None();
}

OvoValue* GameCmdTranslator::sMethod_RetryChallenge(OvoValue*, int) {
    // Only a running challenge restarts (the front end has no challenge system).
    Challenge::cActivityManager* activities = Activities();
    if (!activities || !activities->GetMainChallenge()) return None();
    cMsgRestartChallenge restart(0);
    PostChallenge(restart);
    return None();
}

OvoValue* GameCmdTranslator::sMethod_LeaveChallenge(OvoValue*, int) {
    Challenge::cActivityManager* activities = Activities();
    if (!activities) return None();
    cMsgTerminateChallenge terminate;
    PostChallenge(terminate);
    Simulation* sim = dizov::SingletonHolder<Simulation>::Get();
    if (::Events::Queues::ThreadSafeSinglePortBroadcaster* port = sim ? sim->GetBroadcaster() : nullptr)
        activities->ReevaluatePrereqActivities(port);
    return None();
}

OvoValue* GameCmdTranslator::sMethod_GetChallengeInfo(OvoValue*, int) {
    Challenge::cActivityManager* activities = Activities();
    const cActivity* main = activities ? activities->GetMainChallenge() : nullptr;
    OvoObject* result = CreateNewOvoObject(2);
    if (!result) return GetUndefinedValue();
    // Without a main challenge: empty texts, as for a record without the fields.
    AddReturnParam(result, "challengeTitle", main ? Or(main->GlobalData.Title(), "") : "");
    AddReturnParam(result, "challengeDescription", main ? Or(main->GlobalData.Description(), "") : "");
    return result;
}

OvoValue* GameCmdTranslator::sMethod_RequestChallengeHighlight(OvoValue*, int) {
    cMsgHUDRequestNIS nis;
    PostChallenge(nis);
    return None();
}

OvoValue* GameCmdTranslator::sMethod_ScreenReadyToSetup(OvoValue*, int) {
    cMsgHUDLoaded loaded;
    PostChallenge(loaded);
    return None();
}

OvoValue* GameCmdTranslator::sMethod_GetCurrentChallengeStatus(OvoValue*, int) {
    Challenge::cActivityManager* activities = Activities();
    if (!activities || activities->CanStartMainChallenge()) return Int(0);
    const cProgressionManager* progression = Progression();
    return Int(progression ? progression->mCurrentChallengeStatus : 0);
}

OvoValue* GameCmdTranslator::sMethod_IsInAChallenge(OvoValue*, int) {
    Challenge::cActivityManager* activities = Activities();
    return Bool(activities && activities->GetMainChallenge());
}

OvoValue* GameCmdTranslator::sMethod_SkipTutorials(OvoValue*, int) {
    if (FrontEndManager* fe = FE()) fe->mPauseMenuAllowed = true;
    if (Audio::VykSpeechSystem* speech = dizov::SingletonHolder<Audio::VykSpeechSystem>::Get()) speech->PlayTutorialSkip();
    if (Challenge::cChallengeFlowManager* flow = ChallengeFlow()) flow->SkipTutorials();
    return None();
}

OvoValue* GameCmdTranslator::sMethod_SetPlayerControllerIndex(OvoValue*, int) {
    char number[16];
    zt::core::stdc::Snprintf(number, sizeof number, "%s", GetStringParam(0));
    const int32_t controller = GetIntParam(1);
    const int32_t player = ParseDecimal(number) - 1;
    // A text that is not a player number (1 to 4) names nobody: nothing changes.
    if (player < 0 || player > 3) return None();
    if (BE::PlayersBackEnd* players = BE::BackEndManager::Get<BE::PlayersBackEnd>())
        players->SetPlayerControllerIndex(player, controller);
    cMsgSetPlayer set(player);
    PostSim(set);
    return None();
}

OvoValue* GameCmdTranslator::sMethod_RetryTutorial(OvoValue*, int) {
    Challenge::cActivityManager* activities = Activities();
    const cActivity* main = activities ? activities->GetMainChallenge() : nullptr;
    if (!main) return None();  // nothing to retry
    const Attrib::Gen::challenges* data = main->GetChallengeData();
    const uint64_t retry = data ? KeyOf(data->ChallengeNameText().get()) : 0;
    if (retry == 0 || retry == main->GetUniqueID()) {
        cMsgRestartChallenge restart(0);
        PostChallenge(restart);
        return None();
    }
    if (Challenge::cChallengeFlowManager* flow = ChallengeFlow()) flow->SetChallengeKeyToStart(retry);
    cMsgTerminateChallenge terminate;
    PostChallenge(terminate);
    return None();
}

// ---- screens, popups, career status, unlocks ----

OvoValue* GameCmdTranslator::sMethod_IsScreenActive(OvoValue*, int) {
    const FrontEndManager* fe = FE();
    return Bool(fe && fe->mScreenActive);
}

OvoValue* GameCmdTranslator::sMethod_IsInFrontend(OvoValue*, int) {
    const FrontEndManager* fe = FE();
    return Bool(fe && !fe->mIsFEOverlay);
}

OvoValue* GameCmdTranslator::sMethod_OnEnteringMainMenu(OvoValue*, int) {
    if (Audio::MusicSystem* music = dizov::SingletonHolder<Audio::MusicSystem>::Get()) music->OnEnteringMainMenu();
    return None();
}

OvoValue* GameCmdTranslator::sMethod_OnEnteringTitleScreen(OvoValue*, int) {
    if (Audio::MusicSystem* music = dizov::SingletonHolder<Audio::MusicSystem>::Get()) music->OnEnterTitleScreen();
    return None();
}

OvoValue* GameCmdTranslator::sMethod_OnEnteringCareerScreen(OvoValue*, int) {
    if (BE::ProfileBackEnd* profile = Profile(); profile && profile->GetHeroPoints() < 4) {
        profile->SetCareerObjectiveTextHALHash(0x19E66113u);
        profile->SetHeroPoints(4);
    }
    Info().gameMode = BE::GM_Career;
    if (cProgressionManager* progression = Progression()) progression->UpdateOpenChallenges();
    return None();
}

OvoValue* GameCmdTranslator::sMethod_OnScreenLoaded(OvoValue*, int) {
    const int32_t screen = GetIntParam(0);
    if (FrontEndManager* fe = FE()) fe->GetScreenManager().OnScreenLoaded(screen);
    return None();
}

OvoValue* GameCmdTranslator::sMethod_OnScreenReady(OvoValue*, int) { return None(); }
OvoValue* GameCmdTranslator::sMethod_OnScreenUnloaded(OvoValue*, int) { return None(); }
OvoValue* GameCmdTranslator::sMethod_OnScreenIntroComplete(OvoValue*, int) {
    (void)GetIntParam(0);
    return None();
}
OvoValue* GameCmdTranslator::sMethod_OnScreenOutroComplete(OvoValue*, int) {
    (void)GetIntParam(0);
    return None();
}

OvoValue* GameCmdTranslator::sMethod_PopupClosed(OvoValue*, int) {
    const int32_t id = GetIntParam(0);
    if (PauseMan* pause = dizov::SingletonHolder<PauseMan>::Get()) pause->Pull(kPAUSE_STATE_FRONTEND);
    if (FrontEndManager* fe = FE()) fe->PopupClosed(id);
    return None();
}

OvoValue* GameCmdTranslator::sMethod_SpecialPopupClosed(OvoValue*, int) {
    const int32_t id = GetIntParam(0);
    if (PauseMan* pause = dizov::SingletonHolder<PauseMan>::Get()) pause->Pull(kPAUSE_STATE_FRONTEND);
    if (FrontEndManager* fe = FE()) fe->SpecialPopupClosed(id);
    return None();
}

OvoValue* GameCmdTranslator::sMethod_CloseScreenInGame(OvoValue*, int) {
    CloseInGame();
    return None();
}

OvoValue* GameCmdTranslator::sMethod_CloseCareerStatus(OvoValue*, int) {
    CloseInGame();
    cMsgProgressActionDone done(2);
    PostSim(done);
    return None();
}

OvoValue* GameCmdTranslator::sMethod_Close101(OvoValue*, int) {
    CloseInGame();
    if (FrontEndManager* fe = FE()) fe->mAnywhereHUDManager.CloseRules();
    cMsgProgressActionDone done(2);
    PostSim(done);
    cMsgHUDContinue next;
    PostChallenge(next);
    return None();
}

OvoValue* GameCmdTranslator::sMethod_AcceptUnlocks(OvoValue*, int) {
    CloseInGame();
    cMsgHUDContinue next;
    PostChallenge(next);
    cMsgProgressActionDone done(0);
    PostSim(done);
    if (BE::UnlockablesBackEnd* unlocks = Unlockables()) unlocks->mNewItemsList.clear();
    return None();
}

OvoValue* GameCmdTranslator::sMethod_NeedToDisplayChapterProgression(OvoValue*, int) {
    cProgressionManager* progression = Progression();
    BE::ProfileBackEnd* profile = Profile();
    OvoObject* result = CreateNewOvoObject(7);
    if (!result) return GetUndefinedValue();
    const float oldProgress = profile ? float(profile->GetCareerObjProgression()) : 0.0f;
    const float newProgress = progression ? progression->mCurrentCareerObjProgress : 0.0f;
    // While a sponsor is still to be picked the completed objective is not the one to show: the
    // sponsor screens come first, and the objective that follows them stays current.
    const bool sponsorFlow = profile && profile->IsInSponsorShipFlow();
    const bool boardToPick = sponsorFlow && progression && progression->GetBoardSponsor() == int32_t(SponsorBrands::kNumBoard);
    const bool shoesToPick = sponsorFlow && progression && progression->GetShoesSponsor() == int32_t(SponsorBrands::kNumShoe);
    const bool trucksToPick = sponsorFlow && progression && progression->GetTrucksSponsor() == int32_t(SponsorBrands::kNumTruck);
    const uint32_t label = newProgress == 1.0f && progression && !boardToPick && !shoesToPick
                               ? progression->mOldCareerObjective
                               : (profile ? profile->GetCareerObjectiveTextHALHash() : 0u);
    char text[kTextBytes];
    FormatText(label, nullptr, 0, text, sizeof text);
    // A full bar starts the next objective from nothing, except in the sponsor chapter (41) while
    // its shoes or trucks sponsor is still open: the bar stays full until the pick.
    const bool holdFull = (shoesToPick || trucksToPick) && progression && progression->GetChapterOpen() == 41;
    const float target = newProgress == 1.0f && !holdFull ? 0.0f : newProgress;
    if (profile && progression && float(profile->GetCareerObjProgression()) != target) {
        profile->SetCareerObjProgression(target);
        progression->SaveProgression();
    }
    AddReturnParam(result, "bDisplay", !(progression && progression->IsCareerOver()));
    AddReturnParam(result, "bNewChallenge", bool(progression && progression->mIsNewChallengeUnlocked));
    AddReturnParam(result, "bNewLocation", bool(progression && progression->mIsNewLocationUnlocked));
    AddReturnParam(result, "fOldPercentage", oldProgress);
    AddReturnParam(result, "fNewPercentage", newProgress);
    AddReturnParam(result, "sObjectiveOld", text);
    AddReturnParam(result, "sObjectiveNew", text);
    return result;
}

OvoValue* GameCmdTranslator::sMethod_GetNewUnlocksList(OvoValue*, int) {
    BE::UnlockablesBackEnd* unlocks = Unlockables();
    std::vector<BE::tGenericUnlockItem> items;
    if (unlocks) items = unlocks->mNewItemsList;
    OvoObject* result = CreateNewOvoObject(int(2 * items.size() + 1));
    if (!result) return GetUndefinedValue();
    int32_t k = 0, t = 0;
    const cProgressionManager* progression = Progression();
    for (const BE::tGenericUnlockItem& item : items) {
        char text[kTextBytes] = {};
        const char* label = item.szUnlockHALID.get();
        if (label && label[0]) {
            char packed[kPackedSize];
            LanguageManager::FormatStringWithArguments(packed, sizeof packed, label, Or(item.szUnlockHALIDArguments, ""));
            uint16_t wide[kTextChars + 1] = {};
            LocalizerManager::PackedToUCS2(wide, int(kTextChars + 1), packed);
            if (wide[0] == 0 && packed[0]) LocalizerManager::AsciiToUCS2(wide, int(kTextChars + 1), packed);
            wide[kTextChars] = 0;
            LanguageManager::UCS2ToUTF8(wide, kTextChars, text, sizeof text);
        }
        const char* l = label ? label : "";
        char name[24];
        auto member = [&](const char* format) {
            zt::core::stdc::Snprintf(name, sizeof name, format, int(k));
            return name;
        };
        switch (int32_t(item.eType)) {
            case BE::eUNLOCK_CLOTHING:
                if (!std::strcmp(l, "CAR_UNLOCK_TSHIRT") || !std::strcmp(l, "CAR_UNLOCK_HOODIE") ||
                    !std::strcmp(l, "CAR_UNLOCK_SHIRT") || !std::strcmp(l, "CAR_UNLOCK_PANTS"))
                    t = 3;
                else if (!std::strcmp(l, "CAR_UNLOCK_HAT"))
                    t = 7;
                else if (!std::strcmp(l, "CAR_UNLOCK_SHOES"))
                    t = 8;
                AddReturnParam(result, member("type%d"), t);
                AddReturnParam(result, member("name%d"), text);
                break;
            case BE::eUNLOCK_BOARDACCESSORIES:
                if (!std::strcmp(l, "CAR_UNLOCK_BOARD"))
                    t = 2;
                else if (!std::strcmp(l, "CAR_UNLOCK_WHEELS"))
                    t = 0;
                else if (!std::strcmp(l, "CAR_UNLOCK_TRUCKS"))
                    t = 1;
                AddReturnParam(result, member("type%d"), t);
                AddReturnParam(result, member("name%d"), text);
                break;
            case BE::eUNLOCK_CHALLENGES: {
                const char* title = "";
                const int32_t index = progression ? progression->FindIndex(Or(item.szItemName, "")) : -1;
                const auto* all = progression ? &progression->GetChallengeInfos() : nullptr;
                Attrib::Gen::challenge_global_data global(
                    all && index >= 0 && size_t(index) < all->size() && (*all)[size_t(index)].icw
                        ? cActivity::GetGlobalDataFromChallenge(uint64_t((*all)[size_t(index)].icw->mKey))
                        : Attrib::Gen::challenge_global_data(0, 0));
                title = Or(global.Title(), "");
                AddReturnParam(result, member("type%d"), int32_t(6));
                AddReturnParam(result, member("name%d"), title);
                break;
            }
            case BE::eUNLOCK_MOVABLEOBJECTS: {
                const Attrib::Gen::movableobjectsinstance object(item.movableobjectsinstance.GetCollectionKey(), 0);
                AddReturnParam(result, member("type%d"), int32_t(4));
                AddReturnParam(result, member("name%d"), text);
                AddReturnParam(result, member("map%d"), int32_t(object.MapLevel()));
                break;
            }
            case BE::eUNLOCK_CHARACTERS:
                AddReturnParam(result, member("type%d"), int32_t(5));
                AddReturnParam(result, member("name%d"), text);
                AddReturnParam(result, member("pro%d"), Or(item.szItemName, ""));
                break;
            default: continue;  // kinds the list does not show
        }
        ++k;
    }
    AddReturnParam(result, "size", k);
    return result;
}

// ---- exits ----

OvoValue* GameCmdTranslator::sMethod_ExitToMainMenu(OvoValue*, int) {
    const bool demo = VYKApp && VYKApp->IsDemoBuild();
    QuitToFE(demo ? eVykFEScreenState_DemoMainMenu : eVykFEScreenState_MainMenu);
    return None();
}

OvoValue* GameCmdTranslator::sMethod_ExitToMainMenuFromTutorial(OvoValue*, int) {
    if (IsMode(BE::GM_CareerTutorial)) {
        if (BE::ProfileBackEnd* profile = Profile()) profile->mProgressionData.mNewCareer = 1;
        if (GameMemCardMan* saves = SaveData()) saves->SaveProfiles();
    }
    QuitToFE(eVykFEScreenState_MainMenu);
    return None();
}

OvoValue* GameCmdTranslator::sMethod_ExitToCreateASkater(OvoValue*, int) {
    if (BE::GameBackEnd* game = Game()) game->mIsFromGearScreen = true;
    QuitToFE(eVykFEScreenState_CreateASkater);
    return None();
}

OvoValue* GameCmdTranslator::sMethod_ExitToMultiplayerSummary(OvoValue*, int) {
    QuitToFE(eVykFEScreenState_MultiplayerSummary);
    return None();
}

OvoValue* GameCmdTranslator::sMethod_ExitToMyReplays(OvoValue*, int) {
    QuitToFE(eVykFEScreenState_MyReplays);
    return None();
}

OvoValue* GameCmdTranslator::sMethod_ReturnToWiiMenu(OvoValue*, int) {
    ExceptionManager::SetIsReturnToWiiMenuRequested(true);
    return None();
}

// ---- debugging ----

OvoValue* GameCmdTranslator::sMethod_UnlockEverything(OvoValue*, int) { return None(); }

OvoValue* GameCmdTranslator::sMethod_DebugKillChallenge(OvoValue*, int) {
    cMsgDebugWin win(true);
    PostChallenge(win);
    return None();
}

OvoValue* GameCmdTranslator::sMethod_DebugOwnChallenge(OvoValue*, int) {
    cMsgDebugWin win(false);
    PostChallenge(win);
    return None();
}

// ---- texts ----

OvoValue* GameCmdTranslator::sMethod_GetFormattedString(OvoValue*, int) {
    const uint32_t hash = LocalizerManager::StringHash(GetStringParam(0));
    const int32_t count = GetIntParam(1);
    const FormatArg args[4] = {
        FormatArg(count >= 1 ? ParseDecimal(GetStringParam(2)) : 0), FormatArg(count >= 2 ? ParseDecimal(GetStringParam(3)) : 0),
        FormatArg(count >= 3 ? ParseDecimal(GetStringParam(4)) : 0), FormatArg(count >= 4 ? ParseDecimal(GetStringParam(5)) : 0)};
    char text[kTextBytes];
    FormatText(hash, args, count >= 1 && count <= 4 ? uint32_t(count) : 0, text, sizeof text);
    return Text(text);
}

OvoValue* GameCmdTranslator::sMethod_GetFormattedStringText(OvoValue*, int) {
    const uint32_t hash = LocalizerManager::StringHash(GetStringParam(0));
    const int32_t count = GetIntParam(1);
    char fields[4][kFieldSize] = {};
    for (int32_t j = 1; j <= 4; ++j)
        if (count >= j) PackField(GetStringParam(1 + j), fields[j - 1]);
    const FormatArg args[4] = {FormatArg(fields[0]), FormatArg(fields[1]), FormatArg(fields[2]), FormatArg(fields[3])};
    char text[kTextBytes];
    FormatText(hash, args, count >= 1 && count <= 4 ? uint32_t(count) : 0, text, sizeof text);
    return Text(text);
}

OvoValue* GameCmdTranslator::sMethod_GetReplayStringID(OvoValue*, int) { return Label("CMN_REPLAY", {GetIntParam(0)}); }
OvoValue* GameCmdTranslator::sMethod_GetPhotoStringID(OvoValue*, int) { return Label("CMN_PHOTO", {GetIntParam(0)}); }

// ---- save data ----

OvoValue* GameCmdTranslator::sMethod_InitMemcard(OvoValue*, int) {
    if (GameMemCardMan* saves = SaveData()) saves->Init();
    return None();
}
OvoValue* GameCmdTranslator::sMethod_LoadSettings(OvoValue*, int) {
    if (GameMemCardMan* saves = SaveData()) saves->LoadSettings();
    return None();
}
OvoValue* GameCmdTranslator::sMethod_SaveSettings(OvoValue*, int) {
    if (GameMemCardMan* saves = SaveData()) saves->SaveSettings();
    return None();
}
OvoValue* GameCmdTranslator::sMethod_SaveProfile(OvoValue*, int) {
    if (GameMemCardMan* saves = SaveData()) saves->SaveProfiles();
    return None();
}
OvoValue* GameCmdTranslator::sMethod_LoadProfile(OvoValue*, int) {
    if (GameMemCardMan* saves = SaveData()) saves->LoadProfiles();
    return None();
}
OvoValue* GameCmdTranslator::sMethod_RestoreLastSavedProfile(OvoValue*, int) {
    if (GameMemCardMan* saves = SaveData()) saves->LoadProfiles();
    return None();
}
OvoValue* GameCmdTranslator::sMethod_ResetSaveFile(OvoValue*, int) {
    if (GameMemCardMan* saves = SaveData()) saves->BootCheckResetSaveFile();
    return None();
}
OvoValue* GameCmdTranslator::sMethod_IsBootCheckComplete(OvoValue*, int) {
    const GameMemCardMan* saves = SaveData();
    return Bool(saves && saves->IsBootCheckComplete());
}
OvoValue* GameCmdTranslator::sMethod_MCOPResult(OvoValue*, int) {
    const GameMemCardMan* saves = SaveData();
    return Int(saves ? saves->GetLastMCOPResult() : kNoSaveData);
}
OvoValue* GameCmdTranslator::sMethod_DisableMemcard(OvoValue*, int) {
    char name[64];
    LocalizerManager::GetPackedString(name, sizeof name, LocalizerManager::StringHash("MUL_PLAYER_1"), true);
    if (BE::ProfileBackEnd* profile = Profile()) profile->SetProfileName(name, -1);
    if (GameMemCardMan* saves = SaveData()) saves->Registry().mCanSave = false;
    return None();
}
OvoValue* GameCmdTranslator::sMethod_IsMemcardDisabled(OvoValue*, int) {
    GameMemCardMan* saves = SaveData();
    return Bool(saves && !saves->Registry().mCanSave.load());
}
OvoValue* GameCmdTranslator::sMethod_IsAutosaveOn(OvoValue*, int) {
    const BE::ProfileBackEnd* profile = Profile();
    return Bool(profile && profile->GetAutoSave());
}
OvoValue* GameCmdTranslator::sMethod_GetNotEnoughSpaceMessage(OvoValue*, int) {
    GameMemCardMan* saves = SaveData();
    const int32_t blocks = saves ? saves->Registry().mRequiredUserBlocks.load() : 0;
    return Label(isEUBuild ? "NAND_02_EU" : "NAND_02_NA", {blocks});
}
OvoValue* GameCmdTranslator::sMethod_GetFileCorruptedNAMessage(OvoValue*, int) {
    char file[kFieldSize];
    zt::core::stdc::Snprintf(file, sizeof file, "%s", GetStringParam(0));
    return Label("NAND_07_NA", {static_cast<const char*>(file)});
}

// ---- replays ----

OvoValue* GameCmdTranslator::sMethod_SaveReplay(OvoValue*, int) {
    const int32_t slot = GetIntParam(0);
    char name[sizeof(BE::tReplayContextData::name)];
    zt::core::stdc::Snprintf(name, sizeof name, "%s", GetStringParam(1));
    const int32_t start = GetIntParam(2);
    const int32_t end = GetIntParam(3);
    BE::ReplayBackEnd* replays = Replays();
    GameMemCardMan* saves = SaveData();
    Presentation* pres = dizov::SingletonHolder<Presentation>::Get();
    DataSystem::DataMan* frames = pres ? pres->GetDataMan() : nullptr;
    if (slot < 0 || slot >= BE::ReplayBackEnd::kNumReplays || !replays || !frames) return None();
    const int64_t oldest = int64_t(frames->GetOldestFrameNumberWritten());
    const int64_t first = oldest + start, last = oldest + end;
    if (first < 0 || last < 0 || first > 2147483647LL || last > 2147483647LL) return None();  // not a frame of the record
    if (!replays->SaveReplayContextData(slot, name, Info().gameLevel, int32_t(Info().character), int32_t(first), int32_t(last)))
        return None();
    if (saves) saves->SaveReplay(slot);
    return None();
}

OvoValue* GameCmdTranslator::sMethod_LoadReplayFrameData(OvoValue*, int) {
    const int32_t slot = GetIntParam(0);
    if (GameMemCardMan* saves = SaveData(); saves && slot >= 0 && slot < BE::ReplayBackEnd::kNumReplays)
        saves->LoadReplayFrameData(slot);
    return None();
}
OvoValue* GameCmdTranslator::sMethod_LoadReplayCACData(OvoValue*, int) {
    const int32_t slot = GetIntParam(0);
    if (GameMemCardMan* saves = SaveData(); saves && slot >= 0 && slot < BE::ReplayBackEnd::kNumReplays)
        saves->LoadReplayCACData(slot);
    return None();
}
OvoValue* GameCmdTranslator::sMethod_LoadReplayContextData(OvoValue*, int) {
    if (GameMemCardMan* saves = SaveData()) saves->LoadReplayContextData();
    return None();
}

OvoValue* GameCmdTranslator::sMethod_GetReplayName(OvoValue*, int) {
    const BE::ReplayBackEnd* replays = Replays();
    const BE::tReplayContextData* context = replays ? replays->GetContext(GetIntParam(0)) : nullptr;
    if (!context) return Text("");
    char name[sizeof context->name + 1];
    std::memcpy(name, context->name, sizeof context->name);
    name[sizeof context->name] = '\0';
    return Text(name);
}
OvoValue* GameCmdTranslator::sMethod_GetReplayLevel(OvoValue*, int) {
    const BE::ReplayBackEnd* replays = Replays();
    const BE::tReplayContextData* context = replays ? replays->GetContext(GetIntParam(0)) : nullptr;
    return context ? Int(context->level) : None();
}
OvoValue* GameCmdTranslator::sMethod_GetReplayCharacter(OvoValue*, int) {
    const BE::ReplayBackEnd* replays = Replays();
    const BE::tReplayContextData* context = replays ? replays->GetContext(GetIntParam(0)) : nullptr;
    return context ? Int(context->character) : None();
}

OvoValue* GameCmdTranslator::sMethod_LoadReplayThumbnails(OvoValue*, int) { return Bool(LoadPicture(kLoadReplayThumbnails, 0)); }

// ---- pictures ----

OvoValue* GameCmdTranslator::sMethod_LoadScreenshot(OvoValue*, int) {
    if (!SaveData() && !sPicturePoster) return Bool(false);
    const int32_t n = GetIntParam(0);
    if (n < 0 || n >= BE::ScreenshotBackEnd::kNumSlots) return Bool(false);
    return Bool(LoadPicture(kLoadScreenshot, n));
}

OvoValue* GameCmdTranslator::sMethod_LoadThumbnails(OvoValue*, int) {
    if (!SaveData() && !sPicturePoster) return Bool(false);
    const int32_t n = GetIntParam(0);
    // A page of eight from n: the last page starts at 68.
    if (n < 0 || n > BE::ScreenshotBackEnd::kNumSlots - 8) return Bool(false);
    return Bool(LoadPicture(kLoadThumbnails, n));
}

OvoValue* GameCmdTranslator::sMethod_LoadCover(OvoValue*, int) {
    if (!SaveData() && !sPicturePoster) return Bool(false);
    const int32_t slot = CoverSlot(GetIntParam(0));
    return Bool(slot >= 0 && LoadPicture(kLoadScreenshot, slot));
}

OvoValue* GameCmdTranslator::sMethod_SaveCover(OvoValue*, int) {
    const int32_t cover = GetIntParam(0);
    const int32_t slot = CoverSlot(cover);
    BE::ScreenshotBackEnd* shots = Screenshots();
    if (slot < 0 || !shots) return None();
    shots->TakeAndSaveScreenshot(slot, "cover");
    if (BE::ProfileBackEnd* profile = Profile(); profile && cover > profile->mProgressionData.mCoverageIndex)
        profile->mProgressionData.mCoverageIndex = cover;
    return None();
}

OvoValue* GameCmdTranslator::sMethod_GetCoverNumber(OvoValue*, int) {
    const BE::ScreenshotBackEnd* shots = Screenshots();
    return Int(shots ? shots->GetCoverNumber() : -1);
}

OvoValue* GameCmdTranslator::sMethod_IsCoverValid(OvoValue*, int) {
    const int32_t cover = GetIntParam(0);
    const BE::ProfileBackEnd* profile = Profile();
    return Bool(profile && cover >= 0 && cover <= profile->mProgressionData.mCoverageIndex);
}

OvoValue* GameCmdTranslator::sMethod_GetCoverageIndex(OvoValue*, int) {
    const BE::ProfileBackEnd* profile = Profile();
    return Int(profile ? int32_t(profile->mProgressionData.mCoverageIndex) : 0);
}

OvoValue* GameCmdTranslator::sMethod_GetScreenshotName(OvoValue*, int) {
    const BE::ScreenshotBackEnd* shots = Screenshots();
    return Text(shots ? shots->GetName(GetIntParam(0)) : "");
}

// ---- movies and photos ----

OvoValue* GameCmdTranslator::sMethod_PlayFMV(OvoValue*, int) {
    const char* name = GetStringParam(0);
    if (std::strlen(name) > kMovieNameMax) return None();  // refused, as the player refuses separators and ".."
    if (GameMoviePlayer::GameMoviePlayer* player = dizov::SingletonHolder<GameMoviePlayer::GameMoviePlayer>::Get())
        player->PlayMovie(name);
    return None();
}

OvoValue* GameCmdTranslator::sMethod_StopFMV(OvoValue*, int) {
    GameMoviePlayer::GameMoviePlayer* player = dizov::SingletonHolder<GameMoviePlayer::GameMoviePlayer>::Get();
    if (player && player->mRunning) player->StopMovieAndRestoreControl();
    return None();
}

OvoValue* GameCmdTranslator::sMethod_IsFMVPlaying(OvoValue*, int) {
    const GameMoviePlayer::GameMoviePlayer* player = dizov::SingletonHolder<GameMoviePlayer::GameMoviePlayer>::Get();
    return Bool(player && player->mRunning);
}

OvoValue* GameCmdTranslator::sMethod_SendNavigatePhoto(OvoValue*, int) {
    const int32_t direction = GetIntParam(0);
    if (direction == 1) {
        cMsgHUDNextPhoto next;
        PostChallenge(next);
    } else if (direction == -1) {
        cMsgHUDPrevPhoto previous;
        PostChallenge(previous);
    }
    return None();
}

OvoValue* GameCmdTranslator::sMethod_SendPhotoSelected(OvoValue*, int) {
    cMsgHUDPhotoSelected selected;
    PostChallenge(selected);
    return None();
}

}  // namespace Vyk::FE
