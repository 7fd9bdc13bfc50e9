#include "ztcore/ResourceAllocator.h"

#include <initializer_list>

#include "ztcore/MemoryFunctions.h"

namespace zt {

void* IResourceAllocator::AllocateMemoryResource(uint32_t size, uint32_t alignment, const char* name) {
    return DoAllocate(ResourceDescriptor(size, alignment), name).m_baseResources[0];
}

// Descriptors hold 32-bit sizes: a larger request is refused rather than cut short.
void* IResourceAllocator::Alloc(size_t size, const char* name, unsigned int) {
    return size > UINT32_MAX ? nullptr : AllocateMemoryResource(uint32_t(size), 1, name);
}

void* IResourceAllocator::Alloc(size_t size, const char* name, unsigned int, unsigned int align, unsigned int) {
    return size > UINT32_MAX ? nullptr : AllocateMemoryResource(uint32_t(size), align, name);
}

void IResourceAllocator::Free(void* block, size_t) { DoFree(Resource(block)); }

void IResourceAllocator::DoFreeDisposable(Resource& resource) {
    Resource disposable;
    for (int i : {1, 3}) {
        disposable.m_baseResources[i] = resource.m_baseResources[i];
        resource.m_baseResources[i] = nullptr;
    }
    DoFree(disposable);
}

void* IResourceAllocator::operator new(size_t size) noexcept {
    return Qe::Allocator::ICoreAllocator::GetDefaultAllocator()->Alloc(size, "zt::IResourceAllocator",
                                                                       Qe::Allocator::MEM_PERM);
}

void IResourceAllocator::operator delete(void* block) noexcept {
    Qe::Allocator::ICoreAllocator::GetDefaultAllocator()->Free(block);
}

Resource SystemAllocatorGeneric::DoAllocate(const ResourceDescriptor& descriptor, const char*) {
    Resource r;
    for (int i = 0; i < kNumResourceBlocks; ++i) {
        const BaseResourceDescriptor& d = descriptor.m_baseResourceDescriptors[i];
        if (d.m_size == 0) continue;
        r.m_baseResources[i] = ztMemoryAlignedFunctions.malloc(d.m_size, d.m_alignment);
        if (!r.m_baseResources[i]) {
            DoFree(r);
            return Resource();
        }
    }
    return r;
}

void SystemAllocatorGeneric::DoFree(const Resource& resource) {
    for (void* p : resource.m_baseResources) ztMemoryAlignedFunctions.free(p);
}

IResourceAllocator* ResourceAllocatorRegistry::sDefaultAllocator = nullptr;

namespace {

SystemAllocatorGeneric& SystemAllocator() {
    static SystemAllocatorGeneric sSystemAllocator;
    return sSystemAllocator;
}

}  // namespace

IResourceAllocator* ResourceAllocatorRegistry::GetDefaultAllocator() {
    static const bool sInitialised = [] {
        if (!sDefaultAllocator) sDefaultAllocator = &SystemAllocator();
        return true;
    }();
    (void)sInitialised;
    // A default withdrawn with null leaves the system allocator serving, never a null allocator.
    return sDefaultAllocator ? sDefaultAllocator : &SystemAllocator();
}

void ResourceAllocatorRegistry::SetDefaultAllocator(IResourceAllocator* allocator) { sDefaultAllocator = allocator; }

IResourceAllocator* GetDefaultAllocator() { return ResourceAllocatorRegistry::GetDefaultAllocator(); }

}  // namespace zt
