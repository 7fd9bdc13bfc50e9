#include <gtest/gtest.h>

#include <cstring>

#include "platform/os/Host.h"
#include "platform/os/OSMemory.h"
#include "tests/support/TestPlatform.h"
#include "ztcore/Ptr32.h"

namespace {

struct tNode {
    be<uint32_t> mValue;
    ptr32<tNode> mpNext;
    ptr32<const void> mpData;
};
static_assert(sizeof(tNode) == 12);

// Places test nodes in console memory, as loaded data always is.
tNode* NodesInConsoleMemory(size_t count) {
    void* lo = OSGetMEM2ArenaLo();
    void* p = OSAllocFromMEM2ArenaLo(uint32_t(sizeof(tNode) * count), 8);
    OSSetMEM2ArenaLo(lo);  // hand the space back: nothing else uses it during the test
    std::memset(p, 0, sizeof(tNode) * count);
    return static_cast<tNode*>(p);
}

TEST(Ptr32, SlotsHoldBigEndianConsoleAddresses) {
    tNode* node = NodesInConsoleMemory(2);
    tNode* next = node + 1;
    node->mpNext = next;
    uint32_t expected = uint32_t(reinterpret_cast<uint8_t*>(next) - platform::os::MemoryBase());
    EXPECT_EQ(node->mpNext.address(), expected);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&node->mpNext);
    EXPECT_EQ(bytes[0], uint8_t(expected >> 24));
    EXPECT_EQ(bytes[3], uint8_t(expected));
    EXPECT_EQ(node->mpNext.get(), next);
    node->mpNext->mValue = 7u;
    EXPECT_EQ(uint32_t(next->mValue), 7u);
}

TEST(Ptr32, NullIsZero) {
    tNode node{};
    node.mpNext = nullptr;
    EXPECT_EQ(node.mpNext.address(), 0u);
    EXPECT_EQ(node.mpNext.get(), nullptr);
    EXPECT_FALSE(node.mpNext);
}

TEST(Ptr32, AHostPointerOutsideConsoleMemoryIsRefusedNotTruncated) {
    tNode outside{};
    tNode node{};
    corvalo::test::ExpectAssertions expect;
    node.mpNext = &outside;
    EXPECT_EQ(node.mpNext.address(), 0u);
    EXPECT_EQ(node.mpNext.get(), nullptr);
#ifndef NDEBUG
    EXPECT_EQ(expect.count(), 1);
#endif
}

TEST(Ptr32, AnAddressBeyondTheBlockGivesNull) {
    tNode node{};
    corvalo::test::ExpectAssertions expect;
    node.mpNext.setAddress(platform::os::MemorySize());
    EXPECT_EQ(node.mpNext.get(), nullptr);
    node.mpNext.setAddress(0xFFFFFFFFu);
    EXPECT_EQ(node.mpNext.get(), nullptr);
}

}  // namespace
