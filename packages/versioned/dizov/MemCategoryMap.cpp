#include "dizov/MemCategoryMap.h"

namespace dizov {

namespace {

// Names are compared only by hash, so every name must hash apart and none to the empty key.
consteval bool CategoryHashesAreDistinct() {
    for (uint32_t i = 0; i < kCategorySetups.size(); ++i) {
        const uint32_t h = HashCategoryName(kCategorySetups[i].mName);
        if (h == zt::UInt32KeyHashTraits<uint32_t>::Slot::kEmptyKey) return false;
        for (uint32_t j = i + 1; j < kCategorySetups.size(); ++j)
            if (HashCategoryName(kCategorySetups[j].mName) == h) return false;
    }
    return true;
}
static_assert(CategoryHashesAreDistinct());
static_assert(kCategorySetups.size() < MemCategoryMap::kNumBuckets);

consteval bool HeapIdsArePositions() {
    for (uint32_t i = 0; i < kHeapSetups.size(); ++i)
        if (kHeapSetups[i].mID != i) return false;
    for (const tCategorySetup& c : kCategorySetups)
        if (c.mHeapID >= kHeapSetups.size()) return false;
    return true;
}
static_assert(HeapIdsArePositions());

}  // namespace

MemCategoryMap* MemCategoryMap::mThis = nullptr;

MemCategoryMap::MemCategoryMap() : mCategoryIDMap(mSlots.data(), kNumBuckets) {
    for (uint32_t i = 0; i < kCategorySetups.size(); ++i)
        mCategoryIDMap.Insert({HashCategoryName(kCategorySetups[i].mName), i});
}

MemCategoryMap& MemCategoryMap::Get() {
    static MemCategoryMap sMap;
    mThis = &sMap;
    return sMap;
}

const tHeapSetup* MemCategoryMap::GetNextHeapSetup() {
    return mNextHeapID < kHeapSetups.size() ? &kHeapSetups[mNextHeapID++] : nullptr;
}

const tCategorySetup* MemCategoryMap::GetNextCategorySetup() {
    return mNextCatID < kCategorySetups.size() ? &kCategorySetups[mNextCatID++] : nullptr;
}

uint32_t MemCategoryMap::GetMemCategoryIndex(const char* pName) const {
    auto& map = const_cast<Map&>(mCategoryIDMap);
    auto it = map.Find(HashCategoryName(pName));
    return it == map.End() ? kMemCategoryID_Default.mCatId : it->datum;
}

const tHeapSetup* GetNextHeapSetup() { return MemCategoryMap::Get().GetNextHeapSetup(); }
const tCategorySetup* GetNextCategorySetup() { return MemCategoryMap::Get().GetNextCategorySetup(); }
uint32_t GetMemCategoryIndex(const char* pName) { return MemCategoryMap::Get().GetMemCategoryIndex(pName); }
uint32_t GetDefaultHeapID() { return 3; }
uint32_t GetMem1HeapID() { return 3; }

}  // namespace dizov
