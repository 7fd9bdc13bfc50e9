#include "physinventory/PhysicsTypeInfo.h"

#include "TwMalloc/ICoreAllocator.h"
#include "ztphysics_base/collision/Volume.h"

namespace Vyk::Physics {

VolumeTypeInfo gVolumeTypeInfo;
AggregateTypeInfo gAggregateTypeInfo;
AssemblyDefinitionTypeInfo gAssemblyDefinitionTypeInfo;
BitTableTypeInfo gBitTableTypeInfo;

BitTableTypeInfo* GetBitTableTypeInfo() { return &gBitTableTypeInfo; }

void VolumeTypeInfo::UnloadResource(void* resource, const ResourceKey&) {
    if (!resource) return;
    static_cast<zt::collision::Volume*>(resource)->Release();
    Qe::Allocator::ICoreAllocator::GetDefaultAllocator()->Free(resource);
}

void MemoryTypeInfo::UnloadResource(void* resource, const ResourceKey&) {
    if (resource) Qe::Allocator::ICoreAllocator::GetDefaultAllocator()->Free(resource);
}

}  // namespace Vyk::Physics
