#include "dizov/cCHeap.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "ztcore/ConsoleAddress.h"

namespace dizov {

using Qe::Allocator::GeneralAllocator;

cCHeap::cCHeap(const char* pName, void* pBase, uint32_t nSize) : mHeapSize(nSize) {
    if (pName) std::strncpy(mName, pName, kNameLength);
    mName[kNameLength] = '\0';
    std::memset(mInPlaceNewBuffer, 0, sizeof mInPlaceNewBuffer);
    mGeneralAllocator = new (mInPlaceNewBuffer) GeneralAllocator(pBase, nSize, false, false, nullptr, nullptr);
    mGeneralAllocator->SetOption(GeneralAllocator::kOptionSystemAlloc, 0);
    mGeneralAllocator->SetOption(GeneralAllocator::kOptionHighFence, 1);
    mGeneralAllocator->SetOption(GeneralAllocator::kOptionMutex, 1);
}

cCHeap::~cCHeap() { mGeneralAllocator->~GeneralAllocator(); }

int cCHeap::GeneralFlags(uint32_t nFlags) {
    int flags = GeneralAllocator::kAllocFlagAlignedExactFit;
    if (nFlags & 1) flags |= GeneralAllocator::kAllocFlagHigh;  // MEM_PERM: long-lived, placed high
    return flags;
}

void cCHeap::CountAlloc(void* p) {
    ++mAllocCount;
    mMemAlloced += uint32_t(mGeneralAllocator->GetBlockSize(p));
    if (mMemAlloced > mMemHighWater) mMemHighWater = mMemAlloced;
}

void cCHeap::CountFree(const void* p) {
    mMemAlloced -= uint32_t(mGeneralAllocator->GetBlockSize(p));
    ++mFreeCount;
}

void* cCHeap::MallocAligned(uint32_t nSize, uint32_t nAlignment, uint32_t nAlignmentOffset, uint32_t nFlags,
                            MemCategoryID) {
    void* p = mGeneralAllocator->MallocAligned(nSize, nAlignment, nAlignmentOffset, GeneralFlags(nFlags));
    if (p) {
        CountAlloc(p);
        return p;
    }
    if (!(nFlags & kMemFlag_NoFailureCall) && mpMallocFailureFunction)
        mpMallocFailureFunction(this, nSize, nSize, mHeapSize - mMemAlloced, mMallocFailureContext, false);
    return nullptr;
}

void cCHeap::Free(void* p) {
    if (!p) return;
    CountFree(p);
    mGeneralAllocator->Free(p);
}

uint32_t cCHeap::GetBlockSize(const void* p, bool bUsable) const { return uint32_t(mGeneralAllocator->GetBlockSize(p, bUsable)); }

bool cCHeap::ForwardFailure(GeneralAllocator*, size_t nSize, size_t nSize2, void* pContext) {
    auto* heap = static_cast<cCHeap*>(pContext);
    if (!heap->mpMallocFailureFunction) return false;
    return heap->mpMallocFailureFunction(heap, uint32_t(nSize), uint32_t(nSize2), heap->mHeapSize - heap->mMemAlloced,
                                         heap->mMallocFailureContext, true);
}

void cCHeap::SetMallocFailureFunction(HeapMallocFailureFunction pFunction, void* pContext) {
    mpMallocFailureFunction = pFunction;
    mMallocFailureContext = pContext;
    mGeneralAllocator->SetMallocFailureFunction(ForwardFailure, this);
}

uint32_t cCHeap::GetLargestFreeBlock() { return uint32_t(mGeneralAllocator->GetLargestFreeBlock(false)); }

bool cCHeap::Validate(const void* p) const { return p && mGeneralAllocator->ValidateAddress(p); }

bool cCHeap::ValidateHeap() const { return mGeneralAllocator->ValidateHeap(); }

StompAllocatorLite::StompAllocatorLite(const char* pName, void* pBase, uint32_t nSize) : cCHeap(pName, pBase, nSize) {
    // Long names are cut at the buffer's end.
    if (std::snprintf(mStompName, sizeof mStompName, "%s dizov::StompAllocatorLite", mName) < 0) mStompName[0] = '\0';
}

void* StompAllocatorLite::MallocAligned(uint32_t nSize, uint32_t nAlignment, uint32_t nAlignmentOffset, uint32_t nFlags,
                                        MemCategoryID category) {
    uint32_t align = nAlignment ? nAlignment : 1;
    uint64_t rounded = (uint64_t(nSize) + align - 1) / align * align;
    if (rounded + 12 > 0xFFFFFFFFull) return nullptr;
    uint32_t r = uint32_t(rounded);
    auto* b = static_cast<uint8_t*>(
        mGeneralAllocator->MallocAligned(r + 12, nAlignment, nAlignmentOffset + 8, GeneralFlags(nFlags)));
    if (!b) {
        if (!(nFlags & kMemFlag_NoFailureCall) && mpMallocFailureFunction)
            mpMallocFailureFunction(this, nSize, nSize, mHeapSize - mMemAlloced, mMallocFailureContext, false);
        (void)category;
        return nullptr;
    }
    CountAlloc(b);
    uint32_t words[2] = {zt::core::ToConsoleAddress(b + r + 8), kLeadingGuard};
    std::memcpy(b, words, sizeof words);
    std::memcpy(b + r + 8, &kTrailingGuard, 4);
    return b + 8;
}

void StompAllocatorLite::Free(void* p) {
    if (!p) return;
    auto* b = static_cast<uint8_t*>(p) - 8;
    CountFree(b);
    std::memset(b, 0, mGeneralAllocator->GetUsableSize(b));
    mGeneralAllocator->Free(b);
}

uint32_t StompAllocatorLite::GetBlockSize(const void* p, bool bUsable) const {
    uint32_t size = uint32_t(mGeneralAllocator->GetBlockSize(static_cast<const uint8_t*>(p) - 8, bUsable));
    return bUsable ? size - 12 : size;
}

bool StompAllocatorLite::Validate(const void* p) const {
    return p && mGeneralAllocator->ValidateAddress(static_cast<const uint8_t*>(p) - 8);
}

}  // namespace dizov
