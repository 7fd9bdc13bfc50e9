#include "challenge/ActivityStateManager.h"

#include <algorithm>
#include <cstring>

#include "TwMalloc/ICoreAllocator.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"

namespace ChallengeRuntime {

namespace {

constexpr char kBlockTag[] = "cActivityStateManager::ActivityStateBlock";

Qe::Allocator::ICoreAllocator* BlockAllocator() {
    dizov::XAllocator* categories = dizov::XAllocator::Get();
    Qe::Allocator::ICoreAllocator* a = categories ? categories->GetCoreAllocator(dizov::kMemCategory_Challenge) : nullptr;
    return a ? a : Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
}

uint8_t* DataOf(tActivityStateBlockHeader* block) { return reinterpret_cast<uint8_t*>(block) + sizeof *block; }

}  // namespace

uint32_t cActivityStateManager::BlockBytesFor(uint32_t size) {
    return uint32_t((uint64_t(size) + 31) & ~uint64_t(15));
}

cActivityStateManager::~cActivityStateManager() {
    for (uint32_t i = 0; i < mCount; ++i) BlockAllocator()->Free(mEntries[i].block);
    mCount = 0;
}

cActivityStateManager::Entry* cActivityStateManager::Find(uint64_t key) {
    Entry* end = mEntries.data() + mCount;
    Entry* it = std::lower_bound(mEntries.data(), end, key, [](const Entry& e, uint64_t k) { return e.key < k; });
    return it != end && it->key == key ? it : nullptr;
}

void* cActivityStateManager::AllocActivityStateBlock(uint64_t key, uint32_t size, bool clear) {
    if (Entry* e = Find(key)) {
        if (e->block->Size >= size) {
            e->block->Size = size;
            return DataOf(e->block);
        }
        ClearActivityStateBlock(key);
    }
    if (mCount == kMaxActivityStateBlocks) {
        OSReport("cActivityStateManager: no room for the block of %016llX\n", static_cast<unsigned long long>(key));
        return nullptr;
    }
    const uint32_t bytes = BlockBytesFor(size);
    if (bytes < size) return nullptr;  // wrapped: no such block
    auto* block = static_cast<tActivityStateBlockHeader*>(BlockAllocator()->Alloc(bytes, kBlockTag, 0, 16));
    if (!block) return nullptr;
    if (clear) std::memset(block, 0, bytes);
    block->Key = key;
    block->Size = size;
    block->Pad = 0;
    Entry* end = mEntries.data() + mCount;
    Entry* at = std::lower_bound(mEntries.data(), end, key, [](const Entry& e, uint64_t k) { return e.key < k; });
    std::move_backward(at, end, end + 1);
    *at = Entry{key, block};
    ++mCount;
    return DataOf(block);
}

void* cActivityStateManager::GetActivityStateBlock(uint64_t key, uint32_t* size) {
    Entry* e = Find(key);
    if (size) *size = e ? e->block->Size : 0;
    return e ? DataOf(e->block) : nullptr;
}

void cActivityStateManager::ClearActivityStateBlock(uint64_t key) {
    Entry* e = Find(key);
    if (!e) return;
    BlockAllocator()->Free(e->block);
    std::move(e + 1, mEntries.data() + mCount, e);
    --mCount;
}

}  // namespace ChallengeRuntime
