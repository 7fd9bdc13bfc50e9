// The screenshot manager's two phases against one frame on the rasteriser: the grab phase (the
// 640 x 480 frame buffer copied halved into the 320 x 240 grab, the processor waited for, the
// picture encoded to DXT1) and the resize phase (the picture drawn as a 96 x 72 quad, grabbed and
// encoded), in milliseconds per phase; the PSNR of each DXT1 picture against what was grabbed is
// printed as a counter. The frame is the renderer's grab golden drawn over the whole screen.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/WorldFrame.h"
#include "code/screenshot/ScreenshotManager.h"
#include "platform/gx/GpRaster.h"
#include "platform/gx/Texels.h"
#include "platform/os/OSCache.h"
#include "renderengine_base/Resources.h"
#include "tests/support/Psnr.h"
#include "tools/tpl/TplWriter.h"
#include "vykrender/GraphicsMan.h"
#include "vykrender/RenderUtil.h"
#include "vykrender/ScreenGrab.h"
#include "vykrender/ScreenUtil.h"

namespace {

using Vyk::Render::GfxMan;
using Vyk::Screenshot::ScreenshotManager;

struct Done : Vyk::Screenshot::ScreenshotManager_JobDoneCallback {
    int calls = 0;
    void OnComplete() override { ++calls; }
};

struct Bench {
    platform::gx::GpRasteriser raster;  // the processor's own frame buffer
    Vyk::Render::ScreenGrab half, small;
    renderengine::Texture* frame = nullptr;
    zt::Resource frameBlock;
    bool ready = false;

    Bench() {
        if (!worldframe::StartGraphics(&raster)) return;
        if (!half.Init(320, 240, renderengine::PIXELFORMAT_RGBA8, nullptr, false) ||
            !small.Init(96, 72, renderengine::PIXELFORMAT_RGBA8, nullptr, false))
            return;
        corvalo::tools::tpl::Image image;
        std::string error;
        if (!corvalo::tools::tpl::ReadPng(CORVALO_WORLD_PNG, image, error)) return;
        const uint32_t w = image.width / 8 * 8, h = image.height / 8 * 8;
        if (!Vyk::RenderUtil::CreateTexture(&frame, &frameBlock, w, h, renderengine::PIXELFORMAT_RGBA8, false)) return;
        std::vector<uint32_t> rgba(size_t(w) * h);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) rgba[size_t(y) * w + x] = image.rgba[size_t(y) * image.width + x] | 0xFFu;
        const uint32_t bytes = platform::gx::TextureSize(GX_TF_RGBA8, w, h);
        if (!platform::gx::EncodeTexture(GX_TF_RGBA8, rgba, w, h, {frame->GetPixelData(), bytes})) return;
        DCFlushRange(frame->GetPixelData(), bytes);
        ready = true;
    }
    // The frame over the whole screen, as the game's layers would leave it.
    void Paint() const {
        const Vyk::Render::Matrix44 identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
        Vyk::RenderUtil::RenderScreenSpaceQuad(0, 0, GfxMan->IsWideScreen() ? 854.0f : 640.0f, 480, *frame, GX_CLAMP,
                                               {1, 1, 1, 1}, identity, identity);
        GXDrawDone();
    }
};

Bench& TheBench() {
    static Bench bench;
    return bench;
}

// PSNR of a CMPR texture against the RGBA8 texture it was encoded from, in dB.
double Psnr(const renderengine::Texture* compressed, const renderengine::Texture* source) {
    if (!compressed || !source) return 0.0;
    const uint32_t w = source->m_width, h = source->m_height;
    std::vector<uint32_t> a(size_t(w) * h), b(size_t(w) * h);
    platform::gx::DecodeTexture(GX_TF_CMPR, {compressed->GetPixelData(), platform::gx::TextureSize(GX_TF_CMPR, w, h)}, w, h, {}, 0, a);
    platform::gx::DecodeTexture(GX_TF_RGBA8, {source->GetPixelData(), platform::gx::TextureSize(GX_TF_RGBA8, w, h)}, w, h, {}, 0, b);
    return corvalo::test::Psnr(a, b);
}

void BM_GrabPhase(benchmark::State& state) {
    Bench& bench = TheBench();
    if (!bench.ready) {
        state.SkipWithError("no graphics or no frame picture");
        return;
    }
    ScreenshotManager manager;
    Done done;
    for (auto _ : state) {
        state.PauseTiming();
        bench.Paint();
        manager.AskForScreenshot(false, &done);
        state.ResumeTiming();
        manager.UpdateScreenshot_GrabPhase(&bench.half);
    }
    state.counters["psnr_db"] = Psnr(manager.mCompressedScreenshot, bench.half.GetTexture());
    state.counters["done"] = done.calls;
}
BENCHMARK(BM_GrabPhase)->Unit(benchmark::kMillisecond);

void BM_ResizePhase(benchmark::State& state) {
    Bench& bench = TheBench();
    if (!bench.ready) {
        state.SkipWithError("no graphics or no frame picture");
        return;
    }
    ScreenshotManager manager;
    Done done;
    bench.Paint();
    manager.AskForScreenshot(true, &done);
    manager.UpdateScreenshot_GrabPhase(&bench.half);
    for (auto _ : state) {
        state.PauseTiming();
        manager.mbIsWaitingForThumbnail = true;  // the thumbnail due again, of the same picture
        state.ResumeTiming();
        manager.UpdateScreenshot_ResizePhase(&bench.half, &bench.small);
    }
    state.counters["psnr_db"] = Psnr(manager.mCompressedThumbnail, bench.small.GetTexture());
}
BENCHMARK(BM_ResizePhase)->Unit(benchmark::kMillisecond);

}  // namespace
