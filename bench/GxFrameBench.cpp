// Whole frames through the software rasteriser and the display copy, at one, two, four and
// eight threads: (a) the health-and-safety frame, (b) the 1,000-packet world frame of the layered
// renderer's bench, (c) a black frame (the copy alone). Each frame is issued once through the GX
// calls and the processor; a recording back end keeps every draw and every pixel-register write
// with the register state it saw, and the timed loop replays them (bench/GxFrameReplay.h).
// The game's own frames, the front end's root movie and the demo level, are in
// bench/GxGameFrameBench.cpp (each needs a process of its own).

#include <benchmark/benchmark.h>

#include <vector>

#include "bench/GxFrameReplay.h"
#include "bench/WorldFrame.h"
#include "platform/gx/GX.h"
#include "platform/gx/GXHost.h"
#include "platform/gx/Texels.h"
#include "platform/gx/tests/WarningScreenFrame.h"
#include "platform/os/OS.h"

namespace {

namespace gx = platform::gx;

using Recorder = gxreplay::FrameRecorder;

uint8_t* Xfb() {
    static uint8_t* xfb = static_cast<uint8_t*>(OSAllocFromMEM1ArenaLo(640 * 480 * 2, 32));
    return xfb;
}

// The display copy as the boot code sets it up for the 480-line mode.
void DisplayCopySetUp() {
    const GXRenderModeObj& mode = GXNtsc480IntDf;
    GXSetDispCopySrc(0, 0, mode.fbWidth, mode.efbHeight);
    GXSetDispCopyDst(mode.fbWidth, mode.xfbHeight);
    GXSetDispCopyYScale(GXGetYScaleFactor(mode.efbHeight, mode.xfbHeight));
    GXSetDispCopyGamma(GX_GM_1_0);
    GXSetCopyFilter(mode.aa, mode.sample_pattern, GX_TRUE, mode.vfilter);
    GXSetCopyClear(GXColor{0, 0, 0, 0}, 0xFFFFFF);
}

void RecordWarningFrame(Recorder& r) {
    static void* fifo = OSAllocFromMEM1ArenaLo(256 * 1024, 32);
    static uint8_t* texels = static_cast<uint8_t*>(OSAllocFromMEM1ArenaLo(gx::TextureSize(GX_TF_RGBA8, 64, 64), 32));
    std::vector<uint32_t> px(64 * 64);
    for (uint32_t i = 0; i < px.size(); ++i) px[i] = gx::PackRgba(i % 64 * 4, i / 64 * 4, (i * 7) & 255, 200);
    gx::EncodeTexture(GX_TF_RGBA8, px, 64, 64, std::span<uint8_t>(texels, gx::TextureSize(GX_TF_RGBA8, 64, 64)));
    gx::SetBackend(&r);
    GXInit(fifo, 256 * 1024);
    GXDrawDone();
    r.Clear();
    GXTexObj tex;
    GXInitTexObj(&tex, texels, 64, 64, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_FALSE);
    GXInitTexObjLOD(&tex, GX_LINEAR, GX_LINEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&tex, GX_TEXMAP0);
    GXLoadTexObj(&tex, GX_TEXMAP1);
    DisplayCopySetUp();
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    GXSetViewport(0, 0, 640, 480, 0, 1);
    GXSetScissor(0, 0, 640, 480);
    gxtest::LoadWarningView();
    gxtest::WarningFrame frame;
    frame.homeOn = true;
    gxtest::DrawWarningQuads(frame);
    GXCopyDisp(Xfb(), GX_TRUE);
    GXDrawDone();
    gx::SetBackend(nullptr);
}

void RecordBlackFrame(Recorder& r) {
    static void* fifo = OSAllocFromMEM1ArenaLo(64 * 1024, 32);
    gx::SetBackend(&r);
    GXInit(fifo, 64 * 1024);
    GXDrawDone();
    r.Clear();
    DisplayCopySetUp();
    GXCopyDisp(Xfb(), GX_TRUE);
    GXDrawDone();
    gx::SetBackend(nullptr);
}

void RecordWorldFrame(Recorder& r) {
    if (!worldframe::StartGraphics(&r) || !worldframe::LayerMemory::InitBuffer(worldframe::kLayerBufferBytes)) return;
    static worldframe::FrameMesh mesh;  // its buffers are read again at every replay
    if (!mesh.descriptor && !mesh.Make()) return;
    Vyk::Render::ViewCamera& cam = worldframe::GfxMan->mCameras[Vyk::Render::CAMERAIDX_GAMEVIEWPORT1];
    cam.SetLookAt({0, 0, -1, 1}, {0, 0, 0, 1}, {0, 1, 0, 0});
    cam.SetPerspectiveMatrixRadians(1.5707964f, 1.0f, 100.0f, 4.0f / 3.0f);
    static worldframe::DeferredMan renderer;
    renderer.Init();
    GXDrawDone();
    r.Clear();
    std::vector<int32_t> keys(worldframe::kPackets);
    for (uint32_t i = 0; i < keys.size(); ++i) keys[i] = int32_t(i * 2654435761u);
    worldframe::Draw(renderer, mesh, keys);
    DisplayCopySetUp();
    GXCopyDisp(Xfb(), GX_TRUE);
    GXDrawDone();
    gx::SetBackend(nullptr);
}

// All three recorded at the first call, the world frame last: the graphics manager it starts
// keeps the processor's FIFO.
const Recorder& Frame(int which) {
    static Recorder frames[3];
    static bool recorded = [] {
        RecordBlackFrame(frames[2]);
        RecordWarningFrame(frames[0]);
        RecordWorldFrame(frames[1]);
        return true;
    }();
    (void)recorded;
    return frames[which];
}

void BM_GxFrame(benchmark::State& state) { gxreplay::TimeFrame(state, Frame(int(state.range(0)))); }
BENCHMARK(BM_GxFrame)->Arg(0)->Arg(1)->Arg(2)->ArgName("health_and_safety0_world1_black2")->Unit(benchmark::kMillisecond);

}  // namespace
