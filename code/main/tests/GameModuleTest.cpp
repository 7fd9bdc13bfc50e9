// The game module driven by hand on the boot disc: its load and purge, the update that runs one
// simulation step and one presentation half, the waits of its two tasks, the input it samples
// and the in-game screens it opens.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "code/audio/AudioSystem.h"
#include "code/fe/FrontEndManager.h"
#include "code/fe/hud2/tests/HUDTestSupport.h"
#include "code/ui/PartyPlayUI.h"
#include "code/screenshot/ScreenshotManager.h"
#include "code/input/InputManager.h"
#include "code/main/Boot.h"
#include "code/main/tests/BootScreenSupport.h"
#include "platform/os/OSTime.h"
#include "platform/pad/PadHost.h"
#include "scaffold/WiiExecutionMan.h"
#include "code/movieplayer/GameMoviePlayer.h"
#include "zt/movie/MoviePlayer2.h"
#include "platform/dvd/DiscHost.h"
#include "tests/support/TestPlatform.h"
#include "tools/movie/MovieWriter.h"
#include "tools/movie/Vp6Encoder.h"
#include "code/pres/Presentation.h"
#include "code/pres/PresentationSingletons.h"
#include "code/sim/NISManager.h"
#include "command/Command.h"
#include "command/CommandManager.h"
#include "code/sim/SessionMarker.h"
#include "code/sim/Simulation.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/StatsBackEnd.h"
#include "dataman/DataMan.h"
#include "jobs/JobScheduler.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/SingletonHolder.h"
#include "platform/vi/VI.h"
#include "scaffold/CallTrace.h"
#include "scaffold/GameModule.h"
#include "scaffold/PauseMan.h"
#include "scaffold/RibbonAssetHelper.h"
#include "AttribSys/runtime/Key.h"
#include "activitymanager/ActivityManager.h"
#include "code/assets/GameAssetManager.h"
#include "code/audio/AudioSingletons.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "eventsys/Postrel.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykovoint/OvoIntegration.h"
#include "platform/os/OSAlarm.h"
#include "platform/nand/NANDHost.h"
#include "code/wii/memcard/GameMemCardMan.h"

namespace {

using boottest::BootScreen;
using dizov::SingletonHolder;

std::mutex sTraceMutex;
std::vector<std::string> sTrace;

void Record(const char* call) {
    std::lock_guard<std::mutex> lock(sTraceMutex);
    sTrace.push_back(call);
}

std::vector<std::string> Trace() {
    std::lock_guard<std::mutex> lock(sTraceMutex);
    return sTrace;
}

Vyk::BE::GameBackEnd* Game() { return Vyk::BE::BackEndManager::Get<Vyk::BE::GameBackEnd>(); }

size_t Count(const std::string& name) {
    const std::vector<std::string> names = Trace();
    return size_t(std::count(names.begin(), names.end(), name));
}

size_t Find(const std::vector<std::string>& names, const std::string& name) {
    return size_t(std::find(names.begin(), names.end(), name) - names.begin());
}

class GameModuleTest : public BootScreen {
protected:
    void SetUp() override {
        BootScreen::SetUp();
        app.ConstructPreStubBootDependencies();
        app.ConstructGameBootDependencies();
        app.InitBoot();
        Vyk::BE::BackEndManager::Initialize();  // the modules, as the application's initialisation builds them
        delete app.mLoadingModule;  // the application-initialisation module is not wanted here
        app.mLoadingModule = nullptr;
        SingletonHolder<Vyk::FE::FrontEndManager>::Create(dizov::kMemCategory_FE);
        SingletonHolder<Vyk::Audio::AudioSystem>::Create(dizov::kMemCategory_System);
        SingletonHolder<Vyk::cSpriteManager>::Create(dizov::kMemCategory_System);
        SingletonHolder<cProgressionManager>::Create(dizov::kMemCategory_System);
        Vyk::BE::GameBackEnd::sGameInfo = Vyk::BE::GameInfo{};
        input = app.GetInputManager();
        {
            std::lock_guard<std::mutex> lock(sTraceMutex);
            sTrace.clear();
        }
        Vyk::SetCallTrace(&Record);
    }
    void TearDown() override {
        Vyk::SetCallTrace(nullptr);
        if (auto* movies = SingletonHolder<Vyk::GameMoviePlayer::GameMoviePlayer>::Get()) movies->StopMovieAndRestoreControl();
        SingletonHolder<Vyk::cSpriteManager>::Destroy();
        SingletonHolder<cProgressionManager>::Destroy();
        app.PurgeApp();
        app.PurgeBoot();
        BootScreen::TearDown();
    }

    // One game update with a controller sample waiting and a new retrace behind it.
    void Tick(Vyk::GameModule& game) {
        input->CacheInput(Vyk::Input::kINPUT_SIM);
        VIWaitForRetrace();
        game.Update();
    }

    // The test disc's level has no spawn point: player 0 comes in as the player UI's spawn
    // command would bring it, so that steps record frames and the presentation has them to show.
    static void SpawnSkater() {
        Vyk::Simulation* sim = SingletonHolder<Vyk::Simulation>::Get();
        ASSERT_NE(sim, nullptr);
        ASSERT_NE(sim->GetCommandManager(), nullptr);
        sim->GetCommandManager()->DoCommand(Vyk::Command(Vyk::kSkaterManagerReceiverID, Vyk::PlayerSpawnData()), true);
    }

    Vyk::Input::InputManager* input = nullptr;
};

TEST_F(GameModuleTest, LoadBuildsTheGameInOrderAndPurgeTakesEveryPieceDownAgain) {
    {
        Vyk::GameModule game;
        EXPECT_EQ(game.GetType(), AppModuleType::kGame);
        EXPECT_FALSE(game.IsThreadSafe());
        ASSERT_NE(game.GetJobScheduler(), nullptr);
        EXPECT_TRUE(game.GetJobScheduler()->IsInitialized());
        EXPECT_FALSE(game.PreUpdate(true)) << "not loaded";
        EXPECT_FALSE(game.IsGameLoaded());

        game.Load();
        EXPECT_EQ(Vyk::BE::GameBackEnd::sGameInfo.gameLevel, 10) << "level 0 plays level 10";
        EXPECT_TRUE(game.IsGameLoaded());
        EXPECT_TRUE(game.PreUpdate(true));
        EXPECT_TRUE(game.mInputUpdate);
        EXPECT_FALSE(game.PreUpdate(false));
        EXPECT_TRUE(game.LevelLoadFailed()) << "the boot disc has no level: the game plays an empty one";
        EXPECT_TRUE(game.mLoadProxyWorld);
        EXPECT_NE(game.GetDataMan(), nullptr);
        EXPECT_NE(game.GetMenuSys(), nullptr);
        EXPECT_NE(game.mSpritesAssetId, assman::kNullAssetID);
        EXPECT_TRUE(SingletonHolder<Vyk::FE::FrontEndManager>::Get()->mIsFEOverlay);
        EXPECT_TRUE(SingletonHolder<Vyk::FE::FrontEndManager>::Get()->mNoChallengeSelected);
        auto* root = dynamic_cast<Vyk::Scheduler<10, 5, 15>*>(game.GetRootScheduler());
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->GetNumNonDeterministicTasks(), 2u);
        EXPECT_EQ(root->GetNumDeterministicTasks(), 0u);
        ASSERT_NE(game.GetSimulationTask(), nullptr);
        ASSERT_NE(game.GetPresentationTask(), nullptr);
        EXPECT_STREQ(game.GetSimulationTask()->GetTaskName(), "GameSimulationTask");
        EXPECT_STREQ(game.GetPresentationTask()->GetTaskName(), "GamePresentationTask");
        ASSERT_NE(game.GetSessionMarker(), nullptr);
        EXPECT_EQ(Vyk::SessionMarker::GetLiveCount(), 2) << "the game module's and the sim world's";
        auto* ui = dynamic_cast<Vyk::PlayerUI*>(game.GetGameUI());
        ASSERT_NE(ui, nullptr);
        EXPECT_EQ(ui->mUseLocationSpawner, 1) << "a full reset spawns at the location";
        EXPECT_EQ(ui->mResetPlayer, 1);
        EXPECT_EQ(ui->GetPlayerIndex(), 0);
        Vyk::Simulation* sim = SingletonHolder<Vyk::Simulation>::Get();
        ASSERT_NE(sim, nullptr);
        EXPECT_TRUE(sim->IsInitialised());
        ASSERT_NE(sim->GetChallenges(), nullptr);
        EXPECT_TRUE(sim->GetChallenges()->IsGameLoaded());
        ASSERT_NE(SingletonHolder<Vyk::Presentation>::Get(), nullptr);
        EXPECT_TRUE(SingletonHolder<Vyk::Presentation>::Get()->IsInitialised());
        EXPECT_TRUE(SingletonHolder<Vyk::Audio::AudioSystem>::Get()->IsInGamePlay());

        const std::vector<std::string> load = Trace();
        const std::vector<std::string> order = {"GameModule::Load", "Simulation::Init", "VykChallengeSystem::GameLoad",
                                                "Presentation::Init", "FrontEndManager::LoadOvo", "cSpriteManager::LoadSpriteTexture",
                                                "cSpriteManager::AddLevelSprites", "AudioSystem::EnterWorld",
                                                "AudioSystem::EnterGamePlay", "PlayerUI::PlayerUI", "PlayerUI::OnReset"};
        size_t at = 0;
        for (const std::string& step : order) {
            const size_t found = size_t(std::find(load.begin() + at, load.end(), step) - load.begin());
            EXPECT_LT(found, load.size()) << step << " in its place";
            at = std::min(found, load.size());
        }

        Vyk::PauseMan* pause = SingletonHolder<Vyk::PauseMan>::Get();
        ASSERT_NE(pause, nullptr);
        const uint32_t depth = pause->GetStackDepth();
        EXPECT_TRUE(game.LoseFocus());
        EXPECT_TRUE(game.mIsExiting);
        EXPECT_EQ(pause->GetStackDepth(), depth + 1);
        EXPECT_TRUE(game.LoseFocus()) << "never refuses";
        EXPECT_EQ(pause->GetStackDepth(), depth + 1) << "only the first call unloads and pauses";

        game.Purge();
        EXPECT_FALSE(game.mLoadProxyWorld);
        EXPECT_EQ(game.GetDataMan(), nullptr);
        EXPECT_EQ(game.GetRootScheduler(), nullptr);
        EXPECT_EQ(game.GetMenuSys(), nullptr);
        EXPECT_EQ(game.mSpritesAssetId, assman::kNullAssetID);
        EXPECT_EQ(SingletonHolder<Vyk::cSpriteManager>::Get()->GetLoadedTextures(), 0);
        EXPECT_EQ(SingletonHolder<Vyk::Simulation>::Get(), nullptr);
        EXPECT_EQ(SingletonHolder<Vyk::Presentation>::Get(), nullptr);
        EXPECT_EQ(SingletonHolder<Vyk::Screenshot::ScreenshotManager>::Get(), nullptr);
        EXPECT_FALSE(SingletonHolder<Vyk::Audio::AudioSystem>::Get()->IsInWorld());
        const std::vector<std::string> purge = Trace();
        EXPECT_LT(Find(purge, "Presentation::Purge"), Find(purge, "Simulation::Purge")) << "presentation first";
        EXPECT_LT(Find(purge, "VykChallengeSystem::GameUnload"), Find(purge, "FrontEndManager::Shutdown"));
    }
    EXPECT_EQ(Vyk::SessionMarker::GetLiveCount(), 0) << "the destructor deletes the marker";
    EXPECT_EQ(Vyk::IGameUI::GetLiveCount(), 0) << "and the user interface";
}

// The load asks for the overlay's root movie and goes on only once the UI binding has it: a binding
// that holds the movie back for 50 ms of console time holds the load as long, and the wait's 10 ms
// sleeps (each followed by a binding update) let it go on within one more.
TEST_F(GameModuleTest, TheLoadWaitsForTheOverlaysRootMovie) {
    Vyk::FE::OvoIntegration* ovo = SingletonHolder<Vyk::FE::OvoIntegration>::Get();
    if (!ovo) ovo = SingletonHolder<Vyk::FE::OvoIntegration>::Create(dizov::kMemCategory_FE);
    ASSERT_NE(ovo, nullptr);
    ovo->HoldRootMovie(true);
    static Vyk::FE::OvoIntegration* sHeld;
    sHeld = ovo;
    OSAlarm release;
    OSCreateAlarm(&release);
    const OSTime start = OSGetTime();
    OSSetAlarm(&release, OSMillisecondsToTicks(50), [](OSAlarm*, OSContext*) { sHeld->HoldRootMovie(false); });
    Vyk::GameModule game;
    game.Load();
    const OSTime took = OSGetTime() - start;
    EXPECT_GE(took, OSMillisecondsToTicks(50));
    EXPECT_LT(took, OSMillisecondsToTicks(80)) << "it goes on once the movie is there";
    EXPECT_STREQ(ovo->GetRootMovieName(), "mainoverlay");
    EXPECT_TRUE(ovo->IsRootMovieReady());
    EXPECT_TRUE(game.IsGameLoaded());
    OSCancelAlarm(&release);
    game.LoseFocus();
    game.Purge();
}

// The HUD's readiness: the overlay movie's script registers the templates, which makes the three
// standing groups ("MainHUDs" and "MoveableObjects" exist as the simulation's own from the start
// and count once made); their loads set mHUDReady and post cMsgHUDReady on the challenge port
// once, which the game module takes as the start of the level's intro. Another group's load posts
// cMsgHUDLoaded instead. The test disc has no overlay movie, so its load goes on without the HUD
// and the test registers as the script would. The purge takes the groups down, and the next
// game's registration makes and reports them again.
TEST_F(GameModuleTest, TheLoadWaitsForTheHUDAndItsReadinessIsPostedOnce) {
    struct HUDMessages {
        int ready = 0, loaded = 0;
        void Ready(const cMsgHUDReady&) { ++ready; }
        void Loaded(const cMsgHUDLoaded&) { ++loaded; }
    };
    Vyk::FE::FrontEndManager* fe = SingletonHolder<Vyk::FE::FrontEndManager>::Get();
    ASSERT_NE(fe, nullptr);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Vyk::GameModule game;
        game.Load();
        EXPECT_FALSE(fe->mHUDReady) << "no overlay movie: nothing registered the templates";
        fe->RegisterScreenTemplates();
        EXPECT_FALSE(fe->mHUDReady) << "the groups' screens are loading";
        EXPECT_EQ(corvalo::test::LoadHUDScreens(*fe->GetHUDManager()), 17u) << "the standing groups' components";
        EXPECT_TRUE(fe->mHUDReady);
        EXPECT_EQ(fe->GetHUDGroupsToLoad(), 3);
        EXPECT_EQ(fe->GetHUDGroupsLoaded(), 3);
        Vyk::HUD::HUDGroup* preloaded = fe->GetHUDManager()->GetGroup("PreloadedHUDElements");
        ASSERT_NE(preloaded, nullptr);
        EXPECT_TRUE(fe->GetHUDManager()->IsGroupActive(preloaded));
        EXPECT_EQ(preloaded->GetHUDCount(), 3u);
        EXPECT_NE(preloaded->GetHUD("OutOfBoundTimerHUD"), nullptr);

        Vyk::Challenge::VykChallengeSystem* challenges = Vyk::Simulation::GetChallengeSystem();
        ASSERT_NE(challenges, nullptr);
        HUDMessages seen;
        Postrel::SmartHandle ready, loaded;
        ready.Set(challenges->EventBroadcaster.AddHandler<cMsgHUDReady, HUDMessages, HUDMessages>(&seen, &HUDMessages::Ready, 0));
        loaded.Set(challenges->EventBroadcaster.AddHandler<cMsgHUDLoaded, HUDMessages, HUDMessages>(&seen, &HUDMessages::Loaded, 0));
        const size_t received = Count("GameModule::ReceiveHUDReadyMsg");
        challenges->EventBroadcaster.Dispatch();
        EXPECT_EQ(seen.ready, 1) << "posted by the load, handled once the port is delivered";
        EXPECT_EQ(Count("GameModule::ReceiveHUDReadyMsg"), received + 1) << "the game module plays the level's intro";

        // A script's group of loaded components: loaded at once, a cMsgHUDLoaded and no second readiness.
        const char* const huds[] = {"CentralHUD"};
        ASSERT_TRUE(fe->GetHUDManager()->CreateGroup("ScriptGroup", huds, 1));
        fe->RegisterScreenTemplates();  // the standing groups exist: nothing more to wait for
        challenges->EventBroadcaster.Dispatch();
        EXPECT_EQ(seen.loaded, 1);
        EXPECT_EQ(seen.ready, 1);
        EXPECT_EQ(fe->GetHUDGroupsToLoad(), 3);
        ready.Release();
        loaded.Release();
        game.LoseFocus();
        game.Purge();
        EXPECT_FALSE(fe->mHUDReady) << "the front end's shutdown";
        EXPECT_EQ(fe->GetHUDManager()->GetGroup("PreloadedHUDElements"), nullptr);
        EXPECT_EQ(fe->GetHUDManager()->GetGroup("ScriptGroup"), nullptr);
        EXPECT_EQ(fe->GetHUDManager()->GetGroup("MainHUDs"), nullptr);
        EXPECT_EQ(fe->GetHUDManager()->GetComponentInfo("CentralHUD")->mLoadState, Vyk::HUD::eHUDLoadState_NotLoaded)
            << "the groups' components unload with them";
    }
    // The front end outside a game makes no HUD groups.
    fe->mIsFEOverlay = false;
    const int32_t toLoad = fe->GetHUDGroupsToLoad();
    fe->RegisterScreenTemplates();
    EXPECT_EQ(fe->GetHUDManager()->GetGroup("PreloadedHUDElements"), nullptr);
    EXPECT_EQ(fe->GetHUDGroupsToLoad(), toLoad);
}

TEST_F(GameModuleTest, OneUpdateRunsOneStepAndOnePresentationHalfButTheFirstRunsNone) {
    Vyk::GameModule game;
    game.Load();
    SpawnSkater();
    Vyk::Simulation* sim = SingletonHolder<Vyk::Simulation>::Get();
    Vyk::Presentation* pres = SingletonHolder<Vyk::Presentation>::Get();
    ASSERT_NE(sim, nullptr);
    ASSERT_NE(pres, nullptr);

    Tick(game);
    EXPECT_EQ(sim->GetGameTick(), 0u) << "the first update only starts the timer";
    EXPECT_EQ(pres->GetStage1Count() + pres->GetStage2Count(), 0u);
    EXPECT_FALSE(game.mFirstFrame);
    EXPECT_TRUE(game.mOneOffLoaded);

    for (uint32_t i = 1; i <= 6; ++i) {
        Tick(game);
        EXPECT_EQ(sim->GetGameTick(), i);
        EXPECT_EQ(pres->GetStage1Count(), (i + 1) / 2) << "halves alternate, the first half first";
        EXPECT_EQ(pres->GetStage2Count(), i / 2);
        EXPECT_FLOAT_EQ(sim->GetLastStepSeconds(), 1.0f / 60.0f);
    }
    EXPECT_EQ(game.mNumUIUpdates, 6);
    game.LoseFocus();
    game.Purge();
}

TEST_F(GameModuleTest, TheTasksWaitForTheirSampleAndRetraceUnlessAMoviePlays) {
    Vyk::GameModule game;
    game.Load();
    SpawnSkater();
    Vyk::Simulation* sim = SingletonHolder<Vyk::Simulation>::Get();
    Vyk::Presentation* pres = SingletonHolder<Vyk::Presentation>::Get();
    Vyk::GameSimulationTask* simTask = game.GetSimulationTask();
    Vyk::GamePresentationTask* presTask = game.GetPresentationTask();
    ASSERT_NE(simTask, nullptr);
    ASSERT_NE(presTask, nullptr);

    // No sample: the simulation task fails and steps nothing; a sample lets it step once.
    input->LastInput(Vyk::Input::kINPUT_SIM);
    simTask->OnTask(0.0f, nullptr, 0);
    EXPECT_TRUE(simTask->Failed());
    EXPECT_EQ(sim->GetGameTick(), 0u);
    input->CacheInput(Vyk::Input::kINPUT_SIM);
    simTask->OnTask(0.0f, nullptr, 0);
    EXPECT_FALSE(simTask->Failed());
    EXPECT_EQ(sim->GetGameTick(), 1u);

    // The first half waits for a retrace it has not yet used.
    VIWaitForRetrace();
    presTask->OnTask(0.02f, nullptr, 0);
    EXPECT_FALSE(presTask->Failed());
    EXPECT_EQ(pres->GetStage1Count(), 1u);
    presTask->OnTask(0.03f, nullptr, 0);
    EXPECT_EQ(pres->GetStage2Count(), 1u);
    EXPECT_FLOAT_EQ(presTask->mDtOfP2, 0.03f);
    presTask->OnTask(0.02f, nullptr, 0);
    EXPECT_TRUE(presTask->Failed()) << "same retrace";
    EXPECT_EQ(pres->GetStage1Count(), 1u);
    VIWaitForRetrace();
    presTask->OnTask(0.02f, nullptr, 0);
    EXPECT_FALSE(presTask->Failed());
    EXPECT_EQ(pres->GetStage1Count(), 2u);

    // A playing movie: the simulation runs without input, the presentation shows only the movie.
    auto* movies = SingletonHolder<Vyk::GameMoviePlayer::GameMoviePlayer>::Get();
    ASSERT_NE(movies, nullptr);
    // A movie of 60 frames on the disc, so that it plays on through the updates below.
    {
        corvalo::tools::movie::MovieLayout movie;
        movie.header.width = 64;
        movie.header.height = 48;
        movie.header.frames = 60;
        for (uint32_t n = 0; n < 60; ++n)
            movie.frames.push_back(corvalo::tools::movie::EncodeVp6KeyFrame(
                corvalo::tools::movie::RgbToYuv(corvalo::tools::movie::MoviePicture("bars", 64, 48, n))));
        const std::vector<uint8_t> bytes = corvalo::tools::movie::WriteMovie(movie);
        corvalo::test::WriteDiscFile("bootdisc/data/movieplayer/data/movie_NTSC_4x3.vp6", bytes);
        platform::dvd::SetDiscRoot(platform::dvd::DiscRoot());  // the file table again, with the movie
    }
    movies->PlayMovie("movie");
    input->LastInput(Vyk::Input::kINPUT_SIM);
    const uint32_t steps = sim->GetGameTick();
    const uint32_t stage1 = pres->GetStage1Count(), stage2 = pres->GetStage2Count();
    const uint32_t uiUpdates = SingletonHolder<Vyk::FE::FrontEndManager>::Get()->GetUpdateCount();
    game.Update();  // the first: timer only
    game.Update();
    // The retrace each movie frame took, as the task keeps it: the clock may move on within an
    // update after its frame (the frame's decode is host work), so the count read here says
    // nothing about the wait.
    const uint32_t firstMovieRetrace = Vyk::GamePresentationTask::LastStage1Retrace();
    game.Update();
    EXPECT_GT(Vyk::GamePresentationTask::LastStage1Retrace(), firstMovieRetrace)
        << "a movie frame a retrace: the next waits for one it has not used";
    // The simulation task runs without a sample, but the movie's pause state holds the game still.
    EXPECT_FALSE(simTask->Failed());
    EXPECT_EQ(sim->GetGameTick(), steps);
    EXPECT_EQ(pres->GetMovieCount(), 2u);
    EXPECT_EQ(pres->GetStage1Count(), stage1);
    EXPECT_EQ(pres->GetStage2Count(), stage2);
    EXPECT_EQ(SingletonHolder<Vyk::FE::FrontEndManager>::Get()->GetUpdateCount(), uiUpdates) << "no UI update under a movie";
    const uint32_t told = movies->GetFMVEndedPosts();
    movies->StopMovieAndRestoreControl();
    EXPECT_EQ(movies->GetFMVEndedPosts(), told + 1) << "the in-game front end tells the presentation the movie ended";
    movies->StopMovieAndRestoreControl();
    EXPECT_EQ(movies->GetFMVEndedPosts(), told + 1) << "only a movie that ran ends";

    // A movie whose file is missing ends at the first Render once its request has failed.
    movies->PlayMovie("nosuchmovie");
    ASSERT_TRUE(movies->IsPlaying());
    ASSERT_TRUE(corvalo::test::WaitUntil([&] { return movies->GetPlayer()->GetFailedRequestsListSize() != 0; },
                                         [] { Qe::Thread::ThreadSleep(1); }));
    ASSERT_EQ(movies->GetPlayer()->GetFailedRequestsListSize(), 1u);
    movies->Render();
    EXPECT_FALSE(movies->IsPlaying());
    EXPECT_EQ(movies->GetFMVEndedPosts(), told + 2);
    game.LoseFocus();
    game.Purge();
}

// The boot's game is held until retrace 420 by the step's own sample: a row cached at retrace
// 420 is held however far the main thread's retrace count has gone on meanwhile (a loaded host
// runs the main loop late), and the first row after it moves the game.
TEST_F(GameModuleTest, TheBootGamesHoldEndsWithTheFirstSampleCachedAfterRetrace420) {
    Vyk::GameModule game;
    game.Load();
    SpawnSkater();
    Vyk::Simulation* sim = SingletonHolder<Vyk::Simulation>::Get();
    Vyk::GameSimulationTask* simTask = game.GetSimulationTask();
    Vyk::FE::FrontEndManager* fe = SingletonHolder<Vyk::FE::FrontEndManager>::Get();
    Vyk::PauseMan* pause = SingletonHolder<Vyk::PauseMan>::Get();
    ASSERT_NE(simTask, nullptr);
    ASSERT_NE(fe, nullptr);
    ASSERT_NE(pause, nullptr);
    ASSERT_TRUE(game.IsGameLoaded());
    ASSERT_LT(VIGetRetraceCount(), 400u);
    // The boot's start posts the save-data check, which wants a flash folder.
    const std::filesystem::path nand = corvalo::test::DiscPath() / "hold-nand";
    std::filesystem::remove_all(nand);
    std::filesystem::create_directories(nand);
    ASSERT_TRUE(platform::nand::Mount(nand.string()));
    Vyk::FE::FrontEndManager::StartGameOnBoot({10, 0});
    fe->Update(16);  // takes the boot's start, which holds the game
    input->LastInput(Vyk::Input::kINPUT_SIM);

    const auto stepWithRowAt = [&](uint32_t retrace) {
        while (VIGetRetraceCount() < retrace) VIWaitForRetrace();
        input->CacheInput(Vyk::Input::kINPUT_SIM);
    };
    stepWithRowAt(400);
    simTask->OnTask(0.0f, nullptr, 0);
    EXPECT_FALSE(simTask->Failed());
    EXPECT_TRUE(pause->IsPaused(Vyk::kPAUSE_FLAG_SIM)) << "held from the first step of the loaded game";
    const uint32_t heldTick = sim->GetGameTick();
    stepWithRowAt(420);
    VIWaitForRetrace();
    VIWaitForRetrace();
    ASSERT_GT(VIGetRetraceCount(), 420u);
    simTask->OnTask(0.0f, nullptr, 0);
    EXPECT_EQ(input->GetInputRetrace(Vyk::Input::kINPUT_SIM), 420u);
    EXPECT_TRUE(pause->IsPaused(Vyk::kPAUSE_FLAG_SIM)) << "the row of retrace 420 is still held";
    EXPECT_EQ(sim->GetGameTick(), heldTick);
    input->CacheInput(Vyk::Input::kINPUT_SIM);
    simTask->OnTask(0.0f, nullptr, 0);
    EXPECT_GT(input->GetInputRetrace(Vyk::Input::kINPUT_SIM), 420u);
    EXPECT_FALSE(pause->IsPaused(Vyk::kPAUSE_FLAG_SIM)) << "the next row lets the game go";
    EXPECT_EQ(sim->GetGameTick(), heldTick + 1);
    game.LoseFocus();
    game.Purge();
    if (Vyk::GameMemCardMan* saves = SingletonHolder<Vyk::GameMemCardMan>::Get()) {
        EXPECT_TRUE(corvalo::test::WaitUntil([&] { return saves->GetPendingCount() == 0; }, [] { Qe::Thread::ThreadSleep(1); }));
    }
    platform::nand::Unmount();
}

TEST_F(GameModuleTest, ALongGapIsPassedWholeButStillStepsOneSixtiethOfASecond) {
    Vyk::GameModule game;
    game.Load();
    SpawnSkater();
    Vyk::Simulation* sim = SingletonHolder<Vyk::Simulation>::Get();
    Vyk::IScheduler* root = game.GetRootScheduler();
    ASSERT_NE(root, nullptr);
    for (int i = 0; i < 2; ++i) {  // a first and a second half, each after 0.7 s
        input->CacheInput(Vyk::Input::kINPUT_SIM);
        VIWaitForRetrace();
        root->Update(0.7f);
    }
    EXPECT_EQ(sim->GetGameTick(), 2u);
    EXPECT_FLOAT_EQ(sim->GetLastStepSeconds(), 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(game.GetPresentationTask()->mDtOfP2, 0.7f) << "the second half gets the whole gap";
    game.LoseFocus();
    game.Purge();
}

TEST_F(GameModuleTest, SamplesArePushedLastToFirstWithTheirShareOfTheStep) {
    Vyk::GameModule game;
    game.Load();
    Vyk::Input::GestureRecognizer* gestures = input->GetGestureRecognizer();
    struct Case {
        uint32_t buffered;
        uint32_t pushed;
    };
    // Player 0's Remote with a buffer the test fills, as the device fills it from the reports.
    struct BufferedRemote : Vyk::Input::cPadDevice {
        int SampleButtons(float*, int, uint8_t) override { return 0; }
        void UpdateActuators() override {}
        int NumActuators() override { return 1; }
        void SetActuator(int, float) override {}
        Vyk::Input::AccelerometerBuffer* GetAccelerometerBufferRaw() override { return &buffer; }
        Vyk::Input::AccelerometerElement storage[Vyk::Input::kAccelerometerSamples] = {};
        Vyk::Input::AccelerometerBuffer buffer{storage, Vyk::Input::kAccelerometerSamples, 0};
    };
    auto* remote = new BufferedRemote;
    Vyk::Input::cPadDevice* devices[] = {remote};
    input->InitWithDevices(devices, 1);
    for (const Case c : {Case{0, 0}, Case{3, 3}, Case{16, 16}, Case{40, 16}}) {
        remote->buffer.mUsed = std::min<uint32_t>(c.buffered, Vyk::Input::kAccelerometerSamples);
        for (uint32_t i = 0; i < remote->buffer.mUsed; ++i) remote->storage[i] = {float(i), 0.0f, 0.0f};
        gestures->Reset();
        game.SampleInputForSimulation(0.1f);
        ASSERT_EQ(gestures->GetPushCount(), c.pushed) << c.buffered;
        for (uint32_t i = 0; i < c.pushed; ++i) {
            EXPECT_EQ(gestures->GetPush(i).sample.x, float(c.pushed - 1 - i)) << "last sample first";
            EXPECT_FLOAT_EQ(gestures->GetPush(i).seconds, 0.1f / float(c.pushed));
        }
    }
    // Paused simulation: nothing is pushed.
    Vyk::PauseMan* pause = SingletonHolder<Vyk::PauseMan>::Get();
    pause->Push(Vyk::kPAUSE_STATE_MENUSYS);
    gestures->Reset();
    game.SampleInputForSimulation(0.1f);
    EXPECT_EQ(gestures->GetPushCount(), 0u);
    pause->Pull(Vyk::kPAUSE_STATE_MENUSYS);
    game.LoseFocus();
    game.Purge();
}

// A Remote with Nunchuk, scripted, through the timer's poll and cache, the simulation task's
// sample and the demo map's actions; its swing reaches the recogniser oldest sample first.
TEST_F(GameModuleTest, AScriptedRemoteWithNunchukGivesTheMapsActionsAndFeedsTheRecogniser) {
    std::string script =
        "0ms 0 connect nunchuk\n"
        "0ms 0 stick 1 0\n"
        "1000ms 0 press b z\n"
        "1500ms 0 acc";
    for (int i = 1; i <= 12; ++i) script += " " + std::to_string(0.25f * float(i)) + " 0 1";
    script += "\n";
    platform::pad::ControllerScript parsed;
    std::string error;
    ASSERT_TRUE(platform::pad::ParseControllerScript(script.c_str(), &parsed, &error)) << error;
    platform::pad::UseScript(std::move(parsed));
    ASSERT_EQ(input->GetInputMapErrors(), 0) << "the boot disc carries the demo map";

    Vyk::GameModule game;
    game.Load();
    SpawnSkater();
    Vyk::Input::GestureRecognizer* gestures = input->GetGestureRecognizer();
    const Vyk::Input::InputVYK* player = app.GetSimInput(0);
    ASSERT_NE(player, nullptr);
    bool pressed = false;
    std::vector<float> swing;  // the x of every sample pushed while the Remote swings
    for (int tick = 0; tick < 105; ++tick) {
        gestures->Reset();
        app.TimerCallback(tick);
        VIWaitForRetrace();
        game.Update();
        pressed = pressed || player->getFeetPressedState();
        for (uint32_t i = 0; i < gestures->GetPushCount(); ++i) {
            const float x = gestures->GetPush(i).sample.x;
            if (x > 0.1f && (swing.empty() || x != swing.back())) swing.push_back(x);
        }
    }
    EXPECT_EQ(player->GetPad()->DeviceType(), WPAD_DEV_FREESTYLE);
    EXPECT_NEAR(player->getNunchuckTurnValue(), 0.85f, 1e-5f) << "stick full right, less the map's dead zone of 0.15";
    EXPECT_TRUE(player->getGrabState()) << "Z held";
    EXPECT_TRUE(player->getFeetHeldState()) << "B held";
    EXPECT_TRUE(pressed) << "B's press showed on one step";
    EXPECT_EQ(input->GetActiveControlScheme(0), Vyk::Input::eControlScheme_WiiRemoteWithNunchuk);
    ASSERT_EQ(swing.size(), 12u);
    for (size_t i = 0; i < swing.size(); ++i) EXPECT_NEAR(swing[i], 0.25f * float(i + 1), 1e-5f) << "in time order";
    game.LoseFocus();
    game.Purge();
}

// The screens the game asks the front end to open, read off the challenge port.
class ScreenLog {
public:
    ScreenLog() {
        Vyk::Challenge::VykChallengeSystem* challenges = Vyk::Simulation::GetChallengeSystem();
        if (challenges)
            mHandle.Set(challenges->EventBroadcaster.AddHandler<cMsgOpenInGameScreen, ScreenLog, ScreenLog>(
                this, &ScreenLog::Receive, 0));
    }
    void Receive(const cMsgOpenInGameScreen& message) {
        screens.push_back(message.fScreenName ? message.fScreenName : "");
        cursors.push_back(message.fShowCursor);
    }
    std::vector<std::string> Take() {
        if (Vyk::Challenge::VykChallengeSystem* challenges = Vyk::Simulation::GetChallengeSystem())
            challenges->EventBroadcaster.Dispatch();
        std::vector<std::string> taken;
        taken.swap(screens);
        return taken;
    }

    std::vector<std::string> screens;
    std::vector<bool> cursors;

private:
    Postrel::SmartHandle mHandle;
};

class GameScreens : public GameModuleTest {
protected:
    void SetUp() override {
        GameModuleTest::SetUp();
        fe = SingletonHolder<Vyk::FE::FrontEndManager>::Get();
        fe->mPauseMenuAllowed = true;
        Vyk::ActivityManager::sMainChallenge = nullptr;
        Vyk::ActivityManager::sCanStartMainChallenge = false;
        Vyk::ActivityManager::sProgressionEnabled = false;
        Vyk::ActivityManager::sSignedUp = 0;
        Vyk::ActivityManager::sStarted = 0;
        Game()->mLoadingNewLevelNIS = Vyk::BE::GameBackEnd::kNoLevelNIS;
        Game()->mReceivedParisSecondCall = false;
        Game()->mLoadingCharacter = false;
        game.Load();
    }
    void TearDown() override {
        StopCutscene();
        game.LoseFocus();
        game.Purge();
        GameModuleTest::TearDown();
    }
    void Mode(Vyk::BE::GameMode mode) { Vyk::BE::GameBackEnd::sGameInfo.gameMode = mode; }
    static Vyk::NISManager* Cutscenes() {
        Vyk::Simulation* sim = SingletonHolder<Vyk::Simulation>::Get();
        return sim ? sim->GetNISManager() : nullptr;
    }
    // Ends a running cutscene as the presentation's completion report does (its pause state goes).
    static void StopCutscene() {
        Vyk::NISManager* nis = Cutscenes();
        if (nis && nis->IsInNIS()) nis->ReceiveNISMgrCompleteMsg(cMsgNISMgrComplete());
    }

    Vyk::GameModule game;
    Vyk::FE::FrontEndManager* fe = nullptr;
};

TEST_F(GameScreens, ThePauseMenuOpensTheScreenOfTheGameModeUnlessSomethingElseIsUp) {
    ScreenLog log;
    int challenge = 0;
    struct Case {
        Vyk::BE::GameMode mode;
        bool mainChallenge;
        const char* screen;  // null: none opens
    };
    const Case cases[] = {
        {Vyk::BE::GM_Career, true, "fe/pausemenu/G50_ChallengePauseMenu"},
        {Vyk::BE::GM_Career, false, "fe/pausemenu/G50A_FreeskatePauseMenu"},
        {Vyk::BE::GM_PartyPlay, false, "fe/pausemenu/G50C_MultiplayerPauseMenu"},
        {Vyk::BE::GM_QuickPlay, false, "fe/pausemenu/G50B_QuickplayPauseMenu"},
        {Vyk::BE::GM_Tutorial, false, "fe/pausemenu/G50D_TutorialPauseMenu"},
        {Vyk::BE::GM_CareerTutorial, false, "fe/pausemenu/G50D_TutorialPauseMenu"},
        {Vyk::BE::GM_Replay, false, nullptr},
    };
    for (const Case& c : cases) {
        Mode(c.mode);
        Vyk::ActivityManager::sMainChallenge = c.mainChallenge ? &challenge : nullptr;
        game.ActivatePauseMenu();
        EXPECT_EQ(log.Take(), c.screen ? std::vector<std::string>{c.screen} : std::vector<std::string>{}) << c.mode;
        if (c.screen) {
            EXPECT_TRUE(log.cursors.back());
        }
        game.DeactivatePauseMenu();
        EXPECT_FALSE(game.mPauseMenuActive);
    }

    // What keeps it shut: a cutscene, a front-end screen or popup, menus not allowed, a wipeout,
    // a character loading.
    Mode(Vyk::BE::GM_QuickPlay);
    Vyk::Presentation* pres = SingletonHolder<Vyk::Presentation>::Get();
    struct Blocker {
        const char* what;
        void (*set)(bool on, Vyk::FE::FrontEndManager* fe, Vyk::Presentation* pres);
    };
    const Blocker blockers[] = {
        {"cutscene", [](bool on, auto*, auto*) {
             if (on)
                 Cutscenes()->RunBasicNIS("nis", Vyk::TRANSITION_TYPE_NONE, true, false, false, true, nullptr, true);
             else
                 StopCutscene();
         }},
        {"screen", [](bool on, auto* f, auto*) { f->mScreenActive = on; }},
        {"popup", [](bool on, auto* f, auto*) { f->mPopupActive = on; }},
        {"not allowed", [](bool on, auto* f, auto*) { f->mPauseMenuAllowed = !on; }},
        {"wipeout", [](bool on, auto*, auto* p) {
             p->SetHasSkaterRecord(true);
             p->GetLocalSkaterRecord()->mWipeoutState = on ? 1 : 0;
         }},
        {"character", [](bool on, auto*, auto*) { Game()->mLoadingCharacter = on; }},
    };
    for (const Blocker& b : blockers) {
        b.set(true, fe, pres);
        game.ActivatePauseMenu();
        EXPECT_TRUE(log.Take().empty()) << b.what;
        EXPECT_FALSE(game.mPauseMenuActive) << b.what;
        b.set(false, fe, pres);
        game.ActivatePauseMenu();
        EXPECT_EQ(log.Take().size(), 1u) << b.what;
        EXPECT_TRUE(game.mPauseMenuActive);
        EXPECT_TRUE(game.mShouldShowWaitIcon);
        game.DeactivatePauseMenu();
        EXPECT_FALSE(game.mShouldShowWaitIcon);
    }
}

TEST_F(GameScreens, TheMapOpensInCareerAndQuickPlayOnlyAndWaitsForTheSecondParisCall) {
    ScreenLog log;
    struct Case {
        Vyk::BE::GameMode mode;
        const char* screen;
    };
    for (const Case c : {Case{Vyk::BE::GM_Career, "fe/career/G51_OwnTheLot"}, Case{Vyk::BE::GM_QuickPlay, "fe/quickplay/G07_QuickplayMap"},
                         Case{Vyk::BE::GM_PartyPlay, nullptr}, Case{Vyk::BE::GM_Tutorial, nullptr}, Case{Vyk::BE::GM_Replay, nullptr}}) {
        Mode(c.mode);
        game.ActivateMap();
        EXPECT_EQ(log.Take(), c.screen ? std::vector<std::string>{c.screen} : std::vector<std::string>{}) << c.mode;
        EXPECT_EQ(game.mMapActive, c.screen != nullptr);
        game.DeactivateMap();
        EXPECT_FALSE(game.mMapActive);
    }

    // Paris in career, before the second call, with the pro challenge reached: held back.
    Mode(Vyk::BE::GM_Career);
    Vyk::BE::GameBackEnd::sGameInfo.gameLevel = Vyk::BE::eLevel_Paris;
    Vyk::ActivityManager::sCanStartMainChallenge = true;
    Vyk::ActivityManager::sProgressionEnabled = true;
    cProgressionManager* progression = SingletonHolder<cProgressionManager>::Get();
    ASSERT_NE(progression, nullptr);
    progression->mParisGamesResult = Attrib::StringToKey("paris_prochallenge01");
    EXPECT_FALSE(game.AllowOwnTheLotInSpecialFlow());
    game.ActivateMap();
    EXPECT_TRUE(log.Take().empty());
    Game()->mReceivedParisSecondCall = true;
    EXPECT_TRUE(game.AllowOwnTheLotInSpecialFlow());
    Game()->mReceivedParisSecondCall = false;
    progression->mParisGamesResult = 1;
    EXPECT_TRUE(game.AllowOwnTheLotInSpecialFlow()) << "another result";
    progression->mParisGamesResult = 0;
}

TEST_F(GameScreens, TheWipeoutScreenAndTheReplayEditor) {
    ScreenLog log;
    game.ActivateWipeoutScreen();
    EXPECT_EQ(log.Take(), std::vector<std::string>{"fe/common/G15_Skeleton"});
    EXPECT_FALSE(log.cursors.back()) << "no cursor";
    EXPECT_TRUE(game.mWipeoutScreenActive);
    Vyk::BE::StatsBackEnd::mHallOfMeatComplete = true;
    game.DeactivateWipeoutScreen();
    EXPECT_FALSE(game.mWipeoutScreenActive);
    EXPECT_FALSE(Vyk::BE::StatsBackEnd::mHallOfMeatComplete);
    EXPECT_EQ(Vyk::Simulation::GetChallengeSystem()->GetHOMCompletions(), 1u);

    Vyk::FE::OvoIntegration* ovo = SingletonHolder<Vyk::FE::OvoIntegration>::Get();
    if (!ovo) ovo = SingletonHolder<Vyk::FE::OvoIntegration>::Create(dizov::kMemCategory_FE);
    Vyk::PauseMan* pause = SingletonHolder<Vyk::PauseMan>::Get();
    Mode(Vyk::BE::GM_Replay);
    pause->Push(Vyk::kPAUSE_STATE_REPLAYLOAD);
    game.ReplayLoaded();
    EXPECT_TRUE(fe->mScreenActive);
    EXPECT_EQ(ovo->GetLastCallIndex(), Vyk::FE::eASCall_OpenInGameFEScreen);
    ASSERT_EQ(ovo->GetLastArgumentCount(), 2u);
    EXPECT_STREQ(ovo->GetLastArgument(0), "fe/replay/ReplayEditor");
    EXPECT_STREQ(ovo->GetLastArgument(1), "1");
    const uint32_t calls = ovo->GetCallCount();
    game.ActivateReplayEditor();
    EXPECT_EQ(ovo->GetCallCount(), calls) << "a screen is up now: the gate holds";
    game.ActivateWipeoutScreen();
    EXPECT_TRUE(log.Take().empty());
    pause->Clear();
}

TEST_F(GameScreens, TheMenusStayClosedForTheFirstSixtyUIUpdates) {
    ScreenLog log;
    Mode(Vyk::BE::GM_QuickPlay);
    Vyk::Input::InputVYK* player = app.GetSimInput(0);
    ASSERT_NE(player, nullptr);
    Vyk::Input::tInputValues values;
    values.mInGamePauseMenu = true;
    player->SetValues(values);
    for (int i = 0; i < Vyk::GameModule::kUIUpdatesBeforeControls; ++i) game.DoGameUIUpdate();
    EXPECT_FALSE(game.mPauseMenuActive);
    EXPECT_TRUE(log.Take().empty());
    game.DoGameUIUpdate();
    EXPECT_TRUE(game.mPauseMenuActive) << "the 61st reads the controls";
    EXPECT_EQ(log.Take(), std::vector<std::string>{"fe/pausemenu/G50B_QuickplayPauseMenu"});
    game.DeactivatePauseMenu();
    values.mInGamePauseMenu = false;
    values.mInGameMap = true;
    player->SetValues(values);
    input->SetControlsTaken(true);
    game.DoGameUIUpdate();
    EXPECT_FALSE(game.mMapActive) << "the movable-objects input has the controls";
    input->SetControlsTaken(false);
    game.DoGameUIUpdate();
    EXPECT_TRUE(game.mMapActive);
    player->SetValues({});
}

TEST_F(GameScreens, ALevelWithoutIntroStartsTheChallengeOrTheCareerObjective) {
    ScreenLog log;
    log.Take();  // the load's own HUD readiness first
    cProgressionManager* progression = SingletonHolder<cProgressionManager>::Get();
    Vyk::Audio::MusicSystem* music = SingletonHolder<Vyk::Audio::MusicSystem>::Get();
    const uint32_t shown = progression->GetObjectivesShown();
    Mode(Vyk::BE::GM_Career);
    game.PlayLevelIntroMovie();
    EXPECT_EQ(progression->GetObjectivesShown(), shown + 1) << "no challenge: the career objective";
    if (music) {
        EXPECT_EQ(music->GetIntroExists(), 0);
    }

    // A challenge key waits while no main challenge may start, then goes (no such challenge in
    // the boot disc's attributes: nothing starts).
    Vyk::BE::GameBackEnd::sGameInfo.challengeKey = 0x1234;
    game.PlayLevelIntroMovie();
    EXPECT_EQ(Vyk::BE::GameBackEnd::sGameInfo.challengeKey, 0x1234u);
    Vyk::ActivityManager::sCanStartMainChallenge = true;
    game.PlayLevelIntroMovie();
    EXPECT_EQ(Vyk::BE::GameBackEnd::sGameInfo.challengeKey, 0u);
    EXPECT_EQ(Vyk::ActivityManager::sStarted, 0u);
    EXPECT_EQ(progression->GetObjectivesShown(), shown + 1);

    // An intro collection the attributes do not have reads empty texts: as without one.
    Game()->mLoadingNewLevelNIS = 0x5555;
    game.PlayLevelIntroMovie();
    EXPECT_FALSE(Cutscenes()->IsInNIS());
    EXPECT_EQ(progression->GetObjectivesShown(), shown + 2);
    cMsgHUDReady ready;
    Vyk::Simulation::GetChallengeSystem()->EventBroadcaster.Post(ready);
    log.Take();  // dispatches the HUD message too
    EXPECT_EQ(progression->GetObjectivesShown(), shown + 3) << "the HUD's readiness plays the intro";
}

TEST_F(GameModuleTest, RibbonFilesAreListedUpToSixtyFourAndAMissingOneIsRetried) {
    cRibbonAssetHelper helper;
    const std::string tooLong(cRibbonAssetHelper::kMaxFileName, 'r');
    EXPECT_EQ(helper.Add(tooLong.c_str()), assman::kNullAssetID);
    const std::string longest(cRibbonAssetHelper::kMaxFileName - 1, 'r');
    EXPECT_NE(helper.Add(longest.c_str()), assman::kNullAssetID);
    EXPECT_EQ(helper.GetNumAssets(), 1u);
    EXPECT_EQ(helper.Add(longest.c_str()), helper.GetAsset(0).mAssetID) << "listed once";
    EXPECT_EQ(helper.GetNumAssets(), 1u);
    for (uint32_t i = 1; i < cRibbonAssetHelper::kMaxAssets; ++i)
        EXPECT_NE(helper.Add(("data\\ribbon" + std::to_string(i) + ".rg2").c_str()), assman::kNullAssetID);
    EXPECT_EQ(helper.Add("data\\ribbon65.rg2"), assman::kNullAssetID) << "the 65th";
    EXPECT_EQ(helper.GetNumAssets(), cRibbonAssetHelper::kMaxAssets);
    helper.UnloadAssets();
    EXPECT_EQ(helper.GetNumAssets(), 0u);

    // Files the disc does not have: skipped, left not loaded, tried again next time.
    helper.Add("data\\content/world/models/none_Textures.rg2");
    helper.Add("data\\content/world/models/none.rg2");
    for (int pass = 0; pass < 2; ++pass) {
        helper.LoadAssets();
        for (uint32_t i = 0; i < helper.GetNumAssets(); ++i) EXPECT_FALSE(helper.GetAsset(i).mLoaded);
        EXPECT_EQ(Vyk::GetGameAssetManager()->GetAssetInfoRefCount(helper.GetAsset(0).mAssetID), 0);
    }
    helper.UnloadAssets();
}

}  // namespace
