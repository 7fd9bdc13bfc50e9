// `main`'s steps and the stub display: just enough of the console to show the
// health-and-safety screen before the game's renderer exists.

#include "code/main/Boot.h"

#include "TwMalloc/ICoreAllocator.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/dvd/DVD.h"
#include "platform/os/OSReport.h"
#include "platform/pad/KPAD.h"
#include "platform/pad/WPAD.h"
#include "platform/sc/SC.h"
#include "platform/vi/VI.h"
#include "scaffold/AppMan.h"
#include "scaffold/WiiExecutionMan.h"
#include "vykrender/GraphicsMan.h"
#include "ztfilesystem/FileSystem.h"

namespace boot {

bool isEUBuild = false;
bool isWideScreen = false;
bool isUsingDeviceBuffers = false;
GXRenderModeObj Rmodeobj{};
void* gx_fifo_p = nullptr;
GXFifoObj* gx_fifo_obj = nullptr;
void* xfb_p[2] = {nullptr, nullptr};
uint32_t fbSize = 0;
int32_t draw_xfb_idx = 0;
int32_t disp_xfb_idx = 1;
const uint8_t vfilter[7] = {0, 8, 16, 16, 16, 8, 0};

namespace {

StopCheck sStopCheck = nullptr;

Qe::Allocator::ICoreAllocator* Category(dizov::MemCategoryID category) {
    return dizov::XAllocator::Instance()->GetCoreAllocator(category);
}

// Orthographic projection as the graphics processor takes it: depth -1 at the near plane, 0 at the far.
void Ortho(float m[4][4], float top, float bottom, float left, float right, float nearZ, float farZ) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] = 0.0f;
    m[0][0] = 2.0f / (right - left);
    m[0][3] = -(right + left) / (right - left);
    m[1][1] = 2.0f / (top - bottom);
    m[1][3] = -(top + bottom) / (top - bottom);
    m[2][2] = -1.0f / (farZ - nearZ);
    m[2][3] = -farZ / (farZ - nearZ);
    m[3][3] = 1.0f;
}

struct Vec3 {
    float x, y, z;
};
Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Normal(Vec3 a) {
    float len = __builtin_sqrtf(Dot(a, a));
    return len > 0.0f ? Vec3{a.x / len, a.y / len, a.z / len} : a;
}

// A camera matrix: rows right, up and back (the camera looks down its -z), then translation.
void LookAt(float m[3][4], Vec3 camera, Vec3 up, Vec3 target) {
    Vec3 back = Normal(Sub(camera, target));
    Vec3 right = Normal(Cross(up, back));
    Vec3 trueUp = Cross(back, right);
    const Vec3 rows[3] = {right, trueUp, back};
    for (int r = 0; r < 3; ++r) {
        m[r][0] = rows[r].x;
        m[r][1] = rows[r].y;
        m[r][2] = rows[r].z;
        m[r][3] = -Dot(rows[r], camera);
    }
}

}  // namespace

void SetStopCheck(StopCheck check) { sStopCheck = check; }
bool StopRequested() { return sStopCheck && sStopCheck(); }

void systemInit() {
    DVDInit();
    dizov::XAllocator* allocator = dizov::XAllocator::Instance();
    allocator->SetAsDefaultAllocator();
    zt::core::filesys::Manager* manager = zt::core::filesys::Manager::GetInstance();
    if (!manager) {
        zt::core::filesys::Options options;
        options.mMaxSearchLocations = 6;
        options.mMaxSearchPathLength = 256;
        options.mAllocator = allocator->GetCoreAllocator(dizov::kMemCategory_System);
        manager = zt::core::filesys::Manager::CreateInstance(options);
    }
    if (manager) {
        Qe::Thread::ThreadParameters params = manager->GetThreadParameters();
        params.mpName = "ztfilesys_vyk";
        manager->SetThreadParameters(params);
        manager->SetCWD("dvd:");
        manager->SetSearchPath("dvd:");
    }
    isEUBuild = DVDConvertPathToEntrynum(kEUBuildFile) != -1;
}

void initGXMemory() {
    fbSize = ((uint32_t(Rmodeobj.fbWidth) + 15) & ~15u) * Rmodeobj.xfbHeight * 2;
    Qe::Allocator::ICoreAllocator* system = Category(dizov::kMemCategory_System);
    gx_fifo_p = system->Alloc(kFifoSize, "GX FIFO for STUB", 0, 32, 0);
    xfb_p[0] = system->Alloc(fbSize, "GX XFB1 STUB", 0, 32, 0);
    xfb_p[1] = system->Alloc(fbSize, "GX XFB2 STUB", 0, 32, 0);
}

void initDisplay() {
    draw_xfb_idx = 0;
    disp_xfb_idx = 1;
    VIConfigure(&Rmodeobj);
    VISetNextFrameBuffer(xfb_p[disp_xfb_idx]);
    VIFlush();
    VIWaitForRetrace();
    VIWaitForRetrace();
    isWideScreen = SCGetAspectRatio() == SC_ASPECT_RATIO_16x9;
}

void initGx() {
    gx_fifo_obj = GXInit(gx_fifo_p, kFifoSize);
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    GXSetDither(GX_FALSE);
    GXSetDispCopySrc(0, 0, Rmodeobj.fbWidth, Rmodeobj.efbHeight);
    GXSetDispCopyDst(Rmodeobj.fbWidth, Rmodeobj.xfbHeight);
    GXSetDispCopyYScale(GXGetYScaleFactor(Rmodeobj.efbHeight, Rmodeobj.xfbHeight));
    GXSetDispCopyGamma(GX_GM_1_0);
    GXSetCopyFilter(Rmodeobj.aa, Rmodeobj.sample_pattern, GX_TRUE, vfilter);
    GXSetCopyClear(GXColor{0, 0, 0, 0}, 0xFFFFFF);
    GXSetViewport(0, 0, Rmodeobj.fbWidth, Rmodeobj.efbHeight, 0, 1);
    GXSetScissor(0, 0, Rmodeobj.fbWidth, Rmodeobj.efbHeight);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    GXCopyDisp(xfb_p[0], GX_TRUE);
    GXCopyDisp(xfb_p[0], GX_FALSE);
    GXCopyDisp(xfb_p[1], GX_FALSE);
    GXDrawDone();
}

void setupViewport() {
    float projection[4][4];
    Ortho(projection, SCREEN_HEIGHT / 2.0f, -SCREEN_HEIGHT / 2.0f, -SCREEN_WIDTH / 2.0f, SCREEN_WIDTH / 2.0f, 1.0f,
          1000.0f);
    GXSetProjection(projection, GX_ORTHOGRAPHIC);
    float view[3][4];
    LookAt(view, Vec3{0, 0, -300}, Vec3{0, 1, 0}, Vec3{0, 0, 0});
    GXLoadPosMtxImm(view, GX_PNMTX0);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XY, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
}

void cleanUpStub() {
    Qe::Allocator::ICoreAllocator* system = Category(dizov::kMemCategory_System);
    if (gx_fifo_p) system->Free(gx_fifo_p, kFifoSize);
    for (void*& xfb : xfb_p) {
        if (xfb) system->Free(xfb, fbSize);
        xfb = nullptr;
    }
    gx_fifo_p = nullptr;
}

void* alloc32(uint32_t size) { return Category(dizov::kMemCategory_SystemMEM2)->Alloc(size, "WPADAlloc", 1); }

int32_t free32(void* block) {
    Category(dizov::kMemCategory_SystemMEM2)->Free(block, 0);
    return 1;
}

int Main(int argc, char** argv) {
    AppMan* app = AppMan::sTheAppMan;
    // 1-2: disc, memory, files; video and its mode.
    systemInit();
    VIInit();
    Vyk::Render::WiiGraphicsMan::GetRenderMode(&Rmodeobj);
    // 3-4: the stub's buffers and the Remote library with its start-up scratch.
    initGXMemory();
    if (!gx_fifo_p || !xfb_p[0] || !xfb_p[1]) {
        OSReport("boot: no memory for the stub display\n");
        return 1;
    }
    void* workArea = Category(dizov::kMemCategory_SystemMEM2)->Alloc(kWpadWorkAreaSize, "WPADAlloc", 1);
    WPADRegisterBLCWorkarea(workArea);
    WPADRegisterAllocator(alloc32, free32);
    KPADInit();
    // 5-6: the display, then video on once the library is ready (it reports ready at once here).
    initDisplay();
    initGx();
    while (WPADGetStatus() != WPAD_STATE_SETUP) {
    }
    if (workArea) Category(dizov::kMemCategory_SystemMEM2)->Free(workArea, kWpadWorkAreaSize);
    VISetBlack(false);
    VIFlush();
    // 7-9: what the screen needs, the screen's view and who is connected.
    app->ConstructPreStubBootDependencies();
    app->InBootControllerDisconnection();
    setupViewport();
    // 10: the screen. A host stop request during it ends the run here.
    if (!HealthAndSafetyScreen(app)) {
        cleanUpStub();
        return 0;
    }
    // 11: one more frame without the icon, then the game's boot replaces the stub.
    gHomeButtonOn = false;
    if (AppMan::ExceptionCallback callback = app->GetExceptionCallback()) callback();
    app->InBootControllerDisconnection();
    renderWarning();
    app->ConstructGameBootDependencies();
    isUsingDeviceBuffers = true;
    cleanUpStub();
    // 12: the main loop until shutdown.
    static WiiExecutionMan executionMan;
    app->Run(&executionMan, argc, argv);
    return 0;
}

}  // namespace boot
