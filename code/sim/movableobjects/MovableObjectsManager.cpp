#include "code/sim/movableobjects/MovableObjectsManager.h"

#include <new>

#include "code/sim/movableobjects/MovableObjectsCollisionManager.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/UnlockablesBackEnd.h"
#include "didarez/WorldRender.h"
#include "dizov/XAllocator.h"
#include "scaffold/CallTrace.h"

namespace Vyk {

using Matrix44Affine = MovableObjectsManager::Matrix44Affine;
using Vector3 = MovableObjectsManager::Vector3;

class MovableObjectsManager::Implementation {
public:
    using Collision = MovableObjectsCollisionManager::Implementation;

    bool Init(Physics::Jungle* world, WorldPainter::LayerMan* layers, cVykAssetManager* assets) {
        return mCollisionMan.Init(world, layers, assets);
    }
    Collision& C() const { return *mCollisionMan.GetImplementation(); }
    bool SelectedAndUnlocked() const { return mSelectedObjectGUID != kNoMovableObject && IsObjectUnlocked(mSelectedObjectGUID); }
    uint64_t GetObjectInRadius(const Vector3& position, float radius) const { return C().GetObjectGUIDInRadius(position, radius); }
    void SelectObjectInRadius(const Vector3& position, float radius) {
        const uint64_t id = GetObjectInRadius(position, radius);
        if (id == kNoMovableObject || !IsObjectUnlocked(id)) return;
        mSelectedObjectGUID = id;
        mTeleportHistory.mGUID = kNoMovableObject;  // ClearTeleportHistory
    }
    bool IsObjectUnlocked(uint64_t id) const {
        const didarez::tDMO* dmo = C().GetDMO(id);
        const BE::UnlockablesBackEnd* unlocks = BE::BackEndManager::Get<BE::UnlockablesBackEnd>();
        return dmo && unlocks && unlocks->IsUnlocked(BE::eUNLOCK_MOVABLEOBJECTS, dmo->m_uiGuidLocal);
    }

    MovableObjectsCollisionManager mCollisionMan;
    uint64_t mSelectedObjectGUID = kNoMovableObject;
    uint64_t mRollOverObjectGUID = kNoMovableObject;
    MovableObjectData mTeleportHistory;
    uint8_t mIsInTeleportMode = 0;  // nothing sets the teleport fields
    uint8_t mIsTeleportPositionValid = 0;
    Vector3 mTeleportPosition{0.0f, 0.0f, 0.0f};
};

void MovableObjectsManager::Init(Physics::Jungle* world, WorldPainter::LayerMan* layers, cVykAssetManager* assets) {
    CallTrace("MovableObjectsManager::Init");
    Purge();
    mImpl = new (dizov::kMemCategory_System, "MovableObjectsManager", 0) Implementation;
    if (mImpl && !mImpl->Init(world, layers, assets)) {
        dizov::Delete(mImpl);
        mImpl = nullptr;
    }
}

void MovableObjectsManager::Purge() {
    if (!mImpl) return;
    CallTrace("MovableObjectsManager::Purge");
    dizov::Delete(mImpl);
    mImpl = nullptr;
}

uint64_t MovableObjectsManager::AddObject(const didarez::tDMO* object, zt::core::arena::Arena* arena) {
    return mImpl ? mImpl->mCollisionMan.AddObject(object, arena) : kNoMovableObject;
}

void MovableObjectsManager::RemoveObject(const didarez::tDMO* object) {
    if (mImpl) mImpl->mCollisionMan.RemoveObject(object);
}

bool MovableObjectsManager::IsInTeleportMode() const { return mImpl && mImpl->mIsInTeleportMode; }
Vector3 MovableObjectsManager::GetTeleportPosition() const { return mImpl ? mImpl->mTeleportPosition : Vector3(0.0f, 0.0f, 0.0f); }
bool MovableObjectsManager::IsTeleportPositionValid() const { return mImpl && mImpl->mIsTeleportPositionValid; }
uint64_t MovableObjectsManager::GetSelectedObject() const { return mImpl ? mImpl->mSelectedObjectGUID : kNoMovableObject; }
uint64_t MovableObjectsManager::GetRollOverObject() const { return mImpl ? mImpl->mRollOverObjectGUID : kNoMovableObject; }

void MovableObjectsManager::SetSelectedObject(uint64_t id) {
    if (mImpl) mImpl->mSelectedObjectGUID = id;
}

void MovableObjectsManager::SetRollOverObject(uint64_t id) {
    if (mImpl) mImpl->mRollOverObjectGUID = id;
}

uint64_t MovableObjectsManager::GetObjectInRadius(const Vector3& position, float radius) const {
    return mImpl ? mImpl->GetObjectInRadius(position, radius) : kNoMovableObject;
}

void MovableObjectsManager::RollOverNearestObject(const Vector3& position, float radius) {
    if (mImpl) mImpl->mRollOverObjectGUID = mImpl->GetObjectInRadius(position, radius);
}

void MovableObjectsManager::SelectObjectInRadius(const Vector3& position, float radius) {
    if (mImpl) mImpl->SelectObjectInRadius(position, radius);
}

bool MovableObjectsManager::IsObjectUnlocked() const { return mImpl && mImpl->IsObjectUnlocked(mImpl->mSelectedObjectGUID); }
bool MovableObjectsManager::IsObjectUnlocked(uint64_t id) const { return mImpl && mImpl->IsObjectUnlocked(id); }

bool MovableObjectsManager::SetSelectedObjectTransform(const Matrix44Affine& target) {
    return mImpl && mImpl->SelectedAndUnlocked() && mImpl->mCollisionMan.SetObjectTransform(mImpl->mSelectedObjectGUID, target);
}

Matrix44Affine MovableObjectsManager::GetSelectedObjectTransform() const {
    if (!mImpl || !mImpl->SelectedAndUnlocked()) return zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    return mImpl->C().GetObjectRelativeTransform(mImpl->mSelectedObjectGUID);
}

bool MovableObjectsManager::MoveSelectedObject(const Vector3& offset) {
    return mImpl && mImpl->SelectedAndUnlocked() && mImpl->mCollisionMan.MoveObject(mImpl->mSelectedObjectGUID, offset);
}

Vector3 MovableObjectsManager::GetSelectedObjectPosition() const {
    if (!mImpl || mImpl->mSelectedObjectGUID == kNoMovableObject) return {0.0f, 0.0f, 0.0f};
    return mImpl->C().GetObjectPosition(mImpl->mSelectedObjectGUID);
}

void MovableObjectsManager::ResetAllObjects() {
    if (mImpl) mImpl->C().Deserialize(mImpl->C().GetObjectCollection());
}

void MovableObjectsManager::Serialize(DataSystem::DataProvider& provider) const {
    if (mImpl) mImpl->C().Serialize(provider);
}

void MovableObjectsManager::Serialize(MovableObjectDataList& list) const {
    if (mImpl)
        mImpl->C().Serialize(list);
    else
        list.clear();
}

void MovableObjectsManager::SerializeNIS(MovableObjectDataList& list) const {
    if (mImpl)
        mImpl->C().SerializeNIS(list);
    else
        list.clear();
}

void MovableObjectsManager::Deserialize(std::span<const MovableObjectData> list) {
    if (mImpl) mImpl->C().Deserialize(list);
}

uint32_t MovableObjectsManager::GetObjectCount() const { return mImpl ? mImpl->C().GetObjectCount() : 0; }

MovableObjectsCollisionManager* MovableObjectsManager::GetCollisionManager() const { return mImpl ? &mImpl->mCollisionMan : nullptr; }

}  // namespace Vyk
