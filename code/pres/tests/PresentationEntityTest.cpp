// Presentation entities over models built in console memory, as loaded models keep them: the
// bounds over the level-0 parts, the mesh lists and their entity type, the levels of detail, and
// what the skater entity adds (its lowered box, the skinned copies' room).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "code/pres/PresentationEntity.h"
#include "code/pres/SkaterPresEntity.h"
#include "didarez/WorldRender.h"
#include "renderengine_base/Resources.h"
#include "renderengine_base/tests/RenderFixture.h"

namespace {

using Vyk::PresentationEntity;
using Vyk::SkaterPresEntity;
namespace R = Vyk::Render;

struct Box {
    float lo[3], hi[3];
};

class PresentationEntityTest : public renderengine::RenderTest {
protected:
    template <typename T> T* Raw(uint32_t count = 1) {
        zt::Resource r = renderengine::AllocateRenderResource(zt::ResourceDescriptor(uint32_t(sizeof(T) * count), 8));
        if (!r.m_baseResources[0]) return nullptr;
        T* first = static_cast<T*>(r.m_baseResources[0]);
        for (uint32_t i = 0; i < count; ++i) new (first + i) T();
        return first;
    }
    // A part whose model has `meshes` meshes of `vertices` vertices each, inside `box`.
    didarez::tInstance* Part(const Box& box, uint32_t meshes, uint32_t vertices) {
        auto* table = Raw<didarez::tRModelData::tMeshData>(meshes);
        for (uint32_t m = 0; m < meshes; ++m) {
            auto* mesh = Raw<didarez::tRMeshData>();
            mesh->m_uiNumVerts = vertices;
            table[m].m_pMesh.set(mesh);
        }
        auto* model = Raw<didarez::tRModelData>();
        model->m_iNumMeshes = uint16_t(meshes);
        model->m_pMeshTable.set(table);
        model->m_BBox.m_Min = {box.lo[0], box.lo[1], box.lo[2], 0.0f};
        model->m_BBox.m_Max = {box.hi[0], box.hi[1], box.hi[2], 0.0f};
        auto* instance = Raw<didarez::tInstance>();
        instance->m_pRModel.set(model);
        return instance;
    }
};

TEST_F(PresentationEntityTest, TheBoxSpansTheLevelZeroPartsAndItsCentreFollowsThePlacement) {
    didarez::tInstance* parts[2] = {Part({{-1, 0, -1}, {1, 2, 1}}, 1, 3), Part({{0, -1, 0}, {3, 1, 2}}, 2, 3)};
    PresentationEntity e(parts, 2, R::eEntTypStatic);
    EXPECT_FLOAT_EQ(e.GetBoundsMin().x, -1.0f);
    EXPECT_FLOAT_EQ(e.GetBoundsMin().y, -1.0f);
    EXPECT_FLOAT_EQ(e.GetBoundsMin().z, -1.0f);
    EXPECT_FLOAT_EQ(e.GetBoundsMax().x, 3.0f);
    EXPECT_FLOAT_EQ(e.GetBoundsMax().y, 2.0f);
    EXPECT_FLOAT_EQ(e.GetBoundsMax().z, 2.0f);
    EXPECT_FLOAT_EQ(e.GetBoundingRadius(), 0.5f * std::sqrt(16.0f + 9.0f + 9.0f)) << "half the diagonal";
    EXPECT_FLOAT_EQ(e.GetLocalBoundsCenter().x, 1.0f);
    EXPECT_FLOAT_EQ(e.GetLocalBoundsCenter().w, 1.0f);
    PresentationEntity::Matrix44 m = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    m.xAxis = {0, 0, -1}, m.zAxis = {1, 0, 0};  // a quarter turn about y
    m.wAxis = {10, 0, 0};
    e.SetLocalToWorldMatrix(m);
    EXPECT_FLOAT_EQ(e.GetBoundsCenter().x, 10.0f + 0.5f) << "the centre (1, 0.5, 0.5) turned and moved";
    EXPECT_FLOAT_EQ(e.GetBoundsCenter().z, -1.0f);
    EXPECT_FLOAT_EQ(e.GetPosition().x, 10.0f);
    EXPECT_EQ(e.GetMeshList().size(), 3u) << "the parts' meshes in order";
}

TEST_F(PresentationEntityTest, EveryMeshCarriesTheEntityTypeAndSkinnedTypesSkinTheirInstances) {
    const struct {
        R::eEntityType type;
        bool skinned;
    } cases[] = {{R::eEntTypStatic, false}, {R::eEntTypSkater, true}, {R::eEntTypNISChar, true}, {R::eEntTypWorld, false}};
    for (const auto& c : cases) {
        didarez::tInstance* parts[1] = {Part({{0, 0, 0}, {1, 1, 1}}, 2, 4)};
        PresentationEntity e(parts, 1, c.type);
        ASSERT_EQ(e.GetMeshList().size(), 2u);
        for (const R::MeshContext* m : e.GetMeshList()) {
            EXPECT_EQ(m->m_EntType, c.type);
            EXPECT_NE(m->m_pMesh, nullptr);
        }
        EXPECT_EQ(e.GetLODModelInstances(0)[0].m_bSkinned, c.skinned) << int(c.type);
    }
}

TEST_F(PresentationEntityTest, LevelsWithoutPartsAreEmptyAndTheLevelStopsAtTheLast) {
    didarez::tInstance* parts[1] = {Part({{0, 0, 0}, {1, 1, 1}}, 1, 4)};
    PresentationEntity e(parts, 1, R::eEntTypStatic);
    EXPECT_EQ(e.GetNumLODParts(1), 0u);
    e.SwitchLOD(1);
    EXPECT_TRUE(e.GetMeshList().empty());
    e.SwitchLOD(7);
    EXPECT_EQ(e.GetCurrentLOD(), 2u);
    e.SwitchLOD(0);
    EXPECT_EQ(e.GetMeshList().size(), 1u);
    e.Clear();
    EXPECT_TRUE(e.GetMeshList().empty());
    EXPECT_EQ(e.GetNumLODParts(0), 0u);

    PresentationEntity none(static_cast<Character::CharacterEntity*>(nullptr), R::eEntTypOther);
    EXPECT_FLOAT_EQ(none.GetBoundsMax().x - none.GetBoundsMin().x, 0.0f) << "no parts, an empty box";
    EXPECT_FLOAT_EQ(none.GetBoundingRadius(), 0.0f);
}

TEST_F(PresentationEntityTest, TheSkatersBoxReachesLowerAndEachSkinnedCopyHasRoomPastItsMesh) {
    didarez::tInstance* parts[1] = {Part({{-0.5f, 0.1f, -0.5f}, {0.5f, 1.8f, 0.5f}}, 1, 10)};
    SkaterPresEntity skater(parts, 1);
    EXPECT_EQ(skater.GetEntityType(), R::eEntTypSkater);
    EXPECT_FLOAT_EQ(skater.GetBoundsMin().y, 0.1f - 1.5f);
    EXPECT_FLOAT_EQ(skater.GetBoundsMax().y, 1.8f);
    const renderengine::VertexBuffer* first = skater.GetWriteBuffer(0, 0);
    skater.SwapSkinningBuffers();
    const renderengine::VertexBuffer* second = skater.GetWriteBuffer(0, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second) << "two copies";
    for (const renderengine::VertexBuffer* vb : {first, second})
        EXPECT_EQ(vb->GetParameters().bufferSize, (10u + 8u) * SkaterPresEntity::kSkinnedStride) << "eight vertices of room";
}

// Shared entities: each AddRef holds one, and the last Release deletes the entity.
TEST_F(PresentationEntityTest, TheLastReleaseOfASharedEntityDeletesIt) {
    struct Watched : PresentationEntity {
        Watched(didarez::tInstance* const* parts, bool& gone) : PresentationEntity(parts, 1, R::eEntTypStatic), mGone(gone) {}
        ~Watched() override { mGone = true; }
        bool& mGone;
    };
    didarez::tInstance* parts[1] = {Part({{0, 0, 0}, {1, 1, 1}}, 1, 3)};
    bool gone = false;
    PresentationEntity* e = new Watched(parts, gone);
    EXPECT_EQ(e->GetRefCount(), 0);
    e->AddRef();
    e->AddRef();
    e->Release();
    EXPECT_FALSE(gone) << "one holder left";
    EXPECT_EQ(e->GetRefCount(), 1);
    e->Release();
    EXPECT_TRUE(gone);
}

// What the render passes keep on an entity: a sort-key list per level with room for that level's
// meshes, the sun rows and shadow bits (zero until given) and a technique name per level.
TEST_F(PresentationEntityTest, SortKeysSunRowsShadowBitsAndTechniquesAreKeptPerLevel) {
    didarez::tInstance* parts[2] = {Part({{0, 0, 0}, {1, 1, 1}}, 2, 3), Part({{0, 0, 0}, {1, 1, 1}}, 3, 3)};
    PresentationEntity e(parts, 2, R::eEntTypStatic);
    EXPECT_TRUE(e.GetMtlSrtKeyList().empty());
    EXPECT_GE(e.GetMtlSrtKeyList().capacity(), 5u) << "room for the level's five meshes";
    e.GetMtlSrtKeyList().push_back({7u, e.GetMeshList()[0]});
    e.SwitchLOD(1);
    EXPECT_TRUE(e.GetMtlSrtKeyList().empty()) << "each level has its own list";
    e.SwitchLOD(0);
    ASSERT_EQ(e.GetMtlSrtKeyList().size(), 1u);
    EXPECT_EQ(e.GetMtlSrtKeyList()[0].mpMshCntxt, e.GetMeshList()[0]);

    EXPECT_FLOAT_EQ(e.GetSunMatX().x + e.GetSunMatX().w + e.GetSunMatZ().z, 0.0f);
    EXPECT_EQ(e.GetShadowVisibleBits(), 0u);
    e.SetSunRows({1, 0, 0, 2}, {0, 0, 1, 3});
    e.SetShadowVisibleBits(0x5);
    EXPECT_FLOAT_EQ(e.GetSunMatX().w, 2.0f);
    EXPECT_FLOAT_EQ(e.GetSunMatZ().w, 3.0f);
    EXPECT_EQ(e.GetShadowVisibleBits(), 0x5u);

    const struct {
        uint32_t level;
        const char* name;
    } techniques[] = {{1, "skin_lod1"}, {0, "skin"}, {2, ""}, {3, "past the last level"}};
    for (const auto& t : techniques) e.SetTechnique(t.level, t.name);
    EXPECT_STREQ(e.GetTechnique(0), "skin");
    EXPECT_STREQ(e.GetTechnique(1), "skin_lod1");
    EXPECT_STREQ(e.GetTechnique(2), "");
    EXPECT_STREQ(e.GetTechnique(3), "") << "no fourth level";

    e.Clear();
    EXPECT_TRUE(e.GetMtlSrtKeyList().empty());
}

// The skinned copies' layout: positions and normals take the 24 bytes a vertex the skinning
// writes in stream 0, the texture coordinates are 1.15 shorts in stream 1, all 16-bit indexed.
TEST_F(PresentationEntityTest, TheSkatersVertexLayoutMatchesItsSkinnedCopies) {
    using namespace renderengine;
    didarez::tInstance* parts[1] = {Part({{0, 0, 0}, {1, 1, 1}}, 1, 10)};
    SkaterPresEntity skater(parts, 1);
    const VertexDescriptor* layout = skater.GetVertexDescriptor();
    ASSERT_NE(layout, nullptr);
    ASSERT_EQ(layout->m_numElements, 3u);
    const VertexDescriptor::Parameters p = layout->GetParameters();
    const struct {
        uint32_t type, format, offset;
        uint8_t stream, frac;
    } expected[3] = {{ELEMENTTYPE_POS, VERTEXFORMAT_FLOAT3, 0, 0, 0},
                     {ELEMENTTYPE_NRM, VERTEXFORMAT_FLOAT3, 12, 0, 0},
                     {ELEMENTTYPE_TEX0, VERTEXFORMAT_SHORT2, 0, 1, 15}};
    uint32_t streamZeroEnd = 0;
    for (uint32_t i = 0; i < 3; ++i) {
        const VertexDescriptor::ParameterElement& e = p.elements[i];
        EXPECT_EQ(e.type, expected[i].type) << i;
        EXPECT_EQ(e.format, expected[i].format) << i;
        EXPECT_EQ(e.offset, expected[i].offset) << i;
        EXPECT_EQ(e.stream, expected[i].stream) << i;
        EXPECT_EQ(e.frac, expected[i].frac) << i;
        EXPECT_EQ(e.attributeType, ATTRIBUTETYPE_INDEX16) << i;
        if (e.stream == 0) streamZeroEnd = std::max(streamZeroEnd, e.offset + ((e.format >> 16) & 0xFF));
    }
    EXPECT_EQ(streamZeroEnd, SkaterPresEntity::kSkinnedStride);
}

}  // namespace
