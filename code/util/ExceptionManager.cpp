#include "code/util/ExceptionManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "code/audio/AudioSystem.h"
#include "code/fe/LanguageManager.h"
#include "code/input/InputManager.h"
#include "code/main/Boot.h"
#include "code/movieplayer/GameMoviePlayer.h"
#include "code/util/HomeButton.h"
#include "code/wii/memcard/GameMemCardMan.h"
#include "platform/ax/AX.h"
#include "platform/dvd/DVD.h"
#include "platform/gx/GX.h"
#include "platform/mtx/MTX.h"
#include "platform/os/OSCache.h"
#include "platform/os/OSReset.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"
#include "platform/pad/KPAD.h"
#include "platform/sc/SC.h"
#include "platform/tpl/TPL.h"
#include "platform/vi/VI.h"
#include "renderengine_base/Device.h"
#include "renderengine_base/Resources.h"
#include "scaffold/AppMan.h"
#include "scaffold/ExecutionMan.h"
#include "scaffold/PauseMan.h"
#include "vykrender/MaterialPrograms.h"
#include "vykrender/RenderUtil.h"

// The font the build compiles in (code/util/CMakeLists.txt).
namespace Vyk::ExceptionFontData {
extern const uint8_t kTexture[];
extern const uint32_t kTextureSize;
extern const char kHeader[];
extern const uint32_t kHeaderSize;
}  // namespace Vyk::ExceptionFontData

namespace Vyk {

namespace {

// Nine language slots of five messages; the first three messages of a slot are the same text
// except where a slot says otherwise.
struct SlotTexts {
    const char16_t* insert;
    const char16_t* insertLast;  // message 2
    const char16_t* unreadable;
    const char16_t* fatal;
};

const char16_t kFraInsert[] = u"Veuillez insérer le disque\nCorvalo.";
const char16_t kFraInsertBlank[] = u"Veuillez insérer le disque\nCorvalo. ";
const char16_t kFraUnreadable[] = u"Impossible de lire le disque.\nVeuillez vous référer au\nmode d'emploi Wii\npour plus de détails.";
const char16_t kFraFatal[] =
    u"Une erreur est survenue.\nAppuyez sur le bouton EJECT, \nretirez le disque et éteignez la console.\nVeuillez vous "
    u"référer au\nmode d'emploi Wii pour plus de détails.";
const char16_t kSpaInsert[] = u"Inserta el\ndisco de Corvalo.";
const char16_t kSpaUnreadable[] =
    u"No se puede leer\nel disco. Consulta el manual de\ninstrucciones de la consola Wii\npara obtener más información.";
const char16_t kSpaFatal[] =
    u"Se ha producido un error.\nPulsa el Botón EJECT, extrae el disco y apaga la consola.\nConsulta el manual de "
    u"instrucciones de la consola Wii\npara obtener más información.";

const SlotTexts kSlots[ExceptionManager::kLanguageSlots] = {
    {u"Corvaloのディスクを\r\nセットしてください。", nullptr,
     u"ディスクを読めませんでした。\r\nくわしくはWii本体の取扱説明書を\r\nお読みください。",
     u"エラーが発生しました。\r\nイジェクトボタンを押してディスクを\r\n取り出してから、本体の電源をOFFにして、\r\n本体の取扱説明書の指示に従ってください。"},
    {u"Please insert the\nCorvalo Game Disc.", nullptr,
     u"The Game Disc could not\nbe read. Please read the\nWii Operations Manual\nfor more information.",
     u"An error has occurred.\nPress the EJECT Button, remove the\nGame Disc, and turn the\n power off.\nPlease read the Wii "
     u"Operations Manual\nfor more information."},
    {kFraInsert, kFraInsertBlank, kFraUnreadable, kFraFatal},
    {kFraInsert, kFraInsertBlank, kFraUnreadable, kFraFatal},
    {u"Bitte schiebe\ndie Corvalo-Disc ein.", nullptr,
     u"Diese Disc kann nicht gelesen werden.\nBitte lies die Wii-Bedienungsanleitung,\num weitere Informationen zu erhalten.",
     u"Ein Fehler ist aufgetreten.\nDrücke den Ausgabeknopf,\nentnimm die Disc und\nschalte die Wii-Konsole aus.\nBitte lies "
     u"die Wii-Bedienungsanleitung,\num weitere Informationen zu erhalten."},
    {kSpaInsert, nullptr, kSpaUnreadable, kSpaFatal},
    {kSpaInsert, nullptr, kSpaUnreadable, kSpaFatal},
    {u"Inserisci il\ndisco di Corvalo.", nullptr,
     u"Impossibile leggere il disco.\nPer maggiori informazioni,\nconsulta il manuale di istruzioni\ndella console Wii.",
     u"Si è verificato un errore.\nPremi il pulsante EJECT, estrai il disco\ne spegni la console.\nPer maggiori "
     u"informazioni, consulta\nil manuale di istruzioni della console Wii."},
    {u"Voer de disk van\nCorvalo in.", nullptr,
     u"De disk kan niet worden\ngelezen. Lees de\nWii-handleiding voor\nmeer informatie.",
     u"Er is een fout opgetreden.\nDruk op de EJECT-knop, verwijder de disk\nen zet het Wii-systeem uit.\nLees de "
     u"handleiding voor meer informatie."},
};

bool SaveBusy() {
    GameMemCardMan* cards = dizov::SingletonHolder<GameMemCardMan>::Get();
    return cards && cards->IsMemCardBusy();
}

GameMoviePlayer::GameMoviePlayer* MoviePlayer() { return dizov::SingletonHolder<GameMoviePlayer::GameMoviePlayer>::Get(); }

void PauseForError() {
    if (GameMoviePlayer::GameMoviePlayer* movie = MoviePlayer(); movie && movie->GetState() == 1) movie->Pause();
    ExceptionManager::PushExceptionPause();
}

void ResumeAfterError() {
    ExceptionManager::PullExceptionPause();
    if (GameMoviePlayer::GameMoviePlayer* movie = MoviePlayer(); movie && movie->GetState() == 2) movie->Resume();
}

int64_t NowMs() { return OSTicksToMilliseconds(OSGetTime()); }

// The buffer on the screen: the render device's front buffer once the game's boot has replaced
// the start-up's display, the start-up's current one before. Null while neither exists.
struct DisplayBuffer {
    uint8_t* pixels = nullptr;
    uint32_t stride = 0;  // pixels a line
    uint32_t height = 0;
};
DisplayBuffer ShownBuffer() {
    DisplayBuffer out;
    if (boot::isUsingDeviceBuffers) {
        renderengine::Device::LockedFrontBuffer front{};
        if (renderengine::Device::LockFrontBuffer(&front) && front.pixelData)
            out = {static_cast<uint8_t*>(front.pixelData), front.pitch / 2, front.height};
        return out;
    }
    if (boot::xfb_p[boot::disp_xfb_idx])
        out = {static_cast<uint8_t*>(boot::xfb_p[boot::disp_xfb_idx]), (uint32_t(boot::Rmodeobj.fbWidth) + 15) & ~15u,
               boot::Rmodeobj.xfbHeight};
    return out;
}

// Graphics are up once there is a buffer to show.
bool GraphicsReady() { return ShownBuffer().pixels != nullptr; }

void ScreenSize(uint32_t* w, uint32_t* h) {
    if (boot::isUsingDeviceBuffers || boot::Rmodeobj.fbWidth == 0) {
        *w = 640;
        *h = 480;
    } else {
        *w = boot::Rmodeobj.fbWidth;
        *h = boot::Rmodeobj.efbHeight;
    }
}

OSThread* gMainThread = nullptr;
bool gFirstCopy = true;

}  // namespace

// ---- ExceptionText ----

namespace {

renderengine::Texture* gFontTexture = nullptr;
renderengine::SamplerState* gFontSampler = nullptr;

// The font's pixel program (texture times the text colour), made here when the render utilities
// have not made it yet: the error screens may come before them.
const renderengine::ProgramBuffer* FontPixelProgram() {
    if (!RenderUtil::s_PixelProgram[0]) {
        if (const RenderUtil::MaterialProgramPair* pair = RenderUtil::FindMaterialProgram(0)) {
            renderengine::ProgramBuffer::RegisterProgram(pair->pixelName, pair->pixel);
            RenderUtil::CreatePixelProgram(pair->pixel, 0);
        }
    }
    return RenderUtil::s_PixelProgram[0];
}

}  // namespace

const renderengine::Texture* ExceptionText::EmbeddedTexture() {
    using renderengine::Texture;
    if (gFontTexture) return gFontTexture;
    // The graphics processor reads textures from console memory only: the file is copied there
    // once and read in place. A failure leaves nothing behind and is tried again next time.
    const uint32_t size = ExceptionFontData::kTextureSize;
    zt::Resource file = renderengine::AllocateRenderResource(zt::ResourceDescriptor(size, 32));
    if (!file.m_baseResources[0]) return nullptr;
    std::memcpy(file.m_baseResources[0], ExceptionFontData::kTexture, size);
    auto* palette = static_cast<TPLPalette*>(file.m_baseResources[0]);
    TPLDescriptor image{};
    Texture::Parameters p;
    zt::Resource block;
    if (TPLBind(palette, size) && TPLGet(palette, size, 0, &image) &&
        uint32_t(image.textureHeader->format) == GX_TF_IA8) {
        p.type = Texture::TYPE_2D;
        p.format = renderengine::PIXELFORMAT_IA8;
        p.flags = Texture::FLAG_EXTERNAL_PIXELS;
        p.width = image.textureHeader->width;
        p.height = image.textureHeader->height;
        p.mipLevels = 1;
        p.buffer = const_cast<uint8_t*>(image.image);
        DCFlushRange(file.m_baseResources[0], size);
        block = renderengine::AllocateRenderResource(Texture::GetResourceDescriptor(p));
    }
    zt::Resource samplerBlock;
    if (block.m_baseResources[0] && !gFontSampler &&
        !RenderUtil::CreateSampler(&gFontSampler, &samplerBlock, renderengine::FILTERMODE_LINEAR,
                                   renderengine::FILTERMODE_LINEAR, renderengine::FILTERMODE_LINEAR, GX_CLAMP, GX_CLAMP,
                                   0, 0))
        gFontSampler = nullptr;
    if (!block.m_baseResources[0] || !gFontSampler) {
        renderengine::FreeRenderResource(block);
        renderengine::FreeRenderResource(file);
        return nullptr;
    }
    gFontTexture = Texture::Initialize(block, p);
    return gFontTexture;
}

ExceptionText::ExceptionText(float x, float y, const uint16_t* text, uint32_t rgba, bool shadow, float scale)
    : mX(x), mY(y), mColour(rgba), mShadow(shadow), mScale(scale) {
    int n = 0;
    if (text)
        for (; n < kMaxUnits - 1 && text[n]; ++n) mText[n] = text[n];
    mText[n] = 0;
    if (const renderengine::Texture* texture = EmbeddedTexture()) {
        mFont.Init(nullptr, RenderUtil::GetFontVertexProgramState(), FontPixelProgram());
        mFontLoaded = mFont.LoadFont(ExceptionFontData::kHeader, ExceptionFontData::kHeaderSize, texture);
        mFont.SetScale(mScale / mFont.GetBaseScale().x, mScale / mFont.GetBaseScale().y);
    }
    ProcessMultiline();
}

void ExceptionText::ProcessMultiline() {
    mMaxVisibleLines = 1;
    mpLineOffsets[0] = 0;
    for (int i = 0; mText[i]; ++i) {
        if (mText[i] != u'\n') continue;
        mText[i] = 0;
        if (mMaxVisibleLines == kMaxLines) break;  // lines past the seventh are not shown
        mpLineOffsets[mMaxVisibleLines++] = i + 1;
    }
}

void ExceptionText::Draw() {
    if (!mFontLoaded) return;
    using renderengine::Device;
    const renderengine::Texture* texture = mFont.GetTexture();
    Device::SetResource(texture, 0);
    Device::SetState(gFontSampler, 0);
    mFont.SetDrawShadow(mShadow);
    mFont.SetColor(dizov::tRGBA(float(mColour >> 24) / 255.0f, float((mColour >> 16) & 0xFF) / 255.0f,
                                float((mColour >> 8) & 0xFF) / 255.0f, float(mColour & 0xFF) / 255.0f));
    const FontFace::tVector2 base = mFont.GetBaseScale();
    mFont.SetScale(mScale / base.x, mScale / base.y);
    // Lines are spaced by the font's own height and the block is centred on mY. Each line starts
    // on a whole pixel: the glyphs' one-texel strokes then fall the same way in every line.
    const float h = mFont.GetMaxCharHeight() / base.y;
    const float n = float(mMaxVisibleLines);
    for (int i = 0; i < mMaxVisibleLines; ++i) {
        const uint16_t* line = Line(i);
        mFont.Text(std::floor(mX - mFont.TextExtent(line) / 2), std::floor(mY + (float(i) - n / 2) * h), 0.0f, line);
    }
    mFont.SetDrawShadow(false);
    mFont.ClearScale();
    Device::UnSetResource(texture);
}

// ---- ExceptionManager ----

void ExceptionManager::InitExceptionManager() {
    OSSetResetCallback(ResetCallback);
    OSSetPowerCallback(PowerCallback);
    DVDSetAutoFatalMessaging(false);
    gMainThread = OSGetCurrentThread();
    m_Initialized = true;
}

void ExceptionManager::ResetCallback() {
    int32_t none = 0;
    if (HWResetPressed.compare_exchange_strong(none, 1) && dizov::SingletonHolder<ExceptionManager>::Get())
        sDisconnectionPopupAllowed = false;
}

void ExceptionManager::PowerCallback() {
    int32_t none = 0;
    if (HWPowerPressed.compare_exchange_strong(none, 1) && dizov::SingletonHolder<ExceptionManager>::Get())
        sDisconnectionPopupAllowed = false;
}

const uint16_t* ExceptionManager::MessageText(int32_t slot, int32_t message) {
    if (slot < 0 || slot >= kLanguageSlots || message < 0 || message >= keExceptionMessageNum) return nullptr;
    const SlotTexts& s = kSlots[slot];
    const char16_t* text = message == 4 ? s.fatal : message == 3 ? s.unreadable : message == 2 && s.insertLast ? s.insertLast : s.insert;
    return reinterpret_cast<const uint16_t*>(text);
}

int32_t ExceptionManager::ChooseLanguage() {
    const bool eu = boot::isEUBuild;
    if (FE::LanguageManager::IsInitialized()) {
        switch (FE::LanguageManager::GetLanguage()) {
        case 0: return 1;
        case 1: return eu ? 3 : 2;
        case 2: return 4;
        case 3: return 7;
        case 4: return eu ? 6 : 5;
        case 5: return 8;
        default: return eu ? 1 : 0;
        }
    }
    switch (SCGetLanguage()) {
    case 0: return eu ? 1 : 0;
    case 1: return 1;
    case 2: return 4;
    case 3: return eu ? 3 : 2;
    case 4: return eu ? 6 : 5;
    case 5: return 7;
    case 6: return 8;
    default: return eu ? 1 : 0;
    }
}

bool ExceptionManager::IsDVDErrorDetected() {
    switch (DVDGetDriveStatus()) {
    case DVD_STATE_NO_DISK:
    case DVD_STATE_WRONG_DISK:
    case DVD_STATE_MOTOR_STOPPED:
    case DVD_STATE_RETRY:
    case DVD_STATE_FATAL_ERROR: return true;
    default: return false;
    }
}

void ExceptionManager::NGCSpecialChecks() {
    sChecks.fetch_add(1);
    if (gMainThread && OSGetCurrentThread() != gMainThread) return;
    // Re-entered from the menu's frames or from a loader's wait inside the error loop: only the
    // HOME latch is kept current, so the outer call stays the one that acts.
    if (sInChecks) {
        HomeButton::IsHomeButtonPressed();
        return;
    }
    sInChecks = true;

    m_MustWaitOnRenderEngine = true;
    if (HomeButton::IsHomeButtonPressed()) {
        if (HomeButton::IsHomeButtonAvailable()) {
            HomeButton::Activate();
            HomeButton::m_IsInHomeButtonTransition = false;
        } else if (!HomeButton::m_IsInHomeButtonTransition) {
            HomeButton::StartIconTransition();
        }
    }
    m_NeedToDisplayHBNA = false;
    m_DisplayedMessage = keExceptionMessageInvalid;
    m_Language = ChooseLanguage();
    const bool busy = SaveBusy();

    bool storageError = false;
    bool error = false;
    bool fatal = false;
    bool firstPass = true;
    for (;;) {
        IsPowerOffDetected();
        IsResetDetected();
        if (MemCardMan::mFatalError.load()) {
            bEnableReset = false;
            bEnablePowerOff = false;
            if (!storageError) PushExceptionPause();
            storageError = true;
        }
        eExceptionMessage message = keExceptionMessageInvalid;
        if (!busy && !HomeButton::m_IsHBMDisplayed && !m_NeedToDisplayHBNA) {
            switch (DVDGetDriveStatus()) {
            case DVD_STATE_NO_DISK: message = keExceptionMessageNoDisc; break;
            case DVD_STATE_WRONG_DISK: message = keExceptionMessageWrongDisc; break;
            case DVD_STATE_MOTOR_STOPPED:
            case DVD_STATE_RETRY: message = keExceptionMessageReadError; break;
            case DVD_STATE_FATAL_ERROR:
                message = keExceptionMessageFatalError;
                bEnableReset = false;
                bEnablePowerOff = false;
                fatal = true;
                break;
            default:
                if (sUnreadableData.load()) message = keExceptionMessageReadError;
                else if (error) {
                    ResumeAfterError();
                    error = false;
                }
                break;
            }
            if (message != keExceptionMessageInvalid) {
                if (message != m_DisplayedMessage) m_bIsNGCErrMessageDisplayed = false;  // redraw
                error = true;
            }
        } else if (error) {
            message = m_DisplayedMessage;  // the menu or the icon holds the last message
        }
        const bool buttons = HWResetPressed.load() != 0 || HWPowerPressed.load() != 0;
        if ((buttons || error) && message != keExceptionMessageFatalError) UpdateHomeButton();
        if (storageError) UpdateHomeButton();

        if (message != keExceptionMessageInvalid) {
            if (HomeButton::m_IsInHomeButtonTransition && !m_NeedToDisplayHBNA) {
                HomeButton::m_IsInHomeButtonTransition = false;
                m_NeedToDisplayHBNA = true;
                m_HomePressedTime = HomeButton::m_TransitionHBIconTime;
                m_HomeMenuDisabledIconBlendPercentage = HomeButton::m_TransitionHBIconAlpha / 255.0f;
                m_HBNAAlreadyDisplayedDelay = HomeButton::m_TransitionHBIconMode == 2 ? 1250 : 250;
                m_AcceptHomePress = false;
            }
            if (!HomeButton::m_IsHBMDisplayed) DisplayNGCError(message);
        }
        if (storageError) {
            if (!m_StorageErrorSeen) {
                m_StorageErrorSeen = true;
                PauseForError();
                ResetAllPads();
            }
            OSSleepTicks(OSMillisecondsToTicks(15));
        }
        if (error) {
            if (firstPass) PauseForError();
            OSSleepTicks(OSMillisecondsToTicks(15));
        }
        firstPass = false;
        // A deferred press waits for the save; a press that handling ignores (after a fatal
        // error) does not hold the loop by itself.
        const bool reset = HWResetPressed.load() != 0 && bEnableReset;
        const bool power = HWPowerPressed.load() != 0 && bEnablePowerOff;
        const bool deferred = (reset || power) && SaveBusy();
        // A storage error alone does not hold the loop: each later call serves it again.
        if (!(deferred || error || fatal)) break;
        if (sLeaveCheck && sLeaveCheck()) break;
        if (fatal && !IsDVDErrorDetected()) fatal = false;
        if (deferred && !error && !fatal && !storageError) OSSleepTicks(OSMillisecondsToTicks(15));
    }
    m_NeedToDisplayHBNA = false;
    CloseNGCError();
    sInChecks = false;
}

void ExceptionManager::UpdateHomeButton() {
    const int64_t now = NowMs();
    if (m_HomePressedTime != 0) {
        const int64_t e = now - m_HomePressedTime + m_HBNAAlreadyDisplayedDelay;
        if (m_NeedToDisplayHBNA) {
            if (e <= 250)
                m_HomeMenuDisabledIconBlendPercentage = float(e) / 250.0f;
            else if (e <= 1250)
                m_HomeMenuDisabledIconBlendPercentage = 1.0f;
            else if (e <= 1500)
                m_HomeMenuDisabledIconBlendPercentage = 1.0f - float(e - 1250) / 250.0f;
            else
                m_NeedToDisplayHBNA = false;
            m_bIsNGCErrMessageDisplayed = false;
            m_AcceptHomePress = false;
        } else if (e > 2000) {
            m_HomePressedTime = 0;
            m_AcceptHomePress = true;
        } else {
            m_AcceptHomePress = false;
        }
    } else {
        m_AcceptHomePress = true;
    }
    if (HomeButton::IsHomeButtonPressed() && m_AcceptHomePress) {
        m_HBNAAlreadyDisplayedDelay = 0;
        m_NeedToDisplayHBNA = true;
        m_HomeMenuDisabledIconBlendPercentage = 0.0f;
        m_HomePressedTime = now == 0 ? 1 : now;
        m_AcceptHomePress = false;
        m_bIsNGCErrMessageDisplayed = false;
    }
}

bool ExceptionManager::IsResetDetected() {
    const int32_t pressed = HWResetPressed.load();
    if ((pressed != 1 && pressed != 2) || !bEnableReset) return false;
    if (SaveBusy()) {
        HWResetPressed = 2;
        return false;
    }
    SystemCleanup();
    ResetAllPads();
    FadeScreen();
    const eExceptionMessage shown = m_DisplayedMessage;
    if (shown == keExceptionMessageNoDisc || shown == keExceptionMessageWrongDisc || shown == keExceptionMessageReadError)
        OSReturnToMenu();
    OSRestart(0);
}

bool ExceptionManager::IsPowerOffDetected() {
    if (m_bIsReturnToWiiMenuRequested && bEnablePowerOff && !SaveBusy()) {
        SystemCleanup();
        ResetAllPads();
        FadeScreen();
        OSReturnToMenu();
    }
    const int32_t pressed = HWPowerPressed.load();
    if ((pressed != 1 && pressed != 2) || !bEnablePowerOff) return false;
    if (SaveBusy()) {
        HWPowerPressed = 2;
        return false;
    }
    if (m_DisplayedMessage == keExceptionMessageFatalError) return false;
    SystemCleanup();
    ResetAllPads();
    FadeScreen();
    OSShutdownSystem();
}

void ExceptionManager::PushExceptionPause() {
    PauseMan* pause = dizov::SingletonHolder<PauseMan>::Get();
    Audio::AudioSystem* audio = dizov::SingletonHolder<Audio::AudioSystem>::Get();
    if (pause && audio) {
        pause->Push(kPAUSE_STATE_EXCEPTION);
        audio->ForceUpdate();
    }
}

void ExceptionManager::PullExceptionPause() {
    if (PauseMan* pause = dizov::SingletonHolder<PauseMan>::Get()) pause->Pull(kPAUSE_STATE_EXCEPTION);
}

void ExceptionManager::ResetAllPads() {
    if (Input::InputManager* input = dizov::SingletonHolder<Input::InputManager>::Get()) input->StopAllPhysicalRumble();
    KPADReset();
}

void ExceptionManager::SystemCleanup() {
    // Nothing may call into the game while the console restarts or shuts down: the timer thread
    // (which polls the controllers and wakes the main loop) ends, and the mixer stops calling the
    // effects of the audio system.
    if (AppMan* app = AppMan::sTheAppMan; app && app->mExecutionMan) app->mExecutionMan->PurgeTimerThread();
    if (dizov::SingletonHolder<Audio::AudioSystem>::Get())
        for (uint32_t bus : {uint32_t(AX_AUX_A), uint32_t(AX_AUX_B), uint32_t(AX_AUX_C)})
            AXRegisterAuxCallback(bus, nullptr, nullptr);
    if (GraphicsReady()) {
        GXFlush();
        GXDrawDone();
    }
}

void ExceptionManager::DisplayNGCError(eExceptionMessage message) {
    if (m_bIsNGCErrMessageDisplayed) return;
    m_DisplayedMessage = message;
    if (m_MustWaitOnRenderEngine) {
        if (GraphicsReady()) GXDrawDone();
        m_MustWaitOnRenderEngine = false;
    }
    RM_enableMessageBox(message);
    m_bIsNGCErrMessageDisplayed = true;
}

void ExceptionManager::CloseNGCError() {
    if (m_DisplayedMessage == keExceptionMessageInvalid) return;
    m_bIsNGCErrMessageDisplayed = false;
    VMGL_popDown();
    if (GraphicsReady()) {
        GXFlush();
        OSSleepTicks(0);
        GXFlush();
    }
}

namespace {

void FlatQuad(float l, float t, float r, float b, GXColor c) {
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXPosition3f32(l, t, 0), GXColor4u8(c.r, c.g, c.b, c.a);
    GXPosition3f32(r, t, 0), GXColor4u8(c.r, c.g, c.b, c.a);
    GXPosition3f32(r, b, 0), GXColor4u8(c.r, c.g, c.b, c.a);
    GXPosition3f32(l, b, 0), GXColor4u8(c.r, c.g, c.b, c.a);
    GXEnd();
}

}  // namespace

void ExceptionManager::RM_enableMessageBox(eExceptionMessage message) {
    ++sBoxesDrawn;
    if (!GraphicsReady()) return;
    uint32_t W = 0, H = 0;
    ScreenSize(&W, &H);
    const float x0 = (float(W) - kBoxWidth) / 2, y0 = (float(H) - kBoxHeight) / 2;
    const float x1 = x0 + kBoxWidth, y1 = y0 + kBoxHeight;
    Mtx44 projection;
    C_MTXOrtho(projection, 0, float(H), 0, float(W), 0, 30000);
    GXSetProjection(projection, GX_ORTHOGRAPHIC);
    GXSetViewport(0, 0, float(W), float(H), 0, 1);
    GXSetScissor(0, 0, W, H);
    GXSetScissorBoxOffset(int32_t(x0), int32_t(y0));
    Mtx identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    GXLoadPosMtxImm(identity, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);

    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_VTX, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetNumTexGens(0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    GXSetCullMode(GX_CULL_NONE);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);

    const GXColor kBar{94, 33, 52, 255};
    FlatQuad(x0, y0, x1, y1, GXColor{255, 255, 255, 255});
    FlatQuad(x0 + 7, y0 + 4, x1 - 7, y1 - 4, GXColor{235, 153, 169, 255});
    FlatQuad(x0 + 30, y0 + 24, x1 - 30, y1 - 24, GXColor{158, 27, 49, 255});
    FlatQuad(x0 + 22, y0 + 18, x0 + 30, y1 - 24, kBar);
    FlatQuad(x0 + 22, y0 + 18, x1 - 30, y0 + 24, kBar);
    FlatQuad(x1 - 30, y0 + 24, x1 - 22, y1 - 18, kBar);
    FlatQuad(x0 + 30, y1 - 24, x1 - 22, y1 - 18, kBar);

    ExceptionText text(x0 + 240, y0 + 104, MessageText(m_Language, message), 0xFFFFFFFFu, false, 0.75f);
    text.Draw();

    if (m_NeedToDisplayHBNA && boot::hbtpl) {
        float cx = 0, cy = 0;
        HomeButton::GetIconCenterPos(cx, cy);
        const float hw = SCGetAspectRatio() == SC_ASPECT_RATIO_16x9 ? 21.0f : 28.0f;
        const uint8_t a = uint8_t(255.0f * std::clamp(m_HomeMenuDisabledIconBlendPercentage, 0.0f, 1.0f));
        // The text left its own channel, stage and blend set-up behind.
        GXSetNumChans(1);
        GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_VTX, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
        GXSetNumTevStages(1);
        GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
        GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
        GXLoadTexObj(&boot::gx_hb_tex_obj, GX_TEXMAP0);
        GXSetNumTexGens(1);
        GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
        const float l = cx - hw, r = cx + hw, t = cy + 22, b = cy + 78;
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        GXPosition3f32(l, t, 0), GXColor4u8(255, 255, 255, a), GXTexCoord2f32(0, 0);
        GXPosition3f32(r, t, 0), GXColor4u8(255, 255, 255, a), GXTexCoord2f32(1, 0);
        GXPosition3f32(r, b, 0), GXColor4u8(255, 255, 255, a), GXTexCoord2f32(1, 1);
        GXPosition3f32(l, b, 0), GXColor4u8(255, 255, 255, a), GXTexCoord2f32(0, 1);
        GXEnd();
    }
    VMGL_popUp(int32_t(x0), int32_t(y0), int32_t(kBoxWidth), int32_t(kBoxHeight));
}

void ExceptionManager::VMGL_popUp(int32_t x, int32_t y, int32_t w, int32_t h) {
    const int32_t aligned = x & ~15;
    VMGLINIT_copyEfbToXfb(aligned, y, w + (x - aligned), h);
}

void ExceptionManager::VMGLINIT_copyEfbToXfb(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!GraphicsReady()) return;
    if (!(gFirstCopy && !boot::isUsingDeviceBuffers)) VIWaitForRetrace();
    gFirstCopy = false;
    const DisplayBuffer shown = ShownBuffer();
    uint8_t* xfb = shown.pixels;
    const uint32_t stride = shown.stride;
    if (x < 0 || y < 0 || uint32_t(x + w) > stride || uint32_t(y + h) > shown.height) return;
    // The device's front buffer is on the screen already; naming it again marks the changed
    // picture as a new frame for the video output (and its frame dump).
    VISetNextFrameBuffer(xfb);
    GXSetDispCopySrc(0, 0, uint16_t(w), uint16_t(h));
    GXSetDispCopyDst(uint16_t(stride), uint16_t(h));
    GXCopyDisp(xfb + (uint32_t(y) * stride + uint32_t(x)) * 2, GX_TRUE);
    GXDrawDone();
    GXSetDispCopySrc(0, 0, boot::Rmodeobj.fbWidth, boot::Rmodeobj.efbHeight);
    GXSetDispCopyDst(boot::Rmodeobj.fbWidth, boot::Rmodeobj.xfbHeight);
    VISetBlack(false);
    VIFlush();
}

void ExceptionManager::VMGL_popDown() {
    if (!GraphicsReady()) return;
    GXSetScissorBoxOffset(0, 0);
    GXSetCurrentMtx(GX_PNMTX0);
    uint32_t W = 0, H = 0;
    ScreenSize(&W, &H);
    GXSetViewport(0, 0, float(W), float(H), 0, 1);
    if (!boot::isUsingDeviceBuffers) {
        VISetBlack(false);
        VIFlush();
    }
}

bool FadeFrameBufferStep(uint8_t* buffer, uint32_t bytes) {
    bool changed = false;
    for (uint32_t i = 0; i < bytes; ++i) {
        uint8_t v = buffer[i];
        uint8_t n = v;
        if (i % 2 == 0) {
            if (v > 16) n = uint8_t(std::max(16, v - 4));
        } else if (v > 132) {
            n = uint8_t(std::max(132, v - 4));
        } else if (v < 124) {
            n = uint8_t(std::min(124, v + 4));
        }
        if (n != v) {
            buffer[i] = n;
            changed = true;
        }
    }
    return changed;
}

void FadeScreen() {
    if (!GraphicsReady()) return;
    const DisplayBuffer shown = ShownBuffer();
    uint8_t* xfb = shown.pixels;
    const uint32_t bytes = shown.stride * shown.height * 2;
    for (int pass = 0; pass < ExceptionManager::kMaxFadePasses; ++pass) {
        const bool changed = FadeFrameBufferStep(xfb, bytes);
        DCFlushRange(xfb, bytes);
        if (!changed) break;
    }
    VISetBlack(true);
    VISetGamma(VIGamma(10));
    VIFlush();
    VIWaitForRetrace();
    VIWaitForRetrace();
}

}  // namespace Vyk
