#pragma once
// Mass data from collision volumes: closed forms for the primitives, 4x4 volume integrals for
// anything else, and the principal frame by Jacobi rotations. Moments are per unit mass.

#include <cstdint>

#include "ztmath/Matrix.h"
#include "ztphysics_base/physics/RigidBody.h"

namespace zt::collision {
struct Volume;
struct MappedArray;
}

namespace zt::physics {

struct PartDefinition;
using Matrix44 = math::fpu::Matrix44Template<float>;

bool ComputeMassProperties(PartDefinition& definition, float mass, float density, float* volumeOut);
bool ComputeSimpleInertia(const collision::Volume& volume, Vector3& momentsOut, float& volumeOut);
float ComputeSphereInertia(Vector3& momentsOut, float radius);
float ComputeCapsuleInertia(Vector3& momentsOut, float radius, float halfHeight);
float ComputeCylinderInertia(Vector3& momentsOut, float innerRadius, float radius, float halfHeight);
float ComputeFatBoxInertia(Vector3& momentsOut, float hx, float hy, float hz, float fatness);
float FatBoxMoment(float a, float b, float fatness);

// J = integral of [x y z 1]^T [x y z 1] dV.
bool ComputeVolumeIntegral(const collision::Volume& volume, Matrix44& integralOut);
bool ComputeMappedArrayIntegral(const collision::MappedArray& array, Matrix44& integralOut);
void ConstructIntegral(Matrix44& integralOut, const Vector3& moments, float volume);
void TransformIntegral(Matrix44& integral, const Matrix44Affine* transform);
float DiagonaliseVolumeIntegral(const Matrix44& integral, Matrix44Affine& frameOut, Vector3& momentsOut);

// Cyclic-by-row Jacobi on a symmetric 3x3 (diagonalised in place); returns the sweeps left.
int JacobiRowCyclic(float (&a)[3][3], float (&v)[3][3], int maxSweeps, float tolerance);
void sym_schur2(const float (&a)[3][3], int i, int j, float& c, float& s);
void jacobi_update_rows(float (&a)[3][3], int i, int j, float c, float s);
void jacobi_update_cols(float (&a)[3][3], int i, int j, float c, float s);

}  // namespace zt::physics
