#include "ztcore/HostFunctionRegistry.h"

#include <array>
#include <mutex>

namespace zt::core {

namespace {

struct Entry {
    uint32_t id;
    const void* fn;
    const char* name;
};

std::mutex gLock;
std::array<Entry, HostFunctionRegistry::kCapacity> gEntries;  // gLock
uint32_t gCount = 0;                                            // gLock

const Entry* FindLocked(uint32_t id) {
    for (uint32_t i = 0; i < gCount; ++i)
        if (gEntries[i].id == id) return &gEntries[i];
    return nullptr;
}

}  // namespace

bool HostFunctionRegistry::Register(uint32_t id, const void* fn, const char* name) {
    if (id == 0 || !fn) return false;
    std::lock_guard<std::mutex> lk(gLock);
    if (const Entry* e = FindLocked(id)) return e->fn == fn;
    if (gCount == kCapacity) return false;
    gEntries[gCount++] = {id, fn, name ? name : ""};
    return true;
}

const void* HostFunctionRegistry::Find(uint32_t id) {
    std::lock_guard<std::mutex> lk(gLock);
    const Entry* e = id ? FindLocked(id) : nullptr;
    return e ? e->fn : nullptr;
}

uint32_t HostFunctionRegistry::IdOf(const void* fn) {
    std::lock_guard<std::mutex> lk(gLock);
    for (uint32_t i = 0; i < gCount; ++i)
        if (gEntries[i].fn == fn) return gEntries[i].id;
    return 0;
}

const char* HostFunctionRegistry::NameOf(uint32_t id) {
    std::lock_guard<std::mutex> lk(gLock);
    const Entry* e = id ? FindLocked(id) : nullptr;
    return e ? e->name : nullptr;
}

}  // namespace zt::core
