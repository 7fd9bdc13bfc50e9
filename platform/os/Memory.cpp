#include "platform/os/Memory.h"

#include <sys/mman.h>

#include <cstdint>

#include "platform/os/Host.h"
#include "platform/os/OSMemory.h"
#include "platform/os/OSTime.h"

#if defined(__SANITIZE_ADDRESS__)
#define CORVALO_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define CORVALO_LEAK_CHECKED 1
#endif
#endif
#ifdef CORVALO_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace platform::os::detail {

namespace {

struct Arena {
    uintptr_t lo = 0;
    uintptr_t hi = 0;
};

uint8_t* gBase = nullptr;
uint32_t gSize = 0;
uint32_t gScale = 0;
Arena gMem1;
Arena gMem2;

void StoreBigEndian32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

void* AllocLo(Arena& a, uint32_t size, uint32_t align) {
    if (align == 0) align = 1;
    uintptr_t p = (a.lo + align - 1) & ~uintptr_t(align - 1);
    uintptr_t end = (p + size + align - 1) & ~uintptr_t(align - 1);
    if (p < a.lo || end > a.hi || end < p) return nullptr;
    a.lo = end;
    return reinterpret_cast<void*>(p);
}

void* AllocHi(Arena& a, uint32_t size, uint32_t align) {
    if (align == 0) align = 1;
    uintptr_t top = a.hi & ~uintptr_t(align - 1);
    if (top < a.lo || top - a.lo < size) return nullptr;
    uintptr_t p = (top - size) & ~uintptr_t(align - 1);
    if (p < a.lo) return nullptr;
    a.hi = p;
    return reinterpret_cast<void*>(p);
}

}  // namespace

bool MapConsoleMemory(uint32_t scale) {
    uint64_t size = uint64_t(kMem1ConsoleSize + kMem2ConsoleSize) * scale;
    // Reserve only: pages cost nothing until the game touches them.
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return false;
#ifdef CORVALO_LEAK_CHECKED
    // Console memory holds pointers to host blocks (the game's objects live in it); the leak
    // checker does not look inside a private mapping unless told to.
    __lsan_register_root_region(p, size_t(size));
#endif
    gBase = static_cast<uint8_t*>(p);
    gSize = uint32_t(size);
    gScale = scale;
    uintptr_t base = reinterpret_cast<uintptr_t>(gBase);
    gMem1 = {base + kLowMemorySize, base + uint64_t(kMem1ConsoleSize) * scale};
    gMem2 = {gMem1.hi, base + size};
    StoreBigEndian32(gBase + 0xF8, kOSBusClock);
    StoreBigEndian32(gBase + 0xFC, kOSCoreClock);
    return true;
}

}  // namespace platform::os::detail

using namespace platform::os::detail;

namespace platform::os {

uint8_t* MemoryBase() { return gBase; }
uint32_t MemorySize() { return gSize; }
uint32_t MemScale() { return gScale; }

}  // namespace platform::os

void* OSGetMEM1ArenaLo() { return reinterpret_cast<void*>(gMem1.lo); }
void* OSGetMEM1ArenaHi() { return reinterpret_cast<void*>(gMem1.hi); }
void* OSGetMEM2ArenaLo() { return reinterpret_cast<void*>(gMem2.lo); }
void* OSGetMEM2ArenaHi() { return reinterpret_cast<void*>(gMem2.hi); }
void OSSetMEM1ArenaLo(void* lo) { gMem1.lo = reinterpret_cast<uintptr_t>(lo); }
void OSSetMEM1ArenaHi(void* hi) { gMem1.hi = reinterpret_cast<uintptr_t>(hi); }
void OSSetMEM2ArenaLo(void* lo) { gMem2.lo = reinterpret_cast<uintptr_t>(lo); }
void OSSetMEM2ArenaHi(void* hi) { gMem2.hi = reinterpret_cast<uintptr_t>(hi); }
void* OSAllocFromMEM1ArenaLo(uint32_t size, uint32_t align) { return AllocLo(gMem1, size, align); }
void* OSAllocFromMEM2ArenaLo(uint32_t size, uint32_t align) { return AllocLo(gMem2, size, align); }
void* OSAllocFromMEM1ArenaHi(uint32_t size, uint32_t align) { return AllocHi(gMem1, size, align); }
void* OSAllocFromMEM2ArenaHi(uint32_t size, uint32_t align) { return AllocHi(gMem2, size, align); }
