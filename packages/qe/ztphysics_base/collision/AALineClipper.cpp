#include "ztphysics_base/collision/AALineClipper.h"

#include "ztphysics_base/collision/LineSegIntersect.h"

namespace zt::collision {

using math::fpu::Abs;
using math::fpu::Max;
using math::fpu::Min;

namespace {
Vector3 ScaleEpsilon(const Vector3& a, const Vector3& b) { return Max(Abs(a), Abs(b)) * 1e-06f; }
}  // namespace

AALineClipper::AALineClipper(const Vector3& start, const Vector3& end, const AABBox& box) {
    Init(start, end, ScaleEpsilon(start, end), box);
}
AALineClipper::AALineClipper(const Vector3& start, const Vector3& end, const Vector3& padding, const AABBox& box) {
    Init(start, end, ScaleEpsilon(start, end) + padding, box);
}

void AALineClipper::Init(const Vector3& start, const Vector3& end, const Vector3& padding, const AABBox& box) {
    const Vector3 s = Max(Max(Abs(box.m_min), Abs(box.m_max)), Abs(start)) * 1e-06f;
    const Vector3 h = (end - start) * 0.5f;
    Vector3 g, sg;
    for (int i = 0; i < 3; ++i) {
        const float hi = (&h.x)[i], ah = Abs(hi);
        // Floored so that a zero-length segment at the origin still gets a finite reciprocal.
        const float si = Max((&s.x)[i], kTinyFloat);
        (&g.x)[i] = Max(ah, si) - ah;
        (&sg.x)[i] = (&g.x)[i] * SgnNonZero(hi);
    }
    m_origin = start - sg;
    m_delta = end + sg - m_origin;
    m_recip = Vector3(1.0f / m_delta.x, 1.0f / m_delta.y, 1.0f / m_delta.z);
    m_padding = padding + g;
}

bool AALineClipper::ClipToAABBox(float& pa, float& pb, const AABBox& box) const {
    const Vector3 lo = (box.m_min - m_padding - m_origin) * m_recip;
    const Vector3 hi = (box.m_max + m_padding - m_origin) * m_recip;
    const Vector3 enter = Min(lo, hi), leave = Max(lo, hi);
    pa = Max(pa, Max(Max(enter.x, enter.y), enter.z));
    pb = Min(pb, Min(Min(leave.x, leave.y), leave.z));
    return pb > pa;
}

}  // namespace zt::collision
