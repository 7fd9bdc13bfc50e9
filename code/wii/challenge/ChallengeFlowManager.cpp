#include "code/wii/challenge/ChallengeFlowManager.h"

#include <cstring>

#include "AttribSys/runtime/Key.h"
#include "activity/Activity.h"
#include "activitymanager/ActivityManager.h"
#include "challengeeventbroadcaster/ChallengeEventBroadcaster.h"
#include "code/fe/FrontEndManager.h"
#include "code/pres/PresentationSingletons.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/sim/Simulation.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "scaffold/AppMan.h"
#include "scaffold/CallTrace.h"
#include "scaffold/GameModule.h"
#include "scaffold/LoadModule.h"
#include "vykchallenge/ChallengeSignUpManager.h"
#include "vykgenerated/eventsys/Messages.h"

namespace Vyk::Challenge {

namespace {

// The photo challenge whose win moves the end of the career on, unless the film one is done.
constexpr const char* kEndgamePhotoChallenge = "matrix_spotphoto02";
constexpr const char* kEndgameFilmChallenge = "ferro_spotfilm01";
constexpr int32_t kEndgameBeforeFinalChallengeComplete = 5;

// How the progression manager records the end of the current challenge (its eChallengeFlow).
constexpr int32_t kFlowExit = 0;
constexpr int32_t kFlowWin = 2;
constexpr int32_t kFlowLose = 3;
constexpr int32_t kFlowKill = 4;

BE::GameInfo& Info() { return BE::GameBackEnd::sGameInfo; }
bool InCareer() { return Info().gameMode == BE::GM_Career; }

void SetPauseMenuAllowed(bool allowed) {
    if (FE::FrontEndManager* fe = dizov::SingletonHolder<FE::FrontEndManager>::Get()) fe->mPauseMenuAllowed = allowed;
}

// The loading screen becomes the next module; a switch already pending is kept.
void SwitchToLoadModule(bool loadGame) {
    AppMan* app = AppMan::sTheAppMan;
    if (!app) {
        OSReport("cChallengeFlowManager: no application to switch modules\n");
        return;
    }
    if (app->mLoadingModule) {
        OSReport("cChallengeFlowManager: a module switch is already pending\n");
        return;
    }
    const dizov::MemCategoryID category = loadGame ? dizov::kMemCategory_FEINGAME : dizov::kMemCategory_FE;
    app->mLoadingModule = new (category, "TLoadModule") LoadModule(loadGame);
}

}  // namespace

cChallengeFlowManager::cChallengeFlowManager(IActivityController& controller, cChallengeEventBroadcaster& broadcaster,
                                             cProgressionManager& progression)
    : IActivitySubController(controller), mBroadcaster(broadcaster), mProgression(progression) {
    using M = cChallengeFlowManager;
    mMsgChallengeDeclinedHandler.Set(broadcaster.AddHandler<cMsgHUDNo, M, M>(this, &M::ReceiveChallengeDeclinedMessage, 0));
    mMsgChallengeLeaveHandler.Set(
        broadcaster.AddHandler<cMsgTerminateChallenge, M, M>(this, &M::ReceiveChallengeLeaveMessage, 0));
    mMsgChallengeContinueHandler.Set(
        broadcaster.AddHandler<cMsgHUDContinue, M, M>(this, &M::ReceiveChallengeContinueMessage, 0));
}

cChallengeFlowManager::~cChallengeFlowManager() = default;

void cChallengeFlowManager::SetChallengeKeyToStart(const uint64_t& key) {
    CallTrace("cChallengeFlowManager::SetChallengeKeyToStart");
    if (mChallengeKeyToStart != 0) return;
    mChallengeKeyToStart = key;
    SetPauseMenuAllowed(false);
}

void cChallengeFlowManager::Update(const cTriggerTester*) {
    if (mChallengeKeyToStart == 0) return;
    if (mChallengeKeyToStartTickCnt++ < kStartDelaySteps) return;
    mChallengeKeyToStartTickCnt = 0;
    const uint64_t key = mChallengeKeyToStart;
    MainController.StartMainChallenge(key);
    mChallengeKeyToStart = 0;
    SetPauseMenuAllowed(true);
}

void cChallengeFlowManager::RunMainActivity(cActivity*) {
    if (BE::GameBackEnd* game = BE::BackEndManager::Get<BE::GameBackEnd>()) game->ResetObjectiveResult();
    Info().challengeKey = 0;
    mChallengeKeyToStart = 0;
    mChallengeKeyToStartTickCnt = 0;
    mProgression.mCurrentChallengeStatus = kFlowExit;
}

void cChallengeFlowManager::ShutdownActivity(cActivity* activity) {
    CallTrace("cChallengeFlowManager::ShutdownActivity");
    const BE::GameBackEnd* game = BE::BackEndManager::Get<BE::GameBackEnd>();
    if (game && game->IsQuitting()) {
        SwitchToLoadModule(game->mQuittingToAnotherLevel);
    } else if (mProgression.mSignUpActivity) {
        cActivity* pending = mProgression.mSignUpActivity;
        mProgression.mSignUpActivity = nullptr;
        if (mSignUpManager) mSignUpManager->ShowSignUpScreen(pending, true);
    } else if (mChallengeKeyToStart != 0) {
        ++mChallengeKeyToStartTickCnt;
    } else if (mTutorialsSkipped) {
        StartCareerFlow();
    } else {
        DoContestChallengeEndFlow(activity);
    }

    if (!activity || std::strcmp(activity->GetName(), kEndgamePhotoChallenge) != 0) return;
    const int32_t status = mProgression.mCurrentChallengeStatus;
    if (status != kFlowWin && status != kFlowKill) return;
    if (mProgression.IsChallengeCompleted(Attrib::StringToKey(kEndgameFilmChallenge))) return;
    if (EndgameManager* endgame = dizov::SingletonHolder<EndgameManager>::Get())
        endgame->SetEndgameState(kEndgameBeforeFinalChallengeComplete);
}

void cChallengeFlowManager::SkipTutorials() {
    CallTrace("cChallengeFlowManager::SkipTutorials");
    if (MainController.GetMainChallenge()) {
        cMsgTerminateChallenge terminate;
        mBroadcaster.Post(terminate);  // under the broadcaster's mutex
        mTutorialsSkipped = 1;
        return;
    }
    StartCareerFlow();
}

void cChallengeFlowManager::StartCareerFlow() {
    CallTrace("cChallengeFlowManager::StartCareerFlow");
    BE::ProfileBackEnd* profile = BE::BackEndManager::Get<BE::ProfileBackEnd>();
    // Progression is always enabled in this game.
    if (profile && profile->mProgressionData.mNewCareer != 0 && Info().gameMode == BE::GM_CareerTutorial)
        profile->mProgressionData.mNewCareer = 0;
    mTutorialsSkipped = 0;
    if (profile) {
        profile->SetHeroPoints(kCareerStartHeroPoints);
        profile->SetCareerObjectiveTextHALHash(kCareerObjectiveTextHash);
    }
    Info().gameMode = BE::GM_Career;
    OSReport("ChallengeFlow: the tutorials are over; the career starts on level %d\n", int(Info().gameLevel));
    mProgression.UpdateOpenChallenges();
    // The career's challenges have just opened: the level's sign-ups must take them in now, or the
    // first of them could not be signed up until some later close asked again.
    if (VykChallengeSystem* challenges = Simulation::GetChallengeSystem(); challenges && challenges->ActivityManager)
        challenges->ActivityManager->ReevaluatePrereqActivities(challenges->GetSimBroadcaster());
    if (BE::GameBackEnd* game = BE::BackEndManager::Get<BE::GameBackEnd>()) game->SetLoadingNewLevel(true);
    CallTrace("GameModule::PlayLevelIntroMovie");  // named also when no game runs (tests)
    if (GameModule* module = GameModule::sRunning) module->PlayLevelIntroMovie();
}

void cChallengeFlowManager::DoContestChallengeEndFlow(cActivity*) {
    CallTrace("cChallengeFlowManager::DoContestChallengeEndFlow");
    bool unfinished = false;
    switch (Info().gameLevel) {
        case BE::eLevel_Tellon: unfinished = mProgression.IsTellonComplete() != 0; break;
        case BE::eLevel_Vuz: unfinished = mProgression.IsVuzGamesComplete() != 0; break;
        case BE::eLevel_Paris: unfinished = mProgression.IsParisGamesComplete() != 0; break;
        case BE::eLevel_Ferro: unfinished = mProgression.IsFerroGamesComplete() != 0; break;
        default: break;
    }
    if (unfinished && mDeclinedLeftOrLostChallenge) {
        CallTrace("GameModule::ActivateMap");
        if (GameModule* module = GameModule::sRunning) module->ActivateMap();
    }
    mDeclinedLeftOrLostChallenge = 0;
}

void cChallengeFlowManager::ReceiveChallengeDeclinedMessage(const cMsgHUDNo& message) {
    if (!InCareer()) return;
    cActivity* declined = MainController.GetChallenge(message.fChallengeDeclinedKey);
    mDeclinedLeftOrLostChallenge = 1;
    DoContestChallengeEndFlow(declined);
}

void cChallengeFlowManager::ReceiveChallengeLeaveMessage(const cMsgTerminateChallenge&) {
    if (InCareer()) mDeclinedLeftOrLostChallenge = 1;
}

void cChallengeFlowManager::ReceiveChallengeContinueMessage(const cMsgHUDContinue&) {
    if (InCareer() && mProgression.mCurrentChallengeStatus == kFlowLose) mDeclinedLeftOrLostChallenge = 1;
}

}  // namespace Vyk::Challenge
