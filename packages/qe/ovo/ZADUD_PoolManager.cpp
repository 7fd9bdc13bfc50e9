#include "ovo/ZADUD_PoolManager.h"

#include <cstring>

#include "ovo/OvoHost.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/OvoValue.h"
#include "ovo/StringPool.h"
#include "platform/os/Host.h"
#include "ztcore/ConsoleAddress.h"

ZADUD_PoolManager* gpNonGCPoolManager = nullptr;
OvoValueGC_PoolManager* gpGCPoolManager = nullptr;

namespace {

// Pool and outside blocks are checked to lie in console memory when they arrive from the host,
// so links inside them convert by plain arithmetic.
uint8_t* Base() {
    static uint8_t* const base = platform::os::MemoryBase();
    return base;
}
uint32_t ToConsoleAddress(const void* p) { return p ? uint32_t(static_cast<const uint8_t*>(p) - Base()) : 0; }
void* FromConsoleAddress(uint32_t a) { return a ? Base() + a : nullptr; }

constexpr uint32_t AlignUp(uint32_t n, uint32_t a) { return (n + a - 1) & ~(a - 1); }

uint32_t LoadWord(const void* block, uint32_t offset) {
    uint32_t w;
    std::memcpy(&w, static_cast<const uint8_t*>(block) + offset, sizeof w);
    return w;
}

void StoreWord(void* block, uint32_t offset, uint32_t w) {
    std::memcpy(static_cast<uint8_t*>(block) + offset, &w, sizeof w);
}

// Header of a tracked outside block: links as console addresses of other headers.
struct tOutside {
    uint32_t mNext;
    uint32_t mPrev;
};
static_assert(sizeof(tOutside) == ZADUD_PoolManager::kOutsideHeaderSize);

tOutside* Header(uint32_t address) { return static_cast<tOutside*>(FromConsoleAddress(address)); }

}  // namespace

bool _ZADUD_MemPool::PtrIsInThisPool(const void* p) {
    auto* b = static_cast<const uint8_t*>(p);
    return b >= Start() && b < Start() + Used();
}

void* ZADUD_PoolManager::operator new(size_t size) noexcept { return OvoHostAllocPerm(uint32_t(size)); }

void ZADUD_PoolManager::operator delete(void* memory, size_t size) noexcept { OvoHostFree(memory, uint32_t(size)); }

ZADUD_PoolManager::ZADUD_PoolManager(uint32_t firstPoolSize, uint32_t overflowPoolSize, uint32_t minimumSize,
                                     uint32_t maximumSize, uint32_t nextOffset, bool storeFreeBlockSize,
                                     uint32_t sizeOffset, bool trackOutside)
    : mpaFirstFreeBySize(nullptr),
      mpFirstPool(nullptr),
      mnOverflowPoolSize(overflowPoolSize),
      mnMaxSizeAllocation(maximumSize & ~3u),
      mnOffsetToStoreNext(nextOffset),
      mnOffsetToStoreSize(sizeOffset),
      mnMinimumAllocationSize(minimumSize),
      mbStoreFreeBlockSize(storeFreeBlockSize),
      mbTrackOutsideAllocations(trackOutside),
      mpFirstOutSideAllocation(0),
      mnItemsAllocated(0),
      mnItemsFreed(0) {
    // A free block must hold its link (and its size when stored).
    if (mnMinimumAllocationSize < nextOffset + 4) mnMinimumAllocationSize = nextOffset + 4;
    if (storeFreeBlockSize && mnMinimumAllocationSize < sizeOffset + 4) mnMinimumAllocationSize = sizeOffset + 4;
    mnMinimumAllocationSize = AlignUp(mnMinimumAllocationSize, 4);
    const uint32_t heads = mnMaxSizeAllocation / 4 + 1;
    mpaFirstFreeBySize = static_cast<uint32_t*>(OvoHostAllocPerm(heads * 4));
    if (!mpaFirstFreeBySize) return;
    std::memset(mpaFirstFreeBySize, 0, heads * 4);
    if (firstPoolSize) mpFirstPool = SetupPool(firstPoolSize);
}

ZADUD_PoolManager::~ZADUD_PoolManager() {
    while (mpFirstOutSideAllocation) {
        tOutside* h = Header(mpFirstOutSideAllocation);
        mpFirstOutSideAllocation = h->mNext;
        OvoHostFree(h, 0);  // the size is not kept; a sized host free accepts 0
    }
    while (mpFirstPool) {
        _ZADUD_MemPool* next = mpFirstPool->mpNextPool;
        OvoHostFree(mpFirstPool, mpFirstPool->mnHostSize);
        mpFirstPool = next;
    }
    if (mpaFirstFreeBySize) OvoHostFree(mpaFirstFreeBySize, (mnMaxSizeAllocation / 4 + 1) * 4);
}

uint32_t ZADUD_PoolManager::ToNextValidSize(uint32_t size) const {
    uint32_t s = AlignUp(size, 4);
    return s < mnMinimumAllocationSize ? mnMinimumAllocationSize : s;
}

_ZADUD_MemPool* ZADUD_PoolManager::SetupPool(uint32_t hostSize) {
    if (hostSize <= _ZADUD_MemPool::HeaderSize()) return nullptr;
    auto* pool = static_cast<_ZADUD_MemPool*>(OvoHostAllocPerm(hostSize));
    if (!pool) return nullptr;
    if (!zt::core::IsInConsoleMemory(pool, hostSize)) {  // a host that hands out other memory is refused
        OvoHostFree(pool, hostSize);
        return nullptr;
    }
    pool->mpNextPool = nullptr;
    pool->mnHostSize = hostSize;
    pool->mnPoolSize = hostSize - _ZADUD_MemPool::HeaderSize();
    pool->mnPoolFree = pool->mnPoolSize;
    return pool;
}

void* ZADUD_PoolManager::ConsumeBytes(_ZADUD_MemPool* pool, uint32_t size) {
    const uint32_t offset = AlignUp(pool->Used(), kCarveAlignment);
    if (offset > pool->mnPoolSize || pool->mnPoolSize - offset < size) return nullptr;
    pool->mnPoolFree = pool->mnPoolSize - (offset + size);
    return pool->Start() + offset;
}

void* ZADUD_PoolManager::ConsumeFreeBlockBySize(uint32_t size) {
    uint32_t& head = mpaFirstFreeBySize[size / 4];
    if (!head) return nullptr;
    void* block = FromConsoleAddress(head);
    head = LoadWord(block, mnOffsetToStoreNext);
    --mnItemsFreed;
    return block;
}

void ZADUD_PoolManager::AddFreeBlockBySize(void* block, uint32_t size) {
    uint32_t& head = mpaFirstFreeBySize[size / 4];
    StoreWord(block, mnOffsetToStoreNext, head);
    if (mbStoreFreeBlockSize) StoreWord(block, mnOffsetToStoreSize, size & 0x7FFFFFFFu);
    head = ToConsoleAddress(block);
    ++mnItemsFreed;
}

void* ZADUD_PoolManager::Allocate(uint32_t size) {
    if (!IsValid()) return nullptr;
    const uint32_t s = ToNextValidSize(size);
    void* block = nullptr;
    if (s > mnMaxSizeAllocation) {
        if (!mbTrackOutsideAllocations) {
            block = OvoHostAllocPerm(size);
        } else if (auto* h = static_cast<tOutside*>(OvoHostAlloc(size + kOutsideHeaderSize))) {
            if (!zt::core::IsInConsoleMemory(h, size + kOutsideHeaderSize)) {
                OvoHostFree(h, size + kOutsideHeaderSize);
                return nullptr;
            }
            h->mPrev = 0;
            h->mNext = mpFirstOutSideAllocation;
            const uint32_t address = ToConsoleAddress(h);
            if (h->mNext) Header(h->mNext)->mPrev = address;
            mpFirstOutSideAllocation = address;
            block = h + 1;
        }
    } else if (!(block = ConsumeFreeBlockBySize(s))) {
        for (_ZADUD_MemPool* pool = mpFirstPool; pool && !block; pool = pool->mpNextPool) block = ConsumeBytes(pool, s);
        if (!block) {
            uint32_t poolSize = mnOverflowPoolSize;
            if (poolSize < s + _ZADUD_MemPool::HeaderSize()) poolSize = s + _ZADUD_MemPool::HeaderSize();
            _ZADUD_MemPool* pool = SetupPool(poolSize);
            if (!pool) return nullptr;
            pool->mpNextPool = mpFirstPool;
            mpFirstPool = pool;
            block = ConsumeBytes(pool, s);
        }
    }
    if (block) ++mnItemsAllocated, ++mnAllocations;
    return block;
}

int ZADUD_PoolManager::Deallocate(void* memory, uint32_t size) {
    if (!memory) return 0;
    const uint32_t s = ToNextValidSize(size);
    --mnItemsAllocated;
    if (s <= mnMaxSizeAllocation) {
        AddFreeBlockBySize(memory, s);
        return 1;
    }
    if (!mbTrackOutsideAllocations) {
        OvoHostFree(memory, size);
        return 0;
    }
    tOutside* h = static_cast<tOutside*>(memory) - 1;
    if (h->mPrev) {
        Header(h->mPrev)->mNext = h->mNext;
    } else {
        mpFirstOutSideAllocation = h->mNext;
    }
    if (h->mNext) Header(h->mNext)->mPrev = h->mPrev;
    OvoHostFree(h, size + kOutsideHeaderSize);
    return 0;
}

void* ZADUD_PoolManager::GetFirstOutsideAllocation() const {
    return mpFirstOutSideAllocation ? Header(mpFirstOutSideAllocation) + 1 : nullptr;
}

void* ZADUD_PoolManager::GetNextOutsideAllocation(const void* block) const {
    const tOutside* h = static_cast<const tOutside*>(block) - 1;
    return h->mNext ? Header(h->mNext) + 1 : nullptr;
}

// --- collected values -------------------------------------------------------------------------

uint32_t OvoValueGC_PoolManager::sMinSize = 16;
uint32_t OvoValueGC_PoolManager::sMaxSize = 16;

void OvoValueGC_PoolManager::StaticInitialize() {
    uint32_t lo = 0, hi = 0;
    for (int kind = 1; kind < OvoVFT_NumVFTs; ++kind) {
        const uint32_t size = OvoValueSizesByVType[kind];
        if (!size) continue;
        if (!lo || size < lo) lo = size;
        if (size > hi) hi = size;
    }
    sMinSize = lo;
    sMaxSize = hi;
}

OvoValueGC_PoolManager::OvoValueGC_PoolManager(uint32_t firstPoolSize, uint32_t overflowPoolSize)
    : ZADUD_PoolManager(firstPoolSize, overflowPoolSize, sMinSize, sMaxSize, 0, true, OvoValue::kFlagWordOffset,
                        true) {}

void* OvoValueGC_PoolManager::AllocateOvoValueGC(uint32_t size) {
    void* block = Allocate(size);
    if (block) StoreWord(block, OvoValue::kFlagWordOffset, OvoValue::kAllocatedBit);
    return block;
}

void OvoValueGC_PoolManager::DeallocateOvoValueGC(void* value, uint32_t size) {
    if (!value) return;
    // An outside block keeps no size word: clear the allocated bit so a stale pointer reads free.
    StoreWord(value, OvoValue::kFlagWordOffset, 0);
    Deallocate(value, size);
}

OvoValue* OvoValueGC_PoolManager::FindInPools(_ZADUD_MemPool* pool, uint32_t offset) const {
    for (; pool; pool = pool->mpNextPool, offset = 0) {
        while (offset < pool->Used()) {
            uint8_t* block = pool->Start() + offset;
            const uint32_t word = LoadWord(block, OvoValue::kFlagWordOffset);
            if (word & OvoValue::kAllocatedBit) return reinterpret_cast<OvoValue*>(block);
            if (!word) break;  // never a real block size: stop rather than loop
            offset = AlignUp(offset + word, kCarveAlignment);
        }
    }
    return nullptr;
}

OvoValue* OvoValueGC_PoolManager::GetFirstOvoValue() const {
    if (OvoValue* v = FindInPools(GetFirstPool(), 0)) return v;
    return static_cast<OvoValue*>(GetFirstOutsideAllocation());
}

OvoValue* OvoValueGC_PoolManager::GetNextOvoValue(const OvoValue* value) const {
    for (_ZADUD_MemPool* pool = GetFirstPool(); pool; pool = pool->mpNextPool) {
        if (!pool->PtrIsInThisPool(value)) continue;
        const uint32_t size = ToNextValidSize(OvoGetSizeOfOvoValue(value));
        const auto offset = uint32_t(reinterpret_cast<const uint8_t*>(value) - pool->Start());
        if (OvoValue* v = FindInPools(pool, AlignUp(offset + size, kCarveAlignment))) return v;
        return static_cast<OvoValue*>(GetFirstOutsideAllocation());
    }
    return static_cast<OvoValue*>(GetNextOutsideAllocation(value));
}

OvoValue** OvoValueGC_PoolManager::GetAllAllocatedOvoValues(int32_t* count) const {
    *count = 0;
    const int32_t capacity = GetItemsAllocated();
    if (capacity <= 0) return nullptr;
    auto** values = static_cast<OvoValue**>(OvoHostAlloc(uint32_t(capacity) * sizeof(OvoValue*)));
    if (!values) return nullptr;
    int32_t n = 0;
    for (OvoValue* v = GetFirstOvoValue(); v && n < capacity; v = GetNextOvoValue(v)) values[n++] = v;
    *count = n;
    return values;
}

void OvoValueGC_PoolManager::ReleaseAllocatedOvoValuesArray(OvoValue** values, int32_t count) {
    OvoHostFree(values, uint32_t(count < 0 ? 0 : count) * sizeof(OvoValue*));
}

// --- the two managers -------------------------------------------------------------------------

bool OvoAllocatorInitialize(uint32_t gcInitial, uint32_t gcOverflow, uint32_t nonGcInitial, uint32_t nonGcOverflow) {
    OvoAllocatorShutdown();
    OvoValueGC_PoolManager::StaticInitialize();
    gpNonGCPoolManager = new ZADUD_PoolManager(nonGcInitial, nonGcOverflow, 4, 256, 0, false, 0, true);
    gpGCPoolManager = new OvoValueGC_PoolManager(gcInitial, gcOverflow);
    if (gpNonGCPoolManager && gpNonGCPoolManager->IsValid() && gpGCPoolManager && gpGCPoolManager->IsValid()) return true;
    OvoAllocatorShutdown();
    return false;
}

void OvoAllocatorShutdown() {
    // Free lists left over would point into pools that are about to go.
    OvoInteger::ClearPool();
    OvoFloat::ClearPool();
    StringPool::ClearTemporaryPool();
    delete gpGCPoolManager;
    gpGCPoolManager = nullptr;
    delete gpNonGCPoolManager;
    gpNonGCPoolManager = nullptr;
}

void* OvoNonGCAllocSaveSize(uint32_t size) {
    if (!gpNonGCPoolManager) return nullptr;
    auto* block = static_cast<uint32_t*>(gpNonGCPoolManager->Allocate(size + 4));
    if (!block) return nullptr;
    *block = size;
    return block + 1;
}

void OvoNonGCFreeSavedSize(void* memory) {
    if (!memory || !gpNonGCPoolManager) return;
    uint32_t* block = static_cast<uint32_t*>(memory) - 1;
    gpNonGCPoolManager->Deallocate(block, *block + 4);
}
