#pragma once
// Overlap tests the world layer's pools and pipelines run per candidate: the box-triangle test
// and two sphere tests, evaluated with float selects rather than branches.

#include "ztphysics_base/collision/AABBox.h"
#include "ztphysics_base/collision/PrimitivePair.h"

namespace Qe::Physics {

// Separating axes of a box and a triangle (nine edge-axis crosses, the box's three axes, the
// triangle's plane); touching counts as overlap.
bool AABoxTriangleOverlapTestOpt(const zt::collision::AABBox& box, const zt::collision::GPTriangle& triangle);

namespace collision_ppq {

// |b - a|^2 < (ra + rb + margin)^2, strictly.
bool SphereSphereOverlap_Branchless(const zt::collision::Vector3& a, const float& ra, const zt::collision::Vector3& b,
                                    const float& rb, const float& margin);
// The sphere against the capsule's axis segment clamped to [-halfLength, halfLength].
bool CapsuleSphereOverlap_Branchless(const zt::collision::Vector3& centre, const zt::collision::Vector3& axis,
                                     const float& halfLength, const float& capsuleRadius,
                                     const zt::collision::Vector3& sphereCentre, const float& sphereRadius,
                                     const float& margin);

}  // namespace collision_ppq
}  // namespace Qe::Physics
