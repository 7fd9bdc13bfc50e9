#include "code/wii/be/GameBackEnd.h"

#include <cstring>

#include "activitymanager/ActivityManager.h"
#include "code/fe/FrontEndManager.h"
#include "code/sim/Simulation.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/PlayersBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "dizov/MemCategoryMap.h"
#include "platform/os/OSReport.h"
#include "scaffold/AppMan.h"
#include "scaffold/LoadModule.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykovoint/OvoIntegration.h"
#include "ztcore/Stdc.h"

namespace Vyk::BE {

namespace {

std::atomic<bool> sReportedBadLevel{false};

int32_t LevelIndex(int32_t level) { return IndexInRange(level, 0, eLevel_Total - 1, "level", sReportedBadLevel) ? level : 0; }

// The stance and gestures each character brings; the custom skater's come from its record, and
// a character without a row changes nothing.
struct tCharacterStyle {
    bool mRegularStance;
    eCACCharacterGestures mGestures;
};
constexpr std::array<tCharacterStyle, eCharacter_Count> kCharacterStyles = {{
    {false, eCACCharacterGestures_Rock},   // 0: no row
    {false, eCACCharacterGestures_Rock},   // 1: the custom record's
    {false, eCACCharacterGestures_Punk},   // 2
    {true, eCACCharacterGestures_Rock},    // 3
    {false, eCACCharacterGestures_Cool},   // 4
    {true, eCACCharacterGestures_Rock},    // 5
    {false, eCACCharacterGestures_Rock},   // 6
    {true, eCACCharacterGestures_Cool},    // 7
    {true, eCACCharacterGestures_Punk},    // 8
    {true, eCACCharacterGestures_Cool},    // 9
    {false, eCACCharacterGestures_Cool},   // 10
    {false, eCACCharacterGestures_Cool},   // 11
    {true, eCACCharacterGestures_Rock},    // 12
    {true, eCACCharacterGestures_Punk},    // 13
    {false, eCACCharacterGestures_Cool},   // 14
    {false, eCACCharacterGestures_Cool},   // 15
    {true, eCACCharacterGestures_Punk},    // 16
    {false, eCACCharacterGestures_Rock},   // 17
}};

// Makes a loading module the application's next module, unless a switch is already pending.
void SwitchToLoadModule(bool loadGame) {
    AppMan* app = AppMan::sTheAppMan;
    if (!app) {
        OSReport("GameBackEnd: no application to switch modules\n");
        return;
    }
    if (app->mLoadingModule) {
        OSReport("GameBackEnd: a module switch is already pending; the quit waits for it\n");
        return;
    }
    app->mLoadingModule = new (dizov::kMemCategory_FEINGAME, "LoadModule") LoadModule(loadGame);
}

}  // namespace

const char* GameBackEnd::GetLevelName(int32_t level) { return kLevelName[size_t(LevelIndex(level))]; }
const char* GameBackEnd::GetLevelNameHALID(int32_t level) { return kLevelNamesHALID[size_t(LevelIndex(level))]; }
int32_t GameBackEnd::GetLevelChapterUnlock(int32_t level) { return kLevelChapterUnlock[size_t(LevelIndex(level))]; }

int32_t GameBackEnd::GetCityLevel(int32_t index) {
    static std::atomic<bool> reported{false};
    return IndexInRange(index, 0, int32_t(OrlimarLevels.size()) - 1, "city level", reported) ? OrlimarLevels[size_t(index)] : 0;
}

int32_t GameBackEnd::GetLevelID(const char* name) {
    int32_t found = 0;
    for (int32_t level = 0; name && level < eLevel_Total; ++level)
        if (std::strcmp(name, kLevelName[size_t(level)]) == 0) found = level;
    return found;
}

void GameBackEnd::InitHandlers() { InitHandlers(Simulation::GetChallengeSystem()); }

void GameBackEnd::InitHandlers(Challenge::VykChallengeSystem* challenges) {
    mQuittingToAnotherLevel = false;
    mQuittingToFE = false;
    ResetObjectiveResult();
    if (!challenges) return;
    Challenge::cChallengeEventBroadcaster& b = challenges->EventBroadcaster;
    using G = GameBackEnd;
    mMsgObjectiveCompletedHandler.Set(b.AddHandler<cMsgObjectiveComplete, G, G>(this, &G::ObjectiveCompleted, 0));
    mMsgObjectiveFailedHanddler.Set(b.AddHandler<cMsgObjectiveFailed, G, G>(this, &G::ObjectiveFailed, 0));
    mMsgChallengeRetryHandler.Set(b.AddHandler<cMsgRestartChallenge, G, G>(this, &G::ChallengeRetry, 0));
    mMsgChallengeHUDRetryHandler.Set(b.AddHandler<cMsgHUDRetry, G, G>(this, &G::ChallengeHUDRetry, 0));
    mMsgObjectiveHUDOwnedHandler.Set(b.AddHandler<cMsgHUDObjectiveOwned, G, G>(this, &G::ObjectiveHUDOwned, 0));
    mMsgObjectiveHUDFailedHandler.Set(b.AddHandler<cMsgHUDObjectiveFailed, G, G>(this, &G::ObjectiveHUDFailed, 0));
    mMsgObjectiveHUDKilledHandler.Set(b.AddHandler<cMsgHUDObjectiveKilled, G, G>(this, &G::ObjectiveHUDKilled, 0));
}

void GameBackEnd::ObjectiveCompleted(const cMsgObjectiveComplete& m) {
    ++mMessagesHandled;
    SetObjectiveResult(m.fGroupIndex, m.fObjectiveIndex, m.fKilled ? HUD::eOS_Complete : HUD::eOS_Owned);
}
void GameBackEnd::ObjectiveFailed(const cMsgObjectiveFailed& m) {
    ++mMessagesHandled;
    SetObjectiveResult(m.fGroupIndex, m.fObjectiveIndex, HUD::eOS_Failed);
}
void GameBackEnd::ChallengeRetry(const cMsgRestartChallenge&) {
    ++mMessagesHandled;
    ResetObjectiveResult();
}
void GameBackEnd::ChallengeHUDRetry(const cMsgHUDRetry&) {
    ++mMessagesHandled;
    ResetObjectiveResult();
}
void GameBackEnd::ObjectiveHUDOwned(const cMsgHUDObjectiveOwned& m) {
    ++mMessagesHandled;
    SetObjectiveResult(m.fGroupIndex, m.fObjectiveIndex, HUD::eOS_Owned);
}
void GameBackEnd::ObjectiveHUDFailed(const cMsgHUDObjectiveFailed& m) {
    ++mMessagesHandled;
    SetObjectiveResult(m.fGroupIndex, m.fObjectiveIndex, HUD::eOS_Failed);
}
void GameBackEnd::ObjectiveHUDKilled(const cMsgHUDObjectiveKilled& m) {
    ++mMessagesHandled;
    SetObjectiveResult(m.fGroupIndex, m.fObjectiveIndex, HUD::eOS_Complete);
}

void GameBackEnd::SetObjectiveResult(int32_t group, int32_t objective, HUD::eObjectiveState state) {
    if (!CheckIndex(group, 0, kObjectiveGroups - 1, "objective group") ||
        !CheckIndex(objective, 0, kObjectivesPerGroup - 1, "objective"))
        return;
    mObjectivesResult[size_t(group * kObjectivesPerGroup + objective)] = state;
}

HUD::eObjectiveState GameBackEnd::GetObjectiveResult(int32_t group, int32_t objective) const {
    if (!CheckIndex(group, 0, kObjectiveGroups - 1, "objective group") ||
        !CheckIndex(objective, 0, kObjectivesPerGroup - 1, "objective"))
        return HUD::eOS_Failed;
    return mObjectivesResult[size_t(group * kObjectivesPerGroup + objective)];
}

void GameBackEnd::SetLoadingNewLevel(bool loading) {
    mLoadingNewLevelNIS = kNoLevelNIS;
    cProgressionManager* progression = dizov::SingletonHolder<cProgressionManager>::Get();
    const int32_t level = sGameInfo.gameLevel;
    const GameMode mode = sGameInfo.gameMode;
    if (loading && mode == GM_Career && progression) {
        for (uint64_t key : progression->GetAllChallenges()) {
            const Attrib::Gen::challenge_global_data global(key, 0);
            if (int32_t(global.ChallengeType()) == 0 && int32_t(global.ChallengeMap()) == level) {
                mLoadingNewLevelNIS = key;
                break;
            }
        }
        if (mLoadingNewLevelNIS != kNoLevelNIS && progression->IsChallengeCompleted(mLoadingNewLevelNIS))
            mLoadingNewLevelNIS = kNoLevelNIS;
    }
    const bool finishedEvent = progression && ((level == eLevel_Tellon && progression->IsTellonComplete() == 0) ||
                                               (level == eLevel_Vuz && progression->IsVuzGamesComplete() == 0));
    if (!loading) return;
    if (mLoadingNewLevelNIS != kNoLevelNIS || (mode == GM_Career && finishedEvent) || mode == GM_PartyPlay ||
        mode == GM_Tutorial || mode == GM_CareerTutorial)
        SetWaitForIntroNIS(true);
}

void GameBackEnd::QuitToAnotherLevel() { QuitToAnotherLevel(Simulation::GetChallengeSystem()); }

void GameBackEnd::QuitToAnotherLevel(Challenge::VykChallengeSystem* challenges) {
    OSReport("GameBackEnd: leaving for level %d (%s), challenge key %llx\n", int(sGameInfo.gameLevel),
             GetLevelName(sGameInfo.gameLevel), static_cast<unsigned long long>(sGameInfo.challengeKey));
    SetLoadingNewLevel(true);
    Quit(challenges, mQuittingToAnotherLevel, false, true);
}

void GameBackEnd::QuitToFE() { QuitToFE(Simulation::GetChallengeSystem()); }

void GameBackEnd::QuitToFE(Challenge::VykChallengeSystem* challenges) { Quit(challenges, mQuittingToFE, true, false); }

void GameBackEnd::Quit(Challenge::VykChallengeSystem* challenges, bool& flag, bool flagWithoutChallenge, bool loadGame) {
    FE::FrontEndManager* frontEnd = dizov::SingletonHolder<FE::FrontEndManager>::Get();
    if (!frontEnd || !frontEnd->mIsFEOverlay) {
        SwitchToLoadModule(loadGame);
        return;
    }
    Challenge::cActivityManager* activities = challenges ? challenges->ActivityManager : nullptr;
    if (activities) activities->QuittingToFE();
    if (auto* wipeout = static_cast<HUD::WipeoutHUD*>(frontEnd->GetHUDManager()->GetComponent("WipeoutHUD")))
        wipeout->SetScreenState(0, 0.0f);
    if (flagWithoutChallenge) flag = true;
    if (activities && activities->GetMainChallenge()) {
        flag = true;
        cMsgTerminateChallenge terminate;
        challenges->EventBroadcaster.Post(terminate);  // the quit completes when the challenge has ended
        return;
    }
    SwitchToLoadModule(loadGame);
}

void GameBackEnd::SetCharacterToLoad(eCharacter character) {
    sGameInfo.character = character;
    if (character != eCharacter_Invalid) InitSkaterAndDozozAttributes(character);
}

void GameBackEnd::InitSkaterAndDozozAttributes(eCharacter character) {
    PlayersBackEnd* players = BackEndManager::Get<PlayersBackEnd>();
    if (!players) return;
    if (const ProfileBackEnd* profile = BackEndManager::Get<ProfileBackEnd>()) {
        const tSettingsData& s = profile->mSettingsData;
        players->SetPhysicsSetting(0, PlayersBackEnd::kTruckTightness, s.mTruckTightness);
        players->SetPhysicsSetting(0, PlayersBackEnd::kWheelStiffness, s.mWheelStiffness);
        players->SetPhysicsSetting(0, PlayersBackEnd::kBalanceBoardSensitivity, s.mBalanceBoardSensivity);
    }
    if (character <= eCharacter_Invalid || character >= eCharacter_Count) return;
    if (character == eCharacter_Custom) {
        const CAC::RecipeData& record = CACBackEnd::GetPlayerPartsRecord(CAC::PLAYER_1)->mRecordData;
        players->SetPlayerStance(0, record.stance == CAC::eCACCharacterStance_Regular);
        // Loaded records are checked; one edited in memory keeps the default for a bad word.
        const int32_t gestures = record.gestures;
        players->SetPlayerGestures(0, gestures >= eCACCharacterGestures_Rock && gestures <= eCACCharacterGestures_Cool
                                          ? eCACCharacterGestures(gestures)
                                          : eCACCharacterGestures_Cool);
        return;
    }
    const tCharacterStyle& style = kCharacterStyles[size_t(character)];
    players->SetPlayerStance(0, style.mRegularStance);
    players->SetPlayerGestures(0, style.mGestures);
}

void GameBackEnd::SetControlScheme(eControlScheme scheme) {
    sGameInfo.controlScheme = scheme;
    FE::OvoIntegration* ovo = dizov::SingletonHolder<FE::OvoIntegration>::Get();
    if (!ovo) return;
    char text[8];
    zt::core::stdc::Snprintf(text, sizeof(text), "%d", int32_t(scheme));
    const char* const arguments[1] = {text};
    ovo->CallFunction(FE::eASCall_HUDTutorial_ChangeScheme, false, 1, arguments);
}

}  // namespace Vyk::BE
