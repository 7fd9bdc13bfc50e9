#include "scaffold/GameModule.h"

#include <new>
#include <utility>

#include "Zadivo/PlaybackData.h"
#include "ZadivoFormat/DataBase.h"
#include "code/assets/GameAssetManager.h"
#include "code/assets/SkaterAssetManager.h"
#include "code/audio/AudioSingletons.h"
#include "code/audio/AudioSystem.h"
#include "code/camera/CameraManager.h"
#include "code/fe/FrontEndManager.h"
#include "code/ui/PartyPlayUI.h"
#include "code/screenshot/ScreenshotManager.h"
#include "code/input/GestureFeed.h"
#include "code/input/InputManager.h"
#include "code/main/VykAppMan.h"
#include "code/movieplayer/GameMoviePlayer.h"
#include "code/pres/PresentationSingletons.h"
#include "code/sim/NISManager.h"
#include "code/entity/ActionGraphInputListener.h"
#include "code/entity/Actor.h"
#include "code/entity/SkaterManager.h"
#include "code/sim/SessionMarker.h"
#include "code/sim/Simulation.h"
#include "code/sim/SkaterTrace.h"
#include "code/wii/challenge/LocationTeleportDebugMenu.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/LogBookBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/be/ReplayBackEnd.h"
#include "code/wii/be/StatsBackEnd.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "code/wii/memcard/GameMemCardMan.h"
#include "AttribSys/runtime/Class.h"
#include "AttribSys/runtime/Database.h"
#include "AttribSys/runtime/Key.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "activitymanager/ActivityManager.h"
#include "vykovoint/OvoIntegration.h"
#include "dataman/DataMan.h"
#include "dataman/DataSys.h"
#include "locations/LocationManager.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "event/Broadcaster.h"
#include "jobs/JobScheduler.h"
#include "jobs/JobTypes.h"
#include "menusys/cMenuSys.h"
#include "platform/vi/VI.h"
#include "scaffold/CallTrace.h"
#include "scaffold/PauseMan.h"
#include "scaffold/RibbonAssetHelper.h"
#include "thread/ThreadTypes.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykrender/FontManager.h"
#include "vykrender/MenuDrawVyk.h"
#include "platform/os/OSReport.h"
#include "ztcore/Stdc.h"

namespace Vyk {

namespace {

using dizov::SingletonHolder;

constexpr const char* kCACPresetSchema = "preset5";  // what character 0 plays
constexpr const char* kRibbonTextures = "data\\content/world/models/visual_treatments_wii_Textures.rg2";
constexpr const char* kRibbonModels = "data\\content/world/models/visual_treatments_wii.rg2";
// The debug menus' text: one line of the debug font, in pixels of their 640 x 480 layout.
constexpr float kDebugMenuLineHeight = 16.0f;
// How far down the menus' area starts: below the HUD's top band (the comment panel reaches y 74),
// which the front end draws over the menus.
constexpr int kDebugMenuYOffset = 24;

// The scale at which `font` draws a line `height` pixels high. A font's scale is a text height in
// its own units (the front end's fields pass their height as it), so the menus' default, 0.85,
// would draw the debug font about a pixel high; a font without lines keeps that default.
tMenuVector2 MenuFontScale(const FontFace::IFont* font, float height, tMenuVector2 fallback) {
    const float line = font ? font->GetLineHeight() : 0.0f;
    if (!(line > 0.0f)) return fallback;
    return {height / line, height / line};
}

// Objects of the module live in a category with a tag; null when memory is short.
template <typename T, typename... Args> T* NewIn(dizov::MemCategoryID category, const char* tag, Args&&... args) {
    void* block = ::operator new[](sizeof(T), category, tag, 0, alignof(T) > 16 ? unsigned(alignof(T)) : 16u, 0);
    return block ? new (block) T(std::forward<Args>(args)...) : nullptr;
}

bool MoviePlays() { return GameMoviePlayer::IsMoviePlaying(); }

PauseMan* ThePauseMan() { return SingletonHolder<PauseMan>::Get(); }

Input::InputManager* TheInputManager() { return SingletonHolder<Input::InputManager>::Get(); }

BE::GameInfo& TheGameInfo() { return BE::GameBackEnd::sGameInfo; }

Challenge::VykChallengeSystem* TheChallengeSystem() { return Simulation::GetChallengeSystem(); }

// One try of a task's wait. The scheduler calls a failed task again at once; sleeping a
// millisecond between tries keeps the wait from holding the processor (and, on the host's
// virtual clock, lets time reach the next tick or retrace).
void WaitPass() { Qe::Thread::ThreadSleep(1); }

}  // namespace

// ---- the two tasks ----

void GameSimulationTask::OnTask(float, IScheduler*, uint32_t) {
    const bool sample = VYKApp && VYKApp->LastInput(Input::kINPUT_SIM);
    if (!sample && !MoviePlays()) {
        // Called again at once: the main thread waits here for the timer thread's next sample,
        // giving the processor up for a moment on each try.
        mFailed = true;
        WaitPass();
        return;
    }
    mFailed = false;
    if (sample) {
        Input::InputManager* input = TheInputManager();
        if (FE::FrontEndManager* fe = SingletonHolder<FE::FrontEndManager>::Get(); fe && input)
            fe->HoldBootGame(input->GetInputRetrace(Input::kINPUT_SIM));
    }
    if (mGameModule) mGameModule->SampleInputForSimulation(GameModule::kStepSeconds);
    if (CameraManager* cameras = SingletonHolder<CameraManager>::Get()) cameras->UpdateDebugCamera();
    mSim.Simulate(GameModule::kStepSeconds);
    if (SkaterTrace* trace = mGameModule ? mGameModule->GetSkaterTrace() : nullptr) trace->Step();
}

uint32_t& GamePresentationTask::LastStage1Retrace() {
    static uint32_t sLastRetrace = 0;
    return sLastRetrace;
}

void GamePresentationTask::OnTask(float seconds, IScheduler*, uint32_t) {
    // A movie restores nothing, so it plays before the simulation has recorded a frame: the
    // level's intro starts on the first step's messages, and a game held before its first
    // recorded step (the host's boot game) would otherwise never show it.
    if (MoviePlays()) {
        // A movie frame a retrace: nothing else holds the update while a movie plays (the
        // simulation task does not wait for samples then), and a host whose presentation returns
        // at once would otherwise run the movie's updates without letting console time pass.
        const uint32_t retrace = VIGetRetraceCount();
        if (retrace == LastStage1Retrace()) {
            mFailed = true;
            WaitPass();
            return;
        }
        mFailed = false;
        LastStage1Retrace() = retrace;
        mDoneP1 = false;
        mPres.Presentation_Movie(kFrameSeconds);
        return;
    }
    if (!mDataMan || !mDataMan->IsRestoreAllowed()) {
        mFailed = false;
        return;
    }
    if (!mDoneP1) {
        const uint32_t retrace = VIGetRetraceCount();
        if (retrace == LastStage1Retrace()) {
            mFailed = true;  // wait for the next retrace
            WaitPass();
            return;
        }
        mFailed = false;
        LastStage1Retrace() = retrace;
        mPres.Presentation_Stage1(kFrameSeconds);
        mDoneP1 = true;
        return;
    }
    mFailed = false;
    mPres.Presentation_Stage2(seconds);
    mDoneP1 = false;
    mDtOfP2 = seconds;
}

// ---- the module ----

GameModule::GameModule() {
    sRunning = this;
    mAccelBuffer.mBuffer = mAccelStorage;
    mAccelBuffer.mSize = Input::kAccelerometerSamples;
    mAccelBuffer.mUsed = 0;
    Qe::Allocator::ICoreAllocator* jobs = dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_JobManager);
    Qe::Jobs::SetAllocator(jobs);
    void* block = jobs ? jobs->Alloc(sizeof(Qe::Jobs::JobScheduler), "Qe::Jobs::JobScheduler", 0, 16, 0) : nullptr;
    if (block) {
        mJobScheduler = new (block) Qe::Jobs::JobScheduler();
        mJobScheduler->SetProfiling(false);
        // No worker and neither calling-thread flag: nothing the game starts submits a job.
        mJobScheduler->Initialize(kJobQueueSize, kJobQueueSize);
    }
}

GameModule::~GameModule() {
    if (sRunning == this) sRunning = nullptr;
    if (Input::InputManager* input = TheInputManager()) input->StopAllPhysicalRumble();
    dizov::Delete(mGameUI);
    mGameUI = nullptr;
    if (mJobScheduler) {
        mJobScheduler->Destroy();
        mJobScheduler->~JobScheduler();
        if (Qe::Allocator::ICoreAllocator* jobs = Qe::Jobs::GetAllocator()) jobs->Free(mJobScheduler);
        mJobScheduler = nullptr;
    }
    dizov::Delete(mSessionMarker);
    mSessionMarker = nullptr;
}

void GameModule::Load() {
    using namespace dizov;
    CallTrace("GameModule::Load");
    BE::GameInfo& info = TheGameInfo();
    SimThreadBroadcaster* simBroadcaster = SingletonHolder<SimThreadBroadcaster>::Get();
    PresThreadBroadcaster* presBroadcaster = SingletonHolder<PresThreadBroadcaster>::Get();

    // 1. The animation databases.
    mGameLoadState = eGameLoadState_None;
    mLevelLoadFailed = false;
    mCharacterLoadFailed = false;
    Zadivo::DataBaseManager::Get();

    // 2. The frame store: no job scheduler, no compression, no cache.
    DataSystem::DataSys_SetCoreAllocator(XAllocator::Instance()->GetCoreAllocator(kMemCategory_DataMan));
    DataSystem::DataManInitialization init;
    init.jobscheduler = nullptr;
    init.memCpyJobEntryPoint = nullptr;
    init.pMetrics = nullptr;
    init.compressionallowed = DataSystem::kDataManCompressionAllowed_false;
    init.cacheallowed = DataSystem::kDataManCacheAllowed_false;
    init.numproviders = 6;
    init.RAMremaining = -1;
    init.numframes = 2700;
    init.desiredsize = 0x200000;
    init.numcacheframes = 8;
    init.desiredcachesize = 0x5000;
    init.tempbufsize = 0x2000;
    init.pinratio = 0.85f;
    mDataMan = NewIn<DataSystem::DataMan>(kMemCategory_SystemMEM2, "DataMan", init);
    if (mDataMan) mDataMan->Ready();

    // 3. Playback data by name.
    mPlaybackDataManager = NewIn<Zadivo::PlaybackDataManager>(kMemCategory_Anim, "PlaybackDataManager");

    // 4. The simulation.
    Simulation* sim = SingletonHolder<Simulation>::Create(kMemCategory_System);
    if (sim) sim->Init(mDataMan, mPlaybackDataManager, kStepSeconds, simBroadcaster, presBroadcaster);
    if (Challenge::VykChallengeSystem* challenges = TheChallengeSystem()) challenges->GameLoad();
    if (SkaterManager* skaters = sim ? sim->GetSkaterManager() : nullptr) skaters->Attach(&mInputSubscriber);
    if (sim && SkaterTrace::IsOn()) {
        mSkaterTrace = NewIn<SkaterTrace>(kMemCategory_System, "SkaterTrace");
        if (mSkaterTrace) mSkaterTrace->Begin(*sim);
    }

    // 5. The presentation and its task.
    SingletonHolder<Screenshot::ScreenshotManager>::Create(kMemCategory_System);
    Presentation* pres = SingletonHolder<Presentation>::Create(kMemCategory_System);
    if (pres) {
        mGamePresTask = NewIn<GamePresentationTask>(kMemCategory_System, "GamePresentationTask", *pres, mDataMan);
        pres->Init(mDataMan, mPlaybackDataManager, kStepSeconds, presBroadcaster, simBroadcaster, mGamePresTask);
    }

    // 6. The front end runs as an overlay of the game.
    if (FE::FrontEndManager* fe = SingletonHolder<FE::FrontEndManager>::Get()) {
        fe->mIsFEOverlay = true;
        fe->LoadOvo();  // until the overlay's HUD has loaded
    }

    // 7. Message handlers.
    if (cProgressionManager* progression = SingletonHolder<cProgressionManager>::Get()) progression->InitHandlers();
    if (Challenge::VykChallengeSystem* challenges = TheChallengeSystem())
        mHudReadyHandle.Set(challenges->EventBroadcaster.AddHandler<cMsgHUDReady, GameModule, GameModule>(
            this, &GameModule::ReceiveHUDReadyMsg, 0));
    if (EndgameManager* endgame = SingletonHolder<EndgameManager>::Get()) endgame->InitHandlers();
    if (Audio::VykSpeechSystem* speech = SingletonHolder<Audio::VykSpeechSystem>::Get()) speech->InitHandlers();

    // 8. The debug menus.
    mLoadProxyWorld = true;
    mMenuSys = NewIn<cMenuSys>(kMemCategory_Debug, "cMenuSys");
    if (mMenuSys) {
        Render::cFontManager* fonts = SingletonHolder<Render::cFontManager>::Get();
        mMenuSys->Font = fonts ? fonts->GetDebugFont() : nullptr;
        mMenuSys->FontScale = MenuFontScale(mMenuSys->Font, kDebugMenuLineHeight, mMenuSys->FontScale);
        mMenuSys->MenuYOffset = kDebugMenuYOffset;
        mMenuSys->Renderer = VYKApp ? VYKApp->mMenuRenderer : nullptr;
        mMenuSys->BoxTexture = -1;
        mMenuSys->DisplayWidth = 640;
        mMenuSys->DisplayHeight = 480;
        mMenuSys->PauseManager = ThePauseMan();
        if (VYKApp && VYKApp->mMenuRenderer) VYKApp->mMenuRenderer->SetFont(mMenuSys->Font);
    }
    mTeleportMenu = NewIn<Challenge::cLocationTeleportDebugMenu>(kMemCategory_Debug, "cLocationTeleportDebugMenu");

    // 9. The root scheduler: the simulation task, then the presentation task, both every update.
    mRootGameScheduler = NewIn<Scheduler<10, 5, 15>>(kMemCategory_System, "RootGameScheduler");
    if (sim) mGameSimulationTask = NewIn<GameSimulationTask>(kMemCategory_System, "GameSimulationTask", *sim, this);
    if (mRootGameScheduler) {
        if (mGameSimulationTask) mRootGameScheduler->AddTask(mGameSimulationTask, DELETE_ON_REMOVE, 0.0f);
        if (mGamePresTask) mRootGameScheduler->AddTask(mGamePresTask, DELETE_ON_REMOVE, 0.0f);
        mRootGameScheduler->SetSecondsBeforeIgnorePassageOfTime(kIgnorePassageOfTime);
    }

    // 10. The level.
    if (info.gameLevel == 0) info.gameLevel = kDefaultLevel;
    LoadSpriteTextures(info.gameLevel);
    cGameAssetManager* assets = GetGameAssetManager();
    if (!assets || !assets->SyncLoadLevel(BE::GameBackEnd::GetLevelName(info.gameLevel))) {
        mLevelLoadFailed = true;
        OSReport("GameModule: level %d did not load; playing what loaded\n", int(info.gameLevel));
    }
    LoadSpriteAssets(info.gameLevel);

    // 11. The skater.
    // In party play the game info's character is player 0's (the players back end keeps no other).
    if (!LoadCharacter(info.character)) {
        mCharacterLoadFailed = true;
        OSReport("GameModule: the skater did not load; playing without one\n");
    }

    // 12. Effects and audio.
    if (ParticlePresentation* particles = SingletonHolder<ParticlePresentation>::Get()) particles->Init();
    if (FlashPresentation* flash = SingletonHolder<FlashPresentation>::Get()) flash->Init();
    if (Audio::AudioSystem* audio = SingletonHolder<Audio::AudioSystem>::Get()) {
        audio->EnterWorld();
        audio->EnterGamePlay();
    }

    // 13. In game.
    mGameLoadState = eGameLoadState_In_Game;
    if (BE::GameBackEnd* game = BE::BackEndManager::Get<BE::GameBackEnd>()) game->mGameState = BE::eGameState_None;
    if (BE::MovableBackEnd* movables = BE::BackEndManager::Get<BE::MovableBackEnd>()) movables->OnLevelStart();
    ResetGame(true);
}

bool GameModule::LoadCharacter(int32_t character) {
    cSkaterAssetManager* skater = SingletonHolder<cSkaterAssetManager>::Get();
    if (!skater) return false;
    if (character == 0)
        skater->LoadCACSchemaFromFile(kCACPresetSchema);
    else
        skater->LoadSchemaFromCharacter(BE::eCharacter(character), false);
    return skater->WaitUntilAssetsLoaded();
}

void GameModule::LoadSpriteTextures(int32_t level) {
    cSpriteManager* sprites = SingletonHolder<cSpriteManager>::Get();
    if (!sprites) return;
    char name[96];
    const int n = zt::core::stdc::Snprintf(name, sizeof(name), "%s_sprites.rg2", BE::GameBackEnd::GetLevelName(level));
    mSpritesAssetId = assman::kNullAssetID;
    if (n < 0 || size_t(n) >= sizeof(name)) return;  // a name that does not fit loads nothing
    sprites->LoadSpriteTexture(name, &mSpritesAssetId);
}

void GameModule::LoadSpriteAssets(int32_t level) {
    if (cSpriteManager* sprites = SingletonHolder<cSpriteManager>::Get()) sprites->AddLevelSprites(level);
}

void GameModule::UnloadSprites() {
    cSpriteManager* sprites = SingletonHolder<cSpriteManager>::Get();
    if (mSpritesAssetId != assman::kNullAssetID) {
        if (sprites) sprites->UnloadSpriteTexture(mSpritesAssetId);
        mSpritesAssetId = assman::kNullAssetID;
    }
    if (sprites) sprites->Clear();
}

void GameModule::ResetGame(bool full) {
    const BE::GameInfo& info = TheGameInfo();
    if (FE::FrontEndManager* fe = SingletonHolder<FE::FrontEndManager>::Get()) {
        fe->mNoChallengeSelected = info.challengeKey == 0;
        fe->mInGameFlagA = false;
        fe->mInGameFlagB = false;
    }
    mPauseMenuActive = false;
    mMapActive = false;
    mWipeoutScreenActive = false;
    if (PauseMan* pause = ThePauseMan()) pause->Clear();

    const bool party = info.gameMode == BE::GM_PartyPlay;
    if (full) {
        dizov::Delete(mSessionMarker);
        mSessionMarker = party ? nullptr : NewIn<SessionMarker>(dizov::kMemCategory_System, "SessionMarker");
    }
    int32_t remembered = 0;
    if (!full && mGameUI) remembered = mGameUI->GetPlayerIndex();
    dizov::Delete(mGameUI);
    mGameUI = nullptr;

    Simulation* sim = SingletonHolder<Simulation>::Get();
    CommandManager* commands = sim ? sim->GetCommandManager() : nullptr;
    cLocationManager* locations = sim ? sim->GetLocationManager() : nullptr;
    if (party)
        mGameUI = NewIn<PartyPlayUI>(dizov::kMemCategory_System, "PartyPlayUI", commands, locations);
    else
        mGameUI = NewIn<PlayerUI>(dizov::kMemCategory_System, "PlayerUI", 0, 0, commands, locations, mSessionMarker);
    if (mGameUI) mGameUI->OnReset(full, remembered);
}

void GameModule::GainFocus() {
    if (Presentation* pres = SingletonHolder<Presentation>::Get()) pres->GainFocus();
}

bool GameModule::LoseFocus() {
    if (!mIsExiting) {
        mIsExiting = true;
        if (cGameAssetManager* assets = GetGameAssetManager()) assets->SyncUnloadLevel();
        if (PauseMan* pause = ThePauseMan()) pause->Push(kPAUSE_STATE_GAMELOAD);
    }
    return true;
}

bool GameModule::PreUpdate(bool appReady) {
    mInputUpdate = appReady;
    return appReady && mGameLoadState == eGameLoadState_In_Game;
}

void GameModule::Update() {
    if (mFirstFrame) {
        mMainLoopTimer.Reset();
        mMainLoopTimer.Start();
        mFirstFrame = false;
        if (TheGameInfo().gameMode == BE::GM_Replay) {
            if (GameMemCardMan* saves = SingletonHolder<GameMemCardMan>::Get()) {
                const BE::ReplayBackEnd* replays = BE::BackEndManager::Get<BE::ReplayBackEnd>();
                saves->LoadReplayFrameData(replays ? replays->currentReplayNumber.load() : 0);
            }
            if (PauseMan* pause = ThePauseMan()) pause->Push(kPAUSE_STATE_REPLAYLOAD);
        }
    } else {
        if (!MoviePlays()) DoGameUIUpdate();
        const float seconds = mMainLoopTimer.GetElapsedTimeFloat();
        mMainLoopTimer.Reset();
        mMainLoopTimer.Start();
        if (mRootGameScheduler) mRootGameScheduler->Update(seconds);
    }
    if (!mOneOffLoaded) {
        OneOffLoad();
        mOneOffLoaded = true;
    }
}

void GameModule::DoGameUIUpdate() {
    if (FE::FrontEndManager* fe = SingletonHolder<FE::FrontEndManager>::Get()) fe->Update(16);
    if (mNumUIUpdates < kUIUpdatesBeforeControls) {
        ++mNumUIUpdates;
    } else {
        Input::InputManager* input = TheInputManager();
        if (IsDebugMenuActive()) {
            // The menus take the keys until they close; nothing else opens meanwhile.
            mMenuSys->update();
        } else if (!(input && input->AreControlsTaken())) {
            Input::InputVYK* player = VYKApp ? VYKApp->GetSimInput(0) : nullptr;
            GameModule* active = AppMan::sTheAppMan ? dynamic_cast<GameModule*>(AppMan::sTheAppMan->mActiveModule) : nullptr;
            if (!active) active = this;
            if (player && player->State(Input::kIS_DebugMenu))
                active->OpenDebugMenu();
            else if (player && player->getInGamePauseMenuState())
                active->ActivatePauseMenu();
            else if (player && player->getInGameMapState())
                active->ActivateMap();
        }
    }
    if (mGameUI) {
        mGameUI->Update();
        mGameControllerIndex = mGameUI->GetControllerIndex();
    }
}

namespace {

// Where a step's gestures go: the game's input queue, as patterns of the game's controller.
struct PatternPost {
    GameInputBroadcaster* port;
    const Input::InputVYK* input;
    int32_t index;
};

void PostGesturePattern(void* ctx, lm_Buttonless id) {
    const PatternPost& post = *static_cast<const PatternPost*>(ctx);
    const Recognizer::Pattern::Record* pattern = Input::GesturePattern(id);
    if (!pattern) return;
    cMsgInputPattern message(post.input, Recognizer::Pattern::Match{pattern, 1.0f, 0u}, post.index);
    post.port->Post(message);
}

}  // namespace

void GameModule::SampleInputForSimulation(float seconds) {
    Input::InputManager* input = TheInputManager();
    if (input) input->UpdateFromInput();
    PauseMan* pause = ThePauseMan();
    if (pause && pause->IsPaused(kPAUSE_FLAG_SIM)) return;
    if (input) {
        input->UpdateRumble();
        mAccelBuffer.mBuffer = mAccelStorage;
        mAccelBuffer.mSize = Input::kAccelerometerSamples;
        const uint32_t count = input->GetAccelerometerBuffer(mGameControllerIndex, &mAccelBuffer);
        // Every sample since the last step, oldest first; the gestures they finish become
        // patterns on the input queue.
        PatternPost post{&mInputBroadcaster, input->GetInputRecord(Input::kINPUT_SIM, mGameControllerIndex),
                         mGameControllerIndex};
        Input::FeedGestureSamples(*input->GetGestureRecognizer(), mAccelStorage, count, seconds, &PostGesturePattern,
                                  &post);
    }
    // The skaters' input events and patterns, this step's among them, before the step whose
    // listeners read them.
    mInputBroadcaster.Dispatch();
}

void GameModule::SkaterInputSubscriber::OnSkaterCreated(const Actor* actor) {
    if (Skater::ActionGraphInputListener* listener = actor ? actor->GetOwnInputListener() : nullptr)
        listener->SubscribeInput(mPort);
}

void GameModule::ReceiveHUDReadyMsg(const cMsgHUDReady&) {
    CallTrace("GameModule::ReceiveHUDReadyMsg");
    OSReport("GameModule: ReceiveHUDReadyMsg: the HUD is ready\n");
    PlayLevelIntroMovie();
}

// ---- the in-game screens ----

void GameModule::OpenInGameScreen(const char* screen, bool showCursor) {
    Challenge::VykChallengeSystem* challenges = TheChallengeSystem();
    if (!challenges) return;
    cMsgOpenInGameScreen message(screen, showCursor);
    challenges->EventBroadcaster.Post(message);  // under the broadcaster's mutex, into queue 4
}

bool GameModule::IsDebugMenuActive() { return mMenuSys && mMenuSys->getActiveMenu() && mMenuSys->isActive(); }

bool GameModule::ScreenGateOpen() {
    if (IsDebugMenuActive()) return false;
    FE::FrontEndManager* fe = SingletonHolder<FE::FrontEndManager>::Get();
    return !(fe && (fe->mScreenActive || fe->mPopupActive));
}

bool GameModule::IsInWipeout() {
    Presentation* pres = SingletonHolder<Presentation>::Get();
    PresSkaterRecord* skater = pres ? pres->GetLocalSkaterRecord() : nullptr;
    return skater && skater->mWipeoutState != 0;
}

namespace {

// What every menu opener asks besides the gate: no cutscene, menus allowed by the front end and
// the end-game manager, no wipeout.
NISManager* TheNISManager() {
    Simulation* sim = SingletonHolder<Simulation>::Get();
    return sim ? sim->GetNISManager() : nullptr;
}

bool MenusAllowed() {
    if (NISManager* nis = TheNISManager(); nis && nis->IsInNIS()) return false;
    FE::FrontEndManager* fe = SingletonHolder<FE::FrontEndManager>::Get();
    if (!fe || !fe->mPauseMenuAllowed) return false;
    EndgameManager* endgame = SingletonHolder<EndgameManager>::Get();
    return !endgame || endgame->IsMenuAllowed();
}

void StopPhysicalRumble() {
    if (Input::InputManager* input = TheInputManager()) input->StopAllPhysicalRumble();
}

}  // namespace

bool GameModule::OpenDebugMenu() {
    if (!mMenuSys || !mTeleportMenu || IsDebugMenuActive() || !ScreenGateOpen()) return false;
    if (NISManager* nis = TheNISManager(); nis && nis->IsInNIS()) return false;
    Simulation* sim = SingletonHolder<Simulation>::Get();
    cLocationManager* locations = sim ? sim->GetLocationManager() : nullptr;
    if (!locations) return false;
    // Menus hidden by their own answer come back as they were.
    if (mMenuSys->MenuDepth > 0) {
        mMenuSys->show();
        return mMenuSys->isActive();
    }
    mTeleportMenu->SetTargets(locations, sim->GetBroadcaster());
    mTeleportMenu->Refresh(*locations);
    Input::InputManager* input = TheInputManager();
    mMenuSys->clearInputs();
    mMenuSys->setInput(0, input ? input->GetMenuInput(Input::kINPUT_SIM, 0) : nullptr);
    if (!mMenuSys->push(mTeleportMenu)) return false;
    OSReport("GameModule: debug menu \"%s\" opens with %d locations\n", Challenge::cLocationTeleportDebugMenu::kTitle,
             mTeleportMenu->GetNumLocations());
    return true;
}

const char* GameModule::PauseMenuScreen() {
    switch (TheGameInfo().gameMode) {
    case BE::GM_Career:
        return ActivityManager::GetMainChallenge() ? "fe/pausemenu/G50_ChallengePauseMenu" : "fe/pausemenu/G50A_FreeskatePauseMenu";
    case BE::GM_PartyPlay: return "fe/pausemenu/G50C_MultiplayerPauseMenu";
    case BE::GM_QuickPlay: return "fe/pausemenu/G50B_QuickplayPauseMenu";
    case BE::GM_Tutorial:
    case BE::GM_CareerTutorial: return "fe/pausemenu/G50D_TutorialPauseMenu";
    default: return nullptr;
    }
}

void GameModule::ActivatePauseMenu() {
    const BE::GameBackEnd* game = BE::BackEndManager::Get<BE::GameBackEnd>();
    if (!ScreenGateOpen() || !MenusAllowed() || IsInWipeout() || (game && game->mLoadingCharacter)) return;
    StopPhysicalRumble();
    mPauseMenuActive = true;
    mShouldShowWaitIcon = true;
    if (const char* screen = PauseMenuScreen()) OpenInGameScreen(screen, true);
}

void GameModule::DeactivatePauseMenu() {
    if (!mPauseMenuActive) return;
    if (FE::FrontEndManager* fe = SingletonHolder<FE::FrontEndManager>::Get()) fe->CloseScreenInGame();
    mPauseMenuActive = false;
    mShouldShowWaitIcon = false;
}

void GameModule::ActivateMap() {
    const BE::GameMode mode = TheGameInfo().gameMode;
    if (!ScreenGateOpen() || !MenusAllowed()) return;
    if (mode != BE::GM_Career && mode != BE::GM_QuickPlay) return;
    if (IsInWipeout() || !AllowOwnTheLotInSpecialFlow()) return;
    StopPhysicalRumble();
    OpenInGameScreen(mode == BE::GM_Career ? "fe/career/G51_OwnTheLot" : "fe/quickplay/G07_QuickplayMap", true);
    mMapActive = true;
    mShouldShowWaitIcon = true;
}

void GameModule::DeactivateMap() {
    if (!mMapActive) return;
    if (FE::FrontEndManager* fe = SingletonHolder<FE::FrontEndManager>::Get()) fe->CloseScreenInGame();
    mMapActive = false;
    mShouldShowWaitIcon = false;
}

bool GameModule::AllowOwnTheLotInSpecialFlow() {
    const BE::GameInfo& info = TheGameInfo();
    cProgressionManager* progression = SingletonHolder<cProgressionManager>::Get();
    static const uint64_t kParisProChallenge = Attrib::StringToKey("paris_prochallenge01");
    const BE::GameBackEnd* game = BE::BackEndManager::Get<BE::GameBackEnd>();
    const bool heldBack = ActivityManager::CanStartMainChallenge() && ActivityManager::IsProgressionEnabled() &&
                          info.gameMode == BE::GM_Career && info.gameLevel == BE::eLevel_Paris && progression &&
                          progression->mParisGamesResult == kParisProChallenge && !(game && game->mReceivedParisSecondCall);
    return !heldBack;
}

void GameModule::ActivateWipeoutScreen() {
    if (!ScreenGateOpen()) return;
    if (Input::InputManager* input = TheInputManager()) input->StopAllLogicalRumble();
    OpenInGameScreen("fe/common/G15_Skeleton", false);
    mWipeoutScreenActive = true;
}

void GameModule::DeactivateWipeoutScreen() {
    if (mWipeoutScreenActive) {
        if (FE::FrontEndManager* fe = SingletonHolder<FE::FrontEndManager>::Get()) fe->CloseScreenInGame();
        mWipeoutScreenActive = false;
    }
    if (BE::StatsBackEnd::mHallOfMeatComplete) {
        if (Challenge::VykChallengeSystem* challenges = TheChallengeSystem()) challenges->MarkHOMChallengeComplete();
        BE::StatsBackEnd::mHallOfMeatComplete = false;
    }
}

void GameModule::ActivateReplayEditor() {
    if (!ScreenGateOpen()) return;
    if (PauseMan* pause = ThePauseMan()) pause->Push(kPAUSE_STATE_REPLAY);
    if (FE::FrontEndManager* fe = SingletonHolder<FE::FrontEndManager>::Get()) fe->mScreenActive = true;
    const char* const arguments[2] = {"fe/replay/ReplayEditor", "1"};
    if (FE::OvoIntegration* ovo = SingletonHolder<FE::OvoIntegration>::Get())
        ovo->CallFunction(FE::eASCall_OpenInGameFEScreen, false, 2, arguments);
}

void GameModule::ReplayLoaded() {
    if (TheGameInfo().gameMode != BE::GM_Replay) return;
    if (PauseMan* pause = ThePauseMan()) pause->Pull(kPAUSE_STATE_REPLAYLOAD);
    ActivateReplayEditor();
}

bool GameModule::ShouldShowWaitIcon() {
    FE::OvoIntegration* ovo = SingletonHolder<FE::OvoIntegration>::Get();
    return mShouldShowWaitIcon && ovo && ovo->IsAnimationLoading();
}

void GameModule::RenderMenuSys() {
    if (mMenuSys && mMenuSys->isActive()) mMenuSys->render();
}

namespace {

// A text attribute of the intro collection; the attribute system's default (empty) when missing.
const char* IntroText(const Attrib::Gen::challenges& intro, uint64_t fieldKey) {
    const auto* field = static_cast<const ptr32<const char>*>(intro.GetAttributePointer(fieldKey, 0));
    const char* text = field ? field->get() : nullptr;
    return text ? text : static_cast<const char*>(Attrib::DefaultDataArea(1));
}

bool ChallengeExists(uint64_t challenge) {
    Attrib::Database* database = Attrib::Database::sThis;
    Attrib::Class* challenges = database ? database->GetClass(Attrib::Gen::challenges::kClassKey) : nullptr;
    return challenges && challenges->GetCollection(challenge);
}

}  // namespace

static_assert(GameModule::kIntroMovieKey == Attrib::Gen::challenges::Keys::IntroMovie);
static_assert(GameModule::kIntroCutsceneKey == Attrib::Gen::challenges::Keys::IntroCutscene);

void GameModule::PlayLevelIntroMovie() {
    BE::GameInfo& info = TheGameInfo();
    bool movie = false;
    bool cutscene = false;
    BE::GameBackEnd* game = BE::BackEndManager::Get<BE::GameBackEnd>();
    const uint64_t introKey = game ? game->mLoadingNewLevelNIS : BE::GameBackEnd::kNoLevelNIS;
    if (introKey != BE::GameBackEnd::kNoLevelNIS) {
        Attrib::Gen::challenges intro(introKey, 0);
        const char* introMovie = IntroText(intro, kIntroMovieKey);
        if (introMovie[0]) {
            if (auto* movies = SingletonHolder<GameMoviePlayer::GameMoviePlayer>::Get()) movies->PlayMovie(introMovie);
            movie = true;
            game->SetWaitForIntroNIS(false);
            if (info.gameLevel == BE::eLevel_Paris)
                if (BE::ProfileBackEnd* profile = BE::BackEndManager::Get<BE::ProfileBackEnd>())
                    profile->mProgressionData.mFirstTimeAtParis = 1;
        } else {
            const char* introCutscene = IntroText(intro, kIntroCutsceneKey);
            if (introCutscene[0]) {
                if (NISManager* nis = TheNISManager()) {
                    nis->RunBasicNIS(introCutscene, TRANSITION_TYPE_NONE, true, false, false, true, nullptr, true);
                    cutscene = true;
                }
            }
        }
    }
    if (!movie && !cutscene) {
        if (info.challengeKey != 0) {
            // A challenge that cannot start yet keeps its key for a later try.
            if (ActivityManager::CanStartMainChallenge()) {
                if (ChallengeExists(info.challengeKey)) {
                    if (info.gameMode == BE::GM_CareerTutorial)
                        ActivityManager::ShowSignUpScreen(info.challengeKey, true);
                    else
                        ActivityManager::StartMainChallenge(info.challengeKey);
                }
                info.challengeKey = 0;
            }
        } else if (info.gameMode == BE::GM_Career) {
            if (cProgressionManager* progression = SingletonHolder<cProgressionManager>::Get()) progression->ShowCurrentObjective();
        }
    }
    if (Audio::MusicSystem* music = SingletonHolder<Audio::MusicSystem>::Get()) music->OnNISIntroExists(cutscene);
}

void GameModule::OneOffLoad() {
    gRibbonAssetHelper.Add(kRibbonTextures);
    gRibbonAssetHelper.Add(kRibbonModels);
    gRibbonAssetHelper.LoadAssets();
}

void GameModule::OneOffUnload() { gRibbonAssetHelper.UnloadAssets(); }

void GameModule::Purge() {
    using dizov::SingletonHolder;
    CallTrace("GameModule::Purge");
    SimThreadBroadcaster* simBroadcaster = SingletonHolder<SimThreadBroadcaster>::Get();
    PresThreadBroadcaster* presBroadcaster = SingletonHolder<PresThreadBroadcaster>::Get();

    // 1. The ribbon assets.
    if (mOneOffLoaded) {
        OneOffUnload();
        mOneOffLoaded = false;
    }
    // 2. Effects, the skater and what their unloads posted.
    if (ParticlePresentation* particles = SingletonHolder<ParticlePresentation>::Get()) particles->Purge();
    if (FlashPresentation* flash = SingletonHolder<FlashPresentation>::Get()) flash->Purge();
    if (cSkaterAssetManager* skater = SingletonHolder<cSkaterAssetManager>::Get()) skater->UnloadSkaterSync();
    if (presBroadcaster) presBroadcaster->Dispatch();
    if (simBroadcaster) simBroadcaster->Dispatch();

    // 3. Menus and audio. The system first: closing what is open gives its pause state back.
    dizov::Delete(mMenuSys);
    mMenuSys = nullptr;
    dizov::Delete(mTeleportMenu);
    mTeleportMenu = nullptr;
    if (Audio::AudioSystem* audio = SingletonHolder<Audio::AudioSystem>::Get()) {
        audio->ExitGamePlay();
        audio->ExitWorld();
    }

    // 4. Challenges, sprites and the front end.
    if (Challenge::VykChallengeSystem* challenges = TheChallengeSystem()) challenges->GameUnload();
    mHudReadyHandle.Release();
    UnloadSprites();
    if (FE::FrontEndManager* fe = SingletonHolder<FE::FrontEndManager>::Get()) fe->Shutdown();
    if (presBroadcaster) presBroadcaster->Dispatch();
    if (simBroadcaster) simBroadcaster->Dispatch();

    // 5. The trace, the presentation, then the simulation.
    dizov::Delete(mSkaterTrace);
    mSkaterTrace = nullptr;
    if (Simulation* sim = SingletonHolder<Simulation>::Get())
        if (SkaterManager* skaters = sim->GetSkaterManager()) skaters->Detach(&mInputSubscriber);
    if (Presentation* pres = SingletonHolder<Presentation>::Get()) pres->Purge();
    SingletonHolder<Presentation>::Destroy();
    if (Simulation* sim = SingletonHolder<Simulation>::Get()) sim->Purge();
    SingletonHolder<Simulation>::Destroy();
    SingletonHolder<Screenshot::ScreenshotManager>::Destroy();
    Zadivo::DataBaseManager::Destroy();

    // 6. The frame store, the scheduler, playback data and the tasks (the scheduler is deleted
    // with them still registered, so it deletes neither).
    mLoadProxyWorld = false;
    dizov::Delete(mDataMan);
    mDataMan = nullptr;
    dizov::Delete(mRootGameScheduler);
    mRootGameScheduler = nullptr;
    if (mPlaybackDataManager) mPlaybackDataManager->DeleteAll();
    dizov::Delete(mPlaybackDataManager);
    mPlaybackDataManager = nullptr;
    dizov::Delete(mGamePresTask);
    mGamePresTask = nullptr;
    dizov::Delete(mGameSimulationTask);
    mGameSimulationTask = nullptr;
}

}  // namespace Vyk
