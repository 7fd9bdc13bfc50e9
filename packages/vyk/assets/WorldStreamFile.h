#pragma once
// The two small files of a world stream, big-endian: the map (".wsm") lists the stream's
// collections and where each lies, the table (".wst") gives every asset's type and memory
// needs. The collections themselves lie in data files (".wsf") as runs of records
// (assman::tCollectionAsset).
#include <cstdint>

#include "ztcore/Endian.h"

namespace assets {

struct tWorldStreamMapHeader {
    zt::core::be<uint64_t> mUnused0;
    zt::core::be<uint64_t> mStamp;
    zt::core::be<uint32_t> mNumCollections;  // N
    zt::core::be<uint32_t> mFormat;          // assman::eStreamFormat of every collection
    zt::core::be<uint64_t> mUnused1;
};
static_assert(sizeof(tWorldStreamMapHeader) == 32);

inline constexpr uint32_t kWorldStreamFileFieldSize = 76;  // with the terminator

struct tWorldStreamCollectionRecord {
    zt::core::be<uint64_t> mCollectionID;
    zt::core::be<uint64_t> mParentID;  // kInvalidCollectionID: no parent
    zt::core::be<uint32_t> mOffset;    // in the data file
    zt::core::be<uint32_t> mSize;
    zt::core::be<uint32_t> mNumAssets;
    char mFile[kWorldStreamFileFieldSize];  // data file name, without folder and extension
};
static_assert(sizeof(tWorldStreamCollectionRecord) == 104);

struct tWorldStreamTableHeader {
    uint8_t mUnused0[16];
    zt::core::be<uint32_t> mNumAssets;  // M
    zt::core::be<uint32_t> mUnused1;
};
static_assert(sizeof(tWorldStreamTableHeader) == 24);

struct tWorldStreamAssetRecord {
    zt::core::be<uint64_t> mAssetID;
    zt::core::be<uint32_t> mAssetType;
    zt::core::be<uint32_t> mUnused0;
    zt::core::be<uint32_t> mDescriptor[8];  // {size, alignment} of blocks 0 to 3
    zt::core::be<uint64_t> mUnused1;
};
static_assert(sizeof(tWorldStreamAssetRecord) == 56);

inline constexpr const char* kWorldStreamMapExtension = "wsm";
inline constexpr const char* kWorldStreamTableExtension = "wst";
inline constexpr const char* kWorldStreamDataExtension = "wsf";

}  // namespace assets
