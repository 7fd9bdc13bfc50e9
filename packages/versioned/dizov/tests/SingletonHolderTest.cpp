#include <gtest/gtest.h>

#include "XAllocatorTestSupport.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/SingletonHolder.h"

namespace dizov::test {

struct Service {
    Service() { ++sConstructed; }
    ~Service() { ++sDestroyed; }
    int mValue = 7;
    int mUntouched;  // left to the allocator's zero fill
    static inline int sConstructed = 0;
    static inline int sDestroyed = 0;
};

struct alignas(32) BigService {
    uint8_t mBytes[3000];
};

}  // namespace dizov::test

template <> const char* dizov::SingletonHolder<dizov::test::Service>::sName = "Vyk::TheService";
template <> const char* dizov::SingletonHolder<dizov::test::BigService>::sName = "Vyk::TheBigService";

namespace dizov::test {

namespace {

using SingletonHolderTest = WithXAllocator;


using ServiceHolder = SingletonHolder<Service>;
using BigHolder = SingletonHolder<BigService>;

TEST_F(SingletonHolderTest, LivesFromInstanceUntilDestroyed) {
    TheAllocator();
    EXPECT_EQ(ServiceHolder::Get(), nullptr);
    EXPECT_EQ(ServiceHolder::sCreationThread, Qe::Thread::kThreadIdInvalid);
    EXPECT_STREQ(ServiceHolder::sName, "Vyk::TheService");

    Service* first = ServiceHolder::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Service::sConstructed, 1);
    EXPECT_EQ(ServiceHolder::Instance(), first);
    EXPECT_EQ(ServiceHolder::Get(), first);
    EXPECT_EQ(Service::sConstructed, 1);
    EXPECT_EQ(first->mValue, 7);
    EXPECT_EQ(first->mUntouched, 0);
    EXPECT_EQ(ServiceHolder::sCreationThread, Qe::Thread::GetThreadId());
    EXPECT_TRUE(TheAllocator().IsSmallBlock(first));

    ServiceHolder::Destroy();
    EXPECT_EQ(Service::sDestroyed, 1);
    EXPECT_EQ(ServiceHolder::Get(), nullptr);
    ServiceHolder::Destroy();
    EXPECT_EQ(Service::sDestroyed, 1);

    Service* second = ServiceHolder::Instance();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Service::sConstructed, 2);
    ServiceHolder::Destroy();
}

TEST_F(SingletonHolderTest, BootCodeChoosesTheCategory) {
    BigService* big = BigHolder::Create(kMemCategory_System);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(big) % 32, 0u);
    EXPECT_STREQ(HeapOf(big), "MainHeap");
    EXPECT_EQ(big->mBytes[2999], 0);
    EXPECT_EQ(BigHolder::Create(kMemCategory_Audio), big);  // made once
    BigHolder::Destroy();
    EXPECT_EQ(BigHolder::Get(), nullptr);
}

TEST_F(SingletonHolderTest, AllocatorIsItsOwnStaticSingleton) {
    XAllocator* allocator = &TheAllocator();
    EXPECT_EQ(XAllocator::Get(), allocator);
    EXPECT_EQ(XAllocator::Instance(), allocator);
    EXPECT_EQ(HeapOf(allocator), nullptr) << "the allocator lives in static storage, not on a heap";
}

}  // namespace

}  // namespace dizov::test
