#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "ztcore/MemoryFunctions.h"

namespace {

using namespace zt;

// The header before an aligned block, as this host lays it out: two 8-byte host words, the
// requested size first and the raw block's address right before the result (the console's layout
// had two 4-byte words).
struct Header {
    size_t size;
    void* raw;
};
static_assert(sizeof(Header) == 16);

Header HeaderOf(void* block) {
    Header h;
    std::memcpy(&h, static_cast<uint8_t*>(block) - sizeof h, sizeof h);
    return h;
}

TEST(MemoryFunctions, AlignedBlocksKeepTheirRawAddressAndSizeBeforeThem) {
    for (size_t alignment : {0, 1, 8, 32, 4096}) {
        void* p = ZtMallocAlignedGeneric(10, alignment);
        ASSERT_NE(p, nullptr);
        const size_t a = alignment ? alignment : 1;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % a, 0u) << alignment;
        const Header h = HeaderOf(p);
        EXPECT_EQ(h.size, 10u);
        const auto offset = static_cast<uint8_t*>(p) - static_cast<uint8_t*>(h.raw);
        EXPECT_GE(offset, 16);
        EXPECT_LT(offset, 16 + static_cast<ptrdiff_t>(a));  // the first fitting multiple
        std::memset(p, 0xAB, 10);  // the whole request is usable
        ZtFreeAlignedGeneric(p);
    }
    ZtFreeAlignedGeneric(nullptr);
    EXPECT_EQ(ZtMallocAlignedGeneric(SIZE_MAX - 8, 16), nullptr);
}

TEST(MemoryFunctions, AlignedReallocCopiesTheSmallerOfTheTwoSizes) {
    auto* p = static_cast<uint8_t*>(ZtReallocAlignedGeneric(nullptr, 8, 16));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 8; ++i) p[i] = uint8_t(i + 1);
    auto* q = static_cast<uint8_t*>(ZtReallocAlignedGeneric(p, 64, 64));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % 64, 0u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(q[i], i + 1);
    auto* r = static_cast<uint8_t*>(ZtReallocAlignedGeneric(q, 3, 4));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(HeaderOf(r).size, 3u);
    EXPECT_EQ(r[2], 3);
    EXPECT_EQ(ZtReallocAlignedGeneric(r, 0, 4), nullptr);
}

TEST(MemoryFunctions, AFailedReallocKeepsTheOldBlock) {
    auto* p = static_cast<uint8_t*>(ZtMallocAlignedGeneric(4, 4));
    ASSERT_NE(p, nullptr);
    p[0] = 42;
    EXPECT_EQ(ZtReallocAlignedGeneric(p, SIZE_MAX - 8, 16), nullptr);
    EXPECT_EQ(p[0], 42);
    ZtFreeAlignedGeneric(p);
}

int gMallocCalls = 0;
void* CountingMalloc(size_t size) {
    ++gMallocCalls;
    return ZtMallocGeneric(size);
}

TEST(MemoryFunctions, StubsInstallTheGenericFunctionsAndReplacementsServeUntilWithdrawn) {
    ZtMemSetMalloc(nullptr);  // back to the stub
    EXPECT_EQ(ztMemoryFunctions.malloc, &ZtMallocMemStub);
    void* p = ztMemoryFunctions.malloc(16);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(ztMemoryFunctions.malloc, &ZtMallocGeneric);
    EXPECT_EQ(ztMemoryFunctions.free, &ZtFreeGeneric);
    ztMemoryFunctions.free(p);

    ZtMemSetMalloc(CountingMalloc);
    gMallocCalls = 0;
    ztMemoryFunctions.free(ztMemoryFunctions.malloc(4));
    EXPECT_EQ(gMallocCalls, 1);
    ZtMemSetMalloc(nullptr);
    ztMemoryFunctions.free(ztMemoryFunctions.malloc(4));
    EXPECT_EQ(gMallocCalls, 1);

    ZtMemSetFreeAligned(nullptr);
    ZtMemSetMallocAligned(nullptr);
    void* a = ztMemoryAlignedFunctions.malloc(10, 32);
    EXPECT_EQ(ztMemoryAlignedFunctions.malloc, &ZtMallocAlignedGeneric);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 32, 0u);
    ztMemoryAlignedFunctions.free(a);
}

}  // namespace
