#include <gtest/gtest.h>

#include <vector>

#include "XAllocatorTestSupport.h"
#include "dizov/Allocator.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XVectorAllocator.h"

namespace dizov::test {

namespace {

using XVectorAllocatorTest = WithXAllocator;


struct Request {
    size_t size;
    const char* name;
    unsigned int flags;
    unsigned int align;
    unsigned int offset;
};

class RecordingAllocator : public Qe::Allocator::ICoreAllocator {
public:
    void* Alloc(size_t size, const char* name, unsigned int flags) override { return Alloc(size, name, flags, 0, 0); }
    void* Alloc(size_t size, const char* name, unsigned int flags, unsigned int align, unsigned int offset) override {
        requests.push_back({size, name, flags, align, offset});
        return &storage;
    }
    void Free(void* block, size_t size) override {
        freed.push_back(block);
        freedSizes.push_back(size);
    }
    std::vector<Request> requests;
    std::vector<void*> freed;
    std::vector<size_t> freedSizes;
    int storage = 0;
};

TEST_F(XVectorAllocatorTest, RoundsToThirtyTwoAndAddsSixtyFour) {
    const struct {
        uint32_t size;
        size_t requested;
    } cases[] = {{0, 64}, {1, 96}, {32, 96}, {33, 128}, {100, 192}, {0xFFFFFF00u, 0xFFFFFF40u}};
    for (const auto& c : cases) {
        RecordingAllocator recorder;
        xvectoralloc::XVectorAllocator v;
        v.mAllocator = &recorder;
        v.PrivateAlloc(c.size, v.mAllocFlag, "vector");
        ASSERT_EQ(recorder.requests.size(), 1u) << c.size;
        EXPECT_EQ(recorder.requests[0].size, c.requested) << c.size;
        EXPECT_EQ(recorder.requests[0].align, 32u);
        EXPECT_EQ(recorder.requests[0].offset, 0u);
        EXPECT_STREQ(recorder.requests[0].name, "vector");
    }
}

TEST_F(XVectorAllocatorTest, FreesThroughItsAllocator) {
    RecordingAllocator recorder;
    xvectoralloc::XVectorAllocator v;
    v.mAllocator = &recorder;
    v.PrivateFree(nullptr);
    EXPECT_TRUE(recorder.freed.empty());
    void* p = v.PrivateAlloc(8, Qe::Allocator::MEM_PERM, "vector");
    EXPECT_EQ(recorder.requests[0].flags, unsigned(Qe::Allocator::MEM_PERM));
    v.PrivateFree(p);
    ASSERT_EQ(recorder.freed.size(), 1u);
    EXPECT_EQ(recorder.freed[0], p);
    EXPECT_EQ(recorder.freedSizes[0], 0u);

    // A total beyond 32 bits is refused rather than cut short.
    EXPECT_EQ(v.PrivateAlloc(0xFFFFFFF0u, 0, "too big"), nullptr);
    EXPECT_EQ(recorder.requests.size(), 1u);

    xvectoralloc::XVectorAllocator unset;
    EXPECT_EQ(unset.PrivateAlloc(8, 0, "no allocator"), nullptr);
}

TEST_F(XVectorAllocatorTest, ServesFromACategory) {
    xvectoralloc::XVectorAllocator v;
    v.mAllocator = TheAllocator().GetCoreAllocator(kMemCategory_Anim);
    void* p = v.PrivateAlloc(100, v.mAllocFlag, "anim vector");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
    EXPECT_STREQ(HeapOf(p), "MainHeap2");
    EXPECT_GE(static_cast<Allocator*>(v.mAllocator)->GetBlockSize(p), 192u);
    v.PrivateFree(p);
}

TEST_F(XVectorAllocatorTest, VectorCastKeepsThePointer) {
    float data[4] = {};
    xvectoralloc::XVectorPtr<float> floats{data};
    auto words = xvectoralloc::vector_cast<uint32_t>(floats);
    EXPECT_EQ(static_cast<void*>(words.mVector), static_cast<void*>(data));
}

}  // namespace

}  // namespace dizov::test
