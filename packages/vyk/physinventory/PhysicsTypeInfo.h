#pragma once
// How the inventory frees the physics objects handed to it: collision volumes, aggregates,
// assembly definitions and bit tables. The objects are built by their owners, so loading makes
// nothing and reloading keeps the object.

#include "scaffold/Inventory.h"
#include "ztarena_base/Atoms.h"

namespace Vyk::Physics {

class VolumeTypeInfo : public IResourceTypeInfo {
public:
    void* LoadResource(const ResourceKey&) override { return nullptr; }
    void UnloadResource(void* resource, const ResourceKey& key) override;  // the volume's release, then its memory
    bool ReloadResource(void*, const ResourceKey&) override { return true; }
};

// Frees the object's memory through the default core allocator.
class MemoryTypeInfo : public IResourceTypeInfo {
public:
    void* LoadResource(const ResourceKey&) override { return nullptr; }
    void UnloadResource(void* resource, const ResourceKey& key) override;
    bool ReloadResource(void*, const ResourceKey&) override { return true; }
};

class AggregateTypeInfo : public MemoryTypeInfo {};
class AssemblyDefinitionTypeInfo : public MemoryTypeInfo {};
class BitTableTypeInfo : public MemoryTypeInfo {};

extern VolumeTypeInfo gVolumeTypeInfo;
extern AggregateTypeInfo gAggregateTypeInfo;
extern AssemblyDefinitionTypeInfo gAssemblyDefinitionTypeInfo;
extern BitTableTypeInfo gBitTableTypeInfo;

BitTableTypeInfo* GetBitTableTypeInfo();

}  // namespace Vyk::Physics

// Bit tables (the skeleton's part-pair culling tables) are keyed by the bit-table description.
template <> struct Vyk::ResourceTypeInfoOf<zt::core::arena::BitTable> {
    static IResourceTypeInfo* Get() { return Vyk::Physics::GetBitTableTypeInfo(); }
};
