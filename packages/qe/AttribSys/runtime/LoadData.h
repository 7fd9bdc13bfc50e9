#pragma once
// Records of the vault that the database, its classes and its collections are built from, read in
// place (big-endian, 32-bit pointers as console addresses).

#include <cstdint>

#include "ztcore/Endian.h"
#include "ztcore/Ptr32.h"

namespace Attrib {

struct DatabaseLoadData {  // followed by mNumTypes u32 sizes, in the order of the names
    be<uint32_t> mNumClasses;
    be<uint32_t> mDefaultDataSize;
    be<uint32_t> mNumTypes;
    ptr32<const char> mTypenames;  // mNumTypes NUL-terminated names, one after the other

    const be<uint32_t>* Sizes() const { return reinterpret_cast<const be<uint32_t>*>(this + 1); }
};
static_assert(sizeof(DatabaseLoadData) == 16);

struct Definition {
    enum : uint8_t {
        kArray = 0x01,
        kInLayout = 0x02,     // laid out and reachable by key
        kNotInTable = 0x08,   // laid out, left out of the layout table
        kStatic = 0x10,
        kConstruct = 0x20,
    };
    be<uint64_t> mKey;
    be<uint64_t> mType;
    be<uint16_t> mOffset;
    be<uint16_t> mSize;
    be<uint16_t> mMaxCount;
    uint8_t mFlags;
    uint8_t mAlignment;
};
static_assert(sizeof(Definition) == 24);

struct ClassLoadData {
    be<uint64_t> mClass;
    be<uint32_t> mCollectionReserve;
    be<uint32_t> mNumDefinitions;
    ptr32<const Definition> mDefinitions;  // sorted by key
    be<uint32_t> mStaticSize;
    ptr32<const void> mStaticData;
    be<uint32_t> mLayoutSize;
    be<uint16_t> mLayoutKeyShift;
    be<uint16_t> mLayoutCount;
};
static_assert(sizeof(ClassLoadData) == 40);

struct AttribEntry {
    be<uint64_t> mKey;
    be<uint32_t> mData;  // the value, a console address or a layout offset, as the flags say
    be<uint16_t> mType;  // index into the record's type list
    uint8_t mNodeFlags;
    uint8_t mEntryFlags;
};
static_assert(sizeof(AttribEntry) == 16);

struct CollectionLoadData {  // followed by the type list and the entries
    be<uint64_t> mKey;
    be<uint64_t> mClass;
    be<uint64_t> mParent;
    be<uint32_t> mTableReserve;
    be<uint32_t> mTableKeyShift;  // low 8 bits used
    be<uint32_t> mNumEntries;
    be<uint16_t> mNumTypes;
    be<uint16_t> mTypesLen;
    ptr32<void> mLayout;
    be<uint32_t> mPad;

    const be<uint64_t>* Types() const { return reinterpret_cast<const be<uint64_t>*>(this + 1); }
    const AttribEntry* Entries() const { return reinterpret_cast<const AttribEntry*>(Types() + mTypesLen); }
    uint64_t Bytes() const { return sizeof(*this) + 8ull * mTypesLen + 16ull * mNumEntries; }
};
static_assert(sizeof(CollectionLoadData) == 48);

}  // namespace Attrib
