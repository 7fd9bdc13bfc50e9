// The fixture level drawn by DeferredMan::Render from the game camera (slot 5) on the rasteriser,
// shown through EndFrame and the PNG frame dump.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/support/Golden.h"
#include "vykrender/render/deferred/DeferredMan.h"
#include "vykrender/render/deferred/OverlayLayers.h"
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
    EXPECT_EQ(seen.size(), 12u) << "all but the box behind the camera";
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

// Looked at: the level of world.png under the pale blue sky pane, two soft white cloud puffs of
// the blended sky pane over it at the top left; in front of the glass panes
// the pond, diagonal blue and white ripple bands of the two scrolled layers over the screen's
// light; front left the selected crate, its bricks washed yellow-orange by the selection tint,
// front right the idle barrel in its plain brick colours; across both run the region's shadow
// stripes, slanted on their sides by the light's direction (darker bands on the barrel, orange
// ones on the crate); at the far left, left of the crate, the light-mapped puddle in bands of
// blue, green and yellow, its ripples read through the light map's ramp.
TEST_F(SkyWaterGolden, SkyWaterAndASelectedDynamicObject) {
    BeginLevelFrame();
    ASSERT_EQ(renderer.m_WaterLayer.m_iPacketCursor, 1u) << "the pond";
    ASSERT_EQ(renderer.m_WaterLightMappedLayer.m_iPacketCursor, 1u) << "the puddle";
    ASSERT_EQ(renderer.m_SkyLayer.m_iPacketCursor, 1u);
    // The builder's blended cloud pane, placed in front of the sky.
    didarez::tAffine clouds{};
    clouds.xAxis.x = 22.0f, clouds.yAxis.y = 5.0f, clouds.zAxis.z = 1.0f;
    clouds.wAxis.x = -14.0f, clouds.wAxis.y = 9.0f, clouds.wAxis.z = -90.0f;
    ASSERT_TRUE(scene.Place(renderer, "clouds", clouds, 0));
    ASSERT_EQ(renderer.m_SkyBlendedLayer.m_iPacketCursor, 1u);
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

// Sorted indicator boxes of the builder's box model over the level, the letterbox bars fully in,
// a 3D HUD compass in its own viewport and a half-white transition over all.
class OverlayLevelGolden : public vykrender_test::LevelGoldenTest {
protected:
    // A packet of the builder's indicator box, scaled by `size` and placed at `at`.
    void Box(const float at[3], const float size[3], uint32_t rgba) {
        const auto* model = static_cast<const didarez::tRModelData*>(
            scene.Listed(vykrender_test::LevelScene::LevelKey("vi_box", "Model")));
        ASSERT_NE(model, nullptr);
        const didarez::tRMeshData& mesh = *model->m_pMeshTable.get()[0].m_pMesh.get();
        VIPacket* p = renderer.CreateVIPacket();
        ASSERT_NE(p, nullptr);
        *p = vykrender_test::Zeroed<VIPacket>();
        p->m_pVB = static_cast<renderengine::VertexBuffer*>(mesh.m_pVertexBuffer.get());
        p->m_pVertexDescriptor = static_cast<renderengine::VertexDescriptor*>(mesh.m_pVertexDescriptor.get());
        p->m_DrawParams.m_pDrawParameters = reinterpret_cast<renderengine::DrawParameters*>(mesh.m_DrawParams.get());
        p->m_pDiffuseTexture = scene.Texture("white");
        p->m_Color = {uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba)};
        for (int k = 0; k < 3; ++k) p->m_transform[k][k] = size[k], p->m_transform[3][k] = at[k];
        p->m_transform[3][3] = 1.0f;
        // The renderer's key: the projected depth of the translation times -2^31 (far first).
        float z = vp[14], w = vp[15];
        for (int k = 0; k < 3; ++k) z += at[k] * vp[4 * k + 2], w += at[k] * vp[4 * k + 3];
        p->m_key = int32_t(uint32_t(int64_t(double(z / w) * -2147483648.0)));
    }
    // A 3D HUD compass: a dial with a red north needle, turned by `heading` degrees and tilted
    // back, in a viewport of its own at the top right. The plane's matrix places it in camera 7's
    // world, whose eye is at z -2.5 looking along +z: the dial sits at the origin, in front of it
    // (a plane at z -2.5 or less would be behind the eye and clipped away).
    void Compass(float heading) {
        renderengine::Texture* dial = scene.Made(32, 32, [](uint32_t x, uint32_t y) -> uint32_t {
            const float dx = (float(x) - 15.5f) / 16, dy = (float(y) - 15.5f) / 16, r = std::sqrt(dx * dx + dy * dy);
            if (r > 1.0f) return 0;                                      // clear outside the dial
            if (r > 0.85f) return 0xFFFFFFFFu;                           // white rim
            if (std::fabs(dx) < 0.16f * (1 - std::fabs(dy)) && std::fabs(dy) < 0.8f)
                return dy < 0 ? 0xE02020FFu : 0xF0F0F0FFu;               // needle: red north (top row), white south
            return 0x203060C0u;                                          // translucent dark blue face
        });
        ASSERT_NE(dial, nullptr);
        Hud3DPacket* hud = renderer.CreateHud3DPacket();
        ASSERT_NE(hud, nullptr);
        *hud = vykrender_test::Zeroed<Hud3DPacket>();
        // Camera 7's aspect is 320/480 in 4:3: a viewport of that shape keeps the dial round.
        hud->SetViewportParams(500, 96, 120, 180, 0, 1);
        hud->m_ShapeType = kShapeType_Plane;
        hud->m_Color = {1, 1, 1, 1};
        hud->m_pDiffuseTexture = dial;
        // Row vectors: scale 1.6, turn about z by the heading, then tilt 50 degrees about x.
        const float h = heading * 3.14159265f / 180, t = 50.0f * 3.14159265f / 180, k = 1.6f;
        const float turn[3][3] = {{std::cos(h), std::sin(h), 0}, {-std::sin(h), std::cos(h), 0}, {0, 0, 1}};
        const float tilt[3][3] = {{1, 0, 0}, {0, std::cos(t), std::sin(t)}, {0, -std::sin(t), std::cos(t)}};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                float sum = 0;
                for (int j = 0; j < 3; ++j) sum += turn[r][j] * tilt[j][c];
                hud->m_Matrix[r][c] = k * sum;
            }
        hud->m_Matrix[3][3] = 1.0f;
    }
};

// Looked at: the level of world.png lightened by the half-white transition, between grey bars of
// 88 lines at the top and bottom (black lightened); the near indicator box, a translucent orange
// block, stands front left over the ground, the far one, light blue, behind the small specular
// box further back, drawn after the far one; at the top right, beside the jumbo screen and
// above the fence's right end, the compass dial seen tilted back by camera 7: a white-rimmed ellipse with a
// dark blue translucent face and its needle turned 30 degrees, red end up and to the right.
TEST_F(OverlayLevelGolden, IndicatorBoxesBarsHudCompassAndTransitionOverTheLevel) {
    // The shared alpha texture fades the walls out towards their tops (UV set 1's v is the height).
    renderengine::Texture* fade = scene.Made(4, 16, [](uint32_t, uint32_t y) { return 0xFFFFFF00u | (255 - 16 * y); });
    tDMOParams dmo{};
    scene.Light(renderer, dmo, {});
    VILayer::s_AlphaAnimation = 40;
    VILayer::s_pAlphaTexture = fade;
    BeginLevelFrame();
    const float nearAt[3] = {-1.2f, -1.0f, -6.0f}, farAt[3] = {-2.6f, -1.0f, -15.0f}, size[3] = {1.5f, 1.2f, 1.5f};
    Box(farAt, size, 0x40C0FFC0u);   // blue, far
    Box(nearAt, size, 0xFFB020C0u);  // orange, near
    renderer.Sort();
    ASSERT_EQ(renderer.m_VILayer.GetHeldCount(), 2u);
    EXPECT_EQ(renderer.m_VILayer.m_packets[0]->m_transform[3][2], farAt[2]) << "far first";
    renderer.CreateTheaterScreenPacket()->m_fDelta = 1.0f;
    Compass(30.0f);
    TransitionPacket* fadeIn = renderer.CreateTransitionPacket();
    ASSERT_NE(fadeIn, nullptr);
    *fadeIn = TransitionPacket{{1.0f, 1.0f, 1.0f, 1.0f}, 0.5f};
    renderer.Render(true);
    VILayer::s_AlphaAnimation = 0;
    VILayer::s_pAlphaTexture = nullptr;
    corvalo::test::ExpectGolden(CORVALO_DEFERRED_GOLDEN_DIR, "overlays", Shown("overlays_level_frames"), 6);
}

}  // namespace
