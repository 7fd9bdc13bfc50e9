#include "ztarena_base/ArenaIdLookUp.h"

namespace zt::core::arena {

namespace {

bool LookUpEntry(Arena* arena, uint32_t id, bool allowSubreference, ArenaIdEntry* out) {
    *out = ArenaIdEntry();
    ArenaSectionManifest* m = arena ? arena->Manifest() : nullptr;
    ArenaSectionExternalArenas* ext = m ? m->ExternalArenas() : nullptr;
    if (!ext) return false;
    if (id == kNullObjectId) return true;
    const uint32_t slot = id >> kIdSlotShift, index = id & kIdIndexMask;
    if (slot >= uint32_t(ext->numEntries) || slot == 1) return false;
    if (slot == 2) {
        ArenaSectionSubreferences* s = m->Subreferences();
        if (!allowSubreference || !s || index >= uint32_t(s->numUsed) || !s->Records() || !s->Dict()) return false;
        const ArenaSectionSubreferencesRecord& r = s->Records()[index];
        if (!LookUpEntry(arena, r.objectId, false, out)) return false;
        if (!out->object) return true;  // its container's arena is not loaded
        if (uint32_t(r.offset) >= uint32_t(out->entry->size)) return false;
        out->object = s->Dict()[index].ptr.get();
        out->offset = r.offset;
        out->subreference = true;
        return true;
    }
    Arena* owner = ext->Arenas()[slot].get();
    ArenaDictEntry* dict = ext->Dicts()[slot].get();
    if (!owner || !dict) return slot >= 3;  // an external arena that is not loaded
    if (index >= uint32_t(owner->numUsed) || uint32_t(dict[index].typeId) == 0) return false;
    out->object = dict[index].ptr.get();
    out->entry = &dict[index];
    out->owner = owner;
    out->index = index;
    return true;
}

}  // namespace

bool ArenaLookUpId(Arena* arena, uint32_t id, ArenaIdEntry* out) { return LookUpEntry(arena, id, true, out); }

uint32_t ArenaEntryIndexOf(Arena* arena, const void* object) {
    ArenaDictEntry* dict = arena ? arena->Dict() : nullptr;
    if (!dict || !object) return Arena::kNoEntry;
    for (uint32_t i = 0, n = arena->numUsed; i < n; ++i)
        if (uint32_t(dict[i].typeId) != 0 && dict[i].ptr.get() == object) return i;
    return Arena::kNoEntry;
}

const ArenaDictEntry* ArenaEntryOf(Arena* arena, const void* object) {
    uint32_t index = ArenaEntryIndexOf(arena, object);
    if (index != Arena::kNoEntry) return &arena->Dict()[index];
    ArenaSectionManifest* m = arena ? arena->Manifest() : nullptr;
    ArenaSectionExternalArenas* ext = m ? m->ExternalArenas() : nullptr;
    // Slots 0 to 2 are this arena, the null arena and the sub-references; others are loaded arenas.
    for (uint32_t slot = 3, n = ext ? uint32_t(ext->numEntries) : 0u; slot < n; ++slot) {
        Arena* other = ext->Arenas()[slot].get();
        if (!other || other == arena) continue;
        index = ArenaEntryIndexOf(other, object);
        if (index != Arena::kNoEntry) return &other->Dict()[index];
    }
    return nullptr;
}

}  // namespace zt::core::arena
