#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AttribSys/runtime/Key.h"
#include "ChallengeTestSupport.h"
#include "activity/Activity.h"
#include "activitymanager/ActivityManager.h"
#include "code/fe/FrontEndManager.h"
#include "code/pres/PresentationSingletons.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/challenge/ChallengeFlowManager.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "packages/vyk/scaffold/tests/TestApp.h"
#include "scaffold/CallTrace.h"
#include "scaffold/LoadModule.h"
#include "tests/support/ProgressionTable.h"
#include "tools/progression/ProgressionTool.h"
#include "vykchallenge/ChallengeSignUpManager.h"
#include "vykgenerated/eventsys/Messages.h"

namespace {

using Vyk::BE::GameBackEnd;
using Vyk::Challenge::cChallengeFlowManager;

using challenge_test::ReadFile;

std::vector<uint8_t> Table(const std::string& source) { return corvalo::test::ProgressionTable(source); }

std::vector<std::string> gCalls;
void Record(const char* call) { gCalls.emplace_back(call); }
int Count(const char* call) { return int(std::count(gCalls.begin(), gCalls.end(), call)); }

struct Terminations {
    int count = 0;
    void On(const cMsgTerminateChallenge&) { ++count; }
};

class ChallengeFlowTest : public challenge_test::ChallengeSimTest {
protected:
    void SetUp() override {
        ChallengeSimTest::SetUp();
        if (HasFatalFailure()) return;
        gCalls.clear();
        Vyk::SetCallTrace(&Record);
        GameBackEnd::sGameInfo.gameMode = Vyk::BE::GM_Career;
        GameBackEnd::sGameInfo.gameLevel = Vyk::BE::eLevel_London;
        Challenges().GameLoad();
    }
    void TearDown() override {
        Vyk::SetCallTrace(nullptr);
        GameBackEnd* game = Game();
        if (game) game->mQuittingToFE = game->mQuittingToAnotherLevel = false;
        Progression().mSignUpActivity = nullptr;
        GameBackEnd::sGameInfo.gameMode = Vyk::BE::GM_Career;
        GameBackEnd::sGameInfo.gameLevel = Vyk::BE::eLevel_Invalid;
        ChallengeSimTest::TearDown();
    }
    cChallengeFlowManager& Flow() { return *Challenges().ChallengeFlowManager; }
    cProgressionManager& Progression() { return Challenges().GetProgressionManager(); }
    GameBackEnd* Game() { return Vyk::BE::BackEndManager::Get<GameBackEnd>(); }
    Vyk::BE::ProfileBackEnd& Profile() { return *Vyk::BE::BackEndManager::Get<Vyk::BE::ProfileBackEnd>(); }
    bool PauseMenuAllowed() { return dizov::SingletonHolder<Vyk::FE::FrontEndManager>::Get()->mPauseMenuAllowed; }
    uint64_t ContestKey() { return Attrib::StringToKey("demo_score_contest"); }
    void StartContest() {
        ASSERT_TRUE(Challenges().ActivityManager->StartMainChallenge(ContestKey()));
        Step();
        ASSERT_EQ(Challenges().ActivityManager->GetMainChallenge(), Contest());
    }
};

// The first request starts 31 steps after it was made, with the pause menu closed meanwhile; a
// second request while it waits is ignored.
TEST_F(ChallengeFlowTest, ARequestedChallengeStartsOnThe31stStepAndASecondRequestIsIgnored) {
    dizov::SingletonHolder<Vyk::FE::FrontEndManager>::Get()->mPauseMenuAllowed = true;
    Flow().SetChallengeKeyToStart(ContestKey());
    EXPECT_FALSE(PauseMenuAllowed());
    const uint64_t other = Attrib::StringToKey("london_intro");
    Flow().SetChallengeKeyToStart(other);
    EXPECT_EQ(Flow().GetChallengeKeyToStart(), ContestKey());
    Step(30);
    EXPECT_EQ(Challenges().ActivityManager->GetMainChallenge(), nullptr);
    EXPECT_FALSE(PauseMenuAllowed());
    Step();
    EXPECT_EQ(Challenges().ActivityManager->GetMainChallenge(), Contest());
    EXPECT_EQ(Flow().GetChallengeKeyToStart(), 0u);
    EXPECT_EQ(Flow().GetChallengeKeyToStartTickCnt(), 0);
    EXPECT_TRUE(PauseMenuAllowed());
    EXPECT_EQ(Progression().mCurrentChallengeStatus, 0) << "a main challenge's start records Exit";
}

// Quitting while a challenge ends switches to the loading screen, towards the game for another
// level and towards the front end otherwise, and runs neither the career nor the contest flow.
TEST_F(ChallengeFlowTest, QuittingCreatesOnlyTheRightLoadingModule) {
    struct Case {
        bool toFE;
        bool loadGame;
    };
    for (const Case& c : {Case{true, false}, Case{false, true}}) {
        corvalo::test::TestApp app;
        GameBackEnd* game = Game();
        ASSERT_NE(game, nullptr);
        game->mQuittingToFE = c.toFE;
        game->mQuittingToAnotherLevel = !c.toFE;
        gCalls.clear();
        Flow().SkipTutorials();  // with no challenge running: the career starts now
        StartContest();
        Flow().SkipTutorials();  // latched; the quit must win over it
        ASSERT_TRUE(Flow().AreTutorialsSkipped());
        gCalls.clear();
        Flow().ShutdownActivity(Contest());
        auto* loading = static_cast<Vyk::LoadModule*>(app.mLoadingModule);
        ASSERT_NE(loading, nullptr) << c.toFE;
        EXPECT_EQ(loading->mbLoadGame, c.loadGame) << c.toFE;
        EXPECT_EQ(Count("cChallengeFlowManager::StartCareerFlow"), 0) << c.toFE;
        EXPECT_EQ(Count("cChallengeFlowManager::DoContestChallengeEndFlow"), 0) << c.toFE;
        game->mQuittingToFE = game->mQuittingToAnotherLevel = false;
        Challenges().ActivityManager->CompleteChallenge(Contest());
        Step();
        Flow().StartCareerFlow();  // clears the latch for the next case
    }
}

TEST_F(ChallengeFlowTest, SkippingTutorialsOutsideAChallengeStartsTheCareerAtOnce) {
    GameBackEnd::sGameInfo.gameMode = Vyk::BE::GM_CareerTutorial;
    Profile().mProgressionData.mNewCareer = 1;
    Profile().SetHeroPoints(0);
    Flow().SkipTutorials();
    EXPECT_EQ(GameBackEnd::sGameInfo.gameMode, Vyk::BE::GM_Career);
    EXPECT_EQ(Profile().GetHeroPoints(), 4);
    EXPECT_EQ(Profile().GetCareerObjectiveTextHALHash(), 0x19E66113u);
    EXPECT_EQ(int32_t(Profile().mProgressionData.mNewCareer), 0);
    EXPECT_EQ(Count("cProgressionManager::UpdateOpenChallenges"), 1);
    EXPECT_EQ(Count("GameModule::PlayLevelIntroMovie"), 1);
    EXPECT_FALSE(Flow().AreTutorialsSkipped());
}

// A new career's tutorials open none of the career's challenges, so the level's sign-ups hold none
// of them; the career's start opens them, and the sign-ups take them in at once: riding into the
// first one's spot signs up for it.
TEST_F(ChallengeFlowTest, StartingTheCareerGivesTheLevelsSignUpsTheChallengesItOpens) {
    GameBackEnd::sGameInfo.gameMode = Vyk::BE::GM_CareerTutorial;
    const std::string tables = std::string(CORVALO_SOURCE_DIR) + "/tools/disc/progression/";
    Progression().LoadFromBytes(Table(ReadFile(tables + "wii_progress.txt")), Table(ReadFile(tables + "wii_tutorials.txt")));
    Challenges().ActivityManager->ReevaluatePrereqActivities(nullptr);
    const Vyk::Challenge::cChallengeSignUpManager& signUp = *Challenges().SignUpManager;
    const auto passed = [&] { return std::count(signUp.GetPassedActivities().begin(), signUp.GetPassedActivities().end(), Contest()); };
    ASSERT_NE(Contest(), nullptr);
    ASSERT_EQ(std::count(signUp.GetAllSignUpActivities().begin(), signUp.GetAllSignUpActivities().end(), Contest()), 1);
    EXPECT_EQ(passed(), 0) << "open during the tutorials";
    Flow().StartCareerFlow();
    EXPECT_EQ(passed(), 1) << "the career's start left the contest's sign-up shut";
}

// During a tutorial the skip ends it first; the career starts when it has shut down.
TEST_F(ChallengeFlowTest, SkippingTutorialsDuringOneStartsTheCareerWhenItHasShutDown) {
    GameBackEnd::sGameInfo.gameMode = Vyk::BE::GM_Tutorial;
    Profile().SetHeroPoints(0);
    Terminations terminations;
    Postrel::SmartHandle handle(Challenges().EventBroadcaster.AddHandler(&terminations, &Terminations::On, 0));
    StartContest();
    gCalls.clear();
    Flow().SkipTutorials();
    EXPECT_TRUE(Flow().AreTutorialsSkipped());
    EXPECT_EQ(Count("cChallengeFlowManager::StartCareerFlow"), 0);
    Step();
    EXPECT_EQ(terminations.count, 1) << "the terminate went out on the port";
    EXPECT_EQ(Profile().GetHeroPoints(), 0);
    Challenges().ActivityManager->CompleteChallenge(Contest());
    Step(2);
    EXPECT_EQ(Count("cChallengeFlowManager::StartCareerFlow"), 1);
    EXPECT_EQ(Profile().GetHeroPoints(), 4);
    EXPECT_EQ(GameBackEnd::sGameInfo.gameMode, Vyk::BE::GM_Career);
    EXPECT_FALSE(Flow().AreTutorialsSkipped());
}

// A declined challenge on a contest level whose contest is unfinished re-opens the map at once,
// in career mode only; a finished contest or another level does not.
TEST_F(ChallengeFlowTest, ADeclinedContestChallengeReopensTheMapInCareerOnly) {
    struct Case {
        Vyk::BE::GameMode mode;
        int32_t level;
        bool finished;
        bool map;
    };
    const Case cases[] = {
        {Vyk::BE::GM_Career, Vyk::BE::eLevel_Tellon, false, true},
        {Vyk::BE::GM_Career, Vyk::BE::eLevel_Vuz, false, true},
        {Vyk::BE::GM_Career, Vyk::BE::eLevel_Paris, false, true},
        {Vyk::BE::GM_Career, Vyk::BE::eLevel_Ferro, false, true},
        {Vyk::BE::GM_Career, Vyk::BE::eLevel_Ferro, true, false},
        {Vyk::BE::GM_Career, Vyk::BE::eLevel_London, false, false},
        {Vyk::BE::GM_QuickPlay, Vyk::BE::eLevel_Tellon, false, false},
    };
    for (const Case& c : cases) {
        GameBackEnd::sGameInfo.gameMode = c.mode;
        GameBackEnd::sGameInfo.gameLevel = c.level;
        cProgressionManager& p = Progression();
        p.mTellonComplete = p.mVuzGamesComplete = p.mParisGamesComplete = p.mFerroGamesComplete = c.finished;
        gCalls.clear();
        cMsgHUDNo no(ContestKey());
        Challenges().EventBroadcaster.Post(no);
        Challenges().PostUpdate();
        EXPECT_EQ(Count("GameModule::ActivateMap"), c.map ? 1 : 0) << c.level << " mode " << c.mode;
        EXPECT_FALSE(Flow().IsDeclinedLeftOrLost()) << "cleared by every evaluation";
    }
}

// Continuing marks the challenge lost only when the career recorded a loss; the next shutdown's
// contest end then opens the map on an unfinished contest level.
TEST_F(ChallengeFlowTest, ContinuingAfterARecordedLossReopensTheMapAtTheShutdown) {
    GameBackEnd::sGameInfo.gameLevel = Vyk::BE::eLevel_Tellon;
    for (int32_t flow : {2, 3}) {
        Progression().mCurrentChallengeStatus = flow;
        cMsgHUDContinue go;
        Challenges().EventBroadcaster.Post(go);
        Challenges().PostUpdate();
        EXPECT_EQ(Flow().IsDeclinedLeftOrLost(), flow == 3) << flow;
        gCalls.clear();
        Flow().ShutdownActivity(Contest());
        EXPECT_EQ(Count("GameModule::ActivateMap"), flow == 3 ? 1 : 0) << flow;
    }
}

// A sign-up the career holds back is offered when the running challenge shuts down, instead of
// the contest end; it is offered once.
TEST_F(ChallengeFlowTest, APendingSignUpIsOfferedAtTheShutdown) {
    Progression().mSignUpActivity = Contest();
    Flow().ShutdownActivity(nullptr);
    EXPECT_EQ(Progression().mSignUpActivity, nullptr);
    EXPECT_EQ(Challenges().SignUpManager->GetSignUpChallenge(), Contest());
    EXPECT_EQ(Count("cChallengeFlowManager::DoContestChallengeEndFlow"), 0);
}

}  // namespace
