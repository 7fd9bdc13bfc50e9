#include "code/main/VykAppMan.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "AttribSys/runtime/Database.h"
#include "VAZ/VazContexts.h"
#include "VAZ/VazElements.h"
#include "VAZ/VazManager.h"
#include "assman/AssetRegistry.h"
#include "audiocore/AudioCore.h"
#include "code/assets/GameAssetManager.h"
#include "code/assets/SkaterAssetManager.h"
#include "code/camera/CameraManager.h"
#include "code/audio/AudioSingletons.h"
#include "code/audio/AudioSystem.h"
#include "code/fe/FrontEndManager.h"
#include "code/fe/LanguageManager.h"
#include "code/fe/SubtitleManager.h"
#include "code/input/InputManager.h"
#include "code/main/Boot.h"
#include "code/main/vykattribsys/AttribSys.h"
#include "code/movieplayer/GameMoviePlayer.h"
#include "code/pres/PresentationSingletons.h"
#include "code/scene/sys/SceneManager.h"
#include "code/util/ExceptionManager.h"
#include "code/util/HomeButton.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "code/wii/memcard/GameMemCardMan.h"
#include "code/wii/memcard/MemCardBanner.h"
#include "didarez/Didarez.h"
#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "event/Broadcaster.h"
#include "event/EventManager.h"
#include "platform/dvd/DVD.h"
#include "platform/os/OSInterrupts.h"
#include "platform/os/OSReport.h"
#include "platform/sc/SC.h"
#include "platform/tpl/TPL.h"
#include "renderengine_base/ArenaCallbacks.h"
#include "scaffold/AppInitModule.h"
#include "scaffold/AppModule.h"
#include "scaffold/AppStubs.h"
#include "scaffold/BigFileMan.h"
#include "scaffold/CallTrace.h"
#include "scaffold/ExecutionMan.h"
#include "scaffold/FEModule.h"
#include "scaffold/GlobalAttributeCollection.h"
#include "scaffold/PauseMan.h"
#include "thread/ThreadTypes.h"
#include "vykgenerated/attribsys/TypeHandlers.h"
#include "vykovoint/OvoIntegration.h"
#include "vykrecipes/CharacterAssetManager.h"
#include "vykrender/Deferred.h"
#include "vykrender/FontManager.h"
#include "vykrender/GraphicsMan.h"
#include "vykrender/RenderUtil.h"
#include "vykrender/TextureMan.h"
#include "vykscore/TrickDatabase.h"
#include "ztarena_base/Arena.h"
#include "ztfilesystem/FileSystem.h"
#include "vykrender/MenuDrawVyk.h"
#include "ztmath/Matrix.h"
#include "ztmath/Random.h"
#include "ztmath/Vector.h"
#include "ztmath/Vpu.h"
#include "ztphysics_base/collision/Volume.h"

namespace Vyk {

bool isEUBuild = false;
const char* szMissingTexture = "missingtexture.Texture";
VykAppMan* VYKApp = nullptr;

namespace {

using dizov::SingletonHolder;

cGameAssetManager* sGameAssetManager = nullptr;
constexpr uint32_t kArenaRegistrySize = 0x4000;

void Step(const char* name) { CallTrace(name); }

// The thread library's assertions are answered and the game goes on.
bool IgnoreThreadAssertion(const char*, void*) { return true; }
// Every file error gets the answer 1.
int32_t RetryFileError(int32_t, zt::core::filesys::DeviceDriver*, const char*) { return 1; }

// Deletes a singleton when it exists, naming the deletion on the call trace.
template <typename T> void DeleteSingleton(const char* name) {
    if (!SingletonHolder<T>::Get()) return;
    Step(name);
    SingletonHolder<T>::Destroy();
}

template <typename T, typename... Args> T* NewIn(dizov::MemCategoryID category, const char* name, Args&&... args) {
    void* p = ::operator new[](sizeof(T), category, name, 1, alignof(T), 0);
    return p ? new (p) T(static_cast<Args&&>(args)...) : nullptr;
}

}  // namespace

cGameAssetManager* GetGameAssetManager() { return sGameAssetManager; }

void NGCSpecialChecksTask::OnTask(float, IScheduler*, uint32_t) { ExceptionManager::NGCSpecialChecks(); }

void VykAppMan::SetBootTrace(BootTrace trace) { SetCallTrace(trace); }

namespace {
Input::InputManager::TraceFn sInputTrace = nullptr;
void* sInputTraceCtx = nullptr;
}  // namespace

void VykAppMan::SetInputTrace(void (*fn)(void* ctx, const char* line), void* ctx) {
    sInputTrace = fn;
    sInputTraceCtx = ctx;
    if (Input::InputManager* input = dizov::SingletonHolder<Input::InputManager>::Get()) input->SetTrace(fn, ctx);
}

VykAppMan::VykAppMan() {
    OSReport("Sizeof(fpu::Vector3) = %d\n", int(sizeof(zt::math::fpu::Vector3Template<float>)));
    OSReport("Sizeof(fpu::Matrix44Affine) = %d\n", int(sizeof(zt::math::fpu::Matrix44AffineTemplate<float>)));
    OSReport("Sizeof(fpu::Matrix44) = %d\n", int(sizeof(zt::math::fpu::Matrix44Template<float>)));
    OSReport("Sizeof(vpu::Vector3) = %d\n", int(sizeof(zt::math::vpu::Vector3)));
    OSReport("Sizeof(vpu::Matrix44Affine) = %d\n", int(sizeof(zt::math::vpu::Matrix44Affine)));
    OSReport("Sizeof(vpu::Matrix44) = %d\n", int(sizeof(zt::math::vpu::Matrix44)));
}

VykAppMan::~VykAppMan() {
    if (VYKApp == this) VYKApp = nullptr;
    if (mBigFileMan) dizov::Delete(mBigFileMan);
    if (mSystemScheduler) dizov::Delete(mSystemScheduler);
    delete mSystemChecksTask;
}

AppMan::ExceptionCallback VykAppMan::GetExceptionCallback() { return &ExceptionManager::NGCSpecialChecks; }

Vyk::Input::InputManager* VykAppMan::GetInputManager() {
    return dizov::SingletonHolder<Vyk::Input::InputManager>::Get();
}

void VykAppMan::InBootControllerDisconnection() {
    if (Vyk::Input::InputManager* input = GetInputManager()) input->PollHardwareForInput();
}

int32_t VykAppMan::GetModuleUpdateTick() {
    const bool level = OSDisableInterrupts();
    const int32_t tick = mUpdateTick.GetValue();
    OSRestoreInterrupts(level);
    return tick;
}

bool VykAppMan::IsInFE() { return !mActiveModule || mActiveModule->GetType() == AppModuleType::kFrontEnd; }

void VykAppMan::Init(int, char**) { InitBoot(); }

void VykAppMan::Flush() {
    if (Input::InputManager* input = GetInputManager()) {
        input->FlushCache(Input::kINPUT_SIM);
        input->FlushCache(Input::kINPUT_PRES);
    }
}

bool VykAppMan::PreUpdate() {
    PauseMan* pause = SingletonHolder<PauseMan>::Get();
    if (!(pause && pause->IsPaused(kPAUSE_FLAG_GAMEASSETMANAGER)))
        if (sGameAssetManager) sGameAssetManager->Update();
    return true;
}

void VykAppMan::PostPostUpdate() {
    const float seconds = mTimerCallbackTimer.GetElapsedTimeFloat();
    mTimerCallbackTimer.Reset();
    mTimerCallbackTimer.Start();
    if (mSystemScheduler) mSystemScheduler->Update(seconds);
}

void VykAppMan::TimerCallback(int32_t) {
    if (Input::InputManager* input = GetInputManager()) {
        input->PollHardwareForInput();
        input->CacheInput(Input::kINPUT_SIM);
        input->CacheInput(Input::kINPUT_PRES);
    }
    if (boot::StopRequested()) mRequestExitGame.SetValue(1);
}

Input::InputVYK* VykAppMan::GetSimInput(int32_t player) {
    Input::InputManager* input = GetInputManager();
    return input ? input->GetInputRecord(Input::kINPUT_SIM, player) : nullptr;
}

Input::InputVYK* VykAppMan::GetPresInput(int32_t player) {
    Input::InputManager* input = GetInputManager();
    return input ? input->GetInputRecord(Input::kINPUT_PRES, player) : nullptr;
}

bool VykAppMan::NextInput(int32_t group) {
    Input::InputManager* input = GetInputManager();
    return input && input->NextInput(group);
}

bool VykAppMan::LastInput(int32_t group) {
    Input::InputManager* input = GetInputManager();
    return input && input->LastInput(group);
}

void VykAppMan::PurgeTimerThread() {
    if (mExecutionMan) mExecutionMan->PurgeTimerThread();
}

void VykAppMan::InitBoot() {
    dizov::StopWatch stopwatch(zt::core::timer::Stopwatch::UnitsSeconds);
    stopwatch.Start();
    VYKApp = this;
    Step("EventSystem");
    if (::Events::cEventManager* events = SingletonHolder<::Events::cEventManager>::Create(dizov::kMemCategory_System))
        events->InitEventSystem();
    Step("ErrorCallbacks");
    if (zt::core::filesys::Manager* files = zt::core::filesys::Manager::GetInstance()) files->SetErrorHandler(RetryFileError);
    Qe::Thread::SetAssertionFailureFunction(IgnoreThreadAssertion, nullptr);
    Step("DebugOverlay");
    SingletonHolder<Debug::DebugOverlay>::Create(dizov::kMemCategory_Debug);
    if (!mMenuRenderer) mMenuRenderer = NewIn<Render::cMenuDrawVyk>(dizov::kMemCategory_Debug, "MenuRenderer");
    SingletonHolder<PauseMan>::Create(dizov::kMemCategory_System);
    Step("SystemScheduler");
    mWiiProfilerMemory = nullptr;
    mWiiProfilerMemorySize = 0;
    if (!mSystemScheduler) {
        mSystemScheduler = NewIn<Scheduler<2, 5, 7>>(dizov::kMemCategory_System, "SystemScheduler");
        // The scheduler deletes a task it owns with plain delete, so the task is a host object.
        mSystemChecksTask = new NGCSpecialChecksTask();
        if (mSystemScheduler) {
            mSystemChecksTaskHandle = mSystemScheduler->AddTask(mSystemChecksTask, DELETE_ON_REMOVE, kSystemChecksPeriod);
            mSystemScheduler->SetSecondsBeforeIgnorePassageOfTime(kSystemIgnoreTime);
        }
    }
    Step("AudioCore");
    Audio::AudioCore::InitializeAudioCore(Audio::GetGameSamplePlayerFactory());
    Step("MoviePlayer");
    if (GameMoviePlayer::GameMoviePlayer* movies =
            SingletonHolder<GameMoviePlayer::GameMoviePlayer>::Create(dizov::kMemCategory_System))
        movies->Initialize(dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_Mem1Container_MoviePlayer));
    Step("BackEndManager");
    SingletonHolder<BE::BackEndManager>::Create(dizov::kMemCategory_BE);
    Render::Deferred::DeferredMan::InitScreenGrabs();
    Step("BigFileMan");
    // The big-file device and its empty archive slots; no archive is mounted at boot.
    if (!mBigFileMan) mBigFileMan = NewIn<BigFileMan>(dizov::kMemCategory_System, "Vyk::BigFileMan");
    Step("LanguageManager");
    FE::LanguageManager::Initialize(isEUBuild);
    Step("CharacterAssetManagers");
    SingletonHolder<cSkaterAssetManager>::Create(dizov::kMemCategory_System);
    if (CharacterAssetManager* characters = SingletonHolder<CharacterAssetManager>::Create(dizov::kMemCategory_Asset)) {
        PresThreadBroadcaster* pres = SingletonHolder<PresThreadBroadcaster>::Get();
        characters->Init(sGameAssetManager, pres, pres, dizov::FileLoaderHolder::Get(), assman::cAssetID(0));
    }
    // The debug camera's driver; it steps the camera of the simulation that lives.
    SingletonHolder<CameraManager>::Create(dizov::kMemCategory_System);
    Step("SceneManager");
    if (Scene::SceneManager* scenes = SingletonHolder<Scene::SceneManager>::Create(dizov::kMemCategory_System))
        scenes->Init();
    Step("PresentationManagers");
    SingletonHolder<cSpriteManager>::Create(dizov::kMemCategory_System);
    SingletonHolder<cSplineManager>::Create(dizov::kMemCategory_System);
    SingletonHolder<ParticlePresentation>::Create(dizov::kMemCategory_System);
    SingletonHolder<FlashPresentation>::Create(dizov::kMemCategory_System);
    Step("LayerMemory");
    Render::Deferred::LayerMemory::InitBuffer(kLayerMemoryBytes);
    Step("AppInitModule");
    if (!mLoadingModule) mLoadingModule = new (dizov::kMemCategory_System, "AppInitModule") AppInitModule();
}

void VykAppMan::InitApp() {
    dizov::StopWatch stopwatch(zt::core::timer::Stopwatch::UnitsSeconds);
    stopwatch.Start();
    Step("SeedRandom");
    zt::math::SeedRandom(0);
    Step("TrickDatabase");
    if (Score::TrickDatabase* tricks = SingletonHolder<Score::TrickDatabase>::Instance()) tricks->ConstructFromAttribSys();
    Step("LoadLanguage");
    FE::LanguageManager::LoadLanguage();
    Step("Progression");
    cProgressionManager* progression = SingletonHolder<cProgressionManager>::Create(dizov::kMemCategory_System);
    if (SingletonHolder<BE::BackEndManager>::Get()) BE::BackEndManager::Initialize();
    if (progression) progression->LoadBinaryData();
    Step("SubtitleManager");
    if (FE::SubtitleManager* subtitles = SingletonHolder<FE::SubtitleManager>::Create(dizov::kMemCategory_FE))
        subtitles->Init();
    Step("AudioSingletons");
    CreateAudioSingletons();
    if (Audio::AudioSystem* audio = SingletonHolder<Audio::AudioSystem>::Get()) audio->LoadGlobalData();
    Step("PresentationSingletons");
    SingletonHolder<PostFXPresentation>::Create(dizov::kMemCategory_System);
    SingletonHolder<EndgameManager>::Create(dizov::kMemCategory_System);
    mbAppInitalized = true;
}

void VykAppMan::CreateAudioSingletons() {
    SingletonHolder<Audio::VykSpeechSystem>::Create(dizov::kMemCategory_Audio);
    if (Audio::AudioAssetManager* assets = SingletonHolder<Audio::AudioAssetManager>::Create(dizov::kMemCategory_Audio)) {
        assets->mFileLoader = dizov::FileLoaderHolder::Get();
        assets->mAllocator = Audio::AudioCore::GetAudioAllocator();
    }
    Audio::AudioSystem* audio = SingletonHolder<Audio::AudioSystem>::Create(dizov::kMemCategory_Audio);
    SingletonHolder<Audio::AudioNIS>::Create(dizov::kMemCategory_Audio);
    if (audio) audio->Initialize();
    SingletonHolder<Audio::MicrophoneMan>::Create(dizov::kMemCategory_Audio);
    if (Audio::MusicSystem* music = SingletonHolder<Audio::MusicSystem>::Create(dizov::kMemCategory_Audio))
        music->Initialize(Audio::GetMusicVoiceFactory());
}

void VykAppMan::StartApp() {
    Step("FrontEndManager");
    if (FE::FrontEndManager* frontEnd = SingletonHolder<FE::FrontEndManager>::Create(dizov::kMemCategory_FE))
        frontEnd->Initialize(false, true);
    Step("GameMemCardMan");
    SingletonHolder<GameMemCardMan>::Create(dizov::kMemCategory_System);
    Step("FEModule");
    if (!mLoadingModule) mLoadingModule = new (dizov::kMemCategory_FE, "FEModule") FEModule();
    mbAppStarted = true;
}

void VykAppMan::Purge() {
    // The end of a run (a host stop request): the game only falls silent and everything stays.
    // The audio singletons still go, in their exit order, so that a run's log shows it and their
    // banks and instances are given back.
    if (mRequestExitGame.GetValue() == 1) {
        FE::OvoIntegration::FlushMessages();
        if (Audio::AudioCore::IsInitialized()) Audio::AudioCore::DisableAudio();
        if (mbAppInitalized) DestroyAudioSingletons();
        return;
    }
    if (mbAppInitalized) PurgeApp();
    PurgeBoot();
    VYKApp = nullptr;
}

void VykAppMan::PurgeApp() {
    if (RenderUtil::IsRenderUtilInitialised()) {
        Step("DeInitRenderUtil");
        RenderUtil::DeInitRenderUtil();
    }
    if (Audio::AudioCore::IsInitialized()) Audio::AudioCore::DisableAudio();
    if (Render::cFontManager* fonts = SingletonHolder<Render::cFontManager>::Get()) {
        Step("UnloadFonts");
        fonts->UnloadAll();
    }
    if (FE::FrontEndManager* frontEnd = SingletonHolder<FE::FrontEndManager>::Get()) {
        frontEnd->Shutdown();
        DeleteSingleton<FE::FrontEndManager>("~FrontEndManager");
    }
    if (FE::SubtitleManager* subtitles = SingletonHolder<FE::SubtitleManager>::Get()) {
        subtitles->Purge();
        DeleteSingleton<FE::SubtitleManager>("~SubtitleManager");
    }
    DestroyAudioSingletons();
    if (Audio::AudioCore::IsInitialized()) Audio::AudioCore::ShutDownAudioCore();
    DeleteSingleton<Debug::DebugOverlay>("~DebugOverlay");
    if (FE::LanguageManager::IsInitialized()) FE::LanguageManager::Shutdown();
    DeleteSingleton<cProgressionManager>("~ProgressionManager");
    // StartApp's save-data manager goes with the rest of the application: its files' flash paths
    // were fixed when it was made, and its thread would otherwise outlive the app into the next one.
    DeleteSingleton<GameMemCardMan>("~GameMemCardMan");
    VYKApp = nullptr;
}

namespace {
// The audio singletons' exit, named step by step on one log line as the steps run.
struct AudioExitSteps {
    char line[256] = "";
    void Done(const char* step) {
        const size_t used = std::strlen(line);
        std::snprintf(line + used, sizeof(line) - used, "%s%s", used ? ", " : "", step);
    }
    template <typename T> void Delete(const char* step) {
        if (!SingletonHolder<T>::Get()) return;
        Step(step);
        Done(step);
        SingletonHolder<T>::Destroy();
    }
};
}  // namespace

void VykAppMan::DestroyAudioSingletons() {
    AudioExitSteps steps;
    // Leaving from the front end, ExitWorld unloads slots never loaded: harmless. The destructor
    // runs Shutdown again.
    if (Audio::AudioSystem* audio = SingletonHolder<Audio::AudioSystem>::Get()) {
        audio->ExitWorld(false);
        steps.Done("ExitWorld");
        audio->UnloadGlobalData();
        steps.Done("UnloadGlobalData");
        audio->Shutdown();
        steps.Done("Shutdown");
    }
    steps.Delete<Audio::AudioSystem>("~AudioSystem");
    steps.Delete<Audio::AudioNIS>("~AudioNIS");
    steps.Delete<Audio::AudioAssetManager>("~AudioAssetManager");
    if (Audio::MusicSystem* music = SingletonHolder<Audio::MusicSystem>::Get()) {
        music->Uninitialize();
        steps.Delete<Audio::MusicSystem>("~MusicSystem");
    }
    steps.Delete<Audio::VykSpeechSystem>("~SpeechSystem");
    Audio::ReleaseSamplePlayerFactory();
    steps.Done("ReleaseSamplePlayerFactory");
    OSReport("VykAppMan: audio singletons destroyed: %s\n", steps.line);
}

// The element registry, the manager and the context manager, in that order; the runtime's set-up,
// plug-ins and take file come with the scene camera.
void VykAppMan::ConstructCameraTakeRuntime() {
    if (::VAZ::CreateRuntime())
        OSReport("VAZ: %u elements, %u contexts\n", ::VAZ::TheDAVAvidivuZozudev->mNumElements, ::VAZ::TheDUREvovoriVodurad->mNumContexts);
}

void VykAppMan::PurgeCameraTakeRuntime() { ::VAZ::DestroyRuntime(); }

void VykAppMan::PurgeBoot() {
    if (Render::Deferred::LayerMemory::GetBufferSize()) {
        Step("UninitLayerMemory");
        Render::Deferred::LayerMemory::UninitBuffer();
    }
    Render::Deferred::DeferredMan::UnInitScreenGrabs();
    if (Render::GfxMan) {
        Step("PurgeGraphicsMan");
        Render::GfxMan->Purge();
    }
    if (Render::cFontManager* fonts = SingletonHolder<Render::cFontManager>::Get()) {
        Step("UnloadFonts");
        fonts->UnloadAll();
    }
    DeleteSingleton<Input::InputManager>("~InputManager");
    DeleteSingleton<CharacterAssetManager>("~CharacterAssetManager");
    DeleteSingleton<cSkaterAssetManager>("~SkaterAssetManager");
    DeleteSingleton<TextureMan>("~TextureMan");
    DeleteSingleton<GameMoviePlayer::GameMoviePlayer>("~GameMoviePlayer");
    DeleteSingleton<HomeButton>("~HomeButton");
    DeleteSingleton<ExceptionManager>("~ExceptionManager");
    DeleteSingleton<PauseMan>("~PauseMan");
    SingletonHolder<CameraManager>::Destroy();
    if (mMenuRenderer) {
        dizov::Delete(mMenuRenderer);
        mMenuRenderer = nullptr;
    }
    if (mSystemScheduler) {
        Step("~SystemScheduler");
        dizov::Delete(mSystemScheduler);
        mSystemScheduler = nullptr;
        delete mSystemChecksTask;  // still registered, so the scheduler left it
        mSystemChecksTask = nullptr;
        mSystemChecksTaskHandle = 0;
    }
}

void VykAppMan::ConstructPreStubBootDependencies() {
    using dizov::SingletonHolder;
    Step("InitRenderUtil");
    RenderUtil::InitRenderUtil();
    Step("Region");
    isEUBuild = DVDConvertPathToEntrynum(boot::kEUBuildFile) != -1;
    mWideScreen = SCGetAspectRatio() == SC_ASPECT_RATIO_16x9;
    Step("ExceptionManager");
    if (ExceptionManager* exceptions = SingletonHolder<ExceptionManager>::Create(dizov::kMemCategory_System))
        exceptions->InitExceptionManager();
    Step("FileLoader");
    dizov::FileLoaderHolder::Create(dizov::kMemCategory_System);
    dizov::FileLoader::SetSyncWaitHook(&ExceptionManager::NGCSpecialChecks);
    mMemLog = nullptr;
    Step("HomeButton");
    if (HomeButton* home = SingletonHolder<HomeButton>::Create(dizov::kMemCategory_System)) home->Init();
    Step("AttribSys");
    // Without a vault (missing or refused) the boot goes on and every attribute reads its default.
    Attrib::InstallTypeHandlers();
    if (AttribSys* attribs = SingletonHolder<AttribSys>::Create(dizov::kMemCategory_System)) {
        if (!attribs->LoadAttributeSystemVault(kAttribVaultPath))
            OSReport("boot: no attribute vault at %s; attributes read their defaults\n", kAttribVaultPath);
        attribs->InitAttributeSystemSupport();
    }
    Step("GlobalAttributeCollection");
    SingletonHolder<GlobalAttributeCollection>::Create(dizov::kMemCategory_System);
    Step("InputManager");
    if (Vyk::Input::InputManager* input = SingletonHolder<Vyk::Input::InputManager>::Create(dizov::kMemCategory_System)) {
        input->Init();
        input->LockControllerAndDeviceFilter(0, 0, 0xFFFF);
        input->SetTrace(sInputTrace, sInputTraceCtx);
    }
    Step("WarningTextures");
    LoadWarningTextures();
    Step("SaveBanner");
    MemCard::gIconPaletteSize = boot::LoadPalette(&MemCard::gIconPalette, MemCard::ICON_TPL_FILE);
    MemCard::gBannerPaletteSize = boot::LoadPalette(&MemCard::gBannerPalette, MemCard::BANNER_TPL_FILE);
}

void VykAppMan::LoadWarningTextures() {
    using namespace boot;
    FreePalette(&tpl, &tplSize);
    FreePalette(&tplB, &tplBSize);
    FreePalette(&hbtpl, &hbtplSize);
    const uint8_t language = SCGetLanguage();
    const std::string nameA = StrapTextureName(language, isEUBuild, mWideScreen, 'A');
    const std::string nameB = StrapTextureName(language, isEUBuild, mWideScreen, 'B');
    tplSize = LoadPalette(&tpl, nameA.c_str());
    tplBSize = LoadPalette(&tplB, nameB.c_str());
    if (!TextureFromPalette(tpl, tplSize, &gx_tex_obj)) FreePalette(&tpl, &tplSize);
    if (!TextureFromPalette(tplB, tplBSize, &gx_tex_objB)) FreePalette(&tplB, &tplBSize);
    if (tpl) GXLoadTexObj(&gx_tex_obj, GX_TEXMAP0);
    if (tplB) GXLoadTexObj(&gx_tex_objB, GX_TEXMAP2);
    // The quad takes A's size; without A it takes B's, so B still shows in its turn.
    TPLDescriptor image{};
    if ((tpl && TPLGet(tpl, tplSize, 0, &image)) || (tplB && TPLGet(tplB, tplBSize, 0, &image))) {
        gRectHalfHeight = float(image.textureHeader->height) * 0.5f;
        gRectHalfWidth = float(image.textureHeader->width) * 0.5f;
        if (mWideScreen) gRectHalfWidth *= 0.7502930760383606f;
    }
    hbtplSize = LoadPalette(&hbtpl, "data/strap/homeBtnIcon.tpl");
    if (!TextureFromPalette(hbtpl, hbtplSize, &gx_hb_tex_obj)) FreePalette(&hbtpl, &hbtplSize);
    if (hbtpl && TPLGet(hbtpl, hbtplSize, 0, &image)) {
        GXLoadTexObj(&gx_hb_tex_obj, GX_TEXMAP1);
        gHbiWidth = image.textureHeader->width;
        gHbiHeight = image.textureHeader->height;
    }
}

void VykAppMan::ConstructGameBootDependencies() {
    using dizov::SingletonHolder;
    Step("GraphicsMan");
    Render::tGraphicsManParameters params;
    params.missingTextureName = szMissingTexture;
    params.enableScreenshots = false;
    if (Render::GraphicsManCreate(params)) Render::GfxMan->Init();
    Step("HBMAvailable");
    if (HomeButton* home = SingletonHolder<HomeButton>::Get()) home->SetHBMAvailable(true);
    Step("ArenaOpen");
    // The type registry is pointed at by fixed-up sections, so it must lie in console memory.
    if (!zt::core::arena::ztArenaIsOpen()) {
        void* registry = ::operator new[](kArenaRegistrySize, dizov::kMemCategory_System, "ArenaTypeRegistry", 1, 32, 0);
        if (registry) zt::core::arena::ztArenaOpen(registry, kArenaRegistrySize, zt::core::arena::GetDefaultArenaMap());
    }
    Step("ArenaTypes");
    renderengine::RegisterArenaReadCallbacks();
    renderengine::MeshHelper::RegisterArenaReadCallbacks();
    didarez::RegisterArenaTypes();
    zt::collision::Volume::RegisterArenaReadCallbacks();  // volumes, boxes and the aggregates
    Step("AssetRegistry");
    TextureMan* textures = SingletonHolder<TextureMan>::Create(dizov::kMemCategory_System);
    assman::cAssetRegistry* registry = SingletonHolder<assman::cAssetRegistry>::Create(dizov::kMemCategory_Asset);
    if (textures) textures->Init(registry, szMissingTexture);
    Step("GameAssetManager");
    SimThreadBroadcaster* sim = SingletonHolder<SimThreadBroadcaster>::Create(dizov::kMemCategory_System);
    PresThreadBroadcaster* pres = SingletonHolder<PresThreadBroadcaster>::Create(dizov::kMemCategory_System);
    if (!sGameAssetManager && registry && sim && pres)
        sGameAssetManager = NewIn<cGameAssetManager>(dizov::kMemCategory_Asset, "Vyk::TheGameAssetManager", registry,
                                                     dizov::FileLoaderHolder::Instance(), *sim, *pres);
    Step("Fonts");
    if (Render::cFontManager* fonts = SingletonHolder<Render::cFontManager>::Get()) {
        fonts->Init(sGameAssetManager, RenderUtil::GetFontVertexProgramState(), RenderUtil::s_PixelProgram[0]);
        fonts->LoadAll();
    }
}

}  // namespace Vyk
