#include "code/sim/movableobjects/MovableObjectsCollisionManager.h"

#include <new>

#include "AttribSys/runtime/Key.h"
#include "assets/VykAssetManager.h"
#include "assman/AssetRegistry.h"
#include "code/sim/world/StaticAssembly.h"
#include "dataman/DataProvider.h"
#include "didarez/WorldRender.h"
#include "dizov/XAllocator.h"
#include "physgrindcollision/GrindData.h"
#include "physlowlevel/Jungle.h"
#include "platform/os/OSReport.h"
#include "vykworldpainter/LayerMan.h"
#include "ztcore/Endian.h"
#include "ztphysics_base/collision/LineResult.h"
#include "ztphysics_base/collision/Volume.h"
#include "ztphysics_base/physics/Assembly.h"

namespace Vyk {

using Matrix44Affine = MovableObjectsCollisionManager::Matrix44Affine;
using Vector3 = MovableObjectsCollisionManager::Vector3;
using Grind = Physics::GrindData;

namespace {

Matrix44Affine Identity() { return zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>(); }

Matrix44Affine WithoutTranslation(Matrix44Affine m) {
    m.wAxis = Vector3(0.0f, 0.0f, 0.0f);
    return m;
}

Matrix44Affine TransformOf(const didarez::tAffine& a) {
    return {a.xAxis.x, a.xAxis.y, a.xAxis.z, a.yAxis.x, a.yAxis.y, a.yAxis.z,
            a.zAxis.x, a.zAxis.y, a.zAxis.z, a.wAxis.x, a.wAxis.y, a.wAxis.z};
}

bool BoxOf(const zt::collision::Volume& volume, zt::collision::AABBox& box) { return volume.GetBBox(nullptr, 0, box); }

// The frame record's entry: the id, then the matrix row by row, big-endian.
struct tFrameEntry {
    be<uint64_t> mGUID;
    be<float> mTransform[4][3];
};
static_assert(sizeof(tFrameEntry) == 56);

}  // namespace

// ---- the facade ----

bool MovableObjectsCollisionManager::Init(Physics::Jungle* world, WorldPainter::LayerMan* layers, cVykAssetManager* assets) {
    Purge();
    mImpl = new (dizov::kMemCategory_System, "MovableObjectsCollisionManager", 0) Implementation(world, layers, assets);
    return mImpl != nullptr;
}

void MovableObjectsCollisionManager::Purge() {
    dizov::Delete(mImpl);
    mImpl = nullptr;
}

uint64_t MovableObjectsCollisionManager::AddObject(const didarez::tDMO* object, zt::core::arena::Arena* arena) {
    return mImpl ? mImpl->AddObject(object, arena) : kNoMovableObject;
}

void MovableObjectsCollisionManager::RemoveObject(const didarez::tDMO* object) {
    if (mImpl) mImpl->RemoveObject(object);
}

bool MovableObjectsCollisionManager::SetObjectTransform(uint64_t id, const Matrix44Affine& target) {
    return mImpl && mImpl->SetObjectTransform(id, target);
}

bool MovableObjectsCollisionManager::MoveObject(uint64_t id, const Vector3& offset) { return mImpl && mImpl->MoveObject(id, offset); }

// ---- the implementation ----

MovableObjectsCollisionManager::Implementation::Implementation(Physics::Jungle* world, WorldPainter::LayerMan* layers,
                                                              cVykAssetManager* assets)
    : mJungle(world), mLayerMan(layers), mAssets(assets) {}

MovableObjectsCollisionManager::Implementation::tObject* MovableObjectsCollisionManager::Implementation::FindDMO(
    const didarez::tDMO* object) {
    for (uint32_t i = 0; i < mNumObjects; ++i)
        if (mAssemblies[i].mDMO == object) return &mAssemblies[i];
    return nullptr;
}

const MovableObjectsCollisionManager::Implementation::tObject* MovableObjectsCollisionManager::Implementation::Find(
    uint64_t id) const {
    if (id == kNoMovableObject || !mAssets) return nullptr;
    const assman::cAsset* asset = mAssets->GetRegistry()->GetAsset(id);
    if (!asset || asset->mAssetType != kAssetType_DMO) return nullptr;
    for (uint32_t i = 0; i < mNumObjects; ++i)
        if (mAssemblies[i].mDMO == asset->mAssetData) return &mAssemblies[i];
    return nullptr;
}

zt::collision::Volume* MovableObjectsCollisionManager::Implementation::FirstVolume(const tObject& o) {
    if (o.mNumAssemblies == 0) return nullptr;
    const zt::physics::AssemblyDefinition* definition = o.mAssemblies[0]->m_definition;
    return definition ? definition->m_partDef[0].m_volume : nullptr;
}

void MovableObjectsCollisionManager::Implementation::PlaceVolumes(const tObject& o, const Matrix44Affine& transform) const {
    const uint32_t meshes = CollisionMeshCount(o.mInstance);
    for (uint32_t i = 0; i < meshes; ++i)
        if (zt::collision::Volume* volume = CollisionMeshVolume(o.mArena, o.mInstance, i)) volume->SetTransform(transform);
}

void MovableObjectsCollisionManager::Implementation::TakeOut(const tObject& o) const {
    for (uint32_t i = 0; i < o.mNumAssemblies; ++i) mJungle->mGroundPool.RemoveAssembly(o.mAssemblies[i]);
}

void MovableObjectsCollisionManager::Implementation::PutBack(const tObject& o) {
    for (uint32_t i = 0; i < o.mNumAssemblies; ++i) {
        if (mJungle->mGroundPool.InsertAssembly(o.mAssemblies[i], zt::physics::STATIC_BODY) || mReportedPoolFull) continue;
        OSReport("MovableObjectsCollisionManager: the ground pool is full; a movable object does not collide\n");
        mReportedPoolFull = true;
    }
}

void MovableObjectsCollisionManager::Implementation::Release(tObject& o) {
    TakeOut(o);
    for (uint32_t i = 0; i < o.mNumAssemblies; ++i) DeleteStaticAssembly(o.mAssemblies[i]);
    o.mNumAssemblies = 0;
}

void MovableObjectsCollisionManager::Implementation::EraseCollected(uint64_t id) {
    for (uint32_t i = 0; i < mNumCollected; ++i) {
        if (mObjectCollection[i].mGUID != id) continue;
        for (uint32_t k = i + 1; k < mNumCollected; ++k) mObjectCollection[k - 1] = mObjectCollection[k];
        --mNumCollected;
        return;
    }
}

uint64_t MovableObjectsCollisionManager::Implementation::AddObject(const didarez::tDMO* object, zt::core::arena::Arena* arena) {
    if (!object || !mJungle || !mAssets) return kNoMovableObject;
    const uint64_t id = object->m_uiGuid, instanceId = object->m_uiGuidInstance;
    if (id == kNoMovableObject || instanceId == kNoMovableObject) return kNoMovableObject;
    if (FindDMO(object)) return id;  // registered twice: the object is there already
    // The registry maps the id to the placed instance that carries the collision model; an id of
    // anything else is no instance.
    const assman::cAsset* asset = mAssets->GetRegistry()->GetAsset(instanceId);
    if (!asset || asset->mAssetType != kAssetType_DMOInstance || !asset->mAssetData) return kNoMovableObject;
    if (mNumObjects >= kMaxObjects) {
        if (!mReportedFull) OSReport("MovableObjectsCollisionManager: a movable object past %u is refused\n", kMaxObjects);
        mReportedFull = true;
        return kNoMovableObject;
    }
    tObject& o = mAssemblies[mNumObjects++];
    o = tObject{object, static_cast<didarez::tInstance*>(asset->mAssetData), arena};
    Matrix44Affine transform = TransformOf(object->m_TransformMatrix);
    const uint32_t meshes = CollisionMeshCount(o.mInstance);
    for (uint32_t i = 0; i < meshes; ++i) {
        zt::collision::Volume* volume = CollisionMeshVolume(o.mArena, o.mInstance, i);
        if (!volume) continue;
        if (o.mNumAssemblies == kMaxMeshesPerObject) {
            if (!mReportedMeshes)
                OSReport("MovableObjectsCollisionManager: collision meshes past %u of one object are left out\n", kMaxMeshesPerObject);
            mReportedMeshes = true;
            break;
        }
        volume->SetTransform(transform);
        zt::physics::Assembly* assembly = NewStaticAssembly(volume);
        if (!assembly) continue;
        assembly->m_userData = this;  // movable: the ground pool's movable-object line test sees it
        o.mAssemblies[o.mNumAssemblies++] = assembly;
    }
    PutBack(o);
    Grind::AddDynamicSplineData(id, &transform, o.mArena);
    mObjectCollection[mNumCollected++] = {id, transform};
    return id;
}

void MovableObjectsCollisionManager::Implementation::RemoveObject(const didarez::tDMO* object) {
    if (!object) return;
    const uint64_t id = object->m_uiGuid;
    if (tObject* o = FindDMO(object)) {
        Grind::RemoveDynamicSplineData(id);
        Release(*o);
        for (tObject* next = o + 1; next < mAssemblies.data() + mNumObjects; ++next) next[-1] = *next;
        mAssemblies[--mNumObjects] = tObject{};
    }
    EraseCollected(id);
}

void MovableObjectsCollisionManager::Implementation::Purge() {
    for (uint32_t i = 0; i < mNumObjects; ++i) {
        Release(mAssemblies[i]);
        mAssemblies[i] = tObject{};
    }
    mNumObjects = 0;
    mNumCollected = 0;
}

zt::physics::Assembly* MovableObjectsCollisionManager::Implementation::GetAssemblyPtr(uint64_t id) const {
    const tObject* o = Find(id);
    return o && o->mNumAssemblies ? o->mAssemblies[o->mNumAssemblies - 1] : nullptr;
}

const didarez::tDMO* MovableObjectsCollisionManager::Implementation::GetDMO(uint64_t id) const {
    const tObject* o = Find(id);
    return o ? o->mDMO : nullptr;
}

uint32_t MovableObjectsCollisionManager::Implementation::GetAssemblyCount(uint64_t id) const {
    const tObject* o = Find(id);
    return o ? o->mNumAssemblies : 0;
}

uint64_t MovableObjectsCollisionManager::Implementation::GetObjectGUIDInRadius(const Vector3& position, float radius) const {
    if (!mJungle) return kNoMovableObject;
    zt::collision::VolumeLineSegIntersectResult hit{};
    const Vector3 up(0.0f, 5.0f, 0.0f);
    if (!mJungle->DoMovableLineTest(position + up, position - up, &hit, radius)) return kNoMovableObject;
    for (uint32_t i = 0; i < mNumObjects; ++i) {
        const tObject& o = mAssemblies[i];
        for (uint32_t k = 0; k < o.mNumAssemblies; ++k) {
            const zt::physics::AssemblyDefinition* definition = o.mAssemblies[k]->m_definition;
            if (definition && definition->m_partDef[0].m_volume == hit.v) return o.mDMO->m_uiGuid;
        }
    }
    return kNoMovableObject;
}

Vector3 MovableObjectsCollisionManager::Implementation::GetObjectCentre(uint64_t id) const {
    const tObject* o = Find(id);
    const zt::collision::Volume* volume = o ? FirstVolume(*o) : nullptr;
    zt::collision::AABBox box;
    if (!volume || !BoxOf(*volume, box)) return {0.0f, 0.0f, 0.0f};
    return (box.m_min + box.m_max) * 0.5f;
}

Vector3 MovableObjectsCollisionManager::Implementation::GetObjectPosition(uint64_t id) const {
    const tObject* o = Find(id);
    const zt::collision::Volume* volume = o ? FirstVolume(*o) : nullptr;
    return volume ? volume->GetRow(3) : Vector3(0.0f, 0.0f, 0.0f);
}

Matrix44Affine MovableObjectsCollisionManager::Implementation::GetObjectRelativeTransform(uint64_t id) const {
    const tObject* o = Find(id);
    const zt::collision::Volume* volume = o ? FirstVolume(*o) : nullptr;
    return volume ? volume->GetTransform() : Identity();
}

void MovableObjectsCollisionManager::Implementation::SetTransform(uint64_t id, const Matrix44Affine& transform) {
    if (const tObject* o = Find(id)) PlaceVolumes(*o, transform);
}

bool MovableObjectsCollisionManager::Implementation::TestSkaterCollision(const zt::collision::Volume& volume) const {
    zt::collision::AABBox box;
    return mJungle && BoxOf(volume, box) && mJungle->mActorPool.DoBBoxTest(box);
}

bool MovableObjectsCollisionManager::Implementation::DoCollisionTest(uint64_t id, const Matrix44Affine& candidate) {
    const tObject* o = Find(id);
    if (!o || !FirstVolume(*o)) return false;
    const Matrix44Affine saved = FirstVolume(*o)->GetTransform();
    Matrix44Affine raised = candidate;
    raised.wAxis.y += 0.01f;
    PlaceVolumes(*o, raised);
    bool hit = false;
    for (uint32_t i = 0; i < o->mNumAssemblies && !hit; ++i) {
        const zt::collision::Volume* volume = o->mAssemblies[i]->m_definition->m_partDef[0].m_volume;
        hit = mJungle->mGroundPool.DoVolumeTest(volume) || TestSkaterCollision(*volume);
    }
    PlaceVolumes(*o, saved);
    return !hit;
}

bool MovableObjectsCollisionManager::Implementation::DoWorldPainterTest(uint64_t id, const Matrix44Affine& candidate) {
    const tObject* o = Find(id);
    const zt::collision::Volume* volume = o ? FirstVolume(*o) : nullptr;
    if (!volume) return false;
    const Matrix44Affine saved = volume->GetTransform();
    PlaceVolumes(*o, candidate);
    zt::collision::AABBox box;
    const bool boxed = BoxOf(*volume, box);
    PlaceVolumes(*o, saved);
    if (!boxed) return false;
    auto paint = [this](float x, float z) {
        return mLayerMan ? mLayerMan->GetAttribData(WorldPainter::eMO_ObjectLayer, WorldPainter::Point(x, z)) : 0;
    };
    static const uint64_t kNotAllowed = Attrib::StringToKey("object_not_allowed");
    const uint64_t reference = paint(saved.wAxis.x, saved.wAxis.z);
    const Vector3 corners[4] = {box.m_min, box.m_max, {box.m_max.x, box.m_min.y, box.m_min.z}, {box.m_min.x, box.m_min.y, box.m_max.z}};
    for (const Vector3& c : corners) {
        const uint64_t value = paint(c.x, c.z);
        if (value == kNotAllowed || value != reference) return false;
    }
    return true;
}

bool MovableObjectsCollisionManager::Implementation::TestPosition(uint64_t id, const Matrix44Affine& candidate) {
    return DoWorldPainterTest(id, candidate) && DoCollisionTest(id, candidate);
}

bool MovableObjectsCollisionManager::Implementation::SetObjectTransform(uint64_t id, const Matrix44Affine& target) {
    const tObject* o = Find(id);
    if (!o || !FirstVolume(*o)) return false;
    TakeOut(*o);
    Grind::RemoveDynamicSplineData(id);
    const Matrix44Affine current = FirstVolume(*o)->GetTransform();
    const Matrix44Affine delta = Inverse(WithoutTranslation(current)) * WithoutTranslation(target);
    // About the box centre: take the centre out of the translation, turn, put it back.
    const Vector3 centre = GetObjectCentre(id);
    Matrix44Affine candidate = current;
    candidate.wAxis -= centre;
    candidate = candidate * delta;
    candidate.wAxis += centre;
    const bool passed = TestPosition(id, candidate);
    if (passed) PlaceVolumes(*o, candidate);
    PutBack(*o);
    const Matrix44Affine now = passed ? candidate : current;
    Grind::AddDynamicSplineData(id, &now, o->mArena);
    return passed;
}

bool MovableObjectsCollisionManager::Implementation::MoveObject(uint64_t id, const Vector3& offset) {
    const tObject* o = Find(id);
    if (!o || !FirstVolume(*o)) return false;
    const Matrix44Affine current = FirstVolume(*o)->GetTransform();
    TakeOut(*o);
    Matrix44Affine candidate = current;
    candidate.wAxis += offset;
    bool passed = TestPosition(id, candidate);
    if (passed) PlaceVolumes(*o, candidate);
    PutBack(*o);
    // No movable object may end up under another: look straight up from each one.
    for (uint32_t i = 0; i < mNumObjects && passed; ++i) {
        const tObject& other = mAssemblies[i];
        const zt::collision::Volume* volume = FirstVolume(other);
        if (!volume) continue;
        const Vector3 position = volume->GetRow(3);
        TakeOut(other);
        const bool covered = mJungle->DoMovableLineTest(position + Vector3(0.0f, 100.0f, 0.0f), position, nullptr, 0.0f);
        PutBack(other);
        passed = !covered;
    }
    if (!passed) {
        PlaceVolumes(*o, current);
        return false;
    }
    Grind::RemoveDynamicSplineData(id);
    Grind::AddDynamicSplineData(id, &candidate, o->mArena);
    return true;
}

void MovableObjectsCollisionManager::Implementation::Serialize(DataSystem::DataProvider& provider) const {
    uint32_t n = 0;
    for (uint32_t i = 0; i < mNumObjects; ++i) n += FirstVolume(mAssemblies[i]) != nullptr;
    const be<uint32_t> count = n;
    provider.SubmitData(&count, sizeof count, 4);
    for (uint32_t i = 0; i < mNumObjects; ++i) {
        const zt::collision::Volume* volume = FirstVolume(mAssemblies[i]);
        if (!volume) continue;
        tFrameEntry entry;
        entry.mGUID = mAssemblies[i].mDMO->m_uiGuid;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c) entry.mTransform[r][c] = volume->transform[r][c];
        provider.SubmitData(&entry, sizeof entry, 8);
    }
}

void MovableObjectsCollisionManager::Implementation::Serialize(MovableObjectDataList& list) const {
    list.clear();
    for (uint32_t i = 0; i < mNumObjects; ++i)
        if (const zt::collision::Volume* volume = FirstVolume(mAssemblies[i]))
            list.push_back({mAssemblies[i].mDMO->m_uiGuid, volume->GetTransform()});
}

void MovableObjectsCollisionManager::Implementation::SerializeNIS(MovableObjectDataList& list) const {
    list.assign(mObjectCollection.begin(), mObjectCollection.begin() + mNumCollected);
}

void MovableObjectsCollisionManager::Implementation::Deserialize(std::span<const MovableObjectData> list) {
    for (const MovableObjectData& entry : list) {
        const tObject* o = Find(entry.mGUID);
        if (!o || !FirstVolume(*o)) continue;
        TakeOut(*o);
        Grind::RemoveDynamicSplineData(entry.mGUID);
        PlaceVolumes(*o, entry.mTransform);
        PutBack(*o);
        Grind::AddDynamicSplineData(entry.mGUID, &entry.mTransform, o->mArena);
    }
}

}  // namespace Vyk
