// The view volume and the box test: a table of boxes against a game camera, negative zero, a
// property test against the eight transformed corners, and the camera form's 4:3 volume.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "vykrender/Culling.h"
#include "vykrender/ViewMan.h"

namespace {

using namespace Vyk::RenderUtil;
using Vyk::Render::ViewCamera;

constexpr float kPi = 3.14159265f;

// Row-vector view-projection as the presentation builds it: mV times the transpose of mP.
void ViewProjection(const ViewCamera& cam, float out[16]) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += cam.mV[i][k] * cam.mTP[k][j];
            out[4 * i + j] = s;
        }
}

// At the origin looking down −z, 90° vertical field of view, near 1, far 100, 4:3: at depth d
// the volume spans |x| ≤ 4d/3 and |y| ≤ d.
void GameCamera(ViewCamera& cam, float aspect = 4.0f / 3.0f) {
    cam.SetLookAt({0, 0, -1, 1}, {0, 0, 0, 1}, {0, 1, 0, 0});
    cam.SetPerspectiveMatrixRadians(kPi / 2, 1.0f, 100.0f, aspect);
}

struct BoxCase {
    const char* what;
    float box[8];
    bool visible;
    uint32_t fullyInside;  // expected word, with 7 preset
};

TEST(Culling, BoxesAgainstTheGameCamera) {
    ViewCamera cam;
    GameCamera(cam);
    float vp[16];
    ViewProjection(cam, vp);
    const BoxCase cases[] = {
        {"before the near plane", {-0.2f, -0.2f, -0.5f, 0, 0.2f, 0.2f, -0.2f, 0}, false, 7},
        {"behind the camera", {-1, -1, 1, 0, 1, 1, 2, 0}, false, 7},
        {"straddling the left edge", {-20, -1, -11, 0, -5, 1, -9, 0}, true, 0},
        {"inside all but the far plane", {-1, -1, -300, 0, 1, 1, -200, 0}, true, 1},
        {"well inside", {-1, -1, -11, 0, 1, 1, -9, 0}, true, 1},
        {"corners given max first", {1, 1, -9, 0, -1, -1, -11, 0}, true, 1},
        {"wholly right, straddling the bottom", {50, -20, -11, 0, 60, 0, -9, 0}, false, 7},
        {"straddling the near plane", {-0.1f, -0.1f, -2, 0, 0.1f, 0.1f, -0.5f, 0}, true, 0},
    };
    for (const BoxCase& c : cases) {
        uint32_t word = 7;
        EXPECT_EQ(FastFrustumCulling(c.box, vp, &word), c.visible) << c.what;
        EXPECT_EQ(word, c.fullyInside) << c.what;
    }
    uint32_t wholly = 0;
    const float before[8] = {-0.2f, -0.2f, -0.5f, 0, 0.2f, 0.2f, -0.2f, 0};
    CalculateCullingFlags(before, vp, &wholly);
    EXPECT_EQ(wholly, uint32_t(kCullNear)) << "only the near half-space culls a box before the near plane";
    const float right[8] = {50, -20, -11, 0, 60, 0, -9, 0};
    const uint32_t partly = CalculateCullingFlags(right, vp, &wholly);
    EXPECT_EQ(wholly, uint32_t(kCullRight));
    EXPECT_EQ(partly & (kCullRight | kCullBottom), uint32_t(kCullRight | kCullBottom));
}

TEST(Culling, NegativeZeroCountsAsOutside) {
    // A zero matrix but for a W constant of −0.0, and a box of negative coordinates: every
    // product is −0.0, so W − C sums to −0.0 (outside) and W + C to +0.0 (inside).
    float m[16] = {};
    m[15] = -0.0f;
    const float box[8] = {-1, -2, -3, 0, -4, -5, -6, 0};
    uint32_t wholly = 0;
    const uint32_t partly = CalculateCullingFlags(box, m, &wholly);
    EXPECT_EQ(partly, 0x15u);
    EXPECT_EQ(wholly, 0x15u);
    uint32_t word = 9;
    EXPECT_FALSE(FastFrustumCulling(box, m, &word));
    EXPECT_EQ(word, 9u);
}

// Each half-space's extremes over the box against its values at the eight transformed corners.
TEST(Culling, FlagsMatchTheTransformedCorners) {
    std::mt19937 rng(70);
    std::uniform_real_distribution<float> pos(-50, 50), ang(0, 2 * kPi), ext(0.1f, 30);
    int decided = 0;
    for (int trial = 0; trial < 400; ++trial) {
        ViewCamera cam;
        const float a = ang(rng), b = ang(rng) * 0.2f;
        const Vyk::Render::Vector4 eye{pos(rng), pos(rng) * 0.2f, pos(rng), 1};
        const Vyk::Render::Vector4 target{eye.x + std::cos(a), eye.y + std::sin(b), eye.z + std::sin(a), 1};
        cam.SetLookAt(target, eye, {0, 1, 0, 0});
        cam.SetPerspectiveMatrixRadians(0.5f + ang(rng) * 0.2f, 0.5f, 200.0f, 4.0f / 3.0f);
        float vp[16];
        ViewProjection(cam, vp);
        float box[8] = {pos(rng), pos(rng), pos(rng), 0, 0, 0, 0, 0};
        for (int k = 0; k < 3; ++k) box[4 + k] = box[k] + (rng() & 1 ? 1 : -1) * ext(rng);
        float lo[6], hi[6];
        for (int k = 0; k < 6; ++k) lo[k] = INFINITY, hi[k] = -INFINITY;
        for (int c = 0; c < 8; ++c) {
            const float p[4] = {box[(c & 1) ? 4 : 0], box[(c & 2) ? 5 : 1], box[(c & 4) ? 6 : 2], 1};
            float clip[4] = {};
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i) clip[j] += p[i] * vp[4 * i + j];
            for (int k = 0; k < 6; ++k) {
                const float v = clip[3] + ((k & 1) ? 1.0f : -1.0f) * clip[k / 2];
                lo[k] = std::fmin(lo[k], v);
                hi[k] = std::fmax(hi[k], v);
            }
        }
        uint32_t wholly = 0;
        const uint32_t partly = CalculateCullingFlags(box, vp, &wholly);
        for (int k = 0; k < 6; ++k) {
            const std::string at = "trial " + std::to_string(trial) + " half-space " + std::to_string(k);
            if (std::fabs(lo[k]) > 1e-2f) {
                EXPECT_EQ((partly >> k) & 1, uint32_t(lo[k] < 0)) << at;
                ++decided;
            }
            if (std::fabs(hi[k]) > 1e-2f) {
                EXPECT_EQ((wholly >> k) & 1, uint32_t(hi[k] < 0)) << at;
                ++decided;
            }
        }
    }
    EXPECT_GT(decided, 4000) << "the cases away from zero decide nearly every bit";
}

TEST(Planes, ThroughThreePointsAndNormalised) {
    Plane p;
    const float a[3] = {0, 2, 0}, b[3] = {1, 2, 0}, c[3] = {1, 2, 1};
    PlaneSet3Points(p, a, b, c);  // (c − b) × (a − b) = z × −x = −y
    EXPECT_FLOAT_EQ(p.a, 0);
    EXPECT_FLOAT_EQ(p.b, -1);
    EXPECT_FLOAT_EQ(p.c, 0);
    EXPECT_FLOAT_EQ(p.d, 2);
    Plane q{0, 3, 4, 10};
    NormalizePlane(q);
    EXPECT_FLOAT_EQ(q.b, 0.6f);
    EXPECT_FLOAT_EQ(q.c, 0.8f);
    EXPECT_FLOAT_EQ(q.d, 2);
}

float Distance(const Plane& p, const float v[3]) { return p.a * v[0] + p.b * v[1] + p.c * v[2] + p.d; }

TEST(Planes, TheCameraFormGivesAFourToThreeVolumeOnSixteenToNine) {
    ViewCamera cam;
    GameCamera(cam, 16.0f / 9.0f);
    cam.SetLookAt({10, 5, 0, 1}, {10, 5, 20, 1}, {0, 1, 0, 0});  // at (10, 5, 20) looking down −z
    Plane planes[6];
    float corners[8][3];
    ExtractPlanes(planes, corners, cam);
    // Far face at z = 20 − 100: half height 100, half width 400/3.
    EXPECT_NEAR(corners[4][0], 10 - 400.0f / 3.0f, 1e-2f) << "far top-left x";
    EXPECT_NEAR(corners[4][1], 105, 1e-2f);
    EXPECT_NEAR(corners[4][2], -80, 1e-2f);
    EXPECT_NEAR(corners[3][0], 10 + 4.0f / 3.0f, 1e-4f) << "near bottom-right";
    EXPECT_NEAR(corners[3][1], 4, 1e-4f);
    const float w = corners[5][0] - corners[4][0], h = corners[4][1] - corners[6][1];
    EXPECT_NEAR(w / h, 4.0f / 3.0f, 1e-4f);
    const float inside[3] = {10, 5, -30};
    for (int i = 0; i < 6; ++i) {
        EXPECT_GT(Distance(planes[i], inside), 0.0f) << "plane " << i << " faces into the volume";
        EXPECT_NEAR(planes[i].a * planes[i].a + planes[i].b * planes[i].b + planes[i].c * planes[i].c, 1.0f, 1e-5f);
    }
    const float beyond[3] = {10, 5, -90}, before[3] = {10, 5, 19.5f}, left[3] = {-200, 5, -30};
    EXPECT_LT(Distance(planes[5], beyond), 0.0f);
    EXPECT_LT(Distance(planes[0], before), 0.0f);
    EXPECT_LT(Distance(planes[1], left), 0.0f);
    EXPECT_NEAR(planes[0].c, -1.0f, 1e-5f) << "the near normal is the camera's forward";
}

}  // namespace
