#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "AttribSys/runtime/Key.h"
#include "ChallengeTestSupport.h"
#include "activity/Activity.h"
#include "activitymanager/ActivityManager.h"
#include "code/input/InputManager.h"
#include "platform/os/Host.h"
#include "platform/pad/ControllerScript.h"
#include "platform/pad/KPAD.h"
#include "platform/pad/PadHost.h"
#include "scaffold/InputDevices.h"
#include "code/sim/NISManager.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "dataman/DataMan.h"
#include "dizov/MemCategoryMap.h"
#include "locations/LocationManager.h"
#include "scaffold/CallTrace.h"
#include "tests/support/TestPlatform.h"
#include "tools/worlddata/LevelArena.h"
#include "vykchallenge/ChallengeSignUpManager.h"
#include "vykchallenge/ChallengeStatus.h"
#include "vykchallenge/SignUpInputHandler.h"
#include "vykchallengeassets/ChallengeAssetManager.h"
#include "vykchallengeassets/ChallengeHullLoader.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykhighlightreel/HighlightReelManager.h"

namespace {

using namespace Vyk::Challenge;
using State = cChallengeSignUpManager::SignUpState;
namespace wd = corvalo::tools::worlddata;

std::vector<std::string> gCalls;
void Record(const char* call) { gCalls.emplace_back(call); }

struct Reels {
    int completions = 0;
    void On(const cMsgHighlightReelComplete&) { ++completions; }
};

// The demo disc's sign-up race on the fixture level, with its hull on the disc: the whole way
// from the spot to the game's unload through the real system, loader and cutscene manager.
class SignUpRaceTest : public challenge_test::ChallengeSimTest {
protected:
    void SetUp() override {
        corvalo::test::WriteDiscFile("vaultdisc/data/content/missions/demo_race_hull.rg2", wd::BuildDemoRaceHull().file);
        // The demo disc's input map, so D-pad up is the sign-up action.
        corvalo::test::CopyHostFilesToDisc(std::filesystem::path(CORVALO_SOURCE_DIR) / "tools" / "disc" / "data" / "config",
                                           "vaultdisc/data/config");
        ChallengeSimTest::SetUp();
        if (HasFatalFailure()) return;
        MakeStandingHUDGroups();  // the sign-up overlay is "MainHUDs"'s
        // No controller until the player's script connects one: the console's own devices over
        // the controller layer, player 0 on channel 0.
        platform::pad::Reset();
        Play("");
        KPADInit();
        if (!dizov::SingletonHolder<Vyk::Input::InputManager>::Get())
            ownsInputs = dizov::SingletonHolder<Vyk::Input::InputManager>::Create(dizov::kMemCategory_System) != nullptr;
        inputs = dizov::SingletonHolder<Vyk::Input::InputManager>::Get();
        ASSERT_NE(inputs, nullptr);
        inputs->Init();
        ASSERT_EQ(inputs->GetInputMapErrors(), 0);
        inputs->LockControllerAndDeviceFilter(0, 0, Vyk::Input::DT_FILTER_DEV_ALL);
        presentation.Attach(pres);
        Challenges().SetSignUpInputHandler(nullptr);  // the system's own: player 0's sign-up action
        handle.Set(Challenges().EventBroadcaster.AddHandler(&reels, &Reels::On, 0));
        Challenges().GameLoad();
        LoadLevel();
        for (int i = 0; i < 120; ++i) dataMan->GatherAllData();  // frames for the highlights
    }
    void TearDown() override {
        Vyk::SetCallTrace(nullptr);
        handle.Release();
        presentation.Detach();
        ChallengeSimTest::TearDown();
        if (inputs) inputs->Purge();
        if (ownsInputs) dizov::SingletonHolder<Vyk::Input::InputManager>::Destroy();
        platform::pad::Reset();
    }
    static void Play(const std::string& text) {
        platform::pad::ControllerScript script;
        std::string error;
        ASSERT_TRUE(platform::pad::ParseControllerScript(text, &script, &error)) << error;
        platform::pad::UseScript(std::move(script));
    }
    // A frame: the controllers sampled and the newest row taken for the simulation (the timer
    // thread's and the game module's work), the simulation, then the presentation's queue.
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            platform::os::AdvanceClock(platform::pad::kFrameTicks);
            inputs->PollHardwareForInput();
            inputs->CacheInput(Vyk::Input::kINPUT_SIM);
            inputs->LastInput(Vyk::Input::kINPUT_SIM);
            Step();
            pres.Dispatch();
        }
    }
    template <typename F> bool FramesUntil(F done) {
        for (int i = 0; i < 4000; ++i) {
            Frame();
            if (done()) return true;
            Qe::Thread::ThreadSleep(1);
        }
        return false;
    }
    ChallengeRuntime::cActivity* Race() {
        return Challenges().ActivityManager->GetChallenge(Attrib::StringToKey("demo_signup_race"));
    }
    std::string Lua(const std::string& code) { return challenge_test::RunAs(Challenges(), code, Race()); }
    cChallengeStatus& Status() { return *Challenges().ChallengeStatus; }
    // The deck inside gate i (the gates' boxes span z 1 either side of kDemoRaceZ).
    void RideThroughGate(int i) {
        RideTo(wd::kDemoRaceGateX[i] + 1.0f, wd::kDemoRaceZ);
        Frame(6);
    }
    bool KickerEntered() { return simulation->GetLocationManager()->IsValidLocation("demo_race_kicker"); }

    Vyk::Input::InputManager* inputs = nullptr;
    bool ownsInputs = false;
    challenge_test::PresentationAnswers presentation;
    Reels reels;
    Postrel::SmartHandle handle;
};

TEST_F(SignUpRaceTest, FromTheSpotThroughThreeGatesAndAReelToTheGameUnload) {
    ChallengeRuntime::cActivity* race = Race();
    ASSERT_NE(race, nullptr);
    cChallengeSignUpManager& signUp = *Challenges().SignUpManager;
    cChallengeAssetManager& assets = *Challenges().AssetManager;
    ASSERT_NE(Challenges().HullLoader, nullptr);

    // The skater rides into the spot: the overlay offers the race; the button opens its poster.
    RideTo(wd::kDemoRaceSpot[0] + 2.9f, wd::kDemoRaceSpot[2]);
    Frame();
    ASSERT_EQ(signUp.GetSignUpChallenge(), race);
    EXPECT_EQ(signUp.GetCurrentState(), State::OverlayActive);
    // The player's controller connects and D-pad up goes down a second and a half later: the
    // overlay waits until then, and the press, through the input map's sign-up action, opens the
    // poster.
    Play("0ms 0 connect nunchuk\n1500ms 0 press up\n+100ms 0 release up\n");
    Frame(87);
    EXPECT_EQ(signUp.GetCurrentState(), State::OverlayActive) << "not pressed yet";
    ASSERT_NE(inputs->GetInputRecord(Vyk::Input::kINPUT_SIM, 0)->GetPad(), nullptr);
    EXPECT_EQ(inputs->GetInputRecord(Vyk::Input::kINPUT_SIM, 0)->GetPad()->DeviceType(), WPAD_DEV_FREESTYLE) << "it is in";
    Frame(6);
    EXPECT_EQ(signUp.GetCurrentState(), State::PosterActive);
    EXPECT_EQ(Challenges().ActivityManager->GetMainChallenge(), nullptr) << "the poster asks first";
    cMsgHUDYes yes;
    Challenges().EventBroadcaster.Post(yes);
    Frame();
    ASSERT_EQ(Challenges().ActivityManager->GetMainChallenge(), race);
    EXPECT_EQ(signUp.GetCurrentState(), State::Idle);

    // Its hull loads through the real loader (mode 1: accepted once in) and reaches the world.
    ASSERT_TRUE(FramesUntil([&] {
        const auto* info = assets.FindLoadInfo("demo_signup_race");
        return info && info->State == eChallengeLoadState_LoadComplete;
    }));
    EXPECT_TRUE(KickerEntered());
    EXPECT_EQ(presentation.registered, 1) << "the hull, announced to the presentation too";
    EXPECT_EQ(assets.GetNumAllocatedAssets(), 1);

    // The race's script set the status up from the definition over the level's gates.
    ASSERT_TRUE(Status().mIsRace);
    ASSERT_EQ(Status().mNumWayPoints, 5) << "start, three check points, finish";
    EXPECT_FLOAT_EQ(Status().mLapLength, 24.0f) << "minimum corners 6 apart along x";
    EXPECT_TRUE(Status().mSkaterInfo[0].mValidSkater);

    // The start line and three gates: each one the skater rides into reaches the race's script as
    // the trigger volume's enter message, and the script reports the way point to the status.
    RideThroughGate(0);
    EXPECT_EQ(Status().mSkaterInfo[0].mNextWayPoint, 1);
    EXPECT_EQ(Status().mSkaterInfo[0].mWayPointsHit, 1);
    RideThroughGate(2);
    EXPECT_EQ(Status().mSkaterInfo[0].mNextWayPoint, 1) << "a gate out of turn counts for nothing";
    float before = 0.0f;
    for (int gate = 1; gate <= 3; ++gate) {
        RideTo(wd::kDemoRaceGateX[gate] - 3.0f, wd::kDemoRaceZ);  // short of it: the distance shrinks as it nears
        Frame(6);
        before = Status().mSkaterInfo[0].mDistanceToNWP;
        EXPECT_GT(before, 0.0f) << gate;
        RideTo(wd::kDemoRaceGateX[gate] - 1.0f, wd::kDemoRaceZ);
        Frame(6);
        EXPECT_LT(Status().mSkaterInfo[0].mDistanceToNWP, before) << gate;
        EXPECT_EQ(Status().mSkaterInfo[0].mNextWayPoint, gate) << gate << ": not there yet";
        RideThroughGate(gate);
        EXPECT_EQ(Status().mSkaterInfo[0].mNextWayPoint, gate + 1) << gate;
    }
    EXPECT_EQ(Status().mSkaterInfo[0].mWayPointsHit, 4);
    EXPECT_EQ(Status().mSkaterInfo[0].mRanking, 0) << "the only skater ranks first";
    EXPECT_GT(Status().GetChallengeTime(), 0.0f);
    Frame();
    const SkaterInfo& skater = Status().mSkaterInfo[0];
    EXPECT_NEAR(skater.mDistanceToNWP, std::sqrt(36.0f + 0.81f), 1e-3f) << "to the finish gate's centre";
    EXPECT_NEAR(skater.mEstimatedTimeToFinish, skater.mDistanceToNWP / 9.0f, 1e-3f) << "the finish is next";

    // A two-highlight reel plays through the simulation's cutscene manager.
    gCalls.clear();
    Vyk::SetCallTrace(&Record);
    EXPECT_EQ(Lua("reel = HighlightReel.CreateHighlightGroup() "
                  "HighlightReel.AddHighlight(reel, 'race_gate_1', 10, 30) "
                  "return HighlightReel.AddHighlight(reel, 'race_gate_3', 40, 60)"),
              "1");
    EXPECT_EQ(Lua("HighlightReel.PlayHighlightReel(reel)"), "nil");
    EXPECT_STREQ(simulation->GetNISManager()->GetSceneName(), "race_gate_1");
    for (int i = 0; i < 2; ++i) {
        Frame();  // the one-step wait
        cMsgNISMgrComplete done;
        sim.Post(done);
        Frame();
        if (i == 0) { EXPECT_STREQ(simulation->GetNISManager()->GetSceneName(), "race_gate_3"); }
    }
    Frame();
    Vyk::SetCallTrace(nullptr);
    int replays = 0;
    for (const std::string& c : gCalls) replays += c == "NISManager::RunReplayNIS";
    EXPECT_EQ(replays, 2);
    EXPECT_EQ(reels.completions, 1);

    // The game's unload withdraws the hull before it returns.
    Challenges().GameUnload();
    EXPECT_TRUE(assets.IsAllUnloadComplete());
    EXPECT_EQ(assets.GetNumAllocatedAssets(), 0) << "unloaded, not abandoned";
    EXPECT_EQ(Challenges().HullLoader->GetHullsHeld(), 0u);
    EXPECT_FALSE(KickerEntered());
    EXPECT_EQ(presentation.registered, 0) << "withdrawn from the presentation";
}

}  // namespace
