// The debug camera's steps on scripted controls: off and other pads do nothing, the world-space
// turn and flight, the orbit around the origin (no skater), the limits.

#include <gtest/gtest.h>

#include <cmath>

#include "code/camera/DebugCamera.h"
#include "duvi/GameCameraParameters.h"

namespace {

using Vyk::Camera::DebugCamera;
using Vector3 = DebugCamera::Vector3;
using Controls = DebugCamera::Controls;
constexpr uint32_t kNunchuk = DebugCamera::kDeviceType;

Controls Stick(float x, float y, bool translation = false) {
    Controls c;
    (x >= 0.0f ? c.right : c.left) = std::fabs(x);
    (y >= 0.0f ? c.up : c.down) = std::fabs(y);
    c.translation = translation;
    return c;
}

TEST(DebugCameraTest, OffOrOnAnotherPadItDoesNothing) {
    struct Case {
        const char* name;
        DebugCamera::eMode mode;
        uint32_t device;
    };
    const Case cases[] = {{"off", DebugCamera::eMode_Off, kNunchuk},
                          {"a Remote alone, world space", DebugCamera::eMode_WorldSpace, 0},
                          {"no pad, orbit", DebugCamera::eMode_Orbit, 253}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DebugCamera camera;
        camera.mMode = c.mode;
        for (int i = 0; i < 10; ++i) camera.Update(Stick(1.0f, 1.0f, i % 2), c.device, nullptr, nullptr);
        EXPECT_EQ(camera.mHeading, 0.0f);
        EXPECT_EQ(camera.mPitch, 0.0f);
        EXPECT_EQ(camera.mDistance, 1.0f);
        EXPECT_EQ(camera.mMatrix.wAxis.x, 0.0f);
        EXPECT_EQ(camera.mMatrix.zAxis.z, 1.0f);
    }
}

// Turning: 0.05 of the reshaped stick a step in heading, 0.025 in pitch (up looks up), the pitch
// held within 1.5608; a diagonal is box-normalised to twice each axis.
TEST(DebugCameraTest, WorldSpaceTurnsByTheReshapedStick) {
    DebugCamera camera;
    camera.mMode = DebugCamera::eMode_WorldSpace;
    camera.Update(Stick(1.0f, 0.0f), kNunchuk, nullptr, nullptr);
    EXPECT_NEAR(camera.mHeading, 0.05f, 1e-7f);
    camera.Update(Stick(0.0f, 1.0f), kNunchuk, nullptr, nullptr);
    EXPECT_NEAR(camera.mPitch, -0.025f, 1e-7f);
    camera.Update(Stick(0.5f, 0.5f), kNunchuk, nullptr, nullptr);
    EXPECT_NEAR(camera.mHeading, 0.05f + 0.05f, 1e-6f) << "(0.5, 0.5) counts as (1, 1)";
    // The reshaping curve halves every value.
    Vyk::PointGraphData8 half{{0, 1, 2, 3, 4, 5, 6, 7}, {0, 0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f}};
    camera.Update(Stick(-1.0f, 0.0f), kNunchuk, &half, nullptr);
    EXPECT_NEAR(camera.mHeading, 0.1f - 0.025f, 1e-6f) << "the sign kept";
    for (int i = 0; i < 200; ++i) camera.Update(Stick(0.0f, -1.0f), kNunchuk, nullptr, nullptr);
    EXPECT_EQ(camera.mPitch, DebugCamera::kPitchLimit);
    for (int i = 0; i < 10; ++i) camera.Update(Stick(1.0f, 0.0f), kNunchuk, nullptr, nullptr);
    EXPECT_LT(std::fabs(camera.mHeading), 3.1416f) << "one turn";
}

// Flying: the speed starts at 0.1, gains 0.01 a step up to 2, moves along the camera's own axes,
// and a centred stick with the button held stops it.
TEST(DebugCameraTest, WorldSpaceFlightAndACentredStickStops) {
    DebugCamera camera;
    camera.mMode = DebugCamera::eMode_WorldSpace;
    camera.Update(Stick(0.0f, 1.0f, true), kNunchuk, nullptr, nullptr);
    EXPECT_NEAR(camera.mSpeed, 0.1f, 1e-7f);
    EXPECT_NEAR(camera.mPosition.z, 0.1f, 1e-6f) << "forward along +z";
    camera.Update(Stick(0.0f, 1.0f, true), kNunchuk, nullptr, nullptr);
    EXPECT_NEAR(camera.mSpeed, 0.11f, 1e-6f);
    for (int i = 0; i < 300; ++i) camera.Update(Stick(0.0f, 1.0f, true), kNunchuk, nullptr, nullptr);
    EXPECT_EQ(camera.mSpeed, 2.0f);
    EXPECT_EQ(camera.mMatrix.wAxis.z, camera.mPosition.z);
    camera.Update(Stick(0.0f, 0.0f, true), kNunchuk, nullptr, nullptr);
    EXPECT_EQ(camera.mSpeed, 0.0f);
    // A quarter turn to the right (heading pi/2), then forward: along the camera's own at axis.
    DebugCamera turned;
    turned.mMode = DebugCamera::eMode_WorldSpace;
    turned.mHeading = 3.14159265f / 2.0f;
    turned.Update(Controls{}, kNunchuk, nullptr, nullptr);
    const Vector3 at = turned.mMatrix.zAxis;
    turned.Update(Stick(0.0f, 1.0f, true), kNunchuk, nullptr, nullptr);
    EXPECT_NEAR(turned.mPosition.x, at.x * 0.1f, 1e-6f);
    EXPECT_NEAR(turned.mPosition.z, at.z * 0.1f, 1e-6f);
    EXPECT_GT(std::fabs(at.x), 0.99f);
}

// Orbit: around the origin without a skater, looking at it, the eye 0.75 m up; the distance
// within 1 and 5 m.
TEST(DebugCameraTest, OrbitLooksAtTheSkaterFromItsDistance) {
    DebugCamera camera;
    camera.mMode = DebugCamera::eMode_Orbit;
    camera.Update(Controls{}, kNunchuk, nullptr, nullptr);
    EXPECT_NEAR(camera.mMatrix.wAxis.x, 0.0f, 1e-6f);
    EXPECT_NEAR(camera.mMatrix.wAxis.y, 0.75f, 1e-6f);
    EXPECT_NEAR(camera.mMatrix.wAxis.z, 1.0f, 1e-6f);
    EXPECT_NEAR(camera.mMatrix.zAxis.z, -1.0f, 1e-6f) << "toward the skater";
    EXPECT_NEAR(camera.mMatrix.yAxis.y, 1.0f, 1e-6f);
    for (int i = 0; i < 200; ++i) camera.Update(Stick(0.0f, -1.0f, true), kNunchuk, nullptr, nullptr);
    EXPECT_EQ(camera.mDistance, 5.0f);
    EXPECT_NEAR(camera.mMatrix.wAxis.z, 5.0f, 1e-5f);
    for (int i = 0; i < 200; ++i) camera.Update(Stick(0.0f, 1.0f, true), kNunchuk, nullptr, nullptr);
    EXPECT_EQ(camera.mDistance, 1.0f);
    camera.mMode = DebugCamera::eMode_Off;
    camera.CycleMode();
    EXPECT_EQ(camera.mMode, DebugCamera::eMode_WorldSpace);
    camera.CycleMode();
    camera.CycleMode();
    EXPECT_EQ(camera.mMode, DebugCamera::eMode_Off);
}

}  // namespace
