#include "trigger/TriggerVolumeUtils.h"

#include <cmath>

#include "didarez/WorldRegions.h"
#include "didarez/WorldRender.h"
#include "trigger/TriggerTester.h"
#include "vykgenerated/attribsys/ValueTypes.h"
#include "ztcore/ResourceAllocator.h"
#include "ztphysics_base/collision/PrimitivePair.h"
#include "ztphysics_base/collision/Volume.h"

namespace Vyk::TriggerVolumeUtils {

namespace fpu = zt::math::fpu;
using zt::collision::Volume;

namespace {

Vector3 Read(const didarez::tVector3& v) { return {v.x, v.y, v.z}; }
Vector3 Read(const didarez::tVector4& v) { return {v.x, v.y, v.z}; }

// A unit vector, or null when v has no usable length.
bool Normalise(const Vector3& v, Vector3& out) {
    const float length = fpu::Magnitude(v);
    if (!(length > 1e-6f) || !std::isfinite(length)) return false;
    out = v * (1.0f / length);
    return true;
}

}  // namespace

uint64_t GetTriggerVolumeInstanceGUID(const didarez::tTriggerInstance& instance) { return instance.m_uiGuid; }
uint64_t GetTriggerVolumeInstanceLocalGUID(const didarez::tTriggerInstance& instance) {
    return instance.m_uiGuidLocal;
}

float ConvertTriggerIDtoVolumeID(uint64_t id) {
    const double wide = static_cast<double>(id);
    return static_cast<float>(wide);
}

bool IsTriggerVolume(const didarez::tTriggerInstance& triggerVolume, float volumeID) {
    return volumeID == ConvertTriggerIDtoVolumeID(triggerVolume.m_uiGuid) ||
           volumeID == ConvertTriggerIDtoVolumeID(triggerVolume.m_uiGuidLocal);
}
bool IsTriggerVolume(uint64_t volume, float volumeID) { return volumeID == ConvertTriggerIDtoVolumeID(volume); }
bool IsTriggerVolume(uint64_t volume, const Challenge::tTriggerVolumeInstanceID& id) {
    return volume == uint64_t(id.VolumeID);
}

Box GetTriggerAABB(const didarez::tTriggerInstance& instance) {
    return {Read(instance.m_BBox.m_Min), Read(instance.m_BBox.m_Max)};
}

Matrix GetTriggerTransform(const didarez::tTriggerInstance& instance) {
    const didarez::tAffine& m = instance.m_TransformMatrix;
    return {Read(m.xAxis), Read(m.yAxis), Read(m.zAxis), Read(m.wAxis)};
}

const Volume* GetTriggerBoundingVolume(const didarez::tTriggerInstance& instance) {
    const didarez::tCModelData* model = instance.m_pCModel.get();
    if (!model) return nullptr;
    const Volume* volume = model->m_BoundingVolume.GetVolume();
    if (!volume || !volume->GetVTable()) return nullptr;
    return volume;
}

Vector3 ComputeTriggerVolumeCenter(const didarez::tTriggerInstance& instance) {
    if (const Volume* volume = GetTriggerBoundingVolume(instance)) {
        const Matrix parent = GetTriggerTransform(instance);
        return zt::collision::ComposeWithParent(*volume, &parent).wAxis;
    }
    const Box box = GetTriggerAABB(instance);
    return (box.m_min + box.m_max) * 0.5f;
}

void GenerateTesterBBox(const Vector3& location, Box& aabbox) {
    const Vector3 half(kTesterHalfWidth, 0.0f, kTesterHalfWidth);
    aabbox.m_min = location - half;
    aabbox.m_max = location + half + Vector3(0.0f, 1.0f, 0.0f) * kTesterHeight;
}

void GenerateTesterBBox(const cTriggerTester& tester, Box& aabbox) { GenerateTesterBBox(tester.GetBasePosition(), aabbox); }

void GenerateTesterVolume(const cTriggerTester& tester, Volume& volume, Matrix& transform) {
    GenerateTesterVolume(tester.GetBasePosition(), tester.GetTopPosition(), tester.GetCentreOfMass(), volume, transform);
}

void GenerateTesterVolume(const Vector3& base, const Vector3& top, const Vector3& centreOfMass, Volume& volume,
                          Matrix& transform) {
    const Vector3 down = base - centreOfMass;
    Vector3 zaxis;
    // A tester whose base and centre of mass coincide stands upright.
    if (!Normalise(down, zaxis)) zaxis = Vector3(0.0f, -1.0f, 0.0f);
    const Vector3 upVector = down.x > 0.001f ? Vector3(1.0f, 0.0f, 0.0f) : Vector3(0.0f, 0.0f, 1.0f);
    Vector3 xaxis;
    if (!Normalise(fpu::Cross(upVector, zaxis), xaxis)) {
        // The body axis lies along the chosen axis: the other one is perpendicular to it.
        const Vector3 other = upVector.x != 0.0f ? Vector3(0.0f, 0.0f, 1.0f) : Vector3(1.0f, 0.0f, 0.0f);
        if (!Normalise(fpu::Cross(other, zaxis), xaxis)) xaxis = Vector3(1.0f, 0.0f, 0.0f);
    }
    const Vector3 yaxis = fpu::Cross(zaxis, xaxis);
    float height = fpu::Magnitude(top - base);
    if (!std::isfinite(height)) height = 0.0f;
    const float e = 0.5f * height + 0.05f;
    transform = Matrix(xaxis, yaxis, zaxis, base - zaxis * (e - 0.02f));
    // A tester shorter than its diameter is a sphere rather than a capsule of negative length.
    const float halfHeight = e - kTesterRadius > 0.0f ? e - kTesterRadius : 0.0f;
    zt::collision::CapsuleVolume::Initialize(zt::Resource(&volume), kTesterRadius, halfHeight);
}

void GenerateBoxVolumeData(const Box& aabbox, Volume& boxVolume, Matrix& boxMatrix) {
    const Vector3 size = (aabbox.m_max - aabbox.m_min) * 0.5f;
    boxMatrix = fpu::GetMatrix44Affine_IdentityTemplate<float>();
    boxMatrix.wAxis = aabbox.m_min + size;
    static_cast<zt::collision::BoxVolume&>(boxVolume).SetDimensions(size);
}

bool IsColldingWithTriggerVolume(const Volume& volume, const Matrix& transform, const didarez::tTriggerInstance& instance,
                                 bool valueWithoutCModel) {
    const Volume* bounding = GetTriggerBoundingVolume(instance);
    if (!bounding) return valueWithoutCModel;
    const Matrix triggerTransform = GetTriggerTransform(instance);
    zt::collision::PrimitivePairIntersectResult result;
    return zt::collision::PrimitivePairIntersect(result, &volume, &transform, bounding, &triggerTransform, true, 0.0f,
                                                 nullptr);
}

bool IsColldingWithTriggerVolume(const Box& aabbox, const didarez::tTriggerInstance& instance, bool valueWithoutCModel,
                                 Volume* cacheCollisionBox, zt::IResourceAllocator* allocator) {
    if (!GetTriggerBoundingVolume(instance)) return valueWithoutCModel;
    Volume* box = cacheCollisionBox ? cacheCollisionBox : CreateUnitBoxVolume(allocator);
    if (!box) return false;
    Matrix boxMatrix;
    GenerateBoxVolumeData(aabbox, *box, boxMatrix);
    const bool hit = IsColldingWithTriggerVolume(*box, boxMatrix, instance, valueWithoutCModel);
    if (!cacheCollisionBox) ReleaseVolume(box, allocator);
    return hit;
}

Volume* CreateUnitBoxVolume(zt::IResourceAllocator* allocator) {
    if (!allocator) return nullptr;
    const zt::Resource r =
        allocator->DoAllocate(zt::collision::BoxVolume::GetResourceDescriptor(0.5f, 0.5f, 0.5f), "TriggerBoxVolume");
    return zt::collision::BoxVolume::Initialize(r, 0.5f, 0.5f, 0.5f);
}

Volume* CreateUnitCapsuleVolume(zt::IResourceAllocator* allocator) {
    if (!allocator) return nullptr;
    const zt::Resource r =
        allocator->DoAllocate(zt::collision::CapsuleVolume::GetResourceDescriptor(1.0f, 1.0f), "TriggerCapsuleVolume");
    return zt::collision::CapsuleVolume::Initialize(r, 1.0f, 1.0f);
}

void ReleaseVolume(Volume*& volume, zt::IResourceAllocator* allocator) {
    if (!volume) return;
    if (allocator) allocator->DoFree(zt::Resource(volume));
    volume = nullptr;
}

}  // namespace Vyk::TriggerVolumeUtils
