#pragma once
// The host side the UI runtime's fuzz targets share: one heap in console memory for the
// runtime's callbacks and the targets' own images, the value layer brought up once, the
// interpreter on it, and a checked movie copied onto the heap and given back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "dizov/cCHeap.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoHost.h"
#include "ovo/OvoInterpreter.h"
#include "ovo/OvoMovieFile.h"
#include "ovo/OvoMovieWalk.h"
#include "ovo/OvoObjects.h"
#include "ovo/OvoTextField.h"
#include "ovo/OvoValue.h"
#include "ovo/OvoValueVector.h"
#include "ovo/StringPool.h"
#include "ovo/ZADUD_PoolManager.h"
#include "platform/os/OSMemory.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/ReaderInputs.h"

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

inline void OvoQuietPrint(const char*, ...) {}

// Once: the value layer and the interpreter on it, its prints quiet and a step budget that keeps
// each input quick (loops still meet it).
inline void OvoInterpreterUp() {
    static const bool up = [] {
        OvoValueLayerUp();
        gOvoFuncs.pfnDebugPrint = OvoQuietPrint;
        if (!gOvoActionInterpreter.initialize(gOvoInitParms)) std::abort();
        gOvoActionInterpreter.mnStepBudget = 20000;
        return true;
    }();
    if (!up) std::abort();
}

// The parts {movie image, constant file} of an input, copied onto the heap (a word spare past
// each) when the check accepts them, with the image's root.
struct CheckedMovie {
    uint8_t* img = nullptr;
    uint8_t* cf = nullptr;
    uint32_t imgSize = 0, cfSize = 0;
    OvoCharacterAnimation* root = nullptr;
};

// False when the check refuses the parts.
inline bool CopyCheckedMovie(std::span<const uint8_t> input, CheckedMovie& m) {
    const std::vector<std::span<const uint8_t>> parts = SplitParts(input);
    const std::span<const uint8_t> ovo = parts.size() > 0 ? parts[0] : std::span<const uint8_t>(),
                                   constants = parts.size() > 1 ? parts[1] : std::span<const uint8_t>();
    if (!OvoCheckMovie(ovo.data(), uint32_t(ovo.size()), constants.data(), uint32_t(constants.size())).ok) return false;
    m.imgSize = uint32_t(ovo.size()), m.cfSize = uint32_t(constants.size());
    m.img = static_cast<uint8_t*>(OvoHeap().MallocAligned(m.imgSize + 4, 32, 0, 0, dizov::MemCategoryID(0)));
    m.cf = static_cast<uint8_t*>(OvoHeapAlloc(m.cfSize + 4));
    if (!m.img || !m.cf) std::abort();
    std::memcpy(m.img, ovo.data(), ovo.size());
    if (!constants.empty()) std::memcpy(m.cf, constants.data(), constants.size());
    m.root = OvoRootOf(m.img, m.cf);
    return true;
}

// After the image is unresolved: it must pass the check again; the globals the scripts made go,
// what they hold is collected, and the copies go back to the heap.
inline void ReleaseCheckedMovie(CheckedMovie& m) {
    gOvoActionInterpreter.constantPool = OvoConstantPool{};
    if (!OvoCheckMovie(m.img, m.imgSize, m.cf, m.cfSize).ok) std::abort();
    static_cast<OvoObject*>(gpGlobalGlobalObject)->mNativeHash.ClearData();
    OvoReleaseDeferredValues();
    OvoGC::CleanUnreachable();
    OvoHeap().Free(m.img);
    OvoHeapFree(m.cf);
    m = CheckedMovie{};
}

}  // namespace corvalo::fuzz
