// The skater's CPU skinning over a mesh built in console memory, as a loaded model keeps it.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <vector>

#include "code/pres/SkaterPresEntity.h"
#include "code/pres/skinning/SkinMesh.h"
#include "didarez/WorldRender.h"
#include "renderengine_base/tests/RenderFixture.h"

namespace {

using Vyk::Render::Skinning::Affine;

class SkinMeshTest : public renderengine::RenderTest {
protected:
    template <typename T> T* Raw() {
        zt::Resource r = renderengine::AllocateRenderResource(zt::ResourceDescriptor(uint32_t(sizeof(T)), 8));
        return r.m_baseResources[0] ? new (r.m_baseResources[0]) T() : nullptr;
    }
    struct Vertex {
        float p[3], n[3];
        uint8_t w[3], b[3];
    };
    // A mesh of the given vertices in the skinning layout (`elements` descriptor entries) whose
    // slots map through `slots` to model bones.
    didarez::tRMeshData* Mesh(const std::vector<Vertex>& vertices, const std::vector<uint16_t>& slots, uint32_t elements = 5) {
        renderengine::VertexDescriptor::Parameters dp;
        for (uint32_t i = 0; i < elements; ++i) {
            dp.elements[i].type = renderengine::ELEMENTTYPE_POS + i;
            dp.elements[i].format = renderengine::VERTEXFORMAT_SHORT3;
            dp.elements[i].offset = 4 * i;
            dp.elements[i].stride = 20;
        }
        auto* descriptor = Make<renderengine::VertexDescriptor>(dp);
        renderengine::VertexBuffer::Parameters vp;
        vp.bufferSize = uint32_t(vertices.size() * 20);
        auto* vb = Make<renderengine::VertexBuffer>(vp);
        uint8_t* d = vb->Data();
        auto s16 = [&](float v, int frac) {
            // A unit normal's 1.0 is one past the 1.15 range: it is stored as the largest value.
            const uint16_t u = uint16_t(int16_t(std::clamp(v * float(1 << frac), -32768.0f, 32767.0f)));
            *d++ = uint8_t(u >> 8), *d++ = uint8_t(u);
        };
        for (const Vertex& v : vertices) {
            for (float x : v.p) s16(x, 13);
            for (float x : v.n) s16(x, 15);
            for (int k = 0; k < 3; ++k) *d++ = v.w[k];
            *d++ = 0;
            for (int k = 0; k < 3; ++k) *d++ = v.b[k];
            *d++ = 0;
        }
        renderengine::IndexBuffer::Parameters ip;
        ip.m_depth = 16, ip.m_bufferSize = uint32_t(slots.size() * 2), ip.n_numIndices = uint32_t(slots.size());
        auto* remap = Make<renderengine::IndexBuffer>(ip);
        for (size_t i = 0; i < slots.size(); ++i) remap->Data()[2 * i] = uint8_t(slots[i] >> 8), remap->Data()[2 * i + 1] = uint8_t(slots[i]);
        auto* mesh = Raw<didarez::tRMeshData>();
        mesh->m_pVertexDescriptor.set(descriptor);
        mesh->m_pVertexBuffer.set(vb);
        mesh->m_pRemapTable.set(remap);
        mesh->m_uiNumVerts = uint32_t(vertices.size());
        return mesh;
    }
    // An entity of one part whose model has the one mesh.
    Vyk::SkaterPresEntity* Entity(didarez::tRMeshData* mesh) {
        auto* table = Raw<didarez::tRModelData::tMeshData>();
        table->m_pMesh.set(mesh);
        auto* model = Raw<didarez::tRModelData>();
        model->m_iNumMeshes = 1;
        model->m_pMeshTable.set(table);
        auto* instance = Raw<didarez::tInstance>();
        instance->m_pRModel.set(model);
        entities.push_back(std::make_unique<Vyk::SkaterPresEntity>(&instance, 1));
        return entities.back().get();
    }
    static std::vector<float> Out(Vyk::SkaterPresEntity* e, uint32_t vertices) {
        std::vector<float> f;
        const uint8_t* d = e->GetWriteBuffer(0, 0)->Data();
        for (uint32_t i = 0; i < vertices * 6; ++i, d += 4)
            f.push_back(std::bit_cast<float>(uint32_t(d[0]) << 24 | uint32_t(d[1]) << 16 | uint32_t(d[2]) << 8 | d[3]));
        return f;
    }
    static Affine Moved(float x, float y, float z) {
        Affine m = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
        m.wAxis = {x, y, z};
        return m;
    }
    std::vector<std::unique_ptr<Vyk::SkaterPresEntity>> entities;
};

TEST_F(SkinMeshTest, WeightsBlendTheirBonesAndTheWorldTransformComesLast) {
    const Affine identity = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    const Affine bones[3] = {Moved(2, 0, 0), Moved(0, 4, 0), Moved(0, 0, 8)};
    const uint32_t remap[3] = {0, 1, 2};
    const struct {
        Vertex v;
        float x, y, z;
    } cases[] = {
        {{{0.5f, 0.25f, 0}, {0, 1, 0}, {128, 128, 0}, {0, 1, 2}}, 1.5f, 2.25f, 0},  // the average of bones 0 and 1
        {{{0.5f, 0.25f, 0}, {0, 1, 0}, {0, 0, 255}, {0, 1, 2}}, 0.5f, 0.25f, 8},    // bone 2 alone
        {{{1, 1, 1}, {1, 0, 0}, {0, 0, 0}, {2, 2, 2}}, 3, 1, 1},                     // no weight: bone 0
        {{{1, 1, 1}, {1, 0, 0}, {255, 0, 0}, {9, 0, 0}}, 3, 1, 1},                   // a slot past the table: bone 0
    };
    for (const auto& c : cases) {
        didarez::tRMeshData* mesh = Mesh({c.v}, {0, 1, 2});
        Vyk::SkaterPresEntity* e = Entity(mesh);
        ASSERT_TRUE(Vyk::Render::Skinning::SkinMesh(mesh, e, bones, 3, remap, 3, identity, 0, 0));
        const std::vector<float> f = Out(e, 1);
        EXPECT_NEAR(f[0], c.x, 1e-3f);
        EXPECT_NEAR(f[1], c.y, 1e-3f);
        EXPECT_NEAR(f[2], c.z, 1e-3f);
    }
    // Identity bones and a moved world: the fixed-point inputs, then the move; normals turn only.
    didarez::tRMeshData* mesh = Mesh({{{0.125f, -0.5f, 1}, {0, 0.5f, -0.5f}, {255, 0, 0}, {0, 0, 0}}}, {0});
    Vyk::SkaterPresEntity* e = Entity(mesh);
    const Affine ids[1] = {identity};
    const uint32_t r0[1] = {0};
    ASSERT_TRUE(Vyk::Render::Skinning::SkinMesh(mesh, e, ids, 1, r0, 1, Moved(10, 0, 0), 0, 0));
    const std::vector<float> f = Out(e, 1);
    EXPECT_FLOAT_EQ(f[0], 10.125f);
    EXPECT_FLOAT_EQ(f[1], -0.5f);
    EXPECT_FLOAT_EQ(f[2], 1.0f);
    EXPECT_FLOAT_EQ(f[4], 0.5f);
    EXPECT_FLOAT_EQ(f[5], -0.5f);
}

TEST_F(SkinMeshTest, OtherLayoutsAreLeftAloneAndMissingBuffersFail) {
    const Affine identity = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    const uint32_t remap[1] = {0};
    didarez::tRMeshData* four = Mesh({{{1, 1, 1}, {1, 0, 0}, {255, 0, 0}, {0, 0, 0}}}, {0}, 4);
    Vyk::SkaterPresEntity* e = Entity(four);
    std::memset(e->GetWriteBuffer(0, 0)->Data(), 0xAB, 24);
    EXPECT_TRUE(Vyk::Render::Skinning::SkinMesh(four, e, &identity, 1, remap, 1, identity, 0, 0));
    EXPECT_EQ(e->GetWriteBuffer(0, 0)->Data()[0], 0xAB) << "not the skinning layout: untouched";
    EXPECT_FALSE(Vyk::Render::Skinning::SkinMesh(four, e, &identity, 1, remap, 1, identity, 3, 0)) << "no such part";
    four->m_pRemapTable.set(nullptr);
    EXPECT_FALSE(Vyk::Render::Skinning::SkinMesh(four, e, &identity, 1, remap, 1, identity, 0, 0));
}

}  // namespace
