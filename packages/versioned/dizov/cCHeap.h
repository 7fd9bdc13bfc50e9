#pragma once
// A named heap over one fixed block of console memory: a general allocator placed inside the
// heap object, with allocation statistics and a failure function. Permanent blocks (MEM_PERM)
// are placed high and temporary ones low.

#include <cstddef>
#include <cstdint>

#include "TwMalloc/GeneralAllocator.h"
#include "dizov/IHeap.h"

namespace dizov {

class cCHeap : public IHeap {
public:
    static constexpr size_t kNameLength = 128;

    cCHeap(const char* pName, void* pBase, uint32_t nSize);
    ~cCHeap() override;
    cCHeap(const cCHeap&) = delete;
    cCHeap& operator=(const cCHeap&) = delete;

    void* MallocAligned(uint32_t nSize, uint32_t nAlignment, uint32_t nAlignmentOffset, uint32_t nFlags,
                        MemCategoryID category) override;
    void Free(void* p) override;
    uint32_t GetBlockSize(const void* p, bool bUsable) const override;
    const char* GetName() const override { return mName; }
    void SetMallocFailureFunction(HeapMallocFailureFunction pFunction, void* pContext) override;
    uint32_t GetHeapSize() const override { return mHeapSize; }
    uint32_t GetSizeAlloced() const override { return mMemAlloced; }
    uint32_t GetHighWaterSize() const override { return mMemHighWater; }
    uint32_t GetLargestFreeBlock() override;
    bool Validate(const void* p) const override;
    bool ValidateHeap() const override;

    int GetAllocCount() const { return mAllocCount; }
    int GetFreeCount() const { return mFreeCount; }

protected:
    static int GeneralFlags(uint32_t nFlags);
    void CountAlloc(void* p);
    void CountFree(const void* p);

    int mAllocCount = 0;
    int mFreeCount = 0;
    uint32_t mHeapSize = 0;
    uint32_t mMemAlloced = 0;     // chunk bytes of live blocks
    uint32_t mMemHighWater = 0;
    Qe::Allocator::GeneralAllocator* mGeneralAllocator = nullptr;  // placed in mInPlaceNewBuffer
    char mName[kNameLength + 1] = {};
    HeapMallocFailureFunction mpMallocFailureFunction = nullptr;
    void* mMallocFailureContext = nullptr;
    alignas(Qe::Allocator::GeneralAllocator) unsigned char mInPlaceNewBuffer[sizeof(Qe::Allocator::GeneralAllocator)];

private:
    static bool ForwardFailure(Qe::Allocator::GeneralAllocator* pAllocator, size_t nSize, size_t nSize2, void* pContext);
};

// A heap that puts guard words around every block: a pointer to the trailing guard and
// 0xBAADF00D before the block, 0xDECAFBAD after it. The guards are written, not checked.
class StompAllocatorLite : public cCHeap {
public:
    StompAllocatorLite(const char* pName, void* pBase, uint32_t nSize);

    void* MallocAligned(uint32_t nSize, uint32_t nAlignment, uint32_t nAlignmentOffset, uint32_t nFlags,
                        MemCategoryID category) override;
    void Free(void* p) override;
    uint32_t GetBlockSize(const void* p, bool bUsable) const override;
    const char* GetName() const override { return mStompName; }
    bool Validate(const void* p) const override;

    static constexpr uint32_t kLeadingGuard = 0xBAADF00D;
    static constexpr uint32_t kTrailingGuard = 0xDECAFBAD;

private:
    char mStompName[kNameLength + 1] = {};
};

}  // namespace dizov
