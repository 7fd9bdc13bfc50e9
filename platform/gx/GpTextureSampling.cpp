#include "platform/gx/GpTextureSampling.h"

#include <algorithm>

#include "platform/gx/GX.h"

namespace platform::gx::raster {

namespace {

// Texel numbers wrapped into a level, n at once; `add` is added first (the bilinear neighbour).
void WrapRun(const int32_t* in, int32_t add, int n, int size, uint32_t mode, int32_t* out) {
    if (mode == GX_REPEAT && (size & (size - 1)) == 0) {
        for (int j = 0; j < n; ++j) out[j] = (in[j] + add) & (size - 1);
    } else if (mode == GX_CLAMP || mode > GX_MIRROR) {
        for (int j = 0; j < n; ++j) {
            int32_t v = in[j] + add;
            out[j] = v < 0 ? 0 : v >= size ? size - 1 : v;
        }
    } else {
        for (int j = 0; j < n; ++j) out[j] = WrapCoord(in[j] + add, size, mode);
    }
}

uint32_t SampleLevel(const MapSetup& m, int level, bool linear, float s, float t) {
    LevelView l = ViewOf(m, level);
    return linear ? SampleBilinear(l, s, t) : SampleNearest(l, s, t);
}

}  // namespace

LevelChoice ChooseLevels(const MapSetup& m, float lod) {
    lod += m.lodBias;
    bool magnified = lod <= 0.0f;
    if (magnified) return {0, -1, m.magLinear, 0};
    bool linear = m.minFilter == GX_LINEAR || m.minFilter == GX_LIN_MIP_NEAR || m.minFilter == GX_LIN_MIP_LIN;
    if (!m.mip || m.minFilter <= GX_LINEAR || m.tex->levels.size() == 1) return {0, -1, linear, 0};
    int last = int(m.tex->levels.size()) - 1;
    lod = std::clamp(lod, m.minLod, std::min(m.maxLod, float(last)));
    if (m.minFilter == GX_NEAR_MIP_NEAR || m.minFilter == GX_LIN_MIP_NEAR)
        return {std::clamp(int(lod + 0.5f), 0, last), -1, linear, 0};
    int l0 = std::clamp(int(lod), 0, last), l1 = std::min(l0 + 1, last);
    return {l0, l1, linear, int((lod - float(l0)) * 256.0f)};
}

uint32_t MixLevels(uint32_t a, uint32_t b, int32_t weight) {
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        int v = (int((a >> sh) & 255) * (256 - weight) + int((b >> sh) & 255) * weight + 128) >> 8;
        out |= uint32_t(std::clamp(v, 0, 255)) << sh;
    }
    return out;
}

// Samples with the level of detail given as log2 of texels per pixel.
uint32_t Sample(const MapSetup& m, float s, float t, float lod) {
    if (!m.tex || !m.tex->valid) return 0;
    LevelChoice c = ChooseLevels(m, lod);
    uint32_t a = SampleLevel(m, c.level, c.linear, s, t);
    return c.next < 0 ? a : MixLevels(a, SampleLevel(m, c.next, c.linear, s, t), c.weight);
}

// SampleNearest or SampleBilinear over n coordinates, in steps simple enough to run several
// pixels at a time: texel positions and weights, wrapping, then the reads and the filter.
void LookupRun(const LevelView& l, bool linear, const float* s, const float* t, int n, uint32_t* out) {
    float u[kRun], v[kRun];
    const float fw = float(l.w), fh = float(l.h), half = linear ? 0.5f : 0.0f;
    for (int j = 0; j < n; ++j) u[j] = s[j] * fw - half, v[j] = t[j] * fh - half;
    // FloorToInt without its saturation, unless some coordinate needs it.
    int inside = 1;
    for (int j = 0; j < n; ++j) inside &= int(u[j] > -2.0e9f) & int(u[j] < 2.0e9f) & int(v[j] > -2.0e9f) & int(v[j] < 2.0e9f);
    if (!inside) {
        for (int j = 0; j < n; ++j) out[j] = linear ? SampleBilinear(l, s[j], t[j]) : SampleNearest(l, s[j], t[j]);
        return;
    }
    int32_t x[kRun] = {}, y[kRun] = {};  // zeroed: the compiler cannot tell that reads stay below n
    for (int j = 0; j < n; ++j) {
        int32_t xi = int32_t(u[j]), yi = int32_t(v[j]);
        x[j] = xi - int32_t(float(xi) > u[j]);
        y[j] = yi - int32_t(float(yi) > v[j]);
    }
    int32_t x0[kRun], y0[kRun];
    WrapRun(x, 0, n, l.w, l.wrapS, x0);
    WrapRun(y, 0, n, l.h, l.wrapT, y0);
    if (!linear) {
        for (int j = 0; j < n; ++j) out[j] = l.texels[size_t(y0[j]) * l.w + x0[j]];
        return;
    }
    int32_t wu[kRun], wv[kRun], x1[kRun], y1[kRun];
    for (int j = 0; j < n; ++j) {
        wu[j] = int32_t((u[j] - float(x[j])) * 256.0f);
        wv[j] = int32_t((v[j] - float(y[j])) * 256.0f);
    }
    WrapRun(x, 1, n, l.w, l.wrapS, x1);
    WrapRun(y, 1, n, l.h, l.wrapT, y1);
    for (int j = 0; j < n; ++j) {
        const uint32_t* row0 = l.texels + size_t(y0[j]) * l.w;
        const uint32_t* row1 = l.texels + size_t(y1[j]) * l.w;
        out[j] = Bilerp(row0[x0[j]], row0[x1[j]], row1[x0[j]], row1[x1[j]], wu[j], wv[j]);
    }
}

}  // namespace platform::gx::raster
