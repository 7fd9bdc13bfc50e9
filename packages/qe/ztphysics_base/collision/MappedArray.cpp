#include "ztphysics_base/collision/MappedArray.h"

#include <new>

#include "ztarena_base/Arena.h"
#include "ztphysics_base/collision/AggregateWalk.h"
#include "ztphysics_base/collision/ClusteredMesh.h"
#include "ztphysics_base/collision/TriangleKDTreeProcedural.h"
#include "ztphysics_base/collision/VolumeQuery.h"

namespace zt::collision {

namespace {

// An aggregate member must name an aggregate that comes earlier in the same arena (or lives in
// another one, loaded before): then no walk of an array can come back to the array, and hostile
// data cannot make a query walk a chain of arrays that contain each other.
bool NamesEarlierAggregate(const Volume& v, core::arena::ArenaIterator* it) {
    if (v.Type() != VOLUMETYPEAGGREGATE) return true;
    core::arena::Arena* a = it->m_arena;
    const core::arena::ArenaDictEntry* e = a->IdToEntry(v.aggregateData.agg.address());
    const core::arena::ArenaDictEntry* dict = a->Dict();
    if (e < dict || e >= dict + uint32_t(a->numUsed)) return true;
    return it->m_dictEntry > 0 && uint32_t(e - dict) < it->m_dictEntry - 1;  // FixupNext has moved past us
}

// The volume array of a stored mapped array: 4-aligned, after the record, inside the object.
bool CheckVolumes(const uint8_t* base, uint32_t size, uint32_t headerSize, uint32_t& endOut,
                  core::arena::ArenaIterator* it) {
    core::arena::Arena* arena = it->m_arena;
    const auto& a = *reinterpret_cast<const MappedArray*>(base);
    const uint32_t n = a.m_numVolumes, at = a.m_volumes.address();
    if (at % 4 != 0 || at < headerSize || at > size || n > (size - at) / sizeof(Volume)) return false;
    const auto* vols = reinterpret_cast<const Volume*>(base + at);
    for (uint32_t i = 0; i < n; ++i)
        if (!Volume::CheckStored(vols[i], arena) || !NamesEarlierAggregate(vols[i], it)) return false;
    endOut = at + n * uint32_t(sizeof(Volume));
    return true;
}

void FixupVolumes(uint8_t* base, core::arena::Arena* arena) {
    auto& a = *reinterpret_cast<MappedArray*>(base);
    a.m_volumes.setAddress(core::ToConsoleAddress(base) + a.m_volumes.address());
    for (uint32_t i = 0, n = a.m_numVolumes; i < n; ++i) Volume::FixupStored(*a.GetVolume(i), arena);
}

}  // namespace

const Aggregate::VTable SimpleMappedArray::sm_vTable =
    AggregateMethods<SimpleMappedArray>::Table(ZTCOBJECTTYPE_SIMPLEMAPPEDARRAY, 4, 0);
const Aggregate::VTable KDTreeMappedArray::sm_vTable =
    AggregateMethods<KDTreeMappedArray>::Table(ZTCOBJECTTYPE_KDTREEMAPPEDARRAY, 4, 0);

void MappedArray::UpdateBox() {
    const uint32_t n = m_numVolumes;
    if (n == 0) return;
    AABBox all, box;
    GetVolume(0)->GetBBox(nullptr, 0, all);
    for (uint32_t i = 1; i < n; ++i)
        if (GetVolume(i)->GetBBox(nullptr, 0, box)) all = Union(all, box);
    m_AABB.Set(all);
}

SimpleMappedArray* SimpleMappedArray::Initialize(const Resource& res, uint32_t n, const VTable* vtable,
                                                 uint32_t headerSize) {
    void* at = res.m_baseResources[0];
    if (!at) return nullptr;
    auto* a = new (at) SimpleMappedArray(n, vtable);
    a->m_volumes = reinterpret_cast<Volume*>(MemAlign(static_cast<uint8_t*>(at) + headerSize, 4));
    return a;
}

bool SimpleMappedArray::LineIntersectionQueryThis(VolumeLineQuery* q, const Matrix44Affine* m) const {
    for (uint32_t i = q->m_aggIndex, n = m_numVolumes; i < n; ++i) {
        uint32_t tag, bits;
        MemberTag(q->m_tag, q->m_numTagBits, i, m_numTagBits, tag, bits);
        const Volume* v = GetVolume(i);
        const bool added = v->Type() == VOLUMETYPEAGGREGATE ? q->AddVolumeRef(v, m, tag, bits)
                                                            : q->AddPrimitiveRef(v, m, tag, bits);
        if (!added) return false;  // resumes with this member
        q->m_aggIndex = i + 1;
    }
    return true;
}

bool SimpleMappedArray::BBoxOverlapQueryThis(VolumeBBoxQuery* q, const Matrix44Affine* m) const {
    for (uint32_t i = q->m_aggIndex, n = m_numVolumes; i < n; ++i) {
        const Volume* v = GetVolume(i);
        AABBox box;
        if (v->IsEnabled() && v->GetBBox(m, 0, box) && box.Overlaps(q->m_aabb)) {
            uint32_t tag, bits;
            MemberTag(q->m_tag, q->m_numTagBits, i % 65536, m_numTagBits, tag, bits);
            if (!q->AddVolumeRef(v, m, box, tag, bits)) return false;
        }
        q->m_aggIndex = i + 1;
    }
    return true;
}

int SimpleMappedArray::Fixup(void* object, core::arena::ArenaIterator* it) {
    if (!core::arena::ArenaObjectFits<MappedArray>(object, it)) return 0;
    auto* base = static_cast<uint8_t*>(object);
    uint32_t end = 0;
    if (!CheckVolumes(base, it->m_objectSize, sizeof(MappedArray), end, it)) return 0;
    FixupVolumes(base, it->m_arena);
    static_cast<SimpleMappedArray*>(object)->m_vTable = uint32_t(ZTCOBJECTTYPE_SIMPLEMAPPEDARRAY);
    return 1;
}

// ---- KD-tree mapped array ----

uint32_t KDTreeMappedArray::GetSizeThis() const {
    const KDTree* t = m_map.get();
    return GetResourceDescriptor(m_numVolumes, t ? uint32_t(t->m_numBranchNodes) : 0, AABBox())
        .GetBaseResourceDescriptor(0)
        .m_size;
}

bool KDTreeMappedArray::LineIntersectionQueryThis(VolumeLineQuery* q, const Matrix44Affine* m) const {
    const KDTree* tree = m_map.get();
    if (!tree) return true;
    auto* t = static_cast<KDTreeLineQuery*>(q->m_curSpatialMapQuery);
    if (!t) {
        Vector3 s, e;
        LocalSegment(q, m, s, e);
        t = new (q->m_spatialMapQueryMem) KDTreeLineQuery(tree, s, e, q->m_fatness);
        if (q->m_resultsSet != ALLLINEINTERSECTIONS) t->ClipEnd(q->m_endClipVal);
        q->m_curSpatialMapQuery = t;
    }
    const uint32_t n = m_numVolumes;
    uint32_t i;
    while (HasRefRoom(q) && t->GetNext(i)) {
        if (i >= n) continue;
        uint32_t tag, bits;
        MemberTag(q->m_tag, q->m_numTagBits, i, m_numTagBits, tag, bits);
        q->AddVolumeRef(GetVolume(i), m, tag, bits);  // with room, only nesting too deep refuses it
    }
    return HasRefRoom(q);
}

bool KDTreeMappedArray::BBoxOverlapQueryThis(VolumeBBoxQuery* q, const Matrix44Affine* m) const {
    const KDTree* tree = m_map.get();
    if (!tree) return true;
    auto* t = static_cast<KDTreeBBoxQuery*>(q->m_curSpatialMapQuery);
    if (!t) {
        t = new (q->m_spatialMapQueryMem) KDTreeBBoxQuery(tree, LocalBox(q->m_aabb, m));
        q->m_curSpatialMapQuery = t;
    }
    const uint32_t n = m_numVolumes;
    uint32_t i;
    while (HasRefRoom(q) && t->GetNext(i)) {
        if (i >= n) continue;
        const Volume* v = GetVolume(i);
        AABBox box;
        if (!v->IsEnabled() || !v->GetBBox(m, 0, box) || !box.Overlaps(q->m_aabb)) continue;
        uint32_t tag, bits;
        MemberTag(q->m_tag, q->m_numTagBits, i, m_numTagBits, tag, bits);
        q->AddVolumeRef(v, m, box, tag, bits);
    }
    return HasRefRoom(q);
}

int KDTreeMappedArray::Fixup(void* object, core::arena::ArenaIterator* it) {
    if (!core::arena::ArenaObjectFits<KDTreeMappedArray>(object, it)) return 0;
    auto* base = static_cast<uint8_t*>(object);
    auto& a = *static_cast<KDTreeMappedArray*>(object);
    uint32_t end = 0;
    if (!CheckVolumes(base, it->m_objectSize, sizeof(KDTreeMappedArray), end, it)) return 0;
    const uint32_t treeAt = a.m_map.address();
    KDTreeLeafRule rule;
    rule.numEntries = a.m_numVolumes;
    if (treeAt < end || !CheckStoredKDTree(base, it->m_objectSize, treeAt, rule)) return 0;
    FixupVolumes(base, it->m_arena);
    a.m_map.setAddress(core::ToConsoleAddress(base) + treeAt);
    FixupStoredKDTree(base, *a.m_map.get());
    a.m_vTable = uint32_t(ZTCOBJECTTYPE_KDTREEMAPPEDARRAY);
    return 1;
}

void RegisterAggregateArenaReadCallbacks() {
    using core::arena::ArenaTypeRegGetType;
    ArenaTypeRegGetType(ZTCOBJECTTYPE_SIMPLEMAPPEDARRAY)
        ->SetFixup(SimpleMappedArray::Fixup, "zt::collision::SimpleMappedArray::Fixup");
    ArenaTypeRegGetType(ZTCOBJECTTYPE_TRIANGLEKDTREEPROCEDURAL)
        ->SetFixup(TriangleKDTreeProcedural::Fixup, "zt::collision::TriangleKDTreeProcedural::Fixup");
    ArenaTypeRegGetType(ZTCOBJECTTYPE_KDTREEMAPPEDARRAY)
        ->SetFixup(KDTreeMappedArray::Fixup, "zt::collision::KDTreeMappedArray::Fixup");
    ArenaTypeRegGetType(ZTCOBJECTTYPE_CLUSTEREDMESH)->SetFixup(ClusteredMesh::Fixup, "zt::collision::ClusteredMesh::Fixup");
}

}  // namespace zt::collision
