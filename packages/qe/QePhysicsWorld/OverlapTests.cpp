#include "QePhysicsWorld/OverlapTests.h"

namespace Qe::Physics {

using zt::collision::Vector3;

namespace {

// b when a >= 0, else c.
inline float FSel(float a, float b, float c) { return a >= 0.0f ? b : c; }
inline float FAbs(float x) { return FSel(x, x, -x); }
inline float FMin(float a, float b) { return FSel(a - b, b, a); }
inline float FMax(float a, float b) { return FSel(a - b, a, b); }

// 1 where the axis separates, else 0: the triangle's projections on `axis` lie wholly outside
// the box's radius. A zero axis (parallel edges) projects everything to 0 and never separates.
inline float AxisSeparates(const Vector3& axis, const Vector3& v0, const Vector3& v1, const Vector3& v2,
                           const Vector3& h) {
    const float p0 = Dot(axis, v0), p1 = Dot(axis, v1), p2 = Dot(axis, v2);
    const float r = h.x * FAbs(axis.x) + h.y * FAbs(axis.y) + h.z * FAbs(axis.z);
    const float lo = FMin(p0, FMin(p1, p2)), hi = FMax(p0, FMax(p1, p2));
    return FSel(r - lo, 0.0f, 1.0f) + FSel(hi + r, 0.0f, 1.0f);
}

}  // namespace

bool AABoxTriangleOverlapTestOpt(const zt::collision::AABBox& box, const zt::collision::GPTriangle& t) {
    const Vector3 c = (box.m_min + box.m_max) * 0.5f, h = (box.m_max - box.m_min) * 0.5f;
    const Vector3 v0 = t.mPos - c, v1 = t.mFaceNormals[1] - c, v2 = t.mFaceNormals[2] - c;
    const Vector3 e[3] = {v1 - v0, v2 - v1, v0 - v2};
    const Vector3 axes[3] = {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)};
    float separated = 0.0f;
    for (const Vector3& a : axes)
        for (const Vector3& edge : e) separated += AxisSeparates(Cross(a, edge), v0, v1, v2, h);
    for (const Vector3& a : axes) separated += AxisSeparates(a, v0, v1, v2, h);
    // The plane: the box's reach along the normal (its corner most along it) against the offset.
    const Vector3 n = Cross(e[0], e[1]);
    const float d = Dot(n, v0);
    const float reach = Dot(n, Vector3(FSel(n.x, h.x, -h.x), FSel(n.y, h.y, -h.y), FSel(n.z, h.z, -h.z)));
    separated += FSel(reach - d, 0.0f, 1.0f) + FSel(d + reach, 0.0f, 1.0f);
    return separated == 0.0f;
}

namespace collision_ppq {

bool SphereSphereOverlap_Branchless(const Vector3& a, const float& ra, const Vector3& b, const float& rb,
                                    const float& margin) {
    const Vector3 d = b - a;
    const float r = ra + rb + margin;
    return FSel(Dot(d, d) - r * r, 0.0f, 1.0f) != 0.0f;
}

bool CapsuleSphereOverlap_Branchless(const Vector3& centre, const Vector3& axis, const float& halfLength,
                                     const float& capsuleRadius, const Vector3& sphereCentre,
                                     const float& sphereRadius, const float& margin) {
    const float t = FMax(-halfLength, FMin(halfLength, Dot(sphereCentre - centre, axis)));
    const Vector3 d = sphereCentre - (centre + axis * t);
    const float r = sphereRadius + capsuleRadius + margin;
    return FSel(Dot(d, d) - r * r, 0.0f, 1.0f) != 0.0f;
}

}  // namespace collision_ppq
}  // namespace Qe::Physics
