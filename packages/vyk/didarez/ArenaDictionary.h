#pragma once
// The arena dictionary object: named entries {name, type, object} behind an 8-byte header.
#include <cstdint>

#include "ztarena_base/Arena.h"

namespace Qe {

struct ArenaDictionaryHeader {
    uint8_t mVersion;  // carried, not interpreted
    uint8_t mFlags;    // bit 0: names are not moved by fix-up and unfix
    be<uint16_t> mEntryCount;
    be<uint32_t> mHashSeed;  // carried, not interpreted
};
static_assert(sizeof(ArenaDictionaryHeader) == 8);

struct ArenaDictionaryEntry {
    ptr32<const char> mName;  // an address as written unless mFlags bit 0 is set
    be<uint32_t> mType;
    ptr32<void> mObject;      // an arena reference
};
static_assert(sizeof(ArenaDictionaryEntry) == 12);

struct ArenaDictionary {
    static constexpr uint32_t kType = 0xEC0010;
    static constexpr uint8_t kFlagNamesFixed = 1;

    ArenaDictionaryHeader mHeader;
    ArenaDictionaryEntry* Entries() { return reinterpret_cast<ArenaDictionaryEntry*>(this + 1); }

    static void RegisterArenaType();
    // Moves the names by the distance between the dictionary and where it was written, then
    // resolves every object; false, nothing written, when a moved name would leave block 0 or
    // run past it unterminated, or an object id names nothing.
    static bool Fixup(void* object, zt::core::arena::ArenaIterator* it);
    static zt::core::arena::SizeAndAlignment* Unfix(void* object, zt::core::arena::SizeAndAlignment* sizes);
    static void Refix(void* object, void* previous, zt::core::arena::ArenaIterator* it);
};
static_assert(sizeof(ArenaDictionary) == 8);

}  // namespace Qe
