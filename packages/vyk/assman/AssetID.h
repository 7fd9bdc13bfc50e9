#pragma once
// Asset ids: 64-bit FNV-1 hashes of names (or a number written in the file name), so that data
// files, tables of contents and code name assets without strings.

#include <cstdint>
#include <type_traits>

#include "ztcore/ZtHash.h"

namespace assman {

template <typename T> concept NameText = std::is_same_v<T, const char*> || std::is_same_v<T, char*>;

constexpr uint64_t HashName64(const char* name) { return zt::ZtHash64String(name, zt::ZTHASH64_INIT); }

// A loadable thing's 64-bit name hash. Held by value in messages and tables, so it stays a plain
// 8-byte trivially copyable value.
class cAssetID {
public:
    constexpr cAssetID() = default;
    constexpr cAssetID(uint64_t id) : mID(id) {}        // implicit: ids and their raw values mix freely
    // From a name, hashed exactly as given. A template, so that a literal 0 still means the value.
    template <NameText T> constexpr explicit cAssetID(T name) : mID(HashName64(name)) {}
    constexpr operator uint64_t() const { return mID; }

    uint64_t mID = 0;
};

static_assert(sizeof(cAssetID) == 8 && std::is_trivially_copyable_v<cAssetID>);

// The same hash for ids that are not file names.
class cHashedID {
public:
    constexpr cHashedID() = default;
    constexpr cHashedID(uint64_t id) : mID(id) {}
    template <NameText T> constexpr explicit cHashedID(T name) : mID(HashName64(name)) {}
    constexpr operator uint64_t() const { return mID; }

    uint64_t mID = 0;
};

static_assert(sizeof(cHashedID) == 8 && std::is_trivially_copyable_v<cHashedID>);

inline constexpr cAssetID kNullAssetID{"Null Asset ID"};
inline constexpr cHashedID kNullHashedID{"Null Hashed ID"};
inline constexpr uint64_t kInvalidHashID = HashName64("InvalidStringHash");
inline constexpr cAssetID kInvalidAssetID{kInvalidHashID};
inline constexpr uint64_t kInvalidCollectionID = kInvalidHashID;

constexpr uint64_t AssetIDHashName(const char* name) { return HashName64(name); }
constexpr uint64_t CollectionIDHashName(const char* name) { return HashName64(name); }

// The id of a file: the name after its last '/' or '\\', extension included. A name that starts
// with "0x" or "0X" is a hexadecimal number up to its first '.' (other characters add nothing
// but still shift); any other name is hashed. A null name counts as empty.
cAssetID FilenameToAssetID(const char* filename);

// Hash of ids for the asset tables: ids written as small numbers in file names are not spread.
struct cAssetIDHash {
    uint64_t operator()(uint64_t id) const {
        id ^= id >> 33;
        id *= 0xFF51AFD7ED558CCDull;
        id ^= id >> 33;
        return id;
    }
};

}  // namespace assman
