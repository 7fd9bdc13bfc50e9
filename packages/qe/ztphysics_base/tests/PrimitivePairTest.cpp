#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "ztphysics_base/collision/PrimitivePair.h"
#include "ztphysics_base/collision/VolumeQuery.h"
#include "ztphysics_base/tests/CollisionTestSupport.h"

using namespace zt::collision;
namespace fpu = zt::math::fpu;

namespace {

Volume Sphere(const Vector3& c, float r) {
    Volume v(VOLUMETYPESPHERE);
    v.radius = r;
    v.SetRow(3, c);
    return v;
}
Volume Capsule(const Vector3& c, const Vector3& axis, float hh, float r) {
    Volume v(VOLUMETYPECAPSULE);
    v.radius = r;
    v.capsuleData.hh = hh;
    // Any frame whose z row is the axis.
    const Vector3 z = axis * (1.0f / std::sqrt(fpu::Dot(axis, axis)));
    const Vector3 t = std::fabs(z.x) < 0.9f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
    const Vector3 x = fpu::Cross(t, z) * (1.0f / std::sqrt(fpu::Dot(fpu::Cross(t, z), fpu::Cross(t, z))));
    v.SetRow(0, x), v.SetRow(1, fpu::Cross(z, x)), v.SetRow(2, z), v.SetRow(3, c);
    return v;
}
Volume Box(const Matrix44Affine& m, const Vector3& h, float r = 0.0f) {
    Volume v(VOLUMETYPEBOX);
    v.SetTransform(m);
    static_cast<BoxVolume&>(v).SetDimensions(h);
    v.radius = r;
    return v;
}
Volume Cylinder(const Matrix44Affine& m, float radius, float hh) {
    Volume v(VOLUMETYPECYLINDER);
    v.SetTransform(m);
    v.cylinderData.innerRadius = radius;
    v.cylinderData.hh = hh;
    return v;
}
Volume Triangle(const Vector3& p0, const Vector3& p1, const Vector3& p2, uint32_t flags, float c0 = -1, float c1 = -1,
                float c2 = -1) {
    Volume v(VOLUMETYPETRIANGLE);
    auto& t = static_cast<TriangleVolume&>(v);
    t.SetPoints(p0, p1, p2);
    Vector3 n;
    t.GetNormal(n, nullptr);
    t.SetEdgeCos(c0, c1, c2);
    v.m_flags = flags;
    return v;
}
Matrix44Affine RotZ(float a, const Vector3& at) {
    const float c = std::cos(a), s = std::sin(a);
    return {c, s, 0, -s, c, 0, 0, 0, 1, at.x, at.y, at.z};
}
Matrix44Affine RotX(float a, const Vector3& at) {
    const float c = std::cos(a), s = std::sin(a);
    return {1, 0, 0, 0, c, s, 0, -s, c, at.x, at.y, at.z};
}

TEST(PrimitivePair, SpheresWithinPadding) {
    const Volume a = Sphere({0, 0, 0}, 1), b = Sphere({2.5f, 0, 0}, 1);
    PrimitivePairIntersectResult r;
    ASSERT_TRUE(PrimitivePairIntersect(r, &a, nullptr, &b, nullptr, false, 0.6f));
    EXPECT_NEAR(r.sepDist, 2.5f, 1e-5f);  // between the cores; the surfaces are 0.5 apart
    EXPECT_NEAR(r.sepDir.x, 1.0f, 1e-5f);  // from the first towards the second
    EXPECT_NEAR(r.normal.x, 1.0f, 1e-5f);
    EXPECT_NEAR(r.distance, 0.5f, 1e-5f);
    EXPECT_NEAR(r.pointOn1.x, 1.0f, 1e-5f);
    EXPECT_NEAR(r.pointOn2.x, 1.5f, 1e-5f);
    EXPECT_FALSE(PrimitivePairIntersect(r, &a, nullptr, &b, nullptr, false, 0.4f));

    Volume off = b;
    off.SetEnabled(0);
    EXPECT_FALSE(PrimitivePairIntersect(r, &off, nullptr, &a, nullptr, false, 10));
    EXPECT_FALSE(PrimitivePairIntersect(r, &a, nullptr, &off, nullptr, false, 10));
    const Volume overlapping = Sphere({1.5f, 0, 0}, 1);
    ASSERT_TRUE(PrimitivePairIntersect(r, &a, nullptr, &overlapping, nullptr, false, 0));
    EXPECT_NEAR(r.distance, -0.5f, 1e-5f);
}

TEST(PrimitivePair, CapsuleFeatures) {
    GPInstance c;
    const Volume v = Capsule({0, 0, 0}, {1, 0, 0}, 2, 0.5f);
    ASSERT_TRUE(createGPInstance(c, v, nullptr));
    EXPECT_EQ(c.mVolumeType, VOLUMETYPECAPSULE);
    EXPECT_EQ(c.mVolumeTag, &v);
    Feature f;
    c.GetMaximumFeature(1, Vector3(1, 0, 0), f);  // along the axis: its end
    EXPECT_EQ(f.numedges, 0);
    EXPECT_NEAR(f.pt.x, 2.0f, 1e-6f);
    c.GetMaximumFeature(1, Vector3(-1, 0, 0), f);
    EXPECT_NEAR(f.pt.x, -2.0f, 1e-6f);
    const float a = 0.04f;  // within 0.05 of perpendicular: the whole axis
    c.GetMaximumFeature(1, Vector3(a, std::sqrt(1 - a * a), 0), f);
    ASSERT_EQ(f.numedges, 1);
    EXPECT_NEAR(f.edges[0].length, 4.0f, 1e-5f);
    const Interval i = c.GetInterval(Vector3(0.6f, 0.8f, 0));
    EXPECT_NEAR(i.min, -1.2f, 1e-6f);
    EXPECT_NEAR(i.max, 1.2f, 1e-6f);
    // Parallel capsules side by side: the contact spans their overlap.
    const Volume other = Capsule({1, 1.5f, 0}, {1, 0, 0}, 2, 0.5f);
    PrimitivePairIntersectResult r;
    ASSERT_TRUE(PrimitivePairIntersect(r, &v, nullptr, &other, nullptr, false, 0.6f));
    EXPECT_EQ(r.numPoints, 2u);
    EXPECT_NEAR(r.distance, 0.5f, 1e-5f);
    EXPECT_NEAR(r.normal.y, 1.0f, 1e-5f);
}

// Faces lying on faces give at most 16 pairs, also when every corner of one lies on the other's
// sides (a corner on a side plane is inside, never also a crossing).
TEST(PrimitivePair, FaceContactsKeepTo16Pairs) {
    const Matrix44Affine id = fpu::GetMatrix44Affine_IdentityTemplate<float>();
    struct Case {
        const char* what;
        Volume a, b;
        uint32_t atLeast;
    };
    const Case cases[] = {
        {"boxes face to face", Box(id, {1, 1, 1}), Box(RotZ(0, {0, 0, 1.99f}), {1, 1, 1}), 4},
        {"boxes face to face, turned 45 degrees", Box(id, {1, 1, 1}), Box(RotZ(0.7853982f, {0, 0, 1.99f}), {1, 1, 1}), 4},
        {"a cylinder cap on a box", Box(id, {2, 2, 1}), Cylinder(RotZ(0, {0, 0, 1.99f}), 1, 1), 3},
        {"cylinder caps at 22.5 degrees", Cylinder(id, 1, 1), Cylinder(RotZ(0.3926991f, {0, 0, 1.999f}), 1, 1), 3},
        {"two octagons touching at corners", Cylinder(id, 1, 1), Cylinder(RotZ(0, {1.99f, 0, 1.999f}), 1, 1), 1},
        {"identical caps, every corner on a side", Cylinder(id, 1, 1), Cylinder(RotZ(0, {0, 0, 2.0f}), 1, 1), 3},
    };
    for (const Case& c : cases) {
        PrimitivePairIntersectResult r;
        ASSERT_TRUE(PrimitivePairIntersect(r, &c.a, nullptr, &c.b, nullptr, false, 0.05f)) << c.what;
        EXPECT_GE(r.numPoints, c.atLeast) << c.what;
        EXPECT_LE(r.numPoints, kMaxContactPoints) << c.what;
        EXPECT_NEAR(std::fabs(r.normal.z), 1.0f, 1e-4f) << c.what;
        for (uint32_t i = 0; i < r.numPoints; ++i) EXPECT_NEAR(r.distances[i], r.distance, 0.02f) << c.what;
        GPInstance a, b;
        ASSERT_TRUE(createGPInstance(a, c.a, nullptr) && createGPInstance(b, c.b, nullptr));
        GPInstance::ContactPoints cp;
        ASSERT_TRUE(ComputeContactPoints(a, b, 0.05f, cp, false, 1, 0)) << c.what;
        EXPECT_LE(cp.numPoints, kMaxContactPoints);
    }
    // The clipping itself: two identical octagons, every vertex of each on the other's sides.
    Feature f1, f2;
    Vector3 corners[8];
    for (int i = 0; i < 8; ++i) corners[i] = Vector3(std::cos(0.7853982f * float(i)), std::sin(0.7853982f * float(i)), 0);
    for (Feature* f : {&f1, &f2}) {
        f->numedges = 8;
        for (int i = 0; i < 8; ++i) f->edges[i].Make(corners[i], corners[(i + 1) % 8]);
        f->ownNormal = Vector3(0, 0, 1);
        f->BuildEdgePlanes(1, Vector3(0, 0, 1));
    }
    ztc_FeatureIntersectionPrism prism;
    FindFeatureIntersectionPrism(prism, f1, f2, Vector3(0, 0, 1));
    EXPECT_GT(prism.m_numpts, 0);
    EXPECT_LE(prism.m_numpts, 16);
}

// Which triangle contacts survive edge culling: a sphere against a triangle in the z = 0 plane.
TEST(PrimitivePair, TriangleCullingRules) {
    const Vector3 p0(0, 0, 0), p1(4, 0, 0), p2(0, 4, 0);
    constexpr uint32_t kValid = kVolumeFlagEnabled | kVolumeFlagEdgeDataValid;
    struct Row {
        const char* what;
        uint32_t flags;
        float cos0, cos1, cos2;
        Vector3 sphere;
        bool survives;
    };
    const Row rows[] = {
        {"face, two-sided", kValid, -1, -1, -1, {1, 1, 0.9f}, true},
        {"back face, two-sided", kValid, -1, -1, -1, {1, 1, -0.9f}, true},
        {"face, one-sided", kValid | kVolumeFlagOneSided, -1, -1, -1, {1, 1, 0.9f}, true},
        {"back face, one-sided", kValid | kVolumeFlagOneSided, -1, -1, -1, {1, 1, -0.9f}, false},
        {"convex edge 0 (p0-p1)", kValid | 0x20, -1, -1, -1, {2, -0.7f, 0.3f}, true},
        {"concave edge 0, steep", kValid, 0.9f, -1, -1, {2, -0.7f, 0.3f}, false},
        {"concave edge 0, open", kValid, -1, -1, -1, {2, -0.7f, 0.3f}, true},
        {"one-sided concave edge 0", kValid | kVolumeFlagOneSided, -0.5f, -1, -1, {2, -0.7f, 0.3f}, false},
        {"one-sided convex edge 0", kValid | kVolumeFlagOneSided | 0x20, -1, -1, -1, {2, -0.7f, 0.3f}, true},
        {"flagged vertex 0", kValid | 0xE0 | 0x200, -1, -1, -1, {-0.5f, -0.5f, 0.3f}, false},
        {"vertex 0, convex edges", kValid | 0xE0, -1, -1, -1, {-0.5f, -0.5f, 0.3f}, true},
        {"no edge data, edge 0 not convex", kVolumeFlagEnabled, -1, -1, -1, {2, -0.7f, 0.3f}, false},
        {"no edge data, edge 0 convex", kVolumeFlagEnabled | 0x20, -1, -1, -1, {2, -0.7f, 0.3f}, true},
        {"no edge data, face", kVolumeFlagEnabled, -1, -1, -1, {1, 1, 0.9f}, true},
    };
    for (const Row& r : rows) {
        const Volume tri = Triangle(p0, p1, p2, r.flags, r.cos0, r.cos1, r.cos2);
        const Volume ball = Sphere(r.sphere, 1);
        GPInstance a, b;
        ASSERT_TRUE(createGPInstance(a, tri, nullptr) && createGPInstance(b, ball, nullptr));
        GPInstance::ContactPoints cp;
        EXPECT_EQ(ComputeContactPoints(a, b, 0.0f, cp, true, 0.99f, 0.0f), r.survives) << r.what;
        // Without culling every one of them touches.
        EXPECT_TRUE(ComputeContactPoints(a, b, 0.0f, cp, false, 0.99f, 0.0f)) << r.what;
        EXPECT_EQ(cp.volumeTag1, &tri);
        // The same rules with the triangle second.
        PrimitivePairIntersectResult res;
        EXPECT_EQ(PrimitivePairIntersect(res, &ball, nullptr, &tri, nullptr, true, 0.0f), r.survives) << r.what;
    }
}

// Random boxes, spheres and capsules: pairs clearly apart are reported apart (or not at all),
// pairs clearly overlapping are reported with a negative distance.
TEST(PrimitivePair, DistanceSignMatchesSampledDistance) {
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(-1, 1), size(0.2f, 1.2f), angle(0, 6.2831853f);
    auto randomVolume = [&](int kind) {
        const Vector3 c(u(rng) * 2, u(rng) * 2, u(rng) * 2);
        if (kind == 0) return Sphere(c, size(rng));
        if (kind == 1) return Capsule(c, Vector3(u(rng), u(rng), u(rng) + 0.01f), size(rng), size(rng) * 0.5f);
        const Matrix44Affine m = RotZ(angle(rng), {0, 0, 0}) * RotX(angle(rng), c);
        return Box(m, {size(rng), size(rng), size(rng)});
    };
    // Samples of each core (centre, axis segment, box volume).
    auto samples = [](const Volume& v, std::vector<Vector3>& out) {
        out.clear();
        const Matrix44Affine m = v.GetTransform();
        if (v.Type() == VOLUMETYPESPHERE) return out.push_back(m.wAxis);
        if (v.Type() == VOLUMETYPECAPSULE) {
            for (int i = 0; i <= 64; ++i) out.push_back(m.wAxis + m.zAxis * (float(v.capsuleData.hh) * (i / 32.0f - 1)));
            return;
        }
        const int n = 12;
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j)
                for (int k = 0; k <= n; ++k)
                    if (i == 0 || j == 0 || k == 0 || i == n || j == n || k == n)
                        out.push_back(m.wAxis + m.xAxis * (float(v.boxData.hx) * (2.0f * i / n - 1)) +
                                      m.yAxis * (float(v.boxData.hy) * (2.0f * j / n - 1)) +
                                      m.zAxis * (float(v.boxData.hz) * (2.0f * k / n - 1)));
    };
    // Signed distance of a point from a core, fattened by the volume's radius.
    auto signedDistance = [](const Volume& v, const Vector3& p) {
        const Matrix44Affine m = v.GetTransform();
        const float r = v.radius;
        if (v.Type() == VOLUMETYPESPHERE) return std::sqrt(fpu::Dot(p - m.wAxis, p - m.wAxis)) - r;
        if (v.Type() == VOLUMETYPECAPSULE) {
            const float hh = v.capsuleData.hh;
            float t = fpu::Dot(p - m.wAxis, m.zAxis);
            t = t < -hh ? -hh : t > hh ? hh : t;
            const Vector3 q = m.wAxis + m.zAxis * t;
            return std::sqrt(fpu::Dot(p - q, p - q)) - r;
        }
        const Vector3 d = p - m.wAxis;
        const float h[3] = {v.boxData.hx, v.boxData.hy, v.boxData.hz};
        const Vector3 ax[3] = {m.xAxis, m.yAxis, m.zAxis};
        float outside = 0, inside = -1e30f;
        for (int k = 0; k < 3; ++k) {
            const float e = std::fabs(fpu::Dot(d, ax[k])) - h[k];
            if (e > 0) outside += e * e;
            inside = std::max(inside, e);
        }
        return outside > 0 ? std::sqrt(outside) : inside;
    };
    std::vector<Vector3> sa, sb;
    uint32_t apart = 0, overlapping = 0;
    for (int n = 0; n < 600; ++n) {
        const Volume a = randomVolume(n % 3), b = randomVolume((n / 3) % 3);
        samples(a, sa), samples(b, sb);
        // Core of a against b: the smallest signed distance over a's samples, less a's radius.
        float best = 1e30f;
        for (const Vector3& p : sa) best = std::min(best, signedDistance(b, p) - float(a.radius));
        for (const Vector3& p : sb) best = std::min(best, signedDistance(a, p) - float(b.radius));
        PrimitivePairIntersectResult r;
        const bool hit = PrimitivePairIntersect(r, &a, nullptr, &b, nullptr, false, 0.0f);
        if (best > 0.1f) {
            ++apart;
            if (hit) {
                EXPECT_GT(r.distance, 0.0f) << n << " sampled " << best;
            }
        } else if (best < -0.1f) {
            ++overlapping;
            ASSERT_TRUE(hit) << n << " sampled " << best;
            EXPECT_LT(r.distance, 0.0f) << n << " sampled " << best;
            EXPECT_LE(r.numPoints, kMaxContactPoints);
        }
    }
    EXPECT_GT(apart, 50u);
    EXPECT_GT(overlapping, 50u);
}

TEST(PrimitivePair, VolumeVolumeQueryIsColliding) {
    collisiontest::OpenArenas();
    const auto d = VolumeVolumeQuery::GetResourceDescriptor(8, 4, 32);
    VolumeVolumeQuery* q =
        VolumeVolumeQuery::Initialize(collisiontest::ConsoleResource(d.GetBaseResourceDescriptor(0).m_size), 8, 4, 32);
    ASSERT_NE(q, nullptr);
    const Matrix44Affine id = fpu::GetMatrix44Affine_IdentityTemplate<float>();
    const Volume box = Box(id, {1, 1, 1});
    const Volume far = Sphere({5, 0, 0}, 0.5f);
    const Volume* inputs[] = {&box, &far};
    struct Row {
        Vector3 at;
        float padding;
        bool colliding;
    };
    for (const Row& r : {Row{{0, 0, 1.4f}, 0, true}, Row{{0, 0, 1.6f}, 0, false}, Row{{0, 0, 1.6f}, 0.2f, true},
                         Row{{5.8f, 0, 0}, 0, true}, Row{{1.45f, 1.45f, 0}, 0, false}}) {
        const Volume ball = Sphere(r.at, 0.5f);
        q->InitQuery(inputs, nullptr, 2, &ball, nullptr, nullptr, r.padding);
        EXPECT_EQ(q->IsColliding(), r.colliding) << r.at.x << ' ' << r.at.y << ' ' << r.at.z;
    }
}

}  // namespace

namespace {

// Every pair of types, placed at random and sometimes degenerate (zero sizes, touching): answers
// are finite, at most 16 pairs, and a reported contact's points lie near both shapes' boxes.
TEST(PrimitivePair, EveryTypePairStaysWellFormed) {
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> u(-1, 1), angle(0, 6.2831853f);
    auto size = [&](int n) { return n % 7 == 0 ? 0.0f : 0.2f + std::fabs(u(rng)); };
    auto make = [&](int type, int n) {
        const Vector3 c(u(rng), u(rng), u(rng));
        const Matrix44Affine m = RotZ(angle(rng), {0, 0, 0}) * RotX(angle(rng), c);
        switch (type) {
            case 0: return Sphere(c, size(n));
            case 1: return Capsule(c, Vector3(u(rng), u(rng), u(rng) + 0.01f), size(n), size(n) * 0.5f);
            case 2: return Box(m, {size(n), size(n), size(n)}, n % 3 ? 0.0f : 0.1f);
            case 3: return Cylinder(m, size(n), size(n));
            default:
                return Triangle(c, c + Vector3(size(n), 0, u(rng)), c + Vector3(0, size(n), u(rng)),
                                kVolumeFlagEnabled | kVolumeFlagEdgeDataValid | 0xE0);
        }
    };
    uint32_t contacts = 0;
    for (int n = 0; n < 2500; ++n) {
        const Volume a = make(n % 5, n), b = make((n / 5) % 5, n + 1);
        PrimitivePairIntersectResult r;
        if (!PrimitivePairIntersect(r, &a, nullptr, &b, nullptr, n % 2 == 0, 0.05f)) continue;
        ++contacts;
        ASSERT_LE(r.numPoints, kMaxContactPoints) << n;
        ASSERT_GT(r.numPoints, 0u) << n;
        ASSERT_TRUE(std::isfinite(r.distance)) << n;
        EXPECT_NEAR(fpu::Dot(r.normal, r.normal), 1.0f, 1e-3f) << n;
        AABBox ba, bb;
        a.GetBBox(nullptr, 0, ba), b.GetBBox(nullptr, 0, bb);
        ba.Grow(Vector3(0.2f, 0.2f, 0.2f)), bb.Grow(Vector3(0.2f, 0.2f, 0.2f));
        for (uint32_t i = 0; i < r.numPoints; ++i) {
            EXPECT_TRUE(ba.Contains(r.pointsOn1[i])) << n << " type " << a.Type() << '/' << b.Type();
            EXPECT_TRUE(bb.Contains(r.pointsOn2[i])) << n << " type " << a.Type() << '/' << b.Type();
        }
    }
    EXPECT_GT(contacts, 500u);
}

}  // namespace
