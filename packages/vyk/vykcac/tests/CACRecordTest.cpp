#include <gtest/gtest.h>

#include "packages/vyk/vykrecipes/tests/RecipeTestSupport.h"
#include "vykcac/CACRecipeLoaders.h"
#include "vykcac/CACRecord.h"
#include "vykrecipes/CharacterEntity.h"

namespace {

using namespace Vyk::CAC;

constexpr _CACPartID A{1, 1}, B{2, 2}, C{3, 3};

std::vector<_CACPartID> Owned(const CACRecord& r, PARTSLOT slot) {
    std::vector<_CACPartID> ids;
    r.GetOwnedPartIDs(ids, slot, false);
    return ids;
}

TEST(CACRecordTest, TheDefaults) {
    CACRecord r;
    EXPECT_FALSE(r.mRecordData.IsValid());
    EXPECT_EQ(r.mRecordData.stance, eCACCharacterStance_Goofy);
    EXPECT_EQ(r.mRecordData.style, eCACCharacterStyle_Normal);
    EXPECT_EQ(r.mRecordData.gestures, Vyk::BE::eCACCharacterGestures_Cool);
    EXPECT_EQ(r.mGender, eCACCharacterGender_Male);
    EXPECT_EQ(r.mShape, eCACShape_1);
    for (int s = 0; s < MAX_PARTSLOT; ++s) EXPECT_EQ(r.GetInstalledPartID(PARTSLOT(s)), kInvalidPartID);
    EXPECT_EQ(r.PartCount(), 0u);
}

TEST(CACRecordTest, InstallingExchangingAndOwningKeepTheInvariants) {
    CACRecord r;
    r.SetInstalledPartID(HAT, A);
    r.SetInstalledPartID(HAT, A);
    EXPECT_TRUE(Owned(r, HAT).empty()) << "installing the installed id adds nothing";
    r.SetOwnedPartID(HAT, B);
    r.SetInstalledPartID(HAT, B);
    EXPECT_EQ(r.GetInstalledPartID(HAT), B);
    EXPECT_EQ(Owned(r, HAT), std::vector<_CACPartID>{A}) << "the owned part moved out, the old one in";
    r.SetInstalledPartID(HAT, kInvalidPartID);
    EXPECT_EQ(r.GetInstalledPartID(HAT), B) << "an invalid id installs nothing";
    r.ExchangePart(HAT, kInvalidPartID);
    EXPECT_EQ(r.GetInstalledPartID(HAT), kInvalidPartID);
    EXPECT_EQ(Owned(r, HAT), (std::vector<_CACPartID>{A, B})) << "the old part stays owned";
    r.SetOwnedPartID(FEET, A);
    EXPECT_TRUE(Owned(r, FEET).empty()) << "owned in another slot";
    r.SetOwnedPartID(FEET, kInvalidPartID);
    EXPECT_EQ(r.PartCount(FEET), 0u);
    r.mOwnedPartIDs[FEET] = {C, C};
    EXPECT_TRUE(r.RemovePartID(FEET, C));
    EXPECT_EQ(Owned(r, FEET), std::vector<_CACPartID>{C}) << "only the first of two";
    EXPECT_FALSE(r.RemovePartID(GLASSES, C));
    r.SetInstalledPartID(ROSTRAL, C);
    r.SetInstalledPartID(ARM, {9, 9});
    EXPECT_EQ(r.PartCount(), 3u) << "body slots do not count as items";
    std::vector<_CACPartID> all;
    r.GetOwnedPartIDs(all, true);
    EXPECT_EQ(all.size(), 5u);
    r.RemoveAllParts(HAT);
    EXPECT_EQ(r.PartCount(HAT), 0u);
}

// A recipe that does not fit the record is never stored cut: the old recipe stays.
TEST(CACRecordTest, OnlyAWholePackReplacesTheRecipe) {
    recipes::test::StartOnce();
    recipes::test::RecipeWorld world;
    Character::CharacterEntity small(*world.characters, assman::kNullAssetID, Character::CloneType_NoClone);
    small.mSchemaName = Util::PooledString("small");
    CACRecord r;
    ASSERT_TRUE(r.SerializeRecipe(&small));
    const uint32_t size = r.mRecordData.recipeDatasize;
    EXPECT_GT(size, 0u);
    Character::CharacterEntity big(*world.characters, assman::kNullAssetID, Character::CloneType_NoClone);
    big.mSchemaName = Util::PooledString(std::string(9000, 'x').c_str());
    EXPECT_FALSE(r.SerializeRecipe(&big));
    EXPECT_EQ(r.mRecordData.recipeDatasize, size);
}

TEST(CACRecipeLoaders, AnEmptySlotPassesItsNameWithNullIds) {
    const tPartMap parts{{HAT, kInvalidPartID}, {ROSTRAL, {0x300, 0x200}}};
    const Character::tComponentModelVariantMap map = ComponentMapOf(parts);
    ASSERT_EQ(map.size(), 2u);
    const auto hat = map.find(Util::PooledString("Hat"));
    ASSERT_NE(hat, map.end());
    EXPECT_EQ(uint64_t(hat->second.first), uint64_t(assman::kNullAssetID));
    EXPECT_EQ(uint64_t(hat->second.second), uint64_t(assman::kNullAssetID));
    EXPECT_EQ(uint64_t(map.find(Util::PooledString("Rostral"))->second.first), 0x300u);
}

}  // namespace
