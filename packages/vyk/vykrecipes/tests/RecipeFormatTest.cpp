// The recipe's two forms and the entity's own bookkeeping: ids written in descriptions, the
// categories, the description read into the entity tree, the packed form both ways and refused
// when damaged, the arena paths, the shown components and the per-level instance arrays.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "RecipeTestSupport.h"
#include "scaffold/ByteStream.h"
#include "tools/character/CharacterBuilder.h"
#include "vykrecipes/CharacterDescriptionReader.h"
#include "vykrecipes/CharacterEntity.h"
#include "ztcore/Xml.h"

namespace recipes::test {
namespace {

using Character::CharacterEntity;

std::string Hex(uint64_t v) {
    char t[19];
    std::snprintf(t, sizeof t, "0x%016" PRIx64, v);
    return t;
}

// The entity's tree, one line per node, in the order the maps keep.
std::string Tree(const CharacterEntity& e) {
    std::string out = std::string(e.mSchemaName.c_str()) + " v" + std::to_string(e.mVersion).substr(0, 3) + "\n";
    for (const auto& [name, c] : e.mCompositeAsset) {
        out += " " + std::string(name.c_str()) + "\n";
        for (const auto& [id, m] : c->models) {
            out += "  mod " + Hex(id) + "\n";
            for (const auto& [level, l] : m.lods) {
                out += "   lod " + std::to_string(level) + " " + Hex(l.assetid) + " " + Hex(l.arenaassetid) + "\n";
                for (const auto& inst : l.materialinstances)
                    for (const auto& [vid, mat] : inst.materialVariants) {
                        out += "    var " + Hex(vid);
                        for (uint32_t i = 0; i < mat.shaderparams.Size(); ++i)
                            out += std::string(" ") + mat.shaderparams.At(i).first.c_str() + "=" + Hex(mat.shaderparams.At(i).second.assetid);
                        out += "\n";
                    }
            }
        }
    }
    return out;
}

CharacterEntity* Parse(CharacterAssetManager& m, const std::string& text, bool* complete = nullptr) {
    CharacterDescriptionReader reader(m);
    zt::core::xml::Parser parser(&reader);
    parser.Parse(text.c_str());
    if (complete) *complete = reader.IsComplete();
    else EXPECT_TRUE(reader.IsComplete());
    return reader.mSchema;
}

corvalo::tools::character::CharacterFiles Built(const std::string& description) {
    corvalo::tools::character::CharacterFiles files;
    std::string error;
    EXPECT_TRUE(corvalo::tools::character::BuildCharacter(description, ".", files, error)) << error;
    return files;
}

class RecipeFormat : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(MountOnce("recipes")); }
    std::vector<uint8_t> PackOf(const CharacterEntity& e) {
        std::vector<uint8_t> bytes(8192);
        Vyk::ByteStream s;
        s.Attach(static_cast<void*>(bytes.data()), uint32_t(bytes.size()));
        e.Pack(s);
        EXPECT_FALSE(s.GetError());
        bytes.resize(s.GetPos());
        return bytes;
    }
    RecipeWorld world;
};

TEST(RecipeIds, OnlyEighteenCharactersWithTheirPrefixAreIds) {
    const uint64_t empty = 0xCBF29CE484222325ull;
    const struct {
        const char* text;
        uint64_t id;
    } cases[] = {
        {"0x0123456789abcdef", 0x0123456789ABCDEFull}, {"0x0123456789ABCDEF", 0x0123456789ABCDEFull},
        {"0xzz23456789abcdef", 0x0023456789ABCDEFull},  // no digit counts 0
        {"0123456789abcdef", empty}, {"0x0123456789abcde", empty}, {"0x0123456789abcdef0", empty}, {"", empty},
        {"1x0123456789abcdef", empty},
    };
    for (const auto& c : cases) EXPECT_EQ(uint64_t(CreateAssetID(c.text, uint32_t(std::strlen(c.text)))), c.id) << c.text;
    EXPECT_EQ(HexCharToInt('f'), 15u);
    EXPECT_EQ(HexCharToInt('G'), 0u);
}

TEST(RecipeCategories, FoldersAreComparedWithTheirCase) {
    EXPECT_STREQ(Character::GetCategoryString(0), "marquee");
    EXPECT_STREQ(Character::GetCategoryString(3), "createacharacter");
    EXPECT_STREQ(Character::GetCategoryString(6), "CategoryNotFound");
    EXPECT_STREQ(Character::GetCategoryString(-1), "CategoryNotFound");
    EXPECT_EQ(Character::GetCategory("livingworld"), Character::Category_LivingWorld);
    EXPECT_EQ(Character::GetCategory("Marquee"), Character::Category_Undefined);
    EXPECT_EQ(Character::GetCategory(nullptr), Character::Category_Undefined);
}

TEST(RecipeCategories, OnlyPlainNamesBecomeFolders) {
    for (const char* good : {"preset5", "big_cac_wii_5", "a.b-c", "X"}) EXPECT_TRUE(Character::IsSafePathName(good)) << good;
    for (const char* bad : {"", "..", ".", "a/b", "a\\b", "a..b", "c:x", "a b", "\xC3\xA9"}) EXPECT_FALSE(Character::IsSafePathName(bad)) << bad;
    EXPECT_FALSE(Character::IsSafePathName(nullptr));
}

TEST_F(RecipeFormat, TheWrittenDescriptionReadsIntoItsTree) {
    const auto files = Built(FixtureDescription());
    CharacterEntity* e = Parse(*world.characters, files.recipe);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->mState, CharacterEntity::schemaLoaded);
    EXPECT_TRUE(e->mCreatedFromXmlFile);
    // Components by the hash of their names: "Beard" before "Rostral" here.
    EXPECT_EQ(Tree(*e), "guard_KOBANIX_02 v2.5\n"
                        " Beard\n"
                        "  mod 0x00000000000000d2\n"
                        "   lod 0 0x00000000000000e3 0x00000000000000f3\n"
                        "    var 0x00000000000000c1 diffuse=0x00000000000000a1 detail=0x00000000000000a1\n"
                        " Rostral\n"
                        "  mod 0x00000000000000d1\n"
                        "   lod 0 0x00000000000000e0 0x00000000000000f0\n"
                        "    var 0x00000000000000c1 diffuse=0x00000000000000a1 detail=0x00000000000000a1\n"
                        "   lod 2 0x00000000000000e2 0x00000000000000f2\n"
                        "    var 0x00000000000000c1 diffuse=0x00000000000000a1 detail=0x00000000000000a1\n");
    dizov::Delete(e);
}

TEST_F(RecipeFormat, DescriptionsKeepFirstDefinitionsAndIgnoreStrayElements) {
    const std::string text =
        "<compositeasset name=\"odd\">"
        "<mat id=\"0x0000000000000001\"><sp t=\"0x0000000000000011\" n=\"diffuse\"/><sp t=\"0x0000000000000022\" n=\"diffuse\"/></mat>"
        "<lod l=\"0\"/><sp t=\"0x0000000000000033\" n=\"x\"/><matinst/><matvar id=\"0x0000000000000001\"/>"
        "<comp name=\"A\"><mod id=\"0x0000000000000005\"/>"  // one attribute: no model
        "<mod id=\"0x0000000000000006\" name=\"m\"><lod l=\"257\" i=\"0x0000000000000007\" a=\"0x0000000000000008\">"
        "<matvar id=\"0x0000000000000001\"/>"                 // before any material instance
        "<matinst><matvar id=\"0x0000000000000009\"/><matvar id=\"0x0000000000000001\"/></matinst></lod></mod></comp>"
        "<comp name=\"A\"><mod id=\"0x000000000000000a\" name=\"n\"/></comp>"  // a repeated name goes nowhere
        "</compositeasset>";
    CharacterEntity* e = Parse(*world.characters, text);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Tree(*e), "odd v0.0\n"
                        " A\n"
                        "  mod 0x0000000000000006\n"
                        "   lod 1 0x0000000000000007 0x0000000000000008\n"
                        "    var 0x0000000000000001 diffuse=0x0000000000000011\n");
    dizov::Delete(e);

    // An open material instance belongs to its level only: a variant of a level opened inside it,
    // which has no material instance, goes nowhere.
    e = Parse(*world.characters, "<compositeasset name=\"open\"><mat id=\"0x0000000000000001\"/><comp name=\"A\">"
                                 "<mod id=\"0x0000000000000006\" name=\"m\"><lod l=\"0\" i=\"0x0000000000000007\" a=\"0x0000000000000008\">"
                                 "<matinst><lod l=\"2\" i=\"0x0000000000000017\" a=\"0x0000000000000018\">"
                                 "<matvar id=\"0x0000000000000001\"/></lod></matinst></lod></mod></comp></compositeasset>");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Tree(*e), "open v0.0\n"
                        " A\n"
                        "  mod 0x0000000000000006\n"
                        "   lod 0 0x0000000000000007 0x0000000000000008\n"
                        "   lod 2 0x0000000000000017 0x0000000000000018\n");
    dizov::Delete(e);
}

TEST_F(RecipeFormat, ADescriptionThatNeverEndsIsNotComplete) {
    bool complete = true;
    CharacterEntity* e = Parse(*world.characters, "<compositeasset name=\"cut\"><comp name=\"A\">", &complete);
    EXPECT_FALSE(complete);
    ASSERT_NE(e, nullptr);
    e->Unlock();  // the reader left it locked
    dizov::Delete(e);
}

TEST_F(RecipeFormat, ThePackedFormIsTheWritersAndRoundTrips) {
    const auto files = Built(FixtureDescription("preset_pack", "createacharacter"));
    CharacterEntity* parsed = Parse(*world.characters, files.recipe);
    ASSERT_NE(parsed, nullptr);
    parsed->mCategory = Character::Category_CreateACharacter;
    parsed->mMemCategory = dizov::kMemCategory_CharCAC;
    parsed->mTInstanceCloneType = Character::CloneType_NoCloneNeedRebind;
    const std::vector<uint8_t> packed = PackOf(*parsed);
    EXPECT_EQ(packed, files.packed) << "the entity packs what the writer packs";
    // The trailer counts the bytes before it.
    const size_t n = packed.size();
    EXPECT_EQ((uint32_t(packed[n - 4]) << 24 | uint32_t(packed[n - 3]) << 16 | uint32_t(packed[n - 2]) << 8 | packed[n - 1]), n - 4);

    CharacterEntity unpacked(*world.characters, 0, Character::CloneType_Undefined);
    Vyk::ByteStream in;
    in.Attach(static_cast<const void*>(packed.data()), uint32_t(packed.size()));
    ASSERT_TRUE(unpacked.Unpack(in, "mine", 0x1234));
    EXPECT_EQ(Tree(unpacked).substr(Tree(unpacked).find('\n')), Tree(*parsed).substr(Tree(*parsed).find('\n')));
    EXPECT_EQ(PackOf(unpacked), packed);
    EXPECT_STREQ(unpacked.mRecipeName.c_str(), "mine");
    EXPECT_EQ(uint64_t(unpacked.mAssetID), 0x1234u);
    EXPECT_EQ(unpacked.mTInstanceCloneType, Character::CloneType_NoCloneNeedRebind) << "the packed type, over undefined";
    for (const auto& [name, c] : unpacked.mCompositeAsset)
        for (const auto& [id, m] : c->models)
            for (const auto& [level, l] : m.lods) {
                EXPECT_EQ(uint64_t(l.loadedassetid), uint64_t(assman::kNullAssetID));
                EXPECT_EQ(l.p_instance, nullptr);
            }
    std::string dump;
    ASSERT_TRUE(corvalo::tools::character::DumpPacked(packed, dump));
    EXPECT_NE(dump.find("sp detail 0x00000000000000a1"), std::string::npos) << dump;
    dizov::Delete(parsed);
}

TEST_F(RecipeFormat, DamagedPackedDataBuildsNothing) {
    const auto files = Built(FixtureDescription("preset_damage", "createacharacter"));
    std::vector<std::vector<uint8_t>> damaged;
    for (size_t cut = 0; cut < files.packed.size(); cut += 3) damaged.emplace_back(files.packed.begin(), files.packed.begin() + long(cut));
    auto patched = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> b = files.packed;
        for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
        return b;
    };
    const size_t afterName = 8 + std::string("preset_damage").size();
    damaged.push_back(patched(afterName, 6));                // category 6
    damaged.push_back(patched(afterName + 8, 5));            // clone type 5
    damaged.push_back(patched(afterName + 12, 0x7FFFFFFF));  // a component count no bytes could hold
    for (const auto& bytes : damaged) {
        CharacterEntity e(*world.characters, 0, Character::CloneType_Undefined);
        Vyk::ByteStream in;
        in.Attach(static_cast<const void*>(bytes.data()), uint32_t(bytes.size()));
        EXPECT_FALSE(e.Unpack(in, "x", 1)) << bytes.size();
        EXPECT_TRUE(e.mCompositeAsset.empty());
        EXPECT_EQ(e.mState, CharacterEntity::undefined);
    }
}

TEST_F(RecipeFormat, ArenaPathsNameTheFolderTheTexturesAndTheFrontEndTwins) {
    const auto files = Built(FixtureDescription());
    for (bool fe : {false, true}) {
        SCOPED_TRACE(fe);
        world.characters->SetIsInFEFunction(fe ? +[] { return true; } : +[] { return false; });
        CharacterEntity* e = Parse(*world.characters, files.recipe);
        ASSERT_NE(e, nullptr);
        e->mCategory = Character::Category_LivingWorld;
        e->ExtractAssetList();
        const std::string content = fe ? "content_fe" : "content";
        ASSERT_EQ(e->mGeoToLoad.size(), 3u);
        EXPECT_STREQ(e->mGeoToLoad[0].first.c_str(), ("data\\" + content + "\\livingworld\\model\\guard\\Beard\\0x00000000000000f3.rg2").c_str());
        EXPECT_EQ(uint64_t(e->mGeoToLoad[0].second), uint64_t(assman::cAssetID(e->mGeoToLoad[0].first.c_str())));
        ASSERT_EQ(e->mTexToLoad.size(), 6u) << "a texture named by two parameters is asked for twice per level";
        EXPECT_STREQ(e->mTexToLoad[0].first.c_str(), ("data\\" + content + "\\livingworld\\texture\\0x00000000000000a1.rg2").c_str());
        EXPECT_EQ(uint64_t(e->mTexToLoad[0].second), uint64_t(assman::cAssetID("0x00000000000000a1.rg2")));
        // For any other category the whole schema name is the folder.
        e->mGeoToLoad.clear(), e->mTexToLoad.clear();
        e->mCategory = Character::Category_Marquee;
        e->ExtractAssetList();
        EXPECT_NE(std::string(e->mGeoToLoad[0].first.c_str()).find("\\marquee\\model\\guard_KOBANIX_02\\Beard\\"), std::string::npos);
        e->mGeoToLoad.clear(), e->mTexToLoad.clear();
        dizov::Delete(e);
    }
}

TEST_F(RecipeFormat, AComponentWhoseNameIsNoFolderIsLeftOut) {
    CharacterEntity* e = Parse(*world.characters,
                               "<compositeasset name=\"ok\"><comp name=\"../up\"><mod id=\"0x0000000000000001\" name=\"m\">"
                               "<lod l=\"0\" i=\"0x0000000000000002\" a=\"0x0000000000000003\"/></mod></comp></compositeasset>");
    ASSERT_NE(e, nullptr);
    e->ExtractAssetList();
    EXPECT_TRUE(e->mGeoToLoad.empty());
    dizov::Delete(e);
}

TEST_F(RecipeFormat, TheBeardHidesBehindTheRostralAndEmptyLevelsStayInTheTable) {
    CharacterEntity e(*world.characters, 0, Character::CloneType_NoClone);
    alignas(16) static uint8_t fake[3][144];  // instance pointers stand for themselves here
    auto add = [&](const char* name, std::initializer_list<std::pair<uint8_t, int>> lods) {
        auto* c = new (::operator new(sizeof(Character::tComponent), dizov::kMemCategory_Recipe, "tComponent", 0)) Character::tComponent();
        for (auto [level, which] : lods) c->models[1].lods[level].p_instance = reinterpret_cast<didarez::tInstance*>(fake[which]);
        ASSERT_TRUE(e.AddComponent(Util::PooledString(name), c));
    };
    add("Beard", {{0, 0}});
    add("Pants", {{0, 1}, {2, 2}});
    e.BuildTInstanceArray();
    ASSERT_EQ(e.mNumCharacterLods, 3);
    EXPECT_EQ(e.GetNumParts(0), 2u) << "no Rostral: the beard is drawn";
    EXPECT_EQ(e.GetNumParts(1), 0u);
    EXPECT_EQ(e.GetTInstances(1), nullptr);
    EXPECT_EQ(e.GetNumParts(2), 1u);
    EXPECT_EQ(e.GetTInstances(3), nullptr) << "past the table";
    EXPECT_EQ(e.GetNumParts(3), 0u);
    EXPECT_EQ(e.GetNumParts(-1), 0u);
    add("Rostral", {});
    e.BuildTInstanceArray();
    EXPECT_EQ(e.GetNumParts(0), 1u) << "the beard hides behind the Rostral";
    EXPECT_FALSE(e.ShouldShowComponent(Util::PooledString("Beard")));
    EXPECT_TRUE(e.ShouldShowComponent(Util::PooledString("Rostral")));
    // Nothing here owns these stand-ins: the levels let go before the entity goes.
    for (auto& [name, c] : e.mCompositeAsset)
        for (auto& [id, m] : c->models)
            for (auto& [level, l] : m.lods) l.p_instance = nullptr;
}

}  // namespace
}  // namespace recipes::test
