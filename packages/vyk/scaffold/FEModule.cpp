#include "scaffold/FEModule.h"


#include <array>

#include "ZadivoFormat/DataBase.h"
#include "code/assets/GameAssetManager.h"
#include "code/audio/AudioSystem.h"
#include "code/be/cac/CACManager.h"
#include "code/fe/FrontEndManager.h"
#include "code/input/InputManager.h"
#include "code/main/VykAppMan.h"
#include "code/movieplayer/GameMoviePlayer.h"
#include "platform/os/OSThread.h"
#include "code/util/ExceptionManager.h"
#include "code/util/HomeButton.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "event/Broadcaster.h"
#include "platform/gx/GX.h"
#include "platform/os/OSReport.h"
#include "platform/vi/VI.h"
#include "scaffold/AppMan.h"
#include "scaffold/LoadModule.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykovoint/OvoIntegration.h"
#include "vykrecipes/CharacterAssetManager.h"
#include "vykrender/Deferred.h"
#include "vykrender/GraphicsMan.h"
#include "thread/Thread.h"
#include "vykrender/RenderUtil.h"

namespace Vyk {

namespace {

using dizov::SingletonHolder;

constexpr int32_t kFrameMs = 16;
constexpr uint32_t kEditorUnloadPasses = 100000;  // each gives the asset thread a moment
constexpr float kFrameSeconds = 0.016f;  // the sound update takes seconds

// Brightness from (inclusive) and the gamma setting it gives, up to the next row.
struct tGammaStep {
    float from;
    uint32_t gamma;
};
constexpr std::array<tGammaStep, 16> kGammaSteps = {{
    {0.0f, 5},   {0.1f, 6},   {0.2f, 7},   {0.3f, 8},   {0.4f, 9},   {0.5f, 10},  {0.55f, 11}, {0.6f, 12},
    {0.65f, 13}, {0.7f, 14},  {0.75f, 15}, {0.8f, 16},  {0.85f, 17}, {0.9f, 18},  {0.95f, 19}, {1.0f, 20},
}};

bool FrontEndMoviePlays() { return GameMoviePlayer::IsMoviePlaying(); }

}  // namespace

FEModule::FEModule()
    : m_pApt(SingletonHolder<FE::OvoIntegration>::Get()),
      m_pFEManager(SingletonHolder<FE::FrontEndManager>::Get()),
      mSimBroadcaster(SingletonHolder<SimThreadBroadcaster>::Get()),
      mPresBroadcaster(SingletonHolder<PresThreadBroadcaster>::Get()) {
    Zadivo::DataBaseManager::Get();
    if (mPresBroadcaster)
        mCallbackHandle.Set(mPresBroadcaster->AddHandler<cMsgAssetPresCallback, FEModule, FEModule>(
            this, &FEModule::ReceiveCallbackMsg, 0));
}

void FEModule::Load() {
    if (m_pFEManager) {
        m_pFEManager->mIsFEOverlay = false;
        m_pFEManager->LoadOvo();
    }
    if (Audio::AudioSystem* audio = SingletonHolder<Audio::AudioSystem>::Get()) audio->EnterFE();
}

void FEModule::Purge() {
    if (Audio::AudioSystem* audio = SingletonHolder<Audio::AudioSystem>::Get()) audio->ExitFE();
    Zadivo::DataBaseManager::Destroy();
    // Characters still loading finish here, so none completes into a module that is gone. The
    // collector passes and the arena release let unloads that wait for garbage collection end.
    CharacterAssetManager* characters = SingletonHolder<CharacterAssetManager>::Get();
    cGameAssetManager* assets = GetGameAssetManager();
    // An editor left open unloads here too: its figures' recipes are among those requests.
    FE::VYKCACManager* cac = SingletonHolder<FE::VYKCACManager>::Get();
    if (cac) cac->Shutdown();
    for (uint32_t pass = 0; cac && !cac->IsUnloaded() && pass < kEditorUnloadPasses; ++pass) {
        cac->Update(kFrameMs);
        if (characters) characters->Update();
        if (assets) assets->UpdateArenaRelease();
        if (mPresBroadcaster) mPresBroadcaster->Dispatch();
        Qe::Thread::ThreadSleep(1);
    }
    if (cac && !cac->IsUnloaded()) OSReport("FEModule: the editor did not unload\n");
    while (characters && characters->IsPendingRequests()) {
        ExceptionManager::NGCSpecialChecks();
        characters->Update();
        if (assets) {
            assets->Update();
            assets->UpdateArenaRelease();
        }
        if (mPresBroadcaster) mPresBroadcaster->Dispatch();
        // A finished load is seen only after a wait of this thread: without one this would spin.
        OSYieldThread();
    }
}

void FEModule::GainFocus() {
    BE::GameBackEnd::sGameInfo.gameMode = BE::GM_Career;
    if (cProgressionManager* progression = SingletonHolder<cProgressionManager>::Get()) progression->UpdateOpenChallenges();
}

bool FEModule::LoseFocus() {
    if (m_pFEManager) m_pFEManager->UnloadOvo();
    return true;
}

void FEModule::Update() {
    if (mSimBroadcaster) mSimBroadcaster->Dispatch();
    if (mPresBroadcaster) mPresBroadcaster->Dispatch();
    // While a module loads, its load thread pumps the characters in its waits: one pumper at a time.
    const bool loading = AppMan::sTheAppMan && AppMan::sTheAppMan->IsLoading();
    if (CharacterAssetManager* characters = SingletonHolder<CharacterAssetManager>::Get(); characters && !loading) characters->Update();
    if (cGameAssetManager* assets = GetGameAssetManager()) assets->UpdateArenaRelease();
    if (loading && m_pApt) m_pApt->CancelAllLoads();
    if (Input::InputManager* input = SingletonHolder<Input::InputManager>::Get()) {
        input->UpdateFromInput();
        input->LastInput(Input::kINPUT_SIM);
    }
    if (auto* movies = SingletonHolder<GameMoviePlayer::GameMoviePlayer>::Get()) movies->StartBootMovie();
    if (!FrontEndMoviePlays()) {
        if (Audio::AudioSystem* audio = SingletonHolder<Audio::AudioSystem>::Get()) audio->UpdateFE(kFrameSeconds);
        if (m_pFEManager) m_pFEManager->Update(kFrameMs);
    }
    Render(float(kFrameMs));
}

bool FEModule::Render(float milliseconds) {
    Render::WiiGraphicsMan* graphics = Render::GfxMan;
    if (graphics) {
        graphics->SetClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        graphics->BeginFrame(true);
    }
    Render::Deferred::LayerMemory::m_cursor = 0;
    if (FrontEndMoviePlays() && !(m_pFEManager && m_pFEManager->mIsFEOverlay)) {
        GXSetCullMode(GX_CULL_NONE);
        SingletonHolder<GameMoviePlayer::GameMoviePlayer>::Get()->Render();
    } else {
        if (m_pFEManager) m_pFEManager->Render(uint32_t(milliseconds));
        LoadModule::UpdateScreenGrab();
        if (mPresBroadcaster) mPresBroadcaster->Dispatch();
    }
    if (HomeButton::m_IsInHomeButtonTransition)
        if (HomeButton* home = SingletonHolder<HomeButton>::Get()) home->DrawHomeButtonDisabledIcon();
    RenderBrightnessQuad();
    RenderUtil::RenderSafeZone();
    if (graphics) graphics->EndFrame();
    return true;
}

void FEModule::ReceiveCallbackMsg(const cMsgAssetPresCallback& message) {
    if (message.fCallback) message.fCallback->OnComplete(message.fAssetID);
}

bool FEModule::GammaForBrightness(float brightness, uint32_t* gamma) {
    if (!(brightness >= 0.0f)) return false;  // below 0, or not a number
    uint32_t setting = kGammaSteps.front().gamma;
    for (const tGammaStep& step : kGammaSteps)
        if (brightness >= step.from) setting = step.gamma;
    *gamma = setting;
    return true;
}

void FEModule::RenderBrightnessQuad() {
    const BE::ProfileBackEnd* profile = BE::BackEndManager::Get<BE::ProfileBackEnd>();
    if (!profile) return;
    uint32_t gamma = 0;
    if (GammaForBrightness(profile->mSettingsData.mScreenBrightness, &gamma))
        VISetGamma(VIGamma(gamma));
}

}  // namespace Vyk
