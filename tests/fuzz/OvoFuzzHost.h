#pragma once
// The host side the UI runtime's fuzz targets share: one heap in console memory for the
// runtime's callbacks and the targets' own images, and the value layer brought up once.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "dizov/cCHeap.h"
#include "ovo/OvoHost.h"
#include "ovo/OvoTextField.h"
#include "ovo/OvoValue.h"
#include "ovo/OvoValueVector.h"
#include "ovo/StringPool.h"
#include "ovo/ZADUD_PoolManager.h"
#include "platform/os/OSMemory.h"
#include "tests/fuzz/FuzzSupport.h"

namespace corvalo::fuzz {

inline dizov::cCHeap& OvoHeap() {
    constexpr uint32_t kHeapBytes = 32u << 20;
    static dizov::cCHeap heap("OvoFuzz", OSAllocFromMEM2ArenaLo(kHeapBytes, 32), kHeapBytes);
    return heap;
}
inline void* OvoHeapAlloc(uint32_t size) { return OvoHeap().MallocAligned(size ? size : 1, 8, 0, 0, dizov::MemCategoryID(0)); }
inline void OvoHeapFree(void* p) {
    if (p) OvoHeap().Free(p);
}

// The platform, the host callbacks on the heap, the pools, the release vector, the string pool
// and the built-in values; aborts when any of them cannot start.
inline void OvoValueLayerUp() {
    Platform();
    gOvoFuncs.pfnMemAlloc = OvoHeapAlloc;
    gOvoFuncs.pfnMemAllocPerm = OvoHeapAlloc;
    gOvoFuncs.pfnMemFree = OvoHeapFree;
    gOvoFuncs.pfnMemFreeSize = [](void* p, uint32_t) { OvoHeapFree(p); };
    // Text layout: every text measures 8 units a byte on one line, so the answers move the box.
    gOvoFuncs.pfnAllocateString = [](const OvoAllocateStringParameters* p) -> void* {
        static char handle;
        auto* out = const_cast<OvoAllocateStringParameters*>(p);
        out->fTextWidth = 8.0f * float(p->szString ? std::strlen(p->szString) : 0);
        out->x1 = p->x0 + out->fTextWidth;
        out->nMaxScroll = 1;
        return &handle;
    };
    if (!OvoAllocatorInitialize(0x10000, 0x4000, 0x10000, 0x4000)) std::abort();
    if (!OvoReleaseVectorInitialize(gOvoInitParms.iDeferedVectorSize)) std::abort();
    if (!StringPool::Initialize(64) || !OvoValueInitialize()) std::abort();
}

}  // namespace corvalo::fuzz
