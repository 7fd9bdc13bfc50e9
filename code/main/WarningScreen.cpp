// The health-and-safety screen on the stub display: its textures, its frame and its timing.

#include <cstring>

#include "TwMalloc/ICoreAllocator.h"
#include "code/main/Boot.h"
#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/dvd/DVD.h"
#include "platform/os/OSTime.h"
#include "platform/pad/KPAD.h"
#include "platform/pad/WPAD.h"
#include "platform/tpl/TPL.h"
#include "platform/vi/VI.h"
#include "scaffold/AppMan.h"

namespace boot {

bool warningAdisplayed = true;
GXColor gColor{255, 255, 255, 0};
TPLPalette* tpl = nullptr;
TPLPalette* tplB = nullptr;
TPLPalette* hbtpl = nullptr;
uint32_t tplSize = 0, tplBSize = 0, hbtplSize = 0;
GXTexObj gx_tex_obj{}, gx_tex_objB{}, gx_hb_tex_obj{};
float gRectHalfWidth = 0, gRectHalfHeight = 0;
float gHbiWidth = 0, gHbiHeight = 0;
bool gHomeButtonOn = false;
uint8_t gHBIconMode = 0;
int64_t gHBIconTime = 0;
uint8_t gHBIconAlpha = 0;

namespace {

// Milliseconds from time-base ticks, with the bus clock the operating system reports.
double TicksPerMs() { return double(OSGetBusClock() / 4000); }
uint32_t MsSince(OSTime start) { return uint32_t((OSGetTime() - start) / int64_t(OSGetBusClock() / 4000)); }

Qe::Allocator::ICoreAllocator* System() {
    return dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_System);
}

// The same four corners for the warning and the icon: texture s runs against x because the
// view mirrors x.
void Quad(float x0, float y0, float x1, float y1) {
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXPosition2f32(x0, y1), GXTexCoord2f32(1, 0);
    GXPosition2f32(x0, y0), GXTexCoord2f32(1, 1);
    GXPosition2f32(x1, y0), GXTexCoord2f32(0, 1);
    GXPosition2f32(x1, y1), GXTexCoord2f32(0, 0);
    GXEnd();
}

// The icon's animation, stepped once a frame while it is shown.
void StepHomeIcon() {
    float t = float(uint32_t(uint32_t(OSGetTime()) - uint32_t(gHBIconTime))) / float(OSGetBusClock() / 4000);
    switch (gHBIconMode) {
    case 0:
        gHBIconAlpha = uint8_t(int(255.9f * t / kIconFadeMs));
        if (t >= kIconFadeMs) {
            gHBIconMode = 1;
            gHBIconTime = OSGetTime();
            gHBIconAlpha = 255;
        }
        break;
    case 1:
        if (t >= kIconHoldMs) {
            gHBIconMode = 2;
            gHBIconTime = OSGetTime();
        }
        break;
    default:
        gHBIconAlpha = uint8_t(int(255.9f * (kIconFadeMs - t) / kIconFadeMs));
        if (t >= kIconFadeMs) {
            gHBIconAlpha = 0;
            gHomeButtonOn = false;
        }
        break;
    }
}

void Frame(AppMan* app) {
    if (AppMan::ExceptionCallback callback = app->GetExceptionCallback()) callback();
    app->InBootControllerDisconnection();
    renderWarning();
}

// A fade in (alpha rising to 255) or out over kFadeMs; false when a stop request ended it.
bool Fade(AppMan* app, bool in) {
    OSTime start = OSGetTime();
    for (;;) {
        double elapsed = double(OSGetTime() - start) / TicksPerMs();
        if (elapsed >= kFadeMs) break;
        double f = elapsed / kFadeMs;
        gColor.a = uint8_t(int((in ? f : 1.0 - f) * 255.0));
        Frame(app);
        if (StopRequested()) return false;
    }
    return true;
}

}  // namespace

std::string StrapTextureName(uint8_t language, bool euBuild, bool wide, char letter) {
    const char* region = "us";
    const char* text = "eng";
    const char* euOrUs = euBuild ? "eu" : "us";
    switch (language) {
    case 0: region = "jp", text = "jap"; break;
    case 1: region = euOrUs, text = "eng"; break;
    case 2: region = "eu", text = "ger"; break;
    case 3: region = euOrUs, text = "fra"; break;
    case 4: region = euOrUs, text = "spa"; break;
    case 5: region = "eu", text = "ita"; break;
    case 6: region = "eu", text = "dut"; break;
    default: break;
    }
    return std::string("data/strap/") + region + "_strap" + letter + "_" + text + (wide ? "_ws" : "_pd") + ".tpl";
}

uint32_t LoadPalette(TPLPalette** out, const char* path) {
    *out = nullptr;
    int32_t entry = DVDConvertPathToEntrynum(path);
    DVDFileInfo info{};
    if (entry < 0 || !DVDFastOpen(entry, &info)) return 0;
    uint32_t length = info.length;
    DVDClose(&info);
    dizov::FileLoader* loader = dizov::FileLoaderHolder::Get();
    if (length == 0 || !loader) return 0;
    void* block = System()->Alloc(length, "TPLPalette for stub", 0, 32, 0);
    if (!block) return 0;
    uint32_t loaded = 0;
    auto* palette = static_cast<TPLPalette*>(block);
    if (!loader->SyncLoadAt(path, block, &loaded) || loaded != length || !TPLBind(palette, length)) {
        System()->Free(block, length);
        return 0;
    }
    *out = palette;
    return length;
}

bool TextureFromPalette(TPLPalette* palette, uint32_t size, GXTexObj* obj) {
    TPLDescriptor image{};
    if (!palette || !TPLGet(palette, size, 0, &image)) return false;
    TPLInitTexObj(image, obj, nullptr, 0);
    return true;
}

void FreePalette(TPLPalette** palette, uint32_t* size) {
    if (*palette) System()->Free(*palette, *size);
    *palette = nullptr;
    *size = 0;
}

void renderWarning() {
    GXDrawDone();
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    GXInvalidateVtxCache();
    GXInvalidateTexAll();
    GXSetNumChans(1);
    GXSetNumTevStages(1);
    const bool iconShown = gHomeButtonOn;
    GXSetNumTexGens(iconShown ? 2 : 1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetTevColor(GX_TEVREG0, gColor);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_A0, GX_CA_ZERO);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, warningAdisplayed ? GX_TEXMAP0 : GX_TEXMAP2, GX_COLOR_NULL);
    // A texture that did not load leaves its place empty; the screen keeps its times.
    if (warningAdisplayed ? tpl != nullptr : tplB != nullptr)
        Quad(-gRectHalfWidth, -gRectHalfHeight, gRectHalfWidth, gRectHalfHeight);
    if (iconShown) {
        StepHomeIcon();
        float w = 640 * (isWideScreen ? 0.87f : 0.844f);
        float h = 480 * (isWideScreen ? 0.87f : 0.808f);
        float iw = gHbiWidth * (isWideScreen ? 0.75f : 1.0f);
        float ih = gHbiHeight;
        GXSetTevColor(GX_TEVREG0, GXColor{255, 255, 255, gHBIconAlpha});
        GXSetTexCoordGen(GX_TEXCOORD1, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD1, GX_TEXMAP1, GX_COLOR_NULL);
        if (hbtpl) Quad(9 - w / 2, 63 - h / 2, 9 + iw - w / 2, 63 + ih - h / 2);
    }
    GXCopyDisp(xfb_p[draw_xfb_idx], GX_TRUE);
    GXDrawDone();
    disp_xfb_idx = draw_xfb_idx;
    VISetNextFrameBuffer(xfb_p[disp_xfb_idx]);
    VIFlush();
    VIWaitForRetrace();
    VISetBlack(false);
    VIFlush();
    draw_xfb_idx ^= 1;
}

bool HealthAndSafetyScreen(AppMan* app) {
    // Who is connected now: a controller that turns up later waits a little before it is read.
    bool connectedAtStart[4];
    OSTime foundAt[4] = {0, 0, 0, 0};
    bool found[4] = {false, false, false, false};
    for (int32_t chan = 0; chan < 4; ++chan) {
        uint32_t type = 0;
        connectedAtStart[chan] = WPADProbe(chan, &type) != WPAD_ERR_NO_CONTROLLER;
    }
    if (!Fade(app, true)) return false;
    gColor.a = 255;

    OSTime t0 = OSGetTime();
    for (bool keepGoing = true; keepGoing;) {
        Frame(app);
        if (StopRequested()) return false;
        uint32_t d = MsSince(t0);
        if (d >= kScreenMs) keepGoing = false;
        warningAdisplayed = d >= 15000 ? false : d >= 10000 ? true : d >= 5000 ? false : true;
        for (int32_t chan = 0; chan < 4; ++chan) {
            uint32_t type = 0;
            if (WPADProbe(chan, &type) == WPAD_ERR_NO_CONTROLLER) continue;
            if (!connectedAtStart[chan]) {
                if (!found[chan]) {
                    found[chan] = true;
                    foundAt[chan] = OSGetTime();
                    continue;
                }
                if (double(OSGetTime() - foundAt[chan]) / TicksPerMs() < 0.5) continue;
            }
            if (type != WPAD_DEV_CORE && type != WPAD_DEV_FREESTYLE && type != WPAD_DEV_CLASSIC &&
                type != WPAD_DEV_FUTURE)
                continue;
            KPADStatus status;
            std::memset(&status, 0, sizeof status);
            if (KPADRead(chan, &status, 1) <= 0) continue;
            if (status.wpad_err != WPAD_ERR_NONE || status.dev_type == WPAD_DEV_NOT_FOUND || status.trig == 0 ||
                d < kFirstPressMs)
                continue;
            if (status.trig & WPAD_BUTTON_HOME) {
                if (!gHomeButtonOn) {
                    gHomeButtonOn = true;
                    gHBIconMode = 0;
                    gHBIconTime = OSGetTime();
                    gHBIconAlpha = 0;
                }
            } else {
                keepGoing = false;
            }
        }
    }
    return Fade(app, false);
}

}  // namespace boot
