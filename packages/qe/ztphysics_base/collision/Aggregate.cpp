#include "ztphysics_base/collision/Aggregate.h"

#include "ztphysics_base/collision/ClusteredMesh.h"
#include "ztphysics_base/collision/MappedArray.h"
#include "ztphysics_base/collision/TriangleKDTreeProcedural.h"

namespace zt::collision {

namespace {
// One slot per collision object type 0x80000-0x80007; the library's own tables are constant, so
// they are in place before any code runs.
const Aggregate::VTable* sAggregateVTables[8] = {
    nullptr, nullptr, &SimpleMappedArray::sm_vTable, &TriangleKDTreeProcedural::sm_vTable,
    &KDTreeMappedArray::sm_vTable, nullptr, &ClusteredMesh::sm_vTable, nullptr,
};
}  // namespace

uint32_t TagBitsFor(uint32_t numVolumes) {
    uint64_t n = uint64_t(numVolumes) + 1;
    uint32_t bits = 0;
    while (n) n >>= 1, ++bits;
    return bits;
}

Aggregate::Aggregate(uint32_t numVolumes, const VTable* vtable) {
    m_AABB.Set(AABBox(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f));
    m_vTable = vtable ? vtable->m_type : uint32_t(ZTCOBJECTTYPE_NA);
    m_numTagBits = TagBitsFor(numVolumes);
    m_numVolumes = numVolumes;
    pad = 0u;
}

bool Aggregate::IsAggregateObjectType(uint32_t type) {
    return type == ZTCOBJECTTYPE_SIMPLEMAPPEDARRAY || type == ZTCOBJECTTYPE_TRIANGLEKDTREEPROCEDURAL ||
           type == ZTCOBJECTTYPE_KDTREEMAPPEDARRAY || type == ZTCOBJECTTYPE_CLUSTEREDMESH;
}

const Aggregate::VTable* Aggregate::FindVTable(uint32_t type) {
    return type >= ZTCOBJECTTYPE_NA && type < ZTCOBJECTTYPE_NA + 8 ? sAggregateVTables[type - ZTCOBJECTTYPE_NA]
                                                                   : nullptr;
}

const Aggregate::VTable* Aggregate::RegisterVTable(uint32_t type, const VTable* table) {
    if (type < ZTCOBJECTTYPE_NA || type >= ZTCOBJECTTYPE_NA + 8) return nullptr;
    const VTable* old = sAggregateVTables[type - ZTCOBJECTTYPE_NA];
    sAggregateVTables[type - ZTCOBJECTTYPE_NA] = table;
    return old;
}

}  // namespace zt::collision
