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
