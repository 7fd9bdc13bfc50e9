// The skater figure of the level builder, posed by a blend of two clips of the animation writer,
// skinned here through the bone remap table and the inverse bind poses, and drawn by
// DeferredMan::Render over the fixture level with its blurred shadow.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/Golden.h"
#include "vykrender/render/deferred/DeferredMan.h"
#include "vykrender/tests/GraphicsFixture.h"
#include "vykrender/tests/LayerTestSupport.h"
#include "vykrender/tests/LevelScene.h"
#include "vykrender/tests/SkaterFigure.h"

namespace {

using namespace Vyk::Render;
using namespace Vyk::Render::Deferred;
class SkaterGolden : public vykrender_test::LevelGoldenTest {
protected:
    vykrender_test::SkaterFigure figure;
};

// Looked at: the level of world.png with the figure standing on the ground in front of the glass
// panes: a torso and head in the pale lilac weave, the head tipped by the spine's turn, the left
// arm (screen right) raised halfway up to the side, the right one held out and down, the legs
// swung apart, the near one lit, the far one in the brown floor colour; the sun from the upper
// left throws its soft dark shadow to the right and back over the light-mapped ground, arm
// included.
TEST_F(SkaterGolden, ThePosedFigureLitOverTheLevelWithItsBlurredShadow) {
    const float at[3] = {-0.2f, -1.0f, -5.6f};
    const std::vector<float> vertices = figure.SkinnedFigure(at);
    ASSERT_EQ(vertices.size(), 7u * 36 * 6);
    figure.Upload(vertices);
    ASSERT_NE(figure.vb, nullptr);

    // The shadow camera looks along the sun at the figure's middle and maps a square of 2R
    // around it onto the frame's top-left 128 x 128 pixels (a fifth of the width, 128/480 of the
    // height); the shadow map spans the same square.
    const float sun[3] = {-0.45f, 1.0f, 0.35f}, R = 1.6f;
    const Vector4 centre{at[0], at[1] + 1.0f, at[2], 1};
    ViewCamera& shadowCam = GfxMan->mCameras[CAMERAIDX_SHADOWMAP];
    shadowCam.SetLookAt(centre, {centre.x + 10 * sun[0], centre.y + 10 * sun[1], centre.z + 10 * sun[2], 1}, {0, 0, -1, 0});
    shadowCam.SetOrthoMatrix(-R, -R + 2 * R * 5.0f, R, R - 2 * R * 480.0f / 128.0f, -20.0f, 20.0f);
    shadowCam.mType = CAMERA_TYPE_ORTHO;
    float projection[3][4] = {};
    for (int k = 0; k < 4; ++k) {
        projection[0][k] = shadowCam.mV[k][0] / (2 * R);
        projection[1][k] = -shadowCam.mV[k][1] / (2 * R);
    }
    projection[0][3] += 0.5f, projection[1][3] += 0.5f, projection[2][3] = 1.0f;
    // The shadow's mask: no fading on the ground plane.
    renderer.m_pShadowMask = scene.Made(16, 4, [](uint32_t x, uint32_t) {
        const uint32_t v = x * 17;
        return v << 24 | v << 16 | v << 8 | 0xFFu;
    });
    scene.Light(renderer, {}, {}, projection);
    scene.shadowReceivers = true;
    BeginLevelFrame();

    SkaterShadowPacket* silhouette = renderer.CreateSkaterShadowPacket();
    ASSERT_NE(silhouette, nullptr);
    *silhouette = vykrender_test::Zeroed<SkaterShadowPacket>();
    figure.Fill(*silhouette);
    silhouette->m_pUVBuffer = figure.vb;
    silhouette->m_cShadowColorScale = 0x30;  // the light left in the shadow
    SkaterPacket* p = renderer.CreateSkaterPacket();
    ASSERT_NE(p, nullptr);
    *p = vykrender_test::Zeroed<SkaterPacket>();
    figure.Fill(*p);
    p->m_pUVBuffer = figure.vb;
    p->m_pDiffuseTexture = scene.Made(8, 8, [](uint32_t x, uint32_t y) {
        return (x / 2 + y / 2) % 2 ? 0xE8E0D0FFu : 0xC8C0B0FFu;  // a faint weave
    });
    p->m_pSpecularTexture = scene.Made(8, 8, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    std::memcpy(p->m_vSkaterPosition, at, sizeof at);
    p->m_vSunColor = {0.5f, 0.45f, 0.35f, 1.0f};
    p->m_vSunSpecularColor = {1.0f, 1.0f, 1.0f, 1.0f};
    p->m_fSunSpecularAmount = 0.4f;
    p->m_fSunSpecularPower = 32.0f;
    p->m_vSunPosition = {at[0] + 60 * sun[0], at[1] + 60 * sun[1], at[2] + 60 * sun[2], 1.0f};
    p->m_vSkyColor = {0.15f, 0.3f, 0.7f, 1.0f};
    p->m_vFloorColor = {0.35f, 0.2f, 0.08f, 1.0f};
    p->m_fShadowScale = 1.0f;
    p->m_eCameraIndex = CAMERAIDX_GAMEVIEWPORT1;
    p->m_fSkaterOpacity = 255;
    p->m_vRimColor = {0.9f, 0.95f, 1.0f, 1.0f};
    p->m_vRimPosition = {0.7f, 0.2f, -0.7f, 0.0f};

    renderer.Render(false);
    corvalo::test::ExpectGolden(CORVALO_DEFERRED_GOLDEN_DIR, "skater", Shown("skater_frames"), 6);
}

}  // namespace
