#include "ztphysics_base/collision/LineSegIntersect.h"

#include "ztphysics_base/collision/AALineClipper.h"

namespace zt::collision {

using math::fpu::Abs;
using math::fpu::Cross;
using math::fpu::Dot;
using math::fpu::InverseOfMatrixWithOrthonormal3x3;
using math::fpu::MagnitudeSquared;
using math::fpu::TransformPoint;
using math::fpu::TransformVector;

namespace {

float Comp(const Vector3& v, int i) { return (&v.x)[i]; }
float& Comp(Vector3& v, int i) { return (&v.x)[i]; }
Vector3 Axis(int i) { return {i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f}; }
Vector3 Radial(const Vector3& v) { return {v.x, v.y, 0.0f}; }

// The unit vector of v, or v itself when it is too short to scale.
Vector3 UnitOrSelf(const Vector3& v) {
    const float len2 = MagnitudeSquared(v);
    return len2 > 0.0f ? v * (1.0f / math::fpu::Sqrt(len2)) : v;
}

// The normal at a point the walk stepped onto a rounded surface of radius r, from the point's offset
// to the core. On the surface that is the offset over r. A thin rounding (r small against the
// coordinates, as a fattened line) leaves the stepped point measurably off the surface, and the
// offset over r is then no unit vector: scale it by its own length instead.
Vector3 RoundedNormal(const Vector3& offset, float r) {
    const float len2 = MagnitudeSquared(offset), r2 = r * r;
    if (r2 > 0.0f && Abs(len2 - r2) <= 1e-3f * r2) return offset * (1.0f / r);
    return UnitOrSelf(offset);
}

// A walk over the regions of a shape: p is the current point, d the part of the segment still
// ahead, lineParam the fraction of the whole segment already walked.
struct Walk {
    Vector3 p, end, d;
    float lineParam = 0.0f;

    Walk(const Vector3& start, const Vector3& e) : p(start), end(e), d(e - start) {}
    // False for a step past the end of the segment.
    bool Step(const Fraction& f) {
        if (f.num > f.den) return false;
        const float t = f.num / f.den;
        p = p + d * t;
        d = end - p;
        lineParam = lineParam + t * (1.0f - lineParam);
        return true;
    }
};

// A local-frame hit carried back to world space and moved onto the volume's own surface.
void FinishLocalHit(VolumeLineSegIntersectResult& result, const Volume& v, const Matrix44Affine& m,
                    const Vector3& position, const Vector3& normal, float lineParam, float fatness) {
    result.v = &v;
    result.lineParam = lineParam;
    result.normal = TransformVector(normal, m);
    result.position = TransformPoint(position, m) - result.normal * fatness;
}

// The earliest crossing among a region's candidates; a later-offered one wins a tie.
struct Candidate {
    Fraction f{0.0f, 1.0f};
    int kind = 0;
    bool any = false;
    void OfferNotLater(const Fraction& g, int k) {
        if (!any || !FracLT(f, g)) f = g, kind = k, any = true;
    }
};

}  // namespace

// ---- Feature tests ----

int ztcSphereLineSegIntersect(Fraction& out, const Vector3& start, const Vector3& delta, const Vector3& centre,
                              float r) {
    const Vector3 w = centre - start;
    const float r2 = r * r;
    if (MagnitudeSquared(w) < r2) {
        out = {0.0f, 1.0f};
        return 1;
    }
    const float b = Dot(w, delta);
    if (b <= 0.0f) return -1;
    const float a = Dot(delta, delta);
    const float e = a * r2 - MagnitudeSquared(Cross(w, delta));
    if (e < 0.0f) return 0;
    const float f = b - a;
    if (f > 0.0f && f * f > e) return 0;
    out = {b - math::fpu::Sqrt(e), a};
    return 1;
}

int ztcCylinderLineSegIntersect(Fraction& out, const Vector3& start, const Vector3& delta, const Vector3& base,
                                const Vector3& axis, bool exiting, bool ignoreInside, float s, float r) {
    const Vector3 w = base - start;
    const Vector3 c = Cross(w, axis);
    const Vector3 da = Cross(delta, axis);
    const float e = Dot(da, c);
    const float g = MagnitudeSquared(da);
    const float c2 = MagnitudeSquared(c);
    const float sr2 = s * r * r;
    if (c2 < sr2 && !ignoreInside) {
        out = {0.0f, 1.0f};
        return 1;
    }
    if (!exiting && e <= 0.0f) return -1;
    const float disc = e * e - g * c2 + g * sr2;
    if (disc < 0.0f) return 0;
    const float eg = e - g;
    if (eg >= 0.0f && eg * eg >= disc) return 0;
    const float root = math::fpu::Sqrt(disc);
    out = {exiting ? e + root : e - root, g};
    return 1;
}

int ztcPlaneLineSegIntersect(Fraction& out, float p, float d, float side, float offset) {
    const float a = side * p - offset;
    if (a <= 0.0f) {
        out = {0.0f, 1.0f};
        return 1;
    }
    const float den = -side * d;
    if (den < kTinyFloat || den < kTinyFloat * a) return -1;
    out = {a, den};
    return a < den ? 1 : 0;
}

bool SolveQuarticRoots(const float c[5], float& root) {
    auto f = [&](float x) { return (((c[4] * x + c[3]) * x + c[2]) * x + c[1]) * x + c[0]; };
    auto df = [&](float x) { return ((4.0f * c[4] * x + 3.0f * c[3]) * x + 2.0f * c[2]) * x + c[1]; };
    float x = 0.0f;
    for (int k = 0; k < 50 && Abs(f(x)) > 1e-06f; ++k) {
        const float slope = df(x);
        if (slope == 0.0f) break;
        x -= (f(x) / slope) * (float(50 - k) / 50.0f);
    }
    root = x;
    return Abs(f(x)) < 0.001f;
}

bool ztcTorusLineSegIntersect(float& t, const Vector3& s, const Vector3& d, float a, float b) {
    const float c = Dot(d, d), e = Dot(s, d), f = Dot(s, s) - (a * a + b * b);
    const float a2 = a * a;
    const float coefficients[5] = {
        f * f - 4.0f * a2 * (b * b - s.z * s.z),
        4.0f * e * f + 8.0f * a2 * s.z * d.z,
        2.0f * c * f + 4.0f * e * e + 4.0f * a2 * d.z * d.z,
        4.0f * c * e,
        c * c,
    };
    return SolveQuarticRoots(coefficients, t);
}

// ---- Sphere ----

bool SphereLineSegIntersect(const Volume& v, const Vector3& start, const Vector3& end, const Matrix44Affine* parent,
                            VolumeLineSegIntersectResult& result, float fatness) {
    Vector3 c = v.GetRow(3);
    if (parent) c = TransformPoint(c, *parent);
    const float r = float(v.radius) + fatness;
    const Vector3 d = end - start;
    Fraction f;
    if (ztcSphereLineSegIntersect(f, start, d, c, r) != 1) return false;
    result.v = &v;
    result.lineParam = f.num / f.den;
    const Vector3 position = start + d * result.lineParam;
    Vector3 n = position - c;
    n = f.num > 0.0f ? RoundedNormal(n, r) : UnitOrSelf(n);  // a start at the centre keeps its zero normal
    result.normal = n;
    result.position = position - n * fatness;
    return true;
}

// ---- Capsule ----

bool CapsuleLineSegIntersect(const Volume& v, const Vector3& start, const Vector3& end, const Matrix44Affine* parent,
                             VolumeLineSegIntersectResult& result, float fatness) {
    const Matrix44Affine m = ComposeWithParent(v, parent);
    const Matrix44Affine inv = InverseOfMatrixWithOrthonormal3x3(m);
    const float hh = v.capsuleData.hh, r = float(v.radius) + fatness;
    Walk w(TransformPoint(start, inv), TransformPoint(end, inv));
    int region = w.p.z > hh ? 1 : (w.p.z < -hh ? -1 : 0);
    for (int visited = 0; visited < 3; ++visited) {
        Vector3 hitNormal;
        if (region != 0) {
            const Vector3 centre(0.0f, 0.0f, float(region) * hh);
            if (MagnitudeSquared(w.p - centre) < r * r) {
                hitNormal = UnitOrSelf(w.p - centre);
            } else {
                Fraction fs;
                const int rs = ztcSphereLineSegIntersect(fs, w.p, w.d, centre, r);
                bool exitAhead = false;
                Fraction fe{0.0f, 1.0f};
                if (float(region) * w.d.z < 0.0f) {
                    fe = {float(region) * w.p.z - hh, -float(region) * w.d.z};
                    exitAhead = fe.num <= fe.den;
                }
                if (rs == 1 && (!exitAhead || FracLT(fs, fe))) {
                    if (!w.Step(fs)) return false;
                    hitNormal = RoundedNormal(w.p - centre, r);
                } else if (exitAhead) {
                    if (!w.Step(fe)) return false;
                    region = 0;
                    continue;
                } else {
                    return false;
                }
            }
        } else {
            Fraction fc;
            const int rc = ztcCylinderLineSegIntersect(fc, w.p, w.d, Vector3(0.0f, 0.0f, 0.0f),
                                                       Vector3(0.0f, 0.0f, 1.0f), false, false, 1.0f, r);
            if (rc != 1) return false;
            if (MagnitudeSquared(Radial(w.p)) < r * r) {
                hitNormal = UnitOrSelf(Radial(w.p));
            } else {
                const float sgn = w.d.z >= 0.0f ? 1.0f : -1.0f;
                const Fraction fe{hh - sgn * w.p.z, sgn * w.d.z};
                if (fe.num <= fe.den && FracLT(fe, fc)) {
                    if (!w.Step(fe)) return false;
                    region = int(sgn);
                    continue;
                }
                if (!w.Step(fc)) return false;
                hitNormal = RoundedNormal(Radial(w.p), r);
            }
        }
        FinishLocalHit(result, v, m, w.p, hitNormal, w.lineParam, fatness);
        result.volParam = Vector3(float(region), 0.0f, 0.0f);
        return true;
    }
    return false;
}

// ---- Box ----

bool BoxLineSegIntersect(const Volume& v, const Vector3& start, const Vector3& end, const Matrix44Affine* parent,
                         VolumeLineSegIntersectResult& result, float fatness) {
    const Matrix44Affine m = ComposeWithParent(v, parent);
    const Matrix44Affine inv = InverseOfMatrixWithOrthonormal3x3(m);
    const Vector3 h(v.boxData.hx, v.boxData.hy, v.boxData.hz);
    const float r = float(v.radius) + fatness;
    Walk w(TransformPoint(start, inv), TransformPoint(end, inv));
    int c[3], sgn[3];
    for (int i = 0; i < 3; ++i) {
        sgn[i] = Comp(w.d, i) >= 0.0f ? 1 : -1;
        const float p = Comp(w.p, i), hi = Comp(h, i);
        c[i] = p < -hi ? -1 : (p > hi ? 1 : 0);
    }
    auto finish = [&](const Vector3& normal) {
        FinishLocalHit(result, v, m, w.p, normal, w.lineParam, fatness);
        result.volParam = Vector3(float(c[0]), float(c[1]), float(c[2]));
        return true;
    };
    auto zeros = [&] { return (c[0] == 0) + (c[1] == 0) + (c[2] == 0); };
    if (zeros() == 3) {
        float best = 0.0f;
        Vector3 normal(0.0f, 0.0f, 0.0f);
        for (int i = 0; i < 3; ++i) {
            const float lo = -Comp(h, i) - Comp(w.p, i), hi = Comp(w.p, i) - Comp(h, i);
            if (i == 0 || lo > best) best = lo, normal = Axis(i) * -1.0f;
            if (hi > best) best = hi, normal = Axis(i);
        }
        return finish(normal);
    }
    for (int visited = 0; visited < 6; ++visited) {
        const Vector3 k(float(c[0]) * h.x, float(c[1]) * h.y, float(c[2]) * h.z);
        const int z = zeros();
        if (z == 2) {  // face region of axis a
            int a = 0;
            while (c[a] == 0) ++a;
            const float side = float(c[a]);
            Fraction ff;
            const int rf = ztcPlaneLineSegIntersect(ff, Comp(w.p, a), Comp(w.d, a), side, Comp(h, a) + r);
            if (rf == -1) return false;
            if (side * Comp(w.p, a) - (Comp(h, a) + r) <= 0.0f) return finish(Axis(a) * side);
            Candidate best;
            if (rf == 1) best.OfferNotLater(ff, 3);
            for (int n = 1; n <= 2; ++n) {
                const int j = (a + n) % 3;
                Fraction fj;
                if (ztcPlaneLineSegIntersect(fj, Comp(w.p, j), Comp(w.d, j), -float(sgn[j]), -Comp(h, j)) == 1)
                    best.OfferNotLater(fj, j);
            }
            if (!best.any || !w.Step(best.f)) return false;
            if (best.kind == 3) return finish(Axis(a) * side);
            c[best.kind] = sgn[best.kind];
        } else if (z == 0) {  // corner region
            if (r > 0.0f && MagnitudeSquared(w.p - k) < r * r) return finish(UnitOrSelf(w.p - k));
            Fraction fs;
            const int rs = ztcSphereLineSegIntersect(fs, w.p, w.d, k, r);
            if (rs == -1) return false;
            Candidate best;
            if (rs == 1 && r > 0.0f) best.OfferNotLater(fs, 3);
            for (int j = 0; j < 3; ++j) {
                if (sgn[j] * c[j] >= 0) continue;
                Fraction fj;
                if (ztcPlaneLineSegIntersect(fj, Comp(w.p, j), Comp(w.d, j), float(c[j]), Comp(h, j)) == 1)
                    best.OfferNotLater(fj, j);
            }
            if (!best.any || !w.Step(best.f)) return false;
            if (best.kind == 3) return finish(RoundedNormal(w.p - k, r));
            c[best.kind] = 0;
        } else {  // edge region along a
            int a = 0;
            while (c[a] != 0) ++a;
            auto offEdge = [&](Vector3 q) {
                Comp(q, a) = 0.0f;
                return q;
            };
            if (r > 0.0f && MagnitudeSquared(offEdge(w.p - k)) < r * r) return finish(UnitOrSelf(offEdge(w.p - k)));
            Fraction fc;
            const int rc = ztcCylinderLineSegIntersect(fc, w.p, w.d, k, Axis(a), false, false, 1.0f, r);
            if (rc == -1) return false;
            Candidate exit;
            const float da = Comp(w.d, a);
            if (da != 0.0f) {
                const float s = da > 0.0f ? 1.0f : -1.0f;
                const Fraction fe{Comp(h, a) - s * Comp(w.p, a), s * da};
                if (fe.num <= fe.den) exit.OfferNotLater(fe, a);
            }
            for (int n = 1; n <= 2; ++n) {
                const int j = (a + n) % 3;
                if (sgn[j] * c[j] >= 0) continue;
                Fraction fj;
                if (ztcPlaneLineSegIntersect(fj, Comp(w.p, j), Comp(w.d, j), float(c[j]), Comp(h, j)) == 1)
                    exit.OfferNotLater(fj, j);
            }
            const bool cylinder = rc == 1 && r > 0.0f;
            if (cylinder && (!exit.any || !FracLT(exit.f, fc))) {
                if (!w.Step(fc)) return false;
                return finish(RoundedNormal(offEdge(w.p - k), r));
            }
            if (!exit.any || !w.Step(exit.f)) return false;
            if (exit.kind == a) c[a] = sgn[a];
            else c[exit.kind] = 0;
        }
    }
    return false;
}

// ---- Cylinder ----

bool CylinderLineSegIntersect(const Volume& v, const Vector3& start, const Vector3& end, const Matrix44Affine* parent,
                              VolumeLineSegIntersectResult& result, float fatness) {
    const Matrix44Affine m = ComposeWithParent(v, parent);
    const Matrix44Affine inv = InverseOfMatrixWithOrthonormal3x3(m);
    const float hh = v.cylinderData.hh, ri = v.cylinderData.innerRadius, r = float(v.radius) + fatness;
    const Vector3 p = TransformPoint(start, inv), e = TransformPoint(end, inv), d = e - p;
    const float top = hh + r, outer = ri + r;
    if ((p.z > top && e.z > top) || (p.z < -top && e.z < -top)) return false;
    if (p.x * p.x + p.y * p.y > outer * outer && p.x * d.x + p.y * d.y > 0.0f) return false;

    bool hit = false;
    float hitT = 0.0f;
    Vector3 hitPos, hitNormal;
    if (r == 0.0f) {
        if (p.z > hh || p.z < -hh) {
            const float n = p.z > hh ? 1.0f : -1.0f;
            const float t = (n * hh - p.z) / d.z;
            const Vector3 q = p + d * t;
            if (q.x * q.x + q.y * q.y < ri * ri) hit = true, hitT = t, hitPos = q, hitNormal = Vector3(0.0f, 0.0f, n);
        }
        if (!hit) {
            Fraction f;
            if (ztcCylinderLineSegIntersect(f, p, d, Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f), false,
                                            false, 1.0f, ri) != 1)
                return false;
            const float t = f.num / f.den;
            const Vector3 q = p + d * t;
            if (!(q.z > -hh && q.z < hh)) return false;
            hit = true, hitT = t, hitPos = q, hitNormal = UnitOrSelf(Radial(q));
        }
        result.v = &v;
        result.lineParam = hitT;
        result.position = TransformPoint(hitPos, m);
        result.normal = TransformVector(hitNormal, m);
        return true;
    }

    // A start inside the fattened cap or rim (beyond the core's ends but within R of it) is a hit
    // at the start; the side test below covers starts beside the core.
    if (Abs(p.z) > hh && Abs(p.z) <= top) {
        const float n = p.z > 0.0f ? 1.0f : -1.0f;
        const Vector3 centre(0.0f, 0.0f, n * hh);
        const float rho2 = p.x * p.x + p.y * p.y;
        const Vector3 ring = centre + UnitOrSelf(Radial(p)) * ri;
        if (rho2 <= ri * ri || MagnitudeSquared(p - ring) < r * r) {
            const Vector3 normal = rho2 <= ri * ri ? Vector3(0.0f, 0.0f, n) : UnitOrSelf(p - ring);
            FinishLocalHit(result, v, m, p, normal, 0.0f, fatness);
            return true;
        }
    }
    int rim = 0;  // +1 top, -1 bottom
    if (p.z > top || p.z < -top) {
        const float n = p.z > top ? 1.0f : -1.0f;
        const float t = (top - n * p.z) / (n * d.z);
        const Vector3 q = p + d * t;
        const float q2 = q.x * q.x + q.y * q.y;
        if (q2 < 1.001f * ri * ri) hit = true, hitT = t, hitPos = q, hitNormal = Vector3(0.0f, 0.0f, n);
        else if (q2 < outer * outer) rim = int(n);
    }
    if (!hit) {
        Fraction f;
        if (ztcCylinderLineSegIntersect(f, p, d, Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f), false, false,
                                        1.0f, outer) == 1) {
            const float t = f.num / f.den;
            const Vector3 q = p + d * t;
            if (q.z > -hh && q.z < hh) hit = true, hitT = t, hitPos = q, hitNormal = UnitOrSelf(Radial(q));
            else if (q.z > -top && q.z < top) rim = q.z > 0.0f ? 1 : -1;
        }
    }
    if (rim != 0) {
        const Vector3 centre(0.0f, 0.0f, float(rim) * hh);
        const Vector3 s = p - centre, se = e - centre;
        const float bx = 1.5f * outer, bz = 1.5f * r;
        const AABBox box(-bx, -bx, -bz, bx, bx, bz);
        const AALineClipper clipper(s, se, box);
        float t0 = 0.0f, t1 = 1.0f, t = 0.0f;
        // A root outside the clipped piece is not a crossing of the segment.
        if (clipper.ClipToAABBox(t0, t1, box) && ztcTorusLineSegIntersect(t, s + d * t0, d * (t1 - t0), ri, r) &&
            t >= 0.0f && t <= 1.0f) {
            const float tt = t0 + t * (t1 - t0);
            const Vector3 q = p + d * tt;
            const Vector3 ring = centre + UnitOrSelf(Radial(q - centre)) * ri;
            // The solver accepts a small residue, which for a thin rim also passes the quartic's dip
            // beside the tube when the segment just misses it: a point clearly outside is no root.
            const bool onTube = MagnitudeSquared(q - ring) <= 1.0404f * r * r;  // within 2 % of r
            if (onTube && (!hit || tt < hitT)) {
                hit = true, hitT = tt, hitPos = q;
                hitNormal = UnitOrSelf(hitPos - ring);
            }
        }
    }
    if (!hit) return false;
    FinishLocalHit(result, v, m, hitPos, hitNormal, hitT, fatness);
    return true;
}

// ---- Triangles ----

bool TriangleVolumeLineSegIntersect(const Volume& v, const Vector3& start, const Vector3& end,
                                    const Matrix44Affine* parent, VolumeLineSegIntersectResult& result,
                                    float fatness) {
    Vector3 p0, p1, p2;
    AsTriangle(v).GetPoints(p0, p1, p2, parent);
    if (!TriangleLineSegIntersect(result, start, end - start, p0, p1, p2, fatness, v.radius)) return false;
    result.v = &v;
    return true;
}

bool TriangleLineSegIntersect(VolumeLineSegIntersectResult& result, const Vector3& start, const Vector3& delta,
                              const Vector3& p0, const Vector3& p1, const Vector3& p2, float fatness, float radius) {
    const float r = fatness + radius;
    const Vector3 face = UnitOrSelf(Cross(p1 - p0, p2 - p0));
    if (r == 0.0f) {
        if (!ThinTriangleLineSegIntersect(result, start, delta, p0, p1, p2)) return false;
        result.normal = face;
        return true;
    }
    result.normal = face;
    if (!FatTriangleLineSegIntersect(result, start, delta, p0, p1, p2, r)) return false;
    result.position -= result.normal * fatness;
    return true;
}

bool ThinTriangleLineSegIntersect(VolumeLineSegIntersectResult& result, const Vector3& start, const Vector3& d,
                                  const Vector3& p0, const Vector3& p1, const Vector3& p2) {
    const Vector3 e1 = p1 - p0, e2 = p2 - p0;
    const Vector3 q = Cross(d, e2);
    const float det = Dot(e1, q);
    if (det <= 1e-08f) return false;  // edge-on, or running along the normal: one-sided
    const float tol = 1e-05f * det;
    const Vector3 w = start - p0;
    const float u = Dot(w, q);
    if (u < -tol || u > det + tol) return false;
    const Vector3 rr = Cross(w, e1);
    const float vv = Dot(d, rr);
    if (vv < -tol || u + vv > det + tol) return false;
    const float t = Dot(e2, rr);
    if (t < -tol || t > det + tol) return false;
    result.lineParam = t / det;
    result.position = start + d * result.lineParam;
    result.volParam = Vector3(u / det, vv / det, 0.0f);
    return true;
}

ztc_Region ztc_TriangleNearestPoint(Vector3& nearest, float& u, float& v, const Vector3& point, const Vector3& p0,
                                    const Vector3& p1, const Vector3& p2) {
    const Vector3 e1 = p1 - p0, e2 = p2 - p0;
    const float d11 = Dot(e1, e1), d22 = Dot(e2, e2), d12 = Dot(e1, e2);
    if (d11 * d22 - d12 * d12 < kTinyFloat) {
        // Degenerate: the nearest point of the longest side.
        const Vector3 e3 = p2 - p1;
        const float d33 = Dot(e3, e3);
        Vector3 a = p0, ab = e1;
        ztc_Region edge = ztc_REGION_EDGE0, va = ztc_REGION_VERT0, vb = ztc_REGION_VERT1;
        if (d22 >= d11 && d22 >= d33) ab = e2, edge = ztc_REGION_EDGE1, vb = ztc_REGION_VERT2;
        else if (d33 >= d11 && d33 >= d22) a = p1, ab = e3, edge = ztc_REGION_EDGE2, va = ztc_REGION_VERT1, vb = ztc_REGION_VERT2;
        const float len2 = Dot(ab, ab);
        float t = len2 > 0.0f ? Dot(point - a, ab) / len2 : 0.0f;
        ztc_Region region = edge;
        if (t <= 0.0f) t = 0.0f, region = va;
        else if (t >= 1.0f) t = 1.0f, region = vb;
        nearest = a + ab * t;
        if (edge == ztc_REGION_EDGE0) u = t, v = 0.0f;
        else if (edge == ztc_REGION_EDGE1) u = 0.0f, v = t;
        else u = 1.0f - t, v = t;
        return region;
    }
    const Vector3 ap = point - p0;
    const float a1 = Dot(e1, ap), a2 = Dot(e2, ap);
    if (a1 <= 0.0f && a2 <= 0.0f) return nearest = p0, u = 0.0f, v = 0.0f, ztc_REGION_VERT0;
    const Vector3 bp = point - p1;
    const float b1 = Dot(e1, bp), b2 = Dot(e2, bp);
    if (b1 >= 0.0f && b2 <= b1) return nearest = p1, u = 1.0f, v = 0.0f, ztc_REGION_VERT1;
    const float wc = a1 * b2 - b1 * a2;
    if (wc <= 0.0f && a1 >= 0.0f && b1 <= 0.0f) {
        const float t = a1 / (a1 - b1);
        return nearest = p0 + e1 * t, u = t, v = 0.0f, ztc_REGION_EDGE0;
    }
    const Vector3 cp = point - p2;
    const float c1 = Dot(e1, cp), c2 = Dot(e2, cp);
    if (c2 >= 0.0f && c1 <= c2) return nearest = p2, u = 0.0f, v = 1.0f, ztc_REGION_VERT2;
    const float wb = c1 * a2 - a1 * c2;
    if (wb <= 0.0f && a2 >= 0.0f && c2 <= 0.0f) {
        const float t = a2 / (a2 - c2);
        return nearest = p0 + e2 * t, u = 0.0f, v = t, ztc_REGION_EDGE1;
    }
    const float wa = b1 * c2 - c1 * b2;
    if (wa <= 0.0f && (b2 - b1) >= 0.0f && (c1 - c2) >= 0.0f) {
        const float t = (b2 - b1) / ((b2 - b1) + (c1 - c2));
        return nearest = p1 + (p2 - p1) * t, u = 1.0f - t, v = t, ztc_REGION_EDGE2;
    }
    const float inv = 1.0f / (wa + wb + wc);
    u = wb * inv;
    v = wc * inv;
    nearest = p0 + e1 * u + e2 * v;
    return ztc_REGION_FACE;
}

bool FatTriangleLineSegIntersect(VolumeLineSegIntersectResult& result, const Vector3& start, const Vector3& delta,
                                 const Vector3& p0, const Vector3& p1, const Vector3& p2, float r) {
    const Vector3 n = result.normal;
    const Vector3 e1 = p1 - p0, e2 = p2 - p0;
    const Vector3 w = start - p0;
    const Vector3 q = Cross(delta, e2), ed = Cross(e1, delta);
    float det = Dot(e1, q);
    const float s = det >= 0.0f ? 1.0f : -1.0f;
    det *= s;
    // Quick rejections: the start beyond R on the side the segment leaves, or the line's crossing
    // of the plane outside the triangle widened by R.
    if (s * Dot(n, w) < -r) return false;
    const float qa = r * ztc_SumAbs(q), ea = r * ztc_SumAbs(ed);
    const float u0 = s * Dot(w, q), v0 = s * Dot(w, ed);
    if (u0 < -qa || u0 > det + qa || v0 < -ea || v0 > det + ea || u0 + v0 > det + qa + ea) return false;

    Walk walk(start, start + delta);
    auto hitAt = [&](const Vector3& normal, const Vector3& volParam) {
        result.lineParam = walk.lineParam;
        result.position = walk.p;
        result.normal = normal;
        result.volParam = volParam;
        return true;
    };
    const bool crossesPlane = det > kTinyFloat;
    if (crossesPlane) {
        const Vector3 wm = w - n * (s * r);
        const float tm = -s * Dot(wm, Cross(e2, e1));
        if (tm > det) return false;
        if (tm >= 0.0f) {
            const float u = s * Dot(wm, q), v = s * Dot(wm, ed);
            walk.Step({tm, det});
            if (u >= 0.0f && u <= det && v >= 0.0f && u + v <= det)
                return hitAt(n * s, Vector3(u / det, v / det, 0.0f));
        }
    }
    Vector3 k;
    float u, v;
    ztc_Region region = ztc_TriangleNearestPoint(k, u, v, walk.p, p0, p1, p2);
    const float dist2 = MagnitudeSquared(walk.p - k);
    if (dist2 < r * r) return hitAt(UnitOrSelf(walk.p - k), Vector3(u, v, r * r - dist2));
    if (region == ztc_REGION_FACE) {
        // Parallel to the plane and farther than R from it: it never comes near.
        if (!crossesPlane) return false;
        return hitAt(n * s, Vector3(u, v, 0.0f));
    }
    const Vector3 pts[3] = {p0, p1, p2};
    for (int visited = 0; visited < 5; ++visited) {
        if (region <= ztc_REGION_VERT2) {
            const int vi = region;
            const Vector3& kv = pts[vi];
            Fraction fs;
            const int rs = ztcSphereLineSegIntersect(fs, walk.p, walk.d, kv, r);
            if (rs == -1) return false;
            // The vertex's two sides and the regions they lead to.
            static constexpr int kOther[3][2] = {{1, 2}, {0, 2}, {0, 1}};
            static constexpr ztc_Region kSide[3][2] = {{ztc_REGION_EDGE0, ztc_REGION_EDGE1},
                                                        {ztc_REGION_EDGE0, ztc_REGION_EDGE2},
                                                        {ztc_REGION_EDGE1, ztc_REGION_EDGE2}};
            Candidate best;
            if (rs == 1) best.OfferNotLater(fs, -2);
            for (int j = 0; j < 2; ++j) {
                const Vector3 side = pts[kOther[vi][j]] - kv;
                const float de = Dot(walk.d, side), ke = Dot(kv - walk.p, side);
                if (de > kTinyFloat && ke > 0.0f) best.OfferNotLater({ke, de}, kSide[vi][j]);
            }
            if (!best.any || !walk.Step(best.f)) return false;
            if (best.kind == -2) {
                const Vector3 param(vi == 1 ? 1.0f : 0.0f, vi == 2 ? 1.0f : 0.0f, 0.0f);
                return hitAt(RoundedNormal(walk.p - kv, r), param);
            }
            region = ztc_Region(best.kind);
        } else {
            const int ei = region - ztc_REGION_EDGE0;
            static constexpr int kNear[3] = {0, 0, 1}, kFar[3] = {1, 2, 2};
            const Vector3& kv = pts[kNear[ei]];
            const Vector3 side = pts[kFar[ei]] - kv;
            const float len2 = MagnitudeSquared(side);
            Fraction fc;
            const int rc = ztcCylinderLineSegIntersect(fc, walk.p, walk.d, kv, side, false, false, len2, r);
            if (rc == -1) return false;
            Candidate best;
            if (rc == 1) best.OfferNotLater(fc, -2);
            const float de = Dot(walk.d, side);
            const float farE = Dot(kv + side - walk.p, side), nearE = Dot(walk.p - kv, side);
            if (de > kTinyFloat && farE > 0.0f) best.OfferNotLater({farE, de}, kFar[ei]);
            if (-de > kTinyFloat && nearE > 0.0f) best.OfferNotLater({nearE, -de}, kNear[ei]);
            if (!best.any || !walk.Step(best.f)) return false;
            if (best.kind == -2) {
                const float t = Dot(walk.p - kv, side) / len2;
                const Vector3 param = ei == 0 ? Vector3(t, 0.0f, 0.0f)
                                              : (ei == 1 ? Vector3(0.0f, t, 0.0f) : Vector3(1.0f - t, t, 0.0f));
                return hitAt(RoundedNormal(walk.p - (kv + side * t), r), param);
            }
            region = ztc_Region(best.kind);
        }
    }
    return false;
}

}  // namespace zt::collision
