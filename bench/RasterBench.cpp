// The software rasteriser's speed: full-screen fill rate of textured triangles through two
// texture-environment stages, one frame of the health-and-safety screen, and the processor's
// serial part of a lit mesh of small triangles (transform, lighting, set-up and queueing).
//
// The frame is issued once through the GX calls and the processor; a capturing back end keeps
// each draw with the register state it saw, and the timed loop hands those draws to the
// rasteriser on the benchmark's own thread, so the figures are the rasteriser's alone.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "platform/gx/GX.h"
#include "platform/gx/GXHost.h"
#include "platform/gx/GpRaster.h"
#include "platform/gx/GpWorkers.h"
#include "platform/gx/Texels.h"
#include "platform/gx/tests/WarningScreenFrame.h"
#include "platform/os/OS.h"

namespace {

constexpr uint32_t kFifoSize = 256 * 1024;

class Capture final : public platform::gx::IGpBackend {
public:
    struct Draw {
        platform::gx::GpState state;
        uint8_t primitive, fmt;
        uint16_t count;
        std::vector<uint8_t> vertices;
    };
    void OnCp(uint8_t, uint32_t, const platform::gx::GpState&) override {}
    void OnXf(uint16_t, std::span<const uint32_t>, const platform::gx::GpState&) override {}
    void OnBp(uint8_t, uint32_t, const platform::gx::GpState&) override {}
    void OnCallList(uint32_t) override {}
    void OnInvalidateVtxCache() override {}
    void OnDraw(uint8_t primitive, uint8_t fmt, uint16_t count, std::span<const uint8_t> vertices,
                const platform::gx::GpState& state) override {
        draws.push_back({state, primitive, fmt, count, std::vector<uint8_t>(vertices.begin(), vertices.end())});
    }
    void OnError(const char*, uint32_t) override {}

    void Replay(platform::gx::GpRasteriser& raster) const {
        for (const Draw& d : draws) raster.OnDraw(d.primitive, d.fmt, d.count, d.vertices, d.state);
    }

    std::vector<Draw> draws;
};

struct Setup {
    Capture capture;
    platform::gx::GpRasteriser raster;
    GXTexObj tex;
    Setup() {
        static void* fifo = OSAllocFromMEM1ArenaLo(kFifoSize, 32);
        static uint8_t* texels = static_cast<uint8_t*>(OSAllocFromMEM1ArenaLo(platform::gx::TextureSize(GX_TF_RGBA8, 64, 64), 32));
        std::vector<uint32_t> px(64 * 64);
        for (uint32_t i = 0; i < px.size(); ++i) px[i] = platform::gx::PackRgba(i % 64 * 4, i / 64 * 4, (i * 7) & 255, 200);
        platform::gx::EncodeTexture(GX_TF_RGBA8, px, 64, 64, std::span<uint8_t>(texels, platform::gx::TextureSize(GX_TF_RGBA8, 64, 64)));
        platform::gx::SetBackend(&capture);
        GXInit(fifo, kFifoSize);
        GXInitTexObj(&tex, texels, 64, 64, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_FALSE);
        GXInitTexObjLOD(&tex, GX_LINEAR, GX_LINEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
        GXLoadTexObj(&tex, GX_TEXMAP0);
    }
    ~Setup() {
        GXDrawDone();
        platform::gx::SetBackend(nullptr);
    }
};

void Ortho(float w, float h) {
    GXSetViewport(0, 0, w, h, 0, 1);
    GXSetScissor(0, 0, uint32_t(w), uint32_t(h));
    float m[4][4] = {{2 / w, 0, 0, -1}, {0, -2 / h, 0, 1}, {0, 0, -1, -1}, {0, 0, 0, 1}};
    GXSetProjection(m, GX_ORTHOGRAPHIC);
    float id[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    GXLoadPosMtxImm(id, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
}

// Full-screen quads (two triangles each) of a bilinear RGBA8 texture modulated by the vertex
// colour in a second stage, alpha blended, depth tested.
void BM_TexturedTwoStageFillRate(benchmark::State& state) {
    Setup s;
    Ortho(640, 480);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetNumTevStages(2);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
    GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE1, GX_MODULATE);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
    GXSetCullMode(GX_CULL_NONE);
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 6);
    auto v = [](float x, float y, float s, float t) {
        GXPosition3f32(x, y, -0.5f), GXColor4u8(255, 200, 150, 255), GXTexCoord2f32(s, t);
    };
    v(0, 0, 0, 0), v(640, 0, 4, 0), v(640, 480, 4, 3);
    v(0, 0, 0, 0), v(640, 480, 4, 3), v(0, 480, 0, 3);
    GXEnd();
    GXDrawDone();
    uint64_t before = s.raster.PixelsWritten();
    for (auto _ : state) {
        s.capture.Replay(s.raster);
        s.raster.Finish();
    }
    state.SetItemsProcessed(int64_t(s.raster.PixelsWritten() - before));
    state.counters["pixels/s"] = benchmark::Counter(double(s.raster.PixelsWritten() - before), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TexturedTwoStageFillRate)->Unit(benchmark::kMillisecond)->UseRealTime();  // workers shade besides the timed thread

// One frame of the health-and-safety screen: a 608 x 456 textured quad, one stage, alpha blended,
// orthographic, and the home icon's quad.
void BM_HealthAndSafetyFrame(benchmark::State& state) {
    Setup s;
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    GXSetViewport(0, 0, 640, 480, 0, 1);
    GXSetScissor(0, 0, 640, 480);
    gxtest::LoadWarningView();
    GXLoadTexObj(&s.tex, GX_TEXMAP1);
    gxtest::WarningFrame frame;
    frame.homeOn = true;
    gxtest::DrawWarningQuads(frame);
    GXDrawDone();
    for (auto _ : state) {
        s.capture.Replay(s.raster);
        s.raster.Finish();
    }
}
BENCHMARK(BM_HealthAndSafetyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// A 64 x 64 grid of quads (16,384 vertices) bent into a dome about 100 pixels across, seen in
// perspective: each vertex lit in two colour channels (a diffuse point light with
// distance attenuation, and a spot light) and given one texture coordinate through a matrix; the
// triangles cover a few pixels each, so the draw's own work outweighs their shading. One thread,
// so all of it is the processor's: `ns_per_vertex` is what a vertex costs the serial path.
void BM_LitMeshDraw(benchmark::State& state) {
    constexpr int kGrid = 64;
    platform::gx::SetRasterThreads(1);
    {
        Setup s;
        GXSetViewport(0, 0, 640, 480, 0, 1);
        GXSetScissor(0, 0, 640, 480);
        const float n = 1, f = 100, cot = 1 / std::tan(0.5f);
        float proj[4][4] = {{cot * 0.75f, 0, 0, 0}, {0, cot, 0, 0}, {0, 0, -n / (f - n), -f * n / (f - n)}, {0, 0, -1, 0}};
        GXSetProjection(proj, GX_PERSPECTIVE);
        float mv[3][4] = {{1, 0, 0, 0}, {0, 0.8f, -0.6f, 0}, {0, 0.6f, 0.8f, -36}};
        GXLoadPosMtxImm(mv, GX_PNMTX0);
        GXLoadNrmMtxImm(mv, GX_PNMTX0);
        GXSetCurrentMtx(GX_PNMTX0);
        float texMtx[3][4] = {{0.25f, 0, 0, 0.5f}, {0, 0.25f, 0, 0.5f}, {0, 0, 1, 0}};
        GXLoadTexMtxImm(texMtx, GX_TEXMTX0, GX_MTX2x4);
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
        GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
        GXLightObj light;
        GXInitLightPos(&light, 4, 6, -4);
        GXInitLightColor(&light, GXColor{255, 240, 220, 255});
        GXInitLightAttn(&light, 1, 0, 0, 1, 0.01f, 0.001f);
        GXLoadLightObjImm(&light, GX_LIGHT0);
        GXInitLightPos(&light, 0, 0, 0);
        GXInitLightDir(&light, 0, 0, -1);
        GXInitLightColor(&light, GXColor{120, 160, 255, 255});
        GXInitLightAttn(&light, -9, 10, 0, 1, 0.05f, 0);
        GXLoadLightObjImm(&light, GX_LIGHT1);
        GXSetNumChans(2);
        GXSetChanCtrl(GX_COLOR0A0, GX_TRUE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0, GX_DF_CLAMP, GX_AF_SPOT);
        GXSetChanCtrl(GX_COLOR1A1, GX_TRUE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT1, GX_DF_CLAMP, GX_AF_SPOT);
        GXSetChanAmbColor(GX_COLOR0A0, GXColor{24, 24, 32, 255});
        GXSetChanMatColor(GX_COLOR0A0, GXColor{230, 180, 120, 255});
        GXSetChanAmbColor(GX_COLOR1A1, GXColor{0, 0, 0, 0});
        GXSetChanMatColor(GX_COLOR1A1, GXColor{255, 255, 255, 255});
        GXSetNumTexGens(1);
        GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0);
        GXSetNumTevStages(2);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
        GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR1A1);
        GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_RASC, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
        GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
        GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
        GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
        GXSetCullMode(GX_CULL_BACK);
        GXBegin(GX_QUADS, GX_VTXFMT0, uint16_t(kGrid * kGrid * 4));
        auto vertex = [](int i, int j) {
            const float u = float(i) / kGrid * 2 - 1, w = float(j) / kGrid * 2 - 1;
            const float h = 1.5f * (1 - 0.5f * (u * u + w * w));
            const float nx = 1.5f * u, nz = 1.5f * w, len = std::sqrt(nx * nx + 1 + nz * nz);
            GXPosition3f32(4 * u, h, 4 * w);
            GXNormal3f32(nx / len, 1 / len, nz / len);
            GXTexCoord2f32(float(i), float(j));
        };
        for (int j = 0; j < kGrid; ++j)
            for (int i = 0; i < kGrid; ++i) vertex(i, j), vertex(i + 1, j), vertex(i + 1, j + 1), vertex(i, j + 1);
        GXEnd();
        GXDrawDone();
        const uint64_t before = s.raster.PixelsWritten();
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state) {
            s.capture.Replay(s.raster);
            s.raster.Finish();
        }
        const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        state.counters["ns_per_vertex"] = ns / (double(state.iterations()) * kGrid * kGrid * 4);
        state.counters["pixels_a_draw"] = double(s.raster.PixelsWritten() - before) / double(state.iterations());
    }
    platform::gx::SetRasterThreads(0);
}
BENCHMARK(BM_LitMeshDraw)->Unit(benchmark::kMillisecond);
