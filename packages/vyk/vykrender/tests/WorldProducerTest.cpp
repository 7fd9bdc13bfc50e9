// A small producer over loaded world data: placed instances written by the world-data writer and
// loaded as an arena are culled against the game camera with FastFrustumCulling, and each visible
// one gets a light-mapped world packet; fully inside or straddling is what the packet's layer sees.

#include <gtest/gtest.h>

#include <vector>

#include "didarez/WorldRender.h"
#include "renderengine_base/ArenaCallbacks.h"
#include "tools/arena/ArenaLoader.h"
#include "tools/worlddata/WorldDataWriter.h"
#include "vykrender/Culling.h"
#include "vykrender/render/deferred/DeferredMan.h"
#include "vykrender/tests/GraphicsFixture.h"

namespace {

using namespace Vyk::Render;
using namespace Vyk::Render::Deferred;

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

    ViewCamera& cam = GfxMan->mCameras[CAMERAIDX_GAMEVIEWPORT1];
    cam.SetLookAt({0, 0, -1, 1}, {0, 0, 0, 1}, {0, 1, 0, 0});
    cam.SetPerspectiveMatrixRadians(1.5707964f, 1.0f, 100.0f, 4.0f / 3.0f);
    float vp[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += cam.mV[i][k] * cam.mTP[k][j];
            vp[4 * i + j] = s;
        }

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
        CommonPacketComponent* common;
        DiffusePacketComponent* diffuse;
        LightMapPacketComponent* lightMap;
        SpecularPacketComponent* specular;
        SortingPacketComponent* sorting;
        ReflectionPacketComponent* reflection;
        DetailPacketComponent* detail;
        ShadowPacketComponent* shadow;
        renderer.CreatePacketComponents("dilm", common, diffuse, lightMap, specular, sorting, reflection, detail,
                                        shadow);
        ASSERT_NE(common, nullptr);
        ASSERT_NE(lightMap, nullptr);
        ++made;
    }
    EXPECT_EQ(made, 3u);
    EXPECT_EQ(fullyInside, 2u) << "the two wholly inside the sides and the near plane; not the straddler";
    EXPECT_EQ(renderer.m_WorldOpaqueLightMappedLayer.m_iPacketCursor, 3u);
}

}  // namespace
