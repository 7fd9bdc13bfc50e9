#pragma once
// Small shared tools of the skater physics: a line test against the physics world with a plain
// result, vector clamps, a transform interpolation, builders of assemblies and collision volumes
// in memory from a resource allocator, the capsule between two points, two inertia adjusters and
// the description of a debug shape. Simulation task.

#include <cstdint>

#include "dizov/tRGBA.h"
#include "ztmath/Matrix.h"
#include "ztmath/Vector.h"

namespace zt {
class IResourceAllocator;
}
namespace zt::collision {
struct Volume;
struct BoxVolume;
struct SphereVolume;
struct CapsuleVolume;
}  // namespace zt::collision
namespace zt::physics {
struct AssemblyDefinition;
struct Assembly;
struct PartDefinition;
}  // namespace zt::physics

namespace Vyk::Physics {
class IIsland;
}

namespace Vyk::Physics::PhysicsUtility {

using Vector3 = zt::math::fpu::Vector3Template<float>;
using Matrix44Affine = zt::math::fpu::Matrix44AffineTemplate<float>;

inline constexpr float kTinyLength = 1.0f / 65536.0f;  // 2^-16: below it a vector has no direction

struct CollTestResult {
    bool mHit = false;
    float mLineParam = 0.0f;  // 0 at the start of the line
    Vector3 mPosition{0.0f, 0.0f, 0.0f};
    Vector3 mNormal{0.0f, 0.0f, 0.0f};
    uint32_t mSurfaceID = 0;
};

// The island's nearest hit on the segment (radius 0); false and mHit false when none.
bool LineWorldCollisionTest(const Vector3& start, const Vector3& end, const IIsland& island, CollTestResult* result);

Vector3 ClampVectorWithinMaxLength(const Vector3& v, float maxLength);
Vector3 ClampVectorAWithinRangeOfVectorB(const Vector3& a, const Vector3& b, float range);
Vector3 ClampVectorWithinAngleRange(const Vector3& v, const Vector3& direction, float maxAngle);  // radians
Matrix44Affine InterpolateMatrix44Affine(const Matrix44Affine& a, const Matrix44Affine& b, float t);
void DebugDrawMtx(const char* label, const Matrix44Affine& m, int a, int b);  // draws nothing

// Builders: one block of the object's descriptor from the allocator; null when it gives none.
zt::physics::AssemblyDefinition* CreateAssemblyDefinition(zt::IResourceAllocator& allocator, uint32_t numParts,
                                                         uint32_t numJoints);
zt::physics::Assembly* CreateAssembly(zt::IResourceAllocator& allocator,
                                      const zt::physics::AssemblyDefinition& definition);
zt::collision::BoxVolume* CreateCollisionBox(zt::IResourceAllocator& allocator, float x, float y, float z);
zt::collision::SphereVolume* CreateCollisionSphere(zt::IResourceAllocator& allocator, float radius);
zt::collision::CapsuleVolume* CreateCollisionCapsule(zt::IResourceAllocator& allocator, float radius,
                                                     float halfLength);

// A capsule from p0 to p1 in `memory` (a volume's 80 bytes), its third axis along the segment.
zt::collision::Volume* InitializeCapsule(void* memory, const Vector3& p0, const Vector3& p1, float radius);

void DebugMultiplyInertiaTensor(zt::physics::PartDefinition& part, float factor);   // inverse inertia / f
void DebugMultiplyInertiaTensor2(zt::physics::PartDefinition& part, float factor);  // their sum / 3f, each axis

enum PhysicsDebugObjectType : int32_t { NOTHING = 0, BOX = 1, CAPSULE = 2, SPHERE = 3, TRIANGLE = 4, CYLINDER = 5 };

struct PhysicsDebugObject {
    void SetSphere(float radius);
    void SetCapsule(float halfLength, float radius);
    void SetCylinder(float halfLength, float radius);
    void SetTriangle(const Vector3& p1, const Vector3& p2, const Vector3& p3, float radius);

    PhysicsDebugObjectType mType = NOTHING;
    Matrix44Affine mOffset = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    Vector3 mSize{0.0f, 0.0f, 0.0f};
    float mRadius = 0.0f;
    float mHalfLength = 0.0f;
    Vector3 mP1{0.0f, 0.0f, 0.0f};
    Vector3 mP2{0.0f, 0.0f, 0.0f};
    Vector3 mP3{0.0f, 0.0f, 0.0f};
    dizov::tRGBA mCol;  // white
};

}  // namespace Vyk::Physics::PhysicsUtility
