#pragma once
// The base of the game's asset manager: the asset infos (what memory an asset needs, counted by
// the requests that know it) and the loaded assets (counted by their holders), and the turning of
// raw bytes into a processed asset and back through the derived manager.
//
// The two tables have a mutex each and no operation holds both. ProcessAsset and UnprocessAsset
// run with the loaded-asset mutex held: a derived manager must not call the loaded-asset
// operations of the same manager from them.

#include <cstdint>

#include "assman/Asset.h"
#include "assman/AssetRegistry.h"
#include "thread/Mutex.h"
#include "ztcore/Resource.h"

namespace zt {
class IResourceAllocator;
}
namespace zt::core::arena {
struct Arena;
}

namespace assman {

class cAssetManager {
public:
    struct cLoadedAssetInfo {
        cAssetInfo mAssetInfo;
        int32_t mRefCount;
    };
    struct cLoadedAsset {
        cAsset* mAsset;
        int32_t mRefCount;
    };

    cAssetManager() = default;
    virtual ~cAssetManager() = default;  // the assets themselves are not freed
    cAssetManager(const cAssetManager&) = delete;
    cAssetManager& operator=(const cAssetManager&) = delete;

    // The new asset for the bytes in `resource`; null refuses them (the resource is then freed).
    virtual cAsset* ProcessAsset(cAssetID id, cAssetType type, const zt::Resource& resource) = 0;
    // The memory the asset was made from, which the caller frees.
    virtual zt::Resource UnprocessAsset(cAsset* asset) = 0;
    virtual void GarbageCollectAsset(cAssetID) {}
    // Inflates one Coilpack stream into block 0, then block 1. An empty resource when memory is
    // short, or the stream is malformed or ends before both blocks are full.
    virtual zt::Resource CreateCompressedAssetData(const cAssetInfo& info, const void* data, uint32_t size,
                                                   zt::IResourceAllocator* allocator);
    virtual void RegistryAddAsset(cAsset*) {}
    virtual void RegistryRemAsset(cAsset*) {}
    virtual void DeferArenaRelease(zt::core::arena::Arena*) {}

    // Asset infos. The stored info's address stays valid while its entry lives, whatever else
    // is inserted or erased.
    const cAssetInfo* AddAssetInfo(cAssetID id, const cAssetInfo& info);  // {info, 1}, or one more reference
    const cAssetInfo* AddAssetInfoRef(cAssetID id);                      // null (nothing counted) when unknown
    void RemoveAssetInfoRef(cAssetID id);                                 // erased at zero; unknown ids: nothing
    const cAssetInfo* GetAssetInfo(cAssetID id);
    int32_t GetAssetInfoRefCount(cAssetID id);                           // 0 when unknown

    // Loaded assets.
    cAsset* GetAsset(cAssetID id);
    cAsset* UpLoadedCount(cAssetID id);   // one more holder, or null when not loaded
    void DownLoadedCount(cAssetID id);    // one fewer; at zero unprocessed, freed and erased
    void RemAsset(cAssetID id) { DownLoadedCount(id); }
    int32_t GetLoadedCount(cAssetID id);  // 0 when not loaded

    // The three ways in. Each returns the asset (an already loaded one gets one more holder) or
    // null when memory is short, the data is bad or ProcessAsset refuses it; nothing is inserted
    // then. `data` holds at least info.AssetSize() bytes.
    cAsset* AddAsset(cAssetID id, const cAssetInfo& info, const void* data, zt::IResourceAllocator* allocator);
    // Takes the resource in every case; it goes back to `owner` (null: the default resource
    // allocator) when it is not kept.
    cAsset* AddAsset(cAssetID id, const cAssetInfo& info, const zt::Resource& resource,
                     zt::IResourceAllocator* owner = nullptr);
    cAsset* AddCompressedAsset(cAssetID id, const cAssetInfo& info, const void* data, uint32_t size,
                               zt::IResourceAllocator* allocator);

    // A resource for the info's descriptor holding a copy of block 0's bytes, then block 1's.
    // Empty when memory is short.
    zt::Resource CreateAssetData(const cAssetInfo& info, const void* data, zt::IResourceAllocator* allocator);

    // Every block the descriptor sizes is there.
    static bool Holds(const zt::Resource& resource, const zt::ResourceDescriptor& descriptor);
    // All the info's blocks from the allocator (null: the default resource allocator), or none.
    static zt::Resource Allocate(const cAssetInfo& info, zt::IResourceAllocator* allocator);

    void* mBuffer = nullptr;  // unused here

private:
    template <typename MakeResource>
    cAsset* Add(cAssetID id, const cAssetInfo& info, zt::IResourceAllocator* allocator, MakeResource make);

    tAssetMap<cLoadedAssetInfo> mAssetInfoMap;  // mAssetInfoMutex; nodes never move
    tAssetMap<cLoadedAsset> mLoadedAssetMap;    // mLoadedAssetMapMutex
    Qe::Thread::Mutex mAssetInfoMutex;
    Qe::Thread::Mutex mLoadedAssetMapMutex;
};

}  // namespace assman
