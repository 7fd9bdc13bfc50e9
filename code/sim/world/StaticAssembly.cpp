#include "code/sim/world/StaticAssembly.h"

#include "didarez/WorldRender.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "ztphysics_base/collision/Volume.h"
#include "ztphysics_base/physics/Assembly.h"

namespace Vyk {

namespace {

zt::IResourceAllocator* AssemblyAllocator() {
    return dizov::XAllocator::Instance()->GetResourceAllocator(dizov::kMemCategory_Physics);
}

const didarez::tCModelData::tMeshData* MeshTable(const didarez::tInstance* instance, uint32_t& count) {
    count = 0;
    const didarez::tCModelData* model = instance ? instance->m_pCModel.get() : nullptr;
    const didarez::tCModelData::tMeshData* table = model ? model->m_pMeshTable.get() : nullptr;
    if (table) count = model->m_iNumMeshes;
    return table;
}

}  // namespace

uint32_t CollisionMeshCount(const didarez::tInstance* instance) {
    uint32_t count = 0;
    MeshTable(instance, count);
    return count;
}

zt::collision::Volume* CollisionMeshVolume(zt::core::arena::Arena* arena, const didarez::tInstance* instance, uint32_t i) {
    uint32_t count = 0;
    const didarez::tCModelData::tMeshData* table = MeshTable(instance, count);
    if (!table || i >= count) return nullptr;
    return didarez::CollisionVolumeOf(arena, table[i].m_Mesh);
}

zt::physics::Assembly* NewStaticAssembly(zt::collision::Volume* volume) {
    zt::IResourceAllocator* allocator = AssemblyAllocator();
    const zt::ResourceDescriptor dd = zt::physics::AssemblyDefinition::GetResourceDescriptor(1, 0, 0);
    void* definitionMemory = allocator->Alloc(dd.GetSize(), "AssemblyDefinition", 0, 16);
    zt::physics::AssemblyDefinition* definition =
        definitionMemory ? zt::physics::AssemblyDefinition::Initialize(definitionMemory, 1, 0, 0) : nullptr;
    if (!definition) {
        allocator->Free(definitionMemory);
        return nullptr;
    }
    zt::physics::PartDefinition& part = definition->m_partDef[0];
    part.m_volume = volume;
    part.m_material = zt::physics::Material(0.0f, 0.0f, 0.0f);
    const zt::ResourceDescriptor ad = zt::physics::Assembly::GetResourceDescriptor(*definition);
    void* assemblyMemory = allocator->Alloc(ad.GetSize(), "Assembly", 0, 16);
    zt::physics::Assembly* assembly = assemblyMemory ? zt::physics::Assembly::Initialize(assemblyMemory, *definition) : nullptr;
    if (!assembly) {
        allocator->Free(assemblyMemory);
        allocator->Free(definitionMemory);
        return nullptr;
    }
    assembly->m_userData = nullptr;
    return assembly;
}

void DeleteStaticAssembly(zt::physics::Assembly* assembly) {
    if (!assembly) return;
    zt::IResourceAllocator* allocator = AssemblyAllocator();
    void* definition = const_cast<zt::physics::AssemblyDefinition*>(assembly->m_definition);
    allocator->Free(assembly);
    allocator->Free(definition);
}

}  // namespace Vyk
