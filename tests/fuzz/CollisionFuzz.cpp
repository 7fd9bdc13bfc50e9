// Collision volume arenas: the arena loader with the volume type's read callbacks. Every volume
// of an accepted arena has a method table for its type number and answers for its bounding box;
// an aggregate volume holds its aggregate.
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/FuzzSupport.h"
#include "tools/arena/ArenaLoader.h"
#include "ztarena_base/Arena.h"
#include "ztphysics_base/collision/Aggregate.h"
#include "ztphysics_base/collision/Volume.h"

using namespace zt::core::arena;
using namespace zt::collision;

namespace {

[[noreturn]] void Fail(uint32_t entry, const char* what) {
    std::fprintf(stderr, "collision: entry %u: %s\n", entry, what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    corvalo::fuzz::Platform();
    corvalo::tools::arena::ConsoleStorage();  // opens the arena library
    static const bool registered = [] {
        Volume::RegisterArenaReadCallbacks();  // the aggregate types' fix-ups too
        return true;
    }();
    (void)registered;
    corvalo::tools::arena::ArenaFileLoader loader;
    if (loader.Place(data, size) || loader.Fixup()) return 0;
    Arena* arena = loader.arena();
    for (uint32_t i = 0, n = arena->numUsed; i < n; ++i) {
        const ArenaDictEntry* e = arena->IdToEntry(i);
        if (!e || uint32_t(e->typeId) != ZTCOBJECTTYPE_VOLUME) continue;
        const auto* v = static_cast<const Volume*>(e->ptr.get());
        if (!v) Fail(i, "a loaded volume entry has no object");
        if (!v->GetVTable()) Fail(i, "a loaded volume has no method table");
        AABBox box;
        (void)v->GetBBox(nullptr, 1, box);
        (void)v->GetBBox(nullptr, 0, box);
        if (v->Type() == VOLUMETYPEAGGREGATE && !static_cast<const AggregateVolume*>(v)->GetAggregate())
            Fail(i, "a loaded aggregate volume names no aggregate");
    }
    return 0;
}
