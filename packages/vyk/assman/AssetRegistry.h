#pragma once
// The process-wide map from asset ids to processed assets. Readable from any thread (file-system
// callbacks, the decompression thread, the main thread) under its read-write lock.

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>

#include "assman/Asset.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/QestlAllocator.h"
#include "dizov/SingletonHolder.h"
#include "thread/RWMutex.h"

namespace assman {

// Memory of the asset tables: the asset manager's category.
inline constexpr uint32_t kAssetTableCategory = dizov::kMemCategory_AssMan.mCatId;

template <typename Value>
using tAssetMap = std::unordered_map<uint64_t, Value, cAssetIDHash, std::equal_to<uint64_t>,
                                     dizov::qestl_allocator<kAssetTableCategory, 0, std::pair<const uint64_t, Value>>>;

class cAssetRegistry {
public:
    cAssetRegistry() = default;
    virtual ~cAssetRegistry() = default;
    cAssetRegistry(const cAssetRegistry&) = delete;
    cAssetRegistry& operator=(const cAssetRegistry&) = delete;

    cAsset* GetAsset(cAssetID id);    // null when absent; read lock
    bool AddAsset(cAsset* asset);     // false when null or the id is taken (the first entry stays)
    bool RemAsset(cAsset* asset);     // only erases the entry when it is this very asset
    size_t Count();

private:
    tAssetMap<cAsset*> mAssetMap;          // mRegistryRWMutex
    Qe::Thread::RWMutex mRegistryRWMutex;
};

}  // namespace assman

template <> const char* dizov::SingletonHolder<assman::cAssetRegistry>::sName;
