#include "code/pres/PresentationSingletons.h"

#include <cstring>

#include "assets/AssetList.h"
#include "assets/VykAssetManager.h"
#include "assman/AssetRegistry.h"
#include "code/assets/GameAssetManager.h"
#include "code/main/VykAppMan.h"
#include "code/pres/PresentationImpl.h"
#include "code/audio/AudioSystem.h"
#include "code/audio/VykSpeechSystem.h"
#include "code/movieplayer/GameMoviePlayer.h"
#include "code/sim/Simulation.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "code/wii/challenge/ProgressionTables.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "AttribSys/runtime/Key.h"
#include "dizov/MemCategoryMap.h"
#include "event/Broadcaster.h"
#include "scaffold/AppMan.h"
#include "scaffold/GameModule.h"
#include "scaffold/LoadModule.h"
#include "vykgenerated/eventsys/Messages.h"
#include "platform/os/OSReport.h"
#include "renderengine_base/Resources.h"
#include "scaffold/CallTrace.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykrender/GraphicsMan.h"
#include "vykrender/RenderUtil.h"
#include "vykrender/SimpleDraw.h"
#include "vykrender/TextureMan.h"

template <> const char* dizov::SingletonHolder<Vyk::cSpriteManager>::sName = "Vyk::TheSpriteManager";
template <> const char* dizov::SingletonHolder<Vyk::cSplineManager>::sName = "Vyk::TheSplineManager";
template <> const char* dizov::SingletonHolder<Vyk::PostFXPresentation>::sName = "Vyk::ThePostFXPresentation";
template <> const char* dizov::SingletonHolder<Vyk::ParticlePresentation>::sName = "Vyk::TheParticlePresentation";
template <> const char* dizov::SingletonHolder<Vyk::FlashPresentation>::sName = "Vyk::TheFlashPresentation";
template <> const char* dizov::SingletonHolder<Vyk::EndgameManager>::sName = "Vyk::TheEndgameManager";

namespace Vyk {

namespace {

// "NAME.Texture" and, when that texture is palettised, "NAME.Palette".
ParticleSystem::tParticleTexture EffectTextureNamed(const char* name) {
    cGameAssetManager* assets = GetGameAssetManager();
    const auto* record = static_cast<const tGameTextureAsset*>(VINamedAsset(assets, name, ".Texture", kAssetType_Texture));
    ParticleSystem::tParticleTexture t;
    t.mTexture = record ? record->mTexture.get() : nullptr;
    if (t.mTexture && renderengine::IsColorIndexed(t.mTexture->m_format))
        t.mPalette = static_cast<const renderengine::Palette*>(VINamedAsset(assets, name, ".Palette", kAssetType_Palette));
    return t;
}

// The texture manager's missing-texture asset, or the render utilities' checkerboard.
ParticleSystem::tParticleTexture MissingEffectTexture() {
    ParticleSystem::tParticleTexture t;
    const TextureMan* textures = dizov::SingletonHolder<TextureMan>::Get();
    cGameAssetManager* assets = GetGameAssetManager();
    const assman::cAsset* asset = textures && assets && assets->GetRegistry()
                                      ? assets->GetRegistry()->GetAsset(textures->mMissingTextureAssetID)
                                      : nullptr;
    if (asset && asset->mAssetType == kAssetType_Texture && asset->mAssetData)
        t.mTexture = static_cast<const tGameTextureAsset*>(asset->mAssetData)->mTexture.get();
    if (!t.mTexture) t.mTexture = RenderUtil::s_pTexture;
    return t;
}

}  // namespace

ParticleSystem::tParticleTexture EffectTextureOrMissing(const char* name) {
    const ParticleSystem::tParticleTexture found = EffectTextureNamed(name);
    if (found.mTexture) return found;
    OSReport("Effects: no texture \"%s\", the missing texture stands in\n", name);
    return MissingEffectTexture();
}

ParticlePresentation::ParticlePresentation()
    : mParticleManager(std::make_unique<ParticleSystem::cParticleManager>()),
      mSkaterPSController(std::make_unique<Particle::cSkaterParticleController>(mParticleManager.get())),
      mWorldPSController(std::make_unique<Particle::cWorldParticleController>(mParticleManager.get())) {}
ParticlePresentation::~ParticlePresentation() { Listen(false); }
void ParticlePresentation::Listen(bool on) {
    AttribSys* system = dizov::SingletonHolder<AttribSys>::Get();
    if (!system || on == mListening) return;
    if (on)
        system->GetMonitor().AddKeyNotification(Attrib::Gen::particleeffects::kClassKey, this);
    else
        system->GetMonitor().RemoveKeyNotification(Attrib::Gen::particleeffects::kClassKey, this);
    mListening = on;
}
void ParticlePresentation::Init() {
    CallTrace("ParticlePresentation::Init");
    mClock.Reset();
    mParticleManager->Init(MissingEffectTexture(), RenderUtil::IsRenderUtilInitialised());
    mTrix = EffectTextureOrMissing("trix");
    mAttributeChanged = true;  // the first update reads the descriptions
    Listen(true);
    mSkaterPSController->Init(0);
    mWorldPSController->Init(-1);
    mUpdated = false;
}
void ParticlePresentation::Purge() {
    CallTrace("ParticlePresentation::Purge");
    Listen(false);
    mSkaterPSController->Purge();
    mWorldPSController->Purge();
    mParticleManager->Purge();
    mUpdated = false;
}
void ParticlePresentation::SetView(const float view[4][4]) { std::memcpy(mView, view, sizeof mView); }
void ParticlePresentation::SetLighting(const float dark[4], const float light[4], bool inShadow) {
    std::memcpy(mDark, dark, sizeof mDark);
    std::memcpy(mLight, light, sizeof mLight);
    mInShadow = inShadow;
}
void ParticlePresentation::Update(float frame, float delta) {
    CallTrace("ParticlePresentation::Update");
    if (++mUpdates == 1) OSReport("Particles: first update\n");
    mLastStep = mClock.Step(frame, delta);
    if (mAttributeChanged) {
        mDescriptions = mParticleManager->UpdateAttributes(&EffectTextureNamed);
        OSReport("Particles: %u effect descriptions read\n", mDescriptions);
        mAttributeChanged = false;
    }
    ParticleSystem::cParticleManager::SetParticleColors(mDark, mLight);
    ParticleSystem::cParticleManager::SetInShadow(mInShadow);
    mWorldPSController->Update(mLastStep);
    mSkaterPSController->Update(mLastStep, mSkater);
    mParticleManager->Update(mView, mLastStep);
    mUpdated = true;
}
void ParticlePresentation::Draw() {
    CallTrace("ParticlePresentation::Draw");
    if (++mDraws == 1) OSReport("Particles: first draw from the renderer\n");
    mGlintDrawn = false;
    if (!mUpdated) return;
    mUpdated = false;
    const uint32_t draws = Render::GfxMan ? mParticleManager->Render() : 0;
    if (draws && !mReportedParticlesDrawn) {
        OSReport("Particles: first particles drawn: %u in %u draws\n", mParticleManager->GetRenderer().GetTotalCount(), draws);
        mReportedParticlesDrawn = true;
    }
    // The glint: an upturned board's underside catching the light, facing the camera.
    if (!mSkaterPSController->ComputeGlint(mView, mInShadow, mGlint)) return;
    mGlintDrawn = true;
    if (!Render::GfxMan || !mTrix.mTexture) return;
    const float* p = mGlint.mCentre;
    Render::Vector4 corners[4];
    const float sides[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int k = 0; k < 4; ++k) {
        float c[3];
        for (int i = 0; i < 3; ++i) c[i] = p[i] + 0.75f * sides[k][0] * mView[0][i] + 0.375f * sides[k][1] * mView[1][i];
        corners[k] = {c[0], c[1], c[2], 1.0f};
    }
    static const float kUVs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    static const Render::Matrix44 kIdentity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    const dizov::tRGBA colour(1.0f, 0.85f, 0.85f, mGlint.mAlpha);
    GXSetZMode(GX_FALSE, GX_LEQUAL, GX_FALSE);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE, GX_LO_SET);
    if (mTrix.mPalette)
        Render::SimpleDraw::Draw_QuadListTexturedPalettized(4, corners, kUVs, mTrix.mTexture, mTrix.mPalette, colour, kIdentity);
    else
        Render::SimpleDraw::Draw_QuadListTextured(4, corners, kUVs, mTrix.mTexture, colour, kIdentity);
    GXSetBlendMode(GX_BM_NONE, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_SET);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_FALSE);
}
void EndgameManager::InitHandlers() {
    CallTrace("EndgameManager::InitHandlers");
    PresThreadBroadcaster* pres = dizov::SingletonHolder<PresThreadBroadcaster>::Get();
    if (!pres) return;
    HHANDLER handle = pres->AddHandler<cMsgEndgameFadeCompleteMsg, EndgameManager, EndgameManager>(
        this, &EndgameManager::ReceiveEndgameFadeCompleteMsg, 0);
    // Each game load registers again: the one before is let go first.
    if (handle != mEndgameFadeCompleteHandler.Get()) {
        mEndgameFadeCompleteHandler.Release();
        mEndgameFadeCompleteHandler.Set(handle);
    }
}

void EndgameManager::SetEndgameState(int32_t state) {
    CallTrace("EndgameManager::SetEndgameState");
    if (state == ENDGAME_STATE_WAIT_FINAL_SPEECH_END) mWaitAFewFrames = 0;
    if (state != mEndgameState) OSReport("Endgame: state %d to %d\n", int(mEndgameState), int(state));
    mEndgameState = state;
}

void EndgameManager::ShutdownMenus() {
    GameModule* game = GameModule::sRunning;
    if (!game) return;
    if (game->mPauseMenuActive) game->DeactivatePauseMenu();
    if (game->mMapActive) game->DeactivateMap();
}

void EndgameManager::RequestFade() {
    if (PresThreadBroadcaster* pres = dizov::SingletonHolder<PresThreadBroadcaster>::Get()) {
        cMsgStartEndgameFadeMsg fade(false);
        pres->Post(fade);  // under the broadcaster's mutex
    }
}

void EndgameManager::LoadLevel(int32_t level, const char* challenge) {
    BE::GameBackEnd::sGameInfo.gameLevel = level;
    BE::GameBackEnd::sGameInfo.challengeKey = Attrib::StringHash64(challenge);
    if (BE::GameBackEnd* game = BE::BackEndManager::Get<BE::GameBackEnd>()) game->SetLoadingNewLevel(true);
    OSReport("Endgame: loading level %d for \"%s\"\n", int(level), challenge);
}

namespace {

bool MoviePlaying() {
    const GameMoviePlayer::GameMoviePlayer* movies = dizov::SingletonHolder<GameMoviePlayer::GameMoviePlayer>::Get();
    return movies && movies->mRunning;
}

void PlayMovie(const char* name) {
    if (GameMoviePlayer::GameMoviePlayer* movies = dizov::SingletonHolder<GameMoviePlayer::GameMoviePlayer>::Get())
        movies->PlayMovie(name);
    OSReport("Endgame: movie %s\n", name);
}

bool ChallengeBeforeFinalWon() {
    const cProgressionManager* progression = dizov::SingletonHolder<cProgressionManager>::Get();
    return progression && progression->IsChallengeCompleted(EndgameManager::kChallengeBeforeFinal) &&
           !progression->IsChallengeCompleted(EndgameManager::kFinalChallenge);
}

void HideFrontEndAndSpeech() {
    Presentation* pres = dizov::SingletonHolder<Presentation>::Get();
    if (Presentation::Implementation* impl = pres ? pres->GetImplementation() : nullptr) impl->mEndgameSkipFe = true;
    if (Audio::VykSpeechSystem* speech = dizov::SingletonHolder<Audio::VykSpeechSystem>::Get()) speech->StopAllSpeech();
}

}  // namespace

void EndgameManager::Update() {
    CallTrace("EndgameManager::Update");
    ++mUpdates;
    // A loading screen that could not be made is tried again until one is.
    if (mLoadPending) {
        AppMan* app = AppMan::sTheAppMan;
        if (app && !app->mLoadingModule) {
            app->mLoadingModule = new (dizov::kMemCategory_FE, "LoadModule") LoadModule(true);
            if (app->mLoadingModule) mLoadPending = false;
        } else if (!app) {
            mLoadPending = false;
        }
    }
    const auto load = [this](int32_t level, const char* challenge) {
        LoadLevel(level, challenge);
        AppMan* app = AppMan::sTheAppMan;
        if (!app) return;
        delete app->mLoadingModule;  // the sequence's level replaces whatever was about to come
        app->mLoadingModule = new (dizov::kMemCategory_FE, "LoadModule") LoadModule(true);
        if (!app->mLoadingModule) {
            if (!mReportedLoadFailure) OSReport("Endgame: no memory for the loading screen; tried again next frame\n");
            mReportedLoadFailure = true;
            mLoadPending = true;
        }
    };
    // The waits for black: menus shut, front end hidden, speech stopped until the fade's end starts
    // the movie; the waits for the movie's end: the next level's load.
    const auto fadeThenMovie = [this](const char* movie, int32_t next) {
        ShutdownMenus();
        HideFrontEndAndSpeech();
        if (!mFadeComplete) return;
        PlayMovie(movie);
        mFadeComplete = false;
        SetEndgameState(next);
    };
    const auto movieThenLoad = [&](int32_t level, const char* challenge, int32_t next) {
        if (MoviePlaying()) return;
        load(level, challenge);
        SetEndgameState(next);
    };
    switch (mEndgameState) {
    case ENDGAME_STATE_NONE:
        mFadeComplete = false;
        mEndgameSequenceStarted = false;
        mMenuAllowed = true;
        break;
    case ENDGAME_STATE_WAIT_FINAL_SPEECH_END: {
        mEndgameSequenceStarted = true;
        mMenuAllowed = false;
        const Audio::VykSpeechSystem* speech = dizov::SingletonHolder<Audio::VykSpeechSystem>::Get();
        if (mWaitAFewFrames == kFramesBeforeFade && !(speech && speech->SpeechPlaying(0))) {
            RequestFade();
            SetEndgameState(ENDGAME_STATE_WAIT_FOR_FADE_TO_BLACK_BEFORE_SKATER_OF_THE_YEAR_FMV);
        }
        if (mWaitAFewFrames < kFramesBeforeFade) ++mWaitAFewFrames;
        break;
    }
    case ENDGAME_STATE_WAIT_FOR_FADE_TO_BLACK_BEFORE_SKATER_OF_THE_YEAR_FMV:
        fadeThenMovie(kSkaterOfTheYearMovie, ENDGAME_STATE_WAIT_FOR_SKATER_OF_THE_YEAR_FMV_END);
        break;
    case ENDGAME_STATE_WAIT_FOR_SKATER_OF_THE_YEAR_FMV_END:
        // The sequence's own state is not saved: a career saved after the photo's win comes back
        // with it at the start, and the won photo is not asked for again.
        if (!MoviePlaying() && ChallengeBeforeFinalWon()) {
            OSReport("Endgame: \"%s\" is won already; on to the final challenge\n", kChallengeBeforeFinal);
            SetEndgameState(ENDGAME_STATE_CHALLENGE_BEFORE_FINAL_CHALLENGE_COMPLETE);
            break;
        }
        movieThenLoad(kChallengeBeforeFinalLevel, kChallengeBeforeFinal, ENDGAME_STATE_CHALLENGE_BEFORE_FINAL_CHALLENGE);
        break;
    case ENDGAME_STATE_CHALLENGE_BEFORE_FINAL_CHALLENGE:
    case ENDGAME_STATE_FINAL_CHALLENGE:
    case ENDGAME_STATE_CREDITS_ROLLING:
        mMenuAllowed = true;
        break;
    case ENDGAME_STATE_CHALLENGE_BEFORE_FINAL_CHALLENGE_COMPLETE:
        RequestFade();
        SetEndgameState(ENDGAME_STATE_WAIT_FOR_FADE_TO_BLACK_BEFORE_RECONSTRUCT_FMV);
        break;
    case ENDGAME_STATE_WAIT_FOR_FADE_TO_BLACK_BEFORE_RECONSTRUCT_FMV:
        mMenuAllowed = false;
        fadeThenMovie(kReconstructMovie, ENDGAME_STATE_RECONSTRUCT_FMV_PLAYING);
        break;
    case ENDGAME_STATE_RECONSTRUCT_FMV_PLAYING:
        movieThenLoad(kFinalChallengeLevel, kFinalChallenge, ENDGAME_STATE_FINAL_CHALLENGE);
        break;
    case ENDGAME_STATE_CREDITS_START_ROLL: {
        mMenuAllowed = false;
        mEndgameSequenceStarted = true;
        if (cProgressionManager* progression = dizov::SingletonHolder<cProgressionManager>::Get())
            progression->CloseChallenge(Attrib::StringHash64(kFinalChallenge), Challenge::eChallengeFlow_Kill);
        if (Audio::AudioSystem* audio = dizov::SingletonHolder<Audio::AudioSystem>::Get()) audio->mbIsGameOver = true;
        if (PresThreadBroadcaster* pres = dizov::SingletonHolder<PresThreadBroadcaster>::Get()) {
            cMsgTriggerPhotoFX photo(true);
            pres->Post(photo);
        }
        if (Challenge::VykChallengeSystem* challenges = Simulation::GetChallengeSystem()) {
            cMsgOpenInGameScreen credits(kCreditsScreen, false);
            challenges->EventBroadcaster.Post(credits);
        }
        SetEndgameState(ENDGAME_STATE_CREDITS_ROLLING);
        break;
    }
    default:
        break;
    }
}

}  // namespace Vyk
