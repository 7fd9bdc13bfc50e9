#pragma once
// A bump allocator over a chain of blocks. Objects are never freed one by one: the stack is cut
// back to an address (everything allocated after it goes) or to a bookmark.

#include <cstddef>
#include <cstdint>

namespace Qe::Allocator {

class GeneralAllocator;
// The library-wide general allocator behind the default block functions. Nothing in the program
// sets it, so users of the stack allocator supply their own block functions.
extern GeneralAllocator* gpQeGeneralAllocator;

class StackAllocator {
public:
    // Obtains a block of at least `nSize` bytes; may report a larger size through `pSizeResult`.
    using CoreAllocationFunction = void* (*)(size_t nSize, size_t* pSizeResult, void* pContext);
    using CoreFreeFunction = void (*)(void* pMemory, void* pContext);

    struct Block {
        Block* mpPrevBlock;
        uint8_t* mpEnd;  // end of the block; the data follows this header
    };
    struct Bookmark {
        Bookmark* mpPrevBookmark;
        uint8_t* mpCurrentObjectBegin;
        uint8_t* mpCurrentObjectEnd;
    };

    static constexpr size_t kNoInit = 0xFFFFFFFF;  // an initial size that leaves Init to the caller

    StackAllocator() = default;
    StackAllocator(void* pData, size_t nInitialSize, CoreAllocationFunction pAllocationFunction = nullptr,
                   CoreFreeFunction pFreeFunction = nullptr, void* pContext = nullptr);
    ~StackAllocator();
    StackAllocator(const StackAllocator&) = delete;
    StackAllocator& operator=(const StackAllocator&) = delete;

    // Only while no block exists. Null functions keep the current ones. A size of 0 means the
    // default block size; without memory the first block is obtained. False when it could not be.
    bool Init(void* pData, size_t nInitialSize, CoreAllocationFunction pAllocationFunction = nullptr,
              CoreFreeFunction pFreeFunction = nullptr, void* pContext = nullptr);
    // Rounded up to 8 bytes. With the bounds check a new block is started when this one lacks
    // room (null when that fails); without it the caller guarantees the room.
    void* Malloc(size_t nSize, bool bBoundsCheck = true);
    void FreeObjects(const void* pAddress);    // everything allocated at or after the address goes
    void FreeObjectsEx(const void* pAddress);  // the same across blocks; null gives back every block
    void Shutdown();
    Block* GetBlockForAddress(const void* pAddress) const;  // newest first; its data start to its end

    bool PushBookmark();  // remembers the current position; false when there was no room for it
    void PopBookmark();   // cuts the stack back to the newest bookmark and drops it

    const void* GetCurrentObjectBegin() const { return mpCurrentObjectBegin; }
    Block* GetCurrentBlock() const { return mpCurrentBlock; }

    static void* DefaultStackAllocationFunction(size_t nSize, size_t* pSizeResult, void* pContext);
    static void DefaultStackFreeFunction(void* pMemory, void* pContext);

private:
    static uint8_t* FirstObject(Block* pBlock);
    static bool BlockHolds(Block* pBlock, const void* pAddress);
    bool AddBlock(size_t nRequest);
    void DropBookmarksFrom(const void* pAddress, const Block* pBlock);
    void GiveBack(Block* pBlock);

    uint32_t mnDefaultBlockSize = 0x2000;
    Block* mpCurrentBlock = nullptr;
    uint8_t* mpCurrentBlockEnd = nullptr;
    uint8_t* mpCurrentObjectBegin = nullptr;  // the next allocation
    uint8_t* mpCurrentObjectEnd = nullptr;
    CoreAllocationFunction mpCoreAllocationFunction = &DefaultStackAllocationFunction;
    CoreFreeFunction mpCoreFreeFunction = &DefaultStackFreeFunction;
    void* mpCoreFunctionContext = nullptr;
    Bookmark* mpTopBookmark = nullptr;
    Block* mpCallerBlock = nullptr;  // the caller's own memory: never handed to the free function
};

}  // namespace Qe::Allocator
