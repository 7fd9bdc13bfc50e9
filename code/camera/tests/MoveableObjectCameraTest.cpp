// The movable-object camera's tuning from a vault our writer puts on a test disc (the level's own
// collection for levels 6 to 20, "default" for the rest), its zoom and its matrix.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "AttribSys/runtime/Vault.h"
#include "code/camera/MoveableObjectCamera.h"
#include "code/main/vykattribsys/tests/VaultDisc.h"
#include "code/wii/be/GameBackEnd.h"

namespace {

using Camera = Vyk::Camera::MoveableObjectCamera;

TEST(MoveableObjectCamera, EachLevelFrom6To20HasItsOwnCollection) {
    const struct {
        int32_t level;
        const char* name;
    } cases[] = {{-1, "default"}, {0, "default"}, {3, "default"}, {5, "default"},
                 {6, "DIST_Corvalo_Barcelona"}, {10, "DIST_corvalo_London"}, {20, "DIST_Corvalo_Vuz"}, {21, "default"}};
    for (const auto& c : cases) EXPECT_STREQ(Camera::CollectionName(c.level), c.name) << c.level;
}

class MoveableObjectCameraVault : public ::testing::Test {
protected:
    void Load(const std::string& sources) {
        std::string error;
        vault = corvalo::test::LoadVaultFromSources(CORVALO_ATTRIB_SCHEMA, sources, "mocamera/data/db/", error);
        ASSERT_NE(vault, nullptr) << error;
    }
    void TearDown() override { corvalo::test::UnloadVault(vault); }
    Attrib::Vault* vault = nullptr;
};

const char* const kTwoCollections =
    "collection movableobjects_camera default\n"
    "  Pitch = 40\n  ZoomMin = 3\n  ZoomMax = 15\n  ZoomSpeed = 0.5\n  StartDistance = 8\n  PanSpeed = 0.3\n"
    "  PanCurve = floats 0 0 0 0  0 0.125 0.25 0.375 0.5 0.625 0.75 1  0 0.1 0.2 0.3 0.4 0.5 0.6 0.9\n"
    "end\n"
    "collection movableobjects_camera DIST_corvalo_London\n  Pitch = 65\n  StartDistance = 12\nend\n";

TEST_F(MoveableObjectCameraVault, LevelThreeReadsDefaultAndLevelTenItsOwn) {
    Load(kTwoCollections);
    Camera camera;
    camera.BindTuning(3);
    EXPECT_FLOAT_EQ(camera.GetTuning().pitch, 40.0f);
    EXPECT_FLOAT_EQ(camera.GetTuning().zoomMin, 3.0f);
    EXPECT_FLOAT_EQ(camera.GetTuning().zoomMax, 15.0f);
    EXPECT_FLOAT_EQ(camera.GetTuning().zoomSpeed, 0.5f);
    EXPECT_FLOAT_EQ(camera.GetTuning().panSpeed, 0.3f);
    EXPECT_FLOAT_EQ(camera.GetTuning().panCurveX[7], 1.0f);
    EXPECT_FLOAT_EQ(camera.GetTuning().panCurveY[7], 0.9f);
    EXPECT_FLOAT_EQ(camera.mDistance, 8.0f) << "starts at the tuning's distance";
    camera.BindTuning(10);
    EXPECT_FLOAT_EQ(camera.GetTuning().pitch, 65.0f);
    EXPECT_FLOAT_EQ(camera.mDistance, 12.0f);
}

// A vault without the class's collections reads the class's zeros: the camera sits on its focus
// with no direction, and nothing divides by a zero span.
TEST_F(MoveableObjectCameraVault, AMissingCollectionReadsZerosAndGivesNoNaN) {
    Load("collection movableobjects default\nend\n");
    Camera camera;
    camera.BindTuning(10);
    EXPECT_EQ(camera.GetTuning().pitch, 0.0f);
    EXPECT_EQ(camera.mDistance, 0.0f);
    Camera::Controls c;
    c.pointerValid = 1.0f, c.pointerX = 0.7f, c.zoomOut = true;
    camera.Update(c);
    const Camera::Transform& t = camera.GetTransform();
    for (float v : {t.right.x, t.right.y, t.right.z, t.up.x, t.up.y, t.up.z, t.at.x, t.at.y, t.at.z, t.position.x})
        EXPECT_TRUE(std::isfinite(v));
}

// Zoom in wins over zoom out; the Nunchuk's buttons count under its scheme only; the limit is
// tested before the step, so one step passes it.
TEST(MoveableObjectCamera, Zoom) {
    const struct {
        bool in, out, nunchukIn, nunchukOut, scheme;
        float from, to;
        const char* what;
    } cases[] = {
        {true, true, false, false, false, 10.0f, 9.75f, "both: in"},
        {false, true, true, false, true, 10.0f, 9.75f, "the Nunchuk's in over the Remote's out"},
        {false, false, true, false, false, 10.0f, 10.0f, "the Nunchuk's without its scheme"},
        {false, false, false, true, true, 10.0f, 10.25f, "the Nunchuk's out"},
        {true, false, false, false, false, 4.1f, 3.85f, "past the nearest"},
        {true, false, false, false, false, 4.0f, 4.0f, "at the nearest"},
        {false, true, false, false, false, 19.9f, 20.15f, "past the farthest"},
        {false, true, false, false, false, 20.0f, 20.0f, "at the farthest"},
        {false, false, false, false, false, 10.0f, 10.0f, "neither"},
    };
    for (const auto& c : cases) {
        Camera camera;
        Camera::Tuning t;
        t.pitch = 50.0f, t.zoomMin = 4.0f, t.zoomMax = 20.0f, t.zoomSpeed = 0.25f, t.startDistance = c.from;
        camera.SetTuning(t);
        Camera::Controls k;
        k.zoomIn = c.in, k.zoomOut = c.out, k.nunchukZoomIn = c.nunchukIn, k.nunchukZoomOut = c.nunchukOut;
        k.nunchukScheme = c.scheme;
        camera.Update(k);
        EXPECT_NEAR(camera.mDistance, c.to, 1e-5f) << c.what;
    }
}

// The matrix: the eye above the focus at the pitch and distance, looking at it, right flat and
// the axes orthonormal.
TEST(MoveableObjectCamera, TheMatrixLooksDownAtTheFocus) {
    Camera camera;
    Camera::Tuning t;
    t.pitch = 50.0f, t.startDistance = 10.0f;
    camera.SetTuning(t);
    camera.mFocusPoint = {3.0f, 0.5f, -2.0f};
    camera.Update(Camera::Controls{});
    const Camera::Transform& m = camera.GetTransform();
    const float dx = m.position.x - 3.0f, dy = m.position.y - 0.5f, dz = m.position.z + 2.0f;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 10.0f, 1e-4f);
    EXPECT_NEAR(dy, 10.0f * std::sin(50.0f * 3.14159265f / 180.0f), 1e-4f) << "above the focus";
    EXPECT_NEAR(m.at.x * dx + m.at.y * dy + m.at.z * dz, -10.0f, 1e-4f) << "looking at the focus";
    EXPECT_NEAR(m.right.y, 0.0f, 1e-6f);
    auto dot = [](const Camera::Row& a, const Camera::Row& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    EXPECT_NEAR(dot(m.right, m.up), 0.0f, 1e-5f);
    EXPECT_NEAR(dot(m.up, m.at), 0.0f, 1e-5f);
    EXPECT_NEAR(dot(m.up, m.up), 1.0f, 1e-5f);
    EXPECT_GT(m.up.y, 0.0f) << "up is up";
}

}  // namespace
