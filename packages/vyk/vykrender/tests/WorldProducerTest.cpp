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

namespace {

using namespace Vyk::Render;
using namespace Vyk::Render::Deferred;

const renderengine::Texture* Input(const didarez::tRMaterial& m, const char* input) {
    for (uint32_t i = 2; i < m.m_uiNumChannels; ++i) {
        const didarez::tRMaterial::tChannel& c = m.m_pChannels.get()[i];
        if (!c.HasConstants() && c.m_ShaderInput.Get() && !std::strcmp(c.m_ShaderInput.Get(), input))
            return static_cast<const renderengine::Texture*>(c.m_Image.m_pStream.get());
    }
    return nullptr;
}

// Every component pointer of one world packet, as the renderer's factories hand them out.
struct Components {
    Components(DeferredMan& renderer, const char* name) {
        renderer.CreatePacketComponents(name, common, diffuse, lightMap, specular, sorting, reflection, detail, shadow);
    }
    CommonPacketComponent* common = nullptr;
    DiffusePacketComponent* diffuse = nullptr;
    LightMapPacketComponent* lightMap = nullptr;
    SpecularPacketComponent* specular = nullptr;
    SortingPacketComponent* sorting = nullptr;
    ReflectionPacketComponent* reflection = nullptr;
    DetailPacketComponent* detail = nullptr;
    ShadowPacketComponent* shadow = nullptr;
};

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
// texture arena's entries become texture assets (as the arena processing registers them), the
// texture manager binds every material through the registry, and the producer files a world
// packet for each visible mesh in the layer its material's name picks.
class LevelEndToEnd : public WorldProducer {
protected:
    void TearDown() override {
        for (assman::cAsset* a : assets) registry.RemAsset(a), delete a;
        for (tGameTextureAsset* r : records) delete r;
        WorldProducer::TearDown();
    }
    corvalo::tools::arena::ArenaFileLoader textures;
    assman::cAssetRegistry registry;
    std::vector<assman::cAsset*> assets;
    std::vector<tGameTextureAsset*> records;
};

TEST_F(LevelEndToEnd, BuiltLevelBindsItsTexturesAndFillsTheWorldLayers) {
    std::string description, error;
    ASSERT_TRUE(corvalo::tools::ReadHostFile(std::string(CORVALO_LEVEL_FIXTURES) + "/yard.xml", description));
    corvalo::tools::level::LevelFiles files;
    ASSERT_TRUE(corvalo::tools::level::BuildLevel(description, CORVALO_LEVEL_FIXTURES, files, error)) << error;
    if (const char* why = loader.Place(files.models.data(), files.models.size())) FAIL() << why;
    if (const char* why = loader.Fixup()) FAIL() << why;
    if (const char* why = textures.Place(files.textures.data(), files.textures.size())) FAIL() << why;
    if (const char* why = textures.Fixup()) FAIL() << why;

    // Each texture-table entry becomes a texture asset under its key, as the arena processing does.
    auto* texToc = static_cast<didarez::tTableOfContents*>(textures.arena()->IdToObject(files.textureToc));
    ASSERT_NE(texToc, nullptr);
    std::map<uint64_t, renderengine::Texture*> byKey;
    for (uint32_t i = 0; i < texToc->m_uiItemsCount; ++i) {
        const didarez::tTableOfContents::tTOCEntry& e = texToc->m_pArray.get()[i];
        auto* record = new tGameTextureAsset;
        record->mTexture = static_cast<renderengine::Texture*>(e.m_pObject.get());
        records.push_back(record);
        assets.push_back(new assman::cAsset(uint64_t(e.m_uiGuid), kAssetType_Texture, record));
        ASSERT_TRUE(registry.AddAsset(assets.back()));
        byKey[uint64_t(e.m_uiGuid)] = record->mTexture.get();
    }
    auto* toc = static_cast<didarez::tTableOfContents*>(loader.arena()->IdToObject(files.modelToc));
    ASSERT_NE(toc, nullptr);
    auto* materials = static_cast<didarez::tRMaterialData*>(toc->m_pArray.get()[0].m_pObject.get());
    auto* instances = static_cast<didarez::tInstanceData*>(toc->m_pArray.get()[toc->m_uiItemsCount - 1].m_pObject.get());
    ASSERT_EQ(uint32_t(materials->m_uiNumMaterials), 5u);

    TextureMan manager;
    manager.Init(&registry, "missingtexture.Texture");
    manager.AddMaterial(materials);
    const auto key = corvalo::tools::render::TextureKey;
    const didarez::tRMaterial* m = materials->m_pMaterials.get();
    // The ground lists its light map first: "diffuse" moves to channel 2, the light map to 3.
    EXPECT_STREQ(m[0].m_pChannels.get()[2].m_ShaderInput.Get(), "diffuse");
    EXPECT_EQ(Input(m[0], "diffuse"), byKey[key("brick")]);
    EXPECT_EQ(Input(m[0], "lightmap"), byKey[key("yard_lightmap")]);
    EXPECT_EQ(Input(m[2], "diffuse"), byKey[key("fence")]);
    EXPECT_EQ(Input(m[4], "detail"), byKey[key("detail")]);
    EXPECT_NE(Input(m[4], "detail"), nullptr);
    EXPECT_EQ(m[0].m_pChannels.get()[1].m_Image.m_pStream.get(), nullptr) << "the technique channel is never bound";

    float vp[16];
    GameCamera(vp);

    DeferredMan renderer;
    renderer.PurgePackets();
    std::vector<std::string> seen;
    std::map<std::string, int32_t> keys;
    for (uint32_t i = 0; i < instances->m_uiNumInstances; ++i) {
        const didarez::tInstance& inst = instances->m_Instances.get()[i];
        const didarez::tAABB& b = inst.m_BBox;
        const float box[8] = {b.m_Min.x, b.m_Min.y, b.m_Min.z, 0, b.m_Max.x, b.m_Max.y, b.m_Max.z, 0};
        uint32_t inside = 0;
        if (!Vyk::RenderUtil::FastFrustumCulling(box, vp, &inside)) continue;
        seen.push_back(inst.m_Name.Get());
        const didarez::tRModelData* model = inst.m_pRModel.get();
        ASSERT_NE(model, nullptr);
        for (uint32_t k = 0; k < model->m_iNumMeshes; ++k) {
            const didarez::tRModelData::tMeshData& part = model->m_pMeshTable.get()[k];
            const didarez::tRMeshData* mesh = part.m_pMesh.get();
            const didarez::tRMaterial& material = *part.m_pMaterial.get();
            const Components parts(renderer, material.Name());
            auto [common, diffuse, lightMap, specular, sorting, reflection, detail, shadow] = parts;
            ASSERT_NE(common, nullptr) << material.Name();
            common->m_pVB = static_cast<renderengine::VertexBuffer*>(mesh->m_pVertexBuffer.get());
            common->m_pIB = nullptr;
            common->m_pVertexDescriptor = static_cast<renderengine::VertexDescriptor*>(mesh->m_pVertexDescriptor.get());
            common->m_bIsIndexed = false;
            common->m_DrawParams.m_pDrawParameters =
                reinterpret_cast<renderengine::DrawParameters*>(mesh->m_DrawParams.get());
            if (diffuse) diffuse->m_pDiffuseTexture = const_cast<renderengine::Texture*>(Input(material, "diffuse"));
            if (lightMap) {
                lightMap->m_uiIllumChannel = 0;
                lightMap->m_pLightMapTexture = const_cast<renderengine::Texture*>(Input(material, "lightmap"));
                EXPECT_NE(lightMap->m_pLightMapTexture, nullptr) << material.Name();
            }
            if (specular) specular->m_pLightTexture = nullptr, specular->m_SpecPower = 32;
            if (reflection) reflection->m_pReflectionTexture = reflection->m_pReflectionMaskTexture = nullptr;
            if (detail)
                detail->m_pDetailTexture = const_cast<renderengine::Texture*>(Input(material, "detail")), detail->m_DetailTiling = 4;
            if (sorting) {
                // Far panes draw first: the key grows as the distance to the camera shrinks.
                const float z = 0.5f * (float(b.m_Min.z) + float(b.m_Max.z));
                sorting->m_key = int32_t((100.0f + z) * 1000.0f);
                keys[inst.m_Name.Get()] = sorting->m_key;
            }
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"ground", "specbox", "fence", "glass_near", "glass_far", "wall"}))
        << "the box behind the camera is culled";
    EXPECT_EQ(renderer.m_WorldOpaqueLightMappedLayer.m_iPacketCursor, 1u);
    EXPECT_EQ(renderer.m_WorldOpaqueSpecularLightMappedLayer.m_iPacketCursor, 1u);
    EXPECT_EQ(renderer.m_WorldAlphaTestedLayer.m_iPacketCursor, 1u);
    EXPECT_EQ(renderer.m_WorldBlendedLayer.m_iPacketCursor, 2u);
    EXPECT_EQ(renderer.m_WorldOpaqueDetailSpecularLightMappedLayer.m_iPacketCursor, 1u);
    EXPECT_EQ(renderer.m_WorldOpaqueLayer.m_iPacketCursor, 0u);

    ASSERT_EQ(keys.size(), 2u);
    renderer.m_WorldBlendedLayer.Sort();
    EXPECT_EQ(renderer.m_WorldBlendedLayer.m_packets[0]->m_key, keys["glass_far"]);
    EXPECT_EQ(renderer.m_WorldBlendedLayer.m_packets[1]->m_key, keys["glass_near"]);
    EXPECT_EQ(renderer.m_WorldBlendedLayer.m_packets[0]->m_pDiffuseTexture, byKey[key("glass")]);

    manager.RemMaterial(materials);
    EXPECT_EQ(Input(m[0], "diffuse"), nullptr);
}

}  // namespace
