#include "scaffold/Inventory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/CountingAllocator.h"

namespace {

struct Table {
    int id;
};
struct Other {
    int id;
};

class RecordingType : public Vyk::IResourceTypeInfo {
public:
    void* LoadResource(const Vyk::ResourceKey&) override { return nullptr; }
    void UnloadResource(void* resource, const Vyk::ResourceKey& key) override {
        char name[61];
        key.ToUpperString(name);
        mUnloaded.push_back(std::to_string(static_cast<Table*>(resource)->id) + ":" + name);
    }
    bool ReloadResource(void*, const Vyk::ResourceKey&) override { return false; }

    std::vector<std::string> mUnloaded;
};

RecordingType gTableType;
RecordingType gOtherType;

}  // namespace

template <> struct Vyk::ResourceTypeInfoOf<Table> {
    static IResourceTypeInfo* Get() { return &gTableType; }
};
template <> struct Vyk::ResourceTypeInfoOf<Other> {
    static IResourceTypeInfo* Get() { return &gOtherType; }
};

namespace {

class InventoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        gTableType.mUnloaded.clear();
        gOtherType.mUnloaded.clear();
    }
    corvalo::test::CountingAllocator mCounting;
    corvalo::test::ScopedDefaultAllocator mScope{&mCounting};
};

TEST_F(InventoryTest, FindsResourcesByTypeAndKeyIgnoringCase) {
    Table ragdoll{1}, normal{2};
    Other other{3};
    Vyk::Inventory inventory;
    Vyk::Inventory::Ref<Table> added = inventory.AddResource(&ragdoll, Vyk::ResourceKey("CullingRagDoll"));
    inventory.AddResource(&normal, Vyk::ResourceKey("CullingNormal"));
    inventory.AddResource(&other, Vyk::ResourceKey("CullingNormal"));
    EXPECT_EQ(added.Get(), &ragdoll);
    EXPECT_EQ(mCounting.mAllocs, 3);
    EXPECT_STREQ(mCounting.mLastName, "Inventory Resource");

    Vyk::Inventory::Ref<Table> found;
    EXPECT_TRUE(inventory.FindResource(Vyk::ResourceKey("cullingnormal"), found));
    EXPECT_EQ(found.Get(), &normal);
    Vyk::Inventory::Ref<Other> foundOther;
    EXPECT_TRUE(inventory.FindResource(Vyk::ResourceKey("CULLINGNORMAL"), foundOther));
    EXPECT_EQ(foundOther->id, 3);

    EXPECT_FALSE(inventory.FindResource(Vyk::kInvalidKey, found));
    EXPECT_FALSE(found);
    EXPECT_FALSE(inventory.FindResource(Vyk::ResourceKey("CullingRagDoll"), foundOther));
}

TEST_F(InventoryTest, TheLastReferenceUnloadsTheObjectAndFreesTheRecord) {
    Table t{7};
    Vyk::Inventory::Ref<Table> kept;
    {
        Vyk::Inventory inventory;
        kept = inventory.AddResource(&t, Vyk::ResourceKey("Shared"));
        Vyk::Inventory::Ref<Table> copy = kept;
        EXPECT_EQ(kept.GetRecord()->GetRefCount(), 3);  // inventory, kept, copy
    }
    EXPECT_TRUE(gTableType.mUnloaded.empty());  // kept still holds it
    EXPECT_EQ(kept.GetRecord()->GetRefCount(), 1);
    kept.Clear();
    EXPECT_EQ(gTableType.mUnloaded, std::vector<std::string>{"7:SHARED"});
    EXPECT_EQ(mCounting.mFrees, 1);
}

TEST_F(InventoryTest, SixteenTypesAreTheLimitAndNoMemoryGivesAnEmptyReference) {
    RecordingType types[Vyk::Inventory::kMaxTypes + 1];
    Table t{1};
    {
        Vyk::Inventory inventory;
        for (int i = 0; i < Vyk::Inventory::kMaxTypes; ++i)
            EXPECT_TRUE(inventory.AddResource(&types[i], &t, Vyk::ResourceKey("T")));
        EXPECT_FALSE(inventory.AddResource(&types[Vyk::Inventory::kMaxTypes], &t, Vyk::ResourceKey("T")));
        EXPECT_TRUE(inventory.AddResource(&types[0], &t, Vyk::ResourceKey("Again")));  // a listed type
        EXPECT_EQ(inventory.FindResourceInternal(&types[0], Vyk::ResourceKey("Again"))->mResource, &t);

        mCounting.mbRefuse = true;
        EXPECT_FALSE(inventory.AddResource(&types[1], &t, Vyk::ResourceKey("NoRoom")));
        mCounting.mbRefuse = false;
    }
    EXPECT_EQ(types[0].mUnloaded.size(), 2u);
    EXPECT_EQ(mCounting.mAllocs, mCounting.mFrees);
}

}  // namespace
