#pragma once
// String atom tables (names <-> 16-bit ids, open-addressed by FNV-1) and the bit table, both
// arena object types.
#include <cstdint>

#include "ztarena_base/Arena.h"

namespace zt::core::arena {

struct StaticAtomTable {
    struct Members {
        ptr32<char> atomNames;
        ptr32<char> atomNameTail;
        ptr32<be<uint32_t>> stringIndex;  // per id; 0xFFFFFFFF marks a free id
        ptr32<be<uint16_t>> idArray;      // hash slots; 0xFFFF empty
        be<uint16_t> numAtomIDs;
        be<uint16_t> freeAtomIDs;
        be<uint16_t> nextAvailableID;
        be<uint16_t> pad;
    };
    static_assert(sizeof(Members) == 24);

    ptr32<Members> table;  // in an arena, all five pointers are offsets from this object

    static constexpr uint16_t kEmpty = 0xFFFF;
    static constexpr uint32_t kFreeId = 0xFFFFFFFFu;

    // Bytes for a table object of `ids` ids and `nameBytes` of string store, members included.
    static uint32_t GetSize(uint16_t ids, uint32_t nameBytes);
    // Builds an empty table in `memory` (console memory, GetSize bytes).
    static StaticAtomTable* Initialize(void* memory, uint16_t ids, uint32_t nameBytes);

    uint32_t HashIDArrayIndex(const char* name) const;
    bool FindID(const char* name, uint16_t* id) const;
    // Returns the id; kEmpty when there is no free id, slot or string space.
    uint16_t Register(const char* name);
    bool Register(const char* name, uint16_t id);
    const char* At(uint16_t id) const;  // null for a free or out-of-range id
    uint16_t At(const char* name) const { uint16_t id = kEmpty; FindID(name, &id); return id; }
    bool Exists(uint16_t id) const;

    // Turns the self-relative offsets into addresses.
    void Fixup();
    // Checks a loaded, not yet fixed-up table object of `size` bytes.
    static bool Validate(const void* object, uint32_t size);

private:
    // The string store runs from atomNames up to stringIndex, which follows it.
    uint32_t NameSpaceLeft() const;
};
static_assert(sizeof(StaticAtomTable) == 4);

struct BitTable {
    be<uint32_t> m_rows;
    be<uint32_t> m_columns;
    be<uint32_t> m_arraySize;  // words of bits that follow
    be<uint32_t>* Words() { return reinterpret_cast<be<uint32_t>*>(this + 1); }

    static ResourceDescriptor GetResourceDescriptor(uint32_t rows, uint32_t columns);
    static BitTable* Initialize(const Resource& resource, uint32_t rows, uint32_t columns);
    void ClearTable();
    void SetBit(uint32_t row, uint32_t column);
    void ClearBit(uint32_t row, uint32_t column);
    uint32_t GetBit(uint32_t row, uint32_t column);  // 0 also for a bit outside the table

private:
    bool Locate(uint32_t row, uint32_t column, uint32_t* word, uint32_t* bit);
};
static_assert(sizeof(BitTable) == 12);

}  // namespace zt::core::arena
