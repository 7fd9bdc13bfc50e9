// The fixture level drawn by DeferredMan::Render from the game camera (slot 5) on the rasteriser,
// shown through EndFrame and the PNG frame dump.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/support/Golden.h"
#include "vykrender/render/deferred/DeferredMan.h"
#include "vykrender/render/deferred/SceneLayers.h"
#include "vykrender/tests/GraphicsFixture.h"
#include "vykrender/tests/LayerTestSupport.h"
#include "vykrender/tests/LevelScene.h"

namespace {

using namespace Vyk::Render;
using namespace Vyk::Render::Deferred;

using WorldGolden = vykrender_test::LevelGoldenTest;

// Looked at: the brick ground runs from deep blue on the left to orange on the right (the light
// map's columns through the ramp); the small specular box left of the panes is washed pale by
// its highlight; the larger box further left shows the sphere map's faces (blue, magenta,
// yellow); the fence on the right is cut to its bars; the two glass panes in the middle are
// bluer where they overlap; the far wall carries the detail checker with the white sign in
// front; the jumbo screen top right shows the eight colour bars; the sky fills the rest.
TEST_F(WorldGolden, TheFixtureLevelFromTheGameCamera) {
    const std::vector<std::string> seen = BeginLevelFrame();
    EXPECT_EQ(seen.size(), 11u) << "all but the box behind the camera";
    ASSERT_EQ(renderer.m_WorldOpaqueLayer.m_iPacketCursor, 2u);
    EXPECT_EQ(renderer.m_WorldOpaqueLayer.m_packets[0]->m_pDiffuseTexture,
              DeferredMan::s_ColorScreenGrabHalf.GetTexture());
    renderer.Render(true);
    corvalo::test::ExpectGolden(CORVALO_DEFERRED_GOLDEN_DIR, "world", Shown("world_frames"), 6);
}

// The frame's water and dynamic-object settings for the next picture, and the water scrolled as
// after 99 frames (each frame advances both water layers), so its drawn frame is the 100th.
class SkyWaterGolden : public vykrender_test::LevelGoldenTest {
protected:
    void SetUp() override {
        LevelGoldenTest::SetUp();
        if (HasFatalFailure()) return;
        // The screen-projected light: bright in the middle, falling off to the sides.
        light = scene.Made(32, 32, [](uint32_t x, uint32_t y) {
            const float dx = (float(x) - 15.5f) / 16, dy = (float(y) - 15.5f) / 16;
            const uint32_t v = uint32_t(255 * std::max(0.0f, 1 - (dx * dx + dy * dy)));
            return v << 24 | v << 16 | v << 8 | 0xFFu;
        });
        // The scrolling ripples: diagonal waves, their offsets in blue and alpha.
        ripples = scene.Made(32, 32, [](uint32_t x, uint32_t y) {
            const uint32_t v = uint32_t(127.5f + 127.5f * std::sin(float(x + y) * 0.3927f));
            return v << 24 | v << 16 | v << 8 | v;
        });
        tWaterParams water{};
        water.texture[0] = light, water.texture[1] = ripples;
        water.color[0] = {0.05f, 0.2f, 0.45f, 0.75f};
        water.color[1] = {0.35f, 0.65f, 0.85f, 0.75f};
        water.color[2] = {0.9f, 0.95f, 1.0f, 1.0f};
        water.scale[0] = 0.5f, water.scale[1] = 0.25f, water.scale[2] = 0.125f;
        water.translate[0] = {0.001f, 0.0f}, water.translate[1] = {0.0f, 0.002f};
        translateTex1 = {99 * 2 * water.translate[0].x, 99 * 2 * water.translate[0].y};
        translateTex2 = {99 * 2 * water.translate[1].x, 99 * 2 * water.translate[1].y};
        // The shading ramp, read through the lit colour: the ramp coordinate grows with red.
        ramp = scene.Made(64, 64, [](uint32_t x, uint32_t) {
            const uint32_t v = x * 4;
            return v << 24 | v << 16 | v << 8 | 0xFFu;
        });
        tDMOParams dmo{};
        dmo.idleDMOColor = {0.0f, 0.0f, 0.0f, 1.0f};
        dmo.selectedDMOColor = {0.25f, 0.15f, 0.0f, 1.0f};
        dmo.rollOverDMOColor = {0.0f, 0.3f, 0.0f, 1.0f};
        dmo.invalidDMOPositionColor = {0.5f, 0.0f, 0.0f, 1.0f};
        dmo.validDMOPositionColor = {0.0f, 0.0f, 0.5f, 1.0f};
        dmo.pColorRamp = ramp;
        scene.Light(renderer, dmo, water);
        // The objects' planar shadow: the region's map has eight stripes across x, dark and
        // light in turn.
        shadow = scene.Made(32, 32, [](uint32_t x, uint32_t) {
            const uint32_t v = (x / 4) % 2 ? 0x30u : 0xFFu;
            return v << 24 | v << 16 | v << 8 | 0xFFu;
        });
    }
    void TearDown() override {
        translateTex1 = translateTex2 = tFloat2{0, 0};
        LevelGoldenTest::TearDown();
    }
    renderengine::Texture *light = nullptr, *ripples = nullptr, *ramp = nullptr, *shadow = nullptr;
};

// Looked at: the level of world.png under the pale blue sky pane; in front of the glass panes
// the pond, diagonal blue and white ripple bands of the two scrolled layers over the screen's
// light; front left the selected crate, its bricks washed yellow-orange by the selection tint,
// front right the idle barrel in its plain brick colours; across both run the region's shadow
// stripes, slanted on their sides by the light's direction (darker bands on the barrel, orange
// ones on the crate).
TEST_F(SkyWaterGolden, SkyWaterAndASelectedDynamicObject) {
    BeginLevelFrame();
    ASSERT_EQ(renderer.m_WaterLayer.m_iPacketCursor, 1u) << "the pond";
    ASSERT_EQ(renderer.m_SkyLayer.m_iPacketCursor, 1u);
    const float sun[3] = {-0.4f, -1.0f, 0.3f};
    // The region spans both objects, a stripe 0.675 units wide.
    ASSERT_EQ(scene.FillDMOs(renderer, "crate", shadow, sun, {-2.8f, -9.0f}, {2.6f, -4.0f}, -1.0f), 2u);
    // The dynamic objects are lit by lights 0 (sun) and 1 (specular), which only the skater
    // layer loads, after them: they keep what the previous frame's skater pass loaded.
    SkaterPacket lights = vykrender_test::Zeroed<SkaterPacket>();
    lights.m_vSunColor = {1.0f, 0.95f, 0.85f, 1.0f};
    lights.m_vSunPosition = {-60.0f, 100.0f, 40.0f, 1.0f};
    lights.m_vSunSpecularColor = {1.0f, 1.0f, 1.0f, 1.0f};
    lights.m_fSunSpecularAmount = 1.0f;
    lights.m_fSunSpecularPower = 64.0f;
    lights.m_eCameraIndex = CAMERAIDX_GAMEVIEWPORT1;
    renderer.m_SkaterLayer.SetupLights(&lights);
    renderer.Render(true);
    EXPECT_NEAR(translateTex1.x, 0.2f, 1e-5f);
    corvalo::test::ExpectGolden(CORVALO_DEFERRED_GOLDEN_DIR, "sky_water_dmo", Shown("sky_water_dmo_frames"), 6);
}

}  // namespace
