#pragma once
// The graphics tests' fixtures: a started graphics manager over the GP recorder (or, for
// pictures, the rasteriser and the frame dump), with the rendering utilities initialised.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gx/GXHost.h"
#include "platform/gx/GpRaster.h"
#include "platform/gx/GpRecorder.h"
#include "platform/gx/Texels.h"
#include "platform/os/OSCache.h"
#include "platform/sc/SCHost.h"
#include "platform/vi/VI.h"
#include "platform/vi/VIHost.h"
#include "renderengine_base/tests/RenderFixture.h"
#include "tests/support/Golden.h"
#include "tests/support/TestPlatform.h"
#include "vykrender/GraphicsMan.h"
#include "vykrender/RenderUtil.h"

namespace vykrender_test {

// A texture's texels decoded to RGBA8, row by row.
inline std::vector<uint32_t> Pixels(const renderengine::Texture* t) {
    const uint32_t w = t->m_width, h = t->m_height, format = uint32_t(t->m_format) & 0xFF;
    std::vector<uint32_t> out(size_t(w) * h);
    EXPECT_TRUE(platform::gx::DecodeTexture(format, {t->GetPixelData(), platform::gx::TextureSize(format, w, h)}, w, h,
                                            {}, 0, out));
    return out;
}

// Writes a C8 texture's indices, `f(x, y)` for each texel, in the processor's 8 x 4 tiles.
template <class F> void PaintIndices(renderengine::Texture* t, F f) {
    const uint32_t w = t->m_width, h = t->m_height, tilesAcross = (w + 7) / 8;
    uint8_t* out = t->GetPixelData();
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) out[((y / 4) * tilesAcross + x / 8) * 32 + (y % 4) * 8 + x % 8] = f(x, y);
    DCFlushRange(out, platform::gx::TextureSize(uint32_t(t->m_format) & 0xFF, w, h));
}

using namespace Vyk::Render;

// GX is initialised once a process, so TEV state a test's layers leave (konstant selections,
// swap tables and swap choices, indirect stages) would reach the next test in the binary: put it
// back to the resting state GXInit leaves.
inline void RestoreTevState() {
    for (int stage = 0; stage < GX_MAX_TEVSTAGE; ++stage) {
        const GXTevStageID s = GXTevStageID(stage);
        GXSetTevKColorSel(s, GXTevKColorSel(0));
        GXSetTevKAlphaSel(s, GXTevKAlphaSel(0));
        GXSetTevSwapMode(s, GX_TEV_SWAP0, GX_TEV_SWAP0);
        GXSetTevDirect(s);
    }
    for (int t = 0; t < 4; ++t) GXSetTevSwapModeTable(GXTevSwapSel(t), GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
    GXSetNumIndStages(0);
    GXDrawDone();
}

inline void Configure(bool progressive, bool eu60, bool wide) {
    platform::sc::Settings s;
    s.progressive = progressive ? 1 : 0;
    s.euRgb60 = eu60 ? 1 : 0;
    s.aspectRatio = wide ? SC_ASPECT_RATIO_16x9 : SC_ASPECT_RATIO_4x3;
    platform::sc::Configure(s);
}

class GraphicsTest : public renderengine::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        platform::gx::SetBackend(Backend());
        Configure(false, false, Wide());
        VIInit();
        Vyk::RenderUtil::InitRenderUtil();
        tGraphicsManParameters params;
        params.missingTextureName = "missingtexture.Texture";
        ASSERT_TRUE(GraphicsManCreate(params));
        ASSERT_TRUE(GfxMan->Init());
        Log();
    }
    void TearDown() override {
        RestoreTevState();
        if (GfxMan) GfxMan->Purge();
        Vyk::RenderUtil::DeInitRenderUtil();
        platform::gx::SetBackend(nullptr);
        platform::sc::Configure(platform::sc::Settings{});
    }
    virtual bool Wide() const { return false; }
    virtual platform::gx::IGpBackend* Backend() { return &recorder; }
    std::vector<std::string> Log() {
        GXDrawDone();
        return recorder.Take();
    }
    static std::vector<std::string> Matching(const std::vector<std::string>& lines, const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& l : lines)
            if (l.find(prefix) != std::string::npos) out.push_back(l);
        return out;
    }
    static size_t Draws(const std::vector<std::string>& lines) {
        size_t n = 0;
        for (const std::string& l : lines) n += l.rfind("DRAW", 0) == 0;
        return n;
    }
    platform::gx::GpRecorder recorder;
};

// Pictures through EndFrame, VI and the PNG frame dump.
class GoldenGraphicsTest : public GraphicsTest {
protected:
    platform::gx::IGpBackend* Backend() override { return &raster; }
    // Shows the frame and returns the picture VI dumped of it. The processor finishes the frame
    // first: a slow frame on the rasteriser would otherwise miss the retraces waited for.
    corvalo::tools::tpl::Image Shown(const char* folderName) {
        GXDrawDone();
        const std::filesystem::path folder = corvalo::test::DiscPath() / folderName;
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(platform::vi::SetFrameDumpFolder(folder.string()));
        const uint32_t before = platform::vi::DumpedFrameCount();
        GfxMan->EndFrame();
        // The rasteriser may still be drawing when the retraces come (slow under sanitizers or
        // load): wait for the frame itself, bounded so a frame that never comes still fails.
        for (int i = 0; i < 600 && platform::vi::DumpedFrameCount() < before + 2; ++i) VIWaitForRetrace();
        const uint32_t frames = platform::vi::DumpedFrameCount();
        platform::vi::SetFrameDumpFolder("");
        corvalo::tools::tpl::Image shown;
        std::string error;
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06u.png", frames ? frames - 1 : 0);
        EXPECT_TRUE(corvalo::tools::tpl::ReadPng((folder / name).string(), shown, error)) << error;
        return shown;
    }
    platform::gx::GpRasteriser raster;
};

}  // namespace vykrender_test
