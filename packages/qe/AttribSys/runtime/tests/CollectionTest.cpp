#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AttribFixture.h"
#include "AttribSys/runtime/Alloc.h"
#include "AttribSys/runtime/Array.h"
#include "AttribSys/runtime/Instance.h"
#include "AttribSys/runtime/Key.h"

namespace {

using attrib_test::AttribFixture;
using Attrib::Collection;
using Attrib::Definition;
using Attrib::Node;
namespace vault = corvalo::tools::vault;
using Kind = vault::EntrySpec::Kind;

constexpr uint64_t K(const char* name) { return Attrib::StringToKey(name); }

float FloatAt(const void* p) { return p ? float(*static_cast<const be<float>*>(p)) : -1.0f; }

// Big-endian bytes of the values one after the other.
template <typename T> std::vector<uint8_t> Words(std::initializer_list<T> values) {
    std::vector<uint8_t> out;
    for (T v : values) {
        auto b = std::is_same_v<T, float> ? vault::BEFloat(float(v)) : vault::BE32(uint32_t(v));
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}
std::vector<uint8_t> Floats(std::initializer_list<float> values) { return Words(values); }
std::vector<uint8_t> Ints(std::initializer_list<uint32_t> values) { return Words(values); }

// One class with plain, pointed-to, array and laid-out fields, and collections built from it.
class CollectionTest : public AttribFixture {
protected:
    static constexpr uint32_t kLayoutSize = 40;

    void SetUp() override {
        AttribFixture::SetUp();
        ASSERT_NE(BuildDatabase({{"float", 4}, {"int32_t", 4}, {"const char*", 4}}), nullptr);
        vault::ClassSpec tuning;
        tuning.mName = "tuning";
        tuning.mLayoutSize = kLayoutSize;
        tuning.mFields = {
            {"gravity", "float", 0, 4, 1, 0, 4},
            {"name", "const char*", 0, 4, 1, 0, 4},
            {"list", "float", 0, 4, 4, Definition::kArray, 4},
            {"speed", "float", 0, 4, 1, Definition::kInLayout, 4},
            {"counts", "int32_t", 8, 4, 4, Definition::kInLayout | Definition::kArray, 4},
            {"hidden", "float", 32, 4, 1, Definition::kInLayout | Definition::kNotInTable, 4},
            {"fixed", "float", 36, 4, 1, Definition::kStatic | Definition::kConstruct, 4},
        };
        mClass = MakeClass(tuning);
        ASSERT_NE(mClass, nullptr);

        vault::CollectionSpec base;
        base.mKey = K("base");
        base.mClass = "tuning";
        base.mEntries = {
            {"gravity", "float", Kind::kValue, vault::BEFloat(9.5f)},
            {"name", "const char*", Kind::kPointer, {'b', 'a', 's', 'e', 0}},
            {"list", "float", Kind::kArray, vault::ArrayBytes(4, 3, 4, Floats({1, 2, 3}))},
        };
        base.mHasLayout = true;
        base.mLayoutValues = {{0, vault::BEFloat(5.0f)}, {8, vault::ArrayBytes(4, 3, 4, Ints({1, 2, 3}))}};
        mBase = MakeCollection(base);
        ASSERT_NE(mBase, nullptr);

        vault::CollectionSpec child;
        child.mKey = K("child");
        child.mClass = "tuning";
        child.mParent = K("base");
        child.mEntries = {{"gravity", "float", Kind::kValue, vault::BEFloat(20.0f)}};
        mChild = MakeCollection(child);
        ASSERT_NE(mChild, nullptr);
    }

    Collection* MakeSimple(const char* name, std::vector<vault::EntrySpec> entries, bool layout = false,
                           uint64_t parent = 0) {
        vault::CollectionSpec desc;
        desc.mKey = K(name);
        desc.mClass = "tuning";
        desc.mParent = parent;
        desc.mEntries = std::move(entries);
        desc.mHasLayout = layout;
        return MakeCollection(desc);
    }

    Attrib::Class* mClass = nullptr;
    Collection* mBase = nullptr;
    Collection* mChild = nullptr;
};

TEST_F(CollectionTest, ParentFieldsAreFoundWithTheParentAsOwnerAndHiddenByTheChilds) {
    const Collection* owner = nullptr;
    ASSERT_NE(mChild->GetNode(K("name"), &owner), nullptr);
    EXPECT_EQ(owner, mBase);
    EXPECT_STREQ(static_cast<const char*>(mChild->GetData(K("name"), 0)), "base");
    ASSERT_NE(mChild->GetNode(K("gravity"), &owner), nullptr);
    EXPECT_EQ(owner, mChild);
    EXPECT_EQ(FloatAt(mChild->GetData(K("gravity"), 0)), 20.0f);
    EXPECT_EQ(FloatAt(mBase->GetData(K("gravity"), 0)), 9.5f);
    EXPECT_EQ(mChild->GetParent(), K("base"));
    EXPECT_EQ(mBase->GetParent(), 0u);
    EXPECT_EQ(mBase->RefCount(), 2u) << "its export and its child";

    Attrib::Instance instance(mChild, 7);
    const Attrib::Attribute name = instance.Get(K("name"));
    ASSERT_TRUE(name.IsValid());
    EXPECT_EQ(name.mCollection, mBase);
    EXPECT_EQ(name.GetType(), K("const char*"));
    // A value in a node keeps the file's byte order.
    const uint8_t expected[4] = {0x41, 0xA0, 0x00, 0x00};  // 20.0f, big-endian
    EXPECT_EQ(std::memcmp(instance.GetAttributePointer(K("gravity"), 0), expected, 4), 0);
}

TEST_F(CollectionTest, LaidOutFieldsReadFromTheLayoutOrAsZeros) {
    EXPECT_EQ(FloatAt(mBase->GetData(K("speed"), 0)), 5.0f);
    EXPECT_EQ(mBase->GetData(K("speed"), 0), static_cast<uint8_t*>(mBase->Layout()) + 0);
    Attrib::Instance base(mBase, 0);
    EXPECT_EQ(base.Get(K("speed")).Get<be<float>>(), 5.0f);
    EXPECT_EQ(base.Get(K("counts")).Get<be<int32_t>>(2), 3);

    // The child has no layout: the field is not found by key and reads as zeros.
    EXPECT_EQ(mChild->GetNode(K("speed"), nullptr), nullptr);
    Attrib::Instance child(mChild, 0);
    child.SetDefaultLayout(kLayoutSize);
    EXPECT_EQ(child.GetLayoutPointer(), Attrib::DefaultDataArea());
    EXPECT_FALSE(child.Get(K("speed")).IsValid());
    EXPECT_EQ(child.Get(K("speed")).Get<be<float>>(), 0.0f);

    // A left-out field is in no table; a static field is skipped.
    EXPECT_EQ(mBase->GetNode(K("hidden"), nullptr), nullptr);
    EXPECT_EQ(mBase->GetNode(K("fixed"), nullptr), nullptr);
    EXPECT_EQ(mClass->LayoutTable().NumEntries(), 2u);
    EXPECT_EQ(mBase->Count(), 5u);
}

TEST_F(CollectionTest, KeyIterationRunsOverOwnNodesThenLayoutNodes) {
    auto walk = [](const Collection* c) {
        std::vector<std::pair<uint64_t, bool>> keys;
        Attrib::AttributeIterator it(c);
        if (it.CurrentKey()) {
            do keys.emplace_back(it.CurrentKey(), it.InLayout());
            while (it.Advance());
        }
        return keys;
    };
    auto base = walk(mBase);
    ASSERT_EQ(base.size(), 5u);
    for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(base[i].second) << i;
    EXPECT_TRUE(base[3].second);
    EXPECT_TRUE(base[4].second);
    std::vector<uint64_t> own{base[0].first, base[1].first, base[2].first};
    std::sort(own.begin(), own.end());
    std::vector<uint64_t> expected{K("gravity"), K("name"), K("list")};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(own, expected);

    // The parent's keys are not part of the child's walk.
    auto child = walk(mChild);
    ASSERT_EQ(child.size(), 3u);
    EXPECT_EQ(child[0], std::make_pair(K("gravity"), false));

    // No own nodes: the walk starts in the layout phase.
    Collection* bare = MakeSimple("bare", {}, true);
    ASSERT_NE(bare, nullptr);
    bool inLayout = false;
    const uint64_t first = bare->FirstKey(inLayout);
    EXPECT_TRUE(inLayout);
    EXPECT_TRUE(first == K("speed") || first == K("counts"));
    EXPECT_EQ(walk(bare).size(), 2u);
}

TEST_F(CollectionTest, MissingValuesReadAsZeros) {
    Attrib::Instance instance(mChild, 0);
    const Attrib::Attribute missing = instance.Get(K("nothing"));
    EXPECT_FALSE(missing.IsValid());
    EXPECT_EQ(missing.GetLength(), 0u);
    EXPECT_EQ(missing.GetType(), 0u);
    EXPECT_EQ(missing.Get<be<uint64_t>>(), 0u);
    EXPECT_EQ(&missing.Get<be<uint64_t>>(), Attrib::DefaultDataArea());
    EXPECT_EQ(instance.GetAttributePointer(K("nothing"), 0), nullptr);
    EXPECT_EQ(instance.Get(0).IsValid(), false) << "the empty string's key finds nothing";

    Attrib::Instance none(static_cast<Collection*>(nullptr), 0);
    EXPECT_EQ(none.GetLayoutPointer(), nullptr);
    EXPECT_EQ(none.Get(K("gravity")).Get<be<float>>(), 0.0f);
    EXPECT_EQ(none.GetClass(), 0u);
    EXPECT_EQ(none.GetAttributePointer(K("gravity"), 0), nullptr);
}

TEST_F(CollectionTest, IndexOneOfAPlainValue) {
    Attrib::Instance instance(mBase, 0);
    const Attrib::Attribute gravity = instance.Get(K("gravity"));
    EXPECT_EQ(gravity.GetLength(), 1u);
    EXPECT_EQ(gravity.Get<be<float>>(0), 9.5f);
    EXPECT_EQ(&gravity.Get<be<float>>(1), Attrib::DefaultDataArea());
    // GetData does not look at the index of a plain value.
    EXPECT_EQ(mBase->GetData(K("gravity"), 1), mBase->GetData(K("gravity"), 0));
    EXPECT_NE(mBase->GetData(K("gravity"), 1), nullptr);
}

TEST_F(CollectionTest, ArraysAreBoundedByCountAndCapacity) {
    Attrib::Instance instance(mBase, 0);
    const Attrib::Attribute list = instance.Get(K("list"));
    EXPECT_EQ(list.GetLength(), 3u);
    EXPECT_EQ(list.Get<be<float>>(2), 3.0f);
    EXPECT_EQ(list.GetElementPointer(3), nullptr) << "past the count, within the capacity";
    EXPECT_EQ(mBase->GetData(K("list"), 3), nullptr);
    EXPECT_EQ(FloatAt(mBase->GetData(K("list"), 1)), 2.0f);
    // Construction stamps the element type into the array.
    const auto* array = static_cast<const Attrib::Array*>(mBase->GetNode(K("list"), nullptr)->GetArray(nullptr, mBase));
    EXPECT_EQ(array->GetTypeIndex(), Attrib::Database::sThis->GetTypeIndex(K("float")));

    // A count above the capacity is bounded by the capacity.
    Collection* odd = MakeSimple("odd", {{"list", "float", Kind::kArray, vault::ArrayBytes(4, 5, 2, Floats({1, 2}))}});
    ASSERT_NE(odd, nullptr);
    EXPECT_NE(odd->GetData(K("list"), 1), nullptr);
    EXPECT_EQ(odd->GetData(K("list"), 2), nullptr);
    // A padded head puts the elements 16 bytes in.
    Collection* padded =
        MakeSimple("padded", {{"list", "float", Kind::kArray, vault::ArrayBytes(4, 2, 2, Floats({6, 7}), true)}});
    ASSERT_NE(padded, nullptr);
    EXPECT_EQ(FloatAt(padded->GetData(K("list"), 1)), 7.0f);
}

TEST_F(CollectionTest, NodesThatCannotBeReadAreMissing) {
    struct Case {
        const char* name;
        vault::EntrySpec entry;
        bool layout;
    };
    const Case cases[] = {
        {"a static node: no class has static data",
         {"gravity", "float", Kind::kValue, vault::BEFloat(1.0f), 0, Node::kFlag_Static}, true},
        {"laid out past the layout size", {"gravity", "float", Kind::kLayout, {}, kLayoutSize - 2}, true},
        {"laid out without a layout", {"gravity", "float", Kind::kLayout, {}, 0}, false},
        {"a laid-out array larger than the layout",
         {"list", "float", Kind::kLayout, {}, 24, Node::kFlag_Array}, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "bad" + std::to_string(n++);
        Collection* bad = MakeSimple(name.c_str(), {c.entry}, c.layout);
        ASSERT_NE(bad, nullptr);
        if (c.layout) {
            // Array head at 24: 4 elements of 4 bytes run to 48, past the 40-byte layout.
            auto head = vault::ArrayBytes(4, 4, 4, {});
            std::memcpy(static_cast<uint8_t*>(bad->Layout()) + 24, head.data(), 8);
        }
        Attrib::Instance instance(bad, 0);
        EXPECT_EQ(bad->GetData(K(c.entry.mField.c_str()), 0), nullptr);
        EXPECT_EQ(instance.GetAttributePointer(K(c.entry.mField.c_str()), 0), nullptr);
        EXPECT_EQ(instance.Get(K(c.entry.mField.c_str())).Get<be<uint32_t>>(), 0u);
        EXPECT_EQ(instance.Get(K(c.entry.mField.c_str())).GetLength(), (c.entry.mExtraFlags & Node::kFlag_Array) ? 0u : 1u);
    }
}

TEST_F(CollectionTest, TypesOutOfRangeAreTheNullType) {
    const Attrib::Database& db = *Attrib::Database::sThis;
    EXPECT_EQ(db.GetNumIndexedTypes(), 4u);
    EXPECT_EQ(db.GetIndexedTypeDesc(0).mType, 0u);
    EXPECT_EQ(db.GetIndexedTypeDesc(1).mType, K("float"));
    EXPECT_EQ(db.GetIndexedTypeDesc(1).mSize, 4u);
    EXPECT_EQ(&db.GetIndexedTypeDesc(4), &db.GetIndexedTypeDesc(0));
    EXPECT_EQ(&db.GetIndexedTypeDesc(0xFFFF), &db.GetIndexedTypeDesc(0));
    EXPECT_EQ(&db.GetTypeDesc(K("unknown")), &db.GetIndexedTypeDesc(0));
    EXPECT_STREQ(db.GetTypeDesc(0).mName, "");

    // An entry whose type index passes the record's type list has the null type.
    vault::CollectionSpec desc;
    desc.mKey = K("badtype");
    desc.mClass = "tuning";
    desc.mEntries = {{"gravity", "float", Kind::kValue, vault::BEFloat(3.0f)}};
    uint32_t bytes = 0;
    Attrib::CollectionLoadData* record = mBuilder->BuildCollection(desc, bytes);
    ASSERT_NE(record, nullptr);
    const_cast<Attrib::AttribEntry*>(record->Entries())[0].mType = 9;
    Collection* c = Collection::Create(*record, bytes, &mVault);
    ASSERT_NE(c, nullptr);
    mCollections.push_back(c);
    Attrib::Instance instance(c, 0);
    EXPECT_EQ(instance.Get(K("gravity")).GetType(), 0u);
    EXPECT_EQ(instance.Get(K("gravity")).Get<be<float>>(), 3.0f);
}

TEST_F(CollectionTest, RecordsThatCannotBuildAreRefused) {
    vault::CollectionSpec desc;
    desc.mKey = K("base");  // present already
    desc.mClass = "tuning";
    uint32_t bytes = 0;
    Attrib::CollectionLoadData* record = mBuilder->BuildCollection(desc, bytes);
    EXPECT_EQ(Collection::Create(*record, bytes, &mVault), nullptr);
    record->mKey = K("fresh");
    EXPECT_EQ(Collection::Create(*record, bytes - 1, &mVault), nullptr) << "short record";
    EXPECT_EQ(Collection::Create(*record, bytes, nullptr), nullptr) << "no vault";
    record->mClass = K("no such class");
    EXPECT_EQ(Collection::Create(*record, bytes, &mVault), nullptr);
    record->mClass = K("tuning");
    record->mTableReserve = 0x10000;
    EXPECT_EQ(Collection::Create(*record, bytes, &mVault), nullptr);

    // The first class record with a key wins.
    vault::ClassSpec again;
    again.mName = "tuning";
    EXPECT_EQ(Attrib::Class::Create(*mBuilder->BuildClass(again), &mVault), nullptr);
}

TEST_F(CollectionTest, LayoutsLargerThanTheDefaultAreaAreRefused) {
    for (uint32_t size : {Attrib::kDefaultDataAreaSize, Attrib::kDefaultDataAreaSize + 1}) {
        vault::ClassSpec big;
        big.mName = "big" + std::to_string(size);
        big.mLayoutSize = size;
        Attrib::Class* c = MakeClass(big);
        EXPECT_EQ(c != nullptr, size <= Attrib::kDefaultDataAreaSize) << size;
    }
}

TEST_F(CollectionTest, ASelfParentedRecordHasNoParent) {
    Collection* loop = MakeSimple("loop", {{"gravity", "float", Kind::kValue, vault::BEFloat(1.0f)}}, false, K("loop"));
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->GetParentPtr(), nullptr);
    EXPECT_EQ(loop->GetParent(), 0u);
    EXPECT_EQ(loop->RefCount(), 1u);
    EXPECT_EQ(loop->GetNode(K("nothing"), nullptr), nullptr);
    EXPECT_EQ(FloatAt(loop->GetData(K("gravity"), 0)), 1.0f);

    // A child built before its parent gets none.
    Collection* early = MakeSimple("early", {}, false, K("late"));
    Collection* late = MakeSimple("late", {});
    ASSERT_NE(early, nullptr);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(early->GetParentPtr(), nullptr);
}

TEST_F(CollectionTest, InstancesHoldReferences) {
    EXPECT_EQ(mChild->RefCount(), 1u);
    {
        Attrib::Instance a(mChild, 3);
        EXPECT_EQ(mChild->RefCount(), 2u);
        Attrib::Instance b(a);
        EXPECT_EQ(mChild->RefCount(), 3u);
        EXPECT_EQ(b.GetLayoutPointer(), nullptr);
        b = Attrib::Instance(mBase, 4);
        EXPECT_EQ(mChild->RefCount(), 2u);
        EXPECT_EQ(b.GetCollection(), K("base"));
        EXPECT_EQ(b.GetLayoutPointer(), mBase->Layout());
        b.Change(mBase);
        EXPECT_EQ(mBase->RefCount(), 3u) << "export, child and b";
        b.Unmodify();  // a loaded collection is not a run-time one: nothing changes
        EXPECT_EQ(b.GetCollection(), K("base"));
        EXPECT_EQ(a.GetClass(), K("tuning"));
        EXPECT_EQ(a.GetParent(), K("base"));
        b.Change(nullptr);
        EXPECT_EQ(b.GetCollection(), 0u);
        EXPECT_EQ(b.GetLayoutPointer(), nullptr);
    }
    EXPECT_EQ(mChild->RefCount(), 1u);
    EXPECT_EQ(mBase->RefCount(), 2u);
}

TEST_F(CollectionTest, ClassesAndDefinitionsInOrder) {
    const Attrib::Database& db = *Attrib::Database::sThis;
    EXPECT_EQ(db.GetFirstClass(), K("tuning"));
    EXPECT_EQ(db.GetNextClass(K("tuning")), 0u);
    EXPECT_EQ(Attrib::FindCollection(K("tuning"), K("child")), mChild);
    EXPECT_EQ(Attrib::FindCollection(K("tuning"), K("nothing")), nullptr);
    EXPECT_EQ(Attrib::FindCollection(K("nothing"), K("child")), nullptr);
    EXPECT_EQ(Attrib::GetCollectionClassKey(mChild), K("tuning"));
    EXPECT_EQ(Attrib::GetCollectionKey(nullptr), 0u);

    std::vector<uint64_t> definitions;
    for (uint64_t k = mClass->GetFirstDefinition(); k; k = mClass->GetNextDefinition(k)) definitions.push_back(k);
    EXPECT_EQ(definitions.size(), 7u);
    EXPECT_TRUE(std::is_sorted(definitions.begin(), definitions.end()));
    EXPECT_NE(mClass->GetDefinition(K("counts")), nullptr);
    EXPECT_EQ(mClass->GetDefinition(K("counts"))->mOffset, 8u);
    EXPECT_EQ(mClass->GetDefinition(K("nothing")), nullptr);
    EXPECT_EQ(mClass->GetNextDefinition(K("nothing")), 0u);

    std::vector<uint64_t> collections;
    for (uint64_t k = mClass->GetFirstCollection(); k; k = mClass->GetNextCollection(k)) collections.push_back(k);
    std::sort(collections.begin(), collections.end());
    std::vector<uint64_t> expected{K("base"), K("child")};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(collections, expected);
    EXPECT_EQ(mClass->GetNumCollections(), 2u);
    EXPECT_EQ(mClass->RefCount(), 3u) << "its export and its two collections";
    EXPECT_EQ(mVault.RefCount(), 4u) << "the loader, the class and two collections";
}

TEST_F(CollectionTest, GarbageCollectionDeletesOnlyUnreferencedObjects) {
    Attrib::Database& db = *Attrib::Database::sThis;
    Collection* lone = MakeSimple("lone", {});
    ASSERT_NE(lone, nullptr);
    {
        Attrib::Instance holder(lone, 0);
        ReleaseExport(lone);
        db.CollectGarbage();
        EXPECT_EQ(Attrib::FindCollection(K("tuning"), K("lone")), lone) << "an instance holds it";
    }
    // The last release only queues it: still usable until the next run.
    EXPECT_EQ(Attrib::FindCollection(K("tuning"), K("lone")), lone);
    EXPECT_EQ(lone->RefCount(), 0u);
    db.CollectGarbage();
    EXPECT_EQ(Attrib::FindCollection(K("tuning"), K("lone")), nullptr);

    // A parent stays while a child holds it; the class while a collection does.
    ReleaseExport(mBase);
    db.CollectGarbage();
    EXPECT_EQ(Attrib::FindCollection(K("tuning"), K("base")), mBase);
    mClasses.clear();
    mClass->Release();
    db.CollectGarbage();
    EXPECT_EQ(db.GetClass(K("tuning")), mClass);
    ReleaseExport(mChild);
    db.CollectGarbage();  // the child goes, then its parent, then the class
    EXPECT_EQ(db.GetClass(K("tuning")), nullptr);
    EXPECT_EQ(mVault.RefCount(), 1u);
}

TEST_F(CollectionTest, AQueuedCollectionReferencedAgainSurvives) {
    Attrib::Database& db = *Attrib::Database::sThis;
    Collection* c = MakeSimple("again", {});
    ASSERT_NE(c, nullptr);
    mCollections.pop_back();
    c->Release();
    c->Release();  // already 0: stays 0, queued once
    EXPECT_EQ(c->RefCount(), 0u);
    Attrib::ReferenceCollection(c);
    db.CollectGarbage();
    EXPECT_EQ(Attrib::FindCollection(K("tuning"), K("again")), c);
    Attrib::ReleaseCollection(c);
    Attrib::ReleaseCollection(nullptr);
    db.CollectGarbage();
    EXPECT_EQ(Attrib::FindCollection(K("tuning"), K("again")), nullptr);
}

TEST_F(CollectionTest, DeletingAClassDestroysItsCollections) {
    Collection* grandchild = MakeSimple("grandchild", {}, false, K("child"));
    ASSERT_NE(grandchild, nullptr);
    mBase->Release();  // queued while its class goes: it must leave the garbage list
    mBase->AddRef();
    mCollections.clear();
    mClasses.clear();
    mClass->Delete();
    EXPECT_EQ(Attrib::Database::sThis->GetClass(K("tuning")), nullptr);
    EXPECT_EQ(mVault.RefCount(), 1u);
    Attrib::Database::sThis->CollectGarbage();
}

TEST_F(CollectionTest, TheDatabaseRefusesMoreDefaultDataThanTheArea) {
    for (uint32_t size : {0u, Attrib::kDefaultDataAreaSize, Attrib::kDefaultDataAreaSize + 1}) {
        uint32_t bytes = 0;
        const Attrib::DatabaseLoadData* record = mBuilder->BuildDatabase(1, size, bytes);
        Attrib::Database* db = Attrib::Database::Create(*record, bytes);
        EXPECT_EQ(db != nullptr, size <= Attrib::kDefaultDataAreaSize) << size;
        if (db) Attrib::DeleteObject(db);
        EXPECT_EQ(Attrib::Database::Create(*record, bytes - 1), nullptr) << "size table cut short";
    }
    EXPECT_EQ(Attrib::TypeDesc::gTypeIndexTable, nullptr) << "a deleted database leaves no type table";
    Attrib::TypeDesc::gTypeIndexTable = &Attrib::Database::sThis->GetIndexedTypeDesc(0);
}

TEST(DefaultDataAreaDeathTest, TheAreaIsReadOnly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const void* area = Attrib::DefaultDataArea(16);
    EXPECT_EQ(Attrib::DefaultDataArea(100000), area);
    for (uint32_t i = 0; i < Attrib::kDefaultDataAreaSize; ++i) ASSERT_EQ(static_cast<const uint8_t*>(area)[i], 0u);
    EXPECT_DEATH(const_cast<volatile uint8_t*>(static_cast<const volatile uint8_t*>(area))[100] = 1, "");
}

}  // namespace
