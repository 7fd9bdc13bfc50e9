#pragma once
// The axis-aligned box every collision type shares, held in native floats, and its stored form
// (arena object type 0x80005 and the box inside an aggregate), held big-endian.

#include "ztarena_base/FixupArchive.h"
#include "ztcore/Endian.h"
#include "ztmath/Matrix.h"

namespace zt::collision {

using Vector3 = math::fpu::Vector3Template<float>;
using Matrix44Affine = math::fpu::Matrix44AffineTemplate<float>;

struct AABBoxMemoryDumpPolicy {};

template <typename M, typename V, typename Policy> struct AABBoxTemplate {
    AABBoxTemplate() = default;  // undefined corners
    AABBoxTemplate(float minX, float minY, float minZ, float maxX, float maxY, float maxZ)
        : m_min(minX, minY, minZ), m_max(maxX, maxY, maxZ) {}
    AABBoxTemplate(const V& mn, const V& mx) : m_min(mn), m_max(mx) {}

    // Touching counts as overlapping.
    bool Overlaps(const AABBoxTemplate& o) const {
        return o.m_max.x >= m_min.x && o.m_max.y >= m_min.y && o.m_max.z >= m_min.z && o.m_min.x <= m_max.x &&
               o.m_min.y <= m_max.y && o.m_min.z <= m_max.z;
    }
    // Points on the faces are inside.
    bool Contains(const V& p) const {
        const V d = math::fpu::Max(math::fpu::Max(p - m_max, m_min - p), V(0.0f, 0.0f, 0.0f));
        return d.x == 0.0f && d.y == 0.0f && d.z == 0.0f;
    }
    bool Contains(const AABBoxTemplate& b) const {
        return b.m_max.x <= m_max.x && b.m_max.y <= m_max.y && b.m_max.z <= m_max.z && b.m_min.x >= m_min.x &&
               b.m_min.y >= m_min.y && b.m_min.z >= m_min.z;
    }
    // Grows or shrinks about the centre.
    void Scale(float factor) {
        const V d = (m_max - m_min) * ((factor - 1.0f) * 0.5f);
        m_min -= d;
        m_max += d;
    }
    void Grow(const V& by) {
        m_min -= by;
        m_max += by;
    }
    // The box of this box carried by M: centre as a point, half-extent through |M|.
    AABBoxTemplate Transform(const M& m) const {
        const V c = math::fpu::TransformPoint((m_min + m_max) * 0.5f, m);
        const V h = (m_max - m_min) * 0.5f;
        const V e = math::fpu::Abs(m.xAxis) * h.x + math::fpu::Abs(m.yAxis) * h.y + math::fpu::Abs(m.zAxis) * h.z;
        return {c - e, c + e};
    }
    float Volume() const {
        const V s = m_max - m_min;
        return s.x * s.y * s.z;
    }

    V m_min, m_max;
};

using AABBox = AABBoxTemplate<math::fpu::Matrix44AffineTemplate<float>, math::fpu::Vector3Template<float>,
                              AABBoxMemoryDumpPolicy>;
static_assert(sizeof(AABBox) == 24);

template <typename M, typename V, typename P>
AABBoxTemplate<M, V, P> Union(const AABBoxTemplate<M, V, P>& a, const AABBoxTemplate<M, V, P>& b) {
    return {math::fpu::Min(a.m_min, b.m_min), math::fpu::Max(a.m_max, b.m_max)};
}

// The stored box: minimum then maximum corner, six big-endian floats.
struct StoredAABBox {
    be<float> m_min[3];
    be<float> m_max[3];

    AABBox Get() const { return {m_min[0], m_min[1], m_min[2], m_max[0], m_max[1], m_max[2]}; }
    void Set(const AABBox& b) {
        m_min[0] = b.m_min.x, m_min[1] = b.m_min.y, m_min[2] = b.m_min.z;
        m_max[0] = b.m_max.x, m_max[1] = b.m_max.y, m_max[2] = b.m_max.z;
    }
    // Plain values only: the fix-up leaves them as stored.
    template <typename Archive> void Serialize(Archive& ar, uint32_t) {
        ar & Qe::Serialization::MakeNamedArray(m_min, 3, "m_min");
        ar & Qe::Serialization::MakeNamedArray(m_max, 3, "m_max");
    }
};
static_assert(sizeof(StoredAABBox) == 24);

}  // namespace zt::collision
