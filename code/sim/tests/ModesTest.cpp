// The transition and cutscene managers and the movable-object mode, at the message level through
// the real simulation step, with the presentation's stand-in taking queue 2 and answering on
// queue 1 before each step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "code/audio/AudioSystem.h"
#include "code/audio/tests/DemoSoundMaps.h"
#include "code/camera/CameraManager.h"
#include "code/camera/Scenes.h"
#include "code/scene/sys/SceneLoader.h"
#include "code/scene/sys/SceneManager.h"
#include "code/fe/FrontEndManager.h"
#include "code/input/InputManager.h"
#include "code/main/vykattribsys/tests/VaultDisc.h"
#include "code/pres/SimRequests.h"
#include "code/pres/restoreables/PresRestoreables.h"
#include "code/sim/NISManager.h"
#include "code/sim/Simulation.h"
#include "code/sim/TransitionManager.h"
#include "code/sim/movableobjects/MovableObjects.h"
#include "code/sim/provideables/RecordWriter.h"
#include "code/sim/world/SimWorld.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/LogBookBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/be/UnlockablesBackEnd.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "vykchallenge/ChallengeSignUpManager.h"
#include "vykchallenge/SignUpInputHandler.h"
#include "AttribSys/runtime/Vault.h"
#include "dataman/DataMan.h"
#include "packages/vyk/assets/tests/GameAssetTestSupport.h"
#include "scaffold/CallTrace.h"
#include "scaffold/GameModule.h"
#include "scaffold/PauseMan.h"
#include "tools/scene/SceneTool.h"
#include "tools/worlddata/LevelArena.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykovoint/OvoIntegration.h"
#include "vykrender/ViewMan.h"
#include "ztphysics_base/collision/Volume.h"

namespace {

using corvalo::tools::worlddata::BuildLevelArena;
using corvalo::tools::worlddata::LevelArena;
using corvalo::tools::worlddata::LevelArenaDesc;
using Trace = std::vector<std::string>;
using Vyk::SimRequests;
using MO = Vyk::MovableObjectsInputManager;
using Vec = Vyk::MovableObjectsManager::Vector3;
using Matrix = Vyk::MovableObjectsManager::Matrix44Affine;

Trace* gTrace = nullptr;
void Record(const char* call) {
    if (gTrace) gTrace->push_back(call);
}

template <typename T> T* Make() { return dizov::SingletonHolder<T>::Instance(); }
template <typename T> void Drop() { dizov::SingletonHolder<T>::Destroy(); }

class ModesTest : public assets::test::GameAssetTest {
public:
    static void SetUpTestSuite() {
        assets::test::StartOnce();
        std::string error;
        sVault = corvalo::test::LoadVaultFromSources(
            CORVALO_ATTRIB_SCHEMA,
            "collection movableobjects default\n  SelectionRadius = 1.5\n  DragSpeed = 1\n  CollisionRetryMultiplier = 0.5\nend\n",
            "modes/data/db/", error);
        ASSERT_NE(sVault, nullptr) << error;
    }
    static void TearDownTestSuite() {
        if (!sVault) return;
        sVault->Deinitialize(false);
        sVault->Release();
        sVault = nullptr;
    }

protected:
    void SetUp() override {
        GameAssetTest::SetUp();
        ASSERT_NE(sVault, nullptr);
        static const bool volumes = (zt::collision::Volume::RegisterArenaReadCallbacks(), true);
        (void)volumes;
        Make<Vyk::BE::BackEndManager>();
        Vyk::BE::BackEndManager::Initialize();  // fresh modules: no unlocks, a new career
        Make<Vyk::PauseMan>()->Clear();
        Vyk::BE::GameBackEnd::sGameInfo.gameMode = Vyk::BE::GM_Career;
        fe = Make<Vyk::FE::FrontEndManager>();
        ovo = Make<Vyk::FE::OvoIntegration>();
        Vyk::Audio::AudioSystem* audio = Make<Vyk::Audio::AudioSystem>();
        corvalo::test::LoadDemoSoundMaps(audio);
        sounds = audio->GetFESingleSoundMap();
        input = Make<Vyk::Input::InputManager>();
        dataMan = new DataSystem::DataMan(DataSystem::DataManInitialization());
        dataMan->Ready();
        gTrace = &trace;
        Vyk::SetCallTrace(&Record);
        simulation.Init(dataMan, nullptr, 1.0f / 60.0f, &sim, &pres, manager);
        ASSERT_TRUE(simulation.IsInitialised());
        requests = new SimRequests(pres, sim);
        transitions = simulation.GetTransitionManager();
        cutscenes = simulation.GetNISManager();
        mode = simulation.GetMovableObjectsInputManager();
        Step();  // the first step's own announcements go
        requests->ClearLog();
        trace.clear();
    }
    void TearDown() override {
        delete requests;
        simulation.Purge();
        Vyk::SetCallTrace(nullptr);
        gTrace = nullptr;
        delete dataMan;
        Drop<Vyk::Input::InputManager>();
        Drop<Vyk::Audio::AudioSystem>();
        Drop<Vyk::FE::OvoIntegration>();
        Drop<Vyk::FE::FrontEndManager>();
        Vyk::BE::BackEndManager::Initialize();
        Make<Vyk::PauseMan>()->Clear();
        Vyk::BE::GameBackEnd::sGameInfo.gameMode = Vyk::BE::GM_Career;
        GameAssetTest::TearDown();
    }

    // The presentation takes and answers what the last step asked; then the next step runs.
    void Step(uint32_t n = 1) {
        for (uint32_t i = 0; i < n; ++i) {
            requests->Update();
            simulation.Simulate(1.0f / 60.0f);
        }
    }

    // The fades asked for so far (the presentation takes what waits first), as "black in", ...
    std::vector<std::string> Fades() {
        requests->Update();
        std::vector<std::string> out;
        for (uint32_t i = 0; i < requests->GetCount(); ++i) {
            const SimRequests::Request& r = requests->Get(i);
            if (r.kind != cMsgPresentationTransitionStart::kKind.Value) continue;
            const char* fade = r.fade == Vyk::VISUAL_TRANSITION_TYPE_BLACK_FADE   ? "black"
                               : r.fade == Vyk::VISUAL_TRANSITION_TYPE_WHITE_FADE ? "white"
                                                                                   : "none";
            out.push_back(std::string(fade) + (r.direction == Vyk::VISUAL_TRANSITION_DIRECTION_IN ? " in" : " out"));
        }
        return out;
    }
    // The cutscene requests taken so far, fades left out.
    std::vector<uint32_t> Kinds() {
        requests->Update();
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < requests->GetCount(); ++i)
            if (requests->Get(i).kind != cMsgPresentationTransitionStart::kKind.Value) out.push_back(requests->Get(i).kind);
        return out;
    }
    uint32_t PauseDepth() { return dizov::SingletonHolder<Vyk::PauseMan>::Get()->GetStackDepth(); }
    bool Contains(const std::string& call) const {
        for (const std::string& c : trace)
            if (c == call) return true;
        return false;
    }

    static inline Attrib::Vault* sVault = nullptr;
    Trace trace;
    DataSystem::DataMan* dataMan = nullptr;
    Vyk::Simulation simulation;
    SimRequests* requests = nullptr;
    Vyk::TransitionManager* transitions = nullptr;
    Vyk::NISManager* cutscenes = nullptr;
    MO* mode = nullptr;
    Vyk::FE::FrontEndManager* fe = nullptr;
    Vyk::FE::OvoIntegration* ovo = nullptr;
    Vyk::Audio::cFeSingleSoundMap* sounds = nullptr;
    Vyk::Input::InputManager* input = nullptr;
};

// ---- transitions ----

TEST_F(ModesTest, EachTransitionFadesInAndOutAfterItsReleases) {
    const struct {
        Vyk::eTransitionType type;
        Vyk::eTransitionEndParam end;
        uint32_t releases;  // EndTransition calls until the fade-out
        const char* in;
        const char* out;
    } cases[] = {
        {Vyk::TRANSITION_TYPE_ENTER_GAME, Vyk::TRANSITION_END_PARAM_NORMAL, 1, "white in", "white out"},
        {Vyk::TRANSITION_TYPE_LEAVE_GAME, Vyk::TRANSITION_END_PARAM_NORMAL, 1, "white in", "white out"},
        {Vyk::TRANSITION_TYPE_TELEPORT, Vyk::TRANSITION_END_PARAM_EXTERNALRELEASE, 2, "white in", "white out"},
        {Vyk::TRANSITION_TYPE_LOADSCREEN, Vyk::TRANSITION_END_PARAM_NORMAL, 1, "black in", "black out"},
        {Vyk::TRANSITION_TYPE_NISLOADSCREEN, Vyk::TRANSITION_END_PARAM_EXTERNALRELEASE, 2, "black in", "black out"},
        {Vyk::TRANSITION_TYPE_LOADSCREEN, Vyk::TRANSITION_END_PARAM_ACTIVATEONLY, 1, "black in", "black out"},
    };
    for (const auto& c : cases) {
        requests->ClearLog();
        transitions->BeginTransition(c.type, c.end);
        Step(3);  // the fade-in is done, the transition is held
        EXPECT_EQ(Fades(), std::vector<std::string>{c.in}) << c.type << " " << c.end;
        EXPECT_TRUE(transitions->IsInTransition()) << "a finished fade-in keeps the transition";
        EXPECT_FALSE(transitions->IsBeginTransitionActive());
        for (uint32_t r = 1; r < c.releases; ++r) transitions->EndTransition(false);
        Step();
        EXPECT_EQ(Fades().size(), 1u) << c.type << " " << c.end << ": still held";
        transitions->EndTransition(false);
        EXPECT_TRUE(transitions->IsEndTransitionActive());
        Step();
        EXPECT_EQ(Fades(), (std::vector<std::string>{c.in, c.out})) << c.type << " " << c.end;
        EXPECT_FALSE(transitions->IsInTransition());
        EXPECT_FALSE(transitions->IsEndTransitionActive());
        EXPECT_EQ(transitions->GetRequiredReleaseCount(), 0u);
    }
}

TEST_F(ModesTest, ReleasesPastZeroFadeOutAgainAndNoneOrForceAreHandled) {
    transitions->BeginTransition(Vyk::TRANSITION_TYPE_NONE, Vyk::TRANSITION_END_PARAM_NORMAL);
    transitions->EndTransition(false);
    Step();
    EXPECT_TRUE(Fades().empty()) << "no transition: nothing";
    transitions->EndTransition(true);
    Step();
    EXPECT_EQ(Fades(), std::vector<std::string>{"none out"}) << "a forced release fades out even when none runs";

    requests->ClearLog();
    transitions->BeginTransition(Vyk::TRANSITION_TYPE_TELEPORT, Vyk::TRANSITION_END_PARAM_NORMAL);
    transitions->EndTransition(false);
    transitions->EndTransition(false);  // still in transition: the fade-out has not finished
    Step();
    EXPECT_EQ(Fades(), (std::vector<std::string>{"white in", "white out", "white out"}));
    EXPECT_EQ(transitions->GetRequiredReleaseCount(), 0u);
}

TEST_F(ModesTest, ACutscenesLoadingAndCompletionFadeBlackInOutInOut) {
    cutscenes->RunBasicNIS("skatepark_intro", Vyk::TRANSITION_TYPE_NONE, true, false, false, true, nullptr, false);
    Step();  // loads and finishes loading at once
    EXPECT_EQ(Fades(), (std::vector<std::string>{"black in", "black out"}));
    Step();
    requests->FinishCutscene();
    Step();
    EXPECT_EQ(Fades(), (std::vector<std::string>{"black in", "black out", "black in", "black out"}));
    Step();
    EXPECT_FALSE(transitions->IsInTransition());
}

// ---- cutscenes ----

TEST_F(ModesTest, BasicAndReplayCutscenesAskThePresentationAndPauseTheStep) {
    const uint32_t depth = PauseDepth();
    cutscenes->RunBasicNIS("skatepark_intro", Vyk::TRANSITION_TYPE_TELEPORT, true, true, true, false, nullptr, true);
    EXPECT_TRUE(cutscenes->IsInNIS());
    EXPECT_EQ(cutscenes->GetExitNISTransition(), Vyk::TRANSITION_TYPE_TELEPORT);
    EXPECT_TRUE(cutscenes->IsWaitingForSkaterTeleport());
    EXPECT_TRUE(cutscenes->IsPlayingLevelIntroNIS());
    EXPECT_EQ(PauseDepth(), depth + 1);
    const uint32_t tick = simulation.GetGameTick();
    Step(2);
    EXPECT_EQ(simulation.GetGameTick(), tick) << "the cutscene pauses the step";
    ASSERT_GE(requests->GetCount(), 1u);
    const SimRequests::Request& basic = requests->Get(0);
    EXPECT_EQ(basic.kind, cMsgNISEnterBasic::kKind.Value);
    EXPECT_STREQ(basic.scene, "skatepark_intro");
    EXPECT_TRUE(basic.hideSkater);
    EXPECT_TRUE(basic.cameraHold);
    EXPECT_EQ(basic.overrides.randomPlaybackSpeedMode, Vyk::NIS_PLAYBACK_SPEED_MODE_AUTO);
    EXPECT_EQ(basic.overrides.randomPlaybackSpeedHigh, 1.0f);
    EXPECT_EQ(basic.overrides.randomPlaybackSpeedLow, 1.0f);
    EXPECT_EQ(basic.overrides.randomPlaybackTrackMode, Vyk::NIS_PLAYBACK_TRACK_MODE_AUTO);
    EXPECT_EQ(basic.overrides.randomPlaybackTrackHigh, 0);
    EXPECT_EQ(basic.overrides.randomPlaybackTrackLow, 0);
    requests->FinishCutscene();
    Step();
    EXPECT_FALSE(cutscenes->IsInNIS());
    EXPECT_EQ(PauseDepth(), depth);

    requests->Update();  // the completion's fades
    requests->ClearLog();
    const Vyk::NISPlaybackOverrides_t given{Vyk::NIS_PLAYBACK_SPEED_MODE_RANDOM, 2.0f, 0.5f, Vyk::NIS_PLAYBACK_TRACK_MODE_SELECT, 3, 1};
    cutscenes->RunReplayNIS("best_trick", 120, 480, Vyk::TRANSITION_TYPE_NONE, false, true, &given);
    EXPECT_EQ(PauseDepth(), depth + 2) << "the cutscene and the replay states";
    EXPECT_TRUE(cutscenes->HasAddedReplayPauseState());
    EXPECT_FALSE(cutscenes->IsPlayingLevelIntroNIS());
    Step();
    const SimRequests::Request& replay = requests->Get(0);
    EXPECT_EQ(replay.kind, cMsgNISEnterReplay::kKind.Value);
    EXPECT_STREQ(replay.scene, "best_trick");
    EXPECT_EQ(replay.startFrame, 120u);
    EXPECT_EQ(replay.endFrame, 480u);
    EXPECT_EQ(replay.overrides.randomPlaybackSpeedMode, Vyk::NIS_PLAYBACK_SPEED_MODE_RANDOM);
    EXPECT_EQ(replay.overrides.randomPlaybackSpeedHigh, 2.0f);
    EXPECT_EQ(replay.overrides.randomPlaybackTrackLow, 1);
    requests->FinishCutscene();
    Step();
    EXPECT_EQ(PauseDepth(), depth) << "a replay's completion pulls both";
    EXPECT_FALSE(cutscenes->HasAddedReplayPauseState());
}

TEST_F(ModesTest, ABasicCompletionLeavesAReplayStateItDidNotPush) {
    const uint32_t depth = PauseDepth();
    dizov::SingletonHolder<Vyk::PauseMan>::Get()->Push(Vyk::kPAUSE_STATE_REPLAY);
    cutscenes->RunBasicNIS("a", Vyk::TRANSITION_TYPE_NONE, false, false, false, true, nullptr, false);
    Step();
    requests->FinishCutscene();
    Step();
    EXPECT_EQ(PauseDepth(), depth + 1) << "only the cutscene state went";

    // A second cutscene started over the first: the first completion pulls both cutscene states.
    dizov::SingletonHolder<Vyk::PauseMan>::Get()->Clear();
    cutscenes->RunBasicNIS("a", Vyk::TRANSITION_TYPE_NONE, false, false, false, true, nullptr, false);
    cutscenes->RunBasicNIS("b", Vyk::TRANSITION_TYPE_NONE, false, false, false, true, nullptr, false);
    EXPECT_EQ(PauseDepth(), depth + 2);
    cutscenes->ReceiveNISMgrCompleteMsg(cMsgNISMgrComplete());
    EXPECT_EQ(PauseDepth(), depth);
}

struct CompletionLog {
    void Notify(const cMsgNISChallengeNotify& m) { got.push_back("notify " + std::to_string(m.fNotificationID)); }
    void Complete(const cMsgNISComplete&) { got.push_back("complete"); }
    void Done(const cMsgProgressActionDone& m) { got.push_back("done " + std::to_string(m.fType)); }
    std::vector<std::string> got;
};

TEST_F(ModesTest, TheCompletionTellsTheChallengesEndsTheTransitionAndTheStepRunsActive) {
    CompletionLog log;
    auto& challenge = simulation.GetChallenges()->EventBroadcaster;
    Postrel::SmartHandle h1, h2, h3;
    h1.Set(challenge.AddHandler<cMsgNISChallengeNotify, CompletionLog, CompletionLog>(&log, &CompletionLog::Notify, 0));
    h2.Set(challenge.AddHandler<cMsgNISComplete, CompletionLog, CompletionLog>(&log, &CompletionLog::Complete, 0));
    h3.Set(sim.AddHandler<cMsgProgressActionDone, CompletionLog, CompletionLog>(&log, &CompletionLog::Done, 0));

    cutscenes->RunReplayNIS("best_trick", 1, 2, Vyk::TRANSITION_TYPE_NONE, false, true, nullptr);
    Step(2);
    requests->FinishCutscene();
    const uint32_t tick = simulation.GetGameTick();
    trace.clear();
    Step();
    EXPECT_EQ(simulation.GetGameTick(), tick + 1) << "the dispatch resumed the simulation before the step's test";
    const std::vector<std::string> expected = {"NISManager::ReceiveNISMgrCompleteMsg", "enqueue cMsgNISChallengeNotify",
                                               "enqueue cMsgNISComplete", "enqueue cMsgProgressActionDone",
                                               "PauseMan::Pull(kPAUSE_STATE_REPLAY)", "TransitionManager::EndTransition(force)",
                                               "NISManager::ResumeSim"};
    std::vector<std::string> got;
    for (const std::string& c : trace)
        for (const std::string& e : expected)
            if (c == e) got.push_back(c);
    EXPECT_EQ(got, expected);
    Step();
    std::sort(log.got.begin(), log.got.end());
    EXPECT_EQ(log.got, (std::vector<std::string>{"complete", "done 1", "notify 1"}));
}

TEST_F(ModesTest, TheEditorModePushesAndPullsOneOfEachState) {
    const uint32_t depth = PauseDepth();
    requests->SetEditorMode(true);
    Step();
    EXPECT_TRUE(cutscenes->IsInVAZ());
    EXPECT_EQ(PauseDepth(), depth + 2);
    requests->SetEditorMode(false);
    Step();
    EXPECT_FALSE(cutscenes->IsInVAZ());
    EXPECT_EQ(PauseDepth(), depth);
}

TEST_F(ModesTest, RequestsDuringACutsceneReachThePresentationAndOutsideOneOnlyTheSetup) {
    // Outside a cutscene: only the setup and the camera release go.
    cutscenes->SkipNIS();
    cutscenes->KillNIS();
    cutscenes->SavePhoto(1);
    cutscenes->PhotoSelect(2);
    cutscenes->CameraInfoRequest("park_cam");
    cutscenes->ReleaseNISCameraHold();
    Step();
    EXPECT_EQ(Kinds(), (std::vector<uint32_t>{cMsgNISSetup::kKind.Value, cMsgNISReleaseCameraHold::kKind.Value}));
    EXPECT_STREQ(requests->Get(0).scene, "park_cam");

    // A cutscene that may not be skipped: skip sends nothing, the photos and the kill go.
    requests->ClearLog();
    cutscenes->RunBasicNIS("a", Vyk::TRANSITION_TYPE_NONE, false, false, false, false, nullptr, false);
    cutscenes->SkipNIS();
    cutscenes->SavePhoto(3);
    cutscenes->PhotoSelect(4);
    Step();
    EXPECT_EQ(Kinds(), (std::vector<uint32_t>{cMsgNISEnterBasic::kKind.Value, cMsgNISSaveReplayPhoto::kKind.Value,
                                               cMsgNISPhotoSelect::kKind.Value}));
    EXPECT_EQ(requests->Get(1).photoIndex, 3);
    EXPECT_EQ(requests->Get(2).photoIndex, 4);
    cutscenes->KillNIS();
    Step(2);
    EXPECT_FALSE(cutscenes->IsInNIS()) << "the kill ended it through the presentation's report";

    // One that may: the skip goes, and the manager stays running until the report.
    requests->ClearLog();
    cutscenes->RunBasicNIS("a", Vyk::TRANSITION_TYPE_NONE, false, false, false, true, nullptr, false);
    Step();
    cutscenes->SkipNIS();
    EXPECT_TRUE(cutscenes->IsInNIS());
    Step(2);
    EXPECT_EQ(Kinds(), (std::vector<uint32_t>{cMsgNISEnterBasic::kKind.Value, cMsgNISSkip::kKind.Value}));
    EXPECT_FALSE(cutscenes->IsInNIS());
}

TEST_F(ModesTest, SceneNamesAndGameModesChooseTheirVisuals) {
    const struct {
        Vyk::BE::GameMode mode;
        const char* scene;
        bool tutorial, tellon, paris;
    } cases[] = {
        {Vyk::BE::GM_Career, "a", false, false, false},
        {Vyk::BE::GM_Tutorial, "a", true, false, false},
        {Vyk::BE::GM_CareerTutorial, "a", true, false, false},
        {Vyk::BE::GM_QuickPlay, "tellon_contest_intro", false, true, false},
        {Vyk::BE::GM_Career, "paris_prochallenge01", false, false, true},
    };
    auto& progression = Vyk::BE::BackEndManager::Get<Vyk::BE::ProfileBackEnd>()->mProgressionData;
    for (const auto& c : cases) {
        progression.mParisSecondChallengeStarted = 0;
        Vyk::BE::GameBackEnd::sGameInfo.gameMode = c.mode;
        cutscenes->RunBasicNIS(c.scene, Vyk::TRANSITION_TYPE_NONE, false, false, false, true, nullptr, false);
        EXPECT_EQ(cutscenes->ShowsSignUpInNIS(), c.tutorial) << c.mode << c.scene;
        EXPECT_EQ(cutscenes->ShowsTriggerVolumeInNIS(), c.tutorial) << c.mode << c.scene;
        EXPECT_EQ(cutscenes->IsPlayingSpecialTellonNIS(), c.tellon) << c.mode << c.scene;
        EXPECT_EQ(progression.mParisSecondChallengeStarted != 0, c.paris) << c.mode << c.scene;
        cutscenes->RunReplayNIS(c.scene, 0, 1, Vyk::TRANSITION_TYPE_NONE, false, true, nullptr);
        EXPECT_EQ(cutscenes->ShowsSignUpInNIS(), c.tutorial) << "replay " << c.mode << c.scene;
        EXPECT_EQ(cutscenes->IsPlayingSpecialTellonNIS(), c.tellon) << "replay " << c.mode << c.scene;
        cutscenes->ReceiveNISMgrCompleteMsg(cMsgNISMgrComplete());
    }
}

TEST_F(ModesTest, OnlyAPlayingTutorialIntroShowsTheCharacter) {
    EXPECT_FALSE(Vyk::NISManager::IsInNISWithCharacter()) << "no scene plug-in";
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(corvalo::tools::scene::Build("scene tutorial_a type=TutorialIntro\nscene story_b type=Story\n", image, error)) << error;
    Vyk::Scene::SceneManager* manager = Make<Vyk::Scene::SceneManager>();
    manager->InitFromImage(image.data(), uint32_t(image.size()));
    Vyk::SetVazScenes(manager->GetImpl());
    Vyk::User_VOZAdadiRudovid plugin;
    Vyk::gVozAdadiRudovid = &plugin;
    EXPECT_FALSE(Vyk::NISManager::IsInNISWithCharacter()) << "no active scene";
    const struct {
        const char* scene;
        bool with;
    } cases[] = {{"tutorial_a", true}, {"story_b", false}, {"absent", false}};
    for (const auto& c : cases) {
        const uint32_t hash = Vyk::Scene::SceneNameHash(c.scene);
        manager->Loader()->Load(hash);
        for (int i = 0; i < 8 && !manager->Loader()->IsLoaded(hash); ++i) manager->Loader()->Update();
        const uint32_t handle = manager->Player()->Create(hash, 0, {}, {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f});
        plugin.CameraControlConnect(handle);
        EXPECT_EQ(Vyk::NISManager::IsInNISWithCharacter(), c.with) << c.scene;
        plugin.CameraControlDisconnect(handle);
        EXPECT_FALSE(Vyk::NISManager::IsInNISWithCharacter()) << c.scene << " given back";
        manager->Player()->Destroy(handle);
    }
    Vyk::gVozAdadiRudovid = nullptr;
    Vyk::SetVazScenes(nullptr);
    Drop<Vyk::Scene::SceneManager>();
}

// ---- the movable-object mode ----

// A floor, crate A at (20, 0.5, 20) (unlocked), crate B at (40, 0.5, 20) (locked) and a static
// block at (26.5, 0.5, 20) that a whole drag step of A to the right runs into. The mode's camera
// looks straight down from (20, 50, 20) with a view of 90 degrees: a pointer of (px, py) lands on
// the floor at (20 - 66.67 px, 0, 20 - 50 py).
// The sign-up button as the test holds it.
struct HeldSignUpButton : Vyk::Challenge::ISignUpInputHandler {
    bool SignUpButtonPressed() override { return held; }
    bool EnableChallengeButtonPressed() override { return false; }
    bool held = false;
};

class MovableObjectModeTest : public ModesTest {
protected:
    void SetUp() override {
        ModesTest::SetUp();
        if (HasFatalFailure()) return;
        LevelArenaDesc desc;
        desc.idBase = 0x7100;
        desc.boxes = {{{1, 0.5f, 1}}, {{1, 0.5f, 1}}, {{60, 0.5f, 60}, {0, -0.5f, 0}}, {{1, 0.5f, 1}, {26.5f, 0.5f, 20}}};
        desc.instances = {{"floor", {2}}, {"block", {3}}};
        LevelArenaDesc::DMO a("crate_a"), b("crate_b");
        a.boxes = {0}, a.at = {20, 0.5f, 20};
        b.boxes = {1}, b.at = {40, 0.5f, 20};
        desc.dmos = {a, b};
        ASSERT_NE(LoadArena(0x7101, BuildLevelArena(0x7101, desc).file), nullptr);
        cMsgAssetSimRegArena reg(0x7101);
        sim.Post(reg);
        Step();
        objects = simulation.GetSimWorld()->GetMovableObjectsManager();
        ASSERT_EQ(objects->GetObjectCount(), 2u);
        crateA = desc.idBase + LevelArena::kDMOs;
        crateB = crateA + 1;
        Vyk::BE::BackEndManager::Get<Vyk::BE::UnlockablesBackEnd>()->Unlock(Vyk::BE::eUNLOCK_MOVABLEOBJECTS, 1);
        // The mode's camera 50 m over (20, 0, 20), looking all but straight down with +x to its
        // right and +z up the picture; it neither zooms nor pans.
        camera = simulation.GetCameraManager()->GetMoveableObjectCamera();
        Vyk::Camera::MoveableObjectCamera::Tuning down;
        down.pitch = 89.9f, down.startDistance = 50.0f;
        camera->SetTuning(down);
        camera->mHeading = std::numbers::pi_v<float>;
        camera->mFocusPoint = {20, 0, 20};
        camera->Update(Vyk::Camera::MoveableObjectCamera::Controls{});
        cameraUpdatesAtStart = camera->GetUpdates();
        view.mCameras[Vyk::Render::CAMERAIDX_GAMEVIEWPORT1].mFOVRadians = std::numbers::pi_v<float> / 2.0f;
        mode->SetView(&view);
        // The standing groups the front end makes in game, driving their components.
        static const char* const kMO[] = {"MOMacroManagement", "MOIconHUD"};
        static const char* const kMain[] = {"TrickDisplayHUD"};
        fe->GetHUDManager()->CreateGroup("MainHUDs", kMain, 1);
        fe->GetHUDManager()->AddGroupToActive("MainHUDs");
        fe->GetHUDManager()->CreateGroup("MoveableObjects", kMO, 2);
        fe->GetHUDManager()->AddGroupToActive("MoveableObjects");
        icon = static_cast<Vyk::HUD::MOIconHUD*>(fe->GetHUDManager()->GetComponent("MOIconHUD"));
        icon->Show(true);
        sounds->ClearKept();
        requests->ClearLog();
        trace.clear();
    }
    void TearDown() override {
        Vyk::GameModule::sRunning = nullptr;
        ModesTest::TearDown();
    }

    // This step's input of a controller: the pointer (valid from 1) and the actions that are on.
    void Input(float valid, float px, float py, std::initializer_list<Vyk::Input::eInputStates> actions, int32_t controller = 0) {
        Vyk::Input::tInputValues v;
        v.mMovableObjectDPDValid = valid, v.mMovableObjectDPDX = px, v.mMovableObjectDPDY = py;
        for (Vyk::Input::eInputStates a : actions) {
            bool* field = a == Vyk::Input::kIS_MovableObjectOpen          ? &v.mMovableObjectOpen
                          : a == Vyk::Input::kIS_MovableObjectClose       ? &v.mMovableObjectClose
                          : a == Vyk::Input::kIS_MovableObjectReset       ? &v.mMovableObjectReset
                          : a == Vyk::Input::kIS_MovableObjectDragObject  ? &v.mMovableObjectDragObject
                          : a == Vyk::Input::kIS_MovableObjectRotateObject ? &v.mMovableObjectRotateObject
                          : a == Vyk::Input::kIS_MovableObjectToggleHUD   ? &v.mMovableObjectToggleHUD
                                                                          : &v.mStartSignupChallenge;
            *field = true;
        }
        input->GetInputRecord(Vyk::Input::kINPUT_SIM, controller)->SetValues(v);
    }
    // Points at the floor place (x, z) with the actions on.
    void PointAt(float x, float z, std::initializer_list<Vyk::Input::eInputStates> actions, int32_t controller = 0) {
        Input(1.0f, -(x - 20.0f) / (0.05f * 1000.0f * MO::kPointerAspect), -(z - 20.0f) / 50.0f, actions, controller);
    }
    void Roll(float angle, int32_t controller = 0) {
        KPADStatus status{};
        status.horizon = {std::sin(angle), std::cos(angle)};
        input->SetKPADStatusForPad(controller, status);
    }
    void Open(int32_t controller = 0) {
        Input(0, 0, 0, {Vyk::Input::kIS_MovableObjectOpen}, controller);
        Step();
        ASSERT_TRUE(mode->IsActive());
        Input(0, 0, 0, {}, controller);
    }
    Vyk::HUD::HUDInstance* HUD(const char* group, const char* name) {
        return fe->GetHUDManager()->GetGroup(group)->GetHUD(name);
    }
    std::vector<std::string> Sounds() const {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < sounds->GetPlayCount() && i < Vyk::Audio::cFeSingleSoundMap::kKept; ++i) out.push_back(sounds->GetKept(i));
        return out;
    }
    std::string Cursor() const {
        return ovo->GetLastCallIndex() == Vyk::FE::eASCall_SetMoveableObjectCursor ? ovo->GetLastArgument(0) : "";
    }
    Vec At(uint64_t id) const {
        Vyk::MovableObjectDataList list;
        objects->Serialize(list);
        for (const Vyk::MovableObjectData& o : list)
            if (o.mGUID == id) return o.mTransform.wAxis;
        return Vec(-1, -1, -1);
    }

    Vyk::MovableObjectsManager* objects = nullptr;
    uint64_t crateA = 0, crateB = 0;
    Vyk::Camera::MoveableObjectCamera* camera = nullptr;
    uint32_t cameraUpdatesAtStart = 0;
    Vyk::Render::ViewMan view;
    Vyk::HUD::MOIconHUD* icon = nullptr;
};

TEST_F(MovableObjectModeTest, OpeningWaitsForTheSignUpAndEnteringSwitchesTheGameOver) {
    HeldSignUpButton button;
    simulation.GetChallenges()->SetSignUpInputHandler(&button);
    simulation.GetChallenges()->GameLoad();  // the sign-up reads its button only in a loaded game
    button.held = true;
    Step();  // the sign-up reads its button in the challenge system's step
    ASSERT_NE(simulation.GetChallenges()->GetSignUpManager(), nullptr);
    ASSERT_TRUE(simulation.GetChallenges()->GetSignUpManager()->WasUpPressed());
    Input(0, 0, 0, {Vyk::Input::kIS_MovableObjectOpen});
    Step();
    EXPECT_FALSE(mode->IsActive()) << "the sign-up holds its up press";
    icon->Show(false);
    button.held = false;
    Step();
    EXPECT_FALSE(mode->IsActive()) << "the icon does not show";
    icon->Show(true);

    const uint32_t depth = PauseDepth();
    trace.clear();
    Step();
    ASSERT_TRUE(mode->IsActive());
    EXPECT_TRUE(HUD("MoveableObjects", "MOMacroManagement")->IsShown());
    EXPECT_FALSE(HUD("MainHUDs", "TrickDisplayHUD")->IsShown());
    EXPECT_TRUE(icon->GetMOMode());
    EXPECT_EQ(ovo->GetLastCallIndex(), Vyk::FE::eASCall_SetMoveableObjectActive);
    EXPECT_STREQ(ovo->GetLastArgument(0), "1");
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"gen_short_presure_out", "gen_med_metal_impact"}));
    EXPECT_EQ(PauseDepth(), depth + 1);
    EXPECT_TRUE(camera->GetIsActive()) << "the camera hears that the mode opened";
    EXPECT_TRUE(camera->IsPanningAllowed());
    const uint32_t tick = simulation.GetGameTick();
    Step();
    EXPECT_EQ(simulation.GetGameTick(), tick) << "the mode pauses the step";
    EXPECT_TRUE(requests->IsMovableObjectModeActive());
    EXPECT_EQ(camera->GetUpdates(), cameraUpdatesAtStart + 2) << "the camera follows every step of the mode";

    sounds->ClearKept();
    Input(0, 0, 0, {Vyk::Input::kIS_MovableObjectClose});
    Step();
    EXPECT_FALSE(mode->IsActive());
    EXPECT_EQ(Vyk::BE::BackEndManager::Get<Vyk::BE::MovableBackEnd>()->GetCommits(), 1u);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"ui_back_with_reverse"});
    EXPECT_FALSE(HUD("MoveableObjects", "MOMacroManagement")->IsShown());
    EXPECT_TRUE(HUD("MainHUDs", "TrickDisplayHUD")->IsShown());
    EXPECT_FALSE(icon->GetMOMode());
    EXPECT_STREQ(ovo->GetLastArgument(0), "0");
    EXPECT_EQ(PauseDepth(), depth);
    Step();
    EXPECT_FALSE(requests->IsMovableObjectModeActive());
    EXPECT_EQ(simulation.GetGameTick(), tick + 1);
    simulation.GetChallenges()->SetSignUpInputHandler(nullptr);  // the button goes with this test
}

TEST_F(MovableObjectModeTest, LeavingBeforeEnteringSkipsTheHUDAndWithoutInputNothingHappens) {
    mode->SetActive(false);
    EXPECT_FALSE(HUD("MainHUDs", "TrickDisplayHUD")->IsShown()) << "no groups looked up yet";
    EXPECT_FALSE(icon->GetMOMode());
    icon->InMOMode(true);
    mode->SetActive(false);
    EXPECT_TRUE(icon->GetMOMode());

    Input(0, 0, 0, {Vyk::Input::kIS_MovableObjectOpen});
    Drop<Vyk::Input::InputManager>();
    input = nullptr;
    trace.clear();
    Step();
    EXPECT_FALSE(mode->IsActive());
    EXPECT_FALSE(Contains("MovableObjectsInputManager::SetActive(true)"));
    input = Make<Vyk::Input::InputManager>();
}

TEST_F(MovableObjectModeTest, ThePointerRollsOverObjectsAndOffScreenChangesNothing) {
    Open();
    const uint32_t calls = ovo->GetCallCount();
    Input(0.5f, 0, 0, {Vyk::Input::kIS_MovableObjectDragObject});  // over A, but off screen
    Step();
    EXPECT_EQ(ovo->GetCallCount(), calls);
    EXPECT_FALSE(mode->IsRollingOverObject());
    EXPECT_FALSE(mode->IsDraggingObject());
    EXPECT_EQ(objects->GetRollOverObject(), Vyk::kNoMovableObject);

    PointAt(40, 20, {Vyk::Input::kIS_MovableObjectDragObject});
    Step();
    EXPECT_EQ(Cursor(), "moRollOverLocked");
    EXPECT_EQ(objects->GetRollOverObject(), crateB);
    EXPECT_FALSE(mode->IsDraggingObject()) << "a locked object is not picked";
    EXPECT_EQ(objects->GetSelectedObject(), Vyk::kNoMovableObject);

    PointAt(10, 10, {});
    Step();
    EXPECT_EQ(Cursor(), "moIdle");
    EXPECT_FALSE(mode->IsRollingOverObject());
    Input(0, 0, 0, {});
    Step();
    EXPECT_EQ(Cursor(), "moIdle") << "the cursor keeps its last state";
    Input(1, 0, 0, {});
    Step();
    EXPECT_EQ(Cursor(), "moRollOver");
    EXPECT_TRUE(mode->IsRollingOverObject());
}

TEST_F(MovableObjectModeTest, ADragSlidesOnTheGroundAndRetriesOnceWithTheMultiplier) {
    Open();
    Input(1, 0, 0, {Vyk::Input::kIS_MovableObjectDragObject});  // A's top, straight down
    Step();
    ASSERT_TRUE(mode->IsDraggingObject());
    EXPECT_EQ(Cursor(), "moDrag");
    EXPECT_EQ(objects->GetSelectedObject(), crateA);
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"gen_short_presure_out", "gen_med_metal_impact", "ui_spot_sculpt_switch_object"}));

    // To (25, 0, 20): the whole step of 5 runs into the block, half of it does not.
    PointAt(25, 20, {Vyk::Input::kIS_MovableObjectDragObject});
    Step();
    Vec at = At(crateA);
    EXPECT_NEAR(at.x, 22.5f, 1e-2f);
    EXPECT_EQ(at.y, 0.5f) << "the pointed height is ignored";
    EXPECT_NEAR(at.z, 20.0f, 1e-2f);
    PointAt(21, 23, {Vyk::Input::kIS_MovableObjectDragObject});
    Step();
    at = At(crateA);
    EXPECT_NEAR(at.x, 21.0f, 1e-2f);
    EXPECT_NEAR(at.z, 23.0f, 1e-2f);

    sounds->ClearKept();
    PointAt(21, 23, {});
    Step();
    EXPECT_FALSE(mode->IsDraggingObject());
    EXPECT_EQ(objects->GetSelectedObject(), Vyk::kNoMovableObject);
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"gen_debris_impact", "ui_spot_sculpt_place_good"}));
    EXPECT_EQ(Cursor(), "moIdle");

    // The reset popup, confirmed: every object back where it was loaded.
    const Vec left = At(crateA);
    Input(0, 0, 0, {Vyk::Input::kIS_MovableObjectReset});
    Step();
    ASSERT_EQ(fe->GetPopupStringCount(), 8);
    const char* expected[8] = {"$POP_WARNING", "$POP_67", "2", "1", "0", "0", "$CMN_YES", "$CMN_NO"};
    for (int32_t i = 0; i < 8; ++i) EXPECT_STREQ(fe->GetPopupString(i), expected[i]) << i;
    EXPECT_EQ(Cursor(), "moIdle");
    EXPECT_EQ(At(crateA).x, left.x) << "not before the player confirms";
    EXPECT_NE(left.x, 20.0f);
    ASSERT_NE(fe->GetPopupCallback(0), nullptr);
    EXPECT_EQ(fe->GetPopupCallback(1), nullptr);
    fe->GetPopupCallback(0)();  // the player confirms
    at = At(crateA);
    EXPECT_EQ(at.x, 20.0f);
    EXPECT_EQ(at.z, 20.0f);
}

TEST_F(MovableObjectModeTest, ARotationTurnsTwiceTheRollChangeFromItsStart) {
    Open();
    Roll(0.1f);
    Input(1, 0, 0, {Vyk::Input::kIS_MovableObjectRotateObject});
    Step();
    ASSERT_TRUE(mode->IsRotatingObject());
    EXPECT_EQ(Cursor(), "moRotate");
    EXPECT_FALSE(camera->IsPanningAllowed());
    const Matrix start = objects->GetSelectedObjectTransform();
    for (float roll : {0.4f, 0.25f}) {
        Roll(roll);
        Step();
        const Matrix expected = zt::math::fpu::RotateAroundYAxis(start, 2.0f * (roll - 0.1f));
        const Matrix now = objects->GetSelectedObjectTransform();
        EXPECT_NEAR(now.xAxis.x, expected.xAxis.x, 1e-4f) << roll;
        EXPECT_NEAR(now.xAxis.z, expected.xAxis.z, 1e-4f) << roll;
        EXPECT_NEAR(now.zAxis.x, expected.zAxis.x, 1e-4f) << roll;
        EXPECT_NEAR(now.wAxis.x, 20.0f, 1e-3f) << roll;
    }
    Input(1, 0, 0, {});
    Step();
    EXPECT_FALSE(mode->IsRotatingObject());
    EXPECT_TRUE(camera->IsPanningAllowed());
    EXPECT_EQ(Cursor(), "moIdle");
}

TEST_F(MovableObjectModeTest, TheModeReadsTheGameControllersInputAndRemote) {
    Vyk::GameModule game;
    game.mGameControllerIndex = 2;
    Vyk::GameModule::sRunning = &game;
    Open(2);
    Roll(0.0f, 2);
    Roll(0.7f, 0);  // another Remote's roll is not read
    Input(1, 0, 0, {Vyk::Input::kIS_MovableObjectRotateObject}, 2);
    Step();
    ASSERT_TRUE(mode->IsRotatingObject());
    Roll(0.2f, 2);
    Step();
    const Matrix expected = zt::math::fpu::RotateAroundYAxis(Matrix{1, 0, 0, 0, 1, 0, 0, 0, 1, 20, 0.5f, 20}, 0.4f);
    EXPECT_NEAR(objects->GetSelectedObjectTransform().xAxis.x, expected.xAxis.x, 1e-4f);
    EXPECT_NEAR(objects->GetSelectedObjectTransform().xAxis.z, expected.xAxis.z, 1e-4f);
    Vyk::GameModule::sRunning = nullptr;
}

// Where the presentation shows the objects: the recorded frame in play, the live objects while the
// mode moves them (they are where the player left them, not where the last frame had them), and in
// a cutscene with characters, which stages the world as loaded, the objects' loaded places.
TEST_F(MovableObjectModeTest, TheRestoredObjectsAreTheFramesTheModesLiveOnesOrACharacterCutscenesLoadedOnes) {
    // The presentation finds the simulation through its singleton.
    struct Current {
        explicit Current(Vyk::Simulation* s) { dizov::SingletonHolder<Vyk::Simulation>::sInstance = s; }
        ~Current() { dizov::SingletonHolder<Vyk::Simulation>::sInstance = nullptr; }
    } current(&simulation);
    // Crate A dragged 2 m along x in the live world.
    objects->SetSelectedObject(crateA);
    ASSERT_TRUE(objects->MoveSelectedObject(Vec(2, 0, 0)));
    objects->SetSelectedObject(Vyk::kNoMovableObject);
    ASSERT_FLOAT_EQ(At(crateA).x, 22.0f);
    // A recorded frame with crate A alone, at (5, 0.5, 20).
    alignas(8) uint8_t block[8 + Vyk::MovableObjectRestoreable::kRecordBytes] = {};
    Vyk::RecordWriter w(block);
    w.U32(0, 1);
    w.U32(8, uint32_t(crateA >> 32));
    w.U32(12, uint32_t(crateA));
    for (int i = 0; i < 12; ++i) w.F32(16 + 4 * uint32_t(i), i == 0 || i == 4 || i == 8 ? 1.0f : 0.0f);  // unturned
    w.F32(16 + 36, 5.0f);
    w.F32(16 + 40, 0.5f);
    w.F32(16 + 44, 20.0f);
    DataSystem::IRestoreable::RestoreData frame;
    frame.mRestoreDataContainer[0] = {block, uint32_t(sizeof block)};
    frame.mNumRestoreData = 1;

    // A cutscene with characters: a tutorial intro holding the camera.
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(corvalo::tools::scene::Build("scene tutorial_a type=TutorialIntro\n", image, error)) << error;
    Vyk::Scene::SceneManager* scenes = Make<Vyk::Scene::SceneManager>();
    scenes->InitFromImage(image.data(), uint32_t(image.size()));
    Vyk::SetVazScenes(scenes->GetImpl());
    Vyk::User_VOZAdadiRudovid plugin;
    Vyk::gVozAdadiRudovid = &plugin;
    const uint32_t hash = Vyk::Scene::SceneNameHash("tutorial_a");
    scenes->Loader()->Load(hash);
    for (int i = 0; i < 8 && !scenes->Loader()->IsLoaded(hash); ++i) scenes->Loader()->Update();
    const uint32_t handle = scenes->Player()->Create(hash, 0, {}, {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f});

    const struct {
        bool mode, cutscene;
        uint32_t count;
        float aX;  // crate A's x as shown
        const char* what;
    } cases[] = {
        {false, false, 1, 5.0f, "in play: the recorded frame"},
        {true, false, 2, 22.0f, "in the mode: the live objects"},
        {false, true, 2, 20.0f, "in a character cutscene: as loaded"},
        {true, true, 2, 22.0f, "the mode's live objects win over the cutscene"},
    };
    for (const auto& c : cases) {
        if (c.cutscene) plugin.CameraControlConnect(handle);
        ASSERT_EQ(Vyk::NISManager::IsInNISWithCharacter(), c.cutscene) << c.what;
        Vyk::MovableObjectRestoreable restoreable(nullptr);
        restoreable.ReceiveSetMovableObjectsActiveMsg(cMsgSetMovableObjectsActive(c.mode));
        restoreable.Restore(frame, 1.0f);
        ASSERT_EQ(restoreable.GetNumObjects(), c.count) << c.what;
        bool sawA = false, sawB = c.count < 2;
        for (uint32_t i = 0; i < restoreable.GetNumObjects(); ++i) {
            const Vyk::MovableObjectData o = restoreable.GetMovableObject(i);
            if (o.mGUID == crateA) {
                sawA = true;
                EXPECT_FLOAT_EQ(o.mTransform.wAxis.x, c.aX) << c.what;
                EXPECT_FLOAT_EQ(o.mTransform.wAxis.z, 20.0f) << c.what;
            } else if (o.mGUID == crateB) {
                sawB = true;
                EXPECT_FLOAT_EQ(o.mTransform.wAxis.x, 40.0f) << c.what;
            }
        }
        EXPECT_TRUE(sawA && sawB) << c.what;
        if (c.cutscene) plugin.CameraControlDisconnect(handle);
    }
    scenes->Player()->Destroy(handle);
    Vyk::gVozAdadiRudovid = nullptr;
    Vyk::SetVazScenes(nullptr);
    Drop<Vyk::Scene::SceneManager>();
}

}  // namespace
