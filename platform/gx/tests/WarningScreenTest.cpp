// One frame of the health-and-safety screen as the boot code issues it, compared command by command
// with what the processor decoded.

#include <cstdio>

#include "platform/gx/tests/GxFixture.h"
#include "platform/gx/tests/WarningScreenFrame.h"
#include "platform/vi/VI.h"

namespace {

using gxtest::GxTest;

struct Screen : gxtest::WarningFrame {
    void* xfb[2];
    int drawXfb = 0;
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
    gxtest::LoadWarningView();
}

void RenderWarning(Screen& s) {
    GXDrawDone();
    gxtest::DrawWarningQuads(s);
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
