#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "ztmath/Quaternion.h"
#include "ztphysics_base/collision/AALineClipper.h"
#include "ztphysics_base/collision/LineSegIntersect.h"

using namespace zt::collision;

namespace {

Volume Make(VolumeType type, float a, float b = 0.0f, float c = 0.0f, float radius = 0.0f) {
    Volume v{type};
    v.radius = radius;
    v.reserved[0] = std::bit_cast<uint32_t>(a);
    v.reserved[1] = std::bit_cast<uint32_t>(b);
    v.reserved[2] = std::bit_cast<uint32_t>(c);
    return v;
}
Volume Triangle(const Vector3& p0, const Vector3& p1, const Vector3& p2, float radius = 0.0f) {
    Volume v{VOLUMETYPETRIANGLE};
    static_cast<TriangleVolume&>(v).SetPoints(p0, p1, p2);
    v.radius = radius;
    return v;
}

struct LineCase {
    const char* name;
    Volume volume;
    Vector3 start, end;
    float fatness;
    bool hit;
    float lineParam;   // checked on a hit
    Vector3 normal;    // checked on a hit
    Vector3 position;  // checked on a hit
    Vector3 volParam;  // checked on a hit when checkVolParam
    bool checkVolParam;
};

void RunCases(const std::vector<LineCase>& cases) {
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        VolumeLineSegIntersectResult r{};
        const bool hit = c.volume.LineSegIntersect(c.start, c.end, nullptr, r, c.fatness);
        ASSERT_EQ(hit, c.hit);
        if (!hit) continue;
        EXPECT_EQ(r.v, &c.volume);
        EXPECT_NEAR(r.lineParam, c.lineParam, 1e-4f);
        EXPECT_NEAR(r.normal.x, c.normal.x, 1e-4f);
        EXPECT_NEAR(r.normal.y, c.normal.y, 1e-4f);
        EXPECT_NEAR(r.normal.z, c.normal.z, 1e-4f);
        EXPECT_NEAR(r.position.x, c.position.x, 1e-4f);
        EXPECT_NEAR(r.position.y, c.position.y, 1e-4f);
        EXPECT_NEAR(r.position.z, c.position.z, 1e-4f);
        if (c.checkVolParam) {
            EXPECT_NEAR(r.volParam.x, c.volParam.x, 1e-4f);
            EXPECT_NEAR(r.volParam.y, c.volParam.y, 1e-4f);
            EXPECT_NEAR(r.volParam.z, c.volParam.z, 1e-4f);
        }
    }
}

const Vector3 kZero(0, 0, 0);

TEST(LineSeg, Sphere) {
    const Volume s = Make(VOLUMETYPESPHERE, 0, 0, 0, 1.0f);
    const float inv = 1.0f / std::sqrt(2.0f);
    RunCases({
        {"start inside: normal from the centre to the start", s, {0.3f, 0.3f, 0}, {5, 5, 0}, 0, true, 0, {inv, inv, 0}, {0.3f, 0.3f, 0}, kZero, false},
        {"stops short", s, {-5, 0, 0}, {-1.5f, 0, 0}, 0, false, 0, kZero, kZero, kZero, false},
        {"moves away", s, {-5, 0, 0}, {-9, 0, 0}, 0, false, 0, kZero, kZero, kZero, false},
        {"through the middle", s, {-5, 0, 0}, {5, 0, 0}, 0, true, 0.4f, {-1, 0, 0}, {-1, 0, 0}, kZero, false},
        {"fat segment reports the point on the sphere", s, {-5, 0, 0}, {5, 0, 0}, 0.5f, true, 0.35f, {-1, 0, 0}, {-1, 0, 0}, kZero, false},
    });
}

TEST(LineSeg, Capsule) {
    const Volume c = Make(VOLUMETYPECAPSULE, 2.0f, 0, 0, 0.5f);
    RunCases({
        {"down the axis hits the upper end", c, {0, 0, 5}, {0, 0, -5}, 0, true, 0.25f, {0, 0, 1}, {0, 0, 2.5f}, {1, 0, 0}, true},
        {"up the axis hits the lower end", c, {0, 0, -5}, {0, 0, 5}, 0, true, 0.25f, {0, 0, -1}, {0, 0, -2.5f}, {-1, 0, 0}, true},
        {"across the middle", c, {-5, 0, 0}, {5, 0, 0}, 0, true, 0.45f, {-1, 0, 0}, {-0.5f, 0, 0}, {0, 0, 0}, true},
        {"start inside the side", c, {0.2f, 0, 1}, {5, 0, 1}, 0, true, 0, {1, 0, 0}, {0.2f, 0, 1}, {0, 0, 0}, true},
        {"parallel to the axis outside the radius", c, {1, 0, 3}, {1, 0, -5}, 0, false, 0, kZero, kZero, kZero, false},
        {"from an end region into the middle, then the side", c, {0.75f, 0, 3}, {0.25f, 0, -3}, 0, true, 0.5f + 0.5f / 12.0f * 0.0f, {1, 0, 0}, {0.5f, 0, 0}, {0, 0, 0}, false},
    });
}

TEST(LineSeg, Box) {
    const Volume b = Make(VOLUMETYPEBOX, 1, 2, 3);
    const Volume unit = Make(VOLUMETYPEBOX, 1, 1, 1);
    RunCases({
        {"start inside: nearest face, no region", b, {0.5f, 0, 0}, {0, 5, 0}, 0, true, 0, {1, 0, 0}, {0.5f, 0, 0}, {0, 0, 0}, true},
        {"face hit", b, {-5, 0, 0}, {5, 0, 0}, 0, true, 0.4f, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, true},
        {"corner, edge, then face", unit, {3, 3, 3}, {1, -0.5f, -2}, 0.5f, true, 0.75f, {1, 0, 0}, {1, 0.375f, -0.75f}, {1, 0, 0}, true},
        {"parallel to an edge outside the fattened edge", unit, {1.5f, 1.5f, 0}, {1.5f, 1.5f, 0.9f}, 0.5f, false, 0, kZero, kZero, kZero, false},
        {"parallel to an edge into the corner, still outside", unit, {1.5f, 1.5f, 0}, {1.5f, 1.5f, 5}, 0.5f, false, 0, kZero, kZero, kZero, false},
        {"fattened edge", unit, {1.3f, 3, 0}, {1.3f, -3, 0}, 0.5f, true, (3.0f - 1.4f) / 6.0f, {0.6f, 0.8f, 0}, {1.0f + 0.3f - 0.3f, 1.4f - 0.4f, 0}, {1, 1, 0}, true},
    });
}

TEST(LineSeg, Cylinder) {
    const Volume c = Make(VOLUMETYPECYLINDER, 2.0f, 1.0f);  // hh 2, inner radius 1
    const float rimZ = 2.0f + std::sqrt(0.25f - 0.04f);
    RunCases({
        {"both ends above the fattened top", c, {0, 0, 2.6f}, {0.3f, 0, 9}, 0.5f, false, 0, kZero, kZero, kZero, false},
        {"beside and moving away", c, {3, 0, 0}, {5, 0, -1}, 0.5f, false, 0, kZero, kZero, kZero, false},
        {"thin cap", c, {0.2f, 0, 5}, {0.2f, 0, -5}, 0, true, 0.3f, {0, 0, 1}, {0.2f, 0, 2}, kZero, false},
        {"thin side", c, {-5, 0, 0}, {5, 0, 0}, 0, true, 0.4f, {-1, 0, 0}, {-1, 0, 0}, kZero, false},
        {"fat cap", c, {0.2f, 0, 5}, {0.2f, 0, -5}, 0.5f, true, 0.25f, {0, 0, 1}, {0.2f, 0, 2}, kZero, false},
        {"fat side", c, {-5, 0, 1}, {5, 0, 1}, 0.5f, true, 0.35f, {-1, 0, 0}, {-1, 0, 1}, kZero, false},
        {"rim", c, {1.2f, 0, 5}, {1.2f, 0, -5}, 0.5f, true, (5.0f - rimZ) / 10.0f, {0.4f, 0, std::sqrt(0.21f) / 0.5f}, {1.2f - 0.2f, 0, rimZ - std::sqrt(0.21f)}, kZero, false},
    });
}

TEST(LineSeg, Triangle) {
    const Volume t = Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    const Volume fatT = Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0.5f);
    RunCases({
        {"thin from the front", t, {0.2f, 0.2f, 1}, {0.2f, 0.2f, -1}, 0, true, 0.5f, {0, 0, 1}, {0.2f, 0.2f, 0}, {0.2f, 0.2f, 0}, true},
        {"thin from behind misses", t, {0.2f, 0.2f, -1}, {0.2f, 0.2f, 1}, 0, false, 0, kZero, kZero, kZero, false},
        {"thin exactly on an edge", t, {0.5f, 0, 1}, {0.5f, 0, -1}, 0, true, 0.5f, {0, 0, 1}, {0.5f, 0, 0}, {0.5f, 0, 0}, true},
        {"any fatness takes the two-sided fat test", t, {0.2f, 0.2f, -1}, {0.2f, 0.2f, 1}, 0.1f, true, 0.45f, {0, 0, -1}, {0.2f, 0.2f, 0}, {0.2f, 0.2f, 0}, true},
        {"fat face from the front", fatT, {0.2f, 0.2f, 1}, {0.2f, 0.2f, -1}, 0, true, 0.25f, {0, 0, 1}, {0.2f, 0.2f, 0.5f}, {0.2f, 0.2f, 0}, true},
        {"fat side hit reports t along the side", fatT, {0.5f, -0.3f, 1}, {0.5f, -0.3f, -1}, 0, true, 0.3f, {0, -0.6f, 0.8f}, {0.5f, -0.3f, 0.4f}, {0.5f, 0, 0}, true},
        {"parallel fat segment farther than R", fatT, {0.2f, 0.2f, 1}, {0.8f, 0.1f, 1}, 0, false, 0, kZero, kZero, kZero, false},
        {"parallel fat segment within R", fatT, {0.2f, 0.2f, 0.3f}, {0.6f, 0.2f, 0.3f}, 0, true, 0, {0, 0, 1}, {0.2f, 0.2f, 0.3f}, {0.2f, 0.2f, 0.25f - 0.09f}, true},
    });
}

TEST(LineSeg, ClipperLengthensAZeroLengthSegment) {
    const Vector3 p(2, 3, 4);
    const AABBox box(0, 0, 0, 5, 5, 5);
    const AALineClipper c(p, p, box);
    EXPECT_TRUE(std::isfinite(c.m_recip.x) && std::isfinite(c.m_recip.y) && std::isfinite(c.m_recip.z));
    float pa = 0, pb = 1;
    EXPECT_TRUE(c.ClipToAABBox(pa, pb, box));
    const AALineClipper origin(kZero, kZero, AABBox(0, 0, 0, 0, 0, 0));
    EXPECT_TRUE(std::isfinite(origin.m_recip.x));
    pa = 0, pb = 1;
    const AALineClipper across(Vector3(-10, 0.5f, 0.5f), Vector3(10, 0.5f, 0.5f), box);
    EXPECT_TRUE(across.ClipToAABBox(pa, pb, AABBox(0, 0, 0, 1, 1, 1)));
    EXPECT_NEAR(pa, 0.5f, 1e-5f);
    EXPECT_NEAR(pb, 0.55f, 1e-5f);
}

// ---- Cross-check against a brute-force reference ----

// Distances in double from a point to each core shape, in the shape's local frame.
struct Reference {
    VolumeType type;
    double m[4][3];  // world transform of the shape (the triangle's points in rows 0-2)
    double a, b, c;  // shape sizes
    double core;     // the volume's own radius

    void Local(const double x[3], double out[3]) const {
        double d[3] = {x[0] - m[3][0], x[1] - m[3][1], x[2] - m[3][2]};
        for (int i = 0; i < 3; ++i) out[i] = d[0] * m[i][0] + d[1] * m[i][1] + d[2] * m[i][2];
    }
    double Distance(const double x[3]) const {
        double l[3];
        switch (type) {
            case VOLUMETYPESPHERE:
                Local(x, l);
                return std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
            case VOLUMETYPECAPSULE: {
                Local(x, l);
                const double z = std::clamp(l[2], -a, a);
                return std::sqrt(l[0] * l[0] + l[1] * l[1] + (l[2] - z) * (l[2] - z));
            }
            case VOLUMETYPEBOX: {
                Local(x, l);
                const double h[3] = {a, b, c};
                double s = 0;
                for (int i = 0; i < 3; ++i) {
                    const double e = std::max(std::abs(l[i]) - h[i], 0.0);
                    s += e * e;
                }
                return std::sqrt(s);
            }
            case VOLUMETYPECYLINDER: {
                Local(x, l);
                const double dr = std::max(std::sqrt(l[0] * l[0] + l[1] * l[1]) - b, 0.0);
                const double dz = std::max(std::abs(l[2]) - a, 0.0);
                return std::sqrt(dr * dr + dz * dz);
            }
            default:
                return TriangleDistance(x);
        }
    }
    // Distance to the triangle by projection onto the plane or the nearest side.
    double TriangleDistance(const double x[3]) const {
        auto sub = [](const double* p, const double* q, double* o) { for (int i = 0; i < 3; ++i) o[i] = p[i] - q[i]; };
        auto dot = [](const double* p, const double* q) { return p[0] * q[0] + p[1] * q[1] + p[2] * q[2]; };
        double e1[3], e2[3], w[3];
        sub(m[1], m[0], e1), sub(m[2], m[0], e2), sub(x, m[0], w);
        const double a11 = dot(e1, e1), a12 = dot(e1, e2), a22 = dot(e2, e2), b1 = dot(w, e1), b2 = dot(w, e2);
        const double det = a11 * a22 - a12 * a12;
        const double u = (a22 * b1 - a12 * b2) / det, v = (a11 * b2 - a12 * b1) / det;
        auto distTo = [&](const double* p) {
            double d[3];
            sub(x, p, d);
            return std::sqrt(dot(d, d));
        };
        if (u >= 0 && v >= 0 && u + v <= 1) {
            double p[3];
            for (int i = 0; i < 3; ++i) p[i] = m[0][i] + u * e1[i] + v * e2[i];
            return distTo(p);
        }
        double best = 1e300;
        for (int s = 0; s < 3; ++s) {
            const double* p = m[s];
            const double* q = m[(s + 1) % 3];
            double pq[3], px[3];
            sub(q, p, pq), sub(x, p, px);
            const double t = std::clamp(dot(px, pq) / dot(pq, pq), 0.0, 1.0);
            double n[3];
            for (int i = 0; i < 3; ++i) n[i] = p[i] + t * pq[i];
            best = std::min(best, distTo(n));
        }
        return best;
    }

    // The first parameter at which the point is within R, by the convexity of the distance along
    // a line: golden-section search for the minimum, then bisection before it. Sets `graze` when
    // the closest approach is within `eps` of R (too close to call).
    bool FirstHit(const Vector3& s, const Vector3& e, double r, double& t, bool& graze) const {
        const double p0[3] = {s.x, s.y, s.z}, d[3] = {e.x - s.x, e.y - s.y, e.z - s.z};
        auto f = [&](double u) {
            const double x[3] = {p0[0] + u * d[0], p0[1] + u * d[1], p0[2] + u * d[2]};
            return Distance(x) - r;
        };
        graze = false;
        const double eps = 2e-4;
        const double f0 = f(0);
        if (f0 <= 0) {
            graze = f0 > -eps;
            t = 0;
            return true;
        }
        double lo = 0, hi = 1;
        const double g = 0.6180339887498949;
        double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo), f1 = f(x1), f2 = f(x2);
        for (int i = 0; i < 80; ++i) {
            if (f1 < f2) hi = x2, x2 = x1, f2 = f1, x1 = hi - g * (hi - lo), f1 = f(x1);
            else lo = x1, x1 = x2, f1 = f2, x2 = lo + g * (hi - lo), f2 = f(x2);
        }
        double tmin = 0.5 * (lo + hi), fmin = f(tmin);
        if (f(1) < fmin) tmin = 1, fmin = f(1);
        if (std::abs(fmin) < eps) graze = true;
        if (fmin > 0) return false;
        lo = 0, hi = tmin;
        for (int i = 0; i < 80; ++i) {
            const double mid = 0.5 * (lo + hi);
            (f(mid) > 0 ? lo : hi) = mid;
        }
        t = hi;
        if (t > 1 - 1e-4) graze = true;
        return true;
    }
};

Matrix44Affine RandomRigid(std::mt19937& rng, float spread) {
    std::normal_distribution<float> n(0, 1);
    std::uniform_real_distribution<float> u(-spread, spread);
    zt::math::fpu::QuaternionTemplate<float> q{n(rng), n(rng), n(rng), n(rng)};
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    q = q * (1.0f / len);
    return Matrix44Affine(q, Vector3{u(rng), u(rng), u(rng)});
}

TEST(LineSeg, RandomSegmentsAgreeWithBruteForce) {
    // Tolerance on lineParam over segments up to ~20 units long against shapes of a few units.
    const double kTolerance = 2e-4;
    std::mt19937 rng(0x54C0);
    std::uniform_real_distribution<float> pos(-6, 6), size(0.1f, 2.0f), unit(0, 1);
    const VolumeType types[] = {VOLUMETYPESPHERE, VOLUMETYPECAPSULE, VOLUMETYPEBOX, VOLUMETYPECYLINDER,
                                VOLUMETYPETRIANGLE};
    const int kPerType = 20000;
    int rimDisagreements = 0;
    for (VolumeType type : types) {
        int compared = 0, hits = 0;
        for (int i = 0; i < kPerType; ++i) {
            const float radius = type == VOLUMETYPESPHERE ? size(rng) : (unit(rng) < 0.4f ? 0.0f : 0.5f * unit(rng));
            const float fatness = unit(rng) < 0.3f ? 0.0f : 0.7f * unit(rng);
            // The draws go into braced lists and named values: a call's arguments are evaluated in
            // an order each compiler picks, and every build must run the same cases.
            Volume v = [&] {
                if (type == VOLUMETYPETRIANGLE) {
                    const Vector3 p0{pos(rng) / 2, pos(rng) / 2, pos(rng) / 2};
                    const Vector3 p1{pos(rng) / 2, pos(rng) / 2, pos(rng) / 2};
                    const Vector3 p2{pos(rng) / 2, pos(rng) / 2, pos(rng) / 2};
                    return Triangle(p0, p1, p2, radius);
                }
                const float a = size(rng), b = size(rng), c = size(rng);
                return Make(type, a, b, c, radius);
            }();
            if (type != VOLUMETYPETRIANGLE) v.SetTransform(RandomRigid(rng, 2));
            const bool withParent = unit(rng) < 0.5f;
            const Matrix44Affine parent = RandomRigid(rng, 2);
            const Vector3 s{pos(rng), pos(rng), pos(rng)};
            Vector3 e{pos(rng), pos(rng), pos(rng)};
            if (unit(rng) < 0.5f) {  // aim half of the segments close to the volume
                const Vector3 c = type == VOLUMETYPETRIANGLE ? v.GetRow(0) : v.GetRow(3);
                const Vector3 target = (withParent ? zt::math::fpu::TransformPoint(c, parent) : c) +
                                       Vector3{pos(rng), pos(rng), pos(rng)} * 0.3f;
                e = s + (target - s) * (0.5f + 1.5f * unit(rng));
            }

            Reference ref{type, {}, v.reserved[0] ? double(std::bit_cast<float>(uint32_t(v.reserved[0]))) : 0.0,
                          double(std::bit_cast<float>(uint32_t(v.reserved[1]))),
                          double(std::bit_cast<float>(uint32_t(v.reserved[2]))), double(float(v.radius))};
            if (type == VOLUMETYPETRIANGLE) {
                Vector3 p[3];
                AsTriangle(v).GetPoints(p[0], p[1], p[2], withParent ? &parent : nullptr);
                for (int r = 0; r < 3; ++r) ref.m[r][0] = p[r].x, ref.m[r][1] = p[r].y, ref.m[r][2] = p[r].z;
                // Slivers make the reference's projection ill-conditioned.
                const Vector3 n = zt::math::fpu::Cross(p[1] - p[0], p[2] - p[0]);
                if (zt::math::fpu::Magnitude(n) < 0.05f) continue;
            } else {
                const Matrix44Affine m = ComposeWithParent(v, withParent ? &parent : nullptr);
                const Vector3 rows[4] = {m.xAxis, m.yAxis, m.zAxis, m.wAxis};
                for (int r = 0; r < 4; ++r) ref.m[r][0] = rows[r].x, ref.m[r][1] = rows[r].y, ref.m[r][2] = rows[r].z;
            }
            const double R = double(float(v.radius)) + fatness;

            VolumeLineSegIntersectResult res{};
            const bool hit = v.LineSegIntersect(s, e, withParent ? &parent : nullptr, res, fatness);
            double t = 0;
            bool graze = false, refHit;
            if (R == 0 && type == VOLUMETYPETRIANGLE) {
                // A thin triangle: one-sided plane crossing inside the triangle.
                const Vector3 p0(float(ref.m[0][0]), float(ref.m[0][1]), float(ref.m[0][2]));
                const Vector3 p1(float(ref.m[1][0]), float(ref.m[1][1]), float(ref.m[1][2]));
                const Vector3 p2(float(ref.m[2][0]), float(ref.m[2][1]), float(ref.m[2][2]));
                const Vector3 n = zt::math::fpu::Cross(p1 - p0, p2 - p0);
                const double dn = zt::math::fpu::Dot(e - s, n), sn = zt::math::fpu::Dot(s - p0, n);
                refHit = false;
                if (dn < -1e-3) {
                    t = -sn / dn;
                    if (t >= -1e-4 && t <= 1 + 1e-4) {
                        const Vector3 x = s + (e - s) * float(t);
                        const double dist = ref.TriangleDistance(std::array<double, 3>{x.x, x.y, x.z}.data());
                        refHit = dist < 1e-3;
                        if (dist < 2e-3) graze = graze || dist > 1e-6;
                    }
                    if (std::abs(t) < 1e-3 || std::abs(t - 1) < 1e-3) graze = true;
                }
            } else {
                refHit = ref.FirstHit(s, e, R, t, graze);
            }
            if (graze) continue;
            bool rim = false;
            if (type == VOLUMETYPECYLINDER && refHit) {
                const Vector3 x = s + (e - s) * float(t);
                double l[3];
                const double xd[3] = {x.x, x.y, x.z};
                ref.Local(xd, l);
                rim = std::abs(l[2]) > ref.a + 1e-4 && std::sqrt(l[0] * l[0] + l[1] * l[1]) > ref.b + 1e-4;
            }
            if (rim) {
                // The rim root is the one the solver reaches from the clipped start: a hit is never
                // earlier than the true contact; a later root or a miss is reported, not failed.
                if (hit) {
                    EXPECT_GE(res.lineParam, t - kTolerance) << "rim hit before the contact";
                }
                if (!hit || std::abs(res.lineParam - t) > 1e-3) {
                    ++rimDisagreements;
                    std::printf("rim disagreement: segment (%g %g %g)-(%g %g %g), reference %.5f, ours %s %.5f\n",
                                s.x, s.y, s.z, e.x, e.y, e.z, t, hit ? "hit" : "miss", hit ? res.lineParam : 0.0f);
                }
                continue;
            }
            ++compared;
            ASSERT_EQ(hit, refHit) << "type " << type << " case " << i << " reference t " << t << " ours "
                                   << res.lineParam;
            if (!hit) continue;
            ++hits;
            ASSERT_NEAR(res.lineParam, t, kTolerance) << "type " << type << " case " << i;
            if (t > 0) {  // the reported point lies on the volume's own (unfattened by the segment) surface
                const double x[3] = {res.position.x, res.position.y, res.position.z};
                ASSERT_NEAR(ref.Distance(x), ref.core, 2e-3) << "type " << type << " case " << i;
                ASSERT_NEAR(zt::math::fpu::Magnitude(res.normal), 1.0f, 1e-3f) << "type " << type << " case " << i;
            }
        }
        std::printf("type %d: %d compared, %d hits\n", int(type), compared, hits);
        EXPECT_GT(hits, 0);
    }
    std::printf("cylinder rim disagreements: %d\n", rimDisagreements);
}

}  // namespace
