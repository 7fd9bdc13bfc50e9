#pragma once
// Builds an object inside resources it allocates: the type says what memory it needs
// (T::GetResourceDescriptor(args...)) and constructs itself in the blocks it was given
// (T::Initialize(resource, args...), null on failure).

#include "ztcore/Resource.h"
#include "ztcore/ResourceAllocator.h"

namespace zt {

template <typename T> struct AllocatedResource {
    T* m_ptr = nullptr;                         // null when creation failed
    Resource m_resource;                        // the object's blocks
    ResourceDescriptor m_resourceDescriptor;    // what was asked for
    IResourceAllocator* m_allocator = nullptr;  // where the blocks go back
};

template <typename T> class Creator {
public:
    explicit Creator(IResourceAllocator& allocator) : m_allocator(allocator) {}

    // An allocation that misses a block never reaches Initialize. When Initialize fails the blocks are freed at once and the result's resource is empty.
    template <typename... Args> AllocatedResource<T> New(Args&&... args) {
        AllocatedResource<T> result;
        result.m_resourceDescriptor = T::GetResourceDescriptor(args...);
        result.m_resource = m_allocator.DoAllocate(result.m_resourceDescriptor, nullptr);
        result.m_allocator = &m_allocator;
        if (!Complete(result.m_resourceDescriptor, result.m_resource)) {
            m_allocator.DoFree(result.m_resource);
            result.m_resource = Resource();
            return result;
        }
        result.m_ptr = T::Initialize(result.m_resource, args...);
        if (!result.m_ptr) {
            m_allocator.DoFree(result.m_resource);
            result.m_resource = Resource();
        }
        return result;
    }

private:
    static bool Complete(const ResourceDescriptor& d, const Resource& r) {
        for (int i = 0; i < kNumResourceBlocks; ++i)
            if (d.m_baseResourceDescriptors[i].m_size != 0 && !r.m_baseResources[i]) return false;
        return true;
    }

    IResourceAllocator& m_allocator;
};

}  // namespace zt
