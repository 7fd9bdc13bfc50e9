// What the presentation lays over the finished picture: the game-flow fades with their completion
// messages, the theatre screen, the end-game fades (packets of the first stage), and the second
// stage's battery warning, wait icon and immediate pass (fly-through title, film viewfinder,
// loading text, menus, front end, debug drawing, video gamma).

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Localizer/LocalizerManager.h"
#include "activity/Activity.h"
#include "activitymanager/ActivityManager.h"
#include "assets/AssetList.h"
#include "assets/VykAssetManager.h"
#include "code/movieplayer/GameMoviePlayer.h"
#include "code/assets/GameAssetManager.h"
#include "code/fe/FrontEndManager.h"
#include "code/fe/LanguageManager.h"
#include "code/main/VykAppMan.h"
#include "code/input/InputManager.h"
#include "code/main/VykAppMan.h"
#include "code/pres/PresentationImpl.h"
#include "code/sim/NISManager.h"
#include "code/sim/Simulation.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "dizov/tRGBA.h"
#include "platform/gx/GX.h"
#include "platform/os/OSReport.h"
#include "platform/os/OSTime.h"
#include "platform/vi/VI.h"
#include "renderengine_base/Device.h"
#include "scaffold/FEModule.h"
#include "scaffold/GameModule.h"
#include "scaffold/LoadModule.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykrender/FontManager.h"
#include "vykrender/GraphicsMan.h"
#include "vykrender/RenderUtil.h"
#include "vykrender/ScreenUtil.h"
#include "vykrender/SimpleDraw.h"
#include "ztcore/Stdc.h"

namespace Vyk {

namespace {

using Render::Matrix44;

constexpr float kScreenHeight = 480.0f;
constexpr float kEndgameFadeRate = 0.333f;  // about three seconds
constexpr float kInstantFadeScale = 1.0e9f;
constexpr float kTwoPi = 6.28318530718f;
constexpr uint32_t kTitleChars = 128;
constexpr uint32_t kLoadingChars = 64;
constexpr int32_t kDotFrames = 15;
constexpr const char* kDots[4] = {"    ", " .  ", " .. ", " ..."};
// Challenge types of the filming and loading checks.
constexpr int32_t kLineFilm = 4, kAnywhereFilm = 6, kSpotFilm = 8, kLotFilm = 9, kProChallenge = 10, kTutorial = 2;

const Matrix44 kIdentity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

float ScreenWidth() { return Render::GfxMan && Render::GfxMan->IsWideScreen() ? 854.0f : 640.0f; }

void OverlayBlendOn() { GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_SET); }
void OverlayBlendOff() { GXSetBlendMode(GX_BM_NONE, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_SET); }

const NISManager* TheNISManager() {
    const Simulation* sim = dizov::SingletonHolder<Simulation>::Get();
    return sim ? sim->GetNISManager() : nullptr;
}

// The main challenge's type, or -1 without one.
int32_t MainChallengeType() {
    const Challenge::VykChallengeSystem* challenges = Simulation::GetChallengeSystem();
    const ChallengeRuntime::cActivity* main =
        challenges && challenges->ActivityManager ? challenges->ActivityManager->GetMainChallenge() : nullptr;
    return main ? main->GetChallengeType() : -1;
}

// A font by its name in the UI movies; null when the manager lacks it (the text is then skipped).
Render::cFont* FontNamed(const char* name) {
    Render::cFontManager* fonts = dizov::SingletonHolder<Render::cFontManager>::Get();
    if (!fonts) return nullptr;
    Render::cFont* font = fonts->GetFontByOvoName(name);
    const int32_t id = fonts->GetFontID(font);
    return font && std::strcmp(Render::cFontManager::m_fileMapping[id].flashName, name) == 0 ? font : nullptr;
}

// Text in `font` at (x, y) on the screen camera; the font's scale and colour are put back after.
void ScreenText(Render::cFont& font, float size, const dizov::tRGBA& colour, float x, float y, const char* text) {
    const FontFace::tVector2 scale = font.GetScale();
    const dizov::tRGBA saved = font.GetColor();
    font.SetScale(size, size);
    font.SetColor(colour);
    if (Render::GfxMan) Render::GfxMan->SetCurrentCameraIndex(Render::CAMERAIDX_ORTHO_SCREENSPACE);
    font.Text(x, y, 0.0f, text);
    font.SetScale(scale);
    font.SetColor(saved);
}

}  // namespace

void Presentation::Implementation::LocalisedLabel(const char* label, char* out, uint32_t size) {
    // Without language packs nothing is unpacked: the text is then empty.
    uint16_t wide[kTitleChars] = {};
    const uint32_t count = size < kTitleChars ? size : kTitleChars;
    Qe::Localizer::LocalizerManager::PackedToUCS2(wide, int(count),
                                                  Qe::Localizer::LocalizerManager::GetPackedString(label, true));
    FE::LanguageManager::UCS2ToUTF8(wide, count, out, size);
}

float Presentation::Implementation::FadeScale(float seconds) {
    if (!(seconds > 0.0f) || !std::isfinite(seconds)) return kInstantFadeScale;
    const float scale = 1.0f / seconds;
    return std::isfinite(scale) ? scale : kInstantFadeScale;
}

float Presentation::Implementation::WaitIconStepAngle(float turns) { return kTwoPi * std::floor(16.0f * turns) / 16.0f; }

const char* Presentation::Implementation::LoadingDots(int32_t count) {
    // Unsigned, so a counter that wrapped past its top still picks a dot pattern.
    return kDots[(uint32_t(count) / uint32_t(kDotFrames)) % 4u];
}

void Presentation::Implementation::ReceiveTransitionStartMsg(const cMsgPresentationTransitionStart& m) {
    if (m.fVisualTransitionDirection == VISUAL_TRANSITION_DIRECTION_OUT) {
        m_eFadeTransitionType = eFadeToColor;
    } else {
        m_eFadeTransitionType = eFadeToBlack;
        m_bSentFadeToBlackComplete = false;
    }
    m_fFadeToBlackScaling = FadeScale(float(Misc().FadeToBlackTime()));
    m_fFadeToColorScaling = FadeScale(float(Misc().FadeToColorTime()));
    m_vTransitionColor = {0.0f, 0.0f, 0.0f, 1.0f};
}

void Presentation::Implementation::ReceiveEndgameFadeMsg(const cMsgStartEndgameFadeMsg& m) {
    m_bDoEndgameFade = true;
    m_bSentEndgameTransitionComplete = false;
    m_fEndgameFadeTransition = 0.0f;
    if (m.fFadeToWhite) {
        m_eEndGameFadeTransitionType = eEndGameFadeColorToWhite;
    } else if (m_eEndGameFadeTransitionType == eEndGameFadeColorToWhite) {
        m_eEndGameFadeTransitionType = eEndGameFadeWhiteToBlack;
        m_fEndgameFadeWhiteToBlackTransition = 1.0f;
        m_bSentEndgameFadeWhiteToBlackTransitionComplete = false;
    } else {
        m_eEndGameFadeTransitionType = eEndGameFadeColorToBlack;
    }
}

void Presentation::Implementation::RenderTransition(float dt) {
    const auto complete = [this](eVisualTransitionType type, eVisualTransitionDirection direction) {
        cMsgPresentationTransitionComplete done(type, direction);
        if (mSimBroadcaster) mSimBroadcaster->Post(done);  // under the broadcaster's mutex
    };
    switch (m_eFadeTransitionType) {
    case eFadeToBlack:
        if (m_fTransition < 1.0f) m_fTransition += dt * m_fFadeToBlackScaling;
        if (!(m_fTransition < 1.0f)) {
            m_fTransition = 1.0f;
            if (!m_bSentFadeToBlackComplete) {
                m_bSentFadeToBlackComplete = true;
                complete(VISUAL_TRANSITION_TYPE_BLACK_FADE, VISUAL_TRANSITION_DIRECTION_IN);
            }
        }
        break;
    case eFadeToColor:
        if (m_fTransition > 0.0f) m_fTransition -= dt * m_fFadeToColorScaling;
        if (!(m_fTransition > 0.0f)) {
            m_fTransition = 0.0f;
            m_eFadeTransitionType = eFadeNone;
            complete(VISUAL_TRANSITION_TYPE_WHITE_FADE, VISUAL_TRANSITION_DIRECTION_OUT);
        }
        break;
    default:
        return;
    }
    if (!mFocused) return;
    if (Render::Deferred::TransitionPacket* p = mDeferredMan.CreateTransitionPacket()) {
        p->m_vColor = m_vTransitionColor;
        p->m_fDelta = m_fTransition;
        ++mTransitionPackets;
    }
}

void Presentation::Implementation::RenderTheaterScreen(float dt) {
    if (m_bInPhotoSelect) return;
    const NISManager* nis = TheNISManager();
    if (nis && nis->IsInNIS())
        m_fTheaterDelta = std::fmin(m_fTheaterDelta + dt, 2.0f);
    else
        m_fTheaterDelta = std::fmax(m_fTheaterDelta - dt, 0.0f);
    if (!(m_fTheaterDelta > 0.0f) || !mFocused) return;
    if (Render::Deferred::TheaterScreenPacket* p = mDeferredMan.CreateTheaterScreenPacket()) {
        p->m_fDelta = 0.5f * m_fTheaterDelta;
        ++mTheaterPackets;
    }
}

void Presentation::Implementation::RenderEndgameFade(float dt) {
    if (!m_bDoEndgameFade || m_eEndGameFadeTransitionType == eEndGameNoFade) {
        m_bDoEndgameFade = false;
        m_eEndGameFadeTransitionType = eEndGameNoFade;
        m_fEndgameFadeTransition = 0.0f;
        return;
    }
    const auto complete = [this](bool& sent) {
        if (sent) return;
        cMsgEndgameFadeCompleteMsg done;
        if (mPresBroadcaster) mPresBroadcaster->Post(done);  // under the broadcaster's mutex
        sent = true;
    };
    if (m_eEndGameFadeTransitionType == eEndGameFadeWhiteToBlack) {
        m_fEndgameFadeTransition = 1.0f;
        if (m_fEndgameFadeWhiteToBlackTransition > 0.0f) {
            m_fEndgameFadeWhiteToBlackTransition -= kEndgameFadeRate * dt;
            const float v = std::fmax(m_fEndgameFadeWhiteToBlackTransition, 0.0f);
            m_vEndgameFadeColor = {v, v, v, 1.0f};
        }
        if (!(m_fEndgameFadeWhiteToBlackTransition > 0.0f)) {
            m_vEndgameFadeColor = {0.0f, 0.0f, 0.0f, 1.0f};
            complete(m_bSentEndgameFadeWhiteToBlackTransitionComplete);
        }
    } else {
        const float c = m_eEndGameFadeTransitionType == eEndGameFadeColorToWhite ? 1.0f : 0.0f;
        m_vEndgameFadeColor = {c, c, c, 1.0f};
        if (m_fEndgameFadeTransition < 1.0f) m_fEndgameFadeTransition += kEndgameFadeRate * dt;
        if (!(m_fEndgameFadeTransition < 1.0f)) {
            m_fEndgameFadeTransition = 1.0f;
            complete(m_bSentEndgameTransitionComplete);
        }
    }
    if (!mFocused) return;
    if (Render::Deferred::TransitionPacket* p = mDeferredMan.CreateTransitionPacket()) {
        p->m_vColor = m_vEndgameFadeColor;
        p->m_fDelta = m_fEndgameFadeTransition;
        ++mEndgamePackets;
    }
}

void Presentation::Implementation::RenderOutOfBatteries() {
    mBatteryShown = false;
    if (!m_pBatteryTexture || !Render::GfxMan) return;
    GameModule* game = GameModule::sRunning;
    Input::InputManager* input = dizov::SingletonHolder<Input::InputManager>::Get();
    if (!game || !input) return;
    const int32_t player = game->mGameControllerIndex;
    if (input->IsControllerUnpluggedForPlayer(player) || !input->IsBatteryLowForPlayer(player)) return;
    const Attrib::Gen::Vector2Value& at = Misc().BatteryPosition();
    const RenderUtil::tColour colour = {1.0f, 1.0f, 1.0f, m_fOutOfBatteriesAmount};
    OverlayBlendOn();
    RenderUtil::RenderScreenSpaceQuad(float(at.x), float(at.y), 64.0f, 64.0f, *m_pBatteryTexture, GX_CLAMP, colour,
                                      kIdentity, kIdentity);
    OverlayBlendOff();
    mBatteryShown = true;
    if (!mReportedBattery) {
        OSReport("Presentation: low-battery warning at (%.0f %.0f)\n", float(at.x), float(at.y));
        mReportedBattery = true;
    }
}

void Presentation::Implementation::RenderWaitIcon() {
    if (!m_pWaitTexture || !(m_fWaitIconAlpha > 0.0f) || !Render::GfxMan) return;
    const float s = 0.6f * float(m_pWaitTexture->m_width);
    const float a = WaitIconStepAngle(m_fWaitIconAngle);
    const float c = std::cos(a), n = std::sin(a);
    const Matrix44 rotation = {{c, n, 0, 0}, {-n, c, 0, 0}, {0, 0, 1, 0}, {0.5f * ScreenWidth(), 240.0f, 0, 1}};
    const RenderUtil::tColour colour = {1.0f, 1.0f, 1.0f, m_fWaitIconAlpha};
    OverlayBlendOn();
    if (m_pWaitPalette)
        RenderUtil::RenderScreenSpaceQuad(-0.5f * s, -0.5f * s, s, s, *m_pWaitTexture, *m_pWaitPalette, GX_CLAMP, colour,
                                          kIdentity, rotation);
    else
        RenderUtil::RenderScreenSpaceQuad(-0.5f * s, -0.5f * s, s, s, *m_pWaitTexture, GX_CLAMP, colour, kIdentity,
                                          rotation);
    OverlayBlendOff();
    if (!mReportedWaitIcon) {
        OSReport("Presentation: wait icon shown\n");
        mReportedWaitIcon = true;
    }
}

void Presentation::Implementation::RenderImmediateMode() {
    const auto defaults = [] {
        GXSetCullMode(GX_CULL_NONE);
        if (RenderUtil::s_pSamplerState) {
            renderengine::Device::SetState(RenderUtil::s_pSamplerState, 0);
            renderengine::Device::SetState(RenderUtil::s_pSamplerState, 1);
        }
        if (RenderUtil::s_pTexture) {
            renderengine::Device::SetResource(RenderUtil::s_pTexture, 0);
            renderengine::Device::SetResource(RenderUtil::s_pTexture, 1);
        }
    };
    defaults();
    const float w = ScreenWidth();
    const NISManager* nis = TheNISManager();
    const bool cutscene = nis && nis->IsInNIS();
    const bool highlightReel = nis && nis->IsPlayingHighlightReel();

    // The level's fly-through title, once the picture of its special cutscene has faded in.
    const bool special = nis && nis->IsPlayingSpecialTellonNIS();
    if (special != mWaitForNoFade)
        mWaitForNoFade = m_eFadeTransitionType == eFadeToColor;
    else if (!special)
        mWaitForNoFade = false;
    if (cutscene && !highlightReel && special && mWaitForNoFade && m_eFadeTransitionType == eFadeNone)
        if (Render::cFont* font = FontNamed("Tempo Std Heavy Condensed")) {
            char title[kTitleChars];
            LocalisedLabel("MAP_FLYTHROUGH_FF_01", title, sizeof title);
            const FontFace::tVector2 scale = font->GetScale();
            font->SetScale(20.0f, 20.0f);
            const float width = font->TextExtent(title);
            font->SetScale(scale);
            ScreenText(*font, 20.0f, dizov::tRGBA::kWhite, 0.5f * w - 0.5f * width, 0.1f * kScreenHeight, title);
            if (!mReportedTitle) OSReport("Presentation: fly-through title \"%s\"\n", title);
            mReportedTitle = true;
        }
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);

    // The film viewfinder while a filming challenge's highlight reel plays.
    const int32_t type = MainChallengeType();
    const bool filming = type == kLineFilm || type == kAnywhereFilm || type == kSpotFilm || type == kLotFilm ||
                         type == kProChallenge;
    if (cutscene && highlightReel && filming && Render::GfxMan) {
        if (!m_pRecTexture)
            if (cGameAssetManager* assets = GetGameAssetManager()) {
                const auto* record =
                    static_cast<const tGameTextureAsset*>(VINamedAsset(assets, "rec_texture", ".Texture", kAssetType_Texture));
                m_pRecTexture = record ? record->mTexture.get() : nullptr;
            }
        const bool wide = Render::GfxMan->IsWideScreen();
        const float x0 = 0.1f * w, x1 = 0.9f * w;
        const float frame = (wide ? 0.8f : 0.75f) * 304.0f;
        const float y0 = 88.0f + 0.5f * (304.0f - frame), y1 = y0 + frame;
        const Render::Vector4 edges[8] = {{x0, y0, 0, 1}, {x1, y0, 0, 1}, {x1, y0, 0, 1}, {x1, y1, 0, 1},
                                          {x1, y1, 0, 1}, {x0, y1, 0, 1}, {x0, y1, 0, 1}, {x0, y0, 0, 1}};
        const float cx = 0.5f * w, cy = 240.0f;
        const Render::Vector4 cross[4] = {{cx - 10.0f, cy, 0, 1}, {cx + 10.0f, cy, 0, 1}, {cx, cy - 10.0f, 0, 1},
                                          {cx, cy + 10.0f, 0, 1}};
        const float alpha = (1.0f - m_fTransition) * 0.5f * m_fTheaterDelta;
        dizov::tRGBA grey = dizov::tRGBA::kGray;
        grey.w = alpha;
        Render::GfxMan->SetCurrentCameraIndex(Render::CAMERAIDX_ORTHO_SCREENSPACE);
        OverlayBlendOn();
        GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
        Render::SimpleDraw::Draw_LineList(8, edges, grey, kIdentity);
        Render::SimpleDraw::Draw_LineList(4, cross, grey, kIdentity);
        if (m_pRecTexture) {
            const double seconds = double(OSGetTime()) / double(kOSTimerClock);
            const float blink = 0.5f + 0.5f * float(std::sin(kTwoPi * seconds));
            const RenderUtil::tColour mark = {1.0f, 1.0f, 1.0f, alpha * blink};
            const float stretch = wide ? 854.0f / 640.0f : 1.0f;
            RenderUtil::RenderScreenSpaceQuad(525.0f * stretch, 130.0f, 24.0f * stretch, 24.0f, *m_pRecTexture, GX_CLAMP,
                                              mark, kIdentity, kIdentity);
        }
        GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
        OverlayBlendOff();
    }

    // The loading text over a black screen or while the game waits for its intro or the teleport.
    const BE::GameBackEnd* game = BE::BackEndManager::Get<BE::GameBackEnd>();
    const bool waitIntro = game && game->mWaitForIntroNIS, waitTeleport = game && game->mWaitForSkaterTeleport;
    const bool black = m_eFadeTransitionType == eFadeToBlack && m_fTransition >= 1.0f;
    mLoadingShown = false;
    if ((black || waitIntro || waitTeleport) && type >= 0 &&
        (type == kProChallenge || (type == kTutorial && waitIntro) || waitTeleport || special)) {
        mLoadingShown = true;
        ++mLoadingCount;
        if (mLoadingCount < 0) mLoadingCount = 0;  // wraps to the start of the dots' cycle
        if (Render::cFont* font = FontNamed("Flood Std")) {
            char word[kLoadingChars];
            LocalisedLabel("ID_LOADING", word, sizeof word);
            char text[kLoadingChars + 4];
            zt::core::stdc::Snprintf(text, sizeof text, "%s%s", word, LoadingDots(mLoadingCount));
            const FontFace::tVector2 scale = font->GetScale();
            font->SetScale(32.0f, 32.0f);
            const float width = font->TextExtent(text);
            font->SetScale(scale);
            ScreenText(*font, 32.0f, dizov::tRGBA::kYellow, 0.85f * w - width, 0.85f * kScreenHeight, text);
        }
        GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    }

    // Menus, then the front end over the game.
    if (GameModule* module = GameModule::sRunning) module->RenderMenuSys();
    // Not over a movie, nor while the presentation holds the front end's drawing back.
    if (!mEndgameSkipFe && !mLoadingShown && !GameMoviePlayer::IsMoviePlaying() && !ShouldSkipFERender())
        if (FE::FrontEndManager* fe = dizov::SingletonHolder<FE::FrontEndManager>::Get()) fe->Render(16.0f);
    LoadModule::UpdateScreenGrab();

    if (mExternalDebugDraw) {
        defaults();
        if (Render::GfxMan) Render::GfxMan->SetCurrentCameraIndex(Render::CAMERAIDX_ORTHO_SCREENSPACE);
        GXSetCullMode(GX_CULL_NONE);
        mExternalDebugDraw->DoDrawing();
        if (Render::GfxMan) Render::GfxMan->SetCurrentCameraIndex(Render::CAMERAIDX_GAMEVIEWPORT1);
    }
    RenderBrightnessQuad();
}

void Presentation::Implementation::RenderBrightnessQuad() {
    const BE::ProfileBackEnd* profile = BE::BackEndManager::Get<BE::ProfileBackEnd>();
    if (!profile) return;
    uint32_t gamma = 0;
    if (FEModule::GammaForBrightness(profile->mSettingsData.mScreenBrightness, &gamma)) VISetGamma(VIGamma(gamma));
}

}  // namespace Vyk
