// A small producer over loaded world data: placed instances (written by the world-data writer, or
// by the level builder) loaded as an arena are culled against the game camera with FastFrustumCulling, and each visible
// one gets a light-mapped world packet; fully inside or straddling is what the packet's layer sees.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "assets/VykAssetManager.h"
#include "assman/AssetRegistry.h"
#include "didarez/WorldRender.h"
#include "renderengine_base/ArenaCallbacks.h"
#include "tools/arena/ArenaLoader.h"
#include "tools/cli/HostFiles.h"
#include "tools/level/LevelBuilder.h"
#include "tools/render/RenderResourceWriter.h"
#include "tools/worlddata/WorldDataWriter.h"
#include "vykrender/Culling.h"
#include "vykrender/TextureMan.h"
#include "vykrender/render/deferred/DeferredMan.h"
#include "vykrender/tests/GraphicsFixture.h"
#include "vykrender/tests/LayerTestSupport.h"
#include "vykrender/tests/LevelScene.h"

namespace {

using namespace Vyk::Render;
using namespace Vyk::Render::Deferred;

using vykrender_test::LevelScene;
constexpr auto Input = LevelScene::Input;

using Components = vykrender_test::PacketComponents;

class WorldProducer : public vykrender_test::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        renderengine::RegisterArenaReadCallbacks();
        renderengine::MeshHelper::RegisterArenaReadCallbacks();
        didarez::RegisterArenaTypes();
        ASSERT_TRUE(LayerMemory::InitBuffer(kLayerBufferBytes));
        LayerMemory::Reset();
    }
    void TearDown() override {
        LayerMemory::UninitBuffer();
        GraphicsTest::TearDown();
    }
    // The game camera at the origin looking down -Z (90 degrees, near 1, far 100, 4:3) and its
    // view-projection product, as the culling test takes it.
    static void GameCamera(float vp[16]) {
        ViewCamera& cam = GfxMan->mCameras[CAMERAIDX_GAMEVIEWPORT1];
        cam.SetLookAt({0, 0, -1, 1}, {0, 0, 0, 1}, {0, 1, 0, 0});
        cam.SetPerspectiveMatrixRadians(1.5707964f, 1.0f, 100.0f, 4.0f / 3.0f);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                float s = 0;
                for (int k = 0; k < 4; ++k) s += cam.mV[i][k] * cam.mTP[k][j];
                vp[4 * i + j] = s;
            }
    }
    corvalo::tools::arena::ArenaFileLoader loader;
    std::vector<uint8_t> file;
};

TEST_F(WorldProducer, VisibleInstancesBecomePackets) {
    // Bounds per instance (min, max): in front, beyond the far plane, behind, straddling the left
    // edge, before the near plane.
    const float bounds[5][6] = {{-1, -1, -12, 1, 1, -8},    {-1, -1, -400, 1, 1, -300}, {-1, -1, 5, 1, 1, 9},
                                {-30, -1, -12, -5, 1, -8}, {-0.1f, -0.1f, -0.5f, 0.1f, 0.1f, -0.2f}};
    const bool visible[5] = {true, true, false, true, false};
    corvalo::tools::worlddata::WorldDataWriter w(0x7A71);
    std::vector<corvalo::tools::worlddata::InstanceRecord> records(5);
    for (int i = 0; i < 5; ++i) records[i].guid = 0x100 + uint64_t(i), records[i].name = "prop";
    const uint32_t object = w.AddInstances(1, records);
    w.AddTableOfContents({{"env", 0x7100, didarez::ZTOBJECTTYPE_INSTANCEDATA, object}}, {});
    file = w.Write();
    const char* placed = loader.Place(file.data(), file.size());
    ASSERT_EQ(placed, nullptr) << placed;
    ASSERT_EQ(loader.Fixup(), nullptr);
    auto* data = static_cast<didarez::tInstanceData*>(loader.arena()->IdToObject(object));
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(uint32_t(data->m_uiNumInstances), 5u);
    for (int i = 0; i < 5; ++i) {
        didarez::tAABB& b = data->m_Instances.get()[i].m_BBox;
        b.m_Min.x = bounds[i][0], b.m_Min.y = bounds[i][1], b.m_Min.z = bounds[i][2];
        b.m_Max.x = bounds[i][3], b.m_Max.y = bounds[i][4], b.m_Max.z = bounds[i][5];
    }

    float vp[16];
    GameCamera(vp);

    DeferredMan renderer;
    renderer.PurgePackets();
    uint32_t made = 0, fullyInside = 0;
    for (uint32_t i = 0; i < data->m_uiNumInstances; ++i) {
        const didarez::tAABB& b = data->m_Instances.get()[i].m_BBox;
        // The stored bounds are big-endian: the box test takes host floats.
        const float box[8] = {b.m_Min.x, b.m_Min.y, b.m_Min.z, 0, b.m_Max.x, b.m_Max.y, b.m_Max.z, 0};
        uint32_t inside = 7;
        const bool seen = Vyk::RenderUtil::FastFrustumCulling(box, vp, &inside);
        EXPECT_EQ(seen, visible[i]) << "instance " << i;
        if (!seen) continue;
        fullyInside += inside;
        const Components c(renderer, "dilm");
        ASSERT_NE(c.common, nullptr);
        ASSERT_NE(c.lightMap, nullptr);
        ++made;
    }
    EXPECT_EQ(made, 3u);
    EXPECT_EQ(fullyInside, 2u) << "the two wholly inside the sides and the near plane; not the straddler";
    EXPECT_EQ(renderer.m_WorldOpaqueLightMappedLayer.m_iPacketCursor, 3u);
}

// The fixture level end to end: the level builder's two arenas load through the arena loader, the
// texture arena's entries become texture assets, the texture manager binds every material through
// the registry, and the producer files a world packet for each visible mesh in the layer its
// material's name picks.
TEST_F(WorldProducer, TheBuiltLevelBindsItsTexturesAndFillsTheWorldLayers) {
    vykrender_test::LevelScene scene;
    scene.Load();
    if (HasFatalFailure()) return;
    ASSERT_EQ(uint32_t(scene.materials->m_uiNumMaterials), 13u) << "with the indicators' tint";
    const didarez::tRMaterial* m = scene.materials->m_pMaterials.get();
    // The ground lists its light map first: "diffuse" moves to channel 2, the light map to 3.
    EXPECT_STREQ(m[0].m_pChannels.get()[2].m_ShaderInput.Get(), "diffuse");
    EXPECT_EQ(Input(m[0], "diffuse"), scene.Texture("brick"));
    EXPECT_EQ(Input(m[0], "lightmap"), scene.Texture("yard_lightmap"));
    EXPECT_EQ(Input(m[2], "diffuse"), scene.Texture("fence"));
    EXPECT_EQ(Input(m[4], "detail"), scene.Texture("detail"));
    EXPECT_NE(Input(m[4], "detail"), nullptr);
    EXPECT_EQ(Input(m[5], "reflectionmask"), scene.Texture("white"));
    EXPECT_EQ(m[0].m_pChannels.get()[1].m_Image.m_pStream.get(), nullptr) << "the technique channel is never bound";

    float vp[16];
    GameCamera(vp);
    DeferredMan renderer;
    renderer.PurgePackets();
    EXPECT_EQ(scene.Fill(renderer, vp), (std::vector<std::string>{"ground", "specbox", "fence", "glass_near", "glass_far",
                                                                 "wall", "chromebox", "screen", "sign", "sky", "pond",
                                                                 "puddle"}))
        << "the box behind the camera is culled";
    EXPECT_EQ(renderer.m_WorldOpaqueLightMappedLayer.m_iPacketCursor, 1u);
    EXPECT_EQ(renderer.m_WorldOpaqueSpecularLightMappedLayer.m_iPacketCursor, 1u);
    EXPECT_EQ(renderer.m_WorldOpaqueReflectionLightMappedLayer.m_iPacketCursor, 1u);
    EXPECT_EQ(renderer.m_WorldAlphaTestedLayer.m_iPacketCursor, 1u);
    EXPECT_EQ(renderer.m_WorldBlendedLayer.m_iPacketCursor, 2u);
    EXPECT_EQ(renderer.m_WorldOpaqueDetailSpecularLightMappedLayer.m_iPacketCursor, 1u);
    EXPECT_EQ(renderer.m_SkyLayer.m_iPacketCursor, 1u);
    EXPECT_EQ(renderer.m_WaterLayer.m_iPacketCursor, 1u);
    ASSERT_EQ(renderer.m_WaterLightMappedLayer.m_iPacketCursor, 1u) << "the puddle";
    EXPECT_EQ(renderer.m_WaterLightMappedLayer.m_packets[0]->m_pLightMapTexture, scene.Texture("yard_lightmap"));
    EXPECT_EQ(renderer.m_WorldOpaqueLayer.m_iPacketCursor, 2u) << "the jumbo screen and the sign";
    EXPECT_EQ(renderer.m_WorldOpaqueLayer.m_packets[0]->m_pDiffuseTexture, Vyk::RenderUtil::s_pTexture)
        << "the screen keeps the renderer's default: the half-size copy, or without it the default texture";
    EXPECT_EQ(renderer.m_WorldOpaqueLayer.m_packets[1]->m_pDiffuseTexture, scene.Texture("white"));

    ASSERT_EQ(scene.keys.size(), 2u);
    EXPECT_LT(uint32_t(scene.keys["glass_far"]), uint32_t(scene.keys["glass_near"])) << "far panes sort first";
    renderer.m_WorldBlendedLayer.Sort();
    EXPECT_EQ(renderer.m_WorldBlendedLayer.m_packets[0]->m_key, scene.keys["glass_far"]);
    EXPECT_EQ(renderer.m_WorldBlendedLayer.m_packets[1]->m_key, scene.keys["glass_near"]);
    EXPECT_EQ(renderer.m_WorldBlendedLayer.m_packets[0]->m_pDiffuseTexture, scene.Texture("glass"));

    // The packets draw world-space copies: the specular box's first vertex is moved to (-3, 0, -12).
    const auto* vb = renderer.m_WorldOpaqueSpecularLightMappedLayer.m_packets[0]->m_pVB;
    const auto* v = reinterpret_cast<const zt::core::be<float>*>(vb->Data());
    EXPECT_EQ(float(v[0]), -3.5f);
    EXPECT_EQ(float(v[1]), -0.5f);
    EXPECT_EQ(float(v[2]), -11.5f);

    scene.manager.RemMaterial(scene.materials);
    EXPECT_EQ(Input(m[0], "diffuse"), nullptr);
    scene.materials = nullptr;
}

// The level's dynamic objects: each draws its own instance's mesh through the object's transform,
// the selected one in the selection tint (with its own alpha), the other in the idle tint.
TEST_F(WorldProducer, TheBuiltDynamicObjectsDrawInTheirTintsThroughTheirTransforms) {
    vykrender_test::LevelScene scene;
    scene.Load();
    if (HasFatalFailure()) return;
    DeferredMan renderer;
    renderer.PurgePackets();
    renderer.m_DMOLayer.Init();
    tDMOParams dmo{};
    dmo.idleDMOColor = {1, 1, 1, 0.2f};
    dmo.selectedDMOColor = {0.3f, 1.0f, 0.3f, 0.7f};
    dmo.pColorRamp = Vyk::RenderUtil::s_pTexture;
    DMOLayer::UpdateAttributes(dmo);
    const float light[3] = {0.4f, -1.0f, 0.2f};
    ASSERT_EQ(scene.FillDMOs(renderer, "crate", Vyk::RenderUtil::s_pTexture, light, {-4, -10}, {4, -2}, -1), 2u);
    const DMOPacket* crate = renderer.m_DMOLayer.m_packets[0];
    EXPECT_TRUE(crate->mIsSelected);
    EXPECT_FALSE(renderer.m_DMOLayer.m_packets[1]->mIsSelected);
    EXPECT_EQ(crate->m_pDiffuseTexture, scene.Texture("brick"));
    EXPECT_EQ(crate->m_pLightTexture, scene.Texture("white"));
    EXPECT_EQ(crate->m_transform[3][0], -1.8f);
    EXPECT_EQ(crate->m_transform[3][2], -6.5f);
    Log();
    renderer.m_DMOLayer.Render();
    const std::vector<std::string> log = Log();
    EXPECT_EQ(Draws(log), 2u);
    // Konstant 1 holds the tint: (76, 255, 76) with alpha 178 for the crate, then opaque white.
    EXPECT_EQ(Matching(log, "BP KONST2 "), (std::vector<std::string>{"BP KONST2 a=76 b=178", "BP KONST2 a=255 b=255"}));
    // Texture matrix 0 is the last object's transform, columns first: the barrel at (1.5, -0.5, -5.5).
    vykrender_test::ExpectNear(vykrender_test::LastFloats(log, "XF MTX row=30 "),
                               {1, 0, 0, 1.5f, 0, 1, 0, -0.5f, 0, 0, 1, -5.5f}, "object matrix");
    renderer.m_DMOLayer.UnInit();
}

}  // namespace
