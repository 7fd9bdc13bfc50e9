#pragma once
// GX brought up with the software rasteriser as its back end, and helpers for scenes that tests
// draw in the top-left corner of the frame buffer and compare with golden pictures.
//
// Golden pictures live in platform/gx/tests/golden/ (see tests/support/Golden.h).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gx/GX.h"
#include "platform/gx/GXHost.h"
#include "platform/gx/GpRaster.h"
#include "platform/gx/Texels.h"
#include "platform/gx/tests/GxFixture.h"
#include "tests/support/Golden.h"
#include "tools/tpl/TplWriter.h"

namespace rastertest {

using corvalo::tools::tpl::Image;

inline uint8_t R(uint32_t p) { return uint8_t(p >> 24); }
inline uint8_t G(uint32_t p) { return uint8_t(p >> 16); }
inline uint8_t B(uint32_t p) { return uint8_t(p >> 8); }
inline uint8_t A(uint32_t p) { return uint8_t(p); }

class RasterTest : public testing::Test {
protected:
    void SetUp() override {
        static void* fifo = gxtest::ConsoleAlloc(gxtest::kFifoSize);
        platform::gx::SetBackend(&raster);
        GXInit(fifo, gxtest::kFifoSize);
        GXDrawDone();
    }
    void TearDown() override {
        GXDrawDone();
        platform::gx::SetBackend(nullptr);
    }

public:
    // Fills the frame buffer and its depth directly (the processor is idle between draws).
    static void Fill(uint32_t color, uint32_t depth = 0xFFFFFF) {
        GXDrawDone();
        std::fill(platform::gx::EfbColor().begin(), platform::gx::EfbColor().end(), color);
        std::fill(platform::gx::EfbDepth().begin(), platform::gx::EfbDepth().end(), depth);
    }

    static uint32_t Pixel(uint32_t x, uint32_t y) {
        GXDrawDone();
        return platform::gx::EfbColor()[size_t(y) * platform::gx::kEfbWidth + x];
    }

    // Screen coordinates of a w x h area at (x, y): x right, y down, z from 0 (near) to -1 (far).
    static void Ortho(float x, float y, float w, float h) {
        GXSetViewport(x, y, w, h, 0, 1);
        GXSetScissor(uint32_t(x), uint32_t(y), uint32_t(w), uint32_t(h));
        float m[4][4] = {{2 / w, 0, 0, -1}, {0, -2 / h, 0, 1}, {0, 0, -1, -1}, {0, 0, 0, 1}};
        GXSetProjection(m, GX_ORTHOGRAPHIC);
        float id[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
        GXLoadPosMtxImm(id, GX_PNMTX0);
        GXSetCurrentMtx(GX_PNMTX0);
    }

    // Vertex format 0: position (x, y, z) and colour 0; format 1: position and texture coordinate 0.
    static void Formats() {
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
        GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    }

    // A screen-aligned rectangle with one colour per corner (top-left, top-right, bottom-right,
    // bottom-left) and texture coordinates 0..s, 0..t.
    static void Rect(float x0, float y0, float x1, float y1, float z, const GXColor c[4], float s = 1, float t = 1) {
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        GXPosition3f32(x0, y0, z), GXColor4u8(c[0].r, c[0].g, c[0].b, c[0].a), GXTexCoord2f32(0, 0);
        GXPosition3f32(x1, y0, z), GXColor4u8(c[1].r, c[1].g, c[1].b, c[1].a), GXTexCoord2f32(s, 0);
        GXPosition3f32(x1, y1, z), GXColor4u8(c[2].r, c[2].g, c[2].b, c[2].a), GXTexCoord2f32(s, t);
        GXPosition3f32(x0, y1, z), GXColor4u8(c[3].r, c[3].g, c[3].b, c[3].a), GXTexCoord2f32(0, t);
        GXEnd();
    }
    static void Rect(float x0, float y0, float x1, float y1, float z, GXColor c, float s = 1, float t = 1) {
        GXColor cs[4] = {c, c, c, c};
        Rect(x0, y0, x1, y1, z, cs, s, t);
    }

    // Vertex colour straight through one stage, one colour channel, no texture.
    static void FlatColor() {
        GXSetNumChans(1);
        GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
        GXSetNumTexGens(1);
        GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
        GXSetNumTevStages(1);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    }

    static Image Capture(uint32_t w, uint32_t h, uint32_t x0 = 0, uint32_t y0 = 0, uint32_t step = 1) {
        GXDrawDone();
        Image img;
        img.width = w / step, img.height = h / step;
        for (uint32_t y = 0; y < img.height; ++y)
            for (uint32_t x = 0; x < img.width; ++x) {
                uint32_t p = platform::gx::EfbColor()[size_t(y0 + y * step) * platform::gx::kEfbWidth + x0 + x * step];
                img.rgba.push_back(p | 0xFF);  // pictures are looked at opaque
            }
        return img;
    }

    static void ExpectGolden(const std::string& name, const Image& img, int tolerance) {
        corvalo::test::ExpectGolden(CORVALO_GX_GOLDEN_DIR, name, img, tolerance);
    }

protected:
    platform::gx::GpRasteriser raster;
};

// Console memory for a texture of the given bytes, 32-byte aligned; it lives as long as the binary.
inline uint8_t* TextureMemory(uint32_t size) { return static_cast<uint8_t*>(gxtest::ConsoleAlloc((size + 31) & ~31u)); }

}  // namespace rastertest
