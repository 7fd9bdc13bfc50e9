// World data arenas: the arena loader with every world data type registered. An accepted arena
// must unfix back to the bytes it was loaded from (each object in block 0 at its file offset),
// and is put back by the refix.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "didarez/Didarez.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tools/arena/ArenaLoader.h"
#include "ztarena_base/Arena.h"
#include "ztarena_base/ArenaIdLookUp.h"

using namespace zt::core::arena;

namespace {

uint32_t Word(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Two changes unfixing may make, both to an equal reference. A reference that resolved to nothing (the null arena, or an arena that is not loaded) is
// loaded as null and written as no reference.
bool NullReference(uint32_t stored, uint32_t unfixed) {
    const bool elsewhere = (stored >= kNullObjectId && stored < kSubreferenceIdBase) || stored >= kSubreferenceIdBase + 0x00400000u;
    return elsewhere && (unfixed == 0 || unfixed == kNullObjectId);
}

// Two recorded sub-references to the same place: the unfix writes the one it finds first.
bool SamePlace(Arena* arena, uint32_t stored, uint32_t unfixed) {
    ArenaIdEntry a, b;
    return ArenaLookUpId(arena, stored, &a) && ArenaLookUpId(arena, unfixed, &b) && a.subreference && b.subreference &&
           a.index == b.index && a.offset == b.offset;
}

// Compares an unfixed object with its bytes in the file, word by word from the object's start.
bool SameAsFile(Arena* arena, const uint8_t* object, const uint8_t* file, uint32_t size) {
    for (uint32_t at = 0; at < size; at += 4) {
        const uint32_t n = size - at < 4 ? size - at : 4;
        if (std::memcmp(object + at, file + at, n) == 0) continue;
        const uint32_t stored = Word(file + at), unfixed = Word(object + at);
        if (n < 4 || !(NullReference(stored, unfixed) || SamePlace(arena, stored, unfixed))) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    corvalo::fuzz::Platform();
    zt::IResourceAllocator* storage = corvalo::tools::arena::ConsoleStorage();  // opens the arena library
    static const bool registered = [] {
        didarez::RegisterArenaTypes();
        // Render and collision objects of other libraries: known, with the default fix-up.
        for (uint32_t type : {didarez::kVertexDescriptorType, didarez::kMeshHelperType, didarez::kIndexBufferType,
                              didarez::kVertexBufferType, didarez::kCollisionVolumeType})
            ArenaTypeRegGetType(type);
        return true;
    }();
    (void)registered;
    corvalo::tools::arena::ArenaFileLoader loader;
    if (loader.Place(data, size) || loader.Fixup()) return 0;
    Arena* arena = loader.arena();
    const auto* block0 = static_cast<const uint8_t*>(loader.resource().m_baseResources[0]);
    zt::ResourceDescriptor d;
    if (!Arena::CheckFile(data, uint32_t(size), &d)) std::abort();  // it loaded
    const size_t size0 = d.m_baseResourceDescriptors[0].m_size;
    ArenaIterator it(storage);
    if (Arena::UnfixStart(arena, &it) != 1) return 0;
    bool same = true;
    ArenaDictEntry* dict = arena->Dict();
    for (uint32_t i = 0, n = arena->numUsed; i < n; ++i) {
        const auto* object = static_cast<const uint8_t*>(dict[i].ptr.get());
        if (object < block0 || object >= block0 + size0) continue;  // another block's payload
        const size_t at = size_t(object - block0);
        if (at + uint32_t(dict[i].size) > size || !SameAsFile(arena, object, data + at, dict[i].size)) {
            std::fprintf(stderr, "world data: entry %u does not unfix to its bytes\n", i);
            same = false;
        }
    }
    Arena::RefixWrite(&it, 0);  // no write callback: restores only
    if (!same) std::abort();
    return 0;
}
