// The texture manager over materials written by the world-data writer and loaded as arenas, model
// instances and the skinning utilities over hand-built models and an animation hierarchy.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ZadivoFormat/DataFormat.h"
#include "assets/AssetList.h"
#include "assets/VykAssetManager.h"
#include "assman/AssetRegistry.h"
#include "didarez/WorldRender.h"
#include "dizov/XAllocator.h"
#include "renderengine_base/ArenaCallbacks.h"
#include "renderengine_base/tests/RenderFixture.h"
#include "tools/abin/AbinWriter.h"
#include "tools/arena/ArenaLoader.h"
#include "tools/worlddata/WorldDataWriter.h"
#include "vykrender/ModelInstance.h"
#include "vykrender/SkinningUtil.h"
#include "vykrender/TextureMan.h"

namespace {

using corvalo::tools::worlddata::MaterialRecord;
using didarez::tRMaterial;
using Channel = MaterialRecord::Channel;

void* ConsoleBlock(uint32_t size) {
    const zt::Resource r = renderengine::AllocateRenderResource(zt::ResourceDescriptor(size, 32));
    void* p = r.m_baseResources[0];
    if (p) std::memset(p, 0, size);
    return p;
}

class TextureManTest : public renderengine::RenderTest {
protected:
    static constexpr uint64_t kBrick = 0xB1, kGrass = 0xB2, kUnknown = 0xB3, kNotATexture = 0xB4;
    static constexpr uint32_t kMaterialsId = 0x7000;

    void SetUp() override {
        RenderTest::SetUp();
        ASSERT_NE(corvalo::tools::arena::ConsoleStorage(), nullptr);
        renderengine::RegisterArenaReadCallbacks();
        renderengine::MeshHelper::RegisterArenaReadCallbacks();
        didarez::RegisterArenaTypes();
        manager.Init(&registry, "missingtexture.Texture");
        textures = static_cast<uint8_t*>(ConsoleBlock(4 * 32));
        Register(kBrick, kAssetType_Texture, 0);
        Register(kGrass, kAssetType_Texture, 1);
        Register(kNotATexture, kAssetType_Palette, 2);
    }
    void TearDown() override {
        for (assman::cAsset* a : assets) registry.RemAsset(a), delete a;
        for (tGameTextureAsset* r : records) delete r;
    }
    // A texture asset whose record holds texture slot n (a 32-byte object in console memory).
    void Register(uint64_t id, assman::cAssetType type, int n) {
        auto* record = new tGameTextureAsset;
        record->mTexture = reinterpret_cast<renderengine::Texture*>(Texture(n));
        records.push_back(record);
        assets.push_back(new assman::cAsset(id, type, record));
        ASSERT_TRUE(registry.AddAsset(assets.back()));
    }
    uint8_t* Texture(int n) const { return textures + 32 * n; }
    void RegisterMissing() { Register(uint64_t(manager.mMissingTextureAssetID), kAssetType_Texture, 3); }

    // The materials through the writer, the arena loader and the fix-ups.
    didarez::tRMaterialData* Load(const MaterialRecord& r) {
        corvalo::tools::worlddata::WorldDataWriter w(0x7A70);
        const uint32_t object = w.AddMaterials(r);
        w.AddTableOfContents({{"mat", kMaterialsId, didarez::ZTOBJECTTYPE_RENDERMATERIALDATA, object}}, {});
        file = w.Write();
        if (const char* why = loader.Place(file.data(), file.size())) return ADD_FAILURE() << why, nullptr;
        if (const char* why = loader.Fixup()) return ADD_FAILURE() << why, nullptr;
        return static_cast<didarez::tRMaterialData*>(loader.arena()->IdToObject(object));
    }
    static tRMaterial::tChannel* Channels(didarez::tRMaterialData* d, int m) {
        return d->m_pMaterials.get()[m].m_pChannels.get();
    }
    static std::string Input(const tRMaterial::tChannel& c) { return c.m_ShaderInput.Get() ? c.m_ShaderInput.Get() : ""; }
    static const void* Bound(const tRMaterial::tChannel& c) { return c.m_Image.m_pStream.get(); }

    assman::cAssetRegistry registry;
    TextureMan manager;
    uint8_t* textures = nullptr;
    std::vector<assman::cAsset*> assets;
    std::vector<tGameTextureAsset*> records;
    std::vector<uint8_t> file;
    corvalo::tools::arena::ArenaFileLoader loader;
};

Channel Image(const char* input, uint64_t guid, uint16_t flags = 0) { return Channel{input, flags, 0, guid, "img", {}, 0}; }

TEST_F(TextureManTest, InitKeepsTheRegistryAndHashesThePlaceholdersName) {
    EXPECT_EQ(manager.mAssetRegistry, &registry);
    EXPECT_STREQ(manager.mMissingTextureName, "missingtexture.Texture");
    EXPECT_EQ(uint64_t(manager.mMissingTextureAssetID), uint64_t(assman::cAssetID("missingtexture.Texture")));
    const std::string longName(300, 'q');
    TextureMan other;
    other.Init(&registry, longName.c_str());
    EXPECT_EQ(std::strlen(other.mMissingTextureName), 255u) << "the copy stops at 255 characters";
    EXPECT_EQ(uint64_t(other.mMissingTextureAssetID), uint64_t(assman::cAssetID(longName.c_str())));
}

TEST_F(TextureManTest, DiffuseMovesToChannelTwoAndChannelsFromTwoAreBound) {
    MaterialRecord r;
    Channel constants{"tint", tRMaterial::tChannel::kFlagConstants, 0, 0, "", {0.25f, 0.5f, 0.75f, 1.0f}, 0};
    r.channels = {Image("lightmap", kBrick), Image("lightmap2", kBrick), Image("specular", kGrass),
                  constants, Image("diffuse", kBrick), Image("detail", assman::kInvalidAssetID),
                  // material 1: two channels only
                  Image("diffuse", kBrick), Image("x", kBrick)};
    r.materials = {{0, 0, 6}, {0, 6, 2}};
    didarez::tRMaterialData* d = Load(r);
    ASSERT_NE(d, nullptr);
    manager.AddMaterial(d);
    tRMaterial::tChannel* c = Channels(d, 0);
    EXPECT_EQ(Input(c[2]), "diffuse");
    EXPECT_EQ(Input(c[4]), "specular") << "the former channel 2 takes the diffuse channel's place";
    EXPECT_EQ(Bound(c[0]), nullptr) << "channels 0 and 1 are never bound";
    EXPECT_EQ(Bound(c[1]), nullptr);
    EXPECT_EQ(Bound(c[2]), Texture(0));
    EXPECT_EQ(Bound(c[4]), Texture(1));
    EXPECT_EQ(Bound(c[5]), nullptr) << "the invalid id is skipped";
    EXPECT_FLOAT_EQ(float(c[3].m_ShaderConstants.x), 0.25f);
    EXPECT_FLOAT_EQ(float(c[3].m_ShaderConstants.w), 1.0f) << "constants are never bound over";
    tRMaterial::tChannel* two = Channels(d, 1);
    EXPECT_EQ(Input(two[0]), "diffuse") << "fewer than three channels: untouched";
    EXPECT_EQ(Bound(two[0]), nullptr);
    EXPECT_EQ(Bound(two[1]), nullptr);

    manager.RemMaterial(d);
    for (int i = 0; i < 6; ++i)
        if (i != 3) {
            EXPECT_EQ(Bound(c[i]), nullptr) << i;
        }
    EXPECT_FLOAT_EQ(float(c[3].m_ShaderConstants.w), 1.0f) << "unbinding keeps the constants too";
}

TEST_F(TextureManTest, MissingTexturesFallBackToThePlaceholderOrStayEmpty) {
    MaterialRecord r;
    r.channels = {Image("a", 0), Image("b", 0), Image("diffuse", kUnknown), Image("specular", kNotATexture),
                  Image("detail", kBrick)};
    r.materials = {{0, 0, 5}};
    didarez::tRMaterialData* d = Load(r);
    ASSERT_NE(d, nullptr);
    tRMaterial::tChannel* c = Channels(d, 0);
    c[2].m_Image.m_pStream = Texture(1);  // a stale binding is cleared, not kept
    manager.AddMaterial(d);
    EXPECT_EQ(Bound(c[2]), nullptr) << "both missing: null";
    EXPECT_EQ(Bound(c[3]), nullptr) << "a palette under the id is no texture";
    EXPECT_EQ(Bound(c[4]), Texture(0));
    RegisterMissing();
    manager.AddMaterial(d);
    EXPECT_EQ(Bound(c[2]), Texture(3)) << "the placeholder";
    EXPECT_EQ(Bound(c[3]), Texture(3));
    EXPECT_EQ(Bound(c[4]), Texture(0));
}

// ---- model instances and skinning

struct HandModel {
    didarez::tRModelData* model;
    std::vector<didarez::tRMeshData*> meshes;
};

// A model in console memory: meshes with the given bone-matrix counts, bone names and inverse
// bind poses whose first element is 100 × bone + 1 + row.
HandModel MakeModel(std::vector<uint32_t> boneMats, uint16_t totalBones, const std::vector<std::string>& names,
                    bool withIBP = true) {
    HandModel h;
    h.model = static_cast<didarez::tRModelData*>(ConsoleBlock(sizeof(didarez::tRModelData)));
    auto* table = static_cast<didarez::tRModelData::tMeshData*>(ConsoleBlock(8 * uint32_t(boneMats.size() + 1)));
    for (size_t i = 0; i < boneMats.size(); ++i) {
        auto* mesh = static_cast<didarez::tRMeshData*>(ConsoleBlock(sizeof(didarez::tRMeshData)));
        mesh->m_uiNumBoneMats = boneMats[i];
        table[i].m_pMesh = mesh;
        h.meshes.push_back(mesh);
    }
    h.model->m_pMeshTable = table;
    h.model->m_iNumMeshes = uint16_t(boneMats.size());
    h.model->m_iNumTotalBones = totalBones;
    h.model->m_iNumBones = uint16_t(names.size());
    if (!names.empty()) {
        auto* nameTable = static_cast<didarez::tStringPtr*>(ConsoleBlock(4 * uint32_t(names.size())));
        for (size_t i = 0; i < names.size(); ++i) {
            char* text = static_cast<char*>(ConsoleBlock(uint32_t(names[i].size() + 1)));
            std::memcpy(text, names[i].c_str(), names[i].size() + 1);
            nameTable[i].m_Ptr = text;
        }
        h.model->m_pBoneNameTable = nameTable;
        if (withIBP) {
            auto* ibp = static_cast<didarez::tMatrix44*>(ConsoleBlock(64 * uint32_t(names.size())));
            for (size_t i = 0; i < names.size(); ++i)
                for (int r = 0; r < 4; ++r) {
                    ibp[i].row[r].x = float(100 * i + 1 + r);
                    ibp[i].row[r].y = 0.5f;
                    ibp[i].row[r].z = -2.0f;
                    ibp[i].row[r].w = 99.0f;  // dropped by the affine form
                }
            h.model->m_pIBPMatrices = ibp;
        }
    }
    return h;
}

bool IsIdentity(const float m[4][4]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m[r][c] != (r == c ? 1.0f : 0.0f)) return false;
    return true;
}

TEST_F(TextureManTest, ModelInstanceInitAllocatesContextsAndIdentities) {
    Vyk::Render::cModelInstance inst;
    EXPECT_EQ(inst.m_model, nullptr);
    EXPECT_TRUE(inst.m_arrMeshContext.empty());
    EXPECT_FALSE(inst.m_bSkinned);
    const HandModel h = MakeModel({2, 3}, 5, {});
    inst.Init(h.model);
    ASSERT_NE(inst.m_matrices, nullptr);
    EXPECT_EQ(inst.NumMatrices(), 5u);
    EXPECT_EQ(inst.m_arrMeshContext.size(), 2u);
    for (uint32_t i = 0; i < 5; ++i) EXPECT_TRUE(IsIdentity(inst.m_matrices[i].m)) << i;

    // Init again with a model of as many bones: the first array is given back before the second
    // is taken, so the heap hands out the same block (it could not while the first was held).
    Vyk::Render::tBoneMatrix* first = inst.m_matrices;
    inst.m_matrices[4].m[2][2] = 5.0f;
    const HandModel other = MakeModel({5}, 5, {});
    inst.Init(other.model);
    EXPECT_EQ(inst.m_matrices, first);
    EXPECT_TRUE(IsIdentity(inst.m_matrices[4].m));
    EXPECT_EQ(inst.m_arrMeshContext.size(), 1u);
}

TEST_F(TextureManTest, IdentitiesNeverRunPastTheMatrixArray) {
    // The meshes ask for 3 + 4 matrices of a model that has 5 in all.
    const HandModel h = MakeModel({3, 4}, 5, {});
    Vyk::Render::cModelInstance inst;
    inst.Init(h.model);
    ASSERT_EQ(inst.NumMatrices(), 5u);
    for (uint32_t i = 0; i < 5; ++i) inst.m_matrices[i].m[0][1] = 7.0f;
    inst.SetMatricesToIdentity();
    for (uint32_t i = 0; i < 5; ++i) EXPECT_TRUE(IsIdentity(inst.m_matrices[i].m)) << i;
}

std::vector<uint8_t> HierarchyBytes(const std::vector<std::string>& names) {
    corvalo::tools::abin::Hierarchy h;
    for (size_t i = 0; i < names.size(); ++i) h.parents.push_back(int32_t(i) - 1);
    h.boneNames = names;
    return corvalo::tools::abin::AbinWriter::HierarchyPayload(h);
}

TEST_F(TextureManTest, RemapBonesFallsBackToHips) {
    const std::string longName = "Spine_" + std::string(30, 'x');  // over 30 characters
    const std::vector<uint8_t> bytes = HierarchyBytes({"Root", "Hips", "Spine", longName.substr(0, 30)});
    const auto& hierarchy = *reinterpret_cast<const Zadivo::HierarchyData*>(bytes.data());
    ASSERT_EQ(uint32_t(hierarchy.mNbBones), 4u);
    const HandModel h = MakeModel({}, 0, {"Spine", "Tail", "Root", longName});
    uint32_t count = 99;
    int32_t* table = Vyk::RenderUtil::RemapBones(*h.model, &count, hierarchy, "Hips");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(count, 4u);
    EXPECT_EQ(table[0], 2);
    EXPECT_EQ(table[1], 1) << "a bone the hierarchy lacks takes the fallback";
    EXPECT_EQ(table[2], 0);
    EXPECT_EQ(table[3], 1) << "a name over 30 characters matches nothing, not its first 30";
    dizov::Free(table);
    table = Vyk::RenderUtil::RemapBones(*h.model, &count, hierarchy, "Pelvis");
    EXPECT_EQ(table[1], -1) << "fallback missing too";
    dizov::Free(table);
    const HandModel none = MakeModel({}, 0, {});
    EXPECT_EQ(Vyk::RenderUtil::RemapBones(*none.model, &count, hierarchy, "Hips"), nullptr);
    EXPECT_EQ(count, 0u);
}

TEST_F(TextureManTest, InverseBindPosesPerHierarchyBone) {
    const std::vector<uint8_t> bytes = HierarchyBytes({"Root", "Hips", "Spine", "Head"});
    const auto& hierarchy = *reinterpret_cast<const Zadivo::HierarchyData*>(bytes.data());
    const HandModel a = MakeModel({}, 0, {"Spine", "Ghost"});           // Ghost: not there, no fallback
    const HandModel b = MakeModel({}, 0, {"Head", "Spine"});            // Spine again: b wins
    const HandModel noIBP = MakeModel({}, 0, {"Root"}, false);          // no inverse bind poses: left alone
    Vyk::Render::cModelInstance inst[3];
    inst[0].m_model = a.model, inst[1].m_model = b.model, inst[2].m_model = noIBP.model;
    Vyk::RenderUtil::tAffineMatrix out[5];
    std::memset(out, 0x7F, sizeof out);  // out[4] lies past the hierarchy and must stay
    Vyk::RenderUtil::FillInvBPBuffer(inst, 3, hierarchy, out, 5, nullptr);
    auto first = [&](int bone) { return out[bone].m[0][0]; };
    EXPECT_EQ(first(0), 1.0f) << "Root keeps its identity";
    EXPECT_EQ(out[0].m[1][1], 1.0f);
    EXPECT_EQ(out[0].m[3][0], 0.0f);
    EXPECT_EQ(first(1), 1.0f) << "Hips: identity";
    EXPECT_EQ(first(2), 101.0f) << "Spine from the last instance (its bone 1)";
    EXPECT_EQ(out[2].m[3][0], 104.0f);
    EXPECT_EQ(out[2].m[3][2], -2.0f);
    EXPECT_EQ(out[3].m[0][1], 0.5f) << "Head from b's bone 0";
    EXPECT_EQ(out[3].m[1][0], 2.0f);
    uint8_t untouched[sizeof out[4]];
    std::memset(untouched, 0x7F, sizeof untouched);
    EXPECT_EQ(std::memcmp(&out[4], untouched, sizeof untouched), 0);
    // A buffer shorter than the hierarchy is never written past.
    Vyk::RenderUtil::tAffineMatrix two[3];
    std::memset(two, 0x7F, sizeof two);
    Vyk::RenderUtil::FillInvBPBuffer(inst, 3, hierarchy, two, 2, nullptr);
    EXPECT_EQ(two[1].m[0][0], 1.0f);
    EXPECT_EQ(std::memcmp(&two[2], untouched, sizeof untouched), 0);
}

}  // namespace
