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

    // Turns the self-relative offsets into addresses, and back.
    void Fixup();
    void Unfix();
    // Checks a loaded, not yet fixed-up table object of `size` bytes.
    static bool Validate(const void* object, uint32_t size);

    // The arena object type ZTOBJECTTYPE_ARENALOCALATOMTABLE. A loaded table is relocated by
    // the atoms section, once, so the object's own fix-up passes; unfix and refix convert it.
    static void InitializeArenaReadCallbacks();
    static void InitializeArenaWriteCallbacks();
    static int ObjectFixupCB(void* object, ArenaIterator* it);
    static SizeAndAlignment* ObjectUnfixCB(void* object, SizeAndAlignment* sizes);
    static void ObjectRefixCB(void* object, void* ignored, ArenaIterator* it);

private:
    // The string store runs from atomNames up to stringIndex, which follows it.
    uint32_t NameSpaceLeft() const;
};
static_assert(sizeof(StaticAtomTable) == 4);

// An atom table that grows: static tables of 64, 128, 256, ... ids, allocated as needed, whose id
// ranges follow each other. Ids never change once given.
class DynamicAtomTable {
public:
    static constexpr uint32_t kMaxTables = 10;  // 64 << 9 ids in the last; 65472 ids in all
    static constexpr uint16_t kFirstTableIds = 64;
    static constexpr uint32_t kNameBytesPerId = 16;

    // The tables are pointed at by console addresses inside, so `allocator` must hand out
    // console memory; a block outside it is given back and the registration fails.
    void Initialize(IResourceAllocator* allocator);
    void Release();  // frees each table, then the array

    uint16_t Register(const char* name);  // the id; kEmpty when out of ids or memory
    bool FindID(const char* name, uint16_t* id) const;
    const char* At(uint16_t id) const;  // null for an id never given
    uint16_t At(const char* name) const {
        uint16_t id = StaticAtomTable::kEmpty;
        FindID(name, &id);
        return id;
    }
    uint32_t NumAtoms() const;

    StaticAtomTable** staticAtomTableArray = nullptr;
    uint32_t numTables = 0;
    IResourceAllocator* allocator = nullptr;

private:
    static uint32_t FirstIdOf(uint32_t table) { return uint32_t(kFirstTableIds) * ((1u << table) - 1); }
};

// The process-wide atom table: atoms of every loaded arena, merged. Lives for the process.
extern DynamicAtomTable globalAtomTable;

// Fix-up hook: registers an arena's atom names wherever atoms are kept process-wide.
class RuntimeAtomFixup {
public:
    virtual uint16_t At(const char* name) = 0;  // the name's id; kEmpty when it cannot be registered

protected:
    ~RuntimeAtomFixup() = default;
};
// Write-side hook: between the ids objects hold at run time and atom names.
class RuntimeUnfixRefixAtoms {
public:
    virtual const char* At(void* object, uint16_t id) = 0;   // null for an unknown id
    virtual uint16_t At(void* object, const char* name) = 0;  // kEmpty when it cannot be registered

protected:
    ~RuntimeUnfixRefixAtoms() = default;
};

class DefaultRuntimeAtomFixup final : public RuntimeAtomFixup {
public:
    uint16_t At(const char* name) override { return globalAtomTable.Register(name); }
};
class DefaultRuntimeUnfixRefixAtoms final : public RuntimeUnfixRefixAtoms {
public:
    const char* At(void*, uint16_t id) override { return globalAtomTable.At(id); }
    uint16_t At(void*, const char* name) override { return globalAtomTable.Register(name); }
};
extern DefaultRuntimeAtomFixup runtimeFixupToGlobalAtomTable;
extern DefaultRuntimeUnfixRefixAtoms runtimeUnfixRefixToGlobalAtomTable;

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
