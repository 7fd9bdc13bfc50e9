#include <gtest/gtest.h>

#include "OvoTestSupport.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/OvoResolve.h"
#include "ovo/OvoValueSet.h"

namespace ovotest {
namespace {

using ValueSetTest = OvoRuntimeTest;

TestNode* Node() {
    TestNode* n = new TestNode();
    n->AddRef();  // the test's own reference
    return n;
}

TEST_F(ValueSetTest, AddSearchesFromTheSlotNumberedByTheNewCount) {
    struct Case {
        std::vector<int> occupied;
        int slot;
    };
    for (const Case& c : {Case{{0, 1, 3}, 2}, Case{{2}, 3}, Case{{}, 1}, Case{{1, 2, 3}, 0}}) {
        OvoValueSet<OvoValue*> set(4);
        TestNode* filler[4] = {};
        for (int i : c.occupied) {
            filler[i] = Node();
            set.maElements[i] = filler[i];
            filler[i]->AddRef();
            ++set.mnElements;
        }
        TestNode* added = Node();
        ASSERT_TRUE(set.add(added));
        EXPECT_EQ(set.slot(c.slot), added) << "expected slot " << c.slot;
        EXPECT_EQ(set.mnElements, c.occupied.size() + 1);
        for (TestNode* f : filler)
            if (f) f->Release();
        added->Release();
    }
}

TEST_F(ValueSetTest, AFullSetRefusesAndRemovedSlotsAreReused) {
    OvoValueSet<OvoValue*> set(2);
    TestNode* a = Node();
    TestNode* b = Node();
    TestNode* c = Node();
    EXPECT_TRUE(set.add(a));
    EXPECT_TRUE(set.add(b));
    EXPECT_FALSE(set.add(c)) << "a full set answers instead of searching for ever";
    EXPECT_EQ(c->getRefCount(), 1u);
    EXPECT_TRUE(set.has(a));
    EXPECT_FALSE(set.has(c));
    EXPECT_FALSE(set.remove(c));
    EXPECT_TRUE(set.remove(a));
    EXPECT_EQ(a->getRefCount(), 1u);
    EXPECT_TRUE(set.add(c));
    EXPECT_TRUE(set.has(c));
    OvoValueSet<OvoValue*> none(0);
    EXPECT_FALSE(none.add(a));
    EXPECT_FALSE(none.remove(a));
    for (TestNode* n : {a, b, c}) n->Release();
}

TEST_F(ValueSetTest, DestroyingASetReleasesEachValueOnce) {
    TestNode* a = Node();
    TestNode* b = Node();
    {
        OvoValueSet<OvoValue*> set(5);
        set.add(a);
        set.add(b);
        set.add(OvoInteger::Create(1));
        set.remove(set.slot(1) ? set.slot(1) : set.slot(2));
        EXPECT_EQ(set.mnElements, 2);
    }
    EXPECT_EQ(a->getRefCount() + b->getRefCount(), 2u) << "only the test's references are left";
    a->Release();
    b->Release();
}

TEST_F(ValueSetTest, StackCountsPushesAndRefusesOutsideItsRange) {
    OvoValuePtrStack<OvoValue> stack(2);
    TestNode* a = Node();
    TestNode* b = Node();
    TestNode* c = Node();
    EXPECT_TRUE(stack.push(a));
    EXPECT_TRUE(stack.push(b));
    EXPECT_FALSE(stack.push(c));
    EXPECT_EQ(c->getRefCount(), 1u);
    EXPECT_EQ(stack.at(0), b);
    EXPECT_EQ(stack.at(1), a);
    EXPECT_EQ(stack.at(2), nullptr);
    EXPECT_EQ(stack.at(-1), nullptr);
    EXPECT_TRUE(stack.SetAt(1, c));
    EXPECT_EQ(stack.at(1), c);
    EXPECT_EQ(a->getRefCount(), 2u) << "SetAt leaves both counts alone";
    EXPECT_EQ(c->getRefCount(), 1u);
    EXPECT_FALSE(stack.SetAt(2, a));
    EXPECT_TRUE(stack.SetAt(1, a));
    EXPECT_TRUE(stack.pop());
    EXPECT_EQ(b->getRefCount(), 1u);
    EXPECT_TRUE(stack.pop());
    EXPECT_FALSE(stack.pop()) << "an empty stack has nothing to pop";
    EXPECT_EQ(a->getRefCount(), 1u);
    OvoValuePtrStack<OvoValue> unset;
    EXPECT_FALSE(unset.push(a));
    for (TestNode* n : {a, b, c}) n->Release();
}

TEST(OvoResolveTest, OffsetsAndPointersRoundTrip) {
    alignas(8) static unsigned char image[0x100];
    EXPECT_EQ(OvoResolve(static_cast<float*>(nullptr), image), nullptr);
    float* p = OvoResolve(reinterpret_cast<float*>(uintptr_t(0x40)), image);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(p), image + 0x40);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(OvoUnResolve(p, image)), 0x40u);
    EXPECT_EQ(OvoUnResolve(static_cast<char*>(nullptr), image), nullptr);
}

}  // namespace
}  // namespace ovotest
