#include "platform/mtx/MTX.h"

#include <cmath>
#include <cstring>

void C_MTXPerspective(Mtx44 m, float fovYDegrees, float aspect, float nearZ, float farZ) {
    const float angle = fovYDegrees * 0.5f * 3.14159265358979323846f / 180.0f;
    const float cot = 1.0f / std::tan(angle);
    const float depth = 1.0f / (farZ - nearZ);
    std::memset(m, 0, sizeof(Mtx44));
    m[0][0] = cot / aspect;
    m[1][1] = cot;
    m[2][2] = -nearZ * depth;
    m[2][3] = -(farZ * nearZ) * depth;
    m[3][2] = -1.0f;
}

void C_MTXOrtho(Mtx44 m, float top, float bottom, float left, float right, float nearZ, float farZ) {
    const float w = 1.0f / (right - left);
    const float h = 1.0f / (top - bottom);
    const float depth = 1.0f / (farZ - nearZ);
    std::memset(m, 0, sizeof(Mtx44));
    m[0][0] = 2.0f * w;
    m[0][3] = -(right + left) * w;
    m[1][1] = 2.0f * h;
    m[1][3] = -(top + bottom) * h;
    m[2][2] = -depth;
    m[2][3] = -farZ * depth;
    m[3][3] = 1.0f;
}

void PSMTXConcat(const Mtx a, const Mtx b, Mtx ab) {
    Mtx out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c] + (c == 3 ? a[r][3] : 0.0f);
    std::memcpy(ab, out, sizeof(Mtx));
}

namespace {
// The unit vector along v, or zero when v has no length.
void Unit(float v[3]) {
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    const float k = len > 0.0f && std::isfinite(len) ? 1.0f / len : 0.0f;
    for (int i = 0; i < 3; ++i) v[i] *= k;
}
void Cross(const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}
}  // namespace

void C_MTXLookAt(Mtx m, const float eye[3], const float up[3], const float target[3]) {
    float z[3] = {eye[0] - target[0], eye[1] - target[1], eye[2] - target[2]}, x[3], y[3];
    Unit(z);
    Cross(up, z, x);
    Unit(x);
    Cross(z, x, y);
    const float* rows[3] = {x, y, z};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) m[r][c] = rows[r][c];
        m[r][3] = -(rows[r][0] * eye[0] + rows[r][1] * eye[1] + rows[r][2] * eye[2]);
    }
}

void C_MTXLightOrtho(Mtx m, float top, float bottom, float left, float right, float scaleS, float scaleT,
                     float transS, float transT) {
    const float w = 1.0f / (right - left), h = 1.0f / (top - bottom);
    std::memset(m, 0, sizeof(Mtx));
    m[0][0] = 2.0f * w * scaleS;
    m[0][3] = -(right + left) * w * scaleS + transS;
    m[1][1] = 2.0f * h * scaleT;
    m[1][3] = -(top + bottom) * h * scaleT + transT;
    m[2][3] = 1.0f;
}
