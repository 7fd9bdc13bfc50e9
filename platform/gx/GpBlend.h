#pragma once
// What becomes of the texture environment's result on its way into the frame buffer: fog, then
// blending (or a logic operation) with the pixel there and the frame buffer's quantisation.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/gx/GX.h"
#include "platform/gx/GpDrawSetup.h"

namespace platform::gx::raster {

inline int32_t Factor(uint32_t f, bool isSrc, const int32_t src[4], const int32_t dst[4], int comp) {
    switch (f) {
    case GX_BL_ZERO: return 0;
    case GX_BL_ONE: return 255;
    case GX_BL_SRCCLR: return isSrc ? dst[comp] : src[comp];       // the other side's colour
    case GX_BL_INVSRCCLR: return 255 - (isSrc ? dst[comp] : src[comp]);
    case GX_BL_SRCALPHA: return src[3];
    case GX_BL_INVSRCALPHA: return 255 - src[3];
    case GX_BL_DSTALPHA: return dst[3];
    default: return 255 - dst[3];
    }
}

inline uint32_t Logic(uint32_t op, uint32_t s, uint32_t d) {
    switch (op) {
    case GX_LO_CLEAR: return 0;
    case GX_LO_AND: return s & d;
    case GX_LO_REVAND: return s & ~d;
    case GX_LO_COPY: return s;
    case GX_LO_INVAND: return ~s & d;
    case GX_LO_NOOP: return d;
    case GX_LO_XOR: return s ^ d;
    case GX_LO_OR: return s | d;
    case GX_LO_NOR: return ~(s | d);
    case GX_LO_EQUIV: return ~(s ^ d);
    case GX_LO_INV: return ~d;
    case GX_LO_REVOR: return s | ~d;
    case GX_LO_INVCOPY: return ~s;
    case GX_LO_INVOR: return ~s | d;
    case GX_LO_NAND: return ~(s & d);
    default: return 0xFF;
    }
}

// Mixes the fog colour into the texture environment's result by the pixel's depth.
inline void ApplyFog(const FogSetup& fog, uint32_t z, int32_t src[4]) {
    float zs = float(z) / 16777215.0f;
    float t;
    if (fog.ortho) {
        t = fog.a * zs - fog.c;
    } else {
        float den = (1.0f - zs) + fog.bm1;  // (B - z), kept apart from 1 for precision near the far plane
        t = den > 0 ? fog.a / den - fog.c : 1.0f;
    }
    t = std::clamp(t, 0.0f, 1.0f);  // NaN stays NaN and counts as no fog below
    float f;
    switch (fog.function) {
    case 2: f = t; break;
    case 4: f = 1.0f - std::exp2(-8.0f * t); break;
    case 5: f = 1.0f - std::exp2(-8.0f * t * t); break;
    case 6: f = std::exp2(-8.0f * (1.0f - t)); break;
    default: f = std::exp2(-8.0f * (1.0f - t) * (1.0f - t)); break;
    }
    int32_t k = f > 0 ? int32_t(f * 256.0f + 0.5f) : 0;
    k = std::min(k, 256);
    for (int c = 0; c < 3; ++c) src[c] = (src[c] * (256 - k) + fog.color[c] * k + 128) >> 8;
}

// Blends the source over the destination and quantises to the frame buffer's format.
inline void BlendPixel(const DrawSetup& d, const int32_t src[4], const int32_t dst[4], int32_t out[4]) {
    if (d.blend && d.subtract) {
        for (int k = 0; k < 4; ++k) out[k] = Clamp255(dst[k] - src[k]);
    } else if (d.blend && !d.blendPerComponent) {
        int32_t fs = Factor(d.srcFactor, true, src, dst, 0), fd = Factor(d.dstFactor, false, src, dst, 0);
        for (int k = 0; k < 4; ++k) out[k] = Clamp255((src[k] * fs + dst[k] * fd + 127) / 255);
    } else if (d.blend) {
        for (int k = 0; k < 4; ++k) {
            int32_t fs = Factor(d.srcFactor, true, src, dst, k), fd = Factor(d.dstFactor, false, src, dst, k);
            out[k] = Clamp255((src[k] * fs + dst[k] * fd + 127) / 255);
        }
    } else if (d.logic) {
        for (int k = 0; k < 4; ++k) out[k] = int32_t(Logic(d.logicOp, uint32_t(src[k]), uint32_t(dst[k])) & 255);
    } else {
        std::copy(src, src + 4, out);
    }
    if (d.constAlpha) out[3] = int32_t(d.constAlphaValue);
    if (d.pixelFmt == GX_PF_RGBA6_Z24) {
        for (int k = 0; k < 4; ++k) out[k] = (out[k] >> 2) << 2 | (out[k] >> 6);
    } else if (d.pixelFmt == GX_PF_RGB565_Z16) {
        out[0] = (out[0] >> 3) << 3 | (out[0] >> 5);
        out[1] = (out[1] >> 2) << 2 | (out[1] >> 6);
        out[2] = (out[2] >> 3) << 3 | (out[2] >> 5);
    }
}

// Whether BlendRun8 does what BlendPixel does: no blending, or blend factors that are alphas or
// constants summing to at most 255, so that s f + d g + 127 stays below 2^16.
bool EightAtATime(const DrawSetup& d);
// BlendPixel and the frame-buffer write for eight pixels: `src` the four source components,
// `old` the pixels there; `out` receives what is to be written.
void BlendRun8(const DrawSetup& d, const int16_t* const src[4], const uint32_t* old, uint32_t* out);

}  // namespace platform::gx::raster
