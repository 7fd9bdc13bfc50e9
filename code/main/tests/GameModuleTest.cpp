// The game module driven by hand on the boot disc: its load and purge, the update that runs one
// simulation step and one presentation half, the waits of its two tasks, the input it samples
// and the in-game screens it opens.

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "code/audio/AudioSystem.h"
#include "code/fe/FrontEndManager.h"
#include "code/fe/GameUI.h"
#include "code/input/InputManager.h"
#include "code/main/tests/BootScreenSupport.h"
#include "code/movieplayer/GameMoviePlayer.h"
#include "code/pres/Presentation.h"
#include "code/pres/PresentationSingletons.h"
#include "code/sim/Simulation.h"
#include "code/wii/be/BackEndManager.h"
#include "dataman/DataMan.h"
#include "jobs/JobScheduler.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/SingletonHolder.h"
#include "platform/vi/VI.h"
#include "scaffold/CallTrace.h"
#include "scaffold/GameModule.h"
#include "scaffold/PauseMan.h"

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

size_t Count(const std::vector<std::string>& names, const std::string& name) {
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
        delete app.mLoadingModule;  // the application-initialisation module is not wanted here
        app.mLoadingModule = nullptr;
        SingletonHolder<Vyk::FE::FrontEndManager>::Create(dizov::kMemCategory_FE);
        SingletonHolder<Vyk::Audio::AudioSystem>::Create(dizov::kMemCategory_System);
        SingletonHolder<Vyk::cSpriteManager>::Create(dizov::kMemCategory_System);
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
        if (auto* movies = SingletonHolder<Vyk::GameMoviePlayer::GameMoviePlayer>::Get()) movies->Stop();
        SingletonHolder<Vyk::cSpriteManager>::Destroy();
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
        EXPECT_EQ(Vyk::SessionMarker::GetLiveCount(), 1);
        auto* ui = dynamic_cast<Vyk::PlayerUI*>(game.GetGameUI());
        ASSERT_NE(ui, nullptr);
        EXPECT_TRUE(ui->mLastResetFull);
        EXPECT_EQ(ui->mLastResetValue, 0);
        Vyk::Simulation* sim = SingletonHolder<Vyk::Simulation>::Get();
        ASSERT_NE(sim, nullptr);
        EXPECT_TRUE(sim->IsInitialised());
        EXPECT_TRUE(sim->mChallengeSystem.IsGameLoaded());
        ASSERT_NE(SingletonHolder<Vyk::Presentation>::Get(), nullptr);
        EXPECT_TRUE(SingletonHolder<Vyk::Presentation>::Get()->IsInitialised());
        EXPECT_TRUE(SingletonHolder<Vyk::Audio::AudioSystem>::Get()->IsInGamePlay());

        const std::vector<std::string> load = Trace();
        const std::vector<std::string> order = {"GameModule::Load", "Simulation::Init", "VykChallengeSystem::GameLoad",
                                                "Presentation::Init", "FrontEndManager::LoadOvo", "cSpriteManager::LoadTexture",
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
        EXPECT_EQ(SingletonHolder<Vyk::ScreenshotManager>::Get(), nullptr);
        EXPECT_FALSE(SingletonHolder<Vyk::Audio::AudioSystem>::Get()->IsInWorld());
        const std::vector<std::string> purge = Trace();
        EXPECT_LT(Find(purge, "Presentation::Purge"), Find(purge, "Simulation::Purge")) << "presentation first";
        EXPECT_LT(Find(purge, "VykChallengeSystem::GameUnload"), Find(purge, "FrontEndManager::Shutdown"));
    }
    EXPECT_EQ(Vyk::SessionMarker::GetLiveCount(), 0) << "the destructor deletes the marker";
    EXPECT_EQ(Vyk::IGameUI::GetLiveCount(), 0) << "and the user interface";
}

TEST_F(GameModuleTest, OneUpdateRunsOneStepAndOnePresentationHalfButTheFirstRunsNone) {
    Vyk::GameModule game;
    game.Load();
    Vyk::Simulation* sim = SingletonHolder<Vyk::Simulation>::Get();
    Vyk::Presentation* pres = SingletonHolder<Vyk::Presentation>::Get();
    ASSERT_NE(sim, nullptr);
    ASSERT_NE(pres, nullptr);

    Tick(game);
    EXPECT_EQ(sim->GetStepCount(), 0u) << "the first update only starts the timer";
    EXPECT_EQ(pres->GetStage1Count() + pres->GetStage2Count(), 0u);
    EXPECT_FALSE(game.mFirstFrame);
    EXPECT_TRUE(game.mOneOffLoaded);

    for (uint32_t i = 1; i <= 6; ++i) {
        Tick(game);
        EXPECT_EQ(sim->GetStepCount(), i);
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
    EXPECT_EQ(sim->GetStepCount(), 0u);
    input->CacheInput(Vyk::Input::kINPUT_SIM);
    simTask->OnTask(0.0f, nullptr, 0);
    EXPECT_FALSE(simTask->Failed());
    EXPECT_EQ(sim->GetStepCount(), 1u);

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
    movies->Play("movie");
    input->LastInput(Vyk::Input::kINPUT_SIM);
    const uint32_t steps = sim->GetStepCount();
    const uint32_t stage1 = pres->GetStage1Count(), stage2 = pres->GetStage2Count();
    const uint32_t uiUpdates = SingletonHolder<Vyk::FE::FrontEndManager>::Get()->GetUpdateCount();
    game.Update();  // the first: timer only
    game.Update();
    game.Update();
    EXPECT_EQ(sim->GetStepCount(), steps + 2);
    EXPECT_EQ(pres->GetMovieCount(), 2u);
    EXPECT_EQ(pres->GetStage1Count(), stage1);
    EXPECT_EQ(pres->GetStage2Count(), stage2);
    EXPECT_EQ(SingletonHolder<Vyk::FE::FrontEndManager>::Get()->GetUpdateCount(), uiUpdates) << "no UI update under a movie";
    movies->Stop();
    game.LoseFocus();
    game.Purge();
}

TEST_F(GameModuleTest, ALongGapIsPassedWholeButStillStepsOneSixtiethOfASecond) {
    Vyk::GameModule game;
    game.Load();
    Vyk::Simulation* sim = SingletonHolder<Vyk::Simulation>::Get();
    Vyk::IScheduler* root = game.GetRootScheduler();
    ASSERT_NE(root, nullptr);
    for (int i = 0; i < 2; ++i) {  // a first and a second half, each after 0.7 s
        input->CacheInput(Vyk::Input::kINPUT_SIM);
        VIWaitForRetrace();
        root->Update(0.7f);
    }
    EXPECT_EQ(sim->GetStepCount(), 2u);
    EXPECT_DOUBLE_EQ(sim->GetSimulatedSeconds(), 2.0 * double(1.0f / 60.0f));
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
    for (const Case c : {Case{0, 0}, Case{3, 3}, Case{16, 16}, Case{40, 16}}) {
        std::vector<Vyk::Input::AccelerometerElement> samples(c.buffered);
        for (uint32_t i = 0; i < c.buffered; ++i) samples[i] = {float(i), 0.0f, 0.0f};
        input->SetAccelerometerSamples(0, samples.data(), c.buffered);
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

}  // namespace
