// The indicator and overlay layers over the GP recorder: the state tables around the packets,
// the first-packet rule of the full-screen layers, bar heights and widths, the 3D HUD's
// viewports and camera.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "code/pres/VIInstances.h"
#include "platform/gx/Texels.h"
#include "platform/os/OSCache.h"
#include "renderengine_base/Device.h"
#include "tests/support/Golden.h"
#include "vykrender/ScreenUtil.h"
#include "vykrender/render/deferred/DeferredMan.h"
#include "vykrender/render/deferred/LayerMemory.h"
#include "vykrender/render/deferred/OverlayLayers.h"
#include "vykrender/tests/GraphicsFixture.h"
#include "vykrender/tests/LayerTestSupport.h"

namespace {

using namespace Vyk::Render;
using namespace Vyk::Render::Deferred;
using renderengine::Device;
using vykrender_test::DrawableQuad;
using vykrender_test::Has;
using vykrender_test::Last;
using vykrender_test::Zeroed;

// The register name and fields of each line, in order, for lines starting with one of `prefixes`.
std::vector<std::string> Only(const std::vector<std::string>& log, std::initializer_list<const char*> prefixes) {
    std::vector<std::string> out;
    for (const std::string& l : log)
        for (const char* p : prefixes)
            if (l.rfind(p, 0) == 0) {
                out.push_back(l);
                break;
            }
    return out;
}

// The x and y of the vertex lines' positions, as "x,y".
std::vector<std::string> Positions(const std::vector<std::string>& log) {
    std::vector<std::string> out;
    for (const std::string& l : log) {
        const size_t at = l.find(" pos=");
        if (l.rfind("  v", 0) != 0 || at == std::string::npos) continue;
        std::string xyz = l.substr(at + 5, l.find(' ', at + 5) - at - 5);
        if (!xyz.empty() && xyz.front() == '(') xyz = xyz.substr(1, xyz.size() - 2);
        out.push_back(xyz.substr(0, xyz.rfind(',')));
    }
    return out;
}

class OverlayLayers : public vykrender_test::GraphicsTest {
protected:
    void TearDown() override {
        VILayer::s_AlphaAnimation = 0;
        VILayer::s_pAlphaTexture = nullptr;
        GraphicsTest::TearDown();
    }
};

class WideOverlayLayers : public OverlayLayers {
protected:
    bool Wide() const override { return true; }
};

TEST_F(OverlayLayers, IndicatorStatesAroundThePacketsAlsoForNone) {
    VILayer layer;
    layer.Init();
    ASSERT_NE(layer.m_pPS, nullptr) << "pair 19";
    VILayer::s_AlphaAnimation = 200;
    VILayer::s_pAlphaTexture = Vyk::RenderUtil::s_pTexture;
    for (uint32_t count : {0u, 2u}) {
        DrawableQuad quad;
        VIPacket packet = Zeroed<VIPacket>();
        quad.Fill(packet);
        packet.m_Color = {10, 20, 30, 0};  // a tint of alpha 0 is still drawn
        for (int i = 0; i < 4; ++i) packet.m_transform[i][i] = 1.0f;
        VIPacket* packets[] = {&packet, &packet};
        Log();
        layer.Render(packets, count);
        const std::vector<std::string> log = Log();
        EXPECT_EQ(Draws(log), count);
        std::vector<std::string> seen;
        for (const std::string& l : Only(log, {"BP GENMODE", "BP BLENDMODE", "BP ZMODE", "BP ALPHACOMPARE"})) {
            const std::string name = l.substr(0, l.find(' ', 3));
            if (name == "BP GENMODE") seen.push_back("cull=" + l.substr(l.find("cull=") + 5, 1));
            else if (name == "BP BLENDMODE") seen.push_back("blend=" + l.substr(l.find("blend=") + 6, 1));
            else seen.push_back(l);
        }
        // Before: no culling, blending, depth tested without writes; after: front culling, no
        // blending, depth writes, the alpha test passing everything. Programs may write the
        // generator counts in between; only the layer's own modes are listed here.
        std::vector<std::string> want = {"cull=0", "blend=1", "BP ZMODE enable=1 func=3 update=0"};
        std::vector<std::string> tail = {"cull=1", "blend=0", "BP ZMODE enable=1 func=3 update=1",
                                         "BP ALPHACOMPARE ref0=0 ref1=0 comp0=7 comp1=7 logic=1"};
        ASSERT_GE(seen.size(), want.size() + tail.size()) << count;
        EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 3), want) << count;
        EXPECT_EQ(std::vector<std::string>(seen.end() - 4, seen.end()), tail) << count;
        // Constant 1 carries the frame's fade in its alpha (register pair 2, 3: r and a, b and g).
        EXPECT_TRUE(Has(log, "BP KONST2 a=0 b=200")) << count;
        EXPECT_TRUE(Has(log, "BP KONST3 a=0 b=0")) << count;
        if (count) {
            EXPECT_EQ(Last(log, "BP KONST0 "), "BP KONST0 a=10 b=0") << "the tint, alpha 0";
            EXPECT_EQ(Last(log, "BP KONST1 "), "BP KONST1 a=30 b=20");
        }
        for (uint32_t slot = 0; slot < 8; ++slot) EXPECT_EQ(Device::BoundTexture(slot), nullptr) << slot;
    }
    layer.UnInit();
}

TEST_F(WideOverlayLayers, TheTransitionCoversTheScreenWithTheFirstPacketOnly) {
    TransitionLayer layer;
    TransitionPacket first{{1.0f, 1.0f, 1.0f, 0.0f}, 0.5f}, second{{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f};
    TransitionPacket* packets[] = {&first, &second, &second};
    GfxMan->SetCurrentCameraIndex(CAMERAIDX_CAC_CAMERA);
    Log();
    layer.Render(packets, 3);
    const std::vector<std::string> log = Log();
    EXPECT_EQ(Draws(log), 1u) << "only the first packet";
    EXPECT_EQ(Last(log, "BP KONST0 "), "BP KONST0 a=255 b=127") << "white at alpha 127; its own alpha unused";
    EXPECT_EQ(Last(log, "BP KONST1 "), "BP KONST1 a=255 b=255");
    EXPECT_EQ(Positions(log), (std::vector<std::string>{"0,0", "854,0", "854,480", "0,480"}));
    const std::vector<std::string> blend = Matching(log, "BP BLENDMODE");
    ASSERT_EQ(blend.size(), 2u);
    EXPECT_NE(blend[0].find("blend=1"), std::string::npos) << "blended while drawing";
    EXPECT_NE(blend[1].find("blend=0"), std::string::npos);
    EXPECT_EQ(GfxMan->mCurrentCam, CAMERAIDX_GAMEVIEWPORT1);
}

TEST_F(OverlayLayers, TheLetterboxBarsGrowToEightyEightLines) {
    TheaterScreenLayer layer;
    const struct {
        float delta;
        std::vector<std::string> corners;
    } cases[] = {
        {0.0f, {"0,0", "640,0", "640,0", "0,0", "0,480", "640,480", "640,480", "0,480"}},
        {1.0f, {"0,0", "640,0", "640,88", "0,88", "0,392", "640,392", "640,480", "0,480"}},
        {0.5f, {"0,0", "640,0", "640,44", "0,44", "0,436", "640,436", "640,480", "0,480"}},
    };
    for (const auto& c : cases) {
        TheaterScreenPacket p{c.delta};
        TheaterScreenPacket* packets[] = {&p};
        Log();
        layer.Render(packets, 1);
        const std::vector<std::string> log = Log();
        EXPECT_EQ(Draws(log), 1u) << "both bars in one draw";
        EXPECT_EQ(Positions(log), c.corners) << c.delta;
        EXPECT_TRUE(Has(log, "BP KONST0 a=0 b=255")) << "opaque black";
        EXPECT_EQ(Last(log, "BP ZMODE"), "BP ZMODE enable=1 func=3 update=1");
    }
}

TEST_F(OverlayLayers, FullScreenLayersWithoutPacketsStillEndOnTheGameCamera) {
    TransitionLayer transition;
    TheaterScreenLayer theatre;
    for (int layer = 0; layer < 2; ++layer) {
        GfxMan->SetCurrentCameraIndex(CAMERAIDX_ORTHO_SCREENSPACE);
        Log();
        if (layer == 0) transition.Render(nullptr, 0);
        else theatre.Render(nullptr, 0);
        const std::vector<std::string> log = Log();
        EXPECT_EQ(Draws(log), 0u);
        EXPECT_EQ(GfxMan->mCurrentCam, CAMERAIDX_GAMEVIEWPORT1) << layer;
        EXPECT_NE(Last(log, "BP GENMODE").find("cull=1"), std::string::npos) << layer;
        EXPECT_NE(Last(log, "BP BLENDMODE").find("blend=0"), std::string::npos) << layer;
    }
}

TEST_F(OverlayLayers, TheHudDrawsPlanesInTheirViewportsAndRestoresTheCamera) {
    Hud3DLayer layer;
    layer.Init();
    GXSetViewport(0, 0, 640, 480, 0, 1);
    GfxMan->SetCurrentCameraIndex(CAMERAIDX_OVO_SCREENSCAMERA);
    Hud3DPacket plane = Zeroed<Hud3DPacket>(), box = Zeroed<Hud3DPacket>();
    for (Hud3DPacket* p : {&plane, &box}) {
        p->SetViewportParams(500, 20, 100, 80, 0, 1);
        p->m_Color = {1, 1, 1, 1};
        for (int i = 0; i < 4; ++i) p->m_Matrix[i][i] = 1.0f;
        p->m_Matrix[3][2] = -5.0f;
    }
    box.m_ShapeType = kShapeType_Box;
    EXPECT_EQ(plane.m_ViewportParams[2], 100.0f);
    const struct {
        Hud3DPacket* packet;
        size_t draws;
    } cases[] = {{&plane, 1}, {&box, 0}};
    for (const auto& c : cases) {
        Hud3DPacket* packets[] = {c.packet};
        Log();
        layer.Render(packets, 1);
        const std::vector<std::string> log = Log();
        EXPECT_EQ(Draws(log), c.draws);
        const std::vector<std::string> viewports = Matching(log, "XF VIEWPORT");
        ASSERT_GE(viewports.size(), 2u);
        EXPECT_NE(viewports.front(), viewports.back()) << "the packet's own viewport";
        float restored[6];
        GXGetViewportv(restored);
        EXPECT_EQ(restored[2], 640.0f);
        EXPECT_EQ(restored[3], 480.0f);
        EXPECT_EQ(GfxMan->mCurrentCam, CAMERAIDX_OVO_SCREENSCAMERA) << "the camera it found";
        EXPECT_EQ(Last(log, "BP ZMODE"), "BP ZMODE enable=1 func=3 update=1");
    }
    Log();
    layer.Render(nullptr, 0);
    EXPECT_EQ(GfxMan->mCurrentCam, CAMERAIDX_OVO_SCREENSCAMERA);
    layer.UnInit();
}

// The overlay pass of a frame through the renderer's layers, EndFrame and the PNG dump.
class OverlayGolden : public vykrender_test::GoldenGraphicsTest {
protected:
    bool Wide() const override { return true; }
    void SetUp() override {
        GoldenGraphicsTest::SetUp();
        ASSERT_TRUE(LayerMemory::InitBuffer(1u << 16));
        LayerMemory::Reset();
        DeferredMan::InitScreenGrabs();
        renderer.Init();
    }
    void TearDown() override {
        renderer.UnInit();
        DeferredMan::UnInitScreenGrabs();
        if (block.m_baseResources[0]) renderengine::FreeRenderResource(block);
        LayerMemory::UninitBuffer();
        GoldenGraphicsTest::TearDown();
    }
    renderengine::Texture* Red() {
        renderengine::Texture* t = nullptr;
        EXPECT_TRUE(Vyk::RenderUtil::CreateTexture(&t, &block, 16, 16, renderengine::PIXELFORMAT_RGBA8, false));
        std::vector<uint32_t> px(16 * 16, 0xFF0000FFu);
        for (uint32_t i = 0; i < 16; ++i) px[i] = px[i * 16] = 0x000000FFu;  // dark top and left edges
        const uint32_t bytes = platform::gx::TextureSize(uint32_t(t->m_format) & 0xFF, 16, 16);
        EXPECT_TRUE(platform::gx::EncodeTexture(uint32_t(t->m_format) & 0xFF, px, 16, 16, {t->GetPixelData(), bytes}));
        DCFlushRange(t->GetPixelData(), bytes);
        return t;
    }
    DeferredMan renderer;
    zt::Resource block;
};

// Looked at: a blue screen lightened by the half-white transition to (127, 127, 255), black bars
// of 88 of the 480 lines at the top and bottom lightened to mid grey, and centred in the 3D HUD's
// 160 x 160 viewport at (440, 100) its red plane (lightened to pink), seen head-on by camera 7
// and slightly wider than high under that camera's aspect. The texture's dark top and left edges
// show at the plane's top and left: camera 7 looks along +z, so the corner (-0.5, -0.5) with
// coordinates (1, 1) is on the screen's lower right.
TEST_F(OverlayGolden, BarsHudPlaneAndHalfWhiteTransition) {
    renderer.CreateTheaterScreenPacket()->m_fDelta = 1.0f;
    Hud3DPacket* hud = renderer.CreateHud3DPacket();
    ASSERT_NE(hud, nullptr);
    *hud = Zeroed<Hud3DPacket>();
    hud->SetViewportParams(440, 100, 160, 160, 0, 1);
    hud->m_ShapeType = kShapeType_Plane;
    hud->m_Color = {1, 1, 1, 1};
    for (int i = 0; i < 4; ++i) hud->m_Matrix[i][i] = 1.0f;
    hud->m_pDiffuseTexture = Red();
    TransitionPacket* fade = renderer.CreateTransitionPacket();
    ASSERT_NE(fade, nullptr);
    *fade = TransitionPacket{{1.0f, 1.0f, 1.0f, 1.0f}, 0.5f};
    GfxMan->BeginFrame(true);
    // The scene under the overlays: a blue screen.
    const Matrix44 identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    const float blue[4] = {0, 0, 1, 1};
    Vyk::RenderUtil::RenderScreenSpaceQuad(0, 0, 854, 480, blue, identity, identity);
    // The overlay pass's layers in the renderer's order. A whole DeferredMan::Render would show
    // only what the post-effects restore from the grabs (its grab copies clear the frame), and
    // the post-effect layer is still a stand-in.
    GfxMan->SetCurrentCameraIndex(CAMERAIDX_GAMEVIEWPORT1);
    renderer.m_TheaterScreenLayer.Render();
    renderer.m_Hud3DLayer.Render();
    renderer.m_TransitionLayer.Render();
    GXDrawDone();
    const corvalo::tools::tpl::Image shown = Shown("overlays_golden");
    corvalo::test::ExpectGolden(CORVALO_DEFERRED_GOLDEN_DIR, "overlays_plain", shown, 6);
}

TEST(VIInstances, ACopyTakesEveryField) {
    Vyk::tVIBoxInstance box{};
    box.m_Type = Vyk::kVIInstanceType_ChallengeBoundary;
    box.m_TransformMatrix.Set(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);
    box.m_Size = {2, 3, 4};
    box.m_Color = {1, 2, 3, 4};
    box.m_PostCount = 6;
    const Vyk::tVIBoxInstance copy = box;
    EXPECT_EQ(copy.m_Type, Vyk::kVIInstanceType_ChallengeBoundary);
    EXPECT_EQ(copy.m_TransformMatrix.wAxis.z, 12.0f);
    EXPECT_EQ(copy.m_Size.z, 4.0f);
    EXPECT_EQ(copy.m_Color.a, 4);
    EXPECT_EQ(copy.m_PostCount, 6);
    EXPECT_EQ(int(Vyk::kVIInstanceType_Max), 6);
}

}  // namespace
