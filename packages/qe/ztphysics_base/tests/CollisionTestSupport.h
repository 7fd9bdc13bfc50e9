#pragma once
// Console memory for collision tests, and an arena loader that reads an image the way the asset
// layer does (blocks from the stored descriptor, then the fix-up loop).
#include <cstring>
#include <vector>

#include "platform/os/OSMemory.h"
#include "ztarena_base/Arena.h"
#include "ztphysics_base/collision/Volume.h"

namespace collisiontest {

// Taken for good from MEM2: volumes that point at aggregates must live in console memory.
inline void* ConsoleAlloc(uint32_t size, uint32_t align = 32) {
    void* p = OSAllocFromMEM2ArenaLo(size ? size : 4, align);
    if (p) std::memset(p, 0, size);
    return p;
}

inline zt::Resource ConsoleResource(uint32_t size) {
    zt::Resource r;
    r.m_baseResources[0] = ConsoleAlloc(size, 16);
    return r;
}

struct LoadedArena {
    zt::core::arena::Arena* arena = nullptr;
    int ok = 0;
};

inline void OpenArenas() {
    using namespace zt::core::arena;
    if (!ztArenaIsOpen()) ztArenaOpen(ConsoleAlloc(0x4000), 0x4000, GetDefaultArenaMap());
    zt::collision::Volume::RegisterArenaReadCallbacks();
}

// Block 0 is loaded into `block0` (reused by fuzz loops) or fresh console memory.
inline LoadedArena LoadArena(const std::vector<uint8_t>& image, void* block0 = nullptr, uint32_t capacity = 0) {
    using namespace zt::core::arena;
    LoadedArena l;
    zt::ResourceDescriptor d;
    if (!Arena::CheckFile(image.data(), uint32_t(image.size()), &d)) return l;
    for (int k = 1; k < 4; ++k)
        if (d.m_baseResourceDescriptors[k].m_size != 0) return l;  // collision arenas carry no payloads
    const uint32_t size = d.GetSize();
    if (block0 && size > capacity) return l;
    zt::Resource resource;
    resource.m_baseResources[0] = block0 ? block0 : ConsoleAlloc(size + 8, 32);
    std::memcpy(resource.m_baseResources[0], image.data(), size);
    l.arena = static_cast<Arena*>(resource.m_baseResources[0]);
    l.arena->m_arenaGroup = 0u;
    ArenaIterator it;
    Arena::FixupStart(l.arena, &it, resource, &l.ok);
    while (Arena::FixupNext(&it)) {
    }
    return l;
}

}  // namespace collisiontest
