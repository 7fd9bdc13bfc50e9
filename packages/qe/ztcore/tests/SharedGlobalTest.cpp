#include <gtest/gtest.h>

#include "ztcore/SharedGlobal.h"

namespace {

struct Counter {
    int value = 7;
};
using First = zt::SharedGlobal<Counter, 0x5EED0001u>;
using Second = zt::SharedGlobal<Counter, 0x5EED0002u>;

TEST(SharedGlobal, OneInstancePerKeyFoundThroughTheManager) {
    ASSERT_NE(zt::gpOSGlobalManager, nullptr);  // set up during static initialisation
    EXPECT_GE(zt::gOSGlobalRefs.load(), 1u);
    EXPECT_EQ(zt::gpOSGlobalManager->Find(0x5EED0001u), nullptr);

    Counter& a = First::Data();
    EXPECT_EQ(a.value, 7);
    a.value = 9;
    EXPECT_EQ(&First::Data(), &a);
    EXPECT_EQ(First::Data().value, 9);

    Counter& b = Second::Data();
    EXPECT_NE(&a, &b);
    EXPECT_EQ(b.value, 7);
    zt::OSGlobalNode* node = zt::gpOSGlobalManager->Find(0x5EED0001u);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->mOSGlobalRefCount, 1u);
    EXPECT_NE(zt::gpOSGlobalManager->Find(0x5EED0002u), nullptr);
}

TEST(SharedGlobal, ManagerLinksAndUnlinksNodes) {
    zt::OSGlobalManager m;
    zt::OSGlobalNode first, second;
    EXPECT_EQ(m.Acquire(42, &first), &first);
    EXPECT_EQ(m.Acquire(42, &second), &first);  // the id is taken: the existing node gains a user
    EXPECT_EQ(first.mOSGlobalRefCount, 2u);
    EXPECT_EQ(m.mRefCount.load(), 1u);
    EXPECT_FALSE(m.Release(&first));
    EXPECT_TRUE(m.Release(&first));
    EXPECT_EQ(m.Find(42), nullptr);
    EXPECT_EQ(m.mOSGlobalList.mAnchor.mpNext, &m.mOSGlobalList.mAnchor);
    EXPECT_EQ(m.mRefCount.load(), 0u);
}

}  // namespace
