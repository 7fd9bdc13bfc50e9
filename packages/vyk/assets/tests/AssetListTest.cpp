#include <gtest/gtest.h>

#include <vector>

#include "assets/AssetList.h"
#include "assets/VykAssetManager.h"
#include "GameAssetTestSupport.h"

namespace assets::test {
namespace {

std::vector<uint64_t> Visit(cAssetList& list, assman::cAssetType type) {
    std::vector<uint64_t> ids;
    cAssetList::cTypeIterator it = list.Begin(type);
    for (assman::cAsset* a = it.Asset(); a; a = it.Next(type)) ids.push_back(a->mAssetID);
    return ids;
}

TEST(AssetList, IteratesByType) {
    StartOnce();
    assman::cAsset a(1, kAssetType_Texture, nullptr), b(2, kAssetType_Palette, nullptr), c(3, kAssetType_Texture, nullptr),
        d(4, kAssetType_DMO, nullptr);
    cAssetList empty(0);
    const struct {
        std::vector<assman::cAsset*> assets;
        assman::cAssetType type;
        std::vector<uint64_t> expected;
    } cases[] = {
        {{}, assman::kInvalidAssetType, {}},
        {{}, kAssetType_Texture, {}},
        {{&a, &b, &c, &d}, assman::kInvalidAssetType, {1, 2, 3, 4}},
        {{&a, &b, &c, &d}, kAssetType_Texture, {1, 3}},
        {{&b, &a, &d, &c}, kAssetType_Texture, {1, 3}},
        {{&a, &b, &c, &d}, kAssetType_DMO, {4}},
        {{&a, &b, &c}, kAssetType_Material, {}},
    };
    for (const auto& row : cases) {
        cAssetList list(uint32_t(row.assets.size()));
        for (assman::cAsset* x : row.assets) list.push_back(x);
        EXPECT_EQ(Visit(list, row.type), row.expected);
    }
    EXPECT_EQ(empty.Begin(kAssetType_Texture).Asset(), nullptr);
    cAssetList list(2);
    list.push_back(&a);
    cAssetList::cTypeIterator it = list.Begin(kAssetType_Texture);
    EXPECT_EQ(it.Next(kAssetType_Texture), nullptr);
    EXPECT_EQ(it.Next(kAssetType_Texture), nullptr) << "stays at the end";
    EXPECT_EQ(it.Start(kAssetType_Texture), &a);
}

TEST(AssetList, RecordsKeepTheirLayoutAndStartEmpty) {
    StartOnce();
    static_assert(sizeof(tGameTextureAsset) == 8, "a 32-bit slot and the id");
    cCollection collection(4);
    EXPECT_EQ(collection.mSize.GetValue(), 0);
    collection.mSize += 100;
    EXPECT_EQ(collection.mSize.GetValue(), 100);
    EXPECT_GE(collection.capacity(), 4u);
    cArena arena(nullptr, 3);
    EXPECT_EQ(arena.mRwArena, nullptr);
    EXPECT_TRUE(arena.empty());
    tGameTextureAsset texture;
    EXPECT_EQ(texture.mMassiveAssetId, 0u);
    EXPECT_EQ(texture.mTexture.address(), 0u);
}

}  // namespace
}  // namespace assets::test
