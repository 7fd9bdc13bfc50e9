#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "AttribSys/runtime/Vault.h"
#include "activitymanager/ActivityManager.h"
#include "challenge/ActivityStateManager.h"
#include "code/fe/FrontEndManager.h"
#include "code/wii/be/PlayersBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/be/tests/BackEndFixture.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "dizov/MemCategoryMap.h"
#include "packages/vyk/challenge/tests/ChallengeFixture.h"
#include "packages/vyk/scaffold/tests/TestApp.h"
#include "scaffold/AppModule.h"
#include "scaffold/LoadModule.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykovoint/OvoIntegration.h"

namespace {

using Vyk::BE::GameBackEnd;
using namespace Vyk::HUD;
using challenge_test::Key;

// Global data of the challenges the level-intro search reads: intros are type 0.
challenge_test::FixtureDefs Fixture() {
    challenge_test::FixtureDefs defs;
    defs.states = {{"s_run", "run", {}}};
    challenge_test::ChallengeDef main;
    main.name = "c_main";
    main.states = {"s_run"};
    defs.challenges = {main};
    defs.extraSources = R"(
collection challenge_global_data intro_paris
  ChallengeType = 0
  ChallengeMap = 13
end
collection challenge_global_data race_paris
  ChallengeType = 13
  ChallengeMap = 13
end
collection challenge_global_data intro_london
  ChallengeType = 0
  ChallengeMap = 10
end
)";
    return defs;
}

class AllOpen : public Vyk::Challenge::IActivityProgressionInterface {
public:
    bool IsChallengeActive(uint64_t) override { return true; }
};


class GameBackEndTest : public betest::BackEndTest {
protected:
    static void SetUpTestSuite() { sVault = challenge_test::LoadFixtureVault(Fixture(), "gamebackend"); }
    static void TearDownTestSuite() {
        challenge_test::ReleaseVault(sVault);
        sVault = nullptr;
    }
    void SetUp() override {
        BackEndTest::SetUp();
        ASSERT_NE(sVault, nullptr);
        progression = dizov::SingletonHolder<cProgressionManager>::Create(dizov::kMemCategory_System);
        ASSERT_NE(progression, nullptr);
    }
    void TearDown() override {
        if (challenges) challenges->ActivityManager = nullptr;  // ours, deleted below
        challenges.reset();
        activities.reset();
        runtime.reset();
        dizov::SingletonHolder<cProgressionManager>::Destroy();
        dizov::SingletonHolder<Vyk::FE::FrontEndManager>::Destroy();
        dizov::SingletonHolder<Vyk::FE::OvoIntegration>::Destroy();
        BackEndTest::TearDown();
    }
    GameBackEnd& Game() { return M<GameBackEnd>(); }
    // A challenge system with an activity manager over the fixture's challenges.
    void MakeChallenges() {
        runtime = std::make_unique<challenge_test::Runtime>();
        challenges = std::make_unique<Vyk::Challenge::VykChallengeSystem>();
        activities = std::make_unique<Vyk::Challenge::cActivityManager>(
            open, runtime->Manager(), *runtime->System().ActivityStateManager, runtime->PostOffice());
        activities->Init(nullptr, zt::collision::AABBox(0, 0, 0, 0, 0, 0));
        activities->GameLoad(Vyk::Challenge::cActivityManager::kLoadFlag_NoPrereqEvaluation, nullptr);
        challenges->ActivityManager = activities.get();
    }
    void SetResults(eObjectiveState state) {
        for (int32_t g = 0; g < 3; ++g)
            for (int32_t o = 0; o < 4; ++o) Game().SetObjectiveResult(g, o, state);
    }
    std::string Results() {
        std::string text;
        for (eObjectiveState s : Game().mObjectivesResult) text += char('0' + s);
        return text;
    }

    static inline Attrib::Vault* sVault = nullptr;
    cProgressionManager* progression = nullptr;
    AllOpen open;
    std::unique_ptr<challenge_test::Runtime> runtime;
    std::unique_ptr<Vyk::Challenge::VykChallengeSystem> challenges;
    std::unique_ptr<Vyk::Challenge::cActivityManager> activities;
};

TEST_F(GameBackEndTest, TheLevelTableAnswersEntryZeroOutsideItsRange) {
    const struct {
        int32_t level;
        const char* name;
        const char* text;
        int32_t chapter;
    } cases[] = {
        {0, "", "TEST_MAP", 0},
        {10, "DIST_corvalo_London", "MAP_LONDON", 34},
        {13, "DIST_Corvalo_Paris", "MAP_PARIS", 24},
        {14, "DIST_Corvalo_Ferro", "MAP_FERRO", 74},
        {18, "DIST_Corvalo_Tellon", "MAP_SAN_FRANCISCO", 62},
        {20, "DIST_Corvalo_Vuz", "MAP_VUZ", 32},
        {21, "", "TEST_MAP", 0},
        {-1, "", "TEST_MAP", 0},
        {INT_MIN, "", "TEST_MAP", 0},
        {INT_MAX, "", "TEST_MAP", 0},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(GameBackEnd::GetLevelName(c.level), c.name) << c.level;
        EXPECT_STREQ(GameBackEnd::GetLevelNameHALID(c.level), c.text) << c.level;
        EXPECT_EQ(GameBackEnd::GetLevelChapterUnlock(c.level), c.chapter) << c.level;
    }
    // Every asset name is the table's only one of its spelling.
    for (int32_t level = 1; level < Vyk::BE::eLevel_Total; ++level)
        EXPECT_EQ(GameBackEnd::GetLevelID(GameBackEnd::GetLevelName(level)), level);
    const int32_t city[] = {7, 8, 9, 11, 12, 14, 16, 17};
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(GameBackEnd::GetCityLevel(i), city[i]) << i;
    for (int32_t i : {-1, 8, INT_MAX}) EXPECT_EQ(GameBackEnd::GetCityLevel(i), 0) << i;
    GameBackEnd::sGameInfo.gameLevel = 99;  // written by scripts and the front end
    EXPECT_STREQ(GameBackEnd::GetStringLevelToLoad(), "");
    EXPECT_STREQ(GameBackEnd::GetFreeskateLocator(), "freeskate_spawn_locator");
}

TEST_F(GameBackEndTest, GetLevelIDMatchesTheExactSpellingOnly) {
    const struct {
        const char* name;
        int32_t level;
    } cases[] = {
        {"DIST_Corvalo_Paris", 13}, {"dist_corvalo_paris", 0}, {"DIST_Corvalo_Paris ", 0}, {"DIST_corvalo_London", 10},
        {"DIST_Corvalo_London", 0}, {"TEST_Level", 1},          {"Nowhere", 0},            {nullptr, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(GameBackEnd::GetLevelID(c.name), c.level) << (c.name ? c.name : "null");
}

TEST_F(GameBackEndTest, TheGameRecordAndModuleStartWithTheirDefaults) {
    const Vyk::BE::GameInfo info;
    EXPECT_EQ(info.controlScheme, Vyk::BE::eControlScheme_WiiRemote);
    EXPECT_EQ(info.usingBalanceBoard, 1);
    EXPECT_EQ(Game().mGameState, Vyk::BE::eGameState_Unset);
    EXPECT_EQ(Game().mMultiplayerRounds, 3);
    EXPECT_EQ(Game().mLoadingNewLevelNIS, GameBackEnd::kNoLevelNIS);
    EXPECT_FALSE(Game().mWaitForIntroNIS);
    EXPECT_FALSE(Game().IsQuitting());
}

TEST_F(GameBackEndTest, SetLoadingNewLevelFindsTheOpenIntroAndSetsTheWait) {
    const uint64_t introParis = Key("intro_paris"), racePariss = Key("race_paris"), introLondon = Key("intro_london");
    const struct {
        const char* name;
        Vyk::BE::GameMode mode;
        int32_t level;
        std::vector<uint64_t> all;
        bool introDone, tellonDone, vuzDone, loading;
        uint64_t key;
        bool wait;
    } cases[] = {
        {"open intro", Vyk::BE::GM_Career, 13, {racePariss, introParis}, false, false, false, true, introParis, true},
        {"first of the level", Vyk::BE::GM_Career, 10, {introParis, introLondon}, false, false, false, true, introLondon, true},
        {"completed intro", Vyk::BE::GM_Career, 13, {introParis}, true, false, false, true, GameBackEnd::kNoLevelNIS, false},
        {"not loading", Vyk::BE::GM_Career, 13, {introParis}, false, false, false, false, GameBackEnd::kNoLevelNIS, false},
        {"no intro", Vyk::BE::GM_Career, 13, {racePariss}, false, false, false, true, GameBackEnd::kNoLevelNIS, false},
        {"party play", Vyk::BE::GM_PartyPlay, 13, {introParis}, false, false, false, true, GameBackEnd::kNoLevelNIS, true},
        {"tutorial", Vyk::BE::GM_Tutorial, 13, {introParis}, false, false, false, true, GameBackEnd::kNoLevelNIS, true},
        {"career tutorial", Vyk::BE::GM_CareerTutorial, 13, {}, false, false, false, true, GameBackEnd::kNoLevelNIS, true},
        {"quick play", Vyk::BE::GM_QuickPlay, 13, {introParis}, false, false, false, true, GameBackEnd::kNoLevelNIS, false},
        {"Tellon finished", Vyk::BE::GM_Career, 18, {}, false, true, false, true, GameBackEnd::kNoLevelNIS, true},
        {"Tellon open", Vyk::BE::GM_Career, 18, {}, false, false, true, true, GameBackEnd::kNoLevelNIS, false},
        {"Vuz finished", Vyk::BE::GM_Career, 20, {}, false, false, true, true, GameBackEnd::kNoLevelNIS, true},
        {"Tellon finished, quick play", Vyk::BE::GM_QuickPlay, 18, {}, false, true, false, true, GameBackEnd::kNoLevelNIS, false},
        {"Tellon finished, not loading", Vyk::BE::GM_Career, 18, {}, false, true, false, false, GameBackEnd::kNoLevelNIS, false},
    };
    for (const auto& c : cases) {
        dizov::SingletonHolder<cProgressionManager>::Destroy();
        progression = dizov::SingletonHolder<cProgressionManager>::Create(dizov::kMemCategory_System);
        progression->SetAllChallenges(c.all);
        if (c.introDone) progression->SetChallengeCompleted(introParis);
        progression->mTellonComplete = c.tellonDone;
        progression->mVuzGamesComplete = c.vuzDone;
        GameBackEnd::sGameInfo.gameMode = c.mode;
        GameBackEnd::sGameInfo.gameLevel = c.level;
        Game().mLoadingNewLevelNIS = 0x1234;  // the last level's
        Game().mWaitForIntroNIS = false;
        Game().SetLoadingNewLevel(c.loading);
        EXPECT_EQ(Game().mLoadingNewLevelNIS, c.key) << c.name;
        EXPECT_EQ(Game().mWaitForIntroNIS, c.wait) << c.name;
    }
    // A wait already set is never cleared here.
    Game().mWaitForIntroNIS = true;
    Game().SetLoadingNewLevel(false);
    EXPECT_TRUE(Game().mWaitForIntroNIS);
}

TEST_F(GameBackEndTest, TheObjectiveMessagesWriteTheirEntryAndRetriesResetAll) {
    MakeChallenges();
    Game().InitHandlers(challenges.get());
    const uint64_t k = Key("c_main");
    const struct {
        const char* name;
        std::function<void(Vyk::Challenge::cChallengeEventBroadcaster&)> post;
        const char* results;  // from all entries active (3)
    } cases[] = {
        {"killed 2/3", [&](auto& b) { cMsgObjectiveComplete m(k, 2, 3, false, true); b.Post(m); }, "333333333331"},
        {"owned 0/1", [&](auto& b) { cMsgObjectiveComplete m(k, 0, 1, true, false); b.Post(m); }, "343333333333"},
        {"failed 1/0", [&](auto& b) { cMsgObjectiveFailed m(k, 1, 0, 2); b.Post(m); }, "333303333333"},
        {"HUD killed 1/2", [&](auto& b) { cMsgHUDObjectiveKilled m(1, 2); b.Post(m); }, "333333133333"},
        {"HUD owned 2/0", [&](auto& b) { cMsgHUDObjectiveOwned m(2, 0); b.Post(m); }, "333333334333"},
        {"HUD failed 0/3", [&](auto& b) { cMsgHUDObjectiveFailed m(0, 3); b.Post(m); }, "333033333333"},
        {"restart", [&](auto& b) { cMsgRestartChallenge m(0); b.Post(m); }, "000000000000"},
        {"HUD retry", [&](auto& b) { cMsgHUDRetry m; b.Post(m); }, "000000000000"},
        // a group a challenge script chose, past the table
        {"group 3", [&](auto& b) { cMsgObjectiveComplete m(k, 3, 0, false, true); b.Post(m); }, "333333333333"},
        {"objective 4", [&](auto& b) { cMsgHUDObjectiveOwned m(0, 4); b.Post(m); }, "333333333333"},
        {"group -1", [&](auto& b) { cMsgObjectiveFailed m(k, -1, 3, 0); b.Post(m); }, "333333333333"},
    };
    for (const auto& c : cases) {
        SetResults(eOS_Active);
        const uint32_t handled = Game().GetMessagesHandled();
        c.post(challenges->EventBroadcaster);
        challenges->EventBroadcaster.Dispatch();
        EXPECT_EQ(Game().GetMessagesHandled(), handled + 1) << c.name;
        EXPECT_EQ(Results(), c.results) << c.name;
    }
}

TEST_F(GameBackEndTest, ObjectiveResultsOutsideTheTableAreIgnored) {
    SetResults(eOS_Active);
    const int32_t bad[][2] = {{-1, 0}, {3, 0}, {0, -1}, {0, 4}, {1, 7}, {INT_MAX, 0}, {INT_MIN, INT_MIN}};
    for (const auto& b : bad) {
        Game().SetObjectiveResult(b[0], b[1], eOS_Owned);
        EXPECT_EQ(Game().GetObjectiveResult(b[0], b[1]), eOS_Failed) << b[0] << "/" << b[1];
    }
    EXPECT_EQ(Results(), "333333333333");
    EXPECT_EQ(Game().GetObjectiveResult(2, 3), eOS_Active);
}

TEST_F(GameBackEndTest, InitHandlersAgainLeavesOneRegistrationPerMessage) {
    MakeChallenges();
    Game().mQuittingToFE = true;
    Game().mQuittingToAnotherLevel = true;
    SetResults(eOS_Owned);
    Game().InitHandlers(challenges.get());
    EXPECT_FALSE(Game().IsQuitting()) << "a new simulation clears the quits";
    EXPECT_EQ(Results(), "000000000000");
    Game().InitHandlers(challenges.get());
    cMsgHUDObjectiveOwned owned(1, 1);
    challenges->EventBroadcaster.Post(owned);
    challenges->EventBroadcaster.Dispatch();
    EXPECT_EQ(Game().GetMessagesHandled(), 1u);
    EXPECT_EQ(Game().GetObjectiveResult(1, 1), eOS_Owned);
    // Without a running simulation nothing is registered, and the flags are still cleared.
    Game().mQuittingToFE = true;
    Game().InitHandlers();
    EXPECT_FALSE(Game().IsQuitting());
}

TEST_F(GameBackEndTest, QuitsTerminateARunningMainChallengeOrSwitchToALoadingModule) {
    struct Counter {
        void On(const cMsgTerminateChallenge&) { ++count; }
        int count = 0;
    };
    const struct {
        const char* name;
        bool overlay, challenge, toFE;
        bool flag, module, terminate, told;
    } cases[] = {
        {"FE, no overlay", false, true, true, false, true, false, false},
        {"FE, no challenge", true, false, true, true, true, false, true},
        {"FE, main challenge", true, true, true, true, false, true, true},
        {"level, no overlay", false, true, false, false, true, false, false},
        {"level, no challenge", true, false, false, false, true, false, true},
        {"level, main challenge", true, true, false, true, false, true, true},
    };
    for (const auto& c : cases) {
        if (challenges) challenges->ActivityManager = nullptr;
        challenges.reset();
        activities.reset();
        runtime.reset();
        MakeChallenges();
        if (c.challenge) {
            ASSERT_TRUE(activities->StartMainChallenge(Key("c_main"))) << c.name;
        }
        dizov::SingletonHolder<Vyk::FE::FrontEndManager>::Destroy();
        Vyk::FE::FrontEndManager* fe = dizov::SingletonHolder<Vyk::FE::FrontEndManager>::Create(dizov::kMemCategory_FE);
        fe->mIsFEOverlay = c.overlay;
        Counter counter;
        Postrel::SmartHandle handle;
        handle.Set(challenges->EventBroadcaster.AddHandler<cMsgTerminateChallenge, Counter, Counter>(&counter, &Counter::On, 0));
        corvalo::test::TestApp app;  // owns the module a quit switches to
        Game().mQuittingToFE = Game().mQuittingToAnotherLevel = false;
        if (c.toFE)
            Game().QuitToFE(challenges.get());
        else
            Game().QuitToAnotherLevel(challenges.get());
        challenges->EventBroadcaster.Dispatch();
        EXPECT_EQ(c.toFE ? Game().mQuittingToFE : Game().mQuittingToAnotherLevel, c.flag) << c.name;
        EXPECT_EQ(Game().IsQuitting(), c.flag) << c.name;
        EXPECT_EQ(counter.count, c.terminate ? 1 : 0) << c.name;
        EXPECT_EQ(activities->IsQuittingToFrontEnd(), c.told) << c.name;
        auto* wipeout = static_cast<Vyk::HUD::WipeoutHUD*>(fe->GetHUDManager()->GetComponent("WipeoutHUD"));
        ASSERT_NE(wipeout, nullptr);
        EXPECT_EQ(wipeout->GetRequestedState(), c.told ? 0 : -1) << c.name;
        AppModule* module = app.mLoadingModule;
        auto* next = module && module->GetType() == AppModuleType::kLoading ? static_cast<Vyk::LoadModule*>(module) : nullptr;
        EXPECT_EQ(next != nullptr, c.module) << c.name;
        if (next) {
            EXPECT_EQ(next->mbLoadGame, !c.toFE) << c.name;
        }
    }
}

TEST_F(GameBackEndTest, AQuitKeepsAModuleSwitchAlreadyUnderWay) {
    corvalo::test::TestApp app;  // owns the module a quit switches to
    Vyk::LoadModule* pending = new (dizov::kMemCategory_FEINGAME, "LoadModule") Vyk::LoadModule(true);
    app.mLoadingModule = pending;
    Game().QuitToFE(nullptr);
    EXPECT_EQ(app.mLoadingModule, pending);
}

TEST_F(GameBackEndTest, TheCharacterGivesPlayerZeroItsStanceGesturesAndBoardSettings) {
    using G = Vyk::BE::eCACCharacterGestures;
    constexpr G R = Vyk::BE::eCACCharacterGestures_Rock, P = Vyk::BE::eCACCharacterGestures_Punk,
                C = Vyk::BE::eCACCharacterGestures_Cool;
    const struct {
        int32_t character;
        bool changes, regular;
        G gestures;
    } cases[] = {
        {0, false, false, R}, {2, true, false, P},  {3, true, true, R},   {4, true, false, C},  {5, true, true, R},
        {6, true, false, R},  {7, true, true, C},   {8, true, true, P},   {9, true, true, C},   {10, true, false, C},
        {11, true, false, C}, {12, true, true, R},  {13, true, true, P},  {14, true, false, C}, {15, true, false, C},
        {16, true, true, P},  {17, true, false, R}, {18, false, false, R}, {-3, false, false, R},
    };
    Vyk::BE::ProfileBackEnd& profile = M<Vyk::BE::ProfileBackEnd>();
    profile.mSettingsData.mTruckTightness = 0.25f;
    profile.mSettingsData.mWheelStiffness = 0.75f;
    profile.mSettingsData.mBalanceBoardSensivity = 0.125f;
    Vyk::BE::PlayersBackEnd& players = M<Vyk::BE::PlayersBackEnd>();
    // Two different starting points tell "unchanged" from a row's values.
    const struct {
        bool regular;
        G gestures;
    } starts[] = {{true, R}, {false, P}};
    for (const auto& c : cases)
        for (const auto& s : starts) {
            players.SetPlayerStance(0, s.regular);
            players.SetPlayerGestures(0, s.gestures);
            Game().InitSkaterAndDozozAttributes(Vyk::BE::eCharacter(c.character));
            EXPECT_EQ(players.IsPlayerStanceRegular(0), c.changes ? c.regular : s.regular) << c.character;
            EXPECT_EQ(players.GetPlayerGestures(0), c.changes ? c.gestures : s.gestures) << c.character;
        }
    EXPECT_EQ(players.GetPhysicsSetting(0, 0), 0.25f);
    EXPECT_EQ(players.GetPhysicsSetting(0, 1), 0.75f);
    EXPECT_EQ(players.GetPhysicsSetting(0, 2), 0.125f);
    EXPECT_EQ(players.GetPhysicsSetting(1, 0), 0.3f) << "player 0 only";

    // The custom skater: its record's words, a bad gesture word from a save keeping the default.
    const struct {
        int32_t stance, gestures;
        bool regular;
        G expected;
    } custom[] = {{1, 1, true, P}, {0, 2, false, C}, {2, 0, false, R}, {1, 7, true, C}, {1, -1, true, C}};
    Vyk::CAC::RecipeData& record = Vyk::BE::CACBackEnd::GetPlayerPartsRecord(Vyk::CAC::PLAYER_1)->mRecordData;
    for (const auto& c : custom) {
        record.stance = Vyk::CAC::eCACCharacterStance(c.stance);
        record.gestures = Vyk::CAC::eCACCharacterGestures(c.gestures);
        Game().SetCharacterToLoad(Vyk::BE::eCharacter_Custom);
        EXPECT_EQ(GameBackEnd::sGameInfo.character, Vyk::BE::eCharacter_Custom);
        EXPECT_EQ(players.IsPlayerStanceRegular(0), c.regular) << c.stance;
        EXPECT_EQ(players.GetPlayerGestures(0), c.expected) << c.gestures;
    }
    record.Reset();
    players.SetPhysicsSetting(0, 0, 0.9f);
    Game().SetCharacterToLoad(Vyk::BE::eCharacter_Invalid);
    EXPECT_EQ(GameBackEnd::sGameInfo.character, Vyk::BE::eCharacter_Invalid);
    EXPECT_EQ(players.GetPhysicsSetting(0, 0), 0.9f) << "no character: nothing set up";
}

TEST_F(GameBackEndTest, SetControlSchemeTellsTheTutorialHUDTheSchemeNumber) {
    Game().SetControlScheme(Vyk::BE::eControlScheme_BalanceBoard);
    EXPECT_EQ(GameBackEnd::sGameInfo.controlScheme, Vyk::BE::eControlScheme_BalanceBoard) << "without the UI binding";
    Vyk::FE::OvoIntegration* ovo = dizov::SingletonHolder<Vyk::FE::OvoIntegration>::Create(dizov::kMemCategory_FE);
    ASSERT_NE(ovo, nullptr);
    for (auto scheme : {Vyk::BE::eControlScheme_WiiRemote, Vyk::BE::eControlScheme_WiiRemoteWithNunchuk}) {
        Game().SetControlScheme(scheme);
        EXPECT_EQ(GameBackEnd::sGameInfo.controlScheme, scheme);
        EXPECT_EQ(ovo->GetLastCallIndex(), 74);
        ASSERT_EQ(ovo->GetLastArgumentCount(), 1u);
        EXPECT_STREQ(ovo->GetLastArgument(0), std::to_string(int32_t(scheme)).c_str());
    }
    EXPECT_EQ(ovo->GetCallCount(), 2u);
}

}  // namespace
