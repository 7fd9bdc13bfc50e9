// The world layers over the GP recorder and the rasteriser: the program pair and stages a packet
// gets, the blending-class modes around a layer's packets, and the alpha cut.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gx/GpRaster.h"
#include "platform/gx/Texels.h"
#include "platform/os/OSCache.h"
#include "renderengine_base/Device.h"
#include "vykrender/render/deferred/DeferredMan.h"
#include "vykrender/tests/GraphicsFixture.h"

namespace {

using namespace Vyk::Render;
using namespace Vyk::Render::Deferred;
using renderengine::Device;

class WorldLayers : public vykrender_test::GraphicsTest {
protected:
    template <class P> P Packet(bool receiver) {
        P p;
        std::memset(static_cast<void*>(&p), 0, sizeof p);
        p.m_pDiffuseTexture = Vyk::RenderUtil::s_pTexture;
        if constexpr (std::is_base_of_v<LightMapPacketComponent, P>) p.m_pLightMapTexture = Vyk::RenderUtil::s_pTexture;
        if constexpr (std::is_base_of_v<SpecularPacketComponent, P>) p.m_pLightTexture = Vyk::RenderUtil::s_pTexture;
        if constexpr (std::is_base_of_v<DetailPacketComponent, P>) p.m_pDetailTexture = Vyk::RenderUtil::s_pTexture;
        if constexpr (std::is_base_of_v<ShadowPacketComponent, P>) p.m_bIsShadowReceiver = receiver;
        return p;
    }
    // The TEV stages whose indirect command was written, in order ("BP INDCMDn" lines).
    static std::vector<int> IndirectStages(const std::vector<std::string>& log) {
        std::vector<int> out;
        for (const std::string& l : log)
            if (l.rfind("BP INDCMD", 0) == 0) out.push_back(std::stoi(l.substr(9)));
        return out;
    }
};

TEST_F(WorldLayers, DetailSpecularReceiversAndOthersGetTheirOwnPairAndStages) {
    WorldOpaqueDetailSpecularLightMappedLayer layer;
    layer.Init(Vyk::RenderUtil::s_pTexture);
    auto receiver = Packet<WorldOpaqueDetailSpecularLightMappedPacket>(true);
    auto other = Packet<WorldOpaqueDetailSpecularLightMappedPacket>(false);
    struct Case {
        std::vector<WorldOpaqueDetailSpecularLightMappedPacket*> packets;
        std::vector<int> stages;  // light-map TEV stage, then the specular stage's set-up, per packet
        uint32_t lastPair;
    } cases[] = {
        {{&receiver}, {2, 4}, 15},
        {{&other}, {0, 2}, 16},
        {{&receiver, &other, &receiver}, {2, 4, 0, 2, 2, 4}, 15},
        {{&other, &receiver, &other}, {0, 2, 2, 4, 0, 2}, 16},
    };
    for (const Case& c : cases) {
        Log();
        layer.Render(const_cast<WorldOpaqueDetailSpecularLightMappedPacket**>(c.packets.data()),
                     uint32_t(c.packets.size()));
        const std::vector<std::string> log = Log();
        // Each packet sets its stages and then returns them to direct lookup (the indirect
        // command register of each stage written twice, the specular one by its reset too).
        std::vector<int> set;
        const std::vector<int> all = IndirectStages(log);
        for (size_t i = 0; i < all.size(); i += 4) set.push_back(all[i]), set.push_back(all[i + 1]);
        EXPECT_EQ(set, c.stages) << c.packets.size();
        EXPECT_EQ(layer.m_pPS, Vyk::RenderUtil::s_PixelProgram[c.lastPair]);
        EXPECT_EQ(layer.m_pVS, Vyk::RenderUtil::s_VertexProgram[c.lastPair]);
        EXPECT_EQ(layer.m_iTevStage, c.lastPair == 15 ? 2 : 0) << "nothing of the earlier packet stays";
        EXPECT_EQ(layer.SpecularLayerComponent::m_iIndTevStage, c.lastPair == 15 ? 4 : 2);
        for (uint32_t slot = 0; slot < 8; ++slot) EXPECT_EQ(Device::BoundTexture(slot), nullptr) << slot;
    }
    layer.UnInit();
}

TEST_F(WorldLayers, BlendingClassModesAreSetAndRestoredWithNoPackets) {
    WorldBlendedLayer blended;
    blended.Init();
    WorldAlphaTestedLightMappedLayer alpha;
    alpha.Init();
    WorldOpaqueLayer opaque;
    opaque.Init();
    Log();
    blended.Render(nullptr, 0);
    std::vector<std::string> log = Log();
    const std::vector<std::string> z = Matching(log, "BP ZMODE");
    ASSERT_EQ(z.size(), 2u);
    EXPECT_EQ(z[0], "BP ZMODE enable=1 func=3 update=0") << "blended: no depth writes";
    EXPECT_EQ(z[1], "BP ZMODE enable=1 func=3 update=1") << "depth writes on again";
    const std::vector<std::string> blend = Matching(log, "BP BLENDMODE");
    ASSERT_EQ(blend.size(), 2u);
    EXPECT_NE(blend[0].find("blend=1"), std::string::npos) << blend[0];
    EXPECT_NE(blend[1].find("blend=0"), std::string::npos) << "blending off after: " << blend[1];
    alpha.Render(nullptr, 0);
    log = Log();
    const std::vector<std::string> cut = Matching(log, "BP ALPHACOMPARE");
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_NE(cut[0].find("ref0=100"), std::string::npos) << cut[0];
    EXPECT_NE(cut[0].find("comp0=6"), std::string::npos) << "greater-or-equal: " << cut[0];
    EXPECT_NE(cut[1].find("comp0=7"), std::string::npos) << "always after: " << cut[1];
    opaque.Render(nullptr, 0);
    log = Log();
    const std::vector<std::string> cull = Matching(log, "BP GENMODE");
    ASSERT_FALSE(cull.empty());
    for (const std::string& l : cull) EXPECT_NE(l.find("cull=1"), std::string::npos) << l;
    EXPECT_TRUE(Matching(log, "BP BLENDMODE").empty()) << "opaque touches only culling";
    blended.UnInit();
    alpha.UnInit();
    opaque.UnInit();
}

// Through the rasteriser: an alpha-tested layer cuts a texel of alpha 99 and draws one of 100.
class WorldLayersRaster : public WorldLayers {
protected:
    platform::gx::IGpBackend* Backend() override { return &raster; }
    std::vector<uint32_t> color = std::vector<uint32_t>(size_t(platform::gx::kEfbWidth) * platform::gx::kEfbHeight, 0);
    std::vector<uint32_t> depth = std::vector<uint32_t>(size_t(platform::gx::kEfbWidth) * platform::gx::kEfbHeight, 0xFFFFFF);
    platform::gx::GpRasteriser raster{color, depth};
};

TEST_F(WorldLayersRaster, AlphaNinetyNineIsCutAndAHundredDrawn) {
    using namespace renderengine;
    // A 4 x 4 RGBA8 texture, white, alpha 99 in its left half and 100 in its right.
    Texture* texture = nullptr;
    zt::Resource texBlock;
    ASSERT_TRUE(Vyk::RenderUtil::CreateTexture(&texture, &texBlock, 4, 4, PIXELFORMAT_RGBA8, false));
    std::vector<uint32_t> texels(16);
    for (uint32_t i = 0; i < 16; ++i) texels[i] = (i % 4) < 2 ? 0xFFFFFF63u : 0xFFFFFF64u;
    ASSERT_TRUE(platform::gx::EncodeTexture(uint32_t(texture->m_format) & 0xFF, texels, 4, 4, {texture->GetPixelData(), 64}));
    DCFlushRange(texture->GetPixelData(), 64);
    // One quad over the screen's top-left 100 x 100, position and one coordinate per vertex.
    VertexDescriptor::Parameters dp;
    dp.elements[0].type = ELEMENTTYPE_POS, dp.elements[0].format = VERTEXFORMAT_FLOAT3, dp.elements[0].offset = 0;
    dp.elements[0].stride = 20;
    dp.elements[1].type = ELEMENTTYPE_TEX0, dp.elements[1].format = VERTEXFORMAT_FLOAT2, dp.elements[1].offset = 12;
    dp.elements[1].stride = 20;
    const zt::Resource dBlock = AllocateRenderResource(VertexDescriptor::GetResourceDescriptor(dp));
    VertexDescriptor* descriptor = VertexDescriptor::Initialize(dBlock, dp);
    ASSERT_NE(descriptor, nullptr);
    VertexBuffer::Parameters vp;
    vp.bufferSize = 4 * 20;
    const zt::Resource vBlock = AllocateRenderResource(VertexBuffer::GetResourceDescriptor(vp));
    VertexBuffer* vb = VertexBuffer::Initialize(vBlock, vp);
    ASSERT_NE(vb, nullptr);
    const float quad[4][5] = {{0, 0, 0, 0, 0}, {100, 0, 0, 1, 0}, {100, 100, 0, 1, 1}, {0, 100, 0, 0, 1}};
    auto* out = reinterpret_cast<zt::core::be<float>*>(vb->Data());
    for (int v = 0; v < 4; ++v)
        for (int k = 0; k < 5; ++k) out[v * 5 + k] = quad[v][k];
    DCFlushRange(vb->Data(), 80);
    DrawParameters draw;
    draw.m_startVertex = 0, draw.m_vertexCount = 4, draw.m_primitiveType = PRIMITIVETYPE_QUADS;

    WorldAlphaTestedPacket packet;
    std::memset(static_cast<void*>(&packet), 0, sizeof packet);
    packet.m_pVB = vb;
    packet.m_pVertexDescriptor = descriptor;
    packet.m_bIsIndexed = false;
    packet.m_DrawParams.m_pDrawParameters = &draw;
    packet.m_pDiffuseTexture = texture;
    WorldAlphaTestedPacket* packets[] = {&packet};

    WorldAlphaTestedLayer layer;
    layer.Init();
    ASSERT_NE(layer.m_pPS, nullptr) << "pair 6 exists";
    GfxMan->SetCurrentCameraIndex(CAMERAIDX_ORTHO_SCREENSPACE);
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    GXDrawDone();
    std::fill(color.begin(), color.end(), 0u);
    layer.Render(packets, 1);
    GXDrawDone();
    const uint32_t left = color[50 * platform::gx::kEfbWidth + 20], right = color[50 * platform::gx::kEfbWidth + 80];
    EXPECT_EQ(left, 0u) << "alpha 99 is cut";
    EXPECT_EQ(right >> 8, 0xFFFFFFu) << "alpha 100 is drawn";
    layer.UnInit();
    FreeRenderResource(vBlock);
    FreeRenderResource(dBlock);
    FreeRenderResource(texBlock);
}

}  // namespace
