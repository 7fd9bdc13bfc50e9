#pragma once
// What an arena id names, with the dictionary entry behind it, for readers that must check the
// type of a reference before they trust it.
#include <cstdint>

#include "ztarena_base/Arena.h"

namespace zt::core::arena {

struct ArenaIdEntry {
    void* object = nullptr;                // the address the id resolves to; null: nothing loaded there
    const ArenaDictEntry* entry = nullptr;  // the object's entry; for a sub-reference, its container's
    Arena* owner = nullptr;                // the arena whose dictionary holds `entry`
    uint32_t index = 0;                    // `entry`'s index in that dictionary
    uint32_t offset = 0;                   // sub-reference: bytes from the container's start
    bool subreference = false;
};

// Looks `id` up in `arena`'s tables. False for an id that names nothing: a slot or index past
// the tables, an unused entry, a sub-reference whose container is itself a sub-reference or
// lies past its container. True with `object` null for the null object and for an external
// arena that is not loaded.
bool ArenaLookUpId(Arena* arena, uint32_t id, ArenaIdEntry* out);

// The index of the used entry of `arena` whose object starts at `object`; Arena::kNoEntry
// when there is none.
uint32_t ArenaEntryIndexOf(Arena* arena, const void* object);

// The dictionary entry whose object starts at `object`, in `arena` or in one of the loaded arenas
// it refers to; null when there is none (a sub-reference, a part of an object, anything else).
const ArenaDictEntry* ArenaEntryOf(Arena* arena, const void* object);

}  // namespace zt::core::arena
