#include "ztphysics_base/collision/PrimitivePair.h"

#include <cmath>
#include <initializer_list>
#include <utility>

#include "ztphysics_base/collision/VolumeQuery.h"

namespace zt::collision {

using math::fpu::Cross;
using math::fpu::Dot;

namespace {

constexpr float kEps = 1.1920929e-07f;
constexpr float kTiny = 1.17549435e-38f;

float Len(const Vector3& v) { return std::sqrt(Dot(v, v)); }
Vector3 Unit(const Vector3& v) {
    const float l2 = Dot(v, v);
    return l2 > kTiny ? v * (1.0f / std::sqrt(l2)) : v;
}
float Absf(float x) { return std::fabs(x); }

}  // namespace

// ---- Features ----

void FeatureEdge::Make(const Vector3& a, const Vector3& b) {
    base = a;
    const Vector3 d = b - a;
    length = Len(d);
    dir = length > 0.0f ? d * (1.0f / length) : Vector3(0, 0, 0);
    pn = Vector3(0, 0, 0);
}

void FeatureEdge::build_plane(const Vector3& faceNormal) {
    const Vector3 p = Cross(dir, faceNormal);
    const float l2 = Dot(p, p);
    pn = l2 > kTiny ? p * (1.0f / std::sqrt(l2)) : Vector3(0, 0, 0);
}

int FeatureEdge::constrain_point(Vector3& p) const {
    const float t = Dot(p - base, dir);
    if (t < 0.0f) return p = base, 1;
    if (t > length) return p = endpoint(), 3;
    p = base + dir * t;
    return 2;
}

void Feature::BuildEdgePlanes(uint32_t flip, const Vector3& normal) {
    const Vector3 n = flip ? normal : normal * -1.0f;
    Vector3 centre(0, 0, 0);
    for (int i = 0; i < numedges; ++i) centre += edges[i].base;
    if (numedges > 0) centre = centre * (1.0f / float(numedges));
    for (int i = 0; i < numedges; ++i) {
        edges[i].build_plane(n);
        // Side planes face out of the face whichever way its loop runs.
        if (Dot(edges[i].pn, centre - edges[i].base) > 0.0f) edges[i].pn = edges[i].pn * -1.0f;
    }
}

bool ztc_FeatureIntersectionPrism::Add(const Vector3& on1, const Vector3& on2) {
    if (m_numpts >= int32_t(kMaxContactPoints)) return false;
    m_ptsOn1[m_numpts] = on1;
    m_ptsOn2[m_numpts] = on2;
    ++m_numpts;
    return true;
}

namespace {

void PointFeature(Feature& f, const Vector3& p) {
    f.region = 0;
    f.numedges = 0;
    f.pt = p;
}
void EdgeFeature(Feature& f, const Vector3& a, const Vector3& b) {
    f.region = 0;
    f.numedges = 1;
    f.edges[0].Make(a, b);
    f.pt = a;
}
// A face from its loop of corners, side planes facing out.
void FaceFeature(Feature& f, const Vector3* corners, int n, const Vector3& normal, uint32_t flip, uint32_t region) {
    f.region = region;
    f.numedges = n;
    for (int i = 0; i < n; ++i) f.edges[i].Make(corners[i], corners[(i + 1) % n]);
    f.ownNormal = normal;
    f.pt = corners[0];
    f.BuildEdgePlanes(flip, normal);
}

}  // namespace

// ---- Instances ----

const GPInstance::VolumeMethods GPInstance::sVolumeMethods[6] = {
    {nullptr, nullptr, nullptr, nullptr},
    {&GPInstance::SphereMaximumFeature, &GPInstance::SphereInterval, &GPInstance::Intervals<&GPInstance::SphereInterval>,
     &GPInstance::CoreBBox},
    {&GPInstance::CapsuleMaximumFeature, &GPInstance::CapsuleInterval,
     &GPInstance::Intervals<&GPInstance::CapsuleInterval>, &GPInstance::CoreBBox},
    {&GPInstance::TriangleMaximumFeature, &GPInstance::TriangleInterval,
     &GPInstance::Intervals<&GPInstance::TriangleInterval>, &GPInstance::CoreBBox},
    {&GPInstance::BoxMaximumFeature, &GPInstance::BoxInterval, &GPInstance::BoxIntervals, &GPInstance::CoreBBox},
    {&GPInstance::CylinderMaximumFeature, &GPInstance::CylinderInterval,
     &GPInstance::Intervals<&GPInstance::CylinderInterval>, &GPInstance::CoreBBox},
};

void GPInstance::SetType(VolumeType t) {
    mVolumeType = t;
    mVolumeMethods = sVolumeMethods[t];
}

void GPSphere::Initialize(const Vector3& pos, float radius, uint32_t flags, const Volume* volume, uint32_t userTag) {
    mPos = pos, mFatness = radius, mFlags = flags, mVolumeTag = volume, mUserTag = userTag;
    mNumFaceNormals = 0, mNumEdgeDirections = 0;
    mDimensions = Vector3(0, 0, 0);
    SetType(VOLUMETYPESPHERE);
}

void GPCapsule::Initialize(const Vector3& pos, float radius, const Vector3& axis, float halfHeight, uint32_t flags,
                           const Volume* volume, uint32_t userTag) {
    mPos = pos, mFatness = radius, mFlags = flags, mVolumeTag = volume, mUserTag = userTag;
    mEdgeDirections[0] = axis;
    mDimensions = Vector3(halfHeight, 0, 0);
    mNumFaceNormals = 0, mNumEdgeDirections = 1;
    SetType(VOLUMETYPECAPSULE);
}

void GPBox::Initialize(const Vector3& pos, const Vector3& x, const Vector3& y, const Vector3& z,
                       const Vector3& halfExtents, uint32_t flags, const Volume* volume, float radius,
                       uint32_t userTag) {
    mPos = pos, mFatness = radius, mFlags = flags, mVolumeTag = volume, mUserTag = userTag;
    mFaceNormals[0] = mEdgeDirections[0] = x;
    mFaceNormals[1] = mEdgeDirections[1] = y;
    mFaceNormals[2] = mEdgeDirections[2] = z;
    mDimensions = halfExtents;
    mNumFaceNormals = 3, mNumEdgeDirections = 3;
    SetType(VOLUMETYPEBOX);
}

void GPCylinder::Initialize(const Vector3& pos, float radius, const Vector3& axis, uint32_t flags,
                            const Volume* volume, uint32_t userTag, const Vector3& y, const Vector3& x,
                            float halfHeight, float cylinderRadius) {
    mPos = pos, mFatness = radius, mFlags = flags, mVolumeTag = volume, mUserTag = userTag;
    mFaceNormals[0] = mEdgeDirections[0] = axis;
    mFaceNormals[1] = y;
    mFaceNormals[2] = x;
    mDimensions = Vector3(halfHeight, cylinderRadius, 0);
    mNumFaceNormals = 1, mNumEdgeDirections = 1;
    SetType(VOLUMETYPECYLINDER);
}

void GPTriangle::Initialize(const Vector3& p0, const Vector3& p1, const Vector3& p2, uint32_t flags,
                            const Volume* volume, uint32_t userTag, const Vector3& normal, float radius,
                            float edgeCos0, float edgeCos1, float edgeCos2) {
    mPos = p0, mFatness = radius, mFlags = flags, mVolumeTag = volume, mUserTag = userTag;
    mFaceNormals[0] = normal, mFaceNormals[1] = p1, mFaceNormals[2] = p2;
    const Vector3 e0 = p2 - p0, e1 = p1 - p2, e2 = p0 - p1;
    mDimensions = Vector3(Len(e0), Len(e1), Len(e2));
    mEdgeDirections[0] = Unit(e0), mEdgeDirections[1] = Unit(e1), mEdgeDirections[2] = Unit(e2);
    mEdgeData[0] = edgeCos0, mEdgeData[1] = edgeCos1, mEdgeData[2] = edgeCos2;
    mNumFaceNormals = 1, mNumEdgeDirections = 3;
    SetType(VOLUMETYPETRIANGLE);
}

bool createGPInstance(GPInstance& out, const Volume& v, const Matrix44Affine* parent) {
    const Volume::VTable* t = v.GetVTable();
    return t && t->createGPInstance && t->createGPInstance(v, parent, out);
}

bool MakeGPInstance(const Volume& v, const Matrix44Affine* parent, GPInstance& out) {
    const uint32_t flags = v.m_flags;
    const float r = v.radius;
    if (v.Type() == VOLUMETYPETRIANGLE) {
        Vector3 p0, p1, p2;
        AsTriangle(v).GetPoints(p0, p1, p2, parent);
        Vector3 n = (flags & kVolumeFlagNormalStale) ? Unit(Cross(v.GetRow(1) - v.GetRow(0), v.GetRow(2) - v.GetRow(0)))
                                                     : v.GetRow(3);
        if (parent) n = math::fpu::TransformVector(n, *parent);
        static_cast<GPTriangle&>(out).Initialize(p0, p1, p2, flags, &v, 0, n, r, v.triangleData.edgeCos0,
                                                 v.triangleData.edgeCos1, v.triangleData.edgeCos2);
        return true;
    }
    const Matrix44Affine m = ComposeWithParent(v, parent);
    switch (v.Type()) {
        case VOLUMETYPESPHERE: static_cast<GPSphere&>(out).Initialize(m.wAxis, r, flags, &v, 0); return true;
        case VOLUMETYPECAPSULE:
            static_cast<GPCapsule&>(out).Initialize(m.wAxis, r, m.zAxis, v.capsuleData.hh, flags, &v, 0);
            return true;
        case VOLUMETYPEBOX:
            static_cast<GPBox&>(out).Initialize(m.wAxis, m.xAxis, m.yAxis, m.zAxis,
                                                {v.boxData.hx, v.boxData.hy, v.boxData.hz}, flags, &v, r, 0);
            return true;
        case VOLUMETYPECYLINDER:
            static_cast<GPCylinder&>(out).Initialize(m.wAxis, r, m.zAxis, flags, &v, 0, m.yAxis, m.xAxis,
                                                     v.cylinderData.hh, v.cylinderData.innerRadius);
            return true;
        default: return false;
    }
}

// ---- Intervals ----

Interval GPInstance::SphereInterval(const Vector3& n) const {
    const float c = Dot(mPos, n);
    return {c, c};
}
Interval GPInstance::CapsuleInterval(const Vector3& n) const {
    const float c = Dot(mPos, n), h = Absf(Dot(mEdgeDirections[0], n)) * mDimensions.x;
    return {c - h, c + h};
}
Interval GPInstance::TriangleInterval(const Vector3& n) const {
    const float a = Dot(mPos, n), b = Dot(mFaceNormals[1], n), c = Dot(mFaceNormals[2], n);
    Interval i(a, b);
    i.min = c < i.min ? c : i.min;
    i.max = c > i.max ? c : i.max;
    return i;
}
Interval GPInstance::BoxInterval(const Vector3& n) const {
    const float c = Dot(mPos, n);
    const float h = Absf(Dot(mFaceNormals[0], n)) * mDimensions.x + Absf(Dot(mFaceNormals[1], n)) * mDimensions.y +
                    Absf(Dot(mFaceNormals[2], n)) * mDimensions.z;
    return {c - h, c + h};
}
Interval GPInstance::CylinderInterval(const Vector3& n) const {
    const float c = Dot(mPos, n), d = Dot(mEdgeDirections[0], n);
    const float h = Absf(d) * mDimensions.x + mDimensions.y * std::sqrt(Absf(1.0f - d * d));
    return {c - h, c + h};
}
template <Interval (GPInstance::*F)(const Vector3&) const>
void GPInstance::Intervals(const Vector3* dirs, uint32_t count, Interval* out) const {
    for (uint32_t i = 0; i < count; ++i) out[i] = (this->*F)(dirs[i]);
}
void GPInstance::BoxIntervals(const Vector3* dirs, uint32_t count, Interval* out) const {
    const Vector3 x = mFaceNormals[0] * mDimensions.x, y = mFaceNormals[1] * mDimensions.y,
                  z = mFaceNormals[2] * mDimensions.z;
    for (uint32_t i = 0; i < count; ++i) {
        const float c = Dot(mPos, dirs[i]);
        const float h = Absf(Dot(x, dirs[i])) + Absf(Dot(y, dirs[i])) + Absf(Dot(z, dirs[i]));
        out[i] = {c - h, c + h};
    }
}
void GPInstance::CoreBBox(AABBox& out) const {
    const Vector3 ax(1, 0, 0), ay(0, 1, 0), az(0, 0, 1);
    const Interval x = GetInterval(ax), y = GetInterval(ay), z = GetInterval(az);
    out = AABBox(x.min - mFatness, y.min - mFatness, z.min - mFatness, x.max + mFatness, y.max + mFatness,
                 z.max + mFatness);
}

// ---- Maximum features ----

void GPInstance::SphereMaximumFeature(uint32_t, const Vector3&, Feature& f) const { PointFeature(f, mPos); }

void GPInstance::CapsuleMaximumFeature(uint32_t, const Vector3& n, Feature& f) const {
    const Vector3 h = mEdgeDirections[0] * mDimensions.x;
    const float d = Dot(mEdgeDirections[0], n);
    if (Absf(d) < 0.05f) EdgeFeature(f, mPos + h, mPos - h);
    else PointFeature(f, d > 0.0f ? mPos + h : mPos - h);
}

void GPInstance::BoxMaximumFeature(uint32_t flip, const Vector3& n, Feature& f) const {
    const float h[3] = {mDimensions.x, mDimensions.y, mDimensions.z};
    const Vector3* ax = mFaceNormals;
    float d[3];
    int counted = 0, free[3], fixed = -1;
    for (int i = 0; i < 3; ++i) {
        d[i] = Dot(ax[i], n);
        if (Absf(d[i]) < 0.2f) free[counted++] = i;
        else fixed = i;
    }
    static const float kSigns[4][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
    if (counted == 2) {
        const int a = fixed, j = a == 0 ? 1 : 0, k = a == 2 ? 1 : 2;
        const float s = d[a] > 0.0f ? 1.0f : -1.0f;
        const Vector3 c = mPos + ax[a] * (s * h[a]);
        Vector3 corners[4];
        for (int q = 0; q < 4; ++q) corners[q] = c + ax[j] * (kSigns[q][0] * h[j]) + ax[k] * (kSigns[q][1] * h[k]);
        const float sp = a == 1 ? -s : s;
        if ((sp < 0.0f) != (flip != 0)) std::swap(corners[1], corners[3]);  // the reverse loop
        FaceFeature(f, corners, 4, ax[a] * s, flip, 0);
        f.BuildEdgePlanes(flip, n);
        return;
    }
    if (counted == 1) {
        const int a = free[0], j = a == 0 ? 1 : 0, k = a == 2 ? 1 : 2;
        int best = 0;
        float bestD = 0.0f;
        for (int q = 0; q < 4; ++q) {
            const float v = kSigns[q][0] * h[j] * d[j] + kSigns[q][1] * h[k] * d[k];
            if (q == 0 || v > bestD) best = q, bestD = v;
        }
        const Vector3 mid = mPos + ax[j] * (kSigns[best][0] * h[j]) + ax[k] * (kSigns[best][1] * h[k]);
        EdgeFeature(f, mid - ax[a] * h[a], mid + ax[a] * h[a]);
        return;
    }
    // A corner: x sign - for the first four, + for the last four, (y, z) signs in loop order.
    Vector3 best = mPos;
    float bestD = 0.0f;
    for (int q = 0; q < 8; ++q) {
        const float sx = q < 4 ? -1.0f : 1.0f, sy = kSigns[q % 4][0], sz = kSigns[q % 4][1];
        const Vector3 p = mPos + ax[0] * (sx * h[0]) + ax[1] * (sy * h[1]) + ax[2] * (sz * h[2]);
        const float v = Dot(p, n);
        if (q == 0 || v > bestD) best = p, bestD = v;
    }
    PointFeature(f, best);
}

void GPInstance::TriangleMaximumFeature(uint32_t flip, const Vector3& n, Feature& f) const {
    const Vector3 p[3] = {mPos, mFaceNormals[1], mFaceNormals[2]};
    const Vector3& normal = mFaceNormals[0];
    const float c = Dot(normal, n);
    if (Absf(c) > 0.95f) {
        const bool forward = (c > 0.0f) == (flip != 0);
        const Vector3 loop[3] = {p[0], forward ? p[2] : p[1], forward ? p[1] : p[2]};
        FaceFeature(f, loop, 3, normal, flip, forward ? 8 : 0);
        f.BuildEdgePlanes(flip, n);
        return;
    }
    int v = 0;
    float best = Dot(p[0], n);
    for (int i = 1; i < 3; ++i)
        if (Dot(p[i], n) > best) best = Dot(p[i], n), v = i;
    // The two edges at v, and how far from perpendicular to n each is.
    const int a = (v + 1) % 3, b = (v + 2) % 3;
    const float da = Absf(Dot(Unit(p[a] - p[v]), n)), db = Absf(Dot(Unit(p[b] - p[v]), n));
    if (da < 0.05f || db < 0.05f) {
        EdgeFeature(f, p[v], da <= db ? p[a] : p[b]);
        f.region = 2 * uint32_t(da <= db ? v : b) + 2;
        return;
    }
    PointFeature(f, p[v]);
    f.region = 2 * uint32_t(v) + 1;
}

void GPInstance::CylinderMaximumFeature(uint32_t flip, const Vector3& n, Feature& f) const {
    const Vector3& axis = mEdgeDirections[0];
    const Vector3 &y = mFaceNormals[1], &x = mFaceNormals[2];
    const float hh = mDimensions.x, r = mDimensions.y, d = Dot(axis, n);
    const Vector3 capCentre = mPos + axis * (d > 0.0f ? hh : -hh);
    if (Absf(d) > 0.9998f) {
        Vector3 corners[8];
        for (int i = 0; i < 8; ++i) {
            const float t = float(i) * 0.78539816f;
            corners[i] = capCentre + x * (r * std::cos(t)) + y * (r * std::sin(t));
        }
        FaceFeature(f, corners, 8, axis * (d > 0.0f ? 1.0f : -1.0f), flip, 0);
        f.BuildEdgePlanes(flip, n);
        return;
    }
    const Vector3 across = Unit(n - axis * d);
    if (Absf(d) < 0.02f) {
        const Vector3 rim = mPos + across * r;
        EdgeFeature(f, rim - axis * hh, rim + axis * hh);
        return;
    }
    PointFeature(f, capCentre + across * r);
}

// ---- Separating directions ----

namespace {

constexpr uint32_t kMaxCandidates = 40;

struct Candidates {
    Vector3 dirs[kMaxCandidates];
    uint32_t count = 0;
    void Add(const Vector3& d) {
        if (count < kMaxCandidates) dirs[count++] = d;
    }
    // A face normal of no length (a degenerate triangle's) is no direction.
    void AddFace(const Vector3& n) {
        if (Dot(n, n) > kTiny) Add(n);
    }
    void AddUnit(const Vector3& v, float minLen2) {
        const float l2 = Dot(v, v);
        if (l2 > minLen2) Add(v * (1.0f / std::sqrt(l2)));
    }
};

// The largest gap over the candidates (the first on ties), the direction from a towards b.
float ChooseBest(Vector3& dir, const Candidates& c, const GPInstance& a, const GPInstance& b) {
    Interval ia[kMaxCandidates], ib[kMaxCandidates];
    a.GetIntervals(c.dirs, c.count, ia);
    b.GetIntervals(c.dirs, c.count, ib);
    float best = 0.0f;
    for (uint32_t i = 0; i < c.count; ++i) {
        const float g1 = ia[i].min - ib[i].max, g2 = ib[i].min - ia[i].max;
        const float g = g1 > g2 ? g1 : g2;
        if (i == 0 || g > best) best = g, dir = g1 > g2 ? c.dirs[i] * -1.0f : c.dirs[i];
    }
    return best;
}

// The nearest point of a rim circle (centre, unit axis, radius) to p.
Vector3 ProjectOntoRim(const Vector3& p, const Vector3& centre, const Vector3& axis, float r) {
    const Vector3 d = p - centre;
    const Vector3 across = d - axis * Dot(d, axis);
    const float l2 = Dot(across, across);
    if (l2 <= kTiny) return centre;  // every rim point is as near: the centre stands for them
    return centre + across * (r / std::sqrt(l2));
}

bool NormalSeparation(Vector3& out, const Vector3& from, const Vector3& to) {
    const Vector3 d = to - from;
    if (Dot(d, d) <= kTiny) return false;
    out = Unit(d);
    return true;
}

// The point of segment [a, b] whose connection to the rim is perpendicular to the segment,
// by weighted false position from the two ends.
bool RimToEdge(Vector3& out, const Vector3& centre, const Vector3& axis, float r, const Vector3& a, const Vector3& b) {
    const Vector3 e = b - a;
    auto f = [&](float t) {
        const Vector3 p = a + e * t;
        return Dot(p - ProjectOntoRim(p, centre, axis, r), e);
    };
    float t0 = 0.0f, t1 = 1.0f, f0 = f(t0), f1 = f(t1), t = 0.0f;
    if (f0 >= 0.0f) {
        t = 0.0f;
    } else if (f1 <= 0.0f) {
        t = 1.0f;
    } else {
        int side = 0;
        for (int i = 0; i < 10; ++i) {
            t = (t0 * f1 - t1 * f0) / (f1 - f0);
            const float ft = f(t);
            if (ft > 0.0f) {
                t1 = t, f1 = ft;
                if (side == -1) f0 *= 0.5f;
                side = -1;
            } else {
                t0 = t, f0 = ft;
                if (side == 1) f1 *= 0.5f;
                side = 1;
            }
        }
    }
    const Vector3 p = a + e * t;
    return NormalSeparation(out, ProjectOntoRim(p, centre, axis, r), p);
}

bool RimToRim(Vector3& out, const Vector3& c1, const Vector3& a1, float r1, const Vector3& c2, const Vector3& a2,
              float r2) {
    Vector3 p = ProjectOntoRim(c2, c1, a1, r1), q = p;
    for (int i = 0; i < 10; ++i) {
        q = ProjectOntoRim(p, c2, a2, r2);
        p = ProjectOntoRim(q, c1, a1, r1);
    }
    return NormalSeparation(out, p, q);
}

void AddLineToEdgeCandidate(Candidates& c, const Vector3& centre, const Vector3& axis, const Vector3& a,
                            const Vector3& b) {
    const Vector3 e = b - a;
    const Vector3 x = Cross(axis, e);
    auto across = [&](const Vector3& p) {
        const Vector3 d = p - centre;
        c.AddUnit(d - axis * Dot(d, axis), kTiny);
    };
    if (Dot(x, x) < kTiny) return across(a);
    // The closest point of the edge's line to the axis line.
    const Vector3 w = a - centre;
    const float ee = Dot(e, e), ae = Dot(axis, e), aw = Dot(axis, w), ew = Dot(e, w);
    const float den = ee - ae * ae;
    const float s = den > kTiny ? (ae * aw - ew) / den : 0.0f;
    if (s >= 0.0f && s <= 1.0f) c.AddUnit(x, kTiny);
    else across(s < 0.0f ? a : b);
}

void AddRimToEdgeCandidate(Candidates& c, const Vector3& centre, const Vector3& axis, float r, const Vector3& a,
                           const Vector3& b) {
    Vector3 d;
    if (RimToEdge(d, centre, axis, r, a, b)) c.Add(d);
}

void RimsAgainstSegment(Candidates& c, const GPInstance& cyl, const Vector3& a, const Vector3& b) {
    const Vector3& axis = cyl.mEdgeDirections[0];
    for (float s : {1.0f, -1.0f})
        AddRimToEdgeCandidate(c, cyl.mPos + axis * (s * cyl.mDimensions.x), axis, cyl.mDimensions.y, a, b);
    AddLineToEdgeCandidate(c, cyl.mPos, axis, a, b);
}

}  // namespace

float FindBestSeparatingDirection(Vector3& dir, const GPInstance& a, const GPInstance& b) {
    Candidates c;
    for (int i = a.mNumFaceNormals - 1; i >= 0; --i) c.AddFace(a.mFaceNormals[i]);
    for (int i = b.mNumFaceNormals - 1; i >= 0; --i) c.AddFace(b.mFaceNormals[i]);
    for (int i = 0; i < a.mNumEdgeDirections; ++i)
        for (int j = 0; j < b.mNumEdgeDirections; ++j) c.AddUnit(Cross(a.mEdgeDirections[i], b.mEdgeDirections[j]), 0.001f);
    if (a.mNumEdgeDirections == 1 && b.mNumEdgeDirections == 1) {
        const Vector3& ea = a.mEdgeDirections[0];
        const Vector3& eb = b.mEdgeDirections[0];
        const Vector3 x = Cross(ea, eb);
        if (Len(x) > kEps) {
            c.AddUnit(Cross(ea, x), kEps * kEps);
            c.AddUnit(Cross(eb, x), kEps * kEps);
        }
    }
    if (c.count == 0) {
        const Vector3 d = a.mPos - b.mPos;
        Vector3 v = d;
        const uint32_t edgesTotal = uint32_t(a.mNumEdgeDirections) + b.mNumEdgeDirections;
        if (a.mNumEdgeDirections == 1 && b.mNumEdgeDirections == 1)
            v = Cross(Cross(d, a.mEdgeDirections[0]), a.mEdgeDirections[0]);
        else if (edgesTotal == 1)
            v = Cross(Cross(d, a.mNumEdgeDirections ? a.mEdgeDirections[0] : b.mEdgeDirections[0]),
                      a.mNumEdgeDirections ? a.mEdgeDirections[0] : b.mEdgeDirections[0]);
        if (!(Len(v) > kEps)) v = d;
        if (Len(v) > kEps) c.Add(Unit(v));
    }
    if (c.count == 0) c.Add(Vector3(0, 0, 1));
    return ChooseBest(dir, c, a, b);
}

float FindBestSepDirWithCylinder(Vector3& dir, const GPInstance& cyl, const GPInstance& other) {
    Candidates c;
    const Vector3& axis = cyl.mEdgeDirections[0];
    c.AddFace(axis);
    for (int i = 0; i < other.mNumFaceNormals; ++i) c.AddFace(other.mFaceNormals[i]);
    switch (other.mVolumeType) {
        case VOLUMETYPESPHERE: {
            Vector3 d = other.mPos - cyl.mPos;
            if (Dot(Cross(axis, d), Cross(axis, d)) < kTiny) d = axis.x > 0.5f ? Vector3(0, 1, 0) : Vector3(1, 0, 0);
            c.AddUnit(Cross(axis, Unit(Cross(axis, d))), kTiny);
            break;
        }
        case VOLUMETYPECYLINDER: {
            const Vector3& oa = other.mEdgeDirections[0];
            const Vector3 top = cyl.mPos + axis * cyl.mDimensions.x, bottom = cyl.mPos - axis * cyl.mDimensions.x;
            for (float s : {1.0f, -1.0f})
                AddRimToEdgeCandidate(c, other.mPos + oa * (s * other.mDimensions.x), oa, other.mDimensions.y, top,
                                      bottom);
            if (Dot(Cross(axis, oa), Cross(axis, oa)) > kTiny) {
                for (float s1 : {1.0f, -1.0f})
                    for (float s2 : {1.0f, -1.0f}) {
                        Vector3 d;
                        if (RimToRim(d, cyl.mPos + axis * (s1 * cyl.mDimensions.x), axis, cyl.mDimensions.y,
                                     other.mPos + oa * (s2 * other.mDimensions.x), oa, other.mDimensions.y))
                            c.Add(d);
                    }
            }
            const Vector3 h = oa * other.mDimensions.x;
            RimsAgainstSegment(c, cyl, other.mPos + h, other.mPos - h);
            break;
        }
        case VOLUMETYPECAPSULE: {
            const Vector3 h = other.mEdgeDirections[0] * other.mDimensions.x;
            RimsAgainstSegment(c, cyl, other.mPos + h, other.mPos - h);
            break;
        }
        case VOLUMETYPEBOX: {
            const float hd[3] = {other.mDimensions.x, other.mDimensions.y, other.mDimensions.z};
            Vector3 corners[2];
            for (int rim = 0; rim < 2; ++rim) {
                const Vector3 rc = cyl.mPos + axis * (rim ? -cyl.mDimensions.x : cyl.mDimensions.x);
                Vector3 corner = other.mPos;
                float sign[3];
                for (int k = 0; k < 3; ++k) {
                    sign[k] = Dot(rc - other.mPos, other.mFaceNormals[k]) >= 0.0f ? 1.0f : -1.0f;
                    corner += other.mFaceNormals[k] * (sign[k] * hd[k]);
                }
                corners[rim] = corner;
                for (int k = 0; k < 3; ++k)
                    AddRimToEdgeCandidate(c, rc, axis, cyl.mDimensions.y, corner,
                                          corner - other.mFaceNormals[k] * (2.0f * sign[k] * hd[k]));
            }
            for (int rim = 0; rim < 2; ++rim) {
                const Vector3 corner = corners[rim];
                for (int k = 0; k < 3; ++k) {
                    const float s = Dot(corner - other.mPos, other.mFaceNormals[k]) >= 0.0f ? 1.0f : -1.0f;
                    AddLineToEdgeCandidate(c, cyl.mPos, axis, corner, corner - other.mFaceNormals[k] * (2.0f * s * hd[k]));
                }
            }
            break;
        }
        case VOLUMETYPETRIANGLE: {
            const Vector3 p[3] = {other.mPos, other.mFaceNormals[1], other.mFaceNormals[2]};
            for (float s : {1.0f, -1.0f})
                for (int k = 0; k < 3; ++k)
                    AddRimToEdgeCandidate(c, cyl.mPos + axis * (s * cyl.mDimensions.x), axis, cyl.mDimensions.y, p[k],
                                          p[(k + 1) % 3]);
            for (int k = 0; k < 3; ++k) AddLineToEdgeCandidate(c, cyl.mPos, axis, p[k], p[(k + 1) % 3]);
            break;
        }
        default: break;
    }
    if (c.count == 0) c.Add(Vector3(0, 0, 1));
    return ChooseBest(dir, c, cyl, other);
}

float FindSeparation(Vector3& dir, const GPInstance& a, const GPInstance& b) {
    if (a.mVolumeType == VOLUMETYPECYLINDER) return FindBestSepDirWithCylinder(dir, a, b);
    if (b.mVolumeType == VOLUMETYPECYLINDER) {
        const float gap = FindBestSepDirWithCylinder(dir, b, a);
        dir = dir * -1.0f;
        return gap;
    }
    return FindBestSeparatingDirection(dir, a, b);
}

// ---- Feature intersection ----

namespace {

// Distance of p outside a face side (positive: outside).
float SideDistance(const FeatureEdge& e, const Vector3& p) { return Dot(p - e.base, e.pn); }

// p pushed inside a face: onto its most violated side plane and clamped onto that side. A face
// with a side of no direction has no planes to trust; its nearest outline point serves.
Vector3 FaceConstrainPoint(const Feature& face, Vector3 p) {
    int worst = -1;
    float most = 0.0f;
    bool degenerate = false;
    for (int i = 0; i < face.numedges; ++i) {
        if (Dot(face.edges[i].pn, face.edges[i].pn) < 0.5f) degenerate = true;
        const float d = SideDistance(face.edges[i], p);
        if (d > most) most = d, worst = i;
    }
    if (degenerate) {
        Vector3 best = p;
        float bestD = 0.0f;
        for (int i = 0; i < face.numedges; ++i) {
            Vector3 q = p;
            face.edges[i].constrain_point(q);
            const float d = Dot(q - p, q - p);
            if (i == 0 || d < bestD) best = q, bestD = d;
        }
        return best;
    }
    if (worst < 0) return p;
    p = p - face.edges[worst].pn * most;
    face.edges[worst].constrain_point(p);
    return p;
}

// p moved along dir onto the plane through `on` perpendicular to dir.
Vector3 OntoPlaneAlong(const Vector3& p, const Vector3& on, const Vector3& dir) { return p - dir * Dot(p - on, dir); }

// p moved along `along` onto the plane through `on` with normal `n` (unmoved when parallel).
Vector3 ProjectAlong(const Vector3& p, const Vector3& on, const Vector3& n, const Vector3& along) {
    const float den = Dot(along, n);
    if (Absf(den) <= kTiny) return p - n * Dot(p - on, n);
    return p - along * (Dot(p - on, n) / den);
}

void PointFace(ztc_FeatureIntersectionPrism& prism, const Feature& face, const Vector3& p, const Vector3& dir,
               bool faceFirst) {
    const Vector3 on = FaceConstrainPoint(face, OntoPlaneAlong(p, face.edges[0].base, dir));
    if (faceFirst) prism.Add(on, p);
    else prism.Add(p, on);
}

void EdgeEdge(ztc_FeatureIntersectionPrism& prism, const FeatureEdge& e1, const FeatureEdge& e2, const Vector3& dir) {
    const Vector3 x = Cross(e1.dir, e2.dir);
    if (Dot(x, x) > kEps) {
        const Vector3 w = e1.base - e2.base;
        const float b = Dot(e1.dir, e2.dir), d = Dot(e1.dir, w), e = Dot(e2.dir, w);
        float t = (b * e - d) / (1.0f - b * b);
        t = t < 0.0f ? 0.0f : t > e1.length ? e1.length : t;
        Vector3 on2 = e1.base + e1.dir * t;
        e2.constrain_point(on2);
        Vector3 on1 = on2;
        e1.constrain_point(on1);
        prism.Add(on1, on2);
        return;
    }
    // Parallel: the overlap of the two edges along their common direction.
    const Vector3& axis = e1.dir;
    const float a0 = 0.0f, a1 = e1.length;
    float b0 = Dot(e2.base - e1.base, axis), b1 = Dot(e2.endpoint() - e1.base, axis);
    if (b0 > b1) std::swap(b0, b1);
    const float lo = a0 > b0 ? a0 : b0, hi = a1 < b1 ? a1 : b1;
    auto onLine = [&](const FeatureEdge& e, float s) {
        Vector3 p = e1.base + axis * s;
        p = ProjectAlong(p, e.base, Unit(Cross(Cross(dir, e.dir), e.dir)), dir);
        return e.base + e.dir * Dot(p - e.base, e.dir);
    };
    if (lo <= hi) {
        prism.Add(onLine(e1, lo), onLine(e2, lo));
        if (hi - lo > 1e-6f) prism.Add(onLine(e1, hi), onLine(e2, hi));
        return;
    }
    // No overlap: the facing ends.
    const Vector3 end1 = b0 > a1 ? e1.endpoint() : e1.base;
    Vector3 end2 = end1;
    e2.constrain_point(end2);
    prism.Add(end1, end2);
}

void EdgeFace(ztc_FeatureIntersectionPrism& prism, const Feature& face, const FeatureEdge& edge, const Vector3& dir,
              bool faceFirst) {
    auto add = [&](const Vector3& onFace, const Vector3& onEdge) {
        if (faceFirst) prism.Add(onFace, onEdge);
        else prism.Add(onEdge, onFace);
    };
    float tmin = 0.0f, tmax = edge.length;
    int rejectedBy = -1;
    for (int i = 0; i < face.numedges && rejectedBy < 0; ++i) {
        const FeatureEdge& side = face.edges[i];
        Vector3 n = Cross(dir, side.dir);
        if (Dot(n, n) < 0.001f * 0.001f) continue;
        n = Unit(n);
        if (Dot(n, side.pn) < 0.0f) n = n * -1.0f;  // facing out like the side plane
        const float d0 = Dot(edge.base - side.base, n), rate = Dot(edge.dir, n);
        if (Absf(rate) < 0.05f) {
            if (d0 + rate * 0.5f * edge.length > 0.0f) rejectedBy = i;
            continue;
        }
        const float t = -d0 / rate;
        if (rate > 0.0f) tmax = t < tmax ? t : tmax;
        else tmin = t > tmin ? t : tmin;
        if (tmin > tmax) rejectedBy = i;
    }
    const Vector3& on = face.edges[0].base;
    if (rejectedBy < 0) {
        for (float t : {tmin, tmax}) {
            const Vector3 p = edge.base + edge.dir * t;
            add(ProjectAlong(p, on, face.ownNormal, dir), p);
        }
        return;
    }
    const Vector3 p = edge.base + edge.dir * tmin;
    const Vector3 f = FaceConstrainPoint(face, OntoPlaneAlong(p, on, dir));
    Vector3 e = f;
    edge.constrain_point(e);
    add(f, e);
}

void FaceFace(ztc_FeatureIntersectionPrism& prism, const Feature& f1, const Feature& f2) {
    auto inside = [](const Feature& face, const Vector3& p) {
        for (int i = 0; i < face.numedges; ++i)
            if (SideDistance(face.edges[i], p) > 0.0f) return false;
        return true;
    };
    const Vector3& o1 = f1.edges[0].base;
    const Vector3& o2 = f2.edges[0].base;
    // f2's corners inside f1, onto f1's plane.
    for (int i = 0; i < f2.numedges; ++i) {
        const Vector3& v = f2.edges[i].base;
        if (inside(f1, v)) prism.Add(v - f1.ownNormal * Dot(v - o1, f1.ownNormal), v);
    }
    if (prism.m_numpts == f2.numedges) return;
    // f1's edges crossing f2's sides strictly, at points inside f2: a corner lying on a side is a
    // corner, not also a crossing.
    for (int k = 0; k < f2.numedges; ++k) {
        const FeatureEdge& side = f2.edges[k];
        for (int j = 0; j < f1.numedges; ++j) {
            const FeatureEdge& e = f1.edges[j];
            const float d0 = SideDistance(side, e.base), d1 = SideDistance(side, e.endpoint());
            if (!((d0 < 0.0f && d1 > 0.0f) || (d0 > 0.0f && d1 < 0.0f)) || Absf(d0 - d1) <= kTiny) continue;
            const Vector3 p = e.base + e.dir * (d0 * e.length / (d0 - d1));
            bool within = true;
            for (int m = 0; m < f2.numedges && within; ++m)
                if (m != k && SideDistance(f2.edges[m], p) > 1e-5f) within = false;
            if (within) prism.Add(p, p - f2.ownNormal * Dot(p - o2, f2.ownNormal));
        }
    }
    for (int i = 0; i < f1.numedges; ++i) {
        const Vector3& v = f1.edges[i].base;
        if (inside(f2, v)) prism.Add(v, v - f2.ownNormal * Dot(v - o2, f2.ownNormal));
    }
    if (prism.m_numpts > 0) return;
    // Not overlapping across the direction: the nearest points of the two outlines.
    float best = 0.0f;
    Vector3 b1 = o1, b2 = o2;
    for (int i = 0; i < f1.numedges; ++i)
        for (int j = 0; j < f2.numedges; ++j) {
            ztc_FeatureIntersectionPrism one;
            EdgeEdge(one, f1.edges[i], f2.edges[j], f1.ownNormal);
            const Vector3 d = one.m_ptsOn2[0] - one.m_ptsOn1[0];
            if ((i == 0 && j == 0) || Dot(d, d) < best) best = Dot(d, d), b1 = one.m_ptsOn1[0], b2 = one.m_ptsOn2[0];
        }
    prism.Add(b1, b2);
    if (best > kTiny) prism.normal = Unit(b2 - b1), prism.normalOverride = 1;
}

}  // namespace

namespace {

// A face or edge shrunk to nothing in some direction (a box or cylinder of zero size) is worked
// as what it is: its longest side, or a point.
const Feature& Reduced(const Feature& f, Feature& scratch) {
    if (f.numedges < 1) return f;
    int longest = 0;
    bool degenerate = false;
    for (int i = 0; i < f.numedges; ++i) {
        if (!(f.edges[i].length > 1e-6f)) degenerate = true;
        if (f.edges[i].length > f.edges[longest].length) longest = i;
    }
    if (!degenerate) return f;
    scratch.region = f.region;
    if (f.edges[longest].length > 1e-6f) {
        scratch.numedges = 1;
        scratch.edges[0] = f.edges[longest];
        scratch.pt = f.edges[longest].base;
    } else {
        scratch.numedges = 0;
        scratch.pt = f.edges[0].base;
    }
    return scratch;
}

}  // namespace

int FindFeatureIntersectionPrism(ztc_FeatureIntersectionPrism& prism, const Feature& feature1,
                                 const Feature& feature2, const Vector3& dir) {
    Feature s1, s2;
    const Feature& f1 = Reduced(feature1, s1);
    const Feature& f2 = Reduced(feature2, s2);
    prism.m_numpts = 0;
    prism.normalOverride = 0;
    prism.normal = dir;
    const int k1 = f1.numedges >= 3 ? 3 : f1.numedges, k2 = f2.numedges >= 3 ? 3 : f2.numedges;
    if (k1 == 0 && k2 == 0) {
        prism.Add(f1.pt, f2.pt);
    } else if (k1 == 0 && k2 == 1) {
        Vector3 p = f1.pt;
        f2.edges[0].constrain_point(p);
        prism.Add(f1.pt, p);
    } else if (k1 == 1 && k2 == 0) {
        Vector3 p = f2.pt;
        f1.edges[0].constrain_point(p);
        prism.Add(p, f2.pt);
    } else if (k1 == 0 && k2 == 3) {
        PointFace(prism, f2, f1.pt, dir, false);
    } else if (k1 == 3 && k2 == 0) {
        PointFace(prism, f1, f2.pt, dir, true);
    } else if (k1 == 1 && k2 == 1) {
        EdgeEdge(prism, f1.edges[0], f2.edges[0], dir);
    } else if (k1 == 1 && k2 == 3) {
        EdgeFace(prism, f2, f1.edges[0], dir, false);
    } else if (k1 == 3 && k2 == 1) {
        EdgeFace(prism, f1, f2.edges[0], dir, true);
    } else {
        FaceFace(prism, f1, f2);
    }
    return 1;
}

// ---- Contacts ----

namespace {

// The triangle rules for a contact of normal n (pointing away from the triangle) with points
// on the triangle `pts` and on the other shape `other`; false drops it.
bool TriangleContactSurvives(const GPInstance& t, Vector3& n, Vector3* pts, const Vector3* other, uint32_t count,
                             float concaveLimit, float convexSlack) {
    const Vector3& fn = t.mFaceNormals[0];
    const uint32_t flags = t.mFlags;
    const bool oneSided = (flags & kVolumeFlagOneSided) != 0;
    const float c = Dot(n, fn);
    const Vector3 p[3] = {t.mPos, t.mFaceNormals[1], t.mFaceNormals[2]};
    const Vector3 e[3] = {p[1] - p[0], p[2] - p[1], p[0] - p[2]};  // edge i: p_i -> p_(i+1)
    // Region as a mask of edges: edge 0 1, edge 1 2, edge 2 4; the face 0.
    uint32_t region = 0;
    if (Absf(c) < ztc_TriangleFaceNormalTolerance) {
        const Vector3 tangential = n - fn * c;
        float s[3];
        for (int i = 0; i < 3; ++i) s[i] = Dot(tangential, Unit(Cross(e[i], fn)));
        for (int i = 0; i < 3 && !region; ++i)
            if (s[i] > 0.05f && s[(i + 2) % 3] > 0.05f) region = (1u << i) | (1u << ((i + 2) % 3));
        if (!region) {
            int best = 0;
            for (int i = 1; i < 3; ++i)
                if (s[i] > s[best]) best = i;
            if (s[best] > 0.05f) region = 1u << best;
        }
    }
    auto edgeOf = [](uint32_t r) { return r == 1 ? 0 : r == 2 ? 1 : 2; };
    auto isVertex = [](uint32_t r) { return r == 3 || r == 5 || r == 6; };
    if (!(flags & kVolumeFlagEdgeDataValid)) {
        if (oneSided) {
            if (c < 0.0f) return false;
            if (region == 0) return c > 0.0f;
            if (c > ztc_TriangleEdgeCullingTolerance) return true;
        } else if (region == 0 || Absf(c) > ztc_TriangleEdgeCullingTolerance) {
            return true;
        }
        if (isVertex(region)) return !(flags & (kVolumeFlagVertex0 << (region == 5 ? 0 : region == 3 ? 1 : 2)));
        return (flags & (kVolumeFlagEdgeConvex0 << edgeOf(region))) != 0;
    }
    if (region == 0) return !oneSided || c > 0.0f;
    if (!isVertex(region)) {
        const int i = edgeOf(region);
        const bool convex = (flags & (kVolumeFlagEdgeConvex0 << i)) != 0;
        const float ec = t.mEdgeData[i];
        if (!oneSided) return convex ? c >= ec : -c >= ec;
        if (convex) return c + convexSlack >= ec;
        if (ec > 0.001f && ec <= concaveLimit && c > std::sqrt(1.0f - ec * ec)) {
            n = fn;
            for (uint32_t k = 0; k < count; ++k) pts[k] = other[k] - fn * Dot(other[k] - pts[k], fn);
            return true;
        }
        return false;
    }
    // A vertex: both of its edges must pass.
    const int v = region == 5 ? 0 : region == 3 ? 1 : 2;
    if (flags & (kVolumeFlagVertex0 << v)) return false;
    for (int i : {v, (v + 2) % 3}) {
        const bool convex = (flags & (kVolumeFlagEdgeConvex0 << i)) != 0;
        if (Dot(n, Cross(e[i], fn)) < 0.0f) continue;
        const Vector3 ue = Unit(e[i]);
        const Vector3 across = Unit(n - ue * Dot(n, ue));
        const float tf = Dot(across, fn), ec = t.mEdgeData[i];
        const bool pass = oneSided ? convex && tf >= ec : convex ? tf >= ec : -tf >= ec;
        if (!pass) return false;
    }
    return true;
}

struct PairContact {
    Vector3 dir, normal;
    float gap = 0.0f;
    Feature fa, fb;
    ztc_FeatureIntersectionPrism prism;
};

// Steps shared by the pair test and the contact points: direction, features, points, normal.
bool FindContact(PairContact& pc, const GPInstance& a, const GPInstance& b, float padding,
                 const math::fpu::Vector4Template<float>* hint) {
    if (hint) {
        pc.dir = Vector3(hint->x, hint->y, hint->z);
        pc.gap = hint->w;
    } else {
        pc.gap = FindSeparation(pc.dir, a, b);
    }
    if (pc.gap > a.mFatness + b.mFatness + padding) return false;
    a.GetMaximumFeature(1, pc.dir, pc.fa);
    b.GetMaximumFeature(0, pc.dir * -1.0f, pc.fb);
    FindFeatureIntersectionPrism(pc.prism, pc.fa, pc.fb, pc.dir);
    if (pc.prism.m_numpts == 0) return false;
    pc.normal = pc.dir;
    Vector3 proposed = pc.dir;
    bool propose = false;
    if (pc.prism.normalOverride) proposed = pc.prism.normal, propose = true;
    if (pc.prism.m_numpts == 1) {
        const Vector3 d = pc.prism.m_ptsOn2[0] - pc.prism.m_ptsOn1[0];
        if (Len(d) > kEps) proposed = Unit(d), propose = true;
    }
    if (propose) {
        const Interval ia = a.GetInterval(proposed), ib = b.GetInterval(proposed);
        const float g1 = ia.min - ib.max, g2 = ib.min - ia.max;
        const float g = g1 > g2 ? g1 : g2;
        if (g >= pc.gap) pc.normal = g1 > g2 ? proposed * -1.0f : proposed, pc.gap = g;
    }
    // The face and edge axes alone can leave shapes that are apart near a corner looking close;
    // the gap along the contact's own normal decides.
    return pc.gap <= a.mFatness + b.mFatness + padding;
}

bool CullTriangles(PairContact& pc, const GPInstance& a, const GPInstance& b, float concaveLimit, float convexSlack) {
    const uint32_t n = uint32_t(pc.prism.m_numpts);
    if (a.mVolumeType == VOLUMETYPETRIANGLE) {
        // The contact normal points from a towards b: away from a's face.
        if (!TriangleContactSurvives(a, pc.normal, pc.prism.m_ptsOn1, pc.prism.m_ptsOn2, n, concaveLimit, convexSlack))
            return false;
    }
    if (b.mVolumeType == VOLUMETYPETRIANGLE) {
        Vector3 away = pc.normal * -1.0f;
        if (!TriangleContactSurvives(b, away, pc.prism.m_ptsOn2, pc.prism.m_ptsOn1, n, concaveLimit, convexSlack))
            return false;
        pc.normal = away * -1.0f;
    }
    return true;
}

}  // namespace

bool ComputeContactPoints(const GPInstance& a, const GPInstance& b, float padding, GPInstance::ContactPoints& out,
                          bool applyEdgeCulling, float concaveLimit, float convexSlack) {
    out.numPoints = 0;
    PairContact pc;
    if (!FindContact(pc, a, b, padding, nullptr)) return false;
    if (applyEdgeCulling && !CullTriangles(pc, a, b, concaveLimit, convexSlack)) return false;
    out.volumeTag1 = a.mVolumeTag, out.volumeTag2 = b.mVolumeTag;
    out.userTag1 = a.mUserTag, out.userTag2 = b.mUserTag;
    out.normal = pc.normal;
    out.numPoints = uint32_t(pc.prism.m_numpts);
    for (uint32_t i = 0; i < out.numPoints; ++i) out.pointPairs[i] = {pc.prism.m_ptsOn1[i], pc.prism.m_ptsOn2[i]};
    return true;
}

bool PrimitivePairIntersect(PrimitivePairIntersectResult& r, const Volume* v1, const Matrix44Affine* tm1,
                            const Volume* v2, const Matrix44Affine* tm2, bool applyEdgeCulling, float padding,
                            const math::fpu::Vector4Template<float>* sepHint) {
    r.numPoints = 0;
    if (!v1 || !v2 || !v1->IsEnabled() || !v2->IsEnabled()) return false;
    GPInstance a, b;
    if (!createGPInstance(a, *v1, tm1) || !createGPInstance(b, *v2, tm2)) return false;
    r.v1 = v1, r.v2 = v2;
    PairContact pc;
    const bool reached = FindContact(pc, a, b, padding, sepHint);
    r.sepDist = pc.gap;
    if (!reached) return false;
    r.sepDir = pc.dir;
    r.f1 = pc.fa, r.f2 = pc.fb;
    if (applyEdgeCulling && !CullTriangles(pc, a, b, 1.0f, 0.0f)) return false;
    r.normal = pc.normal;
    const uint32_t n = uint32_t(pc.prism.m_numpts);
    Vector3 s1(0, 0, 0), s2(0, 0, 0);
    for (uint32_t i = 0; i < n; ++i) {
        r.pointsOn1[i] = pc.prism.m_ptsOn1[i] + r.normal * a.mFatness;
        r.pointsOn2[i] = pc.prism.m_ptsOn2[i] - r.normal * b.mFatness;
        r.distances[i] = Dot(r.pointsOn2[i] - r.pointsOn1[i], r.normal);
        s1 += pc.prism.m_ptsOn1[i], s2 += pc.prism.m_ptsOn2[i];
    }
    r.numPoints = n;
    r.pointOn1 = s1 * (1.0f / float(n)) + r.normal * a.mFatness;
    r.pointOn2 = s2 * (1.0f / float(n)) - r.normal * b.mFatness;
    r.distance = Dot(r.pointOn2 - r.pointOn1, r.normal);
    return true;
}

bool PrimitiveBatchIsColliding(GPInstance* scratch, const VolRef1xN* records, uint32_t count, float padding) {
    const VolRef1xN* rec = records;
    for (uint32_t i = 0; i < count; ++i, rec = VolumeVolumeQuery::NextRecord(rec)) {
        GPInstance& one = scratch[0];
        GPInstance& other = scratch[1];
        if (!rec->vRef1->volume->IsEnabled() || !createGPInstance(one, *rec->vRef1->volume, rec->vRef1->tm)) continue;
        for (uint32_t k = 0; k < rec->vRefsNCount; ++k) {
            const VolRef* ref = rec->VRefsN()[k];
            if (!ref->volume->IsEnabled() || !createGPInstance(other, *ref->volume, ref->tm)) continue;
            const GPInstance& a = rec->volumesSwapped ? other : one;
            const GPInstance& b = rec->volumesSwapped ? one : other;
            PairContact pc;
            if (FindContact(pc, a, b, padding, nullptr)) return true;
        }
    }
    return false;
}

}  // namespace zt::collision
