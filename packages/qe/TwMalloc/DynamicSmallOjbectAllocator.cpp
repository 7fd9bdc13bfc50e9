#include "TwMalloc/DynamicSmallOjbectAllocator.h"

#include <cstddef>

#include "ztcore/ConsoleAddress.h"

namespace Qe::Allocator {

namespace {

using zt::core::FromConsoleAddress;
using zt::core::ToConsoleAddress;

using Page = DynamicSmallOjbectAllocator::Page;

// Request size rounded up to 16, divided by 16 -> the smallest class that holds it.
constexpr std::array<uint8_t, DynamicSmallOjbectAllocator::kMaxSize / 16 + 1> kBucketBlockIndexTable = [] {
    std::array<uint8_t, DynamicSmallOjbectAllocator::kMaxSize / 16 + 1> table{};
    int c = 0;
    for (uint32_t i = 0; i < table.size(); ++i) {
        while (DynamicSmallOjbectAllocator::kBucketBlockSize[c] < 16 * i) ++c;
        table[i] = uint8_t(c);
    }
    return table;
}();

Page* PageAt(uint32_t address) { return static_cast<Page*>(FromConsoleAddress(address)); }

uint32_t RoundUp16(uint32_t n) { return (n + 15) & ~15u; }

}  // namespace

void PageAllocator::Init(void* region, uint32_t size, uint32_t pageSize) {
    uintptr_t start = reinterpret_cast<uintptr_t>(region);
    uintptr_t first = (start + pageSize - 1) & ~uintptr_t(pageSize - 1);
    uintptr_t end = (start + size) & ~uintptr_t(pageSize - 1);
    mData = reinterpret_cast<uint8_t*>(first);
    mPageSize = pageSize;
    mNumPages = end > first ? uint32_t((end - first) / pageSize) : 0;
    mHeapSize = mNumPages * pageSize;
    mNumAlloc = 0;
    mFreePages = 0;
    // Linked from the last page down, so that the list runs in address order.
    for (uint32_t i = mNumPages; i-- > 0;) {
        auto* header = reinterpret_cast<tPageHeader*>(mData + size_t(i) * pageSize);
        header->pNext = mFreePages;
        header->checkValue = kCheckValue;
        mFreePages = ToConsoleAddress(header);
    }
}

void* PageAllocator::MallocPage() {
    if (mFreePages == 0) return nullptr;
    auto* header = static_cast<tPageHeader*>(FromConsoleAddress(mFreePages));
    mFreePages = header->pNext;
    ++mNumAlloc;
    return header;
}

void PageAllocator::FreePage(void* page) {
    auto* header = static_cast<tPageHeader*>(page);
    header->checkValue = kCheckValue;
    header->pNext = mFreePages;
    mFreePages = ToConsoleAddress(header);
    --mNumAlloc;
}

DynamicSmallOjbectAllocator::DynamicSmallOjbectAllocator() = default;

void DynamicSmallOjbectAllocator::Init(void* region, uint32_t size) {
    mHeapStart = static_cast<uint8_t*>(region);
    mHeapEnd = mHeapStart + size;
    mMemUsage = mHighWaterMemUsage = 0;
    mAllocator.Init(region, size, kPageSize);
}

int DynamicSmallOjbectAllocator::BucketOf(uint32_t size) {
    uint32_t rounded = RoundUp16(size);
    if (size > kMaxSize || rounded > kMaxSize) return -1;
    return kBucketBlockIndexTable[rounded / 16];
}

bool DynamicSmallOjbectAllocator::Contains(const void* block) const {
    auto* p = static_cast<const uint8_t*>(block);
    return p >= mHeapStart && p < mHeapEnd;
}

uint32_t DynamicSmallOjbectAllocator::GetBlockSize(const void* block) const {
    if (!Contains(block)) return 0;
    auto* page = reinterpret_cast<const Page*>(reinterpret_cast<uintptr_t>(block) & ~uintptr_t(kPageSize - 1));
    if (static_cast<const uint8_t*>(block) < reinterpret_cast<const uint8_t*>(page) + kPageHeaderSize) return 0;
    return page->BlockSize;
}

void DynamicSmallOjbectAllocator::Unlink(PageList& list, Page* page) {
    Page* prev = PageAt(page->Prev);
    Page* next = PageAt(page->Next);
    if (prev) prev->Next = page->Next;
    else list.mHead = next;
    if (next) next->Prev = page->Prev;
    else list.mTail = prev;
    page->Next = page->Prev = 0;
}

void DynamicSmallOjbectAllocator::PushFront(PageList& list, Page* page) {
    page->Prev = 0;
    page->Next = ToConsoleAddress(list.mHead);
    if (list.mHead) list.mHead->Prev = ToConsoleAddress(page);
    else list.mTail = page;
    list.mHead = page;
}

void DynamicSmallOjbectAllocator::PushBack(PageList& list, Page* page) {
    page->Next = 0;
    page->Prev = ToConsoleAddress(list.mTail);
    if (list.mTail) list.mTail->Next = ToConsoleAddress(page);
    else list.mHead = page;
    list.mTail = page;
}

void* DynamicSmallOjbectAllocator::Alloc(uint32_t size, uint32_t alignment, unsigned int, int32_t) {
    if (alignment > kMaxAlignment || size == 0) return nullptr;
    int c = BucketOf(size);
    if (c < 0) return nullptr;
    mMutex.Lock();
    PageList& list = mPageTable[c];
    void* block = nullptr;
    Page* page = list.mHead;
    if (page && page->FreeBlock) {
        block = FromConsoleAddress(page->FreeBlock);
        page->FreeBlock = *static_cast<uint32_t*>(block);
        ++page->NumBlocksAlloc;
        // Full pages go to the back, so that the front page always has room when any has.
        if (!page->FreeBlock && list.mTail != page) {
            Unlink(list, page);
            PushBack(list, page);
        }
    } else if ((page = static_cast<Page*>(mAllocator.MallocPage()))) {
        ++pagesForBucket[c];
        if (++mNumPages > mHighWaterPages) mHighWaterPages = mNumPages;
        uint32_t blockSize = kBucketBlockSize[c];
        uint32_t stride = RoundUp16(blockSize);
        auto* data = reinterpret_cast<uint8_t*>(page) + kPageHeaderSize;
        page->BlockSize = uint16_t(blockSize);
        page->NumBlocks = uint16_t((kPageSize - kPageHeaderSize) / stride);
        page->NumBlocksAlloc = 1;
        page->Pad = 0;
        page->DataPtr = ToConsoleAddress(data);
        page->FreeBlock = 0;
        for (uint32_t i = page->NumBlocks; i-- > 1;) {
            uint8_t* b = data + size_t(i) * stride;
            *reinterpret_cast<uint32_t*>(b) = page->FreeBlock;
            page->FreeBlock = ToConsoleAddress(b);
        }
        PushFront(list, page);
        block = data;
    }
    if (block) {
        mMemUsage += kBucketBlockSize[c];
        if (mMemUsage > mHighWaterMemUsage) mHighWaterMemUsage = mMemUsage;
    }
    mMutex.Unlock();
    return block;
}

bool DynamicSmallOjbectAllocator::Free(void* block) {
    if (!block || !Contains(block)) return false;
    uintptr_t address = reinterpret_cast<uintptr_t>(block);
    uintptr_t pageStart = ((address + kPageSize - 1) & ~uintptr_t(kPageSize - 1)) - kPageSize;
    auto* page = reinterpret_cast<Page*>(pageStart);
    // A page-aligned address rounds to itself and so lies past the page found.
    if (address < pageStart + kPageHeaderSize || address >= pageStart + kPageSize || !mAllocator.OwnsPage(page))
        return false;
    mMutex.Lock();
    int c = kBucketBlockIndexTable[page->BlockSize / 16];
    PageList& list = mPageTable[c];
    mMemUsage -= page->BlockSize;
    if (--page->NumBlocksAlloc == 0) {
        Unlink(list, page);
        mAllocator.FreePage(page);
        --pagesForBucket[c];
        --mNumPages;
    } else {
        *static_cast<uint32_t*>(block) = page->FreeBlock;
        page->FreeBlock = ToConsoleAddress(block);
        if (list.mHead != page) {
            Unlink(list, page);
            PushFront(list, page);
        }
    }
    mMutex.Unlock();
    return true;
}

}  // namespace Qe::Allocator
