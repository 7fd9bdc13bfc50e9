// Collision arenas: the arena loader with the volume and aggregate types' read callbacks. Every
// volume of an accepted arena has a method table for its type number and answers for its
// bounding box; an aggregate volume holds its aggregate, and line and box queries walk it to the
// end.
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/FuzzSupport.h"
#include "tools/arena/ArenaLoader.h"
#include "ztarena_base/Arena.h"
#include "ztphysics_base/collision/Aggregate.h"
#include "ztphysics_base/collision/Volume.h"
#include "ztphysics_base/collision/VolumeQuery.h"

using namespace zt::core::arena;
using namespace zt::collision;

namespace {

[[noreturn]] void Fail(uint32_t entry, const char* what) {
    std::fprintf(stderr, "collision: entry %u: %s\n", entry, what);
    std::abort();
}

// Queries in console memory, made once.
template <typename Q> Q* MakeQuery(uint32_t stack, uint32_t results) {
    const uint32_t size = Q::GetResourceDescriptor(stack, results).GetBaseResourceDescriptor(0).m_size;
    zt::Resource r;
    r.m_baseResources[0] = corvalo::tools::arena::ConsoleStorage()->Alloc(size, "collision fuzz query", 0, 16);
    return Q::Initialize(r, stack, results);
}

void Walk(const Volume* v) {
    static VolumeLineQuery* line = MakeQuery<VolumeLineQuery>(8, 4);
    static VolumeBBoxQuery* box = MakeQuery<VolumeBBoxQuery>(8, 16);
    if (!line || !box) return;
    line->InitQuery(&v, nullptr, 1, {-30, -20, -25}, {30, 25, 20}, 0.1f);
    while (!line->Finished()) line->GetIntersections();
    line->InitQuery(&v, nullptr, 1, {-30, 1, 0}, {30, 1, 0}, 0.0f);
    (void)line->GetNearestIntersection();
    box->InitQuery(&v, nullptr, 1, AABBox(-10, -10, -10, 10, 10, 10));
    while (!box->Finished()) box->GetOverlaps();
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
        Walk(v);
    }
    return 0;
}
