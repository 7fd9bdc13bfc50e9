#pragma once
// Resource allocators hand out the four blocks a ResourceDescriptor asks for. Every memory
// category's allocator is one; the registry holds the process-wide default, falling back to the
// system allocator over the engine's aligned memory functions when nobody installed one.

#include <cstddef>
#include <cstdint>

#include "TwMalloc/ICoreAllocator.h"
#include "ztcore/Resource.h"

namespace zt {

class IResourceAllocator : public Qe::Allocator::ICoreAllocator {
public:
    ~IResourceAllocator() override = default;
    // Block allocations are resources with one block: the flags and the offset are not used.
    void* Alloc(size_t size, const char* name, unsigned int flags) override;
    void* Alloc(size_t size, const char* name, unsigned int flags, unsigned int align,
                unsigned int alignOffset = 0) override;
    void Free(void* block, size_t size = 0) override;
    virtual Resource DoAllocate(const ResourceDescriptor& descriptor, const char* name) = 0;
    virtual void DoFree(const Resource& resource) = 0;
    // Frees blocks 1 and 3 (nulling them in `resource`); blocks 0 and 2 stay allocated.
    virtual void DoFreeDisposable(Resource& resource);

    void* AllocateMemoryResource(uint32_t size, uint32_t alignment, const char* name);  // block 0 of DoAllocate

    // Allocator objects live in memory of the process-wide default core allocator.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block) noexcept;
};

// Blocks from the engine's aligned memory functions; blocks of size 0 stay null.
class SystemAllocatorGeneric final : public IResourceAllocator {
public:
    // All blocks or none: when one block cannot be had, the others are given back and the
    // result is empty.
    Resource DoAllocate(const ResourceDescriptor& descriptor, const char* name) override;
    void DoFree(const Resource& resource) override;
};

class ResourceAllocatorRegistry {
public:
    // The default; the first call makes the static system allocator the default if none is set.
    static IResourceAllocator* GetDefaultAllocator();
    static void SetDefaultAllocator(IResourceAllocator* allocator);  // null: the system allocator serves

private:
    static IResourceAllocator* sDefaultAllocator;  // set during boot, before other threads run
};

IResourceAllocator* GetDefaultAllocator();  // forwards to the registry

}  // namespace zt
