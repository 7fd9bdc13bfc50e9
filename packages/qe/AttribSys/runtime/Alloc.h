#pragma once
// All attribute-database memory comes from the Attrib memory category: node tables, classes and
// collections are reached through 32-bit console addresses, so they must lie in console memory.
// Nothing is served before the category allocator exists.

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace Vyk {

void* UserAttribAlloc(size_t size, const char* name);         // null when nothing is left
void UserAttribFree(void* address, size_t size, const char* tag = nullptr);
// Bytes handed out and not yet given back: main thread only, like the whole database.
size_t UserAttribBytesInUse();

}  // namespace Vyk

namespace Attrib {

// The byte count of accessor objects made on the heap (added when `allocated`, else taken away):
// zero again once every such object is gone, so tests see one that leaked. Main thread only.
void AllocationAccounting(size_t bytes, bool allocated);
long long AllocationAccountingBalance();

template <typename T, typename... Args> T* NewObject(const char* name, Args&&... args) {
    void* memory = Vyk::UserAttribAlloc(sizeof(T), name);
    return memory ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}

template <typename T> void DeleteObject(T* object) {
    if (!object) return;
    object->~T();
    Vyk::UserAttribFree(object, sizeof(T));
}

}  // namespace Attrib
