// Matrices, projection, viewport and scissor, and projecting points as the transform unit does.

#include <algorithm>
#include <cmath>

#include "platform/gx/GXCommandWriter.h"

using namespace platform::gx;
using namespace platform::gx::calls;

namespace {

void WriteViewport() {
    CpuSide& s = S();
    const float* v = s.viewport;
    float range = 16777215.0f;
    float values[6] = {v[2] * 0.5f, -v[3] * 0.5f, (v[5] - v[4]) * range * s.zScale,
                       v[0] + v[2] * 0.5f + kScreenOrigin, v[1] + v[3] * 0.5f + kScreenOrigin,
                       v[5] * range * s.zScale + s.zOffset * range};
    XfFloats(xf::kViewport, values, 6);
}

void WriteProjection() {
    const float* p = S().projection;
    uint32_t words[7];
    for (int i = 0; i < 6; ++i) words[i] = std::bit_cast<uint32_t>(p[i + 1]);
    words[6] = uint32_t(p[0]);
    Xf(xf::kProjection, words, 7);
}

}  // namespace

void GXSetProjection(const float m[4][4], GXProjectionType type) {
    float* p = S().projection;
    p[0] = float(type);
    p[1] = m[0][0];
    p[3] = m[1][1];
    p[5] = m[2][2];
    p[6] = m[2][3];
    if (type == GX_PERSPECTIVE) p[2] = m[0][2], p[4] = m[1][2];
    else p[2] = m[0][3], p[4] = m[1][3];
    WriteProjection();
}

void GXSetProjectionv(const float v[7]) {
    std::copy(v, v + 7, S().projection);
    WriteProjection();
}

void GXGetProjectionv(float v[7]) { std::copy(S().projection, S().projection + 7, v); }

void GXLoadPosMtxImm(const float m[3][4], uint32_t id) { XfFloats(uint16_t(id * 4), &m[0][0], 12); }

void GXLoadNrmMtxImm(const float m[3][4], uint32_t id) {
    float n[9] = {m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]};
    XfFloats(uint16_t(xf::kNrmMatrices + id * 3), n, 9);
}

void GXLoadTexMtxImm(const float m[3][4], uint32_t id, GXTexMtxType type) {
    if (id >= GX_PTTEXMTX0) XfFloats(uint16_t(xf::kPostMatrices + (id - GX_PTTEXMTX0) * 4), &m[0][0], 12);
    else XfFloats(uint16_t(id * 4), &m[0][0], type == GX_MTX2x4 ? 8 : 12);
}

void GXSetCurrentMtx(uint32_t id) { SetMatrixIndex(false, kMatIdxPos, id); }

void GXSetViewport(float x, float y, float w, float h, float nearZ, float farZ) {
    float v[6] = {x, y, w, h, nearZ, farZ};
    GXSetViewportv(v);
}

void GXSetViewportJitter(float x, float y, float w, float h, float nearZ, float farZ, uint32_t field) {
    // The even field is drawn half a line higher.
    GXSetViewport(x, field == 0 ? y - 0.5f : y, w, h, nearZ, farZ);
}

void GXSetViewportv(const float v[6]) {
    std::copy(v, v + 6, S().viewport);
    WriteViewport();
}

void GXGetViewportv(float v[6]) { std::copy(S().viewport, S().viewport + 6, v); }

void GXSetZScaleOffset(float scale, float offset) {
    S().zScale = scale;
    S().zOffset = offset;
    WriteViewport();
}

void GXSetScissor(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    CpuSide& s = S();
    s.scissor[0] = x, s.scissor[1] = y, s.scissor[2] = w, s.scissor[3] = h;
    Bp(bp::kScissorTL, bp::kScissorX.Put(x) | bp::kScissorY.Put(y));
    Bp(bp::kScissorBR, bp::kScissorX.Put(x + w - 1) | bp::kScissorY.Put(y + h - 1));
}

void GXGetScissor(uint32_t* x, uint32_t* y, uint32_t* w, uint32_t* h) {
    const uint32_t* r = S().scissor;
    *x = r[0], *y = r[1], *w = r[2], *h = r[3];
}

void GXSetScissorBoxOffset(int32_t x, int32_t y) {
    Bp(bp::kScissorOffset, bp::kOffsetX.Put(uint32_t(x >> 1)) | bp::kOffsetY.Put(uint32_t(y >> 1)));
}

void GXProject(float x, float y, float z, const float m[3][4], const float pm[7], const float vp[6], float* sx,
               float* sy, float* sz) {
    float ex = m[0][0] * x + m[0][1] * y + m[0][2] * z + m[0][3];
    float ey = m[1][0] * x + m[1][1] * y + m[1][2] * z + m[1][3];
    float ez = m[2][0] * x + m[2][1] * y + m[2][2] * z + m[2][3];
    float cx, cy, cz, cw;
    if (pm[0] == float(GX_PERSPECTIVE)) {
        cx = pm[1] * ex + pm[2] * ez;
        cy = pm[3] * ey + pm[4] * ez;
        cz = pm[5] * ez + pm[6];
        cw = -ez;
    } else {
        cx = pm[1] * ex + pm[2];
        cy = pm[3] * ey + pm[4];
        cz = pm[5] * ez + pm[6];
        cw = 1.0f;
    }
    float inv = 1.0f / cw;
    *sx = vp[0] + vp[2] * 0.5f * (1.0f + cx * inv);
    *sy = vp[1] + vp[3] * 0.5f * (1.0f - cy * inv);
    *sz = vp[5] + (vp[5] - vp[4]) * cz * inv;
}
