#pragma once
// Small blocks (up to 2048 bytes) served from 16 KiB pages of one region, in 21 size classes.
// A page's header serves all its blocks, and the page of a block is found from its address, so
// small blocks carry no header of their own. Page and free-block links are console addresses,
// which keeps the page header within its 32 bytes: the region must lie in console memory.

#include <array>
#include <cstdint>

#include "thread/Mutex.h"

namespace Qe::Allocator {

class PageAllocator {
public:
    static constexpr uint32_t kCheckValue = 0xDECAFBAD;  // marks a free page

    struct tPageHeader {
        uint32_t pNext;  // console address of the next free page, 0 at the end
        uint32_t checkValue;
    };

    // Takes whole pages of the region (its start rounded up to a page, its end down).
    void Init(void* region, uint32_t size, uint32_t pageSize);
    void* MallocPage();  // null when every page is in use
    void FreePage(void* page);
    uint32_t GetNumPages() const { return mNumPages; }
    uint32_t GetNumAlloc() const { return mNumAlloc; }
    bool OwnsPage(const void* page) const {
        auto* p = static_cast<const uint8_t*>(page);
        return p >= mData && p < mData + mHeapSize;
    }

private:
    uint8_t* mData = nullptr;
    uint32_t mHeapSize = 0;
    uint32_t mPageSize = 0;
    uint32_t mNumPages = 0;
    uint32_t mNumAlloc = 0;
    uint32_t mFreePages = 0;  // console address of the first free page
};

class DynamicSmallOjbectAllocator {
public:
    static constexpr int kNumBuckets = 21;
    static constexpr uint32_t kPageSize = 0x4000;
    static constexpr uint32_t kPageHeaderSize = 32;
    static constexpr uint32_t kMaxSize = 2048;
    static constexpr uint32_t kMaxAlignment = 16;
    static constexpr std::array<uint16_t, kNumBuckets> kBucketBlockSize = {
        32, 48, 64, 80, 96, 112, 128, 144, 192, 224, 272, 288, 320, 384, 512, 640, 800, 1024, 1216, 1920, 2048};

    struct Page {
        uint32_t Next;       // console addresses of the neighbours in the class list
        uint32_t Prev;
        uint32_t FreeBlock;  // first free block; free blocks link through their first word
        uint16_t BlockSize;
        uint16_t NumBlocks;
        uint16_t NumBlocksAlloc;
        uint16_t Pad;
        uint32_t DataPtr;    // first block: the page + kPageHeaderSize
    };
    static_assert(sizeof(Page) <= kPageHeaderSize);

    struct PageList {
        Page* mHead = nullptr;
        Page* mTail = nullptr;
    };

    DynamicSmallOjbectAllocator();
    virtual ~DynamicSmallOjbectAllocator() = default;
    DynamicSmallOjbectAllocator(const DynamicSmallOjbectAllocator&) = delete;
    DynamicSmallOjbectAllocator& operator=(const DynamicSmallOjbectAllocator&) = delete;

    void Init(void* region, uint32_t size);
    void* Alloc(uint32_t size, uint32_t alignment, unsigned int flags, int32_t category);  // null when it cannot serve
    bool Free(void* block);              // false for a block that is not one of ours
    bool Contains(const void* block) const;
    uint32_t GetBlockSize(const void* block) const;  // its size class's block size; 0 when not ours

    static int BucketOf(uint32_t size);  // the class of a request, or -1 when too large
    uint32_t GetNumPages() const { return mNumPages; }
    uint32_t GetHighWaterPages() const { return mHighWaterPages; }
    uint32_t GetMemUsage() const { return mMemUsage; }
    uint32_t GetHighWaterMemUsage() const { return mHighWaterMemUsage; }
    int GetPagesForBucket(int bucket) const { return pagesForBucket[bucket]; }

private:
    void Unlink(PageList& list, Page* page);
    void PushFront(PageList& list, Page* page);
    void PushBack(PageList& list, Page* page);

    std::array<PageList, kNumBuckets> mPageTable;
    Qe::Thread::Mutex mMutex;
    PageAllocator mAllocator;  // mMutex, as is everything below
    uint8_t* mHeapStart = nullptr;
    uint8_t* mHeapEnd = nullptr;
    std::array<int, kNumBuckets> pagesForBucket{};
    uint32_t mNumPages = 0;
    uint32_t mHighWaterPages = 0;
    uint32_t mHighWaterMemUsage = 0;
    uint32_t mMemUsage = 0;
};

}  // namespace Qe::Allocator
