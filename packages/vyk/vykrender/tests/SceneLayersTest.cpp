// The water, sky and dynamic-object layers over the GP recorder: scroll matrices and colour
// registers, missing water textures, planar shadow projections, tint priorities, and the modes
// each layer sets and restores.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "renderengine_base/Device.h"
#include "vykrender/render/deferred/SceneLayers.h"
#include "vykrender/tests/GraphicsFixture.h"
#include "vykrender/tests/LayerTestSupport.h"

namespace {

using namespace Vyk::Render;
using namespace Vyk::Render::Deferred;
using renderengine::Device;
using vykrender_test::DrawableQuad;
using vykrender_test::Has;
using vykrender_test::Last;
using vykrender_test::LastFloats;
using vykrender_test::Zeroed;

// The value of `name=` in a recorder line, or -1.
int Field(const std::string& line, const std::string& name) {
    const size_t at = line.find(" " + name + "=");
    return at == std::string::npos ? -1 : std::stoi(line.substr(at + name.size() + 2));
}

class SceneLayers : public vykrender_test::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        translateTex1 = translateTex2 = tFloat2{0, 0};
        tWaterParams& w = WaterLayerComponent::s_tWaterParams;
        w.texture[0] = w.texture[1] = Vyk::RenderUtil::s_pTexture;
        w.color[0] = {1.0f, 0.5f, 0.25f, 1.0f};
        w.color[1] = {0.0f, 0.0f, 0.0f, 0.0f};
        w.color[2] = {0.2f, 0.4f, 0.6f, 0.8f};
        w.scale[0] = 1.0f, w.scale[1] = 3.0f, w.scale[2] = 2.0f;
        w.translate[0] = {0.001f, 0.0f};
        w.translate[1] = {0.0f, 0.002f};
    }
    void TearDown() override {
        DMOLayer::s_pColorRamp = nullptr;
        DMORegionLayer::s_bVisible = false;
        GraphicsTest::TearDown();
    }
};

TEST_F(SceneLayers, WaterScrollsOncePerRenderAndLoadsItsColourRegisters) {
    WaterLayer water;
    WaterLightMappedLayer lit;
    water.Init();
    lit.Init();
    ASSERT_NE(water.m_pPS, nullptr) << "pair 23";
    ASSERT_NE(lit.m_pPS, nullptr) << "pair 24";
    std::vector<std::string> log;
    for (int frame = 0; frame < 100; ++frame) {
        water.Render(nullptr, 0);
        log = Log();
        lit.Render(nullptr, 0);
        if (frame < 99) Log();
    }
    EXPECT_NEAR(translateTex1.x, 0.2f, 1e-5f) << "both layers advance the shared offset";
    EXPECT_EQ(translateTex1.y, 0.0f);
    EXPECT_NEAR(translateTex2.y, 0.4f, 1e-5f);
    const std::vector<std::string> litLog = Log();
    // The last call (the light-mapped layer) loaded scale × offset into the first row.
    vykrender_test::ExpectNear(LastFloats(litLog, "XF MTX row=33 "), {3, 0, 0, 3 * translateTex1.x, 0, 3, 0, 0},
                               "scroll layer 1");
    vykrender_test::ExpectNear(LastFloats(litLog, "XF MTX row=36 "), {2, 0, 0, 0, 0, 2, 0, 2 * translateTex2.y},
                               "scroll layer 2");
    EXPECT_NEAR(LastFloats(litLog, "XF MTX row=33 ")[3], 0.6f, 1e-4f);
    for (const std::vector<std::string>* l : {static_cast<const std::vector<std::string>*>(&log), &litLog}) {
        // Register 0 (GX id 1): red 255 and alpha 255 low, blue 63 and green 127 high.
        EXPECT_TRUE(Has(*l, "BP TEVREG2 a=255 b=255"));
        EXPECT_TRUE(Has(*l, "BP TEVREG3 a=63 b=127"));
        EXPECT_TRUE(Has(*l, "BP TEVREG6 a=51 b=204")) << "register 2: 0.2 -> 51, 0.8 -> 204";
    }
    // The plain layer perturbs stages 0 and 1 through indirect matrix 0, the lit one through 1
    // (its matrix 0 is the ramp lookup of stage 3, from indirect stage 1).
    const struct {
        const std::vector<std::string>* log;
        int matrix;
    } layers[] = {{&log, 1}, {&litLog, 2}};
    for (const auto& c : layers) {
        bool stage0 = false, stage1 = false;
        for (const std::string& l : *c.log) {
            if (l.rfind("BP INDCMD0 ", 0) == 0 && Field(l, "mtx") == c.matrix && Field(l, "bias") == 7) stage0 = true;
            if (l.rfind("BP INDCMD1 ", 0) == 0 && Field(l, "mtx") == c.matrix && Field(l, "bias") == 7) stage1 = true;
        }
        EXPECT_TRUE(stage0 && stage1) << "matrix " << c.matrix;
        EXPECT_EQ(Field(Last(*c.log, "BP INDCMD2 "), "mtx"), 0) << "stage 2 looks up directly";
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(Field(Last(*c.log, "BP INDCMD" + std::to_string(s) + " "), "mtx"), 0) << "direct after";
        const std::string gen = Last(*c.log, "BP GENMODE");
        EXPECT_EQ(Field(gen, "cull"), 1) << gen;
        EXPECT_EQ(Field(gen, "inds"), 0) << gen;
        EXPECT_EQ(Field(gen, "texgens"), 1) << gen;
        EXPECT_EQ(Field(Last(*c.log, "BP BLENDMODE"), "blend"), 0);
    }
    bool rampStage = false;
    for (const std::string& l : litLog)
        if (l.rfind("BP INDCMD3 ", 0) == 0 && Field(l, "stage") == 1 && Field(l, "mtx") == 1) rampStage = true;
    EXPECT_TRUE(rampStage) << "the light map's ramp lookup on stage 3";
    EXPECT_EQ(Field(Last(litLog, "BP INDCMD3 "), "mtx"), 0);
    for (uint32_t slot = 0; slot < 8; ++slot) EXPECT_EQ(Device::BoundTexture(slot), nullptr) << slot;
    water.UnInit();
    lit.UnInit();
}

TEST_F(SceneLayers, WaterWithoutBothTexturesSkipsItsPacketsButNotItsStatesOrScroll) {
    WaterLayer water;
    water.Init();
    DrawableQuad quad;
    WaterPacket packet = Zeroed<WaterPacket>();
    quad.Fill(packet);
    WaterPacket* packets[] = {&packet, &packet};
    renderengine::Texture* const t = Vyk::RenderUtil::s_pTexture;
    const struct {
        renderengine::Texture *first, *second;
        size_t draws;
    } cases[] = {{t, t, 2}, {nullptr, t, 0}, {t, nullptr, 0}, {nullptr, nullptr, 0}};
    float expected = 0.0f;
    for (const auto& c : cases) {
        WaterLayerComponent::s_tWaterParams.texture[0] = c.first;
        WaterLayerComponent::s_tWaterParams.texture[1] = c.second;
        Log();
        water.Render(packets, 2);
        expected += 0.001f;
        const std::vector<std::string> log = Log();
        EXPECT_EQ(Draws(log), c.draws);
        EXPECT_EQ(Field(Last(log, "BP GENMODE"), "cull"), 1) << "restored";
        EXPECT_EQ(Field(Last(log, "BP BLENDMODE"), "blend"), 0) << "restored";
        EXPECT_FLOAT_EQ(translateTex1.x, expected) << "the scroll still advances";
        EXPECT_EQ(Device::BoundTexture(0), nullptr);
        EXPECT_EQ(Device::BoundTexture(1), nullptr);
    }
    water.UnInit();
}

TEST_F(SceneLayers, WaterWithoutPacketsEndsInTheStateOfARunWithPackets) {
    WaterLightMappedLayer lit;
    lit.Init();
    DrawableQuad quad;
    WaterLightMappedPacket packet = Zeroed<WaterLightMappedPacket>();
    quad.Fill(packet);
    packet.m_pLightMapTexture = Vyk::RenderUtil::s_pTexture;
    WaterLightMappedPacket* packets[] = {&packet};
    // What the layer restores: culling, indirect stages and texture generators, blending, the
    // indirect commands of stages 0 to 3.
    auto restored = [](const std::vector<std::string>& log) {
        const std::string gen = Last(log, "BP GENMODE");
        std::vector<std::string> out = {std::to_string(Field(gen, "cull")), std::to_string(Field(gen, "inds")),
                                        std::to_string(Field(gen, "texgens")), Last(log, "BP BLENDMODE")};
        for (int s = 0; s < 4; ++s) out.push_back(Last(log, "BP INDCMD" + std::to_string(s) + " "));
        return out;
    };
    Log();
    lit.Render(packets, 1);
    const std::vector<std::string> with = Log();
    ASSERT_EQ(Draws(with), 1u);
    lit.Render(nullptr, 0);
    const std::vector<std::string> without = Log();
    EXPECT_EQ(Draws(without), 0u);
    EXPECT_EQ(restored(without), restored(with));
    for (uint32_t slot = 0; slot < 8; ++slot) EXPECT_EQ(Device::BoundTexture(slot), nullptr) << slot;
    lit.UnInit();
}

// ---- Sky ----

TEST_F(SceneLayers, SkyTestsButNeverWritesDepthAndTheBlendedSkyBlends) {
    SkyLayer sky;
    SkyBlendedLayer blended;
    sky.Init();
    blended.Init();
    ASSERT_NE(sky.m_pPS, nullptr) << "pair 6";
    DrawableQuad quad;
    SkyPacket a = Zeroed<SkyPacket>();
    SkyBlendedPacket b = Zeroed<SkyBlendedPacket>();
    quad.Fill(a);
    quad.Fill(b);
    SkyPacket* skyPackets[] = {&a, &a};
    SkyBlendedPacket* blendedPackets[] = {&b};
    Log();
    sky.Render(skyPackets, 2);
    std::vector<std::string> log = Log();
    EXPECT_EQ(Draws(log), 2u);
    std::vector<std::string> z = Matching(log, "BP ZMODE");
    ASSERT_EQ(z.size(), 4u) << "set and restored per packet";
    EXPECT_EQ(z[0], "BP ZMODE enable=1 func=3 update=0");
    EXPECT_EQ(z[3], "BP ZMODE enable=1 func=3 update=1");
    EXPECT_TRUE(Matching(log, "BP BLENDMODE").empty()) << "the opaque sky does not blend";
    EXPECT_EQ(Field(Last(log, "BP GENMODE"), "cull"), 1);
    blended.Render(blendedPackets, 1);
    log = Log();
    const std::vector<std::string> blend = Matching(log, "BP BLENDMODE");
    ASSERT_EQ(blend.size(), 2u);
    EXPECT_EQ(Field(blend[0], "blend"), 1);
    EXPECT_EQ(Field(blend[1], "blend"), 0);
    sky.Render(nullptr, 0);
    for (const std::string& l : vykrender_test::Written(Log())) ADD_FAILURE() << "no packets, no state: " << l;
    sky.UnInit();
    blended.UnInit();
}

// ---- Dynamic objects ----

// s and t of the world point p under a planar shadow transform.
std::pair<float, float> Project(const float m[3][4], float x, float y, float z) {
    return {m[0][0] * x + m[0][1] * y + m[0][2] * z + m[0][3], m[1][0] * x + m[1][1] * y + m[1][2] * z + m[1][3]};
}

TEST(PlanarShadow, PointsMoveAlongTheLightOntoTheRegion) {
    const struct {
        float light[3];
        tFloat2 min, max;
        float height, x, y, z, s, t;
    } cases[] = {
        {{0, -1, 0}, {0, 0}, {100, 50}, 0, 25, -5, 10, 0.25f, 0.2f},
        {{0, -1, 0}, {0, 0}, {100, 50}, 7, 25, 0, 10, 0.25f, 0.2f},
        {{0, -1, 0}, {0, 0}, {100, 50}, -3, 25, 13, 10, 0.25f, 0.2f},
        {{0, -3, 0}, {0, 0}, {100, 50}, 0, 25, 40, 10, 0.25f, 0.2f},  // only the direction counts
        {{1, -1, 0}, {0, 0}, {100, 100}, 0, 10, 5, 0, 0.15f, 0.0f},    // d = (-1, 1, 0) after / d.y
        {{0, -1, 2}, {-10, -20}, {10, 20}, 1, 0, 2, 0, 0.5f, 0.55f},  // d = (0, 1, −2): z moves to 2
    };
    for (const auto& c : cases) {
        float m[3][4];
        PlanarShadowTransform(c.light, c.min, c.max, c.height, m);
        const auto [s, t] = Project(m, c.x, c.y, c.z);
        EXPECT_NEAR(s, c.s, 1e-6f) << c.x << "," << c.y << "," << c.z;
        EXPECT_NEAR(t, c.t, 1e-6f) << c.x << "," << c.y << "," << c.z;
        EXPECT_EQ(m[2][3], 1.0f);
        DMOPacket p = Zeroed<DMOPacket>();
        p.SetShadowTransform(c.light, c.min, c.max, c.height);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 4; ++k) EXPECT_EQ(p.m_ShadowTransform[r][k], m[r][k]);
    }
}

TEST(PlanarShadow, DegenerateLightsAndRegionsGiveTheZeroTransform) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float light[3];
        tFloat2 min, max;
        const char* what;
    } cases[] = {
        {{0, 0, 0}, {0, 0}, {1, 1}, "no light"},
        {{1e-8f, -1e-8f, 0}, {0, 0}, {1, 1}, "a light shorter than 1e-6"},
        {{1, 0, 0}, {0, 0}, {1, 1}, "a level light"},
        {{1, 1e-9f, 0}, {0, 0}, {1, 1}, "an almost level light"},
        {{0, -1, 0}, {5, 0}, {5, 1}, "a region of no width"},
        {{0, -1, 0}, {0, 2}, {1, 2}, "a region of no depth"},
        {{nan, -1, 0}, {0, 0}, {1, 1}, "NaN in the light"},
        {{0, -1, 0}, {0, 0}, {nan, 1}, "NaN in the region"},
    };
    for (const auto& c : cases) {
        float m[3][4];
        for (auto& row : m)
            for (float& f : row) f = 9.0f;
        PlanarShadowTransform(c.light, c.min, c.max, 2.0f, m);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 4; ++k) EXPECT_EQ(m[r][k], 0.0f) << c.what << " [" << r << "][" << k << "]";
    }
}

TEST(PlanarShadow, TheRegionLayerKeepsItsProjection) {
    DMORegionLayer::UpdateAttributes(true, nullptr, Vector4{1, -1, 0, 0}, tFloat2{0, 0}, tFloat2{100, 100}, 0.0f);
    const auto [s, t] = Project(DMORegionLayer::s_ShadowTransform, 10, 5, 0);
    EXPECT_NEAR(s, 0.15f, 1e-6f);
    EXPECT_NEAR(t, 0.0f, 1e-6f);
    DMORegionLayer::UpdateAttributes(false, nullptr, Vector4{0, 0, 0, 0}, tFloat2{0, 0}, tFloat2{1, 1}, 0.0f);
    EXPECT_EQ(DMORegionLayer::s_ShadowTransform[0][0], 0.0f);
    EXPECT_EQ(DMORegionLayer::s_ShadowTransform[2][3], 0.0f) << "no light: the zero transform";
    EXPECT_FALSE(DMORegionLayer::s_bVisible);
}

class DMOLayers : public SceneLayers {
protected:
    void SetUp() override {
        SceneLayers::SetUp();
        tDMOParams params{};
        params.idleDMOColor = {10 / 255.0f, 0, 0, 0.5f};
        params.selectedDMOColor = {20 / 255.0f, 0, 0, 0.5f};
        params.rollOverDMOColor = {30 / 255.0f, 0, 0, 0.5f};
        params.invalidDMOPositionColor = {40 / 255.0f, 0, 0, 0.5f};
        params.validDMOPositionColor = {50 / 255.0f, 0, 0, 0.5f};
        params.pColorRamp = Vyk::RenderUtil::s_pTexture;
        DMOLayer::UpdateAttributes(params);
        layer.Init();
        quad.emplace();
        quad->Fill(packet);
        packet.m_pLightTexture = Vyk::RenderUtil::s_pTexture;
        for (int i = 0; i < 4; ++i) packet.m_transform[i][i] = 1.0f;
    }
    void TearDown() override {
        layer.UnInit();
        quad.reset();
        SceneLayers::TearDown();
    }
    DMOLayer layer;
    std::optional<DrawableQuad> quad;  // made once the render device is up
    DMOPacket packet = Zeroed<DMOPacket>();
};

TEST_F(DMOLayers, TheTintFollowsTheSelectionPriorities) {
    const struct {
        bool selected, rollOver, teleport, valid;
        uint32_t red, alpha;
    } cases[] = {
        {false, false, false, false, 10, 255}, {true, true, true, true, 20, 127}, {false, true, true, false, 30, 255},
        {false, false, true, false, 40, 255},  {false, false, true, true, 50, 255}, {false, false, false, true, 10, 255},
        {true, false, false, false, 20, 127},
    };
    DMOPacket* packets[] = {&packet};
    for (const auto& c : cases) {
        packet.mIsSelected = c.selected, packet.mIsRollOver = c.rollOver;
        packet.mIsTeleportMode = c.teleport, packet.mIsValidTeleportPosition = c.valid;
        Log();
        layer.Render(packets, 1);
        const std::vector<std::string> log = Log();
        EXPECT_EQ(Draws(log), 1u);
        // Constant colour 1: red and alpha low; only the selected tint keeps its own alpha.
        EXPECT_EQ(Last(log, "BP KONST2 "), "BP KONST2 a=" + std::to_string(c.red) + " b=" + std::to_string(c.alpha))
            << c.selected << c.rollOver << c.teleport << c.valid;
    }
}

TEST_F(DMOLayers, SunSpecularAndMatricesOfAPacket) {
    packet.mSunSpecColor = {1.0f, 0.5f, 0.25f, 0.0f};
    packet.mfSunSpecularAmount = 0.5f;
    packet.m_transform[3][0] = 7, packet.m_transform[3][1] = 8, packet.m_transform[3][2] = 9;
    packet.m_transform[0][1] = 2;  // x axis (1, 2, 0)
    PlanarShadowTransform(std::data({0.0f, -1.0f, 0.0f}), tFloat2{0, 0}, tFloat2{100, 50}, 0, packet.m_ShadowTransform);
    DMOPacket* packets[] = {&packet};
    Log();
    layer.Render(packets, 1);
    const std::vector<std::string> log = Log();
    EXPECT_EQ(Last(log, "BP KONST0 "), "BP KONST0 a=127 b=255") << "red 255 × 0.5, alpha 255";
    EXPECT_EQ(Last(log, "BP KONST1 "), "BP KONST1 a=31 b=63");
    // Object to world in the processor's form: the object matrix's columns as rows.
    vykrender_test::ExpectNear(LastFloats(log, "XF MTX row=30 "), {1, 0, 0, 7, 2, 1, 0, 8, 0, 0, 1, 9}, "object");
    vykrender_test::ExpectNear(LastFloats(log, "XF POSTMTX row=0 "), {0.01f, 0, 0, 0, 0, 0, 0.02f, 0, 0, 0, 0, 1},
                               "world to shadow texture");
    EXPECT_EQ(Last(log, "BP KONST4 "), "BP KONST4 a=15 b=15") << "the dynamic-object shadow bias 0x0F";
    for (uint32_t slot = 0; slot < 8; ++slot) EXPECT_EQ(Device::BoundTexture(slot), nullptr) << slot;
}

TEST_F(DMOLayers, NoRampDrawsNothingAndPacketsWithoutSpecularAreSkipped) {
    DMOPacket bare = Zeroed<DMOPacket>();
    quad->Fill(bare);
    DMOPacket* packets[] = {&packet, &bare, &packet};
    Log();
    layer.Render(packets, 3);
    std::vector<std::string> log = Log();
    EXPECT_EQ(Draws(log), 2u) << "the packet without a specular texture is skipped";
    DMOLayer::s_pColorRamp = nullptr;
    layer.Render(packets, 3);
    log = Log();
    EXPECT_EQ(Draws(log), 0u);
    const std::vector<std::string> blend = Matching(log, "BP BLENDMODE");
    ASSERT_EQ(blend.size(), 2u);
    EXPECT_EQ(Field(blend[0], "blend"), 1);
    EXPECT_EQ(Field(blend[1], "blend"), 0) << "blending restored";
}

TEST_F(SceneLayers, TheRegionLayerDrawsOnlyWhileVisible) {
    DMORegionLayer layer;
    layer.Init();
    DrawableQuad quad;
    DMORegionPacket packet = Zeroed<DMORegionPacket>();
    quad.Fill(packet);
    DMORegionPacket* packets[] = {&packet};
    DMORegionLayer::s_bVisible = false;
    Log();
    layer.Render(packets, 1);
    for (const std::string& l : vykrender_test::Written(Log())) ADD_FAILURE() << "hidden: no state touched: " << l;
    DMORegionLayer::s_bVisible = true;
    layer.Render(packets, 1);
    const std::vector<std::string> log = Log();
    EXPECT_EQ(Draws(log), 1u);
    const std::vector<std::string> z = Matching(log, "BP ZMODE");
    ASSERT_EQ(z.size(), 2u);
    EXPECT_EQ(z[0], "BP ZMODE enable=1 func=3 update=0");
    EXPECT_EQ(z[1], "BP ZMODE enable=1 func=3 update=1");
    EXPECT_EQ(Field(Last(log, "BP GENMODE"), "cull"), 1);
    EXPECT_EQ(Field(Last(log, "BP BLENDMODE"), "blend"), 0);
    layer.UnInit();
}

}  // namespace
