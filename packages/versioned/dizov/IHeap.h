#pragma once
// The heap interface the category allocator allocates through.

#include <cstddef>
#include <cstdint>

#include "dizov/MemCategoryID.h"

namespace dizov {

class IHeap;

// Called when a heap cannot serve a request: (heap, size, second size, free bytes, context,
// whether the general allocator is asking). True asks for another try.
using HeapMallocFailureFunction = bool (*)(IHeap* pHeap, uint32_t nSize, uint32_t nSize2, uint32_t nFree,
                                           void* pContext, bool bFromGeneralAllocator);

class IHeap {
public:
    virtual ~IHeap() = default;
    virtual void Activate() {}
    virtual void* MallocAligned(uint32_t nSize, uint32_t nAlignment, uint32_t nAlignmentOffset, uint32_t nFlags,
                                MemCategoryID category) = 0;
    virtual void Free(void* p) = 0;
    virtual uint32_t GetBlockSize(const void* p, bool bUsable) const = 0;
    virtual const char* GetName() const = 0;
    virtual void SetMallocFailureFunction(HeapMallocFailureFunction pFunction, void* pContext) = 0;
    virtual uint32_t GetHeapSize() const = 0;
    virtual uint32_t GetSizeAlloced() const = 0;
    virtual uint32_t GetHighWaterSize() const = 0;
    virtual uint32_t GetLargestFreeBlock() = 0;
    virtual bool Validate(const void* p) const = 0;
    virtual bool ValidateHeap() const = 0;
};

}  // namespace dizov
