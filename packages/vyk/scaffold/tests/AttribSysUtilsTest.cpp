// The attribute utilities on a test vault: a class with a root collection and leaves below it.

#include <gtest/gtest.h>

#include <algorithm>

#include "AttribSys/runtime/Key.h"
#include "AttribSys/runtime/tests/AttribFixture.h"
#include "scaffold/AttribSysUtils.h"

namespace {

using attrib_test::AttribFixture;
namespace vault = corvalo::tools::vault;

constexpr uint64_t K(const char* name) { return Attrib::StringToKey(name); }

AttribSysUtils::KeyVector Sorted(std::initializer_list<uint64_t> keys) {
    AttribSysUtils::KeyVector out(keys);
    std::sort(out.begin(), out.end());
    return out;
}

// R has no parent; L1 and L2 are R's; G is L1's.
class AttribSysUtilsTest : public AttribFixture {
protected:
    void SetUp() override {
        AttribFixture::SetUp();
        ASSERT_NE(BuildDatabase({{"float", 4}}), nullptr);
        vault::ClassSpec tree;
        tree.mName = "tree";
        tree.mFields = {{"weight", "float", 0, 4, 1, 0, 4}};
        ASSERT_NE(MakeClass(tree), nullptr);
    }
    void Add(const char* name, uint64_t parent) {
        vault::CollectionSpec desc;
        desc.mKey = K(name);
        desc.mClass = "tree";
        desc.mParent = parent;
        desc.mEntries = {{"weight", "float", vault::EntrySpec::Kind::kValue, vault::BEFloat(1.0f)}};
        ASSERT_NE(MakeCollection(desc), nullptr) << name;
    }
};

TEST_F(AttribSysUtilsTest, LeavesAreTheCollectionsNoOtherOneHasAsParent) {
    Add("R", 0);
    Add("L1", K("R"));
    Add("L2", K("R"));
    AttribSysUtils::KeyVector keys = {99};
    AttribSysUtils::GetCollections(K("tree"), keys);
    EXPECT_EQ(keys.size(), 3u);
    AttribSysUtils::KeyVector all(keys);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, Sorted({K("R"), K("L1"), K("L2")}));
    AttribSysUtils::GetLeafCollections(K("tree"), keys);
    EXPECT_EQ(keys, Sorted({K("L1"), K("L2")}));
    EXPECT_TRUE(AttribSysUtils::IsDescendantOf(K("tree"), K("L1"), K("R")));
    EXPECT_FALSE(AttribSysUtils::IsDescendantOf(K("tree"), K("R"), K("R"))) << "not its own descendant";
    EXPECT_FALSE(AttribSysUtils::IsDescendantOf(K("tree"), K("L1"), K("L2")));

    // One level deeper: L1 stops being a leaf; the ancestor form keeps the leaves below it.
    Add("G", K("L1"));
    AttribSysUtils::GetLeafCollections(K("tree"), keys);
    EXPECT_EQ(keys, Sorted({K("G"), K("L2")}));
    EXPECT_TRUE(AttribSysUtils::IsDescendantOf(K("tree"), K("G"), K("R")));
    AttribSysUtils::GetLeafCollections(K("tree"), K("L1"), keys);
    EXPECT_EQ(keys, Sorted({K("G")}));
    AttribSysUtils::GetLeafCollections(K("tree"), K("R"), keys);
    EXPECT_EQ(keys, Sorted({K("G"), K("L2")}));
    AttribSysUtils::GetLeafCollections(K("tree"), K("nothing"), keys);
    EXPECT_TRUE(keys.empty());
}

TEST_F(AttribSysUtilsTest, AnUnknownClassOrCollectionGivesNothing) {
    Add("R", 0);
    AttribSysUtils::KeyVector keys = {1, 2};
    AttribSysUtils::GetCollections(K("no_class"), keys);
    EXPECT_TRUE(keys.empty());
    keys = {1};
    AttribSysUtils::GetLeafCollections(K("no_class"), keys);
    EXPECT_TRUE(keys.empty());
    keys = {1};
    AttribSysUtils::GetLeafCollections(K("no_class"), K("R"), keys);
    EXPECT_TRUE(keys.empty());
    EXPECT_FALSE(AttribSysUtils::IsDescendantOf(K("no_class"), K("R"), 0));
    EXPECT_FALSE(AttribSysUtils::IsDescendantOf(K("tree"), K("missing"), K("R")));
    EXPECT_FALSE(AttribSysUtils::IsDescendantOf(K("tree"), K("R"), 0)) << "the end of the walk is no ancestor";
}

TEST(AttribSysUtils, TheVectorKeepsItsFourFloatsInOrder) {
    const auto v = AttribSysUtils::ConvertAttribVector4({1.5f, -2.0f, 3.25f, 0.0f});
    EXPECT_EQ(v.x, 1.5f);
    EXPECT_EQ(v.y, -2.0f);
    EXPECT_EQ(v.z, 3.25f);
    EXPECT_EQ(v.w, 0.0f);
}

}  // namespace
