// Resource and state construction: sizes, encodings and the codes the device hands to GX.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "renderengine_base/Device.h"
#include "renderengine_base/Helpers.h"
#include "renderengine_base/States.h"
#include "renderengine_base/tests/RenderFixture.h"

namespace renderengine {
namespace {

TEST(TextureSizes, LevelSizesFollowTheTiledLayout) {
    struct Case {
        uint32_t format, width, height, levels, blockSize;
    } cases[] = {
        {PIXELFORMAT_I4, 1, 1, 0, 32 + 32},            // one level of 32 bytes
        {PIXELFORMAT_I4, 10, 3, 1, 32 + 64},           // 16 x 8 / 2
        {PIXELFORMAT_RGBA8, 1, 1, 0, 32 + 64},         // one 4 x 4 tile of two planes
        {PIXELFORMAT_RGB565, 64, 64, 0, 32 + 10976},   // 8192 + 2048 + 512 + 128 + 32 x 3
        {PIXELFORMAT_C8, 8, 4, 1, 32 + 32},
        {PIXELFORMAT_CMPR, 8, 8, 1, 32 + 32},
    };
    for (const Case& c : cases) {
        Texture::Parameters p;
        p.type = Texture::TYPE_2D, p.format = c.format, p.width = c.width, p.height = c.height, p.mipLevels = c.levels;
        EXPECT_EQ(Texture::GetResourceDescriptor(p).GetSize(), c.blockSize) << std::hex << c.format << " " << c.width;
        EXPECT_EQ(Texture::GetResourceDescriptor(p).GetAlignment(), 32u);
    }
    Texture::Parameters external;
    external.flags = Texture::FLAG_EXTERNAL_PIXELS;
    EXPECT_EQ(Texture::GetResourceDescriptor(external).GetSize(), 36u);
    EXPECT_EQ(DefaultMipLevelCount(64, 16), 7u);
    EXPECT_EQ(DefaultMipLevelCount(1, 1), 1u);
    EXPECT_EQ(TextureLevelStride(10, 4), 8u);
    EXPECT_EQ(TextureLevelStride(5, 32), 32u);
}

TEST_F(RenderTest, TextureLockPointsAtEachLevelAndRefusesMissingOnes) {
    Texture::Parameters p;
    p.type = Texture::TYPE_2D, p.format = PIXELFORMAT_RGB565, p.width = 64, p.height = 32;
    Texture* t = Make<Texture>(p);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->m_numMipLevels, 7);
    Texture::Locked l{};
    ASSERT_TRUE(t->Lock(LOCK_CPU_WRITE, 2, 0, &l));
    EXPECT_EQ(l.pixelData, t->GetPixelData() + 4096 + 1024);
    EXPECT_EQ(l.width, 16);
    EXPECT_EQ(l.height, 8);
    EXPECT_EQ(l.stride, 32);
    t->Unlock(l);
    EXPECT_FALSE(t->Lock(LOCK_CPU_WRITE, 7, 0, &l));
    EXPECT_EQ(t->GetParameters().mipLevels, 7u);
}

TEST(Buffers, DisplayListsOccupyWholeBlocksWithTheirHeader) {
    struct Case {
        uint32_t data, list;
    } cases[] = {{29, 32}, {30, 64}, {0, 32}, {61, 64}, {62, 96}};
    for (const Case& c : cases) {
        EXPECT_EQ(DisplayListSize(c.data), c.list) << c.data;
        VertexBuffer::Parameters vp{kTypeDisplayList, c.data};
        EXPECT_EQ(VertexBuffer::GetResourceDescriptor(vp).GetSize(), c.list + 32);
        IndexBuffer::Parameters ip{kTypeDisplayList, 16, c.data, 5};
        EXPECT_EQ(IndexBuffer::GetResourceDescriptor(ip).GetSize(), c.list + 32);
    }
    IndexBuffer::Parameters plain{1, 16, 0, 7};
    EXPECT_EQ(IndexBuffer::GetResourceDescriptor(plain).GetSize(), 14u + 32);
}

TEST_F(RenderTest, ListBuffersStartWithAnEmptyHeaderAndZeroPadding) {
    VertexBuffer* vb = Make<VertexBuffer>(VertexBuffer::Parameters{kTypeDisplayList, 29});
    ASSERT_NE(vb, nullptr);
    EXPECT_EQ(vb->Data()[0], 0);
    VertexBuffer::BatchIterator it{};
    ASSERT_TRUE(vb->Lock(LOCK_CPU_WRITE, &it, 0, 0));
    EXPECT_EQ(it.m_lockedBuffer, vb->Data() + 3);
    EXPECT_EQ(it.m_bufferSize, 29u);
    IndexBuffer* ib = Make<IndexBuffer>(IndexBuffer::Parameters{1, 8, 999, 6});
    ASSERT_NE(ib, nullptr);
    EXPECT_EQ(uint32_t(ib->m_bufferSize), 6u) << "a plain index buffer's size is count x depth / 8";
}

TEST_F(RenderTest, VertexDescriptorPlacesElementsOfAStream) {
    VertexDescriptor::Parameters p;
    p.elements[0].type = ELEMENTTYPE_POS, p.elements[0].format = VERTEXFORMAT_FLOAT3;
    p.elements[3].type = ELEMENTTYPE_CLR0, p.elements[3].format = VERTEXFORMAT_COLOR_RGBA8;
    EXPECT_EQ(VertexDescriptor::GetResourceDescriptor(p).GetSize(), 24u);
    VertexDescriptor* vd = Make<VertexDescriptor>(p);
    ASSERT_NE(vd, nullptr);
    EXPECT_EQ(vd->m_numStreams, 1);
    ASSERT_EQ(vd->m_numElements, 2);
    const VertexDescriptor::Element* e = vd->Elements();
    EXPECT_EQ(uint32_t(e[0].offset), 0u);
    EXPECT_EQ(uint32_t(e[1].offset), 12u);
    EXPECT_EQ(e[0].stride, 16);
    EXPECT_EQ(e[1].stride, 16);
    EXPECT_EQ(e[0].cnt, GX_POS_XYZ);
    EXPECT_EQ(e[0].type, GX_F32);
    EXPECT_EQ(e[1].cnt, GX_CLR_RGBA);
    EXPECT_EQ(e[1].type, GX_RGBA8);
    const VertexDescriptor::Parameters back = vd->GetParameters();
    EXPECT_EQ(back.elements[0].format, uint32_t(VERTEXFORMAT_FLOAT3));
    EXPECT_EQ(back.elements[1].format, uint32_t(VERTEXFORMAT_COLOR_RGBA8));
    EXPECT_EQ(back.elements[1].type, uint32_t(ELEMENTTYPE_CLR0));
}

TEST_F(RenderTest, VertexDescriptorCountsStreamsAndStoresNbt3AsTheNbtAttribute) {
    VertexDescriptor::Parameters p;
    p.elements[0].type = ELEMENTTYPE_POS, p.elements[0].format = VERTEXFORMAT_SHORT2;
    p.elements[1].type = ELEMENTTYPE_NBT3, p.elements[1].format = VERTEXFORMAT_FLOAT9, p.elements[1].stream = 1;
    p.elements[2].type = ELEMENTTYPE_TEX0, p.elements[2].format = VERTEXFORMAT_FLOAT1, p.elements[2].stream = 1;
    p.elements[2].offset = 40;
    VertexDescriptor* vd = Make<VertexDescriptor>(p);
    ASSERT_NE(vd, nullptr);
    EXPECT_EQ(vd->m_numStreams, 2);
    const VertexDescriptor::Element* e = vd->Elements();
    EXPECT_EQ(e[0].cnt, GX_POS_XY);
    EXPECT_EQ(e[0].stride, 4);
    EXPECT_EQ(e[1].attr, 25);
    EXPECT_EQ(e[1].cnt, GX_NRM_NBT3);
    EXPECT_EQ(e[1].stride, 40);
    EXPECT_EQ(uint32_t(e[2].offset), 40u) << "a given offset is kept";
    EXPECT_EQ(e[2].cnt, GX_TEX_S);
    EXPECT_EQ(vd->GetParameters().elements[1].type, uint32_t(ELEMENTTYPE_NBT3));
}

TEST(VertexBufferHelperSizes, FormatsUpToTheFirstUnusedOne) {
    VertexBufferHelper::Parameters p;
    p.numVertices = 7;
    p.elementFormats[0] = VERTEXFORMAT_FLOAT3;
    p.elementFormats[1] = VERTEXFORMAT_FLOAT2;
    p.elementFormats[3] = VERTEXFORMAT_COLOR;  // after the first unused entry: not counted
    const zt::ResourceDescriptor d = VertexBufferHelper::GetResourceDescriptor(p);
    EXPECT_EQ(p.numElements, 2u);
    EXPECT_EQ(p.stride, 20u);
    EXPECT_EQ(p.bufferSize, 140u);
    EXPECT_EQ(d.GetSize(), 172u);
}

TEST(Samplers, MinificationCodesAndLevelLimits) {
    struct Case {
        uint32_t minFilter, mipFilter;
        float maxLevel;
        uint8_t code, mip;
        float storedMax;
    } cases[] = {
        {FILTERMODE_LINEAR, FILTERMODE_NONE, 3, 1, 0, 3},
        {FILTERMODE_NEAREST, FILTERMODE_NONE, -1, 0, 0, 0},
        {FILTERMODE_NEAREST, FILTERMODE_NEAREST, 2, 2, 1, 2},
        {FILTERMODE_LINEAR, FILTERMODE_NEAREST, 2, 3, 1, 2},
        {FILTERMODE_NEAREST, FILTERMODE_LINEAR, -1, 4, 1, 10},
        {FILTERMODE_LINEAR, FILTERMODE_LINEAR, 0, 5, 1, 0},
    };
    for (const Case& c : cases) {
        SamplerState::Parameters p{};
        p.minFilter = c.minFilter, p.mipFilter = c.mipFilter, p.maxMipLevel = c.maxLevel, p.minMipLevel = -2;
        p.magFilter = 1, p.maxAnisotropy = 0x102;
        uint8_t bytes[20];
        SamplerState* s = SamplerState::Initialize(zt::Resource(bytes), p);
        EXPECT_EQ(s->m_minFilter, c.code) << c.minFilter << " " << c.mipFilter;
        EXPECT_EQ(s->m_enableMipMapping, c.mip);
        EXPECT_EQ(float(s->m_maxMipLevel), c.storedMax);
        EXPECT_EQ(float(s->m_minMipLevel), 0.0f);
        EXPECT_EQ(s->m_maxAnisotropy, 2) << "the low byte";
    }
}

TEST(Blends, OnlyAnAlphaTestByteOfOneEnablesTheTest) {
    for (uint8_t byte : {0, 1, 2, 255}) {
        BlendState::Parameters p;
        p.m_alphaTestEnable = byte;
        uint8_t bytes[12];
        EXPECT_EQ(BlendState::Initialize(zt::Resource(bytes), p)->m_alphaTestEnable, byte == 1) << int(byte);
    }
    BlendState::Parameters d;
    uint8_t bytes[12];
    const BlendState* b = BlendState::Initialize(zt::Resource(bytes), d);
    EXPECT_EQ(b->m_alphaFunction0, FUNCTION_ALWAYS);
    EXPECT_EQ(b->m_type, BlendState::TYPE_BLEND);
    EXPECT_EQ(b->m_srcFactor, INPUT_SRCALPHA);
    EXPECT_EQ(b->m_dstFactor, INPUT_INVSRCALPHA);
    EXPECT_EQ(b->m_logicOp, LOGIC_COPY);
}

TEST(ClearValues, ConversionsSaturateAndKeepTheLowBits) {
    struct Case {
        float v;
        uint8_t byte;
    } cases[] = {{0, 0}, {1, 255}, {0.5f, 127}, {-0.001f, 0}, {1.5f, uint8_t(382)}, {1e20f, 0xFF},
                 {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases) {
        ClearColorParameters p;
        p.SetColor(c.v, 0, 1, c.v);
        EXPECT_EQ(p.m_color[0], c.byte) << c.v;
        EXPECT_EQ(p.m_color[2], 255);
        EXPECT_EQ(p.m_color[3], c.byte);
    }
    ClearDepthStencilParameters d;
    d.m_depth = 1.0f;
    EXPECT_EQ(d.DepthValue(), 0xFFFFFFu);
    d.m_depth = 0.5f;
    EXPECT_EQ(d.DepthValue(), 0x7FFFFFu);
    d.m_depth = 1e30f;
    EXPECT_EQ(d.DepthValue(), 0xFFFFFFu) << "saturated, then its low 24 bits";
}

TEST_F(RenderTest, ProgramBuffersNameOnlyRegisteredPrograms) {
    static int calls = 0;
    const uint32_t id = ProgramBuffer::RegisterProgram("test.program.count", [] { ++calls; });
    ASSERT_NE(id, 0u);
    EXPECT_EQ(id, ProgramBuffer::ProgramId("test.program.count"));
    ProgramBuffer::Parameters p;
    p.m_type = ProgramBuffer::TYPE_PIXEL;
    p.m_buffer = reinterpret_cast<ProgramFunction>(const_cast<void*>(zt::core::HostFunctionRegistry::Find(id)));
    ProgramBuffer* pb = Make<ProgramBuffer>(p);
    ASSERT_NE(pb, nullptr);
    pb->Run();
    EXPECT_EQ(calls, 1);
    ProgramBuffer::Parameters stranger;
    stranger.m_buffer = [] {};
    EXPECT_EQ(Make<ProgramBuffer>(stranger), nullptr) << "a function nobody registered as a program";
    EXPECT_EQ(ProgramBuffer::RegisterProgram("test.program.count", [] {}), 0u) << "the name is taken";
}

TEST_F(RenderTest, MeshHelperCountsLeadingBuffers) {
    VertexBuffer* a = Make<VertexBuffer>(VertexBuffer::Parameters{1, 32});
    VertexBuffer* b = Make<VertexBuffer>(VertexBuffer::Parameters{1, 32});
    IndexBuffer* ib = Make<IndexBuffer>(IndexBuffer::Parameters{1, 16, 0, 3});
    MeshHelper::Parameters p;
    p.indexBuffers[0] = ib;
    p.vertexBuffers[0] = a, p.vertexBuffers[1] = b, p.vertexBuffers[3] = a;  // stops at the gap
    EXPECT_EQ(MeshHelper::GetResourceDescriptor(p).GetSize(), 20u);
    MeshHelper* m = Make<MeshHelper>(p);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(uint32_t(m->m_numIndexBuffers), 1u);
    EXPECT_EQ(uint32_t(m->m_numVertexBuffers), 2u);
    const MeshHelper::Parameters back = m->GetParameters();
    EXPECT_EQ(back.indexBuffers[0], ib);
    EXPECT_EQ(back.vertexBuffers[1], b);
    EXPECT_EQ(back.vertexBuffers[2], nullptr);
}

TEST_F(RenderTest, StateHelperBeforeTheDeviceStartsBuildsStatesButNoViewport) {
    ASSERT_NE(Device::GetState(), Device::STATE_START);
    EXPECT_FALSE(StateHelper::Initialize());
    EXPECT_EQ(StateHelper::m_defaultViewportParams.width, 0.0f);
    EXPECT_EQ(StateHelper::m_defaultScissorRectParams.width, 0u);
    ASSERT_NE(StateHelper::m_blendStates[StateHelper::BLEND_ADDITIVE], nullptr);
    EXPECT_EQ(StateHelper::m_blendStates[StateHelper::BLEND_NONE]->m_type, BlendState::TYPE_NONE);
    EXPECT_EQ(StateHelper::m_blendStates[StateHelper::BLEND_ADDITIVE]->m_dstFactor, INPUT_ONE);
    EXPECT_EQ(StateHelper::m_blendStates[StateHelper::BLEND_INVDEST_ADD]->m_srcFactor, 3);
    EXPECT_EQ(StateHelper::m_blendStates[StateHelper::BLEND_ALPHA]->m_alphaTestEnable, 1);
    EXPECT_EQ(uint32_t(StateHelper::m_defaultRasterizerState->m_cullMode), uint32_t(CULLMODE_FRONT));
    EXPECT_EQ(StateHelper::m_defaultDepthStencilState->m_zFunc, FUNCTION_LESSEQUAL);
}

TEST_F(RenderTest, FillTilesIntoTheLockedLevel) {
    Texture::Parameters p;
    p.type = Texture::TYPE_2D, p.format = PIXELFORMAT_I8, p.width = 16, p.height = 8, p.mipLevels = 2;
    Texture* t = Make<Texture>(p);
    std::vector<uint8_t> level1(8 * 4);
    for (size_t i = 0; i < level1.size(); ++i) level1[i] = uint8_t(100 + i);
    ASSERT_TRUE(TextureHelper::Fill(t, level1.data(), 0, 1));
    const uint8_t* at = t->GetPixelData() + t->LevelOffset(1);
    EXPECT_EQ(at[0], 100);
    EXPECT_EQ(at[31], 131) << "an 8 x 4 level is one tile, rows of 8 bytes";
    EXPECT_FALSE(TextureHelper::Fill(t, level1.data(), 0, 2));
}

TEST(VertexIterators, WriteFloatsToMemoryOrToTheFifoPort) {
    uint8_t memory[48] = {};
    VertexIterator<VertexTypeFloat3> it3;
    it3.m_dest = it3.m_minimum = memory;
    it3.Write({1, 2, 3});
    VertexIterator<VertexTypeFloat4> it4;
    it4.m_scale = 2;  // every other word
    it4.m_dest = memory + 12;
    it4.Write({0.5f, 0.25f, 0.125f, 1});
    EXPECT_EQ(it3.m_dest, memory + 12);
    EXPECT_EQ(it4.m_dest, memory + 12 + 32);
    const auto F = [&](uint32_t at) { return float(*reinterpret_cast<const be<float>*>(memory + at)); };
    EXPECT_EQ(F(0), 1.0f);
    EXPECT_EQ(F(8), 3.0f);
    EXPECT_EQ(F(12), 0.5f);
    EXPECT_EQ(F(20), 0.25f);
    EXPECT_EQ(F(36), 1.0f);
    EXPECT_EQ(F(16), 0.0f);
}

}  // namespace
}  // namespace renderengine
