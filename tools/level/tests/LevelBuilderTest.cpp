// The level builder: OBJ reading, the fixture level loaded back through the arena loader field by
// field, descriptions it refuses, and the subcommand writing both files.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "code/pres/FlashPresentation.h"
#include "didarez/Didarez.h"
#include "didarez/WorldRender.h"
#include "renderengine_base/ArenaCallbacks.h"
#include "renderengine_base/tests/RenderFixture.h"
#include "tools/arena/ArenaLoader.h"
#include "tools/cli/HostFiles.h"
#include "tools/level/LevelBuilder.h"
#include "ztcore/ZtHash.h"
#include "tools/render/RenderResourceWriter.h"

namespace {

using namespace corvalo::tools::level;

TEST(LevelObj, FacesAreFannedWithBothUVSets) {
    ObjMesh m;
    std::string error;
    ASSERT_TRUE(ReadObjMesh("v 0 0 0\nv 2 0 0\nv 2 3 0\nv 0 3 -1\nvn 0 0 1\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                            "vt2 .5 0\nvt2 .5 .5\nvt2 .25 .5\nvt2 0 .25\nf 1/1/1 2/2/1 3/3/1 -1/-1/-1 # a quad\n",
                            m, error))
        << error;
    ASSERT_EQ(m.vertices.size(), 6u * kVertexStride / 4) << "two triangles";
    // Triangle 2 starts again at corner 1 and ends at corner 4.
    const float* t2 = m.vertices.data() + 3 * 10;
    EXPECT_EQ(std::vector<float>(t2, t2 + 10), (std::vector<float>{0, 0, 0, 0, 0, 1, 0, 0, .5f, 0}));
    const float* last = m.vertices.data() + 5 * 10;
    EXPECT_EQ(std::vector<float>(last, last + 10), (std::vector<float>{0, 3, -1, 0, 0, 1, 0, 1, 0, .25f}));
    EXPECT_EQ(std::vector<float>(m.min, m.min + 3), (std::vector<float>{0, 0, -1}));
    EXPECT_EQ(std::vector<float>(m.max, m.max + 3), (std::vector<float>{2, 3, 0}));

    // Without "vt2" the second set repeats the first; without normals they point up.
    ASSERT_TRUE(ReadObjMesh("v 0 0 0\nv 1 0 0\nv 0 1 0\nvt .1 .2\nf 1/1 2/1 3/1\n", m, error)) << error;
    EXPECT_EQ(std::vector<float>(m.vertices.begin(), m.vertices.begin() + 10),
              (std::vector<float>{0, 0, 0, 0, 1, 0, .1f, .2f, .1f, .2f}));
}

TEST(LevelObj, BrokenFilesAreRefusedWithTheLine) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"v 0 0 0\nv 1 0 0\nf 1 2\n", "line 3: a face needs three corners"},
        {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 4\n", "line 4: bad corner 4"},
        {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 -4\n", "line 4: bad corner -4"},
        {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1/1 2 3\n", "line 4: bad corner 1/1"},
        {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 0 1 2\n", "line 4: bad corner 0"},
        {"v 0 0\n", "line 1: three numbers expected"},
        {"v 0 nan 0\n", "line 1: three numbers expected"},
        {"vt 0\n", "line 1: two numbers expected"},
        {"l 1 2\n", "line 1: unknown line l"},
        {"v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvt2 0 0\nvt2 1 1\nf 1 2 3\n", "vt2 lines must match the vt lines one for one"},
        {"v 0 0 0\n", "no faces"},
        {"v 0 0 0\nvb 0\n", "line 2: vb needs one or two bone indices, each with a weight"},
        {"v 0 0 0\nvb 0 1 2\n", "line 2: vb needs one or two bone indices, each with a weight"},
        {"v 0 0 0\nvb 0 1 2 1 3\n", "line 2: vb needs one or two bone indices, each with a weight"},
        {"v 0 0 0\nvb 1.5 1\n", "line 2: vb needs one or two bone indices, each with a weight"},
        {"v 0 0 0\nvb -1 1\n", "line 2: vb needs one or two bone indices, each with a weight"},
        {"v 0 0 0\nvb 64 1\n", "line 2: vb needs one or two bone indices, each with a weight"},
        {"v 0 0 0\nvb 0 0 1 0\n", "line 2: vb needs one or two bone indices, each with a weight"},
        {"v 0 0 0\nvb 0 -1 1 2\n", "line 2: vb needs one or two bone indices, each with a weight"},
        {"v 0 0 0\nvb 0 x\n", "line 2: vb needs one or two bone indices, each with a weight"},
        {"v 0 0 0\nv 1 0 0\nv 1 1 0\nvb 0 1\nf 1 2 3\n", "vb lines must match the v lines one for one"},
    };
    for (const auto& c : cases) {
        ObjMesh m;
        std::string error;
        EXPECT_FALSE(ReadObjMesh(c.text, m, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(LevelObj, BoneWeightsFollowTheirPositionsNormalised) {
    ObjMesh m;
    std::string error;
    ASSERT_TRUE(ReadObjMesh("v 0 0 0\nvb 2 3 5 1\nv 1 0 0\nvb 0 1\nv 0 1 0\nvb 4 .5\nf 2 3 1\n", m, error)) << error;
    EXPECT_EQ(m.weights, (std::vector<float>{0, 1, 0, 0, 4, 1, 0, 0, 2, .75f, 5, .25f})) << "in the face's corner order";
    EXPECT_EQ(m.bones, 6u) << "the highest bone given a weight, plus one";
    // A second bone of weight 0 is not counted; a mesh without vb lines is not skinned.
    ASSERT_TRUE(ReadObjMesh("v 0 0 0\nvb 1 1 9 0\nv 1 0 0\nvb 1 1\nv 0 1 0\nvb 1 1\nf 1 2 3\n", m, error)) << error;
    EXPECT_EQ(m.bones, 2u);
    ASSERT_TRUE(ReadObjMesh("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", m, error)) << error;
    EXPECT_TRUE(m.weights.empty());
    EXPECT_EQ(m.bones, 0u);
}

TEST(LevelObj, IndicatorShapesSpanTheirUnitAndRampTheSecondSetWithHeight) {
    const struct {
        const char* name;
        ObjMesh mesh;
        size_t triangles;
        float min[3], max[3];
    } cases[] = {
        {"box", IndicatorBox(), 8, {-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}},
        {"arrow", IndicatorArrow(), 3, {-0.4f, 0, 0}, {0.4f, 1, 0}},
        {"post", IndicatorPost(), 8, {-0.05f, 0, -0.05f}, {0.05f, 1, 0.05f}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(c.mesh.vertices.size(), c.triangles * 3 * kVertexStride / 4) << c.name;
        EXPECT_EQ(std::vector<float>(c.mesh.min, c.mesh.min + 3), std::vector<float>(c.min, c.min + 3)) << c.name;
        EXPECT_EQ(std::vector<float>(c.mesh.max, c.mesh.max + 3), std::vector<float>(c.max, c.max + 3)) << c.name;
        for (size_t v = 0; v < c.mesh.vertices.size(); v += 10) {
            const float* f = &c.mesh.vertices[v];
            EXPECT_EQ(f[8], 0.0f) << c.name;
            EXPECT_EQ(f[9], f[1]) << c.name << ": UV set 1 runs with the height";
            EXPECT_EQ(f[3] * f[3] + f[4] * f[4] + f[5] * f[5], 1.0f) << c.name;
        }
    }
    // The arrow points down to the origin: its only vertex at height 0 is the tip.
    const ObjMesh arrow = IndicatorArrow();
    for (size_t v = 0; v < arrow.vertices.size(); v += 10) {
        if (arrow.vertices[v + 1] == 0) { EXPECT_EQ(arrow.vertices[v], 0.0f); }
    }
}

class LevelBuild : public renderengine::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        renderengine::RegisterArenaReadCallbacks();
        renderengine::MeshHelper::RegisterArenaReadCallbacks();
        didarez::RegisterArenaTypes();
    }
    static std::string Fixture(const char* name) {
        std::string text;
        EXPECT_TRUE(corvalo::tools::ReadHostFile(std::string(CORVALO_LEVEL_FIXTURES) + "/" + name, text)) << name;
        return text;
    }
    static float F(const be<float>& v) { return float(v); }
    // The environment instances of level "l" in world space with `body`, its model arena loaded
    // into `models`; null (a failure added) when it does not build or load.
    static const didarez::tInstanceData* WorldSpaceInstances(const std::string& body, LevelFiles& files,
                                                             corvalo::tools::arena::ArenaFileLoader& models) {
        std::string error;
        if (!BuildLevel("<level name=\"l\" space=\"world\">" + body + "</level>", CORVALO_LEVEL_FIXTURES, files, error)) {
            ADD_FAILURE() << error;
            return nullptr;
        }
        if (models.Place(files.models.data(), files.models.size()) != nullptr) return nullptr;
        if (const char* why = models.Fixup()) {
            ADD_FAILURE() << why;
            return nullptr;
        }
        auto* toc = static_cast<didarez::tTableOfContents*>(models.arena()->IdToObject(files.modelToc));
        for (uint32_t i = 0; toc && i < uint32_t(toc->m_uiItemsCount); ++i)
            if (uint64_t(toc->m_pArray.get()[i].m_uiGuid) == LevelObjectKey("l", "instances", "Instances"))
                return static_cast<const didarez::tInstanceData*>(toc->m_pArray.get()[i].m_pObject.get());
        return nullptr;
    }
};

TEST_F(LevelBuild, TheFixtureLevelLoadsWithEveryObjectInPlace) {
    LevelFiles files;
    std::string error;
    ASSERT_TRUE(BuildLevel(Fixture("yard.xml"), CORVALO_LEVEL_FIXTURES, files, error)) << error;
    EXPECT_EQ(files.name, "yard");
    EXPECT_EQ(files.modelArenaId, 0x4C01u);
    EXPECT_EQ(files.textureArenaId, 0x4C02u);

    corvalo::tools::arena::ArenaFileLoader models, textures;
    ASSERT_EQ(models.Place(files.models.data(), files.models.size()), nullptr);
    if (const char* why = models.Fixup()) FAIL() << why;
    ASSERT_EQ(textures.Place(files.textures.data(), files.textures.size()), nullptr);
    if (const char* why = textures.Fixup()) FAIL() << why;

    // The texture table lists each texture under its key, as real textures.
    auto* texToc = static_cast<didarez::tTableOfContents*>(textures.arena()->IdToObject(files.textureToc));
    ASSERT_NE(texToc, nullptr);
    ASSERT_EQ(uint32_t(texToc->m_uiItemsCount), 8u);
    std::vector<uint64_t> keys;
    for (uint32_t i = 0; i < 8; ++i) {
        const auto& e = texToc->m_pArray.get()[i];
        keys.push_back(e.m_uiGuid);
        EXPECT_EQ(uint32_t(e.m_Type), renderengine::Texture::kTypeId);
        EXPECT_NE(e.m_pObject.get(), nullptr);
    }
    for (const char* name : {"brick", "yard_lightmap", "fence", "glass", "detail", "white", "sky", "clouds"})
        EXPECT_NE(std::find(keys.begin(), keys.end(), corvalo::tools::render::TextureKey(name)), keys.end()) << name;

    // The model arena: materials, twelve models, the two indicator models, the instance list and
    // the dynamic objects with their own instance list, each under its key.
    auto* toc = static_cast<didarez::tTableOfContents*>(models.arena()->IdToObject(files.modelToc));
    ASSERT_NE(toc, nullptr);
    ASSERT_EQ(uint32_t(toc->m_uiItemsCount), 18u);
    const auto* entries = toc->m_pArray.get();
    EXPECT_EQ(uint64_t(entries[0].m_uiGuid), LevelObjectKey("yard", "materials", "Materials"));
    EXPECT_STREQ(entries[1].m_Name.Get(), "yard.ground");
    EXPECT_STREQ(entries[13].m_Name.Get(), "yard.vi_box");
    EXPECT_EQ(uint64_t(entries[14].m_uiGuid), LevelObjectKey("yard", "vi_arrow", "Model"));
    EXPECT_EQ(uint64_t(entries[15].m_uiGuid), LevelObjectKey("yard", "instances", "Instances"));
    auto* materials = static_cast<didarez::tRMaterialData*>(entries[0].m_pObject.get());
    auto* instances = static_cast<didarez::tInstanceData*>(entries[15].m_pObject.get());
    ASSERT_EQ(uint32_t(entries[15].m_Type), didarez::ZTOBJECTTYPE_INSTANCEDATA);

    // Materials: the name in the technique channel, the description's channels from the third.
    ASSERT_EQ(uint32_t(materials->m_uiNumMaterials), 13u);
    const char* names[13] = {"dilm_ground", "dslm_box",  "diat_fence",  "dbld_glass", "ddsl_wall",
                             "delm_chrome", "jumb_screen", "sbox_sky", "diff_sign",  "sbbl_clouds",
                             "wafx_pond",   "wflm_puddle", "vi_tint"};
    const uint32_t channelCounts[13] = {4, 6, 3, 3, 5, 5, 2, 3, 3, 3, 2, 3, 2};
    for (uint32_t i = 0; i < 13; ++i) {
        const didarez::tRMaterial& m = materials->m_pMaterials.get()[i];
        EXPECT_STREQ(m.Name(), names[i]);
        EXPECT_EQ(uint32_t(m.m_uiNumChannels), channelCounts[i]) << names[i];
        EXPECT_STREQ(m.m_pChannels.get()[0].m_ShaderInput.Get(), "shader");
        EXPECT_STREQ(m.m_pChannels.get()[1].m_ShaderInput.Get(), "technique");
        EXPECT_EQ(uint64_t(m.m_pChannels.get()[1].m_Image.m_uiGuid), 0u);
    }
    const didarez::tRMaterial::tChannel* ground = materials->m_pMaterials.get()[0].m_pChannels.get();
    EXPECT_STREQ(ground[2].m_ShaderInput.Get(), "lightmap");
    EXPECT_EQ(uint64_t(ground[2].m_Image.m_uiGuid), corvalo::tools::render::TextureKey("yard_lightmap"));
    EXPECT_STREQ(ground[3].m_Image.m_StreamName.Get(), "brick");
    const didarez::tRMaterial::tChannel& specular = materials->m_pMaterials.get()[1].m_pChannels.get()[4];
    ASSERT_TRUE(specular.HasConstants());
    EXPECT_EQ(F(specular.m_ShaderConstants.w), 32.0f);

    // Instances: transform, box from the model's box, the model they name.
    ASSERT_EQ(uint32_t(instances->m_uiNumInstances), 13u);
    const didarez::tInstance& fence = instances->m_Instances.get()[2];
    EXPECT_STREQ(fence.m_Name.Get(), "fence");
    EXPECT_EQ(uint64_t(fence.m_uiGuid), 0x9003u);
    EXPECT_EQ(F(fence.m_TransformMatrix.xAxis.x), 2.0f);
    EXPECT_EQ(F(fence.m_TransformMatrix.yAxis.y), 1.0f);
    EXPECT_EQ(F(fence.m_TransformMatrix.wAxis.x), 3.0f);
    EXPECT_EQ(F(fence.m_TransformMatrix.wAxis.z), -12.0f);
    EXPECT_EQ(F(fence.m_BBox.m_Min.x), 1.0f);
    EXPECT_EQ(F(fence.m_BBox.m_Max.x), 5.0f);
    EXPECT_EQ(F(fence.m_BBox.m_Min.y), -1.0f);
    EXPECT_EQ(F(fence.m_BBox.m_Max.y), 1.0f);
    EXPECT_EQ(F(fence.m_BBox.m_Max.z), -12.0f);
    EXPECT_EQ(fence.m_pRModel.get(), entries[3].m_pObject.get());

    // The dynamic object names its own instance by guid; both are placed where the description
    // says, with the specular box's model, and the instance's list is of the dynamic-object kind.
    EXPECT_EQ(uint64_t(entries[16].m_uiGuid), LevelObjectKey("yard", "dmoinstances", "Instances"));
    EXPECT_EQ(uint64_t(entries[17].m_uiGuid), LevelObjectKey("yard", "dmos", "DMOs"));
    ASSERT_EQ(uint32_t(entries[16].m_Type), didarez::ZTOBJECTTYPE_INSTANCEDATA);
    ASSERT_EQ(uint32_t(entries[17].m_Type), didarez::ZTOBJECTTYPE_DMODATA);
    auto* dmoInstances = static_cast<didarez::tInstanceData*>(entries[16].m_pObject.get());
    auto* dmos = static_cast<didarez::tDMOData*>(entries[17].m_pObject.get());
    EXPECT_EQ(uint32_t(dmoInstances->m_TypeID), uint32_t(didarez::kAssetType_Instance_DMO));
    EXPECT_EQ(uint32_t(dmos->m_TypeID), uint32_t(didarez::kAssetType_Instance_DMO));
    ASSERT_EQ(uint32_t(dmoInstances->m_uiNumInstances), 2u);
    ASSERT_EQ(uint32_t(dmos->m_uiNumDMOs), 2u);
    // Without an instance guid the instance takes FNV-1 64 of "<name>.instance".
    const uint64_t barrel = zt::ZtHash64String("barrel.instance", zt::ZTHASH64_INIT);
    EXPECT_EQ(uint64_t(dmos->m_DMOs.get()[1].m_uiGuidInstance), barrel);
    EXPECT_EQ(uint64_t(dmoInstances->m_Instances.get()[1].m_uiGuid), barrel);
    const didarez::tDMO& crate = dmos->m_DMOs.get()[0];
    const didarez::tInstance& crateInstance = dmoInstances->m_Instances.get()[0];
    EXPECT_STREQ(crate.m_Name.Get(), "crate");
    EXPECT_EQ(uint64_t(crate.m_uiGuid), 0x9101u);
    EXPECT_EQ(uint64_t(crate.m_uiGuidLocal), 0x9101u);
    EXPECT_EQ(uint64_t(crate.m_uiGuidInstance), 0x9102u);
    EXPECT_EQ(uint64_t(crateInstance.m_uiGuid), 0x9102u);
    EXPECT_EQ(crateInstance.m_pRModel.get(), entries[2].m_pObject.get()) << "the specular box's model";
    EXPECT_STREQ(crateInstance.m_Category.Get(), "dmo");
    for (const didarez::tAffine* t : {&crate.m_TransformMatrix, &crateInstance.m_TransformMatrix}) {
        EXPECT_EQ(F(t->xAxis.x), 1.0f);
        EXPECT_FLOAT_EQ(F(t->wAxis.x), -1.8f);
        EXPECT_EQ(F(t->wAxis.y), -0.5f);
        EXPECT_EQ(F(t->wAxis.z), -6.5f);
    }
    for (const didarez::tAABB* b : {&crate.m_BBox, &crateInstance.m_BBox}) {
        EXPECT_FLOAT_EQ(F(b->m_Min.x), -2.3f);
        EXPECT_EQ(F(b->m_Max.y), 0.0f);
        EXPECT_FLOAT_EQ(F(b->m_Min.z), -7.0f);
    }

    // The fence model: its box and one mesh of two triangles with the fence material.
    const didarez::tRModelData* model = fence.m_pRModel.get();
    ASSERT_EQ(uint32_t(model->m_iNumMeshes), 1u);
    EXPECT_EQ(F(model->m_BBox.m_Min.x), -1.0f);
    EXPECT_EQ(F(model->m_BBox.m_Max.y), 2.0f);
    const didarez::tRModelData::tMeshData& part = model->m_pMeshTable.get()[0];
    EXPECT_EQ(part.m_pMaterial.get(), &materials->m_pMaterials.get()[2]);
    const didarez::tRMeshData* mesh = part.m_pMesh.get();
    EXPECT_EQ(uint32_t(mesh->m_uiNumVerts), 6u);
    EXPECT_EQ(uint32_t(mesh->m_bIsIndexed), 0u);
    EXPECT_EQ(uint32_t(mesh->m_DrawParams.get()->m_uiCount), 6u);
    EXPECT_EQ(uint32_t(mesh->m_DrawParams.get()->m_PrimitiveType), uint32_t(renderengine::PRIMITIVETYPE_TRIANGLES));
    ASSERT_NE(mesh->m_pVertexBuffer.get(), nullptr);
    ASSERT_NE(mesh->m_pMeshHelper.get(), nullptr);
    auto* descriptor = static_cast<renderengine::VertexDescriptor*>(mesh->m_pVertexDescriptor.get());
    ASSERT_NE(descriptor, nullptr);
    EXPECT_EQ(descriptor->m_numElements, 4u);
    EXPECT_EQ(uint32_t(descriptor->Elements()[3].attr), uint32_t(renderengine::ELEMENTTYPE_TEX0 + 1));
    EXPECT_EQ(uint32_t(descriptor->Elements()[3].offset), 32u);
    EXPECT_EQ(uint32_t(descriptor->Elements()[3].stride), kVertexStride);

    // The ground's second UV set spans the light map once, its first tiles eight times.
    const didarez::tRMeshData* groundMesh = instances->m_Instances.get()[0].m_pRModel.get()->m_pMeshTable.get()[0].m_pMesh.get();
    auto* vb = static_cast<renderengine::VertexBuffer*>(groundMesh->m_pVertexBuffer.get());
    const auto* v = reinterpret_cast<const be<float>*>(vb->Data());
    EXPECT_EQ(F(v[2 * 10 + 6]), 8.0f);
    EXPECT_EQ(F(v[2 * 10 + 8]), 1.0f);
}

TEST_F(LevelBuild, TheSkinnedFigureKeepsItsBonesWeightsAndInverseBindPoses) {
    LevelFiles files;
    std::string error;
    ASSERT_TRUE(BuildLevel(Fixture("figure.xml"), CORVALO_LEVEL_FIXTURES, files, error)) << error;
    corvalo::tools::arena::ArenaFileLoader models;
    ASSERT_EQ(models.Place(files.models.data(), files.models.size()), nullptr);
    if (const char* why = models.Fixup()) FAIL() << why;
    auto* toc = static_cast<didarez::tTableOfContents*>(models.arena()->IdToObject(files.modelToc));
    ASSERT_NE(toc, nullptr);
    const didarez::tRModelData* model = nullptr;
    for (uint32_t i = 0; i < toc->m_uiItemsCount; ++i)
        if (uint64_t(toc->m_pArray.get()[i].m_uiGuid) == LevelObjectKey("figure", "figure", "Model"))
            model = static_cast<const didarez::tRModelData*>(toc->m_pArray.get()[i].m_pObject.get());
    ASSERT_NE(model, nullptr);

    // Bones: names in the description's order, each inverse bind pose the translation back from
    // the bone's position.
    const char* bones[7] = {"pelvis", "spine", "head", "arm_l", "arm_r", "leg_l", "leg_r"};
    const float at[7][3] = {{0, 1, 0}, {0, 1.2f, 0}, {0, 1.7f, 0}, {0.28f, 1.65f, 0},
                            {-0.28f, 1.65f, 0}, {0.12f, 1, 0}, {-0.12f, 1, 0}};
    ASSERT_EQ(uint32_t(model->m_iNumBones), 7u);
    EXPECT_EQ(uint32_t(model->m_iNumTotalBones), 7u) << "the one skinned part's matrices";
    ASSERT_NE(model->m_pBoneNameTable.get(), nullptr);
    ASSERT_NE(model->m_pIBPMatrices.get(), nullptr);
    for (uint32_t b = 0; b < 7; ++b) {
        EXPECT_STREQ(model->m_pBoneNameTable.get()[b].Get(), bones[b]);
        const didarez::tMatrix44& m = model->m_pIBPMatrices.get()[b];
        const float want[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-at[b][0], -at[b][1], -at[b][2], 1}};
        for (int r = 0; r < 4; ++r) {
            EXPECT_EQ(F(m.row[r].x), want[r][0]) << bones[b] << " row " << r;
            EXPECT_EQ(F(m.row[r].y), want[r][1]) << bones[b] << " row " << r;
            EXPECT_EQ(F(m.row[r].z), want[r][2]) << bones[b] << " row " << r;
            EXPECT_EQ(F(m.row[r].w), want[r][3]) << bones[b] << " row " << r;
        }
    }

    // The mesh: its weights as the helper's second stream, one record per vertex, and a remap
    // table of its seven bones.
    const didarez::tRMeshData* mesh = model->m_pMeshTable.get()[0].m_pMesh.get();
    const uint32_t vertices = mesh->m_uiNumVerts;
    EXPECT_EQ(vertices, 7u * 6 * 6);
    EXPECT_EQ(uint32_t(mesh->m_uiNumBoneMats), 7u);
    auto* helper = static_cast<const renderengine::MeshHelper*>(mesh->m_pMeshHelper.get());
    ASSERT_EQ(uint32_t(helper->m_numVertexBuffers), 2u);
    auto* weights = static_cast<renderengine::VertexBuffer*>(helper->Buffers()[1].get());
    ASSERT_NE(weights, nullptr);
    ASSERT_EQ(weights->m_bufferSize, vertices * kWeightStride);
    const auto* w = reinterpret_cast<const be<float>*>(weights->Data());
    const auto* v = reinterpret_cast<const be<float>*>(static_cast<renderengine::VertexBuffer*>(mesh->m_pVertexBuffer.get())->Data());
    uint32_t shared = 0;
    for (uint32_t i = 0; i < vertices; ++i) {
        EXPECT_FLOAT_EQ(F(w[4 * i + 1]) + F(w[4 * i + 3]), 1.0f) << i;
        // The torso's lower corners (y 1.15, |x| 0.22) share the pelvis and the spine.
        if (F(w[4 * i + 3]) > 0) {
            ++shared;
            EXPECT_EQ(F(w[4 * i]), 0.0f);
            EXPECT_EQ(F(w[4 * i + 2]), 1.0f);
            EXPECT_FLOAT_EQ(F(v[10 * i + 1]), 1.15f);
        }
    }
    // Fanned, each of the four sides holds its two lower corners three times, the bottom its four
    // six times.
    EXPECT_EQ(shared, 4u * 3 + 6u);
    auto* remap = static_cast<renderengine::IndexBuffer*>(mesh->m_pRemapTable.get());
    ASSERT_NE(remap, nullptr);
    const auto* indices = reinterpret_cast<const be<uint16_t>*>(remap->Data());
    for (uint16_t i = 0; i < 7; ++i) EXPECT_EQ(uint16_t(indices[i]), i);
}

TEST_F(LevelBuild, BadDescriptionsAreRefused) {
    const std::string files = R"(<texture name="brick" file="brick.png"/><mesh name="pane" file="pane.obj"/>)";
    const struct {
        std::string body;
        const char* error;
    } cases[] = {
        {R"(<texture name="t" file="../fixtures/brick.png"/>)", "<texture> needs a file inside the description's folder"},
        {R"(<texture name="t" file="/etc/hostname"/>)", "<texture> needs a file inside the description's folder"},
        {R"(<mesh name="m" file="nothere.obj"/>)", "cannot read nothere.obj"},
        {R"(<texture name="t" file="brick.png" format="RGB9"/>)", "texture t: unknown format"},
        {files + R"(<texture name="brick" file="brick.png"/>)", "texture brick given twice"},
        {files + R"(<material name="dilm"><channel input="diffuse" texture="stone"/></material>)",
         "material dilm: channel diffuse names no texture given"},
        {files + R"(<material name="dilm"><constants input="k" value="1 2 3"/></material>)",
         "material dilm: constants k need four numbers"},
        {files + R"(<material name="dilm"><channel texture="brick"/></material>)", "material dilm: a channel without an input"},
        {files + R"(<model name="m"><part mesh="pane" material="none"/></model>)", "model m: no material none"},
        {files + R"(<model name="m"/>)", "model m has no parts"},
        {files + R"(<instance name="i" model="none"/>)", "instance i names no model given"},
        {files + R"(<material name="x"/><model name="m"><part mesh="pane" material="x"/></model><instance name="i" model="m" at="1 2"/>)",
         "instance i: bad position"},
        {files + R"(<dmo name="d" model="none"/>)", "dmo d names no model given"},
        {files + R"(<flashzone name="f" material="none" corners="0 0 0, 1 0 0, 1 1 0, 0 1 0"/>)", "flashzone f names no material given"},
        {files + R"(<material name="flash"/><flashzone name="f" material="flash" corners="0 0 0, 1 0 0, 1 1 0"/>)",
         "flashzone f needs four corners"},
        {files + R"(<material name="flash"/><flashzone name="f" material="flash" corners="0 0 0, 1 0, 1 1 0, 0 1 0"/>)",
         "flashzone f: bad corner \" 1 0\""},
        {files + R"(<material name="x"/><model name="m"><part mesh="pane" material="x"/></model><dmo name="d" model="m" scale="2"/>)",
         "dmo d: bad scale"},
        {files + R"(<material name="x"/><model name="m"><part mesh="pane" material="x"/></model><dmo name="d" model="m" instance="z"/>)",
         "dmo d: bad instance guid"},
        {files + R"(<material name="x"/><model name="m"><part mesh="pane" material="x"/></model><dmo name="d" model="m" guid="5" instance="5"/>)",
         "dmo d: the object and its instance need different guids"},
        {R"(<light name="sun"/>)", "unknown element <light>"},
        {files + R"(<material name="x"/><model name="m"><bone at="0 0 0"/><part mesh="pane" material="x"/></model>)",
         "model m: a bone needs a name of 1-30 characters"},
        {files + R"(<material name="x"/><model name="m"><bone name="a234567890123456789012345678901"/><part mesh="pane" material="x"/></model>)",
         "model m: a bone needs a name of 1-30 characters"},
        {files + R"(<material name="x"/><model name="m"><bone name="b"/><bone name="b"/><part mesh="pane" material="x"/></model>)",
         "model m: bone b given twice"},
        {files + R"(<material name="x"/><model name="m"><bone name="b" at="1"/><part mesh="pane" material="x"/></model>)",
         "model m: bone b: bad position"},
        {R"(<mesh name="f" file="figure.obj"/><material name="x"/><model name="m"><bone name="b"/><part mesh="f" material="x"/></model>)",
         "model m: its parts use 7 bones, it has 1"},
        {files + R"(<indicator name="v" shape="box"/>)", "indicator v names no material given"},
        {files + R"(<material name="x"/><indicator name="v" shape="cone" material="x"/>)",
         "indicator v: the shape is \"box\", \"arrow\" or \"post\""},
        {files + R"(<material name="x"/><indicator name="pane" shape="box" material="x"/>)",
         "indicator pane: the name is taken"},
    };
    for (const auto& c : cases) {
        LevelFiles out;
        std::string error;
        EXPECT_FALSE(BuildLevel("<level name=\"l\">" + c.body + "</level>", CORVALO_LEVEL_FIXTURES, out, error)) << c.body;
        EXPECT_EQ(error, c.error) << c.body;
    }
    LevelFiles out;
    std::string error;
    EXPECT_FALSE(BuildLevel("<level name=\"l\" models=\"7\" textures=\"7\"/>", CORVALO_LEVEL_FIXTURES, out, error));
    EXPECT_EQ(error, "the two arenas need different ids");
    EXPECT_FALSE(BuildLevel("<level name=\"../l\"/>", CORVALO_LEVEL_FIXTURES, out, error));
    EXPECT_EQ(error, "bad level name");
    EXPECT_FALSE(BuildLevel("<level name=\"l\"><mesh", CORVALO_LEVEL_FIXTURES, out, error));
    EXPECT_FALSE(BuildLevel("<scene name=\"l\"/>", CORVALO_LEVEL_FIXTURES, out, error));
    EXPECT_EQ(error, "the root element is not <level>");
}

TEST_F(LevelBuild, TheSubcommandWritesBothArenas) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("level_tool_" + std::to_string(::getpid()));
    const std::string desc = std::string(CORVALO_LEVEL_FIXTURES) + "/yard.xml", out = dir.string();
    const char* argv[] = {"level", "build", desc.c_str(), out.c_str()};
    ASSERT_EQ(RunLevel(4, argv), 0);
    std::vector<uint8_t> models, textures;
    ASSERT_TRUE(corvalo::tools::ReadHostFile((dir / "yard.arena").string(), models));
    ASSERT_TRUE(corvalo::tools::ReadHostFile((dir / "yard.rg2").string(), textures));
    LevelFiles files;
    std::string error;
    ASSERT_TRUE(BuildLevel(Fixture("yard.xml"), CORVALO_LEVEL_FIXTURES, files, error));
    EXPECT_EQ(models, files.models) << "the build is repeatable";
    EXPECT_EQ(textures, files.textures);
    std::filesystem::remove_all(dir);
    const char* bad[] = {"level", "make", desc.c_str(), out.c_str()};
    EXPECT_EQ(RunLevel(4, bad), 2);
}

}  // namespace

// A flash zone: an environment instance of a one-mesh model named "flash" whose four 16-byte
// vertices carry the corners' texture pairs, which the flash presentation takes as its zone.
TEST_F(LevelBuild, AFlashZoneIsAOneMeshInstanceTheFlashesTakeAsTheirZone) {
    const std::string body = R"(<mesh name="pane" file="pane.obj"/><material name="x"/><material name="flash"/>
        <model name="m"><part mesh="pane" material="x"/></model><instance name="plain" model="m"/>
        <flashzone name="stand" material="flash" corners="-4 3 20, -12 3 20, -12 5.5 20, -4 5.5 20"/>)";
    LevelFiles files;
    corvalo::tools::arena::ArenaFileLoader models;
    const didarez::tInstanceData* list = nullptr;
    ASSERT_NO_FATAL_FAILURE(list = WorldSpaceInstances(body, files, models));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(uint32_t(list->m_uiNumInstances), 2u);
    const didarez::tInstance& plain = list->m_Instances.get()[0];
    const didarez::tInstance& stand = list->m_Instances.get()[1];
    EXPECT_FALSE(Vyk::FlashPresentation::IsFlashZone(&plain));
    ASSERT_TRUE(Vyk::FlashPresentation::IsFlashZone(&stand));
    EXPECT_STREQ(stand.m_Name.Get(), "stand");
    EXPECT_EQ(F(stand.m_BBox.m_Min.x), -12.0f);
    EXPECT_EQ(F(stand.m_BBox.m_Max.y), 5.5f);
    const didarez::tRMeshData& mesh = *stand.m_pRModel.get()->m_pMeshTable.get()[0].m_pMesh.get();
    EXPECT_EQ(uint32_t(mesh.m_uiNumVerts), 4u);
    const auto* layout = static_cast<const renderengine::VertexDescriptor*>(mesh.m_pVertexDescriptor.get());
    EXPECT_EQ(uint32_t(layout->Elements()[0].stride), kFlashZoneStride);
    // The corners in their target pairs' order: (0, 0), (512, 0), (0, 512), (512, 512).
    Vyk::FlashPresentation flashes;
    ASSERT_TRUE(flashes.AddFlashZone(&stand));
    const float expect[4][3] = {{-4, 3, 20}, {-12, 3, 20}, {-4, 5.5f, 20}, {-12, 5.5f, 20}};
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 3; ++i) EXPECT_EQ(flashes.GetFlashPlane(0).mPoint[k][i], expect[k][i]) << k << " " << i;
    EXPECT_FALSE(flashes.AddFlashZone(&plain)) << "40-byte vertices are no zone";
    EXPECT_FALSE(flashes.AddFlashZone(nullptr));
    EXPECT_EQ(flashes.GetNumFlashPlanes(), 1);
}

TEST_F(LevelBuild, AWorldSpaceLevelStoresEachInstanceAsPlaced) {
    const std::string body = R"(<mesh name="pane" file="pane.obj"/><material name="x"/>
        <model name="m"><part mesh="pane" material="x"/></model>
        <instance name="a" model="m" at="5 0 -3" scale="2 1 1"/><instance name="b" model="m"/>)";
    LevelFiles files;
    std::string error;
    corvalo::tools::arena::ArenaFileLoader models;
    const didarez::tInstanceData* list = nullptr;
    ASSERT_NO_FATAL_FAILURE(list = WorldSpaceInstances(body, files, models));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(uint32_t(list->m_uiNumInstances), 2u);
    const didarez::tInstance& a = list->m_Instances.get()[0];
    const didarez::tInstance& b = list->m_Instances.get()[1];
    EXPECT_EQ(F(a.m_TransformMatrix.xAxis.x), 1.0f) << "the placement is in the vertices";
    EXPECT_EQ(F(a.m_TransformMatrix.wAxis.x), 0.0f);
    ASSERT_NE(a.m_pRModel.get(), b.m_pRModel.get()) << "each instance has a model of its own";
    const didarez::tRMeshData& mesh = *a.m_pRModel.get()->m_pMeshTable.get()[0].m_pMesh.get();
    EXPECT_EQ(F(mesh.m_BBox.m_Min.x), 3.0f);
    EXPECT_EQ(F(mesh.m_BBox.m_Max.x), 7.0f);
    EXPECT_EQ(F(mesh.m_BBox.m_Min.z), -3.0f);
    const auto* vb = static_cast<const renderengine::VertexBuffer*>(mesh.m_pVertexBuffer.get());
    const auto* v = reinterpret_cast<const be<float>*>(vb->Data());
    for (uint32_t i = 0; i < uint32_t(mesh.m_uiNumVerts); ++i) {
        const be<float>* p = v + i * (kVertexStride / 4);
        EXPECT_TRUE(F(p[0]) == 3.0f || F(p[0]) == 7.0f);
        EXPECT_EQ(F(p[2]), -3.0f);
        EXPECT_EQ(F(p[5]), 1.0f) << "normals stay unit";
    }
    EXPECT_FALSE(BuildLevel("<level name=\"l\" space=\"view\"/>", CORVALO_LEVEL_FIXTURES, files, error));
    EXPECT_EQ(error, "space is \"model\" or \"world\"");
    EXPECT_FALSE(BuildLevel("<level name=\"l\" space=\"world\">" + std::string(R"(<mesh name="pane" file="pane.obj"/>
        <material name="x"/><model name="m"><part mesh="pane" material="x"/></model><instance name="a" model="m" scale="0 1 1"/>)") +
                                "</level>",
                            CORVALO_LEVEL_FIXTURES, files, error));
    EXPECT_EQ(error, "instance a: a scale of 0 cannot be baked");
}
