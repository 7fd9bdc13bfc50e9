#pragma once
// The engine library's replaceable memory functions. Engine code that needs raw memory calls
// through these tables; they start out holding stubs that, on first use, install the generic
// functions over the host heap, and the core runtime's allocator installs its own at boot.

#include <cstddef>

namespace zt {

struct ztMemoryFunctionTable {
    void* (*malloc)(size_t size);
    void* (*realloc)(void* pointer, size_t size);
    void (*free)(void* pointer);
};

struct ztMemoryAlignedFunctionTable {
    void* (*malloc)(size_t size, size_t alignment);
    void* (*realloc)(void* pointer, size_t size, size_t alignment);
    void (*free)(void* pointer);
};

extern ztMemoryFunctionTable ztMemoryFunctions;
extern ztMemoryAlignedFunctionTable ztMemoryAlignedFunctions;

// Each replaces one entry; null puts the entry's stub back, so the generic function serves again.
void ZtMemSetMalloc(void* (*fn)(size_t));
void ZtMemSetRealloc(void* (*fn)(void*, size_t));
void ZtMemSetFree(void (*fn)(void*));
void ZtMemSetMallocAligned(void* (*fn)(size_t, size_t));
void ZtMemSetReallocAligned(void* (*fn)(void*, size_t, size_t));
void ZtMemSetFreeAligned(void (*fn)(void*));

// The first-use stubs: install their table's generic functions, then call the table's entry.
void* ZtMallocMemStub(size_t size);
void* ZtReallocMemStub(void* pointer, size_t size);
void ZtFreeMemStub(void* pointer);
void* ZtMallocMemAlignedStub(size_t size, size_t alignment);
void* ZtReallocMemAlignedStub(void* pointer, size_t size, size_t alignment);
void ZtFreeMemAlignedStub(void* pointer);

// The generic functions over the host heap.
void* ZtMallocGeneric(size_t size);
void* ZtReallocGeneric(void* pointer, size_t size);
void ZtFreeGeneric(void* pointer);

// An aligned block keeps a header just before the result: the raw block's address in the host
// pointer-sized word right before it, and the requested size in the word before that (both host
// words: this host's pointers are 8 bytes). An alignment of 0 counts as 1. Null when out of memory.
void* ZtMallocAlignedGeneric(size_t size, size_t alignment);
// A null pointer allocates; a size of 0 frees and gives null; on failure the old block stays.
void* ZtReallocAlignedGeneric(void* pointer, size_t size, size_t alignment);
void ZtFreeAlignedGeneric(void* pointer);  // null does nothing

}  // namespace zt
