#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string_view>
#include <memory>
#include <sstream>
#include <vector>
#include <string>

#include "AttribSys/runtime/Key.h"
#include "AttribSys/runtime/Vault.h"
#include "code/main/vykattribsys/AttribSys.h"
#include "tools/vault/VaultFile.h"
#include "tools/vault/VaultSchema.h"
#include "activity/Activity.h"
#include "activitymanager/ActivityManager.h"
#include "activitymanager/ActivityUtils.h"
#include "locations/LocationManager.h"
#include "challenge/ChallengeSystem.h"
#include "challenge/LuaPostOffice.h"
#include "code/entity/SkaterManager.h"
#include "code/sim/Simulation.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "code/wii/challenge/online/ChallengeOnlineManager.h"
#include "code/wii/challenge/ChallengeAssetManager.h"
#include "code/wii/challenge/ChallengeSpriteManager.h"
#include "code/wii/challenge/LevelChallengeManagers.h"
#include "code/wii/challenge/pause/ChallengePauseManager.h"
#include "code/wii/be/PlayersBackEnd.h"
#include "code/wii/be/StatsBackEnd.h"
#include "code/fe/FrontEndManager.h"
#include "code/fe/hud2/HUDManager2.h"
#include "scaffold/CallTrace.h"
#include "code/script/LuaManager.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "trigger/TriggerVolumeManager.h"
#include "vykchallenge/ChallengeTimerManager.h"
#include "vykchallenge/ChallengeTrickGroupManager.h"
#include "vykobjectives/ObjectivesManager.h"
#include "vykchallenge/VisualIndicatorManager.h"
#include "code/wii/challenge/ChallengeFlowManager.h"
#include "scaffold/AppStubs.h"
#include "vykhighlightreel/HighlightReelManager.h"
#include "dataman/DataMan.h"
#include "luaState/LuaStateManager.h"
#include "ChallengeTestSupport.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "code/entity/Actor.h"
#include "luaState/LuaStateManager.h"
#include "packages/vyk/vykscore/tests/ScoringFixture.h"
#include "packages/vyk/vykscore/tests/StepScript.h"
#include "physout/PhysOutConditionerExternalInput.h"
#include "physout/PhysOutConditioner_Scoring.h"
#include "physout/PhysOutModules.h"
#include "physout/PhysOutSkaters.h"
#include "platform/os/Host.h"
#include "scaffold/GlobalAttributeCollection.h"
#include "vykscore/TrickDatabase.h"
#include "physout/PhysOut.h"
#include "scaffold/PauseMan.h"
#include "tools/worlddata/LevelArena.h"
#include "vykchallenge/ChallengeSignUpManager.h"
#include "vykchallenge/SignUpInputHandler.h"
#include "vykgenerated/eventsys/Messages.h"
#include "ztphysics_base/collision/Volume.h"

extern "C" {
#include "lua.h"
}

namespace {

class Button : public Vyk::Challenge::ISignUpInputHandler {
public:
    bool pressed = false;
    bool SignUpButtonPressed() override { return pressed; }
    bool EnableChallengeButtonPressed() override { return false; }
};

class ChallengeSystemTest : public challenge_test::ChallengeSimTest {
protected:
    void SetUp() override {
        ChallengeSimTest::SetUp();
        if (HasFatalFailure()) return;
        MakeStandingHUDGroups();  // the sign-up overlay is "MainHUDs"'s
        Challenges().SetSignUpInputHandler(&button);
    }

    Button button;
};

TEST_F(ChallengeSystemTest, RidingIntoTheContestStartAndSigningUpRunsItToTheEnd) {
    ASSERT_NE(Contest(), nullptr);
    EXPECT_EQ(Vyk::Challenge::cActivityManager::KindOf(*Contest()), 3u);
    EXPECT_EQ(Contest()->GetChallengeType(), 15);
    Challenges().GameLoad();
    Vyk::Challenge::cChallengeSignUpManager& signUp = *Challenges().SignUpManager;
    ASSERT_EQ(signUp.GetAllSignUpActivities().size(), 3u) << "the contest, the race and the film";
    EXPECT_EQ(signUp.GetMissingGlobalLocators().size(), 3u) << "no level yet";

    LoadLevel();
    ASSERT_EQ(signUp.GetSignUpOctTree().GetEntryFillIndex(), 2u) << "the locations are known now";
    EXPECT_EQ(signUp.GetMissingGlobalLocators().size(), 1u) << "the film's spot is not in this test level";

    // The box is the location's cube of half-size the radius (3), or 40 without one.
    zt::collision::AABBox box;
    Vyk::cLocationManager& locations = *simulation->GetLocationManager();
    Vyk::Challenge::ActivityUtils::GenerateLocationActivityBBox(*Contest(), "demo_contest_start", box, locations);
    EXPECT_EQ(box.m_min.x, 7.0f);
    EXPECT_EQ(box.m_max.z, 13.0f);
    ChallengeRuntime::cActivity* intro =
        Challenges().ActivityManager->GetChallenge(Attrib::StringToKey("london_intro"));
    ASSERT_NE(intro, nullptr);
    Vyk::Challenge::ActivityUtils::GenerateLocationActivityBBox(*intro, "demo_contest_start", box, locations);
    EXPECT_EQ(box.m_min.x, -30.0f);
    EXPECT_EQ(box.m_max.y, 40.0f);

    // 2.9 from the spot's centre: inside the cube of half-size 3 once the tester's own width counts.
    RideTo(12.9f, 10.0f);
    Step();
    EXPECT_EQ(signUp.GetSignUpChallenge(), Contest());
    EXPECT_EQ(signUp.GetCurrentState(), Vyk::Challenge::cChallengeSignUpManager::OverlayActive);
    EXPECT_FALSE(Contest()->GetStateGraph().IsRunning());
    RideTo(20.0f, 10.0f);
    Step();
    EXPECT_EQ(signUp.GetSignUpChallenge(), nullptr) << "leaving the spot forgets it";
    EXPECT_EQ(signUp.GetCurrentState(), Vyk::Challenge::cChallengeSignUpManager::Idle);
    button.pressed = true;
    Step();
    EXPECT_EQ(Challenges().ActivityManager->GetMainChallenge(), nullptr) << "pressed away from the spot";
    button.pressed = false;
    RideTo(12.9f, 10.0f);
    Step();
    ASSERT_EQ(signUp.GetSignUpChallenge(), Contest());

    button.pressed = true;
    Step();
    button.pressed = false;
    EXPECT_EQ(Challenges().ActivityManager->GetMainChallenge(), Contest());
    EXPECT_EQ(ContestState(), "initial") << "entered in the step's PostUpdate";

    RideTo(-15.0f, -15.0f);
    Step(2);
    EXPECT_TRUE(Contest()->GetStateGraph().IsRunning()) << "a main challenge is not left by riding away";

    // A change to the challenge classes resets the scripts' heap; the variables survive it.
    ASSERT_TRUE(Contest()->GetStateGraph().AreVarsInLuaVM());
    Challenges().OnAttributeChangedNotify(Attrib::StringToKey("challenges"));
    EXPECT_FALSE(Contest()->GetStateGraph().AreVarsInLuaVM()) << "saved out of the heap that was reset";
    Step();
    for (int32_t score : {600, 450}) {
        cMsgSequenceComplete m(0, score, 0, 0, 3, 3, false, 0);
        Challenges().EventBroadcaster.Post(m);
        Step();
    }
    EXPECT_EQ(ContestState(), "done");

    Challenges().GameUnload();
    EXPECT_EQ(Challenges().ActivityManager->GetMainChallenge(), nullptr);
    Step();
    EXPECT_FALSE(Contest()->GetStateGraph().IsRunning());
    Challenges().ActivityManager->DeInit();
    EXPECT_EQ(ChallengeRuntime::cChallengeSystem::GetLuaStateManager()->GetNotifierCount(), 0u);
    Challenges().ActivityManager->Init(nullptr, zt::collision::AABBox(0, 0, 0, 0, 0, 0));
    EXPECT_NE(Contest(), nullptr);
}

TEST_F(ChallengeSystemTest, WithoutALocalSkaterNothingIsEntered) {
    Challenges().GameLoad();
    Step(3);
    EXPECT_EQ(Challenges().SignUpManager->GetSignUpChallenge(), nullptr);
    EXPECT_EQ(Challenges().ActivityManager->GetMainChallenge(), nullptr);
}

struct Expiries {
    std::vector<int32_t> ids;
    void On(const cMsgTimerExpired& m) { ids.push_back(m.fTimerID); }
};

// Each allocation in turn finds no room: the system releases what it made, stays uninitialised
// and every hook does nothing.
TEST_F(ChallengeSystemTest, ASubSystemWithoutRoomLeavesNothingRunning) {
    using Vyk::Challenge::VykChallengeSystem;
    VykChallengeSystem& system = Challenges();
    Vyk::cTriggerVolumeManager* triggers = system.GetTriggerVolumeManager();
    auto* sim = system.GetSimBroadcaster();
    auto* pres = system.GetPresentationBroadcaster();
    system.GameDeInit();
    Lua::Manager lua;
    ASSERT_EQ(VykChallengeSystem::GetLiveSubSystemCount(), 0u);
    constexpr int32_t kSubSystems = 23;  // with the hull loader, made when there is an asset manager
    for (int32_t room = 0; room < kSubSystems; ++room) {
        VykChallengeSystem::SetAllocationsBeforeFailureForTest(room);
        system.GameInit(simulation->GetLocationManager(), &lua, triggers, manager, sim, pres);
        VykChallengeSystem::SetAllocationsBeforeFailureForTest(-1);
        EXPECT_EQ(VykChallengeSystem::GetLiveSubSystemCount(), 0u) << room;
        EXPECT_FALSE(system.IsInitialized()) << room;
        EXPECT_EQ(system.ChallengeRuntime, nullptr) << room;
        EXPECT_EQ(system.ActivityManager, nullptr) << room;
        EXPECT_EQ(system.TimerManager, nullptr) << room;
        EXPECT_EQ(system.VisualIndicatorManager, nullptr) << room;
        EXPECT_EQ(system.SignUpManager, nullptr) << room;
        EXPECT_EQ(system.HighlightReelManager, nullptr) << room;
        EXPECT_EQ(system.ChallengeFlowManager, nullptr) << room;
        EXPECT_EQ(system.SignUpPoster, nullptr) << room;
        EXPECT_EQ(system.HullLoader, nullptr) << room;
        system.GameLoad();
        Step(2);
        system.AddTriggerVolume(nullptr);
        system.OnAttributeChangedNotify(Attrib::StringToKey("challenges"));
        system.GameUnload();
    }
    system.GameInit(simulation->GetLocationManager(), &lua, triggers, manager, sim, pres);
    EXPECT_TRUE(system.IsInitialized());
    EXPECT_EQ(VykChallengeSystem::GetLiveSubSystemCount(), uint32_t(kSubSystems));
    system.GameDeInit();
    EXPECT_EQ(VykChallengeSystem::GetLiveSubSystemCount(), 0u);
}

TEST_F(ChallengeSystemTest, TheLocalPlayerIsThePlayersBackEndsActivePlayer) {
    Vyk::BE::PlayersBackEnd* players = Vyk::BE::BackEndManager::Get<Vyk::BE::PlayersBackEnd>();
    ASSERT_NE(players, nullptr);
    for (int32_t index : {0, 1, 3}) {
        players->mActivePlayerIndex = index;
        EXPECT_EQ(Vyk::Challenge::ChallengeOnlineManager::GetLocalPlayerIndex(), index);
    }
    players->mActivePlayerIndex = 0;
}

// Play time accumulates with the steps while the system is initialised, and only then.
TEST_F(ChallengeSystemTest, PlayTimeCountsOnlyBetweenInitAndDeInit) {
    Vyk::BE::StatsBackEnd* stats = Vyk::BE::BackEndManager::Get<Vyk::BE::StatsBackEnd>();
    ASSERT_NE(stats, nullptr);
    Vyk::BE::BackEndManager::Get<Vyk::BE::GameBackEnd>()->mGameState = Vyk::BE::eGameState_None;  // a game has loaded
    stats->Init();
    Step(30);
    EXPECT_NEAR(stats->GetStatistic(Vyk::BE::eStatistic_Time_Played), 0.5f, 1e-4f);
    Challenges().GameDeInit();
    Step(30);
    EXPECT_NEAR(stats->GetStatistic(Vyk::BE::eStatistic_Time_Played), 0.5f, 1e-4f);
}

// The calls named on the trace that the end-to-end run counts.
std::atomic<uint32_t> gInitHandlers{0}, gGameInits{0}, gGameDeInits{0};
void CountCalls(const char* call) {
    const std::string_view c(call);
    if (c == "BackEndManager::InitHandlers") ++gInitHandlers;
    if (c == "VykChallengeSystem::GameInit") ++gGameInits;
    if (c == "VykChallengeSystem::GameDeInit") ++gGameDeInits;
}

// Two simulations one after the other, each running the layer through a loaded level: 600 steps
// with a contest timer and its expiry, the unload, and the release of every sub-system.
TEST_F(ChallengeSystemTest, TwoSimulationLifetimesRunTheWholeLayer) {
    using Vyk::Challenge::VykChallengeSystem;
    gInitHandlers = gGameInits = gGameDeInits = 0;
    Vyk::SetCallTrace(&CountCalls);
    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            simulation->Purge();
            EXPECT_EQ(VykChallengeSystem::GetLiveSubSystemCount(), 0u);
            dizov::SingletonHolder<Vyk::Simulation>::Destroy();
            simulation = dizov::SingletonHolder<Vyk::Simulation>::Instance();
            simulation->Init(dataMan, nullptr, 1.0f / 60.0f, &sim, &pres, manager);
            ASSERT_TRUE(simulation->IsInitialised());
            Challenges().SetSignUpInputHandler(&button);
        }
        ASSERT_TRUE(Challenges().IsInitialized()) << round;
        if (round == 0) {
            LoadLevel();
        } else {
            cMsgAssetSimRegArena registration(0x7001);  // the level stays loaded; the new simulation takes it
            sim.Post(registration);
            Step(2);
        }
        Challenges().GameLoad();
        Expiries expiries;
        Postrel::SmartHandle handle(
            Challenges().EventBroadcaster.AddHandler<cMsgTimerExpired, Expiries, Expiries>(&expiries, &Expiries::On, 0));
        const int32_t timer =
            Challenges().TimerManager->AddTimer(Vyk::Challenge::eChallengeTimerType_CountDown, 5.0f, Contest());
        Step(600);
        EXPECT_EQ(expiries.ids, std::vector<int32_t>{timer}) << round;
        EXPECT_EQ(Challenges().TimerManager->FindTimer(timer), nullptr) << round;
        handle.Release();
        Challenges().GameUnload();
        EXPECT_EQ(Challenges().VisualIndicatorManager->GetLocationCount(), 0u) << round;
    }
    simulation->Purge();
    Vyk::SetCallTrace(nullptr);
    EXPECT_EQ(VykChallengeSystem::GetLiveSubSystemCount(), 0u);
    EXPECT_EQ(gInitHandlers.load(), 1u) << "the second simulation's start (the first was before the trace)";
    EXPECT_EQ(gGameInits.load(), 1u);
    EXPECT_EQ(gGameDeInits.load(), 2u);
}

// An asset manager whose unload completes after `passes` updates (never with 0).
struct SlowAssets : Vyk::Challenge::cChallengeAssetManager {
    using cChallengeAssetManager::cChallengeAssetManager;
    uint32_t passes = 0, updates = 0, unloads = 0, abandoned = 0, accepted = 0;
    void UnloadAll() override { ++unloads; }
    void Update(const Vyk::cTriggerTester*) override { ++updates; }
    bool IsAllUnloadComplete() override { return passes != 0 && updates >= passes; }
    void AbandonUnloads() override { ++abandoned; }
    void ChallengeAccepted(ChallengeRuntime::cActivity*) override { ++accepted; }
};

TEST_F(ChallengeSystemTest, UnloadingWaitsForTheAssetsAndGivesUpOnALoaderThatNeverAnswers) {
    using Vyk::Challenge::VykChallengeSystem;
    Vyk::Challenge::cChallengeAssetManager* own = Challenges().AssetManager;
    struct Case {
        uint32_t passes;
        uint32_t updates;
        uint32_t abandoned;
    };
    VykChallengeSystem::SetUnloadPassLimitForTest(20);
    for (const Case& c : {Case{1, 1, 0}, Case{3, 3, 0}, Case{0, 20, 1}}) {
        SlowAssets assets(*Challenges().ActivityManager);
        assets.passes = c.passes;
        Challenges().AssetManager = &assets;
        Challenges().GameLoad();
        Challenges().GameUnload();
        Challenges().ChallengeAccepted(Contest());
        Challenges().AssetManager = own;
        EXPECT_EQ(assets.unloads, 1u) << c.passes;
        EXPECT_EQ(assets.updates, c.updates) << c.passes;
        EXPECT_EQ(assets.abandoned, c.abandoned) << c.passes;
        EXPECT_EQ(assets.accepted, 1u) << c.passes;
    }
    VykChallengeSystem::SetUnloadPassLimitForTest(0);
}

// The sub-controllers see every hook in the order they were registered in.
TEST_F(ChallengeSystemTest, TheSubControllersAreRegisteredInHookOrder) {
    Vyk::Challenge::cActivityManager& manager = *Challenges().ActivityManager;
    using Sub = Vyk::Challenge::IActivitySubController*;
    Vyk::Challenge::VykChallengeSystem& c = Challenges();
    // The AI and character managers through their second base: not the address of the object.
    Sub ai = static_cast<Sub>(c.AIManager);
    Sub characters = static_cast<Sub>(c.CharacterManager);
    EXPECT_NE(static_cast<void*>(ai), static_cast<void*>(c.AIManager));
    const std::vector<Sub> expected = {c.AssetManager, c.PauseManager, c.OwnTheLotManager, c.HallOfMeatManager,
                                       c.VisualIndicatorManager, characters, c.SignUpManager, ai, c.TimerManager,
                                       c.ObjectivesManager, c.TrickGroupManager, c.TrickPatternManager,
                                       c.HighlightReelManager, c.HudTracker, c.SpriteManager, c.ChallengeFlowManager};
    ASSERT_EQ(manager.GetSubControllerCount(), expected.size());
    for (uint32_t i = 0; i < expected.size(); ++i) EXPECT_EQ(manager.GetSubController(i), expected[i]) << i;
}

// A count-down of 0 s expires at its first update; the message is handled in the same step's
// PostUpdate. A message posted while the simulation is paused is still delivered at the step.
TEST_F(ChallengeSystemTest, ChallengeMessagesAreHandledInTheStepThatPostedThemPausedOrNot) {
    Expiries expiries;
    Postrel::SmartHandle handle(
        Challenges().EventBroadcaster.AddHandler<cMsgTimerExpired, Expiries, Expiries>(&expiries, &Expiries::On, 0));
    const int32_t id = Challenges().TimerManager->AddTimer(Vyk::Challenge::eChallengeTimerType_CountDown, 0.0f, nullptr);
    Step();
    EXPECT_EQ(expiries.ids, std::vector<int32_t>{id});
    Step();
    EXPECT_EQ(Challenges().TimerManager->FindTimer(id), nullptr);

    Vyk::Challenge::cChallengePauseManager::PauseSimulation();
    const int32_t paused = Challenges().TimerManager->AddTimer(Vyk::Challenge::eChallengeTimerType_CountDown, 0.0f, nullptr);
    Step(3);
    EXPECT_EQ(expiries.ids.size(), 1u) << "no update while paused";
    cMsgTimerExpired posted(paused);
    Challenges().EventBroadcaster.Post(posted);
    Step();
    EXPECT_EQ(expiries.ids, (std::vector<int32_t>{id, paused})) << "delivered although paused";
    Vyk::Challenge::cChallengePauseManager::UnpauseSimulation();
    Step();
    EXPECT_EQ(expiries.ids, (std::vector<int32_t>{id, paused, paused})) << "the timer's own expiry once unpaused";
}

}  // namespace

namespace {

using scoring_test::StepRow;

struct Sequences {
    std::vector<int32_t> mScores;
    void On(const cMsgSequenceComplete& m) { mScores.push_back(m.fSequenceScore); }
};

void KeepReport(std::string_view text, void* reports) { static_cast<std::vector<std::string>*>(reports)->emplace_back(text); }

// The demo contest played through: the skater signs up at the start, tricks scored by the real
// score module and raised by the mission-system module reach the contest's handlers through the
// simulation's step, and the contest records its best and closes as won.
class ContestEndToEndTest : public ChallengeSystemTest {
protected:
    std::string ExtraSources() override { return scoring_test::DemoScoringSources(); }
    void SetUp() override {
        ChallengeSystemTest::SetUp();
        if (HasFatalFailure()) return;
        // After the vault: the global collection binds the scoring tuning it finds.
        dizov::SingletonHolder<Vyk::GlobalAttributeCollection>::Create(dizov::kMemCategory_System);
        mTricks = std::make_unique<Vyk::Score::TrickDatabase>();
        mTricks->ConstructFromAttribSys();
        mPhysOut = std::make_unique<Vyk::Physics::PhysOut>();
        mActor.SetPhysicsOutput(mPhysOut.get());
        mConditioner = std::make_unique<Vyk::Physics::PhysOutConditioner_Scoring>(mPhysOut.get());
        mModule.Init(&Challenges().EventBroadcaster, &mSkaters);
        mSequenceHandler.Set(Challenges().EventBroadcaster.AddHandler<cMsgSequenceComplete, Sequences, Sequences>(
            &mSequences, &Sequences::On, 0));
        platform::os::SetReportSink(&KeepReport, &mReports);
    }
    void TearDown() override {
        platform::os::SetReportSink(nullptr, nullptr);
        mSequenceHandler.Release();
        ChallengeSystemTest::TearDown();
        dizov::SingletonHolder<Vyk::GlobalAttributeCollection>::Destroy();
    }
    // One simulation step with the scored skater's step written first, as its physics step would.
    void ScoredStep(const StepRow& row) {
        scoring_test::WriteStep(row, *mPhysOut);
        scoring_test::WriteInput(row, ++mTick, mInput);
        mConditioner->Update(mInput);
        mModule.Update(Vyk::FLAG_Simulation);
        Step();
    }
    // Three steps rolling, a nose manual of `steps` at 10 units a second, then rolling until its
    // sequence completes.
    void ManualLine(int steps) {
        const size_t before = mSequences.mScores.size();
        for (int i = 0; i < 3; ++i) {
            StepRow row;
            row.mDeck = {0.0f, 0.0f, mZ};
            ScoredStep(row);
        }
        for (int i = 0; i < steps; ++i) {
            StepRow row;
            row.mBits = scoring_test::kNoseManual;
            row.mDeckSpeed = 10.0f;
            mZ += 1.0f / 6.0f;
            row.mDeck = {0.0f, 0.0f, mZ};
            ScoredStep(row);
        }
        for (int i = 0; i < 60 && mSequences.mScores.size() == before; ++i) {
            StepRow row;
            row.mDeck = {0.0f, 0.0f, mZ};
            ScoredStep(row);
        }
    }
    void SignUp() {
        RideTo(20.0f, 10.0f);
        Step();
        RideTo(12.9f, 10.0f);
        Step();
        button.pressed = true;
        Step();
        button.pressed = false;
    }
    std::string Var(const char* name) {
        lua_State* L = Challenges().ChallengeRuntime->LuaStateManager->GetLuaState();
        lua_getfield(L, LUA_REGISTRYINDEX, "ChallengeRuntime::ActivityVars");
        char key[17];
        std::snprintf(key, sizeof key, "%016llX", static_cast<unsigned long long>(Contest()->GetUniqueID()));
        lua_getfield(L, -1, key);
        std::string out = "none";
        if (lua_istable(L, -1)) {
            lua_getfield(L, -1, name);
            if (lua_isnumber(L, -1)) out = std::to_string(int64_t(lua_tonumber(L, -1)));
            lua_pop(L, 1);
        }
        lua_pop(L, 2);
        return out;
    }

    std::unique_ptr<Vyk::Score::TrickDatabase> mTricks;
    std::unique_ptr<Vyk::Physics::PhysOut> mPhysOut;
    scoring_test::PlayerZero mActor;  // the scored skater, apart from the simulation's
    scoring_test::OneSkater mSkaters{&mActor};
    std::unique_ptr<Vyk::Physics::PhysOutConditioner_Scoring> mConditioner;
    Vyk::Physics::PhysOutModule_MissionSystem mModule;
    Vyk::Physics::PhysOutConditionerExternalInput mInput;
    Sequences mSequences;
    Postrel::SmartHandle mSequenceHandler;
    std::vector<std::string> mReports;
    uint32_t mTick = 0;
    float mZ = 0.0f;
};

TEST_F(ContestEndToEndTest, ScoredTricksFinishTheContestAndRecordItsBest) {
    Challenges().GameLoad();
    LoadLevel();
    const int32_t index = Challenges().GetProgressionManager().FindIndex("demo_score_contest");
    ASSERT_GE(index, 0);
    auto* profile = Vyk::BE::BackEndManager::Get<Vyk::BE::ProfileBackEnd>();
    ASSERT_EQ(profile->GetBestScores(index), 0.0f);

    SignUp();
    ASSERT_EQ(Challenges().ActivityManager->GetMainChallenge(), Contest());
    ASSERT_EQ(ContestState(), "initial");

    for (int line = 0; line < 6 && ContestState() == "initial"; ++line) ManualLine(240);
    ASSERT_EQ(ContestState(), "done") << mSequences.mScores.size() << " sequences";
    ASSERT_GE(mSequences.mScores.size(), 2u) << "the contest sums more than one sequence";
    int64_t sum = 0;
    for (int32_t score : mSequences.mScores) sum += score;
    EXPECT_GE(sum, 1000);
    EXPECT_EQ(Var("result"), std::to_string(sum));
    EXPECT_EQ(profile->GetBestScores(index), float(sum));
    const auto& closes = Challenges().GetProgressionManager().GetCloses();
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].mKey, Contest()->GetUniqueID());
    EXPECT_EQ(closes[0].mFlow, 2) << "won";

    Step();
    EXPECT_EQ(ContestState(), "none") << "reset in the next step";
    EXPECT_FALSE(Contest()->GetStateGraph().IsRunning());
    EXPECT_EQ(Challenges().ActivityManager->GetMainChallenge(), nullptr);

    SignUp();
    EXPECT_EQ(Challenges().ActivityManager->GetMainChallenge(), Contest());
    EXPECT_EQ(ContestState(), "initial");
    EXPECT_EQ(Var("score"), "0") << "afresh";
    for (const std::string& report : mReports) EXPECT_EQ(report.find(".lua"), std::string::npos) << report;
}

// Thirty seconds on the contest's clock (the three-second countdown's end changes nothing) and the
// contest is lost, with nothing recorded; its HUD goes with it, as it does when it is won.
TEST_F(ContestEndToEndTest, TheClockRunningOutLosesTheContestAndTakesItsHUD) {
    Vyk::HUD::HUDManager2& huds = *dizov::SingletonHolder<Vyk::FE::FrontEndManager>::Get()->GetHUDManager();
    Challenges().GameLoad();
    LoadLevel();
    const int32_t index = Challenges().GetProgressionManager().FindIndex("demo_score_contest");
    auto* profile = Vyk::BE::BackEndManager::Get<Vyk::BE::ProfileBackEnd>();
    SignUp();
    ASSERT_EQ(ContestState(), "initial");
    ASSERT_NE(huds.GetGroup("demo_score_contest"), nullptr);
    const auto& closes = Challenges().GetProgressionManager().GetCloses();
    constexpr uint32_t kStepsPerSecond = 60;
    Step(29 * kStepsPerSecond);
    EXPECT_TRUE(closes.empty()) << "still running at 29 s";
    EXPECT_NE(huds.GetGroup("demo_score_contest"), nullptr);
    for (uint32_t i = 0; i < 2 * kStepsPerSecond && closes.empty(); ++i) Step();
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].mFlow, 3) << "lost";
    EXPECT_EQ(huds.GetGroup("demo_score_contest"), nullptr);
    EXPECT_EQ(profile->GetBestScores(index), 0.0f);
    Step();
    EXPECT_EQ(ContestState(), "none");
    EXPECT_EQ(Challenges().HudTracker->GetCount(), 0u);

    // Won: the done state takes the group away itself.
    SignUp();
    ASSERT_NE(huds.GetGroup("demo_score_contest"), nullptr);
    for (int line = 0; line < 6 && ContestState() == "initial"; ++line) ManualLine(240);
    ASSERT_EQ(ContestState(), "done");
    EXPECT_EQ(huds.GetGroup("demo_score_contest"), nullptr);
}

}  // namespace
