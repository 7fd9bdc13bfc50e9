#pragma once
// Attribute value types: each type key has a descriptor (name, size, handler). Handlers are the
// game's: it installs its table of them before a database is built, and types without a handler
// are plain data that the runtime copies or zeroes without knowing their shape.

#include <cstdint>

namespace Attrib {

class ITypeHandler {
public:
    enum : uint8_t { kConstruct = 0x01, kDestruct = 0x02, kAssign = 0x04, kClean = 0x08 };

    static constexpr uint16_t kNoCacheSlot = 0xFFFF;

    explicit ITypeHandler(uint8_t handlerBits, uint16_t cacheSlot = kNoCacheSlot, uint8_t alignment = 8,
                          uint32_t recordSize = 0)
        : mHandlerBits(handlerBits), mAlignment(alignment), mCacheSlot(cacheSlot), mRecordSize(recordSize) {}
    virtual ~ITypeHandler() = default;
    virtual void Construct(void* destination, const void* source) const = 0;
    virtual void Destruct(void* value) const = 0;
    virtual void Assign(void* destination, const void* source) const = 0;
    virtual void Clean(void* value) const = 0;

    const uint8_t mHandlerBits;  // which operations the type has
    // What the handler's record needs of an address to be read in place: loading refuses a value
    // or array element the vault puts off it.
    const uint8_t mAlignment;
    // Offset of the value's cached collection address (a 32-bit word), if it has one. Loaded
    // values carry whatever the file held there, so the loader zeroes it before anything reads it.
    const uint16_t mCacheSlot;
    // Bytes the handler's operations read and write of a value: loading refuses a value whose
    // type the vault gives fewer, as they would run past it (and past an array's last element).
    const uint32_t mRecordSize;
};

struct TypeDesc {
    uint64_t mType = 0;
    const char* mName = "";
    const ITypeHandler* mHandler = nullptr;
    uint32_t mSize : 24 = 0;
    uint32_t mHandlerBits : 8 = 0;

    TypeDesc() = default;
    explicit TypeDesc(uint64_t typeKey) : mType(typeKey) {}  // for searching
    TypeDesc(const char* name, uint32_t size);                // key, handler and bits from the name

    // With the construct bit, the handler's construct; without it, mSize zero bytes.
    void Construct(void* address, const void* source) const;
    void Destruct(void* address) const;
    void Clean(void* address) const;
    bool Has(uint8_t bit) const { return (mHandlerBits & bit) != 0; }

    // The handler of a type key, searched in the installed table (an implicit binary search tree:
    // the children of index i at 2i + 1, smaller, and 2i + 2, larger); null when it has none.
    static const ITypeHandler* Lookup(uint64_t typeKey);
    // Installs the game's handler table (`ids` and `handlers` parallel, `count` entries).
    static void SetHandlerTable(const uint64_t* ids, const ITypeHandler* const* handlers, uint32_t count);

    static const TypeDesc* gTypeIndexTable;  // start of the database's descriptor vector
};

}  // namespace Attrib
