// Render objects in arenas: the writer's fixture of every type loads and reads back field by
// field, releasing it unbinds what the device holds of it, each kind of broken object is refused
// before anything is written, and mutated objects never crash a load.

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "renderengine_base/Device.h"
#include "renderengine_base/tests/RenderArenaFixture.h"
#include "ztcore/HostFunctionRegistry.h"

namespace renderengine {
namespace {

using corvalo::tools::render::kNullId;

TEST_F(RenderArenaTest, EveryTypeLoadsAndReadsBackFieldExact) {
    RenderResourceWriter w(0x67000001);
    const EveryType ids = WriteEveryType(w);
    ASSERT_EQ(Load(w.Write()), nullptr);

    const Texture* t = Object<Texture>(ids.texture);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(uint32_t(t->m_format), uint32_t(PIXELFORMAT_RGB565));
    EXPECT_EQ(uint32_t(t->m_width), 8u);
    EXPECT_EQ(uint32_t(t->m_height), 4u);
    EXPECT_EQ(t->m_numMipLevels, 4);
    const Palette* pal = Object<Palette>(ids.palette);
    EXPECT_EQ(uint32_t(pal->m_length), 4u);
    EXPECT_EQ(uint32_t(pal->Entries()[1]), 0xFFE0u);
    EXPECT_EQ(uint32_t(Object<PixelBuffer>(ids.pixelBuffer)->m_height), 480u);
    const VertexBuffer* vb = Object<VertexBuffer>(ids.vertexBuffer);
    EXPECT_EQ(uint32_t(vb->m_bufferSize), 48u);
    EXPECT_EQ(vb->Data()[12 + 0], 0) << "red of the first colour";
    EXPECT_TRUE(Object<VertexBuffer>(ids.vertexList)->IsDisplayList());
    const IndexBuffer* ib = Object<IndexBuffer>(ids.indexBuffer);
    EXPECT_EQ(ib->Index(2), 2u);
    EXPECT_EQ(uint32_t(Object<IndexBuffer>(ids.indexList)->m_numIndices), 3u);
    const VertexDescriptor* vd = Object<VertexDescriptor>(ids.descriptor);
    ASSERT_EQ(vd->m_numElements, 2);
    EXPECT_EQ(vd->Elements()[1].attr, ELEMENTTYPE_CLR0);
    EXPECT_EQ(uint32_t(vd->Elements()[1].offset), 12u);
    const ProgramBuffer* prog = Object<ProgramBuffer>(ids.program);
    EXPECT_EQ(prog->m_buffer.id(), ProgramBuffer::ProgramId(kFixtureProgram));
    const MeshHelper* mesh = Object<MeshHelper>(ids.mesh);
    EXPECT_EQ(mesh->Buffers()[0].get(), ib);
    EXPECT_EQ(mesh->Buffers()[1].get(), vb);
    const SamplerState* s = Object<SamplerState>(ids.sampler);
    EXPECT_EQ(s->m_minFilter, GX_LIN_MIP_LIN);
    EXPECT_EQ(s->m_addressV, GX_MIRROR);
    EXPECT_EQ(float(s->m_mipMapLodBias), -0.5f);
    EXPECT_EQ(Object<BlendState>(ids.blend)->m_alphaRef0, 9);
    EXPECT_EQ(Object<BlendState>(ids.blend)->m_srcFactor, INPUT_ONE);
    EXPECT_EQ(Object<DepthStencilState>(ids.depth)->m_zFunc, FUNCTION_GREATER);
    EXPECT_EQ(Object<DepthStencilState>(ids.depth)->m_zWriteEnable, 0);
    EXPECT_EQ(uint32_t(Object<RasterizerState>(ids.raster)->m_cullMode), 1u);
    const RenderTargetState* rts = Object<RenderTargetState>(ids.target);
    EXPECT_EQ(rts->m_renderTarget.get(), Object<PixelBuffer>(ids.pixelBuffer));
    EXPECT_EQ(rts->m_depthStencil.get(), nullptr);
    const VertexProgramState* vps = Object<VertexProgramState>(ids.vertexProgram);
    EXPECT_EQ(vps->m_vertexDescriptor.get(), vd);
    EXPECT_EQ(vps->m_programBuffer.get(), prog);
    EXPECT_EQ(vps->GetParameters().m_vertexProgram, prog);
    EXPECT_EQ(uint32_t(Object<DrawParameters>(ids.draw)->m_primitiveType), 0x90u);
    EXPECT_EQ(uint32_t(Object<DrawIndexedParameters>(ids.drawIndexed)->m_indexCount), 3u);
    EXPECT_EQ(Object<ClearColorParameters>(ids.clearColor)->m_color[3], 4);
    EXPECT_EQ(float(Object<ClearDepthStencilParameters>(ids.clearDepth)->m_depth), 0.25f);
    const auto* toc = Object<didarez::tTableOfContents>(ids.toc);
    ASSERT_EQ(uint32_t(toc->m_uiItemsCount), 2u);
    EXPECT_EQ(uint64_t(toc->m_pArray.get()[0].m_uiGuid), corvalo::tools::render::TextureKey("card"));
    EXPECT_EQ(toc->m_pArray.get()[1].m_pObject.get(), Object<Texture>(ids.indexedTexture));
}

TEST_F(RenderArenaTest, ReleasingTheArenaUnbindsItsObjectsFromEverySlot) {
    RenderResourceWriter w(0x67000002);
    const EveryType ids = WriteEveryType(w);
    ASSERT_EQ(Load(w.Write()), nullptr);
    const Texture* t = Object<Texture>(ids.texture);
    Device::SetResource(t, 1);
    Device::SetResource(t, 5);
    Device::SetResource(Object<Palette>(ids.palette), 2);
    Device::SetResource(Object<VertexBuffer>(ids.vertexBuffer), 0);
    Device::SetResource(Object<VertexBuffer>(ids.vertexBuffer), 20);
    Device::SetResource(Object<IndexBuffer>(ids.indexBuffer));
    // The caller's UnSetResource clears only the lowest slot holding the object.
    Device::UnSetResource(t);
    EXPECT_EQ(Device::BoundTexture(1), nullptr);
    EXPECT_EQ(Device::BoundTexture(5), t);
    loader.Unload();
    EXPECT_EQ(Device::BoundTexture(5), nullptr);
    EXPECT_EQ(Device::BoundPalette(2), nullptr);
    EXPECT_EQ(Device::BoundVertexBuffer(0), nullptr);
    EXPECT_EQ(Device::BoundVertexBuffer(20), nullptr);
    EXPECT_EQ(Device::BoundIndexBuffer(), nullptr);
    EXPECT_EQ(Device::TextureSamplerDirtyBits() & 0x22u, 0u);
}

void Put32(std::vector<uint8_t>& b, uint32_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = uint8_t(v >> (24 - 8 * k));
}

std::vector<uint8_t> TextureBytes(uint32_t format, uint16_t w, uint16_t h, uint8_t levels, uint8_t flags,
                                  uint32_t pixelBytes) {
    std::vector<uint8_t> b(32 + pixelBytes, 0);
    Put32(b, 0, 1);
    Put32(b, 4, format);
    b[8] = uint8_t(w >> 8), b[9] = uint8_t(w), b[10] = uint8_t(h >> 8), b[11] = uint8_t(h);
    b[12] = levels, b[13] = flags;
    return b;
}

// One broken object next to a sound one; the whole arena is refused and nothing is called.
TEST_F(RenderArenaTest, EachKindOfBrokenObjectIsRefused) {
    struct Case {
        const char* what;
        std::function<void(RenderResourceWriter&, const EveryType&)> add;
    };
    const std::vector<Case> cases = {
        {"texture of an unknown format", [](auto& w, auto&) { w.AddBytes(Texture::kTypeId, TextureBytes(0x1234, 4, 4, 1, 0, 32)); }},
        {"texture with more levels than its size has",
         [](auto& w, auto&) { w.AddBytes(Texture::kTypeId, TextureBytes(PIXELFORMAT_I8, 4, 4, 4, 0, 256)); }},
        {"texture whose levels exceed the object",
         [](auto& w, auto&) { w.AddBytes(Texture::kTypeId, TextureBytes(PIXELFORMAT_RGBA8, 16, 16, 1, 0, 512)); }},
        {"texture with a raw pixel address",
         [](auto& w, auto&) { w.AddBytes(Texture::kTypeId, TextureBytes(PIXELFORMAT_I8, 8, 4, 1, 1, 32)); }},
        {"texture of 65535 x 65535, whose level size wraps to 0 in 32 bits",
         [](auto& w, auto&) { w.AddBytes(Texture::kTypeId, TextureBytes(PIXELFORMAT_RGBA8, 0xFFFF, 0xFFFF, 1, 0, 32)); }},
        {"texture with no levels", [](auto& w, auto&) { w.AddBytes(Texture::kTypeId, TextureBytes(PIXELFORMAT_I8, 8, 4, 0, 0, 32)); }},
        {"palette of a texture format",
         [](auto& w, auto&) { w.AddPalette(PIXELFORMAT_RGBA8, {1, 2}); }},
        {"palette longer than its object",
         [](auto& w, auto&) {
             std::vector<uint8_t> b(64, 0);
             Put32(b, 0, PIXELFORMAT_IA8);
             b[4] = 0x01;  // 256 entries in 32 bytes
             w.AddBytes(Palette::kTypeId, b);
         }},
        {"vertex buffer larger than its object",
         [](auto& w, auto&) {
             std::vector<uint8_t> b(64, 0);
             Put32(b, 0, 33);
             Put32(b, 4, 1);
             w.AddBytes(VertexBuffer::kTypeId, b);
         }},
        {"display list larger than its object",
         [](auto& w, auto&) {
             std::vector<uint8_t> b(64, 0);
             Put32(b, 0, 30);
             Put32(b, 4, kTypeDisplayList);
             w.AddBytes(VertexBuffer::kTypeId, b);
         }},
        {"index buffer of depth 12",
         [](auto& w, auto&) {
             std::vector<uint8_t> b(64, 0);
             Put32(b, 0, 1), Put32(b, 4, 12), Put32(b, 8, 6), Put32(b, 12, 4);
             w.AddBytes(IndexBuffer::kTypeId, b);
         }},
        {"index buffer with more indices than bytes",
         [](auto& w, auto&) {
             std::vector<uint8_t> b(64, 0);
             Put32(b, 0, 1), Put32(b, 4, 16), Put32(b, 8, 8), Put32(b, 12, 5);
             w.AddBytes(IndexBuffer::kTypeId, b);
         }},
        {"descriptor of 22 elements",
         [](auto& w, auto&) {
             std::vector<uint8_t> b(2 + 11 * 22, 0);
             b[0] = 1, b[1] = 22;
             w.AddBytes(VertexDescriptor::kTypeId, b, 4);
         }},
        {"descriptor element in stream 21",
         [](auto& w, auto&) {
             std::vector<uint8_t> b(2 + 11, 0);
             b[0] = 1, b[1] = 1, b[2] = ELEMENTTYPE_POS, b[3] = 1, b[5] = 1, b[8] = 21;
             w.AddBytes(VertexDescriptor::kTypeId, b, 4);
         }},
        {"descriptor elements beyond the object",
         [](auto& w, auto&) {
             std::vector<uint8_t> b(12, 0);
             b[0] = 1, b[1] = 2;
             w.AddBytes(VertexDescriptor::kTypeId, b, 4);
         }},
        {"program buffer of an unregistered program",
         [](auto& w, auto&) { w.AddProgramBuffer(ProgramBuffer::TYPE_PIXEL, "renderengine.test.nobody"); }},
        {"program buffer naming an arena callback",
         [](auto& w, auto&) {
             std::vector<uint8_t> b(8, 0);
             Put32(b, 4, zt::core::HostFunctionRegistry::IdOf(reinterpret_cast<const void*>(&Texture::Destruct)));
             w.AddBytes(ProgramBuffer::kTypeId, b, 4);
         }},
        {"mesh helper of 22 vertex buffers",
         [](auto& w, auto& ids) { w.AddMeshHelper(kNullId, std::vector<uint32_t>(22, ids.vertexBuffer)); }},
        {"mesh helper pointing at a texture",
         [](auto& w, auto& ids) { w.AddMeshHelper(kNullId, {ids.vertexBuffer, ids.texture}); }},
        {"mesh helper whose index buffer is a vertex buffer",
         [](auto& w, auto& ids) { w.AddMeshHelper(ids.vertexBuffer, {ids.vertexBuffer}); }},
        {"render target naming a texture", [](auto& w, auto& ids) { w.AddRenderTargetState(ids.texture, kNullId); }},
        {"vertex-program state whose descriptor is a palette",
         [](auto& w, auto& ids) { w.AddVertexProgramState(ids.palette, ids.program); }},
        {"vertex-program state whose program is a draw", [](auto& w, auto& ids) { w.AddVertexProgramState(ids.descriptor, ids.draw); }},
        {"draw of an unknown primitive", [](auto& w, auto&) { w.AddDraw(0, 3, 0x91); }},
        {"indexed draw of no primitive", [](auto& w, auto&) { w.AddDrawIndexed(0, 3, 0); }},
        {"sampler with minification code 6",
         [](auto& w, auto&) {
             std::vector<uint8_t> b(20, 0);
             b[14] = 6;
             w.AddBytes(SamplerState::kTypeId, b, 4);
         }},
        {"blend state with factor 9",
         [](auto& w, auto&) {
             std::vector<uint8_t> b(12, 0);
             b[7] = 9;
             w.AddBytes(BlendState::kTypeId, b, 4);
         }},
        {"rasterizer state with cull mode 4", [](auto& w, auto&) { w.AddRasterizerState(4); }},
        {"pixel buffer of type 2",
         [](auto& w, auto&) {
             std::vector<uint8_t> b(24, 0);
             Put32(b, 0, 2);
             w.AddBytes(PixelBuffer::kTypeId, b, 4);
         }},
        {"texture shorter than its header", [](auto& w, auto&) { w.AddBytes(Texture::kTypeId, std::vector<uint8_t>(16, 0)); }},
    };
    for (const Case& c : cases) {
        RenderResourceWriter w(0x67000003);
        const EveryType ids = WriteEveryType(w);
        c.add(w, ids);
        gFixtureProgramCalls = 0;
        EXPECT_NE(Load(w.Write()), nullptr) << c.what;
        EXPECT_EQ(gFixtureProgramCalls, 0);
    }
}

// Seeded mutations of each object's bytes: a load either succeeds or is refused, and a loaded
// arena is released cleanly (under the sanitizers, nothing is read or written out of bounds).
TEST_F(RenderArenaTest, MutatedObjectsNeverCrashTheLoad) {
    RenderResourceWriter w(0x67000004);
    WriteEveryType(w);
    corvalo::tools::arena::ArenaWriter::Layout layout;
    const std::vector<uint8_t> file = w.Write(&layout);
    std::mt19937 rng(0x67);
    uint32_t loaded = 0, refused = 0;
    for (uint32_t entry = 0; entry < layout.objectOffsets.size(); ++entry) {
        const uint32_t begin = layout.objectOffsets[entry];
        const uint32_t end = std::min<uint32_t>(begin + 48, layout.block0Size);
        if (end <= begin) continue;
        for (int round = 0; round < 40; ++round) {
            std::vector<uint8_t> bytes = file;
            for (int k = 0; k < 3; ++k) bytes[begin + rng() % (end - begin)] ^= uint8_t(1u << (rng() % 8));
            if (Load(bytes) == nullptr) {
                ++loaded;
                // Whatever loaded can be locked and bound and let go of.
                for (uint32_t i = 0; i < loader.arena()->numUsed; ++i) {
                    const auto& e = loader.arena()->Dict()[i];
                    if (uint32_t(e.typeId) == Texture::kTypeId) {
                        auto* t = static_cast<Texture*>(e.ptr.get());
                        Texture::Locked l;
                        for (uint32_t level = 0; level < t->m_numMipLevels; ++level)
                            if (t->Lock(LOCK_CPU_WRITE, level, 0, &l)) {
                                l.pixelData[0] ^= 1;
                                l.pixelData[TextureLevelSize(l.width, l.height, BitsPerPixel(t->m_format)) - 1] ^= 1;
                            }
                        Device::SetResource(t, 0);
                    }
                }
            } else {
                ++refused;
            }
        }
    }
    loader.Unload();
    EXPECT_GT(loaded, 0u);
    EXPECT_GT(refused, 0u);
    EXPECT_EQ(Device::BoundTexture(0), nullptr);
}

}  // namespace
}  // namespace renderengine
