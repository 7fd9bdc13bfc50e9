// The camera frame: the values a default frame holds, the frame between two others (lens and
// position straight, rotation the short way round, the cut of the second), and its recorded block.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "cameracore/CameraFrame.h"
#include "code/sim/provideables/CameraProvideable.h"

namespace {

using Vyk::CameraCore::CameraFrame;
namespace fpu = zt::math::fpu;
constexpr float kPi = 3.14159265f;

CameraFrame::Matrix YawAt(float angle, const CameraFrame::Vector3& at) {
    CameraFrame::Matrix m = fpu::GetMatrix44Affine_IdentityTemplate<float>();
    const float c = std::cos(angle), s = std::sin(angle);
    m.xAxis = {c, 0.0f, -s};
    m.yAxis = {0.0f, 1.0f, 0.0f};
    m.zAxis = {s, 0.0f, c};
    m.wAxis = at;
    return m;
}

float Yaw(const CameraFrame::Matrix& m) { return std::atan2(m.zAxis.x, m.zAxis.z); }

uint32_t Word(const uint8_t* b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

TEST(CameraFrame, ADefaultFrameIsDefinedThroughout) {
    const CameraFrame f;
    EXPECT_EQ(f.mFOV, 60.0f);
    EXPECT_EQ(f.mNearPlane, 0.2f);
    EXPECT_EQ(f.mMotionBlurMultiplier, 1.0f);
    EXPECT_EQ(f.mCameraIndexOverride, -1);
    EXPECT_FALSE(f.mHardCut);
    for (const CameraFrame::Matrix* m : {&f.mMatrix, &f.mMatrixPrevious}) {
        EXPECT_EQ(m->xAxis.x, 1.0f);
        EXPECT_EQ(m->yAxis.y, 1.0f);
        EXPECT_EQ(m->zAxis.z, 1.0f);
        EXPECT_EQ(m->xAxis.y, 0.0f);
        EXPECT_EQ(m->wAxis.x, 0.0f);
        EXPECT_EQ(m->wAxis.z, 0.0f);
    }
    EXPECT_EQ(f.mVelocity.x, 0.0f);
    EXPECT_EQ(f.mAngularVelocity.y, 0.0f);
}

TEST(CameraFrame, BetweenTwoFrames) {
    struct Case {
        const char* name;
        float fromYaw, toYaw, t;
        float yaw;  // expected
        float x;    // position along x: from 0 to 4
        float fov;  // from 40 to 80
    };
    const Case cases[] = {
        {"the first", 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 40.0f},
        {"the second", 0.0f, 1.0f, 1.0f, 1.0f, 4.0f, 80.0f},
        {"half way", 0.0f, 1.0f, 0.5f, 0.5f, 2.0f, 60.0f},
        {"a quarter", -0.4f, 0.4f, 0.25f, -0.2f, 1.0f, 50.0f},
        {"the short way across pi", 3.0f, -3.0f, 0.5f, kPi, 2.0f, 60.0f},
        {"beyond the second (t is not clamped)", 0.0f, 0.5f, 2.0f, 1.0f, 8.0f, 120.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraFrame from, to;
        from.mMatrix = YawAt(c.fromYaw, {0.0f, 1.0f, 0.0f});
        to.mMatrix = YawAt(c.toYaw, {4.0f, 1.0f, 0.0f});
        from.mFOV = 40.0f, to.mFOV = 80.0f;
        from.mNearPlane = 0.1f, to.mNearPlane = 0.3f;
        const CameraFrame f(from, to, c.t);
        EXPECT_NEAR(std::cos(Yaw(f.mMatrix) - c.yaw), 1.0f, 1e-5f) << Yaw(f.mMatrix);
        EXPECT_NEAR(f.mMatrix.wAxis.x, c.x, 1e-5f);
        EXPECT_NEAR(f.mMatrix.wAxis.y, 1.0f, 1e-6f);
        EXPECT_NEAR(f.mFOV, c.fov, 1e-4f);
        EXPECT_NEAR(f.mNearPlane, 0.1f + 0.2f * c.t, 1e-5f);
        EXPECT_NEAR(f.mMatrix.yAxis.y, 1.0f, 1e-5f) << "still upright";
    }
}

TEST(CameraFrame, TheBlendTakesTheSecondsCutAndDefinedValuesForTheRest) {
    CameraFrame from, to;
    from.mHardCut = true;
    to.mMotionBlurMultiplier = 3.0f;
    to.mCameraIndexOverride = 2;
    to.mVelocity = {1.0f, 2.0f, 3.0f};
    EXPECT_FALSE(CameraFrame(from, to, 0.5f).mHardCut) << "the cut is the second frame's";
    to.mHardCut = true;
    const CameraFrame f(from, to, 0.5f);
    EXPECT_TRUE(f.mHardCut);
    EXPECT_EQ(f.mMotionBlurMultiplier, 1.0f);
    EXPECT_EQ(f.mCameraIndexOverride, -1);
    EXPECT_EQ(f.mVelocity.x, 0.0f);
    EXPECT_EQ(f.mMatrixPrevious.xAxis.x, 1.0f);
}

TEST(CameraFrame, TheScalarBlendIsOneFusedMultiplyAdd) {
    EXPECT_EQ(CameraFrame::Lerp(1.0f, 3.0f, 0.25f), 1.5f);
    EXPECT_EQ(CameraFrame::Lerp(0.1f, 0.7f, 1.0f / 3.0f), std::fma(1.0f / 3.0f, 0.7f - 0.1f, 0.1f));
    EXPECT_EQ(CameraFrame::Lerp(2.0f, 2.0f, 123.0f), 2.0f);
}

// The block of 140 bytes: two matrices as four rows of three, velocities, lens, override, the cut
// and three zero bytes, big-endian.
TEST(CameraFrame, ADefaultFramesBlock) {
    uint8_t b[Vyk::CameraProvideable::kCapacity];
    static_assert(sizeof b == CameraFrame::kRecordSize && CameraFrame::kRecordSize == 140);
    Vyk::CameraProvideable::WriteFrame(CameraFrame{}, b);
    const float one = 1.0f;
    for (size_t m : {size_t(0), size_t(48)}) {
        EXPECT_EQ(Word(b, m + 0), std::bit_cast<uint32_t>(one));
        EXPECT_EQ(Word(b, m + 16), std::bit_cast<uint32_t>(one));
        EXPECT_EQ(Word(b, m + 32), std::bit_cast<uint32_t>(one));
        EXPECT_EQ(Word(b, m + 36), 0u) << "at the origin";
    }
    for (size_t at = 96; at < 120; at += 4) EXPECT_EQ(Word(b, at), 0u) << at;
    EXPECT_EQ(Word(b, 120), std::bit_cast<uint32_t>(60.0f));
    EXPECT_EQ(Word(b, 124), std::bit_cast<uint32_t>(0.2f));
    EXPECT_EQ(Word(b, 128), std::bit_cast<uint32_t>(1.0f));
    EXPECT_EQ(Word(b, 132), 0xFFFFFFFFu);
    EXPECT_EQ(Word(b, 136), 0u);
}

}  // namespace
