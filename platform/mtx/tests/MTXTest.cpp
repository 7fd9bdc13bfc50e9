#include <gtest/gtest.h>

#include <cmath>

#include "platform/mtx/MTX.h"

namespace {

// The column-vector product m x (x, y, z, 1).
void Apply(const Mtx44 m, float x, float y, float z, float out[4]) {
    for (int r = 0; r < 4; ++r) out[r] = m[r][0] * x + m[r][1] * y + m[r][2] * z + m[r][3];
}

TEST(Matrices, PerspectiveMapsNearToMinusOneAndFarToZero) {
    Mtx44 m;
    C_MTXPerspective(m, 60.0f, 4.0f / 3.0f, 0.5f, 100.0f);
    float c[4];
    Apply(m, 0, 0, -0.5f, c);
    EXPECT_NEAR(c[2] / c[3], -1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(c[3], 0.5f);
    Apply(m, 0, 0, -100.0f, c);
    EXPECT_NEAR(c[2] / c[3], 0.0f, 1e-5f);
    // The top edge of the field of view reaches y/w = 1; the aspect narrows x.
    const float top = 10.0f * std::tan(30.0f * 3.14159265f / 180.0f);
    Apply(m, top * 4.0f / 3.0f, top, -10.0f, c);
    EXPECT_NEAR(c[1] / c[3], 1.0f, 1e-5f);
    EXPECT_NEAR(c[0] / c[3], 1.0f, 1e-5f);
}

TEST(Matrices, OrthoMapsTheBoxToClipSpace) {
    Mtx44 m;
    C_MTXOrtho(m, 0.0f, 480.0f, 0.0f, 640.0f, 0.0f, 10000.0f);
    float c[4];
    Apply(m, 0, 0, 0, c);  // top left at the near plane
    EXPECT_FLOAT_EQ(c[0], -1.0f);
    EXPECT_FLOAT_EQ(c[1], 1.0f);
    EXPECT_FLOAT_EQ(c[2], -1.0f);
    EXPECT_FLOAT_EQ(c[3], 1.0f);
    Apply(m, 640, 480, -10000, c);  // bottom right at the far plane
    EXPECT_FLOAT_EQ(c[0], 1.0f);
    EXPECT_FLOAT_EQ(c[1], -1.0f);
    EXPECT_NEAR(c[2], 0.0f, 1e-6f);
}

TEST(Matrices, ConcatAppliesTheRightMatrixFirst) {
    const Mtx scale = {{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}};
    const Mtx move = {{1, 0, 0, 5}, {0, 1, 0, 6}, {0, 0, 1, 7}};
    Mtx ab;
    PSMTXConcat(scale, move, ab);  // move, then scale
    EXPECT_FLOAT_EQ(ab[0][3], 10.0f);
    EXPECT_FLOAT_EQ(ab[1][3], 18.0f);
    EXPECT_FLOAT_EQ(ab[2][3], 28.0f);
    Mtx in = {{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}};
    PSMTXConcat(move, in, in);  // in place: scale, then move
    EXPECT_FLOAT_EQ(in[0][0], 2.0f);
    EXPECT_FLOAT_EQ(in[0][3], 5.0f);
    EXPECT_FLOAT_EQ(in[2][2], 4.0f);
}

}  // namespace

namespace {

// The 3 x 4 product m x (x, y, z, 1).
void Apply34(const Mtx m, const float p[3], float out[3]) {
    for (int r = 0; r < 3; ++r) out[r] = m[r][0] * p[0] + m[r][1] * p[1] + m[r][2] * p[2] + m[r][3];
}

TEST(Matrices, LookAtPutsTheTargetOnTheNegativeZAxisAndTheEyeAtTheOrigin) {
    const float eye[3] = {3, 2, -8}, target[3] = {3, 2, 0}, up[3] = {0, 1, 0};
    Mtx m;
    C_MTXLookAt(m, eye, up, target);
    float e[3], t[3];
    Apply34(m, eye, e);
    Apply34(m, target, t);
    for (float v : e) EXPECT_NEAR(v, 0.0f, 1e-5f);
    EXPECT_NEAR(t[0], 0.0f, 1e-5f);
    EXPECT_NEAR(t[1], 0.0f, 1e-5f);
    EXPECT_NEAR(t[2], -8.0f, 1e-5f);
    // Looking along +z with y up: world +x is the eye's left (-x).
    const float right[3] = {4, 2, 0};
    Apply34(m, right, t);
    EXPECT_NEAR(t[0], -1.0f, 1e-5f);
    // Degenerate: the eye on the target gives zero rows, never NaN.
    C_MTXLookAt(m, eye, up, eye);
    for (auto& row : m)
        for (float v : row) EXPECT_TRUE(std::isfinite(v));
}

TEST(Matrices, LightOrthoMapsTheBoxToTheTextureRange) {
    Mtx m;
    C_MTXLightOrtho(m, 5, -5, -10, 10, 0.5f, -0.5f, 0.5f, 0.5f);
    float c[3];
    const float corner[3] = {-10, 5, 3}, centre[3] = {0, 0, 7};
    Apply34(m, corner, c);
    EXPECT_NEAR(c[0], 0.0f, 1e-6f);
    EXPECT_NEAR(c[1], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(c[2], 1.0f);
    Apply34(m, centre, c);
    EXPECT_NEAR(c[0], 0.5f, 1e-6f);
    EXPECT_NEAR(c[1], 0.5f, 1e-6f);
}

}  // namespace
