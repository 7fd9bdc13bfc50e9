// One frame of the health-and-safety screen as the boot code issues it, compared command by command
// with what the processor decoded.

#include <cstdio>

#include "platform/gx/tests/GxFixture.h"
#include "platform/vi/VI.h"

namespace {

using gxtest::GxTest;

struct Screen {
    void* xfb[2];
    int drawXfb = 0;
    bool warningA = true;
    GXColor color{255, 255, 255, 128};
    float halfWidth = 304, halfHeight = 228;
    bool homeOn = false;
    uint8_t iconAlpha = 200;
    float iconWidth = 64, iconHeight = 48;
};

// The display set-up of the boot code: its pixel format, copies and the mirrored orthographic view.
void SetUpStubDisplay(Screen& s) {
    const GXRenderModeObj& mode = GXNtsc480IntDf;
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    GXSetDither(GX_FALSE);
    GXSetDispCopySrc(0, 0, mode.fbWidth, mode.efbHeight);
    GXSetDispCopyDst(mode.fbWidth, mode.xfbHeight);
    GXSetDispCopyYScale(GXGetYScaleFactor(mode.efbHeight, mode.xfbHeight));
    GXSetDispCopyGamma(GX_GM_1_0);
    static const uint8_t kVFilter[7] = {0, 8, 16, 16, 16, 8, 0};
    GXSetCopyFilter(mode.aa, mode.sample_pattern, GX_TRUE, kVFilter);
    GXSetCopyClear(GXColor{0, 0, 0, 0}, 0xFFFFFF);
    GXSetViewport(0, 0, mode.fbWidth, mode.efbHeight, 0, 1);
    GXSetScissor(0, 0, mode.fbWidth, mode.efbHeight);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    GXCopyDisp(s.xfb[0], GX_TRUE);
    float ortho[4][4] = {{1.0f / 320, 0, 0, 0}, {0, 1.0f / 240, 0, 0}, {0, 0, -1.0f / 999, -1000.0f / 999}, {0, 0, 0, 1}};
    GXSetProjection(ortho, GX_ORTHOGRAPHIC);
    float view[3][4] = {{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, -300}};
    GXLoadPosMtxImm(view, GX_PNMTX0);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XY, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
}

void Quad(float x0, float y0, float x1, float y1) {
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXPosition2f32(x0, y1), GXTexCoord2f32(1, 0);
    GXPosition2f32(x0, y0), GXTexCoord2f32(1, 1);
    GXPosition2f32(x1, y0), GXTexCoord2f32(0, 1);
    GXPosition2f32(x1, y1), GXTexCoord2f32(0, 0);
    GXEnd();
}

void RenderWarning(Screen& s) {
    GXDrawDone();
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    GXInvalidateVtxCache();
    GXInvalidateTexAll();
    GXSetNumChans(1);
    GXSetNumTevStages(1);
    GXSetNumTexGens(s.homeOn ? 2 : 1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetTevColor(GX_TEVREG0, s.color);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_A0, GX_CA_ZERO);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, s.warningA ? GX_TEXMAP0 : GX_TEXMAP2, GX_COLOR_NULL);
    Quad(-s.halfWidth, -s.halfHeight, s.halfWidth, s.halfHeight);
    if (s.homeOn) {
        float f = 640 * 0.844f, g = 480 * 0.808f;
        GXSetTevColor(GX_TEVREG0, GXColor{255, 255, 255, s.iconAlpha});
        GXSetTexCoordGen(GX_TEXCOORD1, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD1, GX_TEXMAP1, GX_COLOR_NULL);
        Quad(9 - f / 2, 63 - g / 2, 9 + s.iconWidth - f / 2, 63 + s.iconHeight - g / 2);
    }
    GXCopyDisp(s.xfb[s.drawXfb], GX_TRUE);
    GXDrawDone();
    VISetNextFrameBuffer(s.xfb[s.drawXfb]);
    VIFlush();
    VIWaitForRetrace();
    VISetBlack(false);
    VIFlush();
    s.drawXfb ^= 1;
}

class WarningScreen : public GxTest {
protected:
    void SetUp() override {
        GxTest::SetUp();
        static void* xfb0 = gxtest::ConsoleAlloc(640 * 480 * 2);
        static void* xfb1 = gxtest::ConsoleAlloc(640 * 480 * 2);
        screen.xfb[0] = xfb0;
        screen.xfb[1] = xfb1;
        VIInit();
        VIConfigure(&GXNtsc480IntDf);
        SetUpStubDisplay(screen);
        Log();
    }
    std::string CopyDst(int i) {
        char buf[48];
        auto address = uint32_t(static_cast<uint8_t*>(screen.xfb[i]) - platform::os::MemoryBase());
        std::snprintf(buf, sizeof buf, "BP COPY_DST addr/32=%u", address >> 5);
        return buf;
    }
    Screen screen;
};

TEST_F(WarningScreen, OneFrameSendsExactlyTheScreensCommands) {
    RenderWarning(screen);
    const std::vector<std::string> expected = {
        "BP DRAWDONE value=2",
        "BP BLENDMODE blend=1 logic=0 dither=0 color=1 alpha=1 dst=5 src=4 sub=0 op=0",
        "INVALIDATE_VTX",
        "BP INVALIDATE_TEX value=0",
        "BP GENMODE texgens=1 chans=1 tevs-1=0 cull=2 inds=0",
        "XF NUMCOLORS 0x00000001",
        "BP GENMODE texgens=1 chans=1 tevs-1=0 cull=2 inds=0",
        "BP GENMODE texgens=1 chans=1 tevs-1=0 cull=2 inds=0",
        "XF NUMTEXGENS 0x00000001",
        "XF TEXGEN0 0x00000280",
        "XF POSTTEXGEN0 0x0000003D",
        "CP MATINDEX_A pos=0 t0=60 t1=0 t2=0 t3=0",
        "XF MATINDEX_A 0x00000F00",
        "BP TEVREG2 a=255 b=128",
        "BP TEVREG3 a=255 b=255",
        "BP TEV_COLOR0 d=8 c=15 b=15 a=15 bias=0 op=0 clamp=0 scale=0 dest=0",
        "BP TEV_ALPHA0 rswap=0 tswap=0 d=7 c=1 b=4 a=7 bias=0 op=0 clamp=0 scale=0 dest=0",
        "BP TEV_COLOR0 d=8 c=15 b=15 a=15 bias=0 op=0 clamp=1 scale=0 dest=0",
        "BP TEV_ALPHA0 rswap=0 tswap=0 d=7 c=1 b=4 a=7 bias=0 op=0 clamp=1 scale=0 dest=0",
        "BP TEVORDER0 map0=0 coord0=0 tex0=1 chan0=7 map1=0 coord1=0 tex1=0 chan1=0",
        "DRAW QUADS fmt=0 count=4",
        "  v0 pos=(-304,228) tex0=(1,0)",
        "  v1 pos=(-304,-228) tex0=(1,1)",
        "  v2 pos=(304,-228) tex0=(0,1)",
        "  v3 pos=(304,228) tex0=(0,0)",
        "BP COPY_SRC x=0 y=0",
        "BP COPY_SIZE w-1=639 h-1=479",
        CopyDst(0),
        "BP COPY_STRIDE stride/32=40",
        "BP COPY clamp=3 texfmt=0 gamma=0 mip=0 clear=1 field=0 xfb=1 yscale=0",
        "BP DRAWDONE value=2",
    };
    EXPECT_EQ(gxtest::Join(Log()), gxtest::Join(expected));
    EXPECT_EQ(VIGetCurrentFrameBuffer(), screen.xfb[0]);
}

TEST_F(WarningScreen, TextureBAndTheHomeIconChangeOnlyTheirCommands) {
    screen.warningA = false;
    screen.homeOn = true;
    RenderWarning(screen);
    std::vector<std::string> log = Log();
    auto has = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) != log.end(); };
    EXPECT_TRUE(has("BP GENMODE texgens=2 chans=1 tevs-1=0 cull=2 inds=0"));
    EXPECT_TRUE(has("BP TEVORDER0 map0=2 coord0=0 tex0=1 chan0=7 map1=0 coord1=0 tex1=0 chan1=0"));
    EXPECT_TRUE(has("BP TEVREG2 a=255 b=200"));
    EXPECT_TRUE(has("XF TEXGEN1 0x00000280"));
    EXPECT_TRUE(has("BP TEVORDER0 map0=1 coord0=1 tex0=1 chan0=7 map1=0 coord1=0 tex1=0 chan1=0"));
    // The icon's quad: its corner 9 units in from the left and 63 up from the bottom of the
    // 0.844 x 0.808 safe area, in the mirrored view.
    EXPECT_TRUE(has("  v0 pos=(-261.08,-82.92) tex0=(1,0)"));
    EXPECT_TRUE(has("  v2 pos=(-197.08,-130.92) tex0=(0,1)"));
    EXPECT_EQ(std::count(log.begin(), log.end(), std::string("DRAW QUADS fmt=0 count=4")), 2);
    // Frame buffers alternate from frame to frame.
    RenderWarning(screen);
    log = Log();
    EXPECT_TRUE(has(CopyDst(1)));
    EXPECT_EQ(VIGetCurrentFrameBuffer(), screen.xfb[1]);
}

}  // namespace
