#include "ztphysics_base/collision/TriangleKDTreeProcedural.h"

#include <new>

#include "ztarena_base/Arena.h"
#include "ztphysics_base/collision/AggregateWalk.h"

namespace zt::collision {

namespace {

using Tree = TriangleKDTreeProcedural;

// A pool volume for triangle i, points in the tree's frame.
TriangleVolume* MakeTriangle(const Tree& t, Volume* slot, uint32_t i, const Vector3& p0, const Vector3& p1,
                             const Vector3& p2) {
    auto* tri = static_cast<TriangleVolume*>(new (slot) Volume(VOLUMETYPETRIANGLE));
    tri->SetPoints(p0, p1, p2);
    tri->SetEdgeCos(-1.0f, -1.0f, -1.0f);
    const uint32_t id = t.m_tris.get()[i].id;
    tri->groupID = id;
    tri->surfaceID = id;
    tri->m_flags = t.GetTriangleFlags(i);  // the stale-normal bit is among them
    return tri;
}

bool InRange(uint32_t at, uint32_t count, uint32_t elem, uint32_t size, uint32_t from) {
    return at % 4 == 0 && at >= from && at <= size && count <= (size - at) / elem;
}

}  // namespace

const Aggregate::VTable TriangleKDTreeProcedural::sm_vTable =
    AggregateMethods<TriangleKDTreeProcedural>::Table(ZTCOBJECTTYPE_TRIANGLEKDTREEPROCEDURAL, 16, 1);

uint32_t TriangleKDTreeProcedural::GetSizeThis() const {
    return GetResourceDescriptor(m_numVerts, m_numVolumes, m_map->m_numBranchNodes, AABBox())
        .GetBaseResourceDescriptor(0)
        .m_size;
}

void TriangleKDTreeProcedural::GetTriangle(uint32_t i, Vector3& p0, Vector3& p1, Vector3& p2) const {
    const Triangle& t = m_tris.get()[i];
    const StoredVector3* v = m_verts.get();
    p0 = v[uint32_t(t.indices[0])].Get(), p1 = v[uint32_t(t.indices[1])].Get(), p2 = v[uint32_t(t.indices[2])].Get();
}

bool TriangleKDTreeProcedural::LineIntersectionQueryThis(VolumeLineQuery* q, const Matrix44Affine* m) const {
    Vector3 s, e;
    LocalSegment(q, m, s, e);
    auto* t = static_cast<KDTreeLineQuery*>(q->m_curSpatialMapQuery);
    if (!t) {
        t = new (q->m_spatialMapQueryMem) KDTreeLineQuery(m_map.get(), s, e, q->m_fatness);
        if (q->m_resultsSet != ALLLINEINTERSECTIONS) t->ClipEnd(q->m_endClipVal);
        q->m_curSpatialMapQuery = t;
    }
    const uint32_t n = m_numVolumes;
    uint32_t i;
    while (q->m_resCount < q->m_resMax && q->m_instVolCount < q->m_instVolMax && t->GetNext(i)) {
        if (i >= n) continue;
        Vector3 p0, p1, p2;
        GetTriangle(i, p0, p1, p2);
        VolumeLineSegIntersectResult hit;
        if (!TriangleLineSegIntersect(hit, s, e - s, p0, p1, p2, q->m_fatness, 0.0f)) continue;
        VolumeLineSegIntersectResult* out = q->NewHit();
        TriangleVolume* tri = MakeTriangle(*this, q->NewPoolVolume(), i, p0, p1, p2);
        if (q->m_resultsSet != ALLLINEINTERSECTIONS && hit.lineParam < q->m_endClipVal) {
            q->m_endClipVal = hit.lineParam;
            t->ClipEnd(hit.lineParam);
        }
        uint32_t tag, bits;
        MemberTag(q->m_tag, q->m_numTagBits, i, m_numTagBits, tag, bits);
        *out = hit;
        FinishTriangleHit(q, *out, tri, m, tag, bits);
    }
    // A full pool or hit buffer leaves the rest of the traversal for the next pass.
    return q->m_resCount < q->m_resMax && q->m_instVolCount < q->m_instVolMax;
}

bool TriangleKDTreeProcedural::BBoxOverlapQueryThis(VolumeBBoxQuery* q, const Matrix44Affine* m) const {
    auto* t = static_cast<KDTreeBBoxQuery*>(q->m_curSpatialMapQuery);
    if (!t) {
        t = new (q->m_spatialMapQueryMem) KDTreeBBoxQuery(m_map.get(), LocalBox(q->m_aabb, m));
        q->m_curSpatialMapQuery = t;
    }
    const uint32_t n = m_numVolumes;
    uint32_t i;
    while (q->m_instVolCount < q->m_instVolMax && q->m_primNext < q->m_primBufferSize && t->GetNext(i)) {
        if (i >= n) continue;
        Vector3 p[3];
        GetTriangle(i, p[0], p[1], p[2]);
        Vector3 w[3] = {p[0], p[1], p[2]};
        if (m)
            for (auto& v : w) v = math::fpu::TransformPoint(v, *m);
        const AABBox box = PointsBox(w, 3);
        if (!box.Overlaps(q->m_aabb)) continue;
        TriangleVolume* tri = MakeTriangle(*this, q->NewPoolVolume(), i, p[0], p[1], p[2]);
        uint32_t tag, bits;
        MemberTag(q->m_tag, q->m_numTagBits, i, m_numTagBits, tag, bits);
        q->AddPrimitiveRef(tri, m, box, tag, bits);
    }
    // Unfinished while triangles remain: the next pass resumes with them.
    return q->m_instVolCount < q->m_instVolMax && q->m_primNext < q->m_primBufferSize;
}

int TriangleKDTreeProcedural::Fixup(void* object, core::arena::ArenaIterator* it) {
    if (!core::arena::ArenaObjectFits<Tree>(object, it)) return 0;
    auto* base = static_cast<uint8_t*>(object);
    auto& a = *static_cast<Tree*>(object);
    const uint32_t size = it->m_objectSize, nv = a.m_numVerts, nt = a.m_numVolumes;
    const uint32_t vAt = a.m_verts.address(), tAt = a.m_tris.address(), fAt = a.m_flags.address();
    const uint32_t mapAt = a.m_map.address();
    if (!InRange(vAt, nv, 12, size, sizeof(Tree)) || !InRange(tAt, nt, 16, size, sizeof(Tree)) ||
        !InRange(fAt, (nt + 7) / 8, 4, size, sizeof(Tree)) || mapAt < sizeof(Tree))
        return 0;
    const auto* tris = reinterpret_cast<const Triangle*>(base + tAt);
    for (uint32_t i = 0; i < nt; ++i)
        for (const auto& index : tris[i].indices)
            if (uint32_t(index) >= nv) return 0;
    KDTreeLeafRule rule;
    rule.numEntries = nt;
    if (!CheckStoredKDTree(base, size, mapAt, rule)) return 0;
    const uint32_t b = core::ToConsoleAddress(base);
    a.m_map.setAddress(b + mapAt);
    FixupStoredKDTree(base, *a.m_map.get());
    a.m_tris.setAddress(b + tAt);
    a.m_verts.setAddress(b + vAt);
    a.m_flags.setAddress(b + fAt);
    a.m_vTable = uint32_t(ZTCOBJECTTYPE_TRIANGLEKDTREEPROCEDURAL);
    return 1;
}

}  // namespace zt::collision
