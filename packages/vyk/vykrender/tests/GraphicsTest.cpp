// The graphics manager over the render device and the GP recorder: render-mode choice, the
// cameras' roles and loading, screen grabs and immediate drawing's refusals.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gx/GXHost.h"
#include "platform/os/OSCache.h"
#include "platform/gx/GpRaster.h"
#include "platform/gx/GpRecorder.h"
#include "platform/sc/SCHost.h"
#include "platform/vi/VI.h"
#include "platform/vi/VIHost.h"
#include "renderengine_base/tests/RenderFixture.h"
#include "tests/support/Golden.h"
#include "tests/support/TestPlatform.h"
#include "vykrender/GraphicsMan.h"
#include "vykrender/RenderUtil.h"
#include "vykrender/ScreenGrab.h"
#include "vykrender/SimpleDraw.h"
#include "vykrender/tests/GraphicsFixture.h"

namespace {

using namespace Vyk::Render;
using namespace vykrender_test;
using renderengine::Device;

struct ModeCase {
    uint32_t tv;
    bool dtv, progressive, eu60, wide;
    const GXRenderModeObj* base;
    uint16_t xfbHeight, yOrigin, xOrigin, width;
};

TEST(RenderMode, FollowsTheTvFormatCableAndSettings) {
    const ModeCase cases[] = {
        {VI_NTSC, true, true, false, false, &GXNtsc480Prog, 480, 0, 25, 670},
        {VI_NTSC, true, true, false, true, &GXNtsc480Prog, 480, 0, 17, 686},
        {VI_NTSC, false, true, false, false, &GXNtsc480IntDf, 480, 0, 25, 670},  // no cable
        {VI_NTSC, true, false, false, true, &GXNtsc480IntDf, 480, 0, 17, 686},
        {VI_MPAL, true, true, false, false, &GXMpal480Prog, 480, 0, 25, 670},
        {VI_MPAL, false, false, false, true, &GXMpal480IntDf, 480, 0, 17, 686},
        {VI_PAL, true, true, true, false, &GXEurgb60Hz480Prog, 480, 0, 25, 670},
        {VI_PAL, false, true, true, true, &GXEurgb60Hz480IntDf, 480, 0, 17, 686},
        {VI_PAL, true, true, false, false, &GXPal528IntDf, 548, 13, 27, 666},  // 50 Hz
        {VI_PAL, false, false, false, true, &GXPal528IntDf, 548, 13, 19, 682},
        {VI_EURGB60, true, true, true, true, &GXEurgb60Hz480Prog, 480, 0, 17, 686},
        {VI_EURGB60, false, false, false, false, &GXPal528IntDf, 548, 13, 27, 666},
    };
    for (const ModeCase& c : cases) {
        platform::vi::SetTvFormat(c.tv);
        platform::vi::SetDTVStatus(c.dtv);
        Configure(c.progressive, c.eu60, c.wide);
        VIInit();
        GXRenderModeObj m{};
        WiiGraphicsMan::GetRenderMode(&m);
        const std::string at = "tv " + std::to_string(c.tv) + " dtv " + std::to_string(c.dtv) + " prog " +
                               std::to_string(c.progressive) + " eu60 " + std::to_string(c.eu60) + " wide " +
                               std::to_string(c.wide);
        EXPECT_EQ(m.viTVmode, c.base->viTVmode) << at;
        EXPECT_EQ(m.xFBmode, c.base->xFBmode) << at;
        EXPECT_EQ(m.fbWidth, 640) << at;
        EXPECT_EQ(m.efbHeight, 480) << at;
        EXPECT_EQ(m.xfbHeight, c.xfbHeight) << at;
        EXPECT_EQ(m.viHeight, c.xfbHeight) << at;
        EXPECT_EQ(m.viYOrigin, c.yOrigin) << at;
        EXPECT_EQ(m.viXOrigin, c.xOrigin) << at;
        EXPECT_EQ(m.viWidth, c.width) << at;
    }
    platform::vi::SetTvFormat(VI_NTSC);
    platform::vi::SetDTVStatus(false);
    platform::sc::Configure(platform::sc::Settings{});
    VIInit();
}

// An unknown TV format (3 sits between MPAL and EURGB60) has no render mode: the console stops.
TEST(RenderModeDeathTest, AnUnknownTvFormatPanics) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            platform::vi::SetTvFormat(3);
            VIInit();
            GXRenderModeObj m{};
            WiiGraphicsMan::GetRenderMode(&m);
        },
        "invalid TV format!");
}

// Init gives each slot its role in order (3, 0, 1, 2, 4, then 6 and 5 as copies, 10, 7, 8, 9):
// every view it sets is loaded into position matrix 0 as it is set, copies load nothing.
TEST_F(GraphicsTest, InitLoadsEachCamerasViewInItsOrder) {
    GfxMan->Purge();
    Log();
    ASSERT_TRUE(GfxMan->Init());
    const std::vector<std::string> loads = Matching(Log(), "XF MTX row=0 ");
    auto line = [](const Matrix44& v) {
        float d[3][4];
        ToDeviceMatrix(v, d);
        std::string l = "XF MTX row=0";
        char buf[32];
        for (const auto& row : d)
            for (float f : row) std::snprintf(buf, sizeof buf, " %g", double(f)), l += buf;
        return l;
    };
    std::vector<std::string> want;
    for (int32_t slot : {3, 0, 1, 2, 4, 10, 7, 8, 9}) want.push_back(line(GfxMan->mCameras[slot].mV));
    EXPECT_EQ(want[0], "XF MTX row=0 1 0 0 0 0 1 0 0 0 0 1 0");
    EXPECT_NE(want[4], want[0]) << "slot 4 looks at the origin from 40 units away";
    EXPECT_NE(std::search(loads.begin(), loads.end(), want.begin(), want.end()), loads.end())
        << "the nine views, in Init's order, one after the other";
    EXPECT_EQ(GfxMan->mCurrentCam, CAMERAIDX_ORTHO_SCREENSPACE);
}

TEST_F(GraphicsTest, InitStartsTheDeviceAndShowsOneClearedFrame) {
    EXPECT_TRUE(GfxMan->IsInitialised());
    EXPECT_EQ(Device::GetState(), Device::STATE_START);
    // The one graphics manager lives across the tests' Inits: each Init shows one frame more.
    const uint32_t shown = GfxMan->GetFramesShown();
    GfxMan->Purge();
    ASSERT_TRUE(GfxMan->Init());
    EXPECT_EQ(GfxMan->GetFramesShown(), shown + 1u);
    EXPECT_EQ(GfxMan->GetClearColor(), 0x00000000u);
    EXPECT_EQ(GfxMan->mDeviceParameters.m_fifoSize, 0x80000u);
    EXPECT_EQ(GfxMan->mDeviceParameters.m_renderMode, &GfxMan->GetRenderModeInUse());
    ASSERT_NE(GfxMan->mRasterizerState, nullptr);
    EXPECT_EQ(uint32_t(GfxMan->mRasterizerState->m_cullMode), 2u);
    EXPECT_NE(GfxMan->m_pScreenshotWorkingBuffer, nullptr);
    EXPECT_NE(GfxMan->simpleDraw, nullptr);
    EXPECT_NE(GfxMan->fontMan, nullptr);
    EXPECT_EQ(GfxMan->mCurrentCam, CAMERAIDX_ORTHO_SCREENSPACE);

    // BeginFrame without a clear keeps the clear values; Purge stops the device.
    GfxMan->SetClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    Log();
    GfxMan->BeginFrame(false);
    EXPECT_TRUE(Matching(Log(), "COPY_CLEAR").empty());
    GfxMan->Purge();
    EXPECT_FALSE(GfxMan->IsInitialised());
    EXPECT_EQ(GfxMan->simpleDraw, nullptr);
    EXPECT_NE(Device::GetState(), Device::STATE_START);
    EXPECT_EQ(GfxMan->m_pScreenshotWorkingBuffer, nullptr);
}

TEST_F(GraphicsTest, CamerasHaveTheirRolesAndOrthoSlotsLoadTheScreen) {
    EXPECT_EQ(GfxMan->mCameras[CAMERAIDX_DEBUGPERSP].mType, CAMERA_TYPE_PERSP);
    EXPECT_EQ(GfxMan->mCameras[CAMERAIDX_CAC_CAMERA].mType, CAMERA_TYPE_CAC);
    EXPECT_EQ(GfxMan->mCameras[CAMERAIDX_OVO_SCREENSCAMERA].mType, CAMERA_TYPE_FE);
    EXPECT_NEAR(GfxMan->mCameras[CAMERAIDX_GAMEVIEWPORT1].mFOVRadians, 73.74f * 3.14159265f / 180.0f, 1e-5f);
    // Slot 4's look-at: the camera 40 units behind the origin looking along +z.
    EXPECT_FLOAT_EQ(GfxMan->mCameras[CAMERAIDX_DEBUGPERSP].mV[3][2], -40.0f);
    EXPECT_FLOAT_EQ(GfxMan->mCameras[CAMERAIDX_DEBUGPERSP].mV[0][0], -1.0f);

    auto projectionOf = [&](int32_t slot) {
        Log();
        GfxMan->SetCurrentCameraIndex(slot);
        return Matching(Log(), "XF");
    };
    const std::vector<std::string> screen = projectionOf(CAMERAIDX_ORTHO_SCREENSPACE);
    ASSERT_FALSE(screen.empty());
    for (int32_t slot : {0, 2, 3, 9}) EXPECT_EQ(projectionOf(slot), screen) << slot;
    EXPECT_NE(projectionOf(CAMERAIDX_SHADOWMAP), screen);
    EXPECT_NE(projectionOf(CAMERAIDX_GAMEVIEWPORT1), screen);

    // The current pointers name the slot itself, so later writes show through.
    GfxMan->SetCurrentCameraIndex(CAMERAIDX_GAMEVIEWPORT1);
    Matrix44 m = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {1, 2, 3, 1}};
    GfxMan->mCameras[CAMERAIDX_GAMEVIEWPORT1].SetViewMatrix(m);
    EXPECT_EQ((*GfxMan->mV)[3][1], 2.0f);
    const ViewCamera& c = GfxMan->mCameras[CAMERAIDX_GAMEVIEWPORT1];
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) {
            float vp = 0;
            for (int i = 0; i < 4; ++i) vp += c.mV[r][i] * c.mP[i][k];
            EXPECT_FLOAT_EQ((*GfxMan->mVP)[r][k], vp);
            EXPECT_EQ(c.mTVP[k][r], c.mVP[r][k]);
            EXPECT_EQ(c.mTV[k][r], c.mV[r][k]);
        }
}

class WideGraphicsTest : public GraphicsTest {
    bool Wide() const override { return true; }
};

TEST_F(WideGraphicsTest, AspectMinusOneIsFourByThreeAndTheScreenIs854Wide) {
    ViewCamera cam;
    cam.SetPerspectiveMatrixDegrees(60.0f, 1.0f, 100.0f, -1.0f);
    EXPECT_NEAR(cam.mP[1][1] / cam.mP[0][0], 1.33333f, 1e-4f);
    EXPECT_NEAR(GfxMan->mCameras[CAMERAIDX_CAC_CAMERA].mP[1][1] / GfxMan->mCameras[CAMERAIDX_CAC_CAMERA].mP[0][0],
                427.0f / 480.0f, 1e-4f);
    Log();
    GfxMan->SetCurrentCameraIndex(CAMERAIDX_ORTHO_SCREENSPACE);
    const std::vector<std::string> wide = Matching(Log(), "XF");
    ASSERT_FALSE(wide.empty());
    GfxMan->mIsWidescreen = false;
    GfxMan->SetCurrentCameraIndex(CAMERAIDX_ORTHO_SCREENSPACE);
    EXPECT_NE(Matching(Log(), "XF"), wide) << "W is 854 at 16:9 and 640 at 4:3";
}

TEST_F(GraphicsTest, GrabsCopyOnlyWhatFitsAndShareSafely) {
    using renderengine::PIXELFORMAT_NA;
    using renderengine::PIXELFORMAT_RGB565;
    using renderengine::PIXELFORMAT_RGBA8;
    ScreenGrab half;
    ASSERT_TRUE(half.Init(320, 240, PIXELFORMAT_RGBA8, nullptr, false));
    EXPECT_TRUE(half.Update(0, 0, false, false, PIXELFORMAT_NA)) << "the Init size";
    EXPECT_EQ(uint32_t(half.GetTexture()->m_format), uint32_t(PIXELFORMAT_RGBA8)) << "NA keeps the format";
    EXPECT_TRUE(half.Update(640, 480, true, false, PIXELFORMAT_NA)) << "the whole frame halved";
    // Unhalved the copy would run past the block: refused, the block untouched.
    Log();  // the copies have landed
    uint8_t* px = static_cast<uint8_t*>(half.GetPixels());
    px[0] = 0x5A;
    const uint32_t faults = ScreenGrab::GetFaultReports();
    EXPECT_FALSE(half.Update(640, 480, false, false, PIXELFORMAT_NA));
    Log();
    EXPECT_EQ(px[0], 0x5A);
    EXPECT_EQ(ScreenGrab::GetFaultReports(), faults + 1);

    // A second Init changes nothing.
    EXPECT_TRUE(half.Init(64, 64, PIXELFORMAT_RGB565, nullptr, false));
    EXPECT_EQ(half.GetWidth(), 320u);
    EXPECT_EQ(half.GetPixels(), px);

    // Sharing: a smaller block is refused; a sharer's release keeps the owner's block.
    ScreenGrab big, small;
    EXPECT_FALSE(big.Init(640, 480, PIXELFORMAT_RGB565, &half, false));
    EXPECT_FALSE(big.IsInitialized());
    ASSERT_TRUE(small.Init(320, 240, PIXELFORMAT_RGB565, &half, false));
    EXPECT_EQ(small.GetPixels(), px);
    EXPECT_EQ(half.GetSharerCount(), 1u);
    small.Release();
    EXPECT_TRUE(half.IsInitialized());
    EXPECT_EQ(half.GetSharerCount(), 0u);
    EXPECT_EQ(half.GetPixels(), px);

    // Releasing the owner first is a fault: the sharer is left uninitialised, not dangling.
    ASSERT_TRUE(small.Init(320, 240, PIXELFORMAT_RGB565, &half, false));
    half.Release();
    EXPECT_FALSE(small.IsInitialized());
    EXPECT_EQ(small.GetPixels(), nullptr);
    EXPECT_FALSE(small.Update(0, 0, false, false, PIXELFORMAT_NA));
}

TEST_F(GraphicsTest, ImmediateDrawsThatWouldDesynchroniseTheStreamAreRefused) {
    GfxMan->SetCurrentCameraIndex(CAMERAIDX_ORTHO_SCREENSPACE);
    const Vector4 quad[4] = {{0, 0, 0, 1}, {100, 0, 0, 1}, {100, 100, 0, 1}, {0, 100, 0, 1}};
    const dizov::tRGBA red(1, 0, 0, 0.5f);
    Log();
    EXPECT_TRUE(SimpleDraw::Draw_QuadList(4, quad, red, SimpleDraw::Identity()));
    const std::vector<std::string> log = Log();
    EXPECT_EQ(Draws(log), 1u);

    std::vector<Vector4> many(0x10000, Vector4{0, 0, 0, 1});
    EXPECT_FALSE(SimpleDraw::Draw_TriList(uint32_t(many.size()), many.data(), red, SimpleDraw::Identity()));
    const uint32_t badIndex[4] = {0, 1, 2, 4};
    SimpleDraw::DrawParameters indexed(SimpleDraw::PRIMTYPE_QUAD_LIST, 4, quad, SimpleDraw::INDEXMODE_INDEXED16, 4,
                                       badIndex, nullptr, nullptr, red, SimpleDraw::Identity(), nullptr, nullptr,
                                       nullptr);
    EXPECT_FALSE(indexed.Draw());
    EXPECT_EQ(Draws(Log()), 0u) << "nothing reached the processor";
    EXPECT_EQ(Device::BoundTexture(0), nullptr) << "the default texture is unbound after a draw";
}

TEST_F(GraphicsTest, TheDefaultTextureIsACheckerboard) {
    const renderengine::Texture* t = Vyk::RenderUtil::s_pTexture;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(uint32_t(t->m_width), 64u);
    EXPECT_EQ(uint32_t(t->m_format), uint32_t(renderengine::PIXELFORMAT_RGB565));
    const uint8_t* px = t->GetPixelData();
    EXPECT_EQ(px[0], 0x00) << "top-left tile black";
    EXPECT_EQ(px[31], 0x00);
    EXPECT_EQ(px[32], 0xFF) << "the next tile white";
    EXPECT_EQ(px[16 * 32], 0xFF) << "the first tile of the second row white";
    renderengine::Texture* i8 = nullptr;
    zt::Resource r;
    ASSERT_TRUE(Vyk::RenderUtil::CreateTexture(&i8, &r, 16, 16, renderengine::PIXELFORMAT_I8, false));
    i8->GetPixelData()[40] = 0x33;
    renderengine::Texture* again = nullptr;
    zt::Resource r2;
    ASSERT_TRUE(Vyk::RenderUtil::CreateTexture(&again, &r2, 16, 16, renderengine::PIXELFORMAT_RGB565, false));
    EXPECT_EQ(i8->GetPixelData()[40], 0x33) << "I8 is left alone";
    renderengine::FreeRenderResource(r);
    renderengine::FreeRenderResource(r2);
}

void Rect(float x0, float y0, float x1, float y1, const dizov::tRGBA& colour) {
    const Vector4 v[4] = {{x0, y0, 0, 1}, {x1, y0, 0, 1}, {x1, y1, 0, 1}, {x0, y1, 0, 1}};
    EXPECT_TRUE(SimpleDraw::Draw_QuadList(4, v, colour, SimpleDraw::Identity()));
}

// A scene of four coloured quadrants (red, green / blue, white) is copied halved into a 320 x 240
// grab, the copy clearing the frame to grey; the grab drawn back 1:1 shows the scene at half size
// in the top-left quarter, on grey.
TEST_F(GoldenGraphicsTest, AGrabHalvedAndDrawnBackFillsTheTopLeftQuarter) {
    GXSetCullMode(GX_CULL_NONE);
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    GfxMan->SetCurrentCameraIndex(CAMERAIDX_ORTHO_SCREENSPACE);
    GfxMan->SetClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    GfxMan->BeginFrame(true);
    Rect(0, 0, 320, 240, dizov::tRGBA(1, 0, 0, 1));
    Rect(320, 0, 640, 240, dizov::tRGBA(0, 1, 0, 1));
    Rect(0, 240, 320, 480, dizov::tRGBA(0, 0, 1, 1));
    Rect(320, 240, 640, 480, dizov::tRGBA(1, 1, 1, 1));
    ScreenGrab grab;
    ASSERT_TRUE(grab.Init(320, 240, renderengine::PIXELFORMAT_RGB565, nullptr, false));
    ASSERT_TRUE(grab.Update(640, 480, true, true, renderengine::PIXELFORMAT_NA));
    const Vector4 v[4] = {{0, 0, 0, 1}, {320, 0, 0, 1}, {320, 240, 0, 1}, {0, 240, 0, 1}};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    ASSERT_TRUE(SimpleDraw::Draw_QuadListTextured(4, v, uv, grab.GetTexture(), dizov::tRGBA(1, 1, 1, 1),
                                                  SimpleDraw::Identity()));
    const corvalo::tools::tpl::Image shown = Shown("gfx_grab_frames");
    ASSERT_EQ(shown.width, 640u);
    corvalo::test::ExpectGolden(CORVALO_VYKRENDER_GOLDEN_DIR, "screengrab", shown, 6);
}

// The immediate-drawing picture: a white line grid every 80 units, a red quad of colour
// (1, 0, 0, 0.5) blended over it, a quad with no texture showing the default checkerboard and a
// colour-indexed C4 quad (the checkerboard's indices 0 and 15 through a blue / yellow palette).
// At 16:9 a grey bar from x 0 to 640 ends three quarters of the way across.
void DrawSimpleScene(bool wide) {
    GXSetCullMode(GX_CULL_NONE);
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    GfxMan->SetCurrentCameraIndex(CAMERAIDX_ORTHO_SCREENSPACE);
    GfxMan->SetClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    GfxMan->BeginFrame(true);
    const float w = wide ? 854.0f : 640.0f;
    for (float x = 0; x <= w; x += 80) EXPECT_TRUE(SimpleDraw::Draw_Line({x, 0, 0, 1}, {x, 480, 0, 1}, dizov::tRGBA(1, 1, 1, 1), SimpleDraw::Identity()));
    for (float y = 0; y <= 480; y += 80) EXPECT_TRUE(SimpleDraw::Draw_Line({0, y, 0, 1}, {w, y, 0, 1}, dizov::tRGBA(1, 1, 1, 1), SimpleDraw::Identity()));
    if (wide) Rect(0, 440, 640, 460, dizov::tRGBA(0.5f, 0.5f, 0.5f, 1));
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    Rect(40, 40, 280, 200, dizov::tRGBA(1, 0, 0, 0.5f));
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const Vector4 a[4] = {{360, 40, 0, 1}, {488, 40, 0, 1}, {488, 168, 0, 1}, {360, 168, 0, 1}};
    EXPECT_TRUE(SimpleDraw::Draw_QuadListTextured(4, a, uv, nullptr, dizov::tRGBA(1, 1, 1, 1), SimpleDraw::Identity()));
    renderengine::Texture* c4 = nullptr;
    zt::Resource texBlock;
    ASSERT_TRUE(Vyk::RenderUtil::CreateTexture(&c4, &texBlock, 32, 32, renderengine::PIXELFORMAT_C4, false));
    renderengine::Palette::Parameters pp;
    pp.format = renderengine::PIXELFORMAT_RGB565;
    pp.length = 16;
    const zt::Resource palBlock = renderengine::AllocateRenderResource(renderengine::Palette::GetResourceDescriptor(pp));
    renderengine::Palette* pal = renderengine::Palette::Initialize(palBlock, pp);
    ASSERT_NE(pal, nullptr);
    for (uint32_t i = 0; i < 16; ++i) pal->Entries()[i] = uint16_t(i == 0 ? 0x001F : i == 15 ? 0xFFE0 : 0xF81F);
    DCFlushRange(pal->Entries(), 32);
    const Vector4 b[4] = {{360, 260, 0, 1}, {488, 260, 0, 1}, {488, 388, 0, 1}, {360, 388, 0, 1}};
    EXPECT_TRUE(SimpleDraw::Draw_QuadListTexturedPalettized(4, b, uv, c4, pal, dizov::tRGBA(1, 1, 1, 1), SimpleDraw::Identity()));
    GXDrawDone();
}

TEST_F(GoldenGraphicsTest, ImmediateDrawingAtFourByThree) {
    DrawSimpleScene(false);
    corvalo::test::ExpectGolden(CORVALO_VYKRENDER_GOLDEN_DIR, "simpledraw_4x3", Shown("gfx_simple_frames"), 6);
}

class WideGoldenGraphicsTest : public GoldenGraphicsTest {
    bool Wide() const override { return true; }
};

TEST_F(WideGoldenGraphicsTest, ImmediateDrawingAtSixteenByNine) {
    DrawSimpleScene(true);
    corvalo::test::ExpectGolden(CORVALO_VYKRENDER_GOLDEN_DIR, "simpledraw_16x9", Shown("gfx_simple_wide_frames"), 6);
}

// Init shows one frame and sets the copy to clear to (0, 0, 0, 0): on the frame buffer the last
// copy cleared, the dump holds a black picture.
TEST_F(GoldenGraphicsTest, InitShowsOneClearedFrame) {
    GfxMan->Purge();
    const std::filesystem::path folder = corvalo::test::DiscPath() / "gfx_init_frames";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(platform::vi::SetFrameDumpFolder(folder.string()));
    const uint32_t before = platform::vi::DumpedFrameCount();
    ASSERT_TRUE(GfxMan->Init());
    for (int i = 0; i < 10 && platform::vi::DumpedFrameCount() < before + 2; ++i) VIWaitForRetrace();
    const uint32_t frames = platform::vi::DumpedFrameCount();
    platform::vi::SetFrameDumpFolder("");
    ASSERT_GT(frames, before);
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06u.png", frames - 1);
    corvalo::tools::tpl::Image shown;
    std::string error;
    ASSERT_TRUE(corvalo::tools::tpl::ReadPng((folder / name).string(), shown, error)) << error;
    ASSERT_EQ(shown.width, 640u);
    uint32_t brightest = 0;
    for (uint32_t p : shown.rgba)
        for (int sh = 8; sh < 32; sh += 8) brightest = std::max(brightest, (p >> sh) & 255);
    EXPECT_LE(brightest, 2u) << "black";
}

}  // namespace
