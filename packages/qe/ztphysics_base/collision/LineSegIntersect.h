#pragma once
// Swept-sphere line tests: where a segment fattened by a radius first touches a volume. Each
// candidate crossing is a fraction num/den compared by cross-multiplication; only the winner is
// divided.

#include "ztphysics_base/collision/LineResult.h"
#include "ztphysics_base/collision/Volume.h"

namespace zt::collision {

struct Fraction {
    float num, den;  // den > 0
};
inline bool FracLT(const Fraction& a, const Fraction& b) { return a.num * b.den < b.num * a.den; }

inline constexpr float kTinyFloat = 2.938736e-39f;

enum ztc_Region : int {
    ztc_REGION_VERT0 = 0,
    ztc_REGION_VERT1 = 1,
    ztc_REGION_VERT2 = 2,
    ztc_REGION_EDGE0 = 3,  // p0-p1
    ztc_REGION_EDGE1 = 4,  // p0-p2
    ztc_REGION_EDGE2 = 5,  // p1-p2
    ztc_REGION_FACE = 6,
};

// The feature tests answer 1 for a hit, 0 for a miss, -1 for a start outside moving away.
int ztcSphereLineSegIntersect(Fraction& out, const Vector3& start, const Vector3& delta, const Vector3& centre, float r);
int ztcCylinderLineSegIntersect(Fraction& out, const Vector3& start, const Vector3& delta, const Vector3& base,
                                const Vector3& axis, bool exiting, bool ignoreInside, float s, float r);
int ztcPlaneLineSegIntersect(Fraction& out, float p, float d, float side, float offset);
bool ztcTorusLineSegIntersect(float& t, const Vector3& start, const Vector3& delta, float majorRadius,
                              float minorRadius);
// coefficients[i] multiplies x^i. Damped Newton from 0; true when it converged.
bool SolveQuarticRoots(const float coefficients[5], float& root);

bool TriangleLineSegIntersect(VolumeLineSegIntersectResult& result, const Vector3& start, const Vector3& delta,
                              const Vector3& p0, const Vector3& p1, const Vector3& p2, float fatness, float radius);
bool ThinTriangleLineSegIntersect(VolumeLineSegIntersectResult& result, const Vector3& start, const Vector3& delta,
                                  const Vector3& p0, const Vector3& p1, const Vector3& p2);
bool FatTriangleLineSegIntersect(VolumeLineSegIntersectResult& result, const Vector3& start, const Vector3& delta,
                                 const Vector3& p0, const Vector3& p1, const Vector3& p2, float r);
ztc_Region ztc_TriangleNearestPoint(Vector3& nearest, float& u, float& v, const Vector3& point, const Vector3& p0,
                                    const Vector3& p1, const Vector3& p2);

inline float ztc_SumAbs(const Vector3& v) { return math::fpu::Abs(v.x) + math::fpu::Abs(v.y) + math::fpu::Abs(v.z); }
inline float SgnNonZero(float x) { return x >= 0.0f ? 1.0f : -1.0f; }

// The per-type slot functions.
bool SphereLineSegIntersect(const Volume&, const Vector3& start, const Vector3& end, const Matrix44Affine* parent,
                            VolumeLineSegIntersectResult& result, float fatness);
bool CapsuleLineSegIntersect(const Volume&, const Vector3& start, const Vector3& end, const Matrix44Affine* parent,
                             VolumeLineSegIntersectResult& result, float fatness);
bool BoxLineSegIntersect(const Volume&, const Vector3& start, const Vector3& end, const Matrix44Affine* parent,
                         VolumeLineSegIntersectResult& result, float fatness);
bool CylinderLineSegIntersect(const Volume&, const Vector3& start, const Vector3& end, const Matrix44Affine* parent,
                              VolumeLineSegIntersectResult& result, float fatness);
bool TriangleVolumeLineSegIntersect(const Volume&, const Vector3& start, const Vector3& end,
                                    const Matrix44Affine* parent, VolumeLineSegIntersectResult& result, float fatness);

}  // namespace zt::collision
