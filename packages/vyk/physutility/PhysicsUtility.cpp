#include "physutility/PhysicsUtility.h"

#include <algorithm>

#include "physlowlevel/IIsland.h"
#include "ztcore/ResourceAllocator.h"
#include "ztmath/Quaternion.h"
#include "ztmath/Scalar.h"
#include "ztphysics_base/collision/LineResult.h"
#include "ztphysics_base/collision/Volume.h"
#include "ztphysics_base/physics/Assembly.h"
#include "ztphysics_base/physics/Part.h"
#include "ztphysics_base/physics/RigidBody.h"

namespace Vyk::Physics::PhysicsUtility {

namespace fpu = zt::math::fpu;

bool LineWorldCollisionTest(const Vector3& start, const Vector3& end, const IIsland& island, CollTestResult* result) {
    const zt::collision::VolumeLineSegIntersectResult* hit = island.LineCollisionTest(start, end, 0.0f);
    if (!hit) {
        if (result) result->mHit = false;
        return false;
    }
    if (result) {
        result->mHit = true;
        result->mLineParam = hit->lineParam;
        result->mPosition = hit->position;
        result->mNormal = hit->normal;
        result->mSurfaceID = hit->v ? uint32_t(hit->v->surfaceID) : 0u;
    }
    return true;
}

Vector3 ClampVectorWithinMaxLength(const Vector3& v, float maxLength) {
    const float length = fpu::Magnitude(v);
    if (length < kTinyLength) return v;
    return v * (std::min(maxLength, length) / length);
}

Vector3 ClampVectorAWithinRangeOfVectorB(const Vector3& a, const Vector3& b, float range) {
    const Vector3 d = a - b;
    const float length = fpu::Magnitude(d);
    if (length <= range) return a;
    return b + d * (range / length);
}

namespace {

Vector3 SafeNormal(const Vector3& v) {
    const float length = fpu::Magnitude(v);
    return length < kTinyLength ? Vector3(0.0f, 0.0f, 0.0f) : v / length;
}

}  // namespace

Vector3 ClampVectorWithinAngleRange(const Vector3& v, const Vector3& direction, float maxAngle) {
    const float cosine = std::clamp(fpu::Dot(SafeNormal(v), direction), -1.0f, 1.0f);
    const float angle = fpu::NormalizeAngle(std::acos(cosine));
    const Vector3 axis = fpu::Cross(v, direction);
    if (std::fabs(angle) < maxAngle || fpu::MagnitudeSquared(axis) < kTinyLength) return v;
    // Rotating d by -maxAngle about v x d turns it back towards v.
    const fpu::QuaternionTemplate<float> q = fpu::QuaternionFromAxisRotationAngle(SafeNormal(axis), -maxAngle);
    return fpu::TransformVector(direction, q) * fpu::Magnitude(v);
}

Matrix44Affine InterpolateMatrix44Affine(const Matrix44Affine& a, const Matrix44Affine& b, float t) {
    const fpu::QuaternionTemplate<float> qa = fpu::QuaternionFromMatrix44Affine(a, 0.0f);
    const fpu::QuaternionTemplate<float> qb = fpu::QuaternionFromMatrix44Affine(b, 0.0f);
    return Matrix44Affine(fpu::SLerp(qa, qb, t), a.wAxis * (1.0f - t) + b.wAxis * t);
}

void DebugDrawMtx(const char*, const Matrix44Affine&, int, int) {}

namespace {

void* Block(zt::IResourceAllocator& allocator, const zt::ResourceDescriptor& descriptor, const char* name) {
    return allocator.AllocateMemoryResource(descriptor.GetSize(), descriptor.GetAlignment(), name);
}

}  // namespace

zt::physics::AssemblyDefinition* CreateAssemblyDefinition(zt::IResourceAllocator& allocator, uint32_t numParts,
                                                         uint32_t numJoints) {
    const zt::ResourceDescriptor d = zt::physics::AssemblyDefinition::GetResourceDescriptor(numParts, numJoints, 0);
    void* memory = Block(allocator, d, "AssemblyDefinition");
    return memory ? zt::physics::AssemblyDefinition::Initialize(memory, numParts, numJoints, 0) : nullptr;
}

zt::physics::Assembly* CreateAssembly(zt::IResourceAllocator& allocator,
                                      const zt::physics::AssemblyDefinition& definition) {
    void* memory = Block(allocator, zt::physics::Assembly::GetResourceDescriptor(definition), "Assembly");
    return memory ? zt::physics::Assembly::Initialize(memory, definition) : nullptr;
}

zt::collision::BoxVolume* CreateCollisionBox(zt::IResourceAllocator& allocator, float x, float y, float z) {
    void* memory = Block(allocator, zt::collision::BoxVolume::GetResourceDescriptor(x, y, z), "BoxVolume");
    return memory ? zt::collision::BoxVolume::Initialize(zt::Resource(memory), x, y, z) : nullptr;
}

zt::collision::SphereVolume* CreateCollisionSphere(zt::IResourceAllocator& allocator, float radius) {
    void* memory = Block(allocator, zt::collision::SphereVolume::GetResourceDescriptor(radius), "SphereVolume");
    return memory ? zt::collision::SphereVolume::Initialize(zt::Resource(memory), radius) : nullptr;
}

zt::collision::CapsuleVolume* CreateCollisionCapsule(zt::IResourceAllocator& allocator, float radius,
                                                     float halfLength) {
    void* memory =
        Block(allocator, zt::collision::CapsuleVolume::GetResourceDescriptor(radius, halfLength), "CapsuleVolume");
    return memory ? zt::collision::CapsuleVolume::Initialize(zt::Resource(memory), radius, halfLength) : nullptr;
}

zt::collision::Volume* InitializeCapsule(void* memory, const Vector3& p0, const Vector3& p1, float radius) {
    const Vector3 d = (p1 - p0) * 0.5f;
    const Vector3 centre = p0 + d;
    const float h = fpu::Magnitude(d);
    zt::collision::CapsuleVolume* volume = zt::collision::CapsuleVolume::Initialize(zt::Resource(memory), radius, h);
    if (!volume) return nullptr;
    if (h > 0.0f) {
        const float x = d.x / h, y = d.y / h, z = d.z / h;
        const float s = std::sqrt(x * x + y * y);
        if (s > kTinyLength) {
            volume->SetRow(0, Vector3(-y / s, x / s, 0.0f));
            volume->SetRow(1, Vector3(-z * x / s, -z * y / s, s));
            volume->SetRow(2, Vector3(x, y, z));
        }
    }
    volume->SetRow(3, centre);
    return volume;
}

void DebugMultiplyInertiaTensor(zt::physics::PartDefinition& part, float factor) {
    const Vector3& inv = part.m_inertia.mInvTens;
    part.m_inertia.mInvTens = Vector3(inv.x / factor, inv.y / factor, inv.z / factor);
}

void DebugMultiplyInertiaTensor2(zt::physics::PartDefinition& part, float factor) {
    const Vector3& inv = part.m_inertia.mInvTens;
    const float each = (inv.x + inv.y + inv.z) / (3.0f * factor);
    part.m_inertia.mInvTens = Vector3(each, each, each);
}

void PhysicsDebugObject::SetSphere(float radius) {
    mType = SPHERE;
    mRadius = radius;
}

void PhysicsDebugObject::SetCapsule(float halfLength, float radius) {
    mType = CAPSULE;
    mHalfLength = halfLength;
    mRadius = radius;
}

void PhysicsDebugObject::SetCylinder(float halfLength, float radius) {
    mType = CYLINDER;
    mHalfLength = halfLength;
    mRadius = radius;
}

void PhysicsDebugObject::SetTriangle(const Vector3& p1, const Vector3& p2, const Vector3& p3, float radius) {
    mType = TRIANGLE;
    mP1 = p1;
    mP2 = p2;
    mP3 = p3;
    mRadius = radius;
}

}  // namespace Vyk::Physics::PhysicsUtility
