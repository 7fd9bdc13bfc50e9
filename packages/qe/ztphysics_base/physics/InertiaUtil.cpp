#include "ztphysics_base/physics/InertiaUtil.h"

#include <cmath>

#include "ztphysics_base/collision/MappedArray.h"
#include "ztphysics_base/collision/Volume.h"
#include "ztphysics_base/physics/Part.h"

namespace zt::physics {

namespace {
constexpr float kPi = math::fpu::kPi;
constexpr float kMinRadius = 1.00000001e-07f;
float Max(float a, float b) { return math::fpu::Max(a, b); }
}  // namespace

float ComputeSphereInertia(Vector3& out, float radius) {
    const float r = Max(radius, kMinRadius);
    const float m = 0.4f * r * r;
    out = Vector3(m, m, m);
    return 4.0f * kPi * r * r * r / 3.0f;
}

float ComputeCapsuleInertia(Vector3& out, float radius, float halfHeight) {
    const float h = halfHeight;
    const float r = Max(Max(radius, kMinRadius), 0.05f * h);
    const float side = (h * h * h + 4.0f * r * h * h + 0.75f * r * r * h + 1.6f * r * r * r) / (4.0f * r + 3.0f * h);
    out = Vector3(side, side, 0.4f * r * r);
    return kPi * r * r * (2.0f * h + 4.0f * r / 3.0f);
}

float ComputeCylinderInertia(Vector3& out, float innerRadius, float radius, float halfHeight) {
    const float H = halfHeight + radius, R = innerRadius + radius;
    const float side = (3.0f * R * R + 4.0f * H * H) / 12.0f;
    out = Vector3(side, side, 0.5f * R * R);
    return 2.0f * H * kPi * R * R;
}

float FatBoxMoment(float a, float b, float f) { return (a * a + b * b + 2.0f * f * (a + b)) / 3.0f + f * f / 2.0f; }

float ComputeFatBoxInertia(Vector3& out, float hx, float hy, float hz, float f) {
    const float t = Max(0.05f * (f + Max(hx, Max(hy, hz))), kMinRadius);
    const float a = Max(hx, t - f), b = Max(hy, t - f), c = Max(hz, t - f);
    out = Vector3(FatBoxMoment(b, c, f), FatBoxMoment(c, a, f), FatBoxMoment(a, b, f));
    return 8.0f * a * b * c + 8.0f * f * (a * b + b * c + c * a) + 2.0f * kPi * f * f * (a + b + c) +
           4.0f * kPi * f * f * f / 3.0f;
}

bool ComputeSimpleInertia(const collision::Volume& v, Vector3& moments, float& volume) {
    using namespace collision;
    const float radius = v.radius;
    switch (v.Type()) {
    case VOLUMETYPESPHERE: volume = ComputeSphereInertia(moments, radius); return true;
    case VOLUMETYPECAPSULE: volume = ComputeCapsuleInertia(moments, radius, v.capsuleData.hh); return true;
    case VOLUMETYPEBOX:
        volume = ComputeFatBoxInertia(moments, v.boxData.hx, v.boxData.hy, v.boxData.hz, radius);
        return true;
    case VOLUMETYPECYLINDER:
        volume = ComputeCylinderInertia(moments, v.cylinderData.innerRadius, radius, v.cylinderData.hh);
        return true;
    default: return false;
    }
}

void ConstructIntegral(Matrix44& J, const Vector3& I, float V) {
    J = math::fpu::GetMatrix44_ZeroTemplate<float>();
    J.xAxis.x = V * (I.y + I.z - I.x) / 2.0f;
    J.yAxis.y = V * (I.z + I.x - I.y) / 2.0f;
    J.zAxis.z = V * (I.x + I.y - I.z) / 2.0f;
    J.wAxis.w = V;
}

void TransformIntegral(Matrix44& J, const Matrix44Affine* t) {
    if (!t) return;
    const Matrix44 M(*t);
    J = math::fpu::Transpose(M) * J * M;
}

bool ComputeMappedArrayIntegral(const collision::MappedArray& array, Matrix44& out) {
    out = math::fpu::GetMatrix44_ZeroTemplate<float>();
    bool any = false;
    for (uint32_t i = 0; i < uint32_t(array.m_numVolumes); ++i) {
        Matrix44 member;
        if (!ComputeVolumeIntegral(*array.GetVolume(i), member)) continue;
        out = math::fpu::Add(out, member);
        any = true;
    }
    return any;
}

bool ComputeVolumeIntegral(const collision::Volume& v, Matrix44& out) {
    using namespace collision;
    if (v.Type() == VOLUMETYPENULL) return false;
    const Matrix44Affine tm = v.GetTransform();
    Vector3 moments;
    float volume;
    if (ComputeSimpleInertia(v, moments, volume)) {
        ConstructIntegral(out, moments, volume);
        TransformIntegral(out, &tm);
        return true;
    }
    if (v.Type() == VOLUMETYPEAGGREGATE) {
        const Aggregate* agg = static_cast<const AggregateVolume&>(v).GetAggregate();
        const uint32_t type = agg ? uint32_t(agg->m_vTable) : 0;
        if (type == ZTCOBJECTTYPE_SIMPLEMAPPEDARRAY || type == ZTCOBJECTTYPE_KDTREEMAPPEDARRAY) {
            if (!ComputeMappedArrayIntegral(*static_cast<const MappedArray*>(agg), out)) return false;
            TransformIntegral(out, &tm);
            return true;
        }
    }
    // Anything else weighs as the solid box of its bounds.
    AABBox box;
    if (!v.GetBBox(nullptr, 1, box)) return false;
    const Vector3 half = (box.m_max - box.m_min) * 0.5f;
    if (!(half.x >= 0.0f && half.y >= 0.0f && half.z >= 0.0f)) return false;
    volume = ComputeFatBoxInertia(moments, half.x, half.y, half.z, 0.0f);
    ConstructIntegral(out, moments, volume);
    const Matrix44Affine centre = math::fpu::Matrix44AffineFromTranslation((box.m_max + box.m_min) * 0.5f);
    TransformIntegral(out, &centre);
    return true;
}

void sym_schur2(const float (&a)[3][3], int i, int j, float& c, float& s) {
    if (a[i][j] == 0.0f) {
        c = 1.0f, s = 0.0f;
        return;
    }
    const float tau = (a[j][j] - a[i][i]) / (2.0f * a[i][j]);
    const float root = std::sqrt(1.0f + tau * tau);
    const float t = tau > 0.0f ? 1.0f / (tau + root) : -1.0f / (-tau + root);
    c = 1.0f / std::sqrt(1.0f + t * t);
    s = t * c;
}

void jacobi_update_cols(float (&a)[3][3], int i, int j, float c, float s) {
    for (int k = 0; k < 3; ++k) {
        const float ki = a[k][i], kj = a[k][j];
        a[k][i] = c * ki - s * kj;
        a[k][j] = s * ki + c * kj;
    }
}

void jacobi_update_rows(float (&a)[3][3], int i, int j, float c, float s) {
    for (int k = 0; k < 3; ++k) {
        const float ik = a[i][k], jk = a[j][k];
        a[i][k] = c * ik - s * jk;
        a[j][k] = s * ik + c * jk;
    }
}

int JacobiRowCyclic(float (&a)[3][3], float (&v)[3][3], int maxSweeps, float tolerance) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) v[r][c] = r == c ? 1.0f : 0.0f;
    static constexpr int kPairs[3][2] = {{1, 0}, {2, 0}, {2, 1}};
    int sweeps = maxSweeps;
    while (sweeps > 0) {
        const float off = a[1][0] * a[1][0] + a[2][0] * a[2][0] + a[2][1] * a[2][1];
        float minDiag = a[0][0] * a[0][0];
        for (int k = 1; k < 3; ++k) minDiag = math::fpu::Min(minDiag, a[k][k] * a[k][k]);
        if (off <= tolerance * tolerance * minDiag) break;
        for (const auto& p : kPairs) {
            float c, s;
            sym_schur2(a, p[0], p[1], c, s);
            jacobi_update_cols(v, p[0], p[1], c, s);
            jacobi_update_cols(a, p[0], p[1], c, s);
            jacobi_update_rows(a, p[0], p[1], c, s);
        }
        --sweeps;
    }
    return sweeps;
}

float DiagonaliseVolumeIntegral(const Matrix44& integral, Matrix44Affine& frame, Vector3& moments) {
    const float V = integral.wAxis.w;
    const Vector3 c = Vector3(integral.wAxis.x, integral.wAxis.y, integral.wAxis.z) * (1.0f / V);
    Matrix44 J = integral;
    const Matrix44Affine toCentre = math::fpu::Matrix44AffineFromTranslation(-c);
    TransformIntegral(J, &toCentre);
    auto e = [&J](int r, int k) { return (&J.xAxis.x)[r * 4 + k]; };
    auto off = [&e](int r, int k) { return -0.5f * (e(r, k) + e(k, r)); };
    float a[3][3] = {{e(1, 1) + e(2, 2), off(0, 1), off(0, 2)},
                     {off(0, 1), e(2, 2) + e(0, 0), off(1, 2)},
                     {off(0, 2), off(1, 2), e(0, 0) + e(1, 1)}};
    float vec[3][3];
    JacobiRowCyclic(a, vec, 10, 9.99999996e-13f);
    // Rows of the frame: the eigenvectors (the columns of vec).
    frame = Matrix44Affine(vec[0][0], vec[1][0], vec[2][0], vec[0][1], vec[1][1], vec[2][1], vec[0][2], vec[1][2],
                           vec[2][2], c.x, c.y, c.z);
    const float largest = Max(a[0][0], Max(a[1][1], a[2][2]));
    const float floor = 0.005f * largest;
    moments = Vector3(Max(a[0][0], floor), Max(a[1][1], floor), Max(a[2][2], floor)) * (1.0f / V);
    return V;
}

bool ComputeMassProperties(PartDefinition& d, float mass, float density, float* volumeOut) {
    Vector3 moments(1.0f / 6.0f, 1.0f / 6.0f, 1.0f / 6.0f);
    float volume = 1.0f;
    Matrix44Affine frame = math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    bool result = false;
    if (d.m_volume) {
        if (ComputeSimpleInertia(*d.m_volume, moments, volume)) {
            frame = d.m_volume->GetTransform();
            result = true;
        } else {
            Matrix44 J;
            if (ComputeVolumeIntegral(*d.m_volume, J)) {
                volume = DiagonaliseVolumeIntegral(J, frame, moments);
                result = true;
            }
        }
    }
    const float sum = moments.x + moments.y + moments.z;
    const Matrix33 rotation(frame.xAxis, frame.yAxis, frame.zAxis);
    const bool atOrigin = math::fpu::MagnitudeSquared(frame.wAxis) < 0.001f * 0.001f * sum &&
                          math::fpu::IsSimilar(rotation, math::fpu::GetMatrix33_IdentityTemplate<float>(), 0.001f);
    if (!atOrigin) d.m_inverseBodyLTM = math::fpu::InverseOfMatrixWithOrthonormal3x3(frame);
    const float m = mass < kFloatMinNormal ? density * volume : mass;
    const Vector3 scaled = moments * m;
    d.m_inertia.SetInverseInertia(Vector3(1.0f / scaled.x, 1.0f / scaled.y, 1.0f / scaled.z));
    d.m_inertia.mInvMass = 1.0f / m;
    if (volumeOut) *volumeOut = volume;
    return result;
}

}  // namespace zt::physics
