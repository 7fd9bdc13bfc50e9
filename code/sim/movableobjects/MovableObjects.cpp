#include "code/sim/movableobjects/MovableObjects.h"

#include "platform/os/OSReport.h"
#include "scaffold/CallTrace.h"

namespace Vyk {

void MovableObjectsManager::Init(Physics::Jungle*, WorldPainter::LayerMan*) { CallTrace("MovableObjectsManager::Init"); }

void MovableObjectsManager::Purge() {
    CallTrace("MovableObjectsManager::Purge");
    mCount = 0;
}

void MovableObjectsManager::AddObject(const didarez::tDMO* object) {
    CallTrace("MovableObjectsManager::AddObject");
    if (!object) return;
    if (mCount == kMaxObjects) {
        if (!mReportedFull) OSReport("MovableObjectsManager: more than %u objects; the rest are left out\n", kMaxObjects);
        mReportedFull = true;
        return;
    }
    mObjects[mCount++] = object;
}

void MovableObjectsManager::RemoveObject(const didarez::tDMO* object) {
    CallTrace("MovableObjectsManager::RemoveObject");
    for (uint32_t i = 0; i < mCount; ++i) {
        if (mObjects[i] != object) continue;
        mObjects[i] = mObjects[--mCount];
        return;
    }
}

MovableObjectsInputManager::MovableObjectsInputManager(HUD::HUDManager2* hud) : mHUD(hud) {
    CallTrace("MovableObjectsInputManager::MovableObjectsInputManager");
}

void MovableObjectsInputManager::Init(MovableObjectsManager* objects) {
    CallTrace("MovableObjectsInputManager::Init");
    mObjects = objects;
}

void MovableObjectsInputManager::Update() { CallTrace("MovableObjectsInputManager::Update"); }

}  // namespace Vyk
