#include <gtest/gtest.h>

#include <vector>

#include "AssetTestSupport.h"
#include "assman/AssetRefCounter.h"
#include "assman/AssetRegistry.h"

namespace assman {
namespace {

TEST(AssetRegistry, TheFirstEntryForAnIdWinsAndOnlyItCanBeRemoved) {
    cAssetRegistry registry;
    cAsset first(cAssetID(1), kAssetType_Arena, nullptr), second(cAssetID(1), kAssetType_Arena, nullptr);
    cAsset other(cAssetID(2), kAssetType_Collection, nullptr);
    EXPECT_EQ(registry.GetAsset(1), nullptr);
    EXPECT_TRUE(registry.AddAsset(&first));
    EXPECT_FALSE(registry.AddAsset(&second)) << "a second asset under the same id";
    EXPECT_TRUE(registry.AddAsset(&other));
    EXPECT_EQ(registry.GetAsset(1), &first);
    EXPECT_FALSE(registry.RemAsset(&second)) << "not the registered one";
    EXPECT_EQ(registry.GetAsset(1), &first);
    EXPECT_FALSE(registry.RemAsset(nullptr));
    EXPECT_FALSE(registry.AddAsset(nullptr));
    EXPECT_TRUE(registry.RemAsset(&first));
    EXPECT_EQ(registry.GetAsset(1), nullptr);
    EXPECT_FALSE(registry.RemAsset(&first)) << "already gone";
    EXPECT_TRUE(registry.AddAsset(&second)) << "the id is free again";
    EXPECT_EQ(registry.GetAsset(1), &second);
    EXPECT_EQ(registry.GetAsset(2), &other);
    EXPECT_EQ(registry.Count(), 2u);
}

TEST(AssetRegistry, IsASingletonOfItsOwnName) {
    using Holder = dizov::SingletonHolder<cAssetRegistry>;
    cAssetRegistry* r = Holder::Instance();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Holder::Get(), r);
    EXPECT_STREQ(Holder::sName, "assman::TheAssetRegistry");
    Holder::Destroy();
    EXPECT_EQ(Holder::Get(), nullptr);
}

TEST(AssetRefCounter, CountsPerIdAndRefusesIllFormedRemovals) {
    cAssetRefCounter<8, 4> counter;
    EXPECT_FALSE(counter.RemAsset(5)) << "never counted";
    EXPECT_TRUE(counter.AddAsset(5));
    EXPECT_FALSE(counter.AddAsset(5));
    EXPECT_TRUE(counter.AddAsset(9));
    EXPECT_EQ(counter.GetCount(5), 2u);
    EXPECT_EQ(counter.Size(), 2u);
    EXPECT_FALSE(counter.RemAsset(5));
    EXPECT_TRUE(counter.RemAsset(5));
    EXPECT_FALSE(counter.RemAsset(5)) << "gone with its last count";
    EXPECT_EQ(counter.GetCount(5), 0u);
    EXPECT_EQ(counter.GetCount(9), 1u);
    EXPECT_EQ(counter.Size(), 1u);
}

// Ids that share buckets, beyond the nodes held in place: the counter keeps every count and
// gives its heap nodes back, wherever in a chain they are removed.
TEST(AssetRefCounter, OverflowsIntoHeapNodesAndGivesThemBack) {
    {
        cAssetRefCounter<4, 2> counter;
        for (uint64_t id = 1; id <= 4; ++id) ASSERT_TRUE(counter.AddAsset(id));
        EXPECT_EQ(counter.OverflowNodes(), 0u) << "the first N ids take the nodes in place";
        for (uint64_t id = 5; id <= 12; ++id) ASSERT_TRUE(counter.AddAsset(id));
        EXPECT_EQ(counter.OverflowNodes(), 8u);
        for (uint64_t id = 1; id <= 12; ++id) ASSERT_FALSE(counter.AddAsset(id));
        // Remove from the middle, then the rest in another order.
        for (uint64_t id : {6, 2, 11, 1, 12, 3, 4, 5, 7, 8, 9, 10}) {
            EXPECT_FALSE(counter.RemAsset(id)) << id;
            EXPECT_TRUE(counter.RemAsset(id)) << id;
        }
        EXPECT_EQ(counter.Size(), 0u);
        EXPECT_EQ(counter.OverflowNodes(), 0u);
        for (uint64_t id = 20; id <= 26; ++id) ASSERT_TRUE(counter.AddAsset(id));
        EXPECT_EQ(counter.OverflowNodes(), 3u);
    }  // the destructor gives the last three back (the sanitizer build sees any that stay)
}

}  // namespace
}  // namespace assman
