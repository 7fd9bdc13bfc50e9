#include "ztcore/MemoryFunctions.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace zt {

ztMemoryFunctionTable ztMemoryFunctions = {ZtMallocMemStub, ZtReallocMemStub, ZtFreeMemStub};
ztMemoryAlignedFunctionTable ztMemoryAlignedFunctions = {ZtMallocMemAlignedStub, ZtReallocMemAlignedStub,
                                                         ZtFreeMemAlignedStub};

void ZtMemSetMalloc(void* (*fn)(size_t)) { ztMemoryFunctions.malloc = fn ? fn : ZtMallocMemStub; }
void ZtMemSetRealloc(void* (*fn)(void*, size_t)) { ztMemoryFunctions.realloc = fn ? fn : ZtReallocMemStub; }
void ZtMemSetFree(void (*fn)(void*)) { ztMemoryFunctions.free = fn ? fn : ZtFreeMemStub; }
void ZtMemSetMallocAligned(void* (*fn)(size_t, size_t)) {
    ztMemoryAlignedFunctions.malloc = fn ? fn : ZtMallocMemAlignedStub;
}
void ZtMemSetReallocAligned(void* (*fn)(void*, size_t, size_t)) {
    ztMemoryAlignedFunctions.realloc = fn ? fn : ZtReallocMemAlignedStub;
}
void ZtMemSetFreeAligned(void (*fn)(void*)) { ztMemoryAlignedFunctions.free = fn ? fn : ZtFreeMemAlignedStub; }

namespace {

void InstallGeneric() { ztMemoryFunctions = {ZtMallocGeneric, ZtReallocGeneric, ZtFreeGeneric}; }
void InstallAlignedGeneric() {
    ztMemoryAlignedFunctions = {ZtMallocAlignedGeneric, ZtReallocAlignedGeneric, ZtFreeAlignedGeneric};
}

// The aligned block's header: the requested size, then the raw block's address, ending at the result.
struct AlignedHeader {
    size_t size;
    void* raw;
};
static_assert(sizeof(AlignedHeader) == 2 * sizeof(void*));

AlignedHeader ReadHeader(const void* block) {
    AlignedHeader h;
    std::memcpy(&h, static_cast<const uint8_t*>(block) - sizeof h, sizeof h);
    return h;
}

}  // namespace

void* ZtMallocMemStub(size_t size) {
    InstallGeneric();
    return ztMemoryFunctions.malloc(size);
}
void* ZtReallocMemStub(void* pointer, size_t size) {
    InstallGeneric();
    return ztMemoryFunctions.realloc(pointer, size);
}
void ZtFreeMemStub(void* pointer) {
    InstallGeneric();
    ztMemoryFunctions.free(pointer);
}
void* ZtMallocMemAlignedStub(size_t size, size_t alignment) {
    InstallAlignedGeneric();
    return ztMemoryAlignedFunctions.malloc(size, alignment);
}
void* ZtReallocMemAlignedStub(void* pointer, size_t size, size_t alignment) {
    InstallAlignedGeneric();
    return ztMemoryAlignedFunctions.realloc(pointer, size, alignment);
}
void ZtFreeMemAlignedStub(void* pointer) {
    InstallAlignedGeneric();
    ztMemoryAlignedFunctions.free(pointer);
}

void* ZtMallocGeneric(size_t size) { return std::malloc(size); }
void* ZtReallocGeneric(void* pointer, size_t size) { return std::realloc(pointer, size); }
void ZtFreeGeneric(void* pointer) { std::free(pointer); }

void* ZtMallocAlignedGeneric(size_t size, size_t alignment) {
    if (alignment == 0) alignment = 1;
    const size_t header = sizeof(AlignedHeader);
    if (size > SIZE_MAX - alignment - header) return nullptr;
    auto* raw = static_cast<uint8_t*>(std::malloc(size + alignment + header - 1));
    if (!raw) return nullptr;
    const uintptr_t first = reinterpret_cast<uintptr_t>(raw) + header;
    const uintptr_t aligned = (first + alignment - 1) / alignment * alignment;
    auto* block = reinterpret_cast<uint8_t*>(aligned);
    const AlignedHeader h{size, raw};
    std::memcpy(block - header, &h, header);
    return block;
}

void ZtFreeAlignedGeneric(void* pointer) {
    if (!pointer) return;
    std::free(ReadHeader(pointer).raw);
}

void* ZtReallocAlignedGeneric(void* pointer, size_t size, size_t alignment) {
    if (!pointer) return ZtMallocAlignedGeneric(size, alignment);
    if (size == 0) {
        ZtFreeAlignedGeneric(pointer);
        return nullptr;
    }
    void* block = ZtMallocAlignedGeneric(size, alignment);
    if (!block) return nullptr;
    const size_t oldSize = ReadHeader(pointer).size;
    std::memcpy(block, pointer, size < oldSize ? size : oldSize);
    ZtFreeAlignedGeneric(pointer);
    return block;
}

}  // namespace zt
