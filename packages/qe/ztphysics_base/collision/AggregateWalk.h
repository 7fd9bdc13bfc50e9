#pragma once
// Helpers the aggregate hooks share: the query brought into the aggregate's frame, buffer room,
// and the hit record a procedural triangle makes.

#include "ztphysics_base/collision/LineSegIntersect.h"
#include "ztphysics_base/collision/VolumeQuery.h"

namespace zt::collision {

// The query segment in the aggregate's frame (the rotation taken as orthonormal).
inline void LocalSegment(const VolumeLineQuery* q, const Matrix44Affine* m, Vector3& s, Vector3& e) {
    s = q->m_pt1, e = q->m_pt2;
    if (!m) return;
    const Matrix44Affine inv = math::fpu::InverseOfMatrixWithOrthonormal3x3(*m);
    s = math::fpu::TransformPoint(s, inv), e = math::fpu::TransformPoint(e, inv);
}

inline AABBox LocalBox(const AABBox& box, const Matrix44Affine* m) {
    return m ? box.Transform(math::fpu::InverseOfMatrixWithOrthonormal3x3(*m)) : box;
}

// Room for one more reference, whichever buffer it goes to.
inline bool HasRefRoom(const VolumeQueryBase* q) {
    return q->m_primNext < q->m_primBufferSize && q->m_stackNext < q->m_stackMax;
}

inline AABBox PointsBox(const Vector3* p, uint32_t n) {
    AABBox b(p[0], p[0]);
    for (uint32_t i = 1; i < n; ++i) b.m_min = math::fpu::Min(b.m_min, p[i]), b.m_max = math::fpu::Max(b.m_max, p[i]);
    return b;
}

// Completes a hit on a triangle decoded into `tri` (points in the aggregate's frame): the hit's
// position goes to world space, its normal is the face normal, its reference the pooled volume.
inline void FinishTriangleHit(VolumeLineQuery* q, VolumeLineSegIntersectResult& hit, TriangleVolume* tri,
                              const Matrix44Affine* m, uint32_t tag, uint32_t bits) {
    hit.v = q->CurrentInput();
    if (m) hit.position = math::fpu::TransformPoint(hit.position, *m);
    tri->GetNormal(hit.normal, m);
    hit.vRef.volume = tri;
    if (m) {
        hit.vRef.tmContents = *m;
        hit.vRef.tm = &hit.vRef.tmContents;
    } else {
        hit.vRef.tm = nullptr;
    }
    hit.vRef.bBox = AABBox(0, 0, 0, 0, 0, 0);
    hit.vRef.tag = tag;
    hit.vRef.numTagBits = uint8_t(bits > 255 ? 255 : bits);
    hit.vRef.input = q->CurrentInput();
}

}  // namespace zt::collision
