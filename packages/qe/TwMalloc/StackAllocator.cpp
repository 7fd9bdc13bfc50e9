#include "TwMalloc/StackAllocator.h"

#include <algorithm>
#include <cstring>

#include "TwMalloc/GeneralAllocator.h"
#include "ztcore/Assert.h"

namespace Qe::Allocator {

GeneralAllocator* gpQeGeneralAllocator = nullptr;

namespace {
constexpr uintptr_t kAlign = 8;
uint8_t* AlignUp(uint8_t* p) { return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + kAlign - 1) & ~(kAlign - 1)); }
size_t RoundUp(size_t n) { return (n + kAlign - 1) & ~size_t(kAlign - 1); }
}  // namespace

void* StackAllocator::DefaultStackAllocationFunction(size_t nSize, size_t* pSizeResult, void*) {
    void* p = gpQeGeneralAllocator ? gpQeGeneralAllocator->Malloc(nSize, 0) : nullptr;
    if (pSizeResult) *pSizeResult = p ? nSize : 0;
    return p;
}

void StackAllocator::DefaultStackFreeFunction(void* pMemory, void*) {
    if (gpQeGeneralAllocator) gpQeGeneralAllocator->Free(pMemory);
}

StackAllocator::StackAllocator(void* pData, size_t nInitialSize, CoreAllocationFunction pAllocationFunction,
                               CoreFreeFunction pFreeFunction, void* pContext) {
    if (nInitialSize != kNoInit) Init(pData, nInitialSize, pAllocationFunction, pFreeFunction, pContext);
}

StackAllocator::~StackAllocator() { Shutdown(); }

uint8_t* StackAllocator::FirstObject(Block* pBlock) { return AlignUp(reinterpret_cast<uint8_t*>(pBlock) + sizeof(Block)); }

bool StackAllocator::BlockHolds(Block* pBlock, const void* pAddress) {
    auto* a = static_cast<const uint8_t*>(pAddress);
    return a >= FirstObject(pBlock) && a <= pBlock->mpEnd;
}

bool StackAllocator::Init(void* pData, size_t nInitialSize, CoreAllocationFunction pAllocationFunction,
                          CoreFreeFunction pFreeFunction, void* pContext) {
    if (mpCurrentBlock) return true;
    if (pAllocationFunction) mpCoreAllocationFunction = pAllocationFunction;
    if (pFreeFunction) mpCoreFreeFunction = pFreeFunction;
    mpCoreFunctionContext = pContext;
    ZT_ASSERT(nInitialSize || !pData);
    ZT_ASSERT((nInitialSize == 0) || (nInitialSize >= sizeof(Block)));
    if (pData && nInitialSize < sizeof(Block) + kAlign) return false;  // no room for even the header
    size_t size = nInitialSize ? nInitialSize : mnDefaultBlockSize;
    size = std::max(size, sizeof(Block) + kAlign);
    uint8_t* memory = static_cast<uint8_t*>(pData);
    if (!memory) {
        size_t obtained = 0;
        memory = static_cast<uint8_t*>(mpCoreAllocationFunction(size, &obtained, mpCoreFunctionContext));
        if (!memory) return false;
        if (obtained > size) size = obtained;
    }
    auto* block = reinterpret_cast<Block*>(memory);
    block->mpPrevBlock = nullptr;
    block->mpEnd = memory + size;
    mpCurrentBlock = block;
    mpCurrentBlockEnd = block->mpEnd;
    mpCurrentObjectBegin = mpCurrentObjectEnd = FirstObject(block);
    mpCallerBlock = pData ? block : nullptr;
    return true;
}

bool StackAllocator::AddBlock(size_t nRequest) {
    ZT_ASSERT(mpCoreAllocationFunction);
    if (!mpCoreAllocationFunction) return false;
    size_t building = size_t(mpCurrentObjectEnd - mpCurrentObjectBegin);
    size_t size = std::max<size_t>(0x2000, building + nRequest + building / 4 + 0x1008);
    size_t obtained = 0;
    auto* memory = static_cast<uint8_t*>(mpCoreAllocationFunction(size, &obtained, mpCoreFunctionContext));
    if (!memory) return false;
    if (obtained > size) size = obtained;
    auto* block = reinterpret_cast<Block*>(memory);
    block->mpPrevBlock = mpCurrentBlock;
    block->mpEnd = memory + size;
    uint8_t* first = FirstObject(block);
    // An object still being built moves with the stack into the new block.
    if (building) std::memcpy(first, mpCurrentObjectBegin, building);
    mpCurrentBlock = block;
    mpCurrentBlockEnd = block->mpEnd;
    mpCurrentObjectBegin = first;
    mpCurrentObjectEnd = first + building;
    return true;
}

void* StackAllocator::Malloc(size_t nSize, bool bBoundsCheck) {
    size_t rounded = RoundUp(nSize);
    if (bBoundsCheck) {
        bool room = mpCurrentBlock && size_t(mpCurrentBlockEnd - mpCurrentObjectEnd) >= rounded;
        if (!room && !AddBlock(rounded)) return nullptr;
    }
    uint8_t* p = mpCurrentObjectBegin;
    mpCurrentObjectBegin += rounded;
    mpCurrentObjectEnd += rounded;
    return p;
}

void StackAllocator::DropBookmarksFrom(const void* pAddress, const Block* pBlock) {
    // A bookmark lives in the stack itself; once its memory is cut away it must not be popped.
    auto* from = static_cast<const uint8_t*>(pAddress);
    while (mpTopBookmark) {
        auto* at = reinterpret_cast<const uint8_t*>(mpTopBookmark);
        bool inBlock = at >= reinterpret_cast<const uint8_t*>(pBlock) && at < pBlock->mpEnd;
        if (!inBlock || at < from) break;
        mpTopBookmark = mpTopBookmark->mpPrevBookmark;
    }
}

void StackAllocator::GiveBack(Block* pBlock) {
    if (pBlock != mpCallerBlock && mpCoreFreeFunction) mpCoreFreeFunction(pBlock, mpCoreFunctionContext);
}

void StackAllocator::FreeObjects(const void* pAddress) {
    auto* a = static_cast<const uint8_t*>(pAddress);
    if (mpCurrentBlock && a > reinterpret_cast<const uint8_t*>(mpCurrentBlock) && a < mpCurrentBlockEnd) {
        DropBookmarksFrom(a, mpCurrentBlock);
        mpCurrentObjectBegin = mpCurrentObjectEnd = const_cast<uint8_t*>(a);
        return;
    }
    FreeObjectsEx(pAddress);
}

void StackAllocator::FreeObjectsEx(const void* pAddress) {
    if (!pAddress) {
        while (mpCurrentBlock) {
            Block* previous = mpCurrentBlock->mpPrevBlock;
            GiveBack(mpCurrentBlock);
            mpCurrentBlock = previous;
        }
        mpCurrentBlockEnd = mpCurrentObjectBegin = mpCurrentObjectEnd = nullptr;
        mpTopBookmark = nullptr;
        mpCallerBlock = nullptr;
        return;
    }
    ZT_ASSERT(!pAddress || GetBlockForAddress(pAddress));
    if (!GetBlockForAddress(pAddress)) return;  // not ours: leave the stack as it is
    while (!BlockHolds(mpCurrentBlock, pAddress)) {
        Block* previous = mpCurrentBlock->mpPrevBlock;
        DropBookmarksFrom(mpCurrentBlock, mpCurrentBlock);
        GiveBack(mpCurrentBlock);
        mpCurrentBlock = previous;
    }
    DropBookmarksFrom(pAddress, mpCurrentBlock);
    mpCurrentBlockEnd = mpCurrentBlock->mpEnd;
    mpCurrentObjectBegin = mpCurrentObjectEnd = static_cast<uint8_t*>(const_cast<void*>(pAddress));
}

void StackAllocator::Shutdown() { FreeObjectsEx(nullptr); }

StackAllocator::Block* StackAllocator::GetBlockForAddress(const void* pAddress) const {
    for (Block* block = mpCurrentBlock; block; block = block->mpPrevBlock)
        if (BlockHolds(block, pAddress)) return block;
    return nullptr;
}

bool StackAllocator::PushBookmark() {
    uint8_t* begin = mpCurrentObjectBegin;
    uint8_t* end = mpCurrentObjectEnd;
    auto* bookmark = static_cast<Bookmark*>(Malloc(sizeof(Bookmark), true));
    if (!bookmark) return false;
    bookmark->mpPrevBookmark = mpTopBookmark;
    bookmark->mpCurrentObjectBegin = begin;
    bookmark->mpCurrentObjectEnd = end;
    mpTopBookmark = bookmark;
    return true;
}

void StackAllocator::PopBookmark() {
    Bookmark* top = mpTopBookmark;
    if (!top) return;
    mpTopBookmark = top->mpPrevBookmark;
    uint8_t* begin = top->mpCurrentObjectBegin;
    if (begin) FreeObjects(begin);
}

}  // namespace Qe::Allocator
