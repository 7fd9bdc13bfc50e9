// Culling, clipping against the view volume, and the projection of clipped triangles to the screen.

#include "platform/gx/GpRaster.h"

#include <bit>

#include "platform/gx/GpDrawSetup.h"
#include "platform/gx/GpRegisters.h"
#include "platform/gx/GX.h"

namespace platform::gx {

namespace {

using Vertex = GpRasteriser::Vertex;

Vertex LerpVertex(const Vertex& a, const Vertex& b, float t) {
    Vertex r;
    const float* pa = &a.clip[0];
    const float* pb = &b.clip[0];
    float* pr = &r.clip[0];
    constexpr size_t kFloats = sizeof(Vertex) / sizeof(float);
    for (size_t i = 0; i < kFloats; ++i) pr[i] = pa[i] + (pb[i] - pa[i]) * t;
    return r;
}

// Signed distances to the clip volume's planes: -w <= x, y <= w and -w <= z <= 0.
float PlaneDistance(const Vertex& v, int plane) {
    const float* c = v.clip;
    switch (plane) {
    case 0: return c[3] + c[0];
    case 1: return c[3] - c[0];
    case 2: return c[3] + c[1];
    case 3: return c[3] - c[1];
    case 4: return c[3] + c[2];
    default: return -c[2];
    }
}

}  // namespace

void GpRasteriser::ClipAndDraw(const Vertex& a, const Vertex& b, const Vertex& c, const GpState& state, bool cull) {
    // Culling looks at the unclipped triangle's winding in screen space.
    if (cull) {
        uint32_t mode = bp::kGenCull.Get(state.bp[bp::kGenMode]);
        if (mode == GX_CULL_ALL) return;
        if (mode != GX_CULL_NONE && a.clip[3] > 0 && b.clip[3] > 0 && c.clip[3] > 0) {
            float ys = std::bit_cast<float>(state.Xf(xf::kViewport + 1)) < 0 ? -1.0f : 1.0f;
            float ax = a.clip[0] / a.clip[3], ay = ys * a.clip[1] / a.clip[3];
            float bx = b.clip[0] / b.clip[3], by = ys * b.clip[1] / b.clip[3];
            float cx = c.clip[0] / c.clip[3], cy = ys * c.clip[1] / c.clip[3];
            // Positive: clockwise on screen (y down), which is the front.
            float area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
            bool front = area > 0;
            if ((mode == GX_CULL_FRONT && front) || (mode == GX_CULL_BACK && !front)) return;
        }
    }
    // Clip in homogeneous space (Sutherland-Hodgman) against the volume; x and y get a wide guard
    // band, since the scissor does the rest exactly.
    Vertex poly[2][16];
    int count = 3;
    poly[0][0] = a, poly[0][1] = b, poly[0][2] = c;
    int cur = 0;
    bool inside = true;
    for (int k = 0; k < 3 && inside; ++k)
        for (int p = 0; p < 6; ++p) inside = inside && PlaneDistance(poly[0][k], p) >= 0;
    if (!inside) {
        for (int p = 0; p < 6 && count > 0; ++p) {
            int next = 0;
            for (int i = 0; i < count; ++i) {
                const Vertex& u = poly[cur][i];
                const Vertex& w = poly[cur][(i + 1) % count];
                float du = PlaneDistance(u, p), dw = PlaneDistance(w, p);
                if (du >= 0 && next < 16) poly[cur ^ 1][next++] = u;
                if ((du >= 0) != (dw >= 0) && next < 16) poly[cur ^ 1][next++] = LerpVertex(u, w, du / (du - dw));
            }
            cur ^= 1;
            count = next;
        }
    }
    for (int i = 1; i + 1 < count; ++i) DrawTriangle(poly[cur][0], poly[cur][i], poly[cur][i + 1], state, false);
}

void GpRasteriser::DrawTriangle(const Vertex& a, const Vertex& b, const Vertex& c, const GpState& state, bool) {
    const Vertex* v[3] = {&a, &b, &c};
    float vp[6];
    for (int i = 0; i < 6; ++i) vp[i] = std::bit_cast<float>(state.Xf(uint16_t(xf::kViewport + i)));
    float sx[3], sy[3], sz[3], invW[3];
    for (int i = 0; i < 3; ++i) {
        float w = v[i]->clip[3];
        if (!(w > 0)) return;
        invW[i] = 1.0f / w;
        sx[i] = v[i]->clip[0] * invW[i] * vp[0] + vp[3] - kScreenOrigin;
        sy[i] = v[i]->clip[1] * invW[i] * vp[1] + vp[4] - kScreenOrigin;
        sz[i] = v[i]->clip[2] * invW[i] * vp[2] + vp[5];
    }
    RasteriseScreen(v, sx, sy, sz, invW, PipelineFor(state));
}

}  // namespace platform::gx
