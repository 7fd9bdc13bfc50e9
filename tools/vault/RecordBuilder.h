#pragma once
// Builds the records the attribute database is made from (database, class and collection records
// with their definitions, type lists, entries, layouts, arrays and values), big-endian, in console
// memory taken from a given allocator, exactly as they lie once a vault is loaded and fixed up.
// Table sizes and key shifts are chosen here with the runtime's own home-slot function.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "AttribSys/runtime/LoadData.h"

namespace Qe::Allocator {
class ICoreAllocator;
}

namespace corvalo::tools::vault {

// Big-endian bytes of values, for building value blocks and layouts.
std::vector<uint8_t> BE16(uint16_t v);
std::vector<uint8_t> BE32(uint32_t v);
std::vector<uint8_t> BE64(uint64_t v);
std::vector<uint8_t> BEFloat(float v);
std::vector<uint8_t> RefSpecBytes(uint64_t classKey, uint64_t collectionKey);  // 24 bytes, no cache
// An array: head (capacity, count, element size, type index with the padding bit) and elements.
std::vector<uint8_t> ArrayBytes(uint16_t elementSize, uint16_t count, uint16_t capacity,
                                const std::vector<uint8_t>& elements, bool padded = false, uint16_t typeIndex = 0);

struct TableChoice {
    uint32_t mSize = 0;
    uint32_t mKeyShift = 0;
    uint32_t mWorstSearch = 0;  // the longest probe the keys need, added in the given order
};
// A table for `keys` (about 1.25 slots per key) and the key shift, of 0 to 63, that keeps the
// longest probe shortest.
TableChoice ChooseTable(std::span<const uint64_t> keys);
// The longest probe of `keys` added in order to a table of `size` slots rotated by `keyShift`.
uint32_t WorstSearch(std::span<const uint64_t> keys, uint32_t size, uint32_t keyShift);

struct FieldSpec {
    std::string mName;
    std::string mType;
    uint16_t mOffset = 0;  // in the layout
    uint16_t mSize = 0;
    uint16_t mMaxCount = 1;
    uint8_t mFlags = 0;    // Attrib::Definition flags
    uint8_t mAlignment = 4;
};

struct ClassSpec {
    std::string mName;
    uint32_t mCollectionReserve = 4;
    uint32_t mLayoutSize = 0;
    std::vector<FieldSpec> mFields;
};

struct EntrySpec {
    enum class Kind { kValue, kPointer, kArray, kLayout };
    std::string mField;
    std::string mType;
    Kind mKind = Kind::kValue;
    std::vector<uint8_t> mBytes;  // the value (up to 4 bytes in the node), or the block pointed to
    uint16_t mOffset = 0;         // kLayout: offset in the layout
    uint8_t mExtraFlags = 0;      // node flags added to the kind's own
};

struct CollectionSpec {
    uint64_t mKey = 0;
    std::string mClass;
    uint64_t mParent = 0;
    std::vector<EntrySpec> mEntries;
    bool mHasLayout = false;
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> mLayoutValues;  // bytes at offsets
};

class RecordBuilder {
public:
    explicit RecordBuilder(Qe::Allocator::ICoreAllocator& memory);
    ~RecordBuilder();
    RecordBuilder(const RecordBuilder&) = delete;
    RecordBuilder& operator=(const RecordBuilder&) = delete;

    void AddType(const std::string& name, uint32_t size);  // in the database's type order
    // The database record with its size table; `bytes` gets its length. Null when memory ran out.
    const Attrib::DatabaseLoadData* BuildDatabase(uint32_t numClasses, uint32_t defaultDataSize, uint32_t& bytes);
    // The class record, its definitions sorted by key, and its layout table's size and shift.
    Attrib::ClassLoadData* BuildClass(const ClassSpec& desc);
    // The collection record with type list and entries, its value blocks and its layout.
    Attrib::CollectionLoadData* BuildCollection(const CollectionSpec& desc, uint32_t& bytes);

    void* Allocate(uint32_t bytes);                  // zeroed console memory, kept until destruction
    void* Store(const std::vector<uint8_t>& bytes);  // a copy in console memory
    uint32_t LayoutSizeOf(const std::string& className) const;

private:
    Qe::Allocator::ICoreAllocator& mMemory;
    std::vector<std::pair<void*, uint32_t>> mBlocks;
    std::vector<std::pair<std::string, uint32_t>> mTypes;
    std::vector<std::pair<std::string, uint32_t>> mClassLayoutSizes;
};

}  // namespace corvalo::tools::vault
