#pragma once
// Clips a segment's parameter range to axis-aligned boxes. A segment too short along an axis
// (down to zero length) is lengthened to a scale-relative epsilon there, so its reciprocal
// direction stays finite.

#include "ztphysics_base/collision/AABBox.h"
#include "ztphysics_base/collision/Volume.h"

namespace zt::collision {

class AALineClipper {
public:
    AALineClipper() = default;
    AALineClipper(const Vector3& start, const Vector3& end, const AABBox& box);
    AALineClipper(const Vector3& start, const Vector3& end, const Vector3& padding, const AABBox& box);
    void Init(const Vector3& start, const Vector3& end, const Vector3& padding, const AABBox& box);
    // Narrows [pa, pb] to the part inside the box grown by the padding; true when some is left.
    bool ClipToAABBox(float& pa, float& pb, const AABBox& box) const;

    Vector3 m_origin, m_delta, m_recip, m_padding;
};

}  // namespace zt::collision
