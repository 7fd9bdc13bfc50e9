#include "vykrender/Culling.h"

#include <cmath>

#include "vykrender/ViewMan.h"

namespace Vyk::RenderUtil {

namespace {

void Cross(const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// General 4 x 4 inverse by cofactors; a singular matrix gives the identity.
void Invert(const float m[4][4], float out[4][4]) {
    const float* a = &m[0][0];
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    const float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    for (int i = 0; i < 16; ++i) out[i / 4][i % 4] = det != 0.0f ? inv[i] / det : float(i % 5 == 0);
}

}  // namespace

void PlaneSet3Points(Plane& out, const float p0[3], const float p1[3], const float p2[3]) {
    const float e0[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    const float e1[3] = {p0[0] - p1[0], p0[1] - p1[1], p0[2] - p1[2]};
    float n[3];
    Cross(e0, e1, n);
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (len > 0.0f)
        for (float& v : n) v /= len;
    out.a = n[0], out.b = n[1], out.c = n[2];
    out.d = -(n[0] * p1[0] + n[1] * p1[1] + n[2] * p1[2]);
}

void NormalizePlane(Plane& plane) {
    const float len = std::sqrt(plane.a * plane.a + plane.b * plane.b + plane.c * plane.c);
    if (len == 0.0f) return;  // a degenerate plane keeps its (zero) normal rather than becoming NaN
    plane.a /= len, plane.b /= len, plane.c /= len, plane.d /= len;
}

void ExtractPlanes(Plane planes[6], float corners[8][3], float fovYRadians, float nearZ, float farZ, float aspect,
                   const float position[3], const float right[3], const float up[3], const float forward[3]) {
    const float t = std::tan(fovYRadians * 0.5f);
    const float halfH[2] = {nearZ * t, farZ * t};
    const float halfW[2] = {halfH[0] * aspect, halfH[1] * aspect};
    const float dist[2] = {nearZ, farZ};
    for (int face = 0; face < 2; ++face) {
        float centre[3];
        for (int k = 0; k < 3; ++k) centre[k] = position[k] + forward[k] * dist[face];
        // top-left, top-right, bottom-left, bottom-right
        const float su[4] = {1, 1, -1, -1}, sr[4] = {-1, 1, -1, 1};
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 3; ++k)
                corners[face * 4 + c][k] = centre[k] + up[k] * halfH[face] * su[c] + right[k] * halfW[face] * sr[c];
    }
    static constexpr int kThrough[6][3] = {{0, 1, 3}, {0, 2, 6}, {3, 1, 7}, {2, 3, 7}, {1, 0, 4}, {5, 4, 6}};
    for (int p = 0; p < 6; ++p) {
        PlaneSet3Points(planes[p], corners[kThrough[p][0]], corners[kThrough[p][1]], corners[kThrough[p][2]]);
        NormalizePlane(planes[p]);
    }
}

void ExtractPlanes(Plane planes[6], float corners[8][3], const Vyk::Render::ViewCamera& camera) {
    float frame[4][4];
    Invert(camera.mV, frame);
    const float right[3] = {frame[0][0], frame[0][1], frame[0][2]};
    const float up[3] = {frame[1][0], frame[1][1], frame[1][2]};
    const float forward[3] = {-frame[2][0], -frame[2][1], -frame[2][2]};
    const float position[3] = {frame[3][0], frame[3][1], frame[3][2]};
    ExtractPlanes(planes, corners, camera.mFOVRadians, camera.mNearPlane, camera.mFarPlane, 4.0f / 3.0f, position,
                  right, up, forward);
}

uint32_t CalculateCullingFlags(const float box[8], const float matrix[16], uint32_t* whollyOutside) {
    const float* m = matrix;
    uint32_t partly = 0, wholly = 0;
    for (int k = 0; k < 6; ++k) {
        // Half-space k is W − C (even k) or W + C (odd k) for clip column C = k / 2.
        const int col = k / 2;
        const float sign = (k & 1) ? 1.0f : -1.0f;
        // Summed from the first product on: starting from +0.0 would turn a sum of −0.0 into +0.0.
        float lo[3], hi[3];
        for (int axis = 0; axis < 3; ++axis) {
            const float coef = m[4 * axis + 3] + sign * m[4 * axis + col];
            const float a = coef * box[axis], b = coef * box[4 + axis];
            lo[axis] = a < b ? a : b;
            hi[axis] = a < b ? b : a;
        }
        const float constant = m[12 + 3] + sign * m[12 + col];
        const float minimum = lo[0] + lo[1] + lo[2] + constant;
        const float maximum = hi[0] + hi[1] + hi[2] + constant;
        partly |= uint32_t(std::signbit(minimum)) << k;
        wholly |= uint32_t(std::signbit(maximum)) << k;
    }
    *whollyOutside = wholly;
    return partly;
}

bool FastFrustumCulling(const float box[8], const float matrix[16], uint32_t* fullyInside) {
    uint32_t wholly = 0;
    const uint32_t partly = CalculateCullingFlags(box, matrix, &wholly);
    if (wholly != 0) return false;
    *fullyInside = (partly & kCullFullyInsideMask) == 0 ? 1u : 0u;
    return true;
}

}  // namespace Vyk::RenderUtil
