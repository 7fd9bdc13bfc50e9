#pragma once
// The game module: a level being played. Its load (on the load thread) builds the frame store,
// the simulation and the presentation, the level and the skater, the in-game user interface and
// the root scheduler with the two tasks that drive a frame; its update (main thread) runs that
// scheduler once, which advances the simulation by one 1/60 s step and the presentation by one
// half of a 30 Hz frame.
//
// The tasks wait inside the scheduler by failing: the simulation task until the timer thread has
// cached the next controller sample, the presentation task's first half until the next video
// retrace.

#include <cstdint>

#include "assman/AssetID.h"
#include "code/pres/Presentation.h"
#include "dizov/StopWatch.h"
#include "event/Broadcaster.h"
#include "eventsys/Postrel.h"
#include "interfaces/SkaterInterfaces.h"
#include "scaffold/Accelerometer.h"
#include "scaffold/AppModule.h"
#include "scaffold/Scheduler.h"

class cMsgHUDReady;
class cMenuSys;

namespace DataSystem {
class DataMan;
}
namespace Qe::Jobs {
class JobScheduler;
}
namespace Zadivo {
class PlaybackDataManager;
}

namespace Vyk {

class Simulation;
class SkaterTrace;
namespace Challenge {
class cLocationTeleportDebugMenu;
}
class Presentation;
class IGameUI;
class ISessionMarker;
class GameModule;

enum eGameLoadState : int32_t {
    eGameLoadState_None = 0,
    eGameLoadState_Enter_Loading = 1,
    eGameLoadState_In_Loading = 2,
    eGameLoadState_Exit_Loading = 3,
    eGameLoadState_In_Game = 4,
    eGameLoadState_Cleared = 5,
    eGameLoadState_Enter_Unloading = 6,
    eGameLoadState_In_Unloading = 7,
    eGameLoadState_Exit_Unloading = 8,
};

// One simulation step per call, once the timer thread has a new sample (or a movie plays).
class GameSimulationTask : public ITask {
public:
    GameSimulationTask(Simulation& sim, GameModule* module) : mSim(sim), mGameModule(module) {}
    void OnTask(float seconds, IScheduler* scheduler, uint32_t taskHandle) override;
    bool Failed() override { return mFailed; }
    const char* GetTaskName() override { return "GameSimulationTask"; }

    Simulation& mSim;
    GameModule* mGameModule;
    bool mFailed = false;
};

// Half a presentation frame per call: restore and update on a new retrace, then draw.
class GamePresentationTask : public ITask, public ExternalDebugDraw {
public:
    static constexpr float kFrameSeconds = 1.0f / 30.0f;

    GamePresentationTask(Presentation& pres, DataSystem::DataMan* dataMan) : mPres(pres), mDataMan(dataMan) {}
    void OnTask(float seconds, IScheduler* scheduler, uint32_t taskHandle) override;
    bool Failed() override { return mFailed; }
    const char* GetTaskName() override { return "GamePresentationTask"; }
    void DoDrawing() override {}

    // The retrace count of the last first half: one for every task (a function-level static).
    static uint32_t& LastStage1Retrace();

    Presentation& mPres;
    DataSystem::DataMan* mDataMan;
    bool mDoneP1 = false;
    float mDtOfP2 = 0.0f;
    bool mFailed = false;
};

class GameModule : public AppModule {
public:
    static constexpr float kStepSeconds = 1.0f / 60.0f;
    static constexpr int32_t kUIUpdatesBeforeControls = 60;
    static constexpr int32_t kDefaultLevel = 10;  // what a game info without a level plays
    static constexpr int32_t kJobQueueSize = 128;
    static constexpr float kIgnorePassageOfTime = 0.5f;
    // The intro collection's two text attributes, by key.
    static constexpr uint64_t kIntroMovieKey = 0xE059A00A0EA629E6ull;
    static constexpr uint64_t kIntroCutsceneKey = 0x705A84927BD4123Cull;

    GameModule();
    ~GameModule() override;
    GameModule(const GameModule&) = delete;
    GameModule& operator=(const GameModule&) = delete;

    int32_t GetType() override { return AppModuleType::kGame; }
    void Load() override;
    void Purge() override;
    void GainFocus() override;
    bool LoseFocus() override;
    bool PreUpdate(bool appReady) override;
    void Update() override;
    bool Render(float) override { return true; }
    bool IsThreadSafe() override { return false; }

    bool IsGameLoaded() const { return mGameLoadState == eGameLoadState_In_Game || mGameLoadState == eGameLoadState_Cleared; }
    void SampleInputForSimulation(float seconds);
    void ResetGame(bool full);
    bool LoadCharacter(int32_t character);  // false when the skater did not load
    void LoadSpriteTextures(int32_t level);
    void LoadSpriteAssets(int32_t level);
    void UnloadSprites();
    void DoGameUIUpdate();
    void ReceiveHUDReadyMsg(const cMsgHUDReady& message);

    // The in-game screens. Each opener respects the common gate (no debug menu, no front-end
    // screen or popup up) and the conditions of its screen.
    void ActivatePauseMenu();
    void DeactivatePauseMenu();
    void ActivateMap();
    void DeactivateMap();
    void ActivateWipeoutScreen();
    void DeactivateWipeoutScreen();
    void ActivateReplayEditor();
    void ReplayLoaded();
    bool AllowOwnTheLotInSpecialFlow();
    bool IsInWipeout();
    bool IsDebugMenuActive();
    // The teleport menu over the game, fed the game controller's menu keys; false when a screen,
    // a popup or a cutscene holds the game, or the menus are missing.
    bool OpenDebugMenu();
    bool ShouldShowWaitIcon();
    void RenderMenuSys();
    void PlayLevelIntroMovie();
    void OneOffLoad();
    void OneOffUnload();
    // The pause menu's screen for the current game mode; null in replay mode.
    static const char* PauseMenuScreen();

    // What the last Load could not do: the level or the skater did not load. The game is played
    // anyway (an empty level, or no skater).
    bool LevelLoadFailed() const { return mLevelLoadFailed; }
    bool CharacterLoadFailed() const { return mCharacterLoadFailed; }

    IScheduler* GetRootScheduler() const { return mRootGameScheduler; }
    IGameUI* GetGameUI() const { return mGameUI; }
    ISessionMarker* GetSessionMarker() const { return mSessionMarker; }
    Qe::Jobs::JobScheduler* GetJobScheduler() const { return mJobScheduler; }
    DataSystem::DataMan* GetDataMan() const { return mDataMan; }
    cMenuSys* GetMenuSys() const { return mMenuSys; }
    GameSimulationTask* GetSimulationTask() const { return mGameSimulationTask; }
    // The input queue the skaters' listeners are subscribed on; dispatched before each step.
    GameInputBroadcaster& GetInputBroadcaster() { return mInputBroadcaster; }
    SkaterTrace* GetSkaterTrace() const { return mSkaterTrace; }
    GamePresentationTask* GetPresentationTask() const { return mGamePresTask; }
    const Input::AccelerometerBuffer& GetAccelBuffer() const { return mAccelBuffer; }

    IScheduler* mRootGameScheduler = nullptr;
    IGameUI* mGameUI = nullptr;
    ISessionMarker* mSessionMarker = nullptr;
    void* mSimController = nullptr;
    Qe::Jobs::JobScheduler* mJobScheduler = nullptr;
    DataSystem::DataMan* mDataMan = nullptr;
    Zadivo::PlaybackDataManager* mPlaybackDataManager = nullptr;
    Input::AccelerometerBuffer mAccelBuffer;
    bool mInputUpdate = false;
    bool mLoadProxyWorld = false;
    bool mIsExiting = false;
    bool mAllowPreGameSubmit = false;
    bool mPauseMenuActive = false;
    bool mMapActive = false;
    bool mWipeoutScreenActive = false;
    bool mOneOffLoaded = false;
    bool mShouldShowWaitIcon = false;
    eGameLoadState mGameLoadState = eGameLoadState_None;
    int32_t mGameControllerIndex = 0;
    // The game module that exists (the application runs one at a time); null outside a game.
    static inline GameModule* sRunning = nullptr;
    dizov::StopWatch mMainLoopTimer{zt::core::timer::Stopwatch::UnitsSeconds};
    bool mFirstFrame = true;
    int32_t mNumUIUpdates = 0;
    cMenuSys* mMenuSys = nullptr;
    Challenge::cLocationTeleportDebugMenu* mTeleportMenu = nullptr;  // in the debug category, with the system
    Postrel::SmartHandle mHudReadyHandle;
    assman::cAssetID mSpritesAssetId = assman::kNullAssetID;
    GamePresentationTask* mGamePresTask = nullptr;
    GameSimulationTask* mGameSimulationTask = nullptr;

private:
    // Subscribes each skater's input listener on the game's input queue as the skater comes.
    class SkaterInputSubscriber : public ISkaterObserver {
    public:
        explicit SkaterInputSubscriber(GameInputBroadcaster& port) : mPort(port) {}
        void OnSkaterCreated(const Actor* actor) override;
        void OnSkaterDestroyed(const Actor*) override {}
        void OnLocalSkaterChanged(const Actor*) override {}

    private:
        GameInputBroadcaster& mPort;
    };

    bool ScreenGateOpen();
    static void OpenInGameScreen(const char* screen, bool showCursor);

    Input::AccelerometerElement mAccelStorage[Input::kAccelerometerSamples] = {};
    bool mLevelLoadFailed = false;
    bool mCharacterLoadFailed = false;
    GameInputBroadcaster mInputBroadcaster;
    SkaterInputSubscriber mInputSubscriber{mInputBroadcaster};
    SkaterTrace* mSkaterTrace = nullptr;  // with the host's --trace-skater, from Load to Purge
};

}  // namespace Vyk
