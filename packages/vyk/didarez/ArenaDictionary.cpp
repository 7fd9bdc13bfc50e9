#include "didarez/ArenaDictionary.h"

#include <cstring>

#include "ztarena_base/ArenaIdLookUp.h"

namespace Qe {

using zt::core::FromConsoleAddress;
using zt::core::ToConsoleAddress;
using zt::core::arena::Arena;
using zt::core::arena::ArenaIdEntry;
using zt::core::arena::ArenaIterator;
using zt::core::arena::SizeAndAlignment;

namespace {

// Where the arena recorded the dictionary as written: its entry's stored address. The fix-up
// loop also hands it over as the iterator's offset; the write side finds it by the entry.
uint32_t RecordedAddress(ArenaIterator* it, const void* object) {
    Arena* arena = it->m_arena;
    const uint32_t i = zt::core::arena::ArenaEntryIndexOf(arena, object);
    return i == Arena::kNoEntry ? it->offset : uint32_t(arena->Dict()[i].reloc);
}

bool NamesMove(const ArenaDictionary* d) { return (d->mHeader.mFlags & ArenaDictionary::kFlagNamesFixed) == 0; }

// Checks, then (with `write`) converts: names moved by `distance`, objects resolved.
bool Convert(ArenaDictionary* d, ArenaIterator* it, bool write) {
    const uint32_t count = d->mHeader.mEntryCount;
    if (uint64_t(sizeof(ArenaDictionary)) + uint64_t(count) * sizeof(ArenaDictionaryEntry) > it->m_objectSize) return false;
    Arena* arena = it->m_arena;
    const uint32_t distance = ToConsoleAddress(d) - RecordedAddress(it, d);
    const uint64_t block0 = ToConsoleAddress(arena->m_resource[0].get());
    const uint64_t block0End = block0 + arena->m_resourceDescriptor.Get().m_baseResourceDescriptors[0].m_size;
    ArenaDictionaryEntry* entries = d->Entries();
    for (uint32_t i = 0; i < count; ++i) {
        ArenaDictionaryEntry& e = entries[i];
        if (NamesMove(d) && e.mName.address() != 0) {
            const uint32_t moved = e.mName.address() + distance;
            if (moved < block0 || moved >= block0End) return false;
            if (!std::memchr(FromConsoleAddress(moved), 0, size_t(block0End - moved))) return false;
            if (write) e.mName.setAddress(moved);
        }
        ArenaIdEntry target;
        if (!zt::core::arena::ArenaLookUpId(arena, e.mObject.address(), &target)) return false;
        if (write) e.mObject = target.object;
    }
    return true;
}

}  // namespace

bool ArenaDictionary::Fixup(void* object, ArenaIterator* it) {
    if (!object || !it || it->m_objectSize < sizeof(ArenaDictionary) || ToConsoleAddress(object) % 4) return false;
    auto* d = static_cast<ArenaDictionary*>(object);
    return Convert(d, it, false) && Convert(d, it, true);
}

void ArenaDictionary::Refix(void* object, void*, ArenaIterator* it) { Convert(static_cast<ArenaDictionary*>(object), it, true); }

SizeAndAlignment* ArenaDictionary::Unfix(void* object, SizeAndAlignment* sizes) {
    auto* d = static_cast<ArenaDictionary*>(object);
    ArenaIterator* it = sizes->m_iterator;
    const uint32_t distance = ToConsoleAddress(d) - RecordedAddress(it, d);
    ArenaDictionaryEntry* entries = d->Entries();
    for (uint32_t i = 0, n = d->mHeader.mEntryCount; i < n; ++i) {
        if (!sizes->SerializeAddress(reinterpret_cast<ptr32<void>&>(entries[i].mObject))) break;
        if (NamesMove(d) && entries[i].mName.address() != 0) entries[i].mName.setAddress(entries[i].mName.address() - distance);
    }
    return sizes;
}

}  // namespace Qe
