// Object graphs: shared objects are written once and come back as one object, cycles close,
// references ahead of their target resolve when the archive finishes, shared pointers count.

#include <gtest/gtest.h>

#include <vector>

#include "motionkit/tests/KitTestSupport.h"

namespace {

using namespace RuRode;
using kittest::Format;
using kittest::testLeaf;
using kittest::testNode;

class KitGraph : public kittest::KitTest, public ::testing::WithParamInterface<Format> {};

TEST_P(KitGraph, SharedAndCyclicReferencesRestoreWithIdentityKept) {
    auto* root = kitNew<testNode>();
    auto* a = kitNew<testNode>();
    auto* b = kitNew<testNode>();
    root->value = 1;
    a->value = 2;
    b->value = 3;
    root->child = a;
    a->child = b;
    b->link = root;  // back to the top: a cycle
    root->link = b;  // b reached a second time
    a->link = a;     // an object pointing at itself
    aptr<testLeaf> leaf(kitNew<testLeaf>());
    leaf->weight = 0.75f;
    root->shared = leaf;
    b->shared = leaf;
    leaf.reset();

    std::vector<uint8_t> bytes = kittest::Save(GetParam(), root);
    kitDelete(root);
    ASSERT_FALSE(bytes.empty());

    persistent* loaded = kittest::Load(GetParam(), bytes);
    ASSERT_NE(loaded, nullptr);
    ASSERT_STREQ(loaded->getTypeName(), "testNode");
    auto* r = static_cast<testNode*>(loaded);
    ASSERT_NE(r->child, nullptr);
    testNode* ra = r->child;
    ASSERT_NE(ra->child, nullptr);
    testNode* rb = ra->child;
    EXPECT_EQ(r->value, 1);
    EXPECT_EQ(ra->value, 2);
    EXPECT_EQ(rb->value, 3);
    EXPECT_EQ(rb->link, r);
    EXPECT_EQ(r->link, rb);
    EXPECT_EQ(ra->link, ra);
    EXPECT_EQ(rb->child, nullptr);
    ASSERT_TRUE(r->shared);
    EXPECT_EQ(r->shared.get(), rb->shared.get());
    EXPECT_EQ(r->shared->weight, 0.75f);
    EXPECT_EQ(r->shared.useCount(), 2);
    EXPECT_FALSE(ra->shared);
    kitDelete(r);
}

TEST_P(KitGraph, AnObjectReachedTwiceIsWrittenOnce) {
    auto* root = kitNew<testNode>();
    root->child = kitNew<testNode>();
    root->link = root->child;
    std::vector<uint8_t> twice = kittest::Save(GetParam(), root);
    root->link = nullptr;
    std::vector<uint8_t> once = kittest::Save(GetParam(), root);
    kitDelete(root);
    // The second pointer costs a reference record (9 bytes), not a second object.
    EXPECT_EQ(twice.size(), once.size());
}

TEST_P(KitGraph, AGraphTheReaderWouldRefuseFailsToSaveAndStaysIntact) {
    auto* root = kitNew<testNode>();
    auto* a = kitNew<testNode>();
    auto* b = kitNew<testNode>();
    root->child = a;
    a->link = b;  // a reference that meets b before any owner does
    EXPECT_TRUE(kittest::Save(GetParam(), root).empty());
    a->link = nullptr;
    EXPECT_FALSE(kittest::Save(GetParam(), root).empty());
    EXPECT_TRUE(kittest::Save(GetParam(), root, 8).empty());  // too small: fails, objects untouched
    EXPECT_EQ(root->child, a);
    kitDelete(root);
    kitDelete(b);
}

INSTANTIATE_TEST_SUITE_P(Formats, KitGraph, ::testing::Values(Format::Binary, Format::Block),
                         [](const auto& info) { return std::string(kittest::FormatName(info.param)); });

class KitReferences : public kittest::KitTest {};

// "p": root(0) { child: A(1) { link: -> 2 ahead, shared: -> 3 ahead }, link: -> 2, shared: -> 3 }
// "q": B(2) { shared: leaf(3) }
std::vector<uint8_t> ForwardGraph(int32_t aLinkId) {
    kittest::ByteWriter w;
    w.newObject(0, "testNode").i32(1);
    w.newObject(0).i32(2).reference(-1).reference(aLinkId).reference(3);
    w.reference(2).reference(3);
    w.newObject(0).i32(3).reference(-1).reference(-1);
    w.newObject(1, "testLeaf").f32(0.5f);
    return w.bytes;
}

TEST_F(KitReferences, ReferencesAheadOfTheirTargetResolveWhenTheArchiveFinishes) {
    std::vector<uint8_t> bytes = ForwardGraph(2);
    testNode* root = nullptr;
    testNode* b = nullptr;
    testNode* linkBeforeFinish = reinterpret_cast<testNode*>(1);
    bool ok = kittest::ReadWith(bytes, [&](archive& ar) {
        ar.persistOwnedPointer("p", root);
        if (root && root->child) linkBeforeFinish = root->child->link;
        ar.persistOwnedPointer("q", b);
    });
    ASSERT_TRUE(ok);
    ASSERT_NE(root, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(linkBeforeFinish, nullptr);  // a raw pointer field holds null until then
    EXPECT_EQ(root->link, b);
    EXPECT_EQ(root->child->link, b);
    ASSERT_TRUE(b->shared);
    EXPECT_EQ(root->child->shared.get(), b->shared.get());
    EXPECT_EQ(root->shared.get(), b->shared.get());
    EXPECT_EQ(b->shared.useCount(), 3);
    EXPECT_EQ(b->shared->weight, 0.5f);
    kitDelete(b);
    kitDelete(root);
}

TEST_F(KitReferences, AReferenceToAnIdThatNeverArrivesIsNullAndTheLoadGoesOn) {
    testNode* root = nullptr;
    testNode* b = nullptr;
    EXPECT_TRUE(kittest::ReadWith(ForwardGraph(99), [&](archive& ar) {
        ar.persistOwnedPointer("p", root);
        ar.persistOwnedPointer("q", b);
    }));
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->child, nullptr);
    EXPECT_EQ(root->child->link, nullptr);
    EXPECT_EQ(root->link, b);
    kitDelete(b);
    kitDelete(root);
}

TEST_F(KitReferences, APointerTakesWhateverItReadsAndAnOwnedPointerOnlyWhatIsMadeForIt) {
    // The root read twice: once new, once as a reference to itself.
    kittest::ByteWriter w;
    w.newObject(0, "testLeaf").f32(1.0f).reference(0);
    testLeaf* first = nullptr;
    testLeaf* plain = nullptr;
    EXPECT_TRUE(kittest::ReadWith(w.bytes, [&](archive& ar) {
        ar.persistOwnedPointer("a", first);
        ar.persistPointer("b", plain);
    }));
    EXPECT_EQ(first, plain);
    testLeaf* owned = nullptr;
    first = nullptr;
    EXPECT_FALSE(kittest::ReadWith(w.bytes, [&](archive& ar) {
        ar.persistOwnedPointer("a", first);
        ar.persistOwnedPointer("b", owned);
    }));
    EXPECT_EQ(owned, nullptr);
    kitDelete(first);
    kitDelete(plain == first ? nullptr : plain);
}

// Copies a shared pointer while it still waits for its target.
class testTwin : public persistable<testTwin> {
public:
    void persist(archive& ar) override {
        ar.persistPointer("first", first);
        if (ar.isReading()) {
            copy = first;
            dropped = first;
            dropped.reset();  // a waiting copy that leaves again
        }
        ar.persistPointer("later", later);
    }
    static const char* getTypeNameStatic() { return "testTwin"; }
    aptr<testLeaf> first, copy, dropped, later;
};

TEST_F(KitReferences, CopiesOfAWaitingSharedPointerAllReceiveTheTarget) {
    testTwin::getR2();
    kittest::ByteWriter w;
    w.newObject(0, "testTwin").reference(1).newObject(1, "testLeaf").f32(2.0f);
    testTwin* twin = nullptr;
    bool ok = kittest::ReadWith(w.bytes, [&](archive& ar) {
        ar.persistOwnedPointer("p", twin);
        ASSERT_NE(twin, nullptr);
        EXPECT_TRUE(twin->first.pending());
        EXPECT_EQ(twin->first.useCount(), -2);
    });
    ASSERT_TRUE(ok);
    ASSERT_NE(twin, nullptr);
    ASSERT_TRUE(twin->later);
    EXPECT_EQ(twin->first.get(), twin->later.get());
    EXPECT_EQ(twin->copy.get(), twin->later.get());
    EXPECT_FALSE(twin->dropped);
    EXPECT_EQ(twin->later.useCount(), 3);
    kitDelete(twin);
}

TEST_F(KitReferences, SharedPointersFreeTheirObjectWithTheLastCopy) {
    int before = kittest::Counters().outstanding;
    {
        aptr<testLeaf> one(kitNew<testLeaf>());
        aptr<testLeaf> two = one;
        EXPECT_EQ(one.useCount(), 2);
        one.reset();
        EXPECT_EQ(two.useCount(), 1);
    }
    EXPECT_EQ(kittest::Counters().outstanding, before);
}

}  // namespace
