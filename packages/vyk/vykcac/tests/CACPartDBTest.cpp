#include <gtest/gtest.h>

#include <cstring>

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "packages/vyk/vykrecipes/tests/RecipeTestSupport.h"
#include "tools/cac/CACBuilder.h"
#include "code/recipes/RecipeFactory.h"
#include "scaffold/tests/ReportCapture.h"
#include "vykcac/CACPartDB.h"
#include "vykcac/CACRecipeLoaders.h"
#include "vykrecipes/CharacterEntity.h"

namespace {

using namespace Vyk::CAC;
using corvalo::tools::cac::Bytes;

void* Copy(const Bytes& bytes) {
    void* buffer = dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_CAC)->Alloc(bytes.size() ? bytes.size() : 1, "test", 0, 16);
    if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
    return buffer;
}

uint32_t H(const char* text) { return uint32_t(CACPartDB::GetStringHash(text)); }

CACPart Part(PARTSLOT slot, uint64_t model, uint64_t material) {
    CACPart p{};
    p.mSlot = uint8_t(slot);
    p.mModelID = model;
    p.mMaterialVariantID = material;
    return p;
}

// A small catalogue: heads of two tones (several matching one query), a unisex and a female
// hair with their hat hairs, a bare torso and a garment over an arm with one tone, trousers over
// a leg with one tone, two decks (display and in-play) and a beanie.
std::vector<CACPart> Fixture() {
    std::vector<CACPart> parts;
    for (uint64_t i = 0; i < 3; ++i) {
        CACPart r = Part(ROSTRAL, 0x300, 0x200 + i);
        r.mSkinToneIndex = uint8_t(i == 2 ? 1 : 0);
        r.mBeardStyle = eCACBeard_None;
        r.mBeardColourIndex = uint8_t(i);
        r.mGender = 2;
        r.mDefaultGroup = i == 0 ? H("base") : 0;
        parts.push_back(r);
    }
    CACPart hair = Part(HAIR, 0x307, 0x201);
    hair.mModelName = H("hair_short"), hair.mInnerModel = H("hair_short_hat"), hair.mHairStyle = 1, hair.mGender = 2;
    CACPart hatHair = Part(HAIR, 0x308, 0x201);
    hatHair.mModelName = H("hair_short_hat"), hatHair.mHairStyle = 1, hatHair.mGender = 2;
    CACPart female = Part(HAIR, 0x309, 0x202);
    female.mModelName = H("hair_long"), female.mInnerModel = H("hair_long_hat"), female.mHairStyle = 2, female.mGender = 1;
    parts.insert(parts.end(), {hair, hatHair, female});
    CACPart arm = Part(ARM, 0x400, 0x200);
    arm.mModelName = H("arm_01"), arm.mSkinToneIndex = 0, arm.mHatType = 1, arm.mSupportsWristItems = 1;
    CACPart torso = Part(OUTER_TORSO, 0x500, 0x200);
    torso.mSkinModel = H("arm_01"), torso.mHatType = 1, torso.mCost = 100, torso.mDefaultGroup = H("base");
    CACPart bare = Part(OUTER_TORSO, 0x501, 0x200);
    bare.mHatType = 1, bare.mSkinToneIndex = 1, bare.mCost = 50;  // not for display: not counted
    CACPart leg = Part(LEG, 0x600, 0x200);
    leg.mModelName = H("leg_01"), leg.mSkinToneIndex = 0, leg.mHatType = 1;
    CACPart pants = Part(BOTTOM, 0x700, 0x200);
    pants.mSkinModel = H("leg_01"), pants.mHatType = 1, pants.mPantStyle = eCACPantStyle_RegularCut;
    CACPart show = Part(DOZOZ_DECK, 0x800, 0x207);
    show.mMaterialVariantName = H("deck_show"), show.mInGameMatVarName = H("deck_play"), show.mCost = 200, show.mDefaultGroup = H("base");
    std::memcpy(show.mDozozShop, "S", 1);
    CACPart play = Part(DOZOZ_DECK, 0x800, 0x204);
    play.mMaterialVariantName = H("deck_play"), play.mManufacturerID = 7;
    CACPart beanie = Part(HAT, 0x900, 0x200);
    beanie.mHatType = 2, beanie.mModelName = H("hat_beanie");
    parts.insert(parts.end(), {arm, torso, bare, leg, pants, show, play, beanie});
    return parts;
}

std::map<uint32_t, std::string> Texts() {
    std::map<uint32_t, std::string> texts;
    for (const char* t : {"base", "hair_short", "hair_short_hat", "arm_01", "leg_01", "deck_show", "deck_play", "hat_beanie"}) texts[H(t)] = t;
    return texts;
}

// The console memory is set up before the first category allocation (the database's callback).
struct Started {
    Started() { recipes::test::StartOnce(); }
};

class CACPartDBTest : public ::testing::Test, private Started {
public:
    void SetUp() override {
        ASSERT_TRUE(db.AdoptParts(Copy(corvalo::tools::cac::WriteParts(Fixture())), uint32_t(corvalo::tools::cac::WriteParts(Fixture()).size())));
        const Bytes strings = corvalo::tools::cac::WriteStrings(Texts());
        ASSERT_TRUE(db.AdoptStrings(Copy(strings), uint32_t(strings.size())));
        db.SetStatus(eDBStatus_Loaded);
        db.DoStatsTracking();
    }
    CACPartDB db;
};

TEST_F(CACPartDBTest, IdsAreFoundOnlyByBothHalvesInTheirSlot) {
    EXPECT_NE(db.GetPart({0x300, 0x201}, ROSTRAL), nullptr);
    EXPECT_EQ(db.GetPart({0x300, 0x201}, ROSTRAL)->mBeardColourIndex, 1);
    EXPECT_EQ(db.GetPart({0x300, 0x203}, ROSTRAL), nullptr) << "a material no record has";
    EXPECT_EQ(db.GetPart({0x301, 0x201}, ROSTRAL), nullptr);
    EXPECT_EQ(db.GetPart({0x300, 0x201}, HAIR), nullptr) << "another slot";
    EXPECT_EQ(db.GetPart({0x300, 0x201}, MAX_PARTSLOT), nullptr);
    EXPECT_EQ(db.GetPart({0x800, 0x204})->mSlot, DOZOZ_DECK);
    EXPECT_EQ(db.PartBegin(WRISTBAND), db.PartEnd(WRISTBAND)) << "an empty slot";
    std::vector<const CACPart*> refs;
    EXPECT_EQ(db.GetParts(refs, WRISTBAND, true, eCACShape_1, 0, 0, 0, false), 0);
}

TEST_F(CACPartDBTest, TheScansFilterAsTheirSlotsSay) {
    std::vector<const CACPart*> refs;
    EXPECT_EQ(db.GetParts(refs, HAIR, true, eCACShape_1, 0, 0, 0, false), 2) << "unisex counts as male";
    refs.clear();
    EXPECT_EQ(db.GetParts(refs, HAIR, false, eCACShape_1, 0, 0, 0, false), 1) << "female: gender 1 only";
    refs.clear();
    EXPECT_EQ(db.GetParts(refs, DOZOZ_DECK, true, eCACShape_1, 0, 0, 0, false), 1) << "brand 0 selects brand 0 only";
    refs.clear();
    EXPECT_EQ(db.GetParts(refs, DOZOZ_DECK, true, eCACShape_1, 7, 0, 0, false), 1);
    refs.clear();
    EXPECT_EQ(db.GetParts(refs, OUTER_TORSO, true, eCACShape_1, 0, 0, 0, false), 1) << "the bare torso wants its tone";
    refs.clear();
    EXPECT_EQ(db.GetParts(refs, OUTER_TORSO, true, eCACShape_1, 0, 1, 0, false), 2);
    db.FilterPartsForDisplay(refs, eCACDozozShopTypes_Street);
    EXPECT_EQ(refs.size(), 1u) << "a bare torso is not shown";
    EXPECT_EQ(db.GetNumPartsForSale(), 2u) << "the garment and the display deck";
    EXPECT_FALSE(CACPartDB::IsPartInSkateshopsInventory(db.GetPart({0x800, 0x207}), eCACDozozShopTypes_Punk));
    EXPECT_TRUE(CACPartDB::IsPartInSkateshopsInventory(db.GetPart({0x800, 0x207}), eCACDozozShopTypes_Street));
    EXPECT_TRUE(CACPartDB::IsPartInSkateshopsInventory(db.GetPart({0x800, 0x207}), eCACDozozShopTypes_All));
}

TEST_F(CACPartDBTest, SubstitutionsFollowTheTables) {
    _CACPartID out;
    db.GetRostralID(out, 0, eCACBeard_None, 99, true, eCACHead_Head01);
    EXPECT_EQ(out, (_CACPartID{0x300, 0x200})) << "the last match in file order; any beard colour with no beard";
    db.GetRostralID(out, 0, eCACBeard_None, 0, false, eCACHead_Head01);
    EXPECT_EQ(out, kInvalidPartID) << "unisex heads are no female heads";
    db.GetAlternateSkinColourPartID(out, {0x300, 0x200}, 1, true);
    EXPECT_EQ(out, (_CACPartID{0x300, 0x202}));
    db.GetAssociatedSkinPart(out, {0x700, 0x200}, 3, true);
    EXPECT_EQ(out, (_CACPartID{0x600, 0x200})) << "no leg of tone 3: the skin part's own id";
    db.GetAssociatedSkinPart(out, {0x500, 0x200}, 0, true);
    EXPECT_EQ(out, (_CACPartID{0x400, 0x200}));
    EXPECT_TRUE(CACPartDB::DoesHatSupportHair(Character::eHatType(6)));
    EXPECT_FALSE(CACPartDB::DoesHatSupportHair(Character::eHatType(2)));
    db.GetHairModelForHat(out, {0x900, 0x200}, {0x307, 0x201});
    EXPECT_EQ(out, kInvalidPartID) << "a beanie hides the hair";
    db.GetHairModelForHat(out, {0x999, 0x1}, {0x308, 0x201});
    EXPECT_EQ(out, (_CACPartID{0x307, 0x201})) << "an unknown hat is none: the regular hair";
    db.GetHatHairModel(out, {0x307, 0x201});
    EXPECT_EQ(out, (_CACPartID{0x308, 0x201}));
    db.GetHairModelByStyleAndColour(out, eCACHeadHair(1), 5, true);
    EXPECT_EQ(out, (_CACPartID{0x307, 0x201})) << "no colour match: the last style match";
    EXPECT_TRUE(db.IsHatHair({0x308, 0x201}));
    EXPECT_TRUE(db.DoesPantPartSupportBelt({0x700, 0x200}));
    db.GetInGameSkateboard(out, {0x800, 0x207});
    EXPECT_EQ(out, (_CACPartID{0x800, 0x204}));
    db.GetDisplayOnlySkateboard(out, {0x800, 0x204});
    EXPECT_EQ(out, (_CACPartID{0x800, 0x207}));
    EXPECT_EQ(db.GetDefaultPartID(DOZOZ_DECK, true), (_CACPartID{0x800, 0x204})) << "a default deck goes in play";
    EXPECT_EQ(db.GetDefaultPartID(ARM, true), kInvalidPartID);
    db.SetStatus(eDBStatus_Loading);
    EXPECT_EQ(db.GetDefaultPartID(ROSTRAL, true), kInvalidPartID) << "not loaded";
}

TEST_F(CACPartDBTest, StringsAndAttributeTexts) {
    EXPECT_STREQ(db.GetString(H("deck_play")), "deck_play");
    EXPECT_EQ(db.GetString(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(db.GetString(H("nobody")), nullptr);
    EXPECT_EQ(CACPartDB::GetStringHash("AB"), CACPartDB::GetStringHash("ab"));
    EXPECT_EQ(CACPartDB::GetStringHash(""), 0xFFFFFFFFul);
    EXPECT_EQ(CACPartDB::GetStringHash("\x80"), uint32_t(0xFFFFFFFFu * 33u - 128u)) << "bytes count as signed";
    char text[128];
    const struct {
        eCACPartAttribute attribute;
        _CACPartID id;
        const char* expected;
    } cases[] = {{eCACPartAttribute_SourceModel, {0x307, 0x201}, "hair_short"},
                 {eCACPartAttribute_HatType, {0x900, 0x200}, "beenie"},
                 {eCACPartAttribute_HairStyle, {0x307, 0x201}, "Hair02 (1)"},
                 {eCACPartAttribute_IsFemale, {0x307, 0x201}, "Unisex"},
                 {eCACPartAttribute_PantStyle, {0x700, 0x200}, "RegularCut (2)"},
                 {eCACPartAttribute_DozozShop, {0x800, 0x207}, "S"},
                 {eCACPartAttribute_WristSupport, {0x400, 0x200}, "true"},
                 {eCACPartAttribute_WristSupport, {0x500, 0x200}, ""},
                 {eCACPartAttribute_AssetCost, {0x500, 0x200}, "100"},
                 {eCACPartAttribute_Count, {0x500, 0x200}, ""}};
    for (const auto& c : cases) {
        db.GetStringAttrib(text, c.attribute, db.GetPart(c.id));
        EXPECT_STREQ(text, c.expected) << c.attribute;
    }
    CACPartDB empty;
    EXPECT_EQ(empty.GetString(H("base")), nullptr) << "no strings file";
    EXPECT_EQ(empty.GetPart({0x300, 0x200}), nullptr);
}

// Files whose tables do not hold together are refused whole; the database stays empty.
TEST(CACPartFiles, DamagedFilesAreRefused) {
    recipes::test::StartOnce();
    const Bytes parts = corvalo::tools::cac::WriteParts(Fixture());
    auto put = [](Bytes b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
        return b;
    };
    Bytes unsorted = parts;
    std::swap_ranges(unsorted.begin() + 128 + 80, unsorted.begin() + 128 + 160, unsorted.begin() + 128 + 160);  // two hairs
    Bytes wrongSlot = parts;
    wrongSlot[128 + 64] = HAIR;
    const struct {
        const char* what;
        Bytes bytes;
    } bad[] = {{"header cut", Bytes(parts.begin(), parts.begin() + 100)},
               {"records cut", Bytes(parts.begin(), parts.end() - 1)},
               {"total past the end", put(parts, 0, 1000)},
               {"a count past the records", put(parts, 4 + 4 * ROSTRAL, 40)},
               {"an offset past the records", put(parts, 60 + 4 * WRISTBAND, 0x7FFFFFFF)},
               {"unsorted", unsorted},
               {"a record of another slot", wrongSlot}};
    for (const auto& c : bad) {
        SCOPED_TRACE(c.what);
        CACPartDB db;
        EXPECT_FALSE(db.AdoptParts(Copy(c.bytes), uint32_t(c.bytes.size())));
        EXPECT_EQ(db.GetPart({0x300, 0x200}), nullptr);
        EXPECT_EQ(db.PartBegin(ROSTRAL), nullptr);
    }
    const Bytes strings = corvalo::tools::cac::WriteStrings({{1, "a"}, {2, "bc"}});
    Bytes unterminated = strings;
    unterminated.back() = 'x';
    Bytes unsortedStrings = put(strings, 8, 3);
    const struct {
        const char* what;
        Bytes bytes;
    } badStrings[] = {{"cut header", Bytes(strings.begin(), strings.begin() + 7)},
                      {"count past the end", put(strings, 0, 0x20000000)},
                      {"unterminated", unterminated},
                      {"offset outside", put(strings, 12, 100)},
                      {"unsorted", unsortedStrings}};
    for (const auto& c : badStrings) {
        SCOPED_TRACE(c.what);
        CACPartDB db;
        EXPECT_FALSE(db.AdoptStrings(Copy(c.bytes), uint32_t(c.bytes.size())));
        EXPECT_EQ(db.GetString(1), nullptr);
    }
    CACPartDB db;
    ASSERT_TRUE(db.AdoptStrings(Copy(strings), uint32_t(strings.size())));
    EXPECT_STREQ(db.GetString(2), "bc");
}

}  // namespace

namespace {

// The whole load on a test disc: both files and the master recipe from the character asset
// manager; the unload gives the master back.
TEST(CACPartDBLoad, TheCatalogueLoadsWithItsMasterAndUnloads) {
    using namespace Vyk::CAC;
    ASSERT_TRUE(recipes::test::MountOnce("cac"));
    ASSERT_EQ(recipes::test::WriteCharacter("cac", recipes::test::FixtureDescription(kDefaultCACMasterRecipe, "createacharacter")), "");
    const Bytes parts = corvalo::tools::cac::WriteParts(Fixture()), strings = corvalo::tools::cac::WriteStrings(Texts());
    for (const char* content : {"content", "content_fe"}) {
        const std::string stem = std::string("data/") + content + "/recipe/createacharacter/" + kDefaultCACMasterRecipe;
        recipes::test::WriteFile("cac", stem + ".parts", std::string(parts.begin(), parts.end()));
        recipes::test::WriteFile("cac", stem + ".strings", std::string(strings.begin(), strings.end()));
    }
    recipes::test::RecipeWorld world;
    CACPartDB db;
    db.LoadDatabase(world.characters.get());
    EXPECT_EQ(db.GetStatus(), eDBStatus_Loading);
    ASSERT_TRUE(world.PumpUntil([&] { return db.GetStatus() == eDBStatus_Loaded; }));
    ASSERT_NE(db.GetPartsDef(), nullptr);
    EXPECT_STREQ(db.GetPartsDef()->mSchemaName.c_str(), kDefaultCACMasterRecipe);
    EXPECT_NE(db.GetPart({0x300, 0x200}, ROSTRAL), nullptr);
    EXPECT_STREQ(db.GetString(uint32_t(CACPartDB::GetStringHash("hat_beanie"))), "hat_beanie");
    EXPECT_EQ(db.GetNumPartsForSale(), 2u);

    // Recipes cut from the master by saved part ids: a model the master lacks leaves its
    // component empty, an empty slot passes its name only.
    const struct {
        const char* name;
        tPartMap parts;
        uint32_t lod0Parts;
        bool reported;
    } cuts[] = {{"worn", {{ROSTRAL, {0xD1, 0xC1}}, {HAT, kInvalidPartID}}, 1, false},
                {"stale", {{ROSTRAL, {0x999, 0xC1}}}, 0, true}};
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.name);
        corvalo::test::Reports reports;
        Character::CACPartsRecipeLoader cut(world.characters.get(), &Character::gAssetNotification, db.GetPartsDef(), c.name, c.parts);
        cut.Load();
        ASSERT_TRUE(world.PumpUntil([&] { return cut.GetState() == Character::CharacterRecipeLoader::State_Loaded; }));
        ASSERT_NE(cut.GetRecipe(), nullptr);
        EXPECT_EQ(cut.GetRecipe()->GetNumParts(0), c.lod0Parts);
        EXPECT_EQ(reports.Text().find("has no model 0x999 in Rostral") != std::string::npos, c.reported) << reports.Text();
        cut.Unload(nullptr);
        ASSERT_TRUE(world.PumpUntil([&] { return cut.GetState() == Character::CharacterRecipeLoader::State_Unloaded; }));
    }
    db.UnloadDatabase();
    EXPECT_EQ(db.GetPart({0x300, 0x200}, ROSTRAL), nullptr);
    EXPECT_EQ(db.GetNumPartsForSale(), 0u);
    ASSERT_TRUE(world.PumpUntil([&] { return db.GetStatus() == eDBStatus_Unloaded; }));
    ASSERT_TRUE(world.Settle());
}

}  // namespace
