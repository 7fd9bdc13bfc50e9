#include <gtest/gtest.h>

#include <string>

#include "assman/Asset.h"
#include "assman/AssetID.h"
#include "assman/AssetType.h"

namespace assman {
namespace {

TEST(AssetHashes, EmptyNamesGiveTheOffsetBases) {
    EXPECT_EQ(HashName64(""), 0xCBF29CE484222325ull);
    EXPECT_EQ(HashName32(""), 0x811C9DC5u);
    EXPECT_EQ(cAssetID("").mID, 0xCBF29CE484222325ull);
    EXPECT_EQ(cAssetType("").mType, 0x811C9DC5u);
}

TEST(AssetHashes, MultiplyThenXorEachUnsignedByte) {
    // One step by hand: basis * prime, then xor the byte.
    EXPECT_EQ(HashName64("a"), (0xCBF29CE484222325ull * 0x100000001B3ull) ^ 0x61);
    EXPECT_EQ(HashName32("a"), (0x811C9DC5u * 0x01000193u) ^ 0x61);
    const char high[] = {char(0xE9), 0};
    EXPECT_EQ(HashName32(high), (0x811C9DC5u * 0x01000193u) ^ 0xE9u) << "bytes are taken unsigned";
    EXPECT_NE(HashName64("Tree"), HashName64("tree")) << "no case folding";
    EXPECT_NE(HashName64("Tree"), HashName64(" Tree")) << "no trimming";
}

TEST(AssetHashes, NamedConstantsAreTheHashesOfTheirNames) {
    const struct {
        uint64_t value, expected;
    } ids[] = {
        {kNullAssetID, HashName64("Null Asset ID")},
        {kNullHashedID, HashName64("Null Hashed ID")},
        {kInvalidHashID, HashName64("InvalidStringHash")},
        {kInvalidAssetID, HashName64("InvalidStringHash")},
        {kInvalidCollectionID, HashName64("InvalidStringHash")},
        {AssetIDHashName("x"), HashName64("x")},
        {CollectionIDHashName("x"), HashName64("x")},
    };
    for (const auto& c : ids) EXPECT_EQ(c.value, c.expected);
    const struct {
        uint32_t value;
        const char* name;
    } types[] = {
        {kInvalidAssetType, "InvalidStringHash"},     {kAssetType_Arena, "Arena"},
        {kAssetType_Collection, "Collection"},         {kAssetTocType_Texture, AssetTocType_Texture()},
        {kAssetTocType_Palette, AssetTocType_Palette()}, {kAssetTocType_MiniMapTexture, AssetTocType_MiniMapTexture()},
        {kAssetTocType_CubeMapTexture, AssetTocType_CubeMapTexture()},
    };
    for (const auto& c : types) EXPECT_EQ(c.value, HashName32(c.name)) << c.name;
    EXPECT_STREQ(AssetTocType_MiniMapTexture(), "MiniMapTexture");
    EXPECT_EQ(AssetTypeHashName("Arena"), uint32_t(kAssetType_Arena));
}

TEST(AssetHashes, ValuesAndNamesConstructDifferently) {
    const cAssetID zero(0);
    EXPECT_EQ(zero.mID, 0u) << "a literal 0 is a value, not a null name";
    const char* name = "Tree";
    EXPECT_EQ(cAssetID(name).mID, HashName64("Tree"));
    const cAssetID fromValue = uint64_t(42);
    EXPECT_EQ(uint64_t(fromValue), 42u);
    EXPECT_EQ(cHashedID("Tree").mID, HashName64("Tree"));
}

TEST(FilenameToAssetID, HexNamesAreNumbersOthersAreHashesOfTheLastPart) {
    const struct {
        const char* name;
        uint64_t id;
    } cases[] = {
        {"0X10", 16},
        {"0x1g2", 0x102},
        {"0x", 0},
        {"0x1F", 0x1F},
        {"data/world/0x1F.rg2", 0x1F},
        {"0x1f", 0x1F},
        {"0xFFFFFFFFFFFFFFFF", ~0ull},
        {"0x1FFFFFFFFFFFFFFFF", ~0ull} /* the leading digit shifts out */,
        {"a\\b/c.arena", HashName64("c.arena")},
        {"c/d/Tree.rg2", HashName64("Tree.rg2")},
        {"Tree.rg2", HashName64("Tree.rg2")},
        {"dir/", HashName64("")},
        {"", HashName64("")},
        {"x0x10", HashName64("x0x10")},
        {"00x10", HashName64("00x10")},
    };
    for (const auto& c : cases) EXPECT_EQ(FilenameToAssetID(c.name).mID, c.id) << c.name;
    EXPECT_EQ(FilenameToAssetID(nullptr).mID, HashName64(""));
}

TEST(AssetRecords, InfoDefaultsAndSizeCountOnlyBlocksZeroAndOne) {
    const cAssetInfo empty;
    EXPECT_EQ(uint32_t(empty.mAssetType), uint32_t(kInvalidAssetType));
    EXPECT_EQ(empty.mAssetResourceDescriptor.GetSize(), 0u);
    EXPECT_EQ(empty.mAssetResourceDescriptor.GetAlignment(), 1u);
    EXPECT_EQ(empty.AssetSize(), 0u);

    cAssetInfo info(kAssetType_Arena, zt::ResourceDescriptor(100, 32));
    info.mAssetResourceDescriptor.m_baseResourceDescriptors[1] = {50, 32};
    info.mAssetResourceDescriptor.m_baseResourceDescriptors[2] = {1000, 32};
    info.mAssetResourceDescriptor.m_baseResourceDescriptors[3] = {7000, 32};
    EXPECT_EQ(info.AssetSize(), 150u);
    info.mAssetResourceDescriptor.m_baseResourceDescriptors[0].m_size = 0xFFFFFFFFu;
    EXPECT_EQ(info.AssetSize(), 0xFFFFFFFFull + 50) << "no wrap";

    const cAsset asset(cAssetID(7), kAssetType_Arena, &info);
    const cAsset copy = asset;
    EXPECT_EQ(copy.mAssetID.mID, 7u);
    EXPECT_EQ(copy.mAssetData, &info);
}

TEST(AssetRecords, ResourceDescriptorForEachMemoryKind) {
    const struct {
        int32_t memory;
        uint32_t size, alignment;  // expected in block 0 for a request of 4096 bytes at 32
    } cases[] = {
        {kAssetMemory_Heap, 4096, 32},
        {kAssetMemory_Physical, 4096, 32},
        {2, 0, 1},
        {-1, 0, 1},
    };
    for (const auto& c : cases) {
        const zt::ResourceDescriptor d = GetResourceDescriptor(eAssetMemory(c.memory), 4096, 32);
        EXPECT_EQ(d.GetSize(), c.size) << c.memory;
        EXPECT_EQ(d.GetAlignment(), c.alignment) << c.memory;
        EXPECT_EQ(d.m_baseResourceDescriptors[1], zt::BaseResourceDescriptor()) << c.memory;
    }
}

}  // namespace
}  // namespace assman
