#pragma once
// The small records every asset request passes: a processed asset, and what memory an asset
// needs.

#include <cstdint>

#include "assman/AssetID.h"
#include "assman/AssetType.h"
#include "ztcore/Resource.h"

namespace assman {

enum eAssetMemory : int32_t { kAssetMemory_Heap = 0, kAssetMemory_Physical = 1 };

class cAsset {
public:
    cAsset(cAssetID id, cAssetType type, void* data) : mAssetID(id), mAssetType(type), mAssetData(data) {}

    cAssetID mAssetID;
    cAssetType mAssetType;
    void* mAssetData;  // the processed asset, owned by whoever processed it
};

class cAssetInfo {
public:
    cAssetInfo() = default;
    cAssetInfo(cAssetType type, const zt::ResourceDescriptor& descriptor)
        : mAssetType(type), mAssetResourceDescriptor(descriptor) {}

    // What an asset file holds: block 0 followed by block 1. Blocks 2 and 3 are never stored.
    uint64_t AssetSize() const {
        return uint64_t(mAssetResourceDescriptor.m_baseResourceDescriptors[0].m_size) +
               mAssetResourceDescriptor.m_baseResourceDescriptors[1].m_size;
    }

    cAssetType mAssetType = kInvalidAssetType;
    zt::ResourceDescriptor mAssetResourceDescriptor;  // empty: {0, 1} in every block
};

// {size, alignment} in block 0 for either memory kind; any other kind gives the empty descriptor.
zt::ResourceDescriptor GetResourceDescriptor(eAssetMemory memory, uint32_t size, uint32_t alignment);

}  // namespace assman
