// Post effects and photo capture: the frame's post-effect packet filled from the level's tuning
// (bloom, the stylised look, depth of field, wipe-out noise, vignette, the photo effect) and the
// time-driven amounts behind it and the overlays (wipe-out, battery blink, wait icon).

#include <cmath>

#include "activity/Activity.h"
#include "activitymanager/ActivityManager.h"
#include "assets/AssetList.h"
#include "assets/VykAssetManager.h"
#include "code/assets/GameAssetManager.h"
#include "code/audio/AudioSystem.h"
#include "code/main/VykAppMan.h"
#include "code/pres/PresentationImpl.h"
#include "code/pres/PresentationSingletons.h"
#include "code/screenshot/ScreenshotManager.h"
#include "code/sim/NISManager.h"
#include "code/sim/Simulation.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "platform/os/OSReport.h"
#include "renderengine_base/Resources.h"
#include "scaffold/GameModule.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykrender/RenderUtil.h"

namespace Vyk {

namespace {

using Render::Deferred::DeferredMan;
using Render::Deferred::PostFXPacket;

constexpr float kPhotoFlashSeconds = 0.15f;
constexpr float kPhotoFadeFrom = 0.6f;
constexpr float kPhotoGone = 0.71f;
constexpr float kEndGameFlashSeconds = 3.0f;
constexpr float kWaitIconTurnsPerSecond = 1.7f;
constexpr float kWaitIconFadeSeconds = 0.2f;
constexpr int32_t kEndgameCreditsRolling = 10;
constexpr int32_t kSpotPhotoType = 7, kSpotFilmType = 8;  // challenge types whose framing overrides the photo's

// "NAME.Texture" (and "NAME.Palette" when that texture is palettised); null when not there.
renderengine::Texture* FindTexture(const char* name, renderengine::Palette** palette = nullptr) {
    cGameAssetManager* assets = GetGameAssetManager();
    if (!assets) return nullptr;
    const auto* record = static_cast<const tGameTextureAsset*>(VINamedAsset(assets, name, ".Texture", kAssetType_Texture));
    renderengine::Texture* texture = record ? record->mTexture.get() : nullptr;
    if (texture && palette && renderengine::IsColorIndexed(texture->m_format))
        *palette = static_cast<renderengine::Palette*>(VINamedAsset(assets, name, ".Palette", kAssetType_Palette));
    return texture;
}

bool PlayingCutscene() {
    const Simulation* sim = dizov::SingletonHolder<Simulation>::Get();
    const NISManager* nis = sim ? sim->GetNISManager() : nullptr;
    return nis && nis->IsInNIS();
}

}  // namespace

uint8_t Presentation::Implementation::WipeoutByte(float amount) {
    if (!(amount > 0.0f)) return 0;
    if (amount >= 1.0f) return 255;
    return uint8_t(255.0f * amount);  // toward zero: 254 just below 1
}

bool Presentation::Implementation::OrdinaryPhoto(float t, PhotoLook& look) {
    if (!(t < kPhotoGone)) return false;
    look.flashAlpha = 1.0f - t / kPhotoFlashSeconds;
    look.photoAlpha = t > kPhotoFadeFrom ? 1.0f - (t - kPhotoFadeFrom) / (kPhotoGone - kPhotoFadeFrom) : 1.0f;
    look.angle = -10.0f - t / kPhotoGone;
    look.grab = t >= kPhotoFlashSeconds;
    return true;
}

void Presentation::Implementation::Blink(float& amount, float& direction, float step) {
    amount += direction * step;
    if (amount >= 1.0f) {
        amount = 1.0f;
        direction = -1.0f;
    } else if (amount <= 0.0f) {
        amount = 0.0f;
        direction = 1.0f;
    } else if (!std::isfinite(amount)) {
        amount = 0.0f, direction = 1.0f;
    }
}

bool Presentation::Implementation::MakePhotoTexture() {
    if (m_pPhotoTexture) return true;
    if (mPhotoTextureFailed) return false;
    const Render::ScreenGrab& half = DeferredMan::s_ColorScreenGrabHalf;
    const renderengine::Texture* like = half.GetTexture();
    const uint32_t width = half.GetWidth() ? half.GetWidth() : 320, height = half.GetHeight() ? half.GetHeight() : 240;
    const uint32_t format = like ? uint32_t(like->m_format) : uint32_t(renderengine::PIXELFORMAT_RGBA8);
    if (!RenderUtil::CreateTexture(&m_pPhotoTexture, &m_PhotoTextureResource, width, height, format, false)) {
        m_pPhotoTexture = nullptr;
        mPhotoTextureFailed = true;
        OSReport("Presentation: no memory for the photo texture; photos are not shown\n");
        return false;
    }
    m_uiCurrentPixelDataSize = renderengine::TextureChainSize(width, height, format, 1);
    return true;
}

void Presentation::Implementation::RenderPostFX(float dt) {
    if (!mFocused || !mAttribPostFX) return;
    const Attrib::Gen::rendering_postfx& fx = *mAttribPostFX;
    if (fx.PostFXEnabled() == 0) return;  // no packet: a waiting capture waits for a frame with effects
    PostFXPacket* p = mDeferredMan.CreatePostFXPacket();
    if (!p) return;
    *p = PostFXPacket{};
    if (++mPostFXPackets == 1) OSReport("Presentation: first post-effect packet\n");

    p->m_bRenderBloom = fx.BloomEnabled() != 0;
    p->m_bloomAmount = fx.BloomAmount();
    p->m_bloomThreshold = fx.BloomThreshold();
    p->m_bloomTechnique = fx.BloomTechnique();

    p->m_bRenderStylized = fx.StylizedEnabled() != 0;
    p->m_bRenderStylizedColorized = fx.StylizedColorized() != 0;
    p->m_stylizedColorizedDepthShift = float(fx.StylizedDepthShift());
    p->m_stylizedColorizedDepthPower = float(fx.StylizedDepthPower());
    p->m_stylizedColorizedColor = TuningColour(fx.StylizedColor());
    if (!m_pStylizedColorizedDepthRemapTexture) m_pStylizedColorizedDepthRemapTexture = FindTexture("depth_colorize");
    p->m_pStylizedColorizedDepthRemapTexture = m_pStylizedColorizedDepthRemapTexture;

    p->m_bRenderDOF = fx.DOFEnabled() != 0;
    p->m_depthOfFieldDepthPower = float(fx.DOFDepthPower());
    p->m_depthOfFieldDepthShift = float(fx.DOFDepthShift());
    if (!m_pDepthOfFieldDepthRemapTexture) m_pDepthOfFieldDepthRemapTexture = FindTexture("depth_dof");
    p->m_pDepthOfFieldDepthRemapTexture = m_pDepthOfFieldDepthRemapTexture;
    p->m_bRenderFishEye = false;

    if (!m_pVignetteTexture) m_pVignetteTexture = FindTexture("vignette");
    p->m_pVignetteTexture = m_pVignetteTexture;
    p->m_bRenderVignette = fx.VignetteEnabled() != 0;
    p->m_vVignetteColor = TuningColour(fx.VignetteColor());
    p->m_vVignetteColor.w *= m_fVignetteAmount;

    if (!m_pPhotoBGTexture) m_pPhotoBGTexture = FindTexture("photobg", &m_pPhotoBGPalette);

    // A capture starts the photo timeline again, even during a running photo.
    if (m_bTakePhoto) {
        MakePhotoTexture();
        p->m_bTakePhoto = true;
        m_fPhotoCurrentTime = 0.0f;
        m_bTakePhoto = false;
        Audio::AudioSystem* audio = dizov::SingletonHolder<Audio::AudioSystem>::Get();
        if (audio) audio->GetFESingleSoundMap()->play("ui_picture_taken");
    }

    // The framing of the skater: the defaults, or a spot challenge's own (a photo challenge's for
    // the ordinary photo, a spot film's for the end-game one).
    float scale = 1.1f, scaleX = 1.0f, scaleY = 1.0f, clarify = 0.12f, noise = 3.25f, zoom = 0.35f;
    const Challenge::VykChallengeSystem* challenges = Simulation::GetChallengeSystem();
    const ChallengeRuntime::cActivity* main =
        challenges && challenges->ActivityManager ? challenges->ActivityManager->GetMainChallenge() : nullptr;
    if (main && main->GetChallengeType() == (m_bEndGamePhoto ? kSpotFilmType : kSpotPhotoType)) {
        const Attrib::Gen::challenge_global_data& data = main->GlobalData;
        scale = float(data.PhotoBBoxScale()), scaleX = float(data.PhotoBBoxScaleX()), scaleY = float(data.PhotoBBoxScaleY());
        zoom = float(data.PhotoZoomLimit()), noise = float(data.PhotoNoiseScale()), clarify = float(data.PhotoNoiseClarify());
    }
    const float t = m_fPhotoCurrentTime;
    const auto frame = [&] {
        p->m_pPhotoTexture = m_pPhotoTexture;
        p->m_pPhotoBGTexture = m_pPhotoBGTexture;
        p->m_pPhotoBGPalette = m_pPhotoBGPalette;
        p->m_photoBBoxScale = scale, p->m_photoBBoxScaleX = scaleX, p->m_photoBBoxScaleY = scaleY;
        p->m_photoNoiseClarify = clarify, p->m_photoNoiseScale = noise, p->m_photoZoomLimit = zoom;
    };
    if (m_bEndGamePhoto) {
        // The end-game photo: a three-second flash, then the photo stays on its white backdrop.
        p->m_bRenderPhoto = m_pPhotoTexture != nullptr;
        p->m_flashAlpha = 1.0f - t / kEndGameFlashSeconds;
        p->m_photoAlpha = 1.0f;
        p->m_photoAngle = -10.0f;
        p->m_whiteBG = true;
        frame();
        if (m_fPhotoCurrentTime < kEndGameFlashSeconds)
            m_fPhotoCurrentTime = std::fmin(m_fPhotoCurrentTime + dt, kEndGameFlashSeconds);
    } else {
        PhotoLook look{};
        if (OrdinaryPhoto(t, look) && m_pPhotoTexture) {
            p->m_flashAlpha = look.flashAlpha;
            p->m_photoAlpha = look.photoAlpha;
            p->m_photoAngle = look.angle;
            if (look.grab)
                if (Screenshot::ScreenshotManager* shots = dizov::SingletonHolder<Screenshot::ScreenshotManager>::Get()) {
                    shots->UpdatePhoto_GrabPhase(m_pPhotoTexture);
                    shots->UpdatePhoto_ResizePhase(m_pPhotoTexture, &DeferredMan::s_ColorScreenGrabThumbnail);
                }
            p->m_bRenderPhoto = true;
            frame();
            p->m_whiteBG = false;
            m_fPhotoCurrentTime += dt;
        } else {
            // Without a photo texture there is nothing to show: the timeline ends.
            if (t < kPhotoGone) m_fPhotoCurrentTime = kPhotoGone;
            p->m_bRenderPhoto = false;
        }
    }

    if (!m_pWipeoutNoiseTexture) m_pWipeoutNoiseTexture = FindTexture("noise");
    p->m_pWipeoutNoiseTexture = m_pWipeoutNoiseTexture;
    p->m_bRenderWipeout = m_fWipeoutAmount > 0.0f;
    p->m_wipeoutAmount = WipeoutByte(m_fWipeoutAmount);
    p->m_fWipeoutAnimDelta = dt;

    if (mSkaterRestoreable && mSkaterRestoreable->GetLocalPlayerIndex() >= 0) {
        const auto& record = mSkaterRestoreable->GetInterpolatedData(mSkaterRestoreable->GetLocalPlayerIndex());
        for (int k = 0; k < 3; ++k) p->m_vBBMin[k] = record.mBBoxMin[k], p->m_vBBMax[k] = record.mBBoxMax[k];
    }
}

void Presentation::Implementation::UpdatePostFXEvents(float dt) {
    const EndgameManager* endgame = dizov::SingletonHolder<EndgameManager>::Get();
    const bool wipingOut = mSkaterRestoreable && mSkaterRestoreable->GetLocalPlayerIndex() >= 0 &&
                           mSkaterRestoreable->GetInterpolatedData(0).mWipingOut != 0;
    const bool replay = mTimeController && mTimeController->IsInReplay();
    const bool credits = endgame && endgame->GetEndgameState() == kEndgameCreditsRolling;
    if (mSkaterRestoreable && (wipingOut || m_bIsOutOfBounds) && !PlayingCutscene() && !replay && !credits) {
        m_fWipeoutDirection = 1.0f;
        mDeferredMan.m_bEnableScissorOffset = true;
    } else {
        m_fWipeoutDirection = -1.0f;
        mDeferredMan.m_bEnableScissorOffset = false;
    }
    m_fWipeoutAmount = std::fmin(std::fmax(m_fWipeoutAmount + dt * m_fWipeoutDirection, 0.0f), 1.0f);
    m_fVignetteAmount = 1.0f;

    if (!m_pBatteryTexture) {
        m_pBatteryTexture = FindTexture("battery");
        if (!m_pBatteryTexture) m_pBatteryTexture = RenderUtil::s_pTexture;
    }
    if (!m_pWaitTexture) {
        m_pWaitTexture = FindTexture("wait", &m_pWaitPalette);
        if (!m_pWaitTexture) m_pWaitTexture = RenderUtil::s_pTexture;
    }
    // Kept within one turn, so the angle never loses its precision.
    m_fWaitIconAngle = std::fmod(m_fWaitIconAngle + kWaitIconTurnsPerSecond * dt, 1.0f);
    if (!(m_fWaitIconAngle >= 0.0f)) m_fWaitIconAngle = 0.0f;
    GameModule* game = GameModule::sRunning;
    if (game && game->ShouldShowWaitIcon())
        m_fWaitIconAlpha = std::fmin(m_fWaitIconAlpha + dt / kWaitIconFadeSeconds, 1.0f);
    else
        m_fWaitIconAlpha = std::fmax(m_fWaitIconAlpha - dt / kWaitIconFadeSeconds, 0.0f);

    Blink(m_fOutOfBatteriesAmount, m_fOutOfBatteriesBlinkDirection, dt * float(Misc().BatteryBlinkRate()));
}

}  // namespace Vyk
