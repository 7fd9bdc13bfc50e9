#include "code/util/HomeButton.h"

#include <cstring>

#include "code/input/InputManager.h"
#include "code/main/Boot.h"
#include "code/main/VykAppMan.h"
#include "code/movieplayer/GameMoviePlayer.h"
#include "code/util/ExceptionManager.h"
#include "code/wii/memcard/GameMemCardMan.h"
#include "dizov/FileLoader.h"
#include "platform/gx/GX.h"
#include "platform/mtx/MTX.h"
#include "platform/os/OSReset.h"
#include "platform/os/OSTime.h"
#include "platform/pad/KPAD.h"
#include "platform/pad/WPAD.h"
#include "platform/sc/SC.h"
#include "platform/vi/VI.h"
#include "renderengine_base/Device.h"
#include "ztcore/Stdc.h"

namespace Vyk {

namespace {

using Input::cInputDeviceMgr;
using Input::DT_FILTER_DEV_ALL;
using Input::kINPUT_SIM;

// The menu's own memory: the same sizes on every run, so they live in static storage.
alignas(32) uint8_t gWorkMemory[HomeButton::kWorkMemorySize];
alignas(32) uint8_t gSoundBuffer[HomeButton::kSoundBufferSize];

int32_t NoSound(int32_t, int32_t) { return 0; }

Input::InputManager* Inputs() { return dizov::SingletonHolder<Input::InputManager>::Get(); }

cInputDeviceMgr* Devices() {
    Input::InputManager* input = Inputs();
    return input ? input->GetInputDeviceMgr() : nullptr;
}

bool BoardOnPad3() {
    cInputDeviceMgr* devices = Devices();
    return devices && devices->HasBalanceBoard(3);
}

void* LoadArchive(const char* name, uint32_t* size) {
    if (size) *size = 0;
    dizov::FileLoader* loader = dizov::FileLoaderHolder::Get();
    if (!loader) return nullptr;
    char path[128];
    zt::core::stdc::Snprintf(path, sizeof(path), "%s%s", HomeButton::kArchiveFolder, name);
    uint32_t bytes = 0;
    void* data = loader->SyncLoad(path, &bytes, 1, 32);
    if (size) *size = data ? bytes : 0;
    return data;
}

GameMoviePlayer::GameMoviePlayer* Movie() {
    return dizov::SingletonHolder<GameMoviePlayer::GameMoviePlayer>::Get();
}

void WaitForGraphics() { GXDrawDone(); }

}  // namespace

int64_t HomeButton::NowMs() { return OSTicksToMilliseconds(OSGetTime()); }

const char* HomeButton::LayoutArchiveName(uint8_t language) {
    static const char* const kNames[] = {"\\homeBtn.arc",     "\\homeBtn_ENG.arc", "\\homeBtn_GER.arc",
                                         "\\homeBtn_FRA.arc", "\\homeBtn_SPA.arc", "\\homeBtn_ITA.arc",
                                         "\\homeBtn_NED.arc"};
    return language <= 6 ? kNames[language] : "\\homeBtn_ENG.arc";
}

void HomeButton::Init() {
    const uint8_t language = SCGetLanguage();
    for (void* buffer : {m_HbmInfo.layoutBuf, m_HbmInfo.spkSeBuf, m_HbmInfo.msgBuf, m_HbmInfo.configBuf, m_HbmSoundData})
        if (buffer) dizov::Free(buffer);
    m_HbmInfo = HBMDataInfo{};
    m_HbmInfo.layoutBuf = LoadArchive(LayoutArchiveName(language), &m_HbmInfo.layoutBufSize);
    m_HbmInfo.spkSeBuf = LoadArchive("\\SpeakerSe.arc", &m_HbmInfo.spkSeBufSize);
    m_HbmInfo.msgBuf = LoadArchive("\\home.csv", nullptr);
    m_HbmInfo.configBuf = LoadArchive("\\config.txt", &m_HbmInfo.configBufSize);
    m_HbmInfo.region = RegionForLanguage(language);
    m_HbmInfo.sound_callback = NoSound;
    m_HbmInfo.backFlag = 1;
    m_HbmInfo.cursor = 0;
    m_HbmInfo.messageFlag = 0;
    m_HbmInfo.frameDelta = 1.0f;
    m_HbmInfo.adjust = {1.3684211f, 1.0f};
    std::memset(gWorkMemory, 0, sizeof(gWorkMemory));
    m_HbmInfo.mem = gWorkMemory;
    m_HbmInfo.memSize = kWorkMemorySize;
    m_HbmInfo.pAllocator = nullptr;
    HBMCreate(&m_HbmInfo);
    m_HbmSoundData = LoadArchive("/HomeButtonSe.arc", nullptr);
    HBMCreateSound(m_HbmSoundData, gSoundBuffer, kSoundBufferSize);
    mInitialised = true;
}

void HomeButton::SetHBMAvailable(bool available) {
    m_IsHBMAllowed = available;
    m_IsInHomeButtonTransition = false;
}

bool HomeButton::IsHomeButtonPressed() {
    Input::InputManager* input = Inputs();
    if (!input) return false;
    for (int32_t pad = 0; pad < 4; ++pad) {
        const KPADStatus* status = input->GetKPADStatusForPad(pad);
        if (!status || status->dev_type == WPAD_DEV_NOT_FOUND || status->wpad_err != 0) continue;
        const bool held = (status->hold & kHomeBit) != 0;
        if ((held || (status->trig & kHomeBit)) && !m_WasHomeButtonPressed[pad]) {
            m_WasHomeButtonPressed[pad] = true;
            return true;
        }
        if (!held) m_WasHomeButtonPressed[pad] = false;
    }
    return false;
}

void HomeButton::DisableHBMForDuration(unsigned long milliseconds) {
    m_DeactivateHBMStartTime = NowMs();
    m_DeactivateHBMDuration = uint32_t(milliseconds);
}

bool HomeButton::IsHomeButtonAvailable() {
    if (GameMemCardMan* cards = dizov::SingletonHolder<GameMemCardMan>::Get(); cards && cards->IsMemCardBusy()) return false;
    if (!m_IsHBMAllowed) return false;
    if (GameMoviePlayer::GameMoviePlayer* movie = Movie(); movie && movie->GetState() != 3) return false;
    if (m_DeactivateHBMDuration != 0 && NowMs() - m_DeactivateHBMStartTime <= int64_t(m_DeactivateHBMDuration)) return false;
    return true;
}

void HomeButton::Activate() {
    if (sActive) return;
    sActive = true;
    Input::InputManager* input = Inputs();
    if (input) input->StopAllPhysicalRumble();
    ExceptionManager::PushExceptionPause();
    GameMoviePlayer::GameMoviePlayer* movie = Movie();
    bool pausedMovie = false;
    if (movie && movie->GetState() == 1) {
        movie->Pause();
        pausedMovie = true;
    }
    m_IsHBMDisplayed = true;
    HBMSetAdjustFlag(boot::isWideScreen);
    HBMInit();

    cInputDeviceMgr* devices = Devices();
    const bool monitoring = devices && devices->IsUnplugMonitoringOn();
    if (input) input->EnableUnplugMonitoring(true);
    for (int32_t player = 0; player < 4; ++player) {
        m_ControllerLockedState[player] = input ? input->GetControllerChannelForPlayer(player) : -1;
        if (input) input->LockControllerAndDeviceFilter(player, player, DT_FILTER_DEV_ALL);
        m_IsDPDActive[player] = devices && devices->GetDPDStateForController(player);
        if (devices) devices->SetDPDStateForController(player, !(player == 3 && BoardOnPad3()));
    }

    WaitForGraphics();
    sMenuFrames = 0;
    while (sActive && sMenuFrames < kMaxMenuFrames) {
        ++sMenuFrames;
        Update();
        if (input) input->NextInput(kINPUT_SIM);
        if (devices && !BoardOnPad3()) devices->SetDPDStateForController(3, true);
    }
    sActive = false;

    WaitForGraphics();
    for (int32_t player = 0; player < 4; ++player) {
        if (input) input->LockControllerAndDeviceFilter(player, m_ControllerLockedState[player], DT_FILTER_DEV_ALL);
        if (devices) devices->SetDPDStateForController(player, m_IsDPDActive[player]);
    }
    if (input) input->EnableUnplugMonitoring(monitoring);
    ExceptionManager::PullExceptionPause();
    if (movie && pausedMovie && movie->GetState() == 2) movie->Resume();
}

void HomeButton::Update() {
    if (!sActive) return;
    ExceptionManager::NGCSpecialChecks();
    HBMUpdateSound();

    static KPADStatus records[4];
    HBMControllerData data{};
    Input::InputManager* input = Inputs();
    const bool board = BoardOnPad3();
    for (int32_t pad = 0; pad < 4; ++pad) {
        const bool isBoard = pad == 3 && board;
        if (!isBoard && (!input || input->IsControllerUnpluggedForPlayer(pad))) continue;
        std::memset(&records[pad], 0, sizeof(records[pad]));
        if (isBoard) {
            data.wiiCon[pad] = {&records[pad], HBM_DEVTYPE_BOARD};
            continue;
        }
        if (KPADRead(pad, &records[pad], 1) <= 0) continue;
        if (pad == 0 && records[pad].dev_type == WPAD_DEV_CLASSIC) {
            records[pad].ex_status.cl.hold = 0;
            records[pad].ex_status.cl.trig = 0;
            records[pad].ex_status.cl.release = 0;
        }
        data.wiiCon[pad] = {&records[pad], HBM_DEVTYPE_REMOTE};
    }

    switch (HBMCalc(&data)) {
    case HBM_SELECT_HOMEBTN:
        sActive = false;
        m_UpdateState = 0;
        Render();
        break;
    case HBM_SELECT_BTN1:
        HBMStartBlackOut();
        VISetBlack(true);
        VISetGamma(VIGamma(10));
        VIFlush();
        VIWaitForRetrace();
        OSReturnToMenu();
    case HBM_SELECT_BTN2:
        HBMStartBlackOut();
        VISetBlack(true);
        VIFlush();
        VIWaitForRetrace();
        OSRestart(0);
    default:
        Render();
        break;
    }
}

namespace {
float gSavedProjection[7];
float gSavedViewport[6];
uint32_t gSavedScissor[4];
}  // namespace

void HomeButton::Render() {
    const GXRenderModeObj& mode = boot::Rmodeobj;
    if (!sActive) {
        GXSetCopyClear(GXColor{0, 0, 0, 255}, 0x00FFFFFF);
        GXInvalidateTexAll();
        m_IsHBMDisplayed = false;
        return;
    }
    if (m_UpdateState == 0) {
        VISetBlack(true);
        VIFlush();
        VIWaitForRetrace();
        VIWaitForRetrace();
        m_UpdateState = 1;
    } else if (m_UpdateState == 1) {
        VISetBlack(false);
        VIFlush();
        m_UpdateState = 2;
    }
    GXGetScissor(&gSavedScissor[0], &gSavedScissor[1], &gSavedScissor[2], &gSavedScissor[3]);
    GXGetProjectionv(gSavedProjection);
    GXGetViewportv(gSavedViewport);
    GXSetViewport(0, 0, mode.fbWidth, mode.efbHeight, 0, 1);
    GXSetScissor(0, 0, mode.fbWidth, mode.efbHeight);
    const float s = mode.viHeight > 480 ? 1.0142144f : float(mode.efbHeight) / 456.0f;
    const float halfWidth = boot::isWideScreen ? 416.0f : 304.0f;
    Mtx44 projection;
    C_MTXOrtho(projection, 228.0f * s, -228.0f * s, -halfWidth, halfWidth, 0.0f, 500.0f);
    GXSetProjection(projection, GX_ORTHOGRAPHIC);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetNumChans(1);
    GXSetNumTexGens(0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    VISetGamma(VIGamma(10));
    HBMDraw();
    LoadGXState();
    // Presented through the render device once the game's boot has replaced the start-up's
    // display, through the start-up's own pair of buffers before.
    void* xfb = boot::xfb_p[boot::draw_xfb_idx];
    if (boot::isUsingDeviceBuffers) {
        renderengine::Device::ShowPixelBuffer(nullptr);
        GXDrawDone();
    } else if (xfb) {
        GXCopyDisp(xfb, GX_TRUE);
        GXDrawDone();
        VISetNextFrameBuffer(xfb);
        VIFlush();
        boot::disp_xfb_idx = boot::draw_xfb_idx;
        boot::draw_xfb_idx ^= 1;
    }
    VIWaitForRetrace();
}

void HomeButton::LoadGXState() {
    GXSetScissor(gSavedScissor[0], gSavedScissor[1], gSavedScissor[2], gSavedScissor[3]);
    GXSetProjectionv(gSavedProjection);
    GXSetViewportv(gSavedViewport);
    GXSetTevSwapModeTable(GX_TEV_SWAP0, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
    GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_ALPHA);
    GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN, GX_CH_ALPHA);
    GXSetTevSwapModeTable(GX_TEV_SWAP3, GX_CH_BLUE, GX_CH_BLUE, GX_CH_BLUE, GX_CH_ALPHA);
}

void HomeButton::StartIconTransition() {
    m_IsInHomeButtonTransition = true;
    m_TransitionHBIconMode = 0;
    m_TransitionHBIconTime = NowMs();
    m_TransitionHBIconAlpha = 0;
}

uint8_t HomeButton::AdvanceIconTransition(int64_t nowMs) {
    if (!m_IsInHomeButtonTransition) return 0;
    const int64_t t = nowMs - m_TransitionHBIconTime;
    switch (m_TransitionHBIconMode) {
    case 0:
        if (t >= 250) {
            m_TransitionHBIconMode = 1;
            m_TransitionHBIconTime = nowMs;
            m_TransitionHBIconAlpha = 255;
        } else {
            m_TransitionHBIconAlpha = uint8_t(255.9f * float(t) / 250.0f);
        }
        break;
    case 1:
        if (t >= 1000) {
            m_TransitionHBIconMode = 2;
            m_TransitionHBIconTime = nowMs;
        }
        break;
    default:
        if (t >= 250) {
            m_TransitionHBIconAlpha = 0;
            m_IsInHomeButtonTransition = false;
        } else {
            m_TransitionHBIconAlpha = uint8_t(255.9f * float(250 - t) / 250.0f);
        }
        break;
    }
    return m_TransitionHBIconAlpha;
}

void HomeButton::DrawHomeButtonDisabledIcon() {
    if (!m_IsInHomeButtonTransition) return;
    const uint8_t alpha = AdvanceIconTransition(NowMs());
    if (!boot::hbtpl) return;  // no icon texture: the timeline still runs
    const bool wide = SCGetAspectRatio() == SC_ASPECT_RATIO_16x9;
    const float x = wide ? 0.87f * 854.0f : 0.844f * 640.0f;
    const float y = wide ? 0.87f * 480.0f : 0.808f * 480.0f;
    const float right = 320.0f + 0.5f * x - 9.0f, bottom = 240.0f + 0.5f * y - 9.0f;
    const float left = right - boot::gHbiWidth, top = bottom - boot::gHbiHeight;
    Mtx44 projection;
    C_MTXOrtho(projection, 0, 480, 0, 640, 0, 1);
    GXSetProjection(projection, GX_ORTHOGRAPHIC);
    Mtx identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    GXLoadPosMtxImm(identity, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XY, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXLoadTexObj(&boot::gx_hb_tex_obj, GX_TEXMAP0);
    GXSetNumChans(0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetNumTevStages(1);
    GXSetTevColor(GX_TEVREG0, GXColor{255, 255, 255, alpha});
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_C0, GX_CC_ZERO);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_A0, GX_CA_ZERO);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXPosition2f32(left, top), GXTexCoord2f32(0, 0);
    GXPosition2f32(right, top), GXTexCoord2f32(1, 0);
    GXPosition2f32(right, bottom), GXTexCoord2f32(1, 1);
    GXPosition2f32(left, bottom), GXTexCoord2f32(0, 1);
    GXEnd();
}

void HomeButton::GetIconCenterPos(float& x, float& y) {
    x = 320.0f;
    y = 25.0f + 208.0f - 56.0f + (480.0f - 297.142853f) / 2.0f;
}

}  // namespace Vyk
