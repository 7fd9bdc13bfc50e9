#include "code/sim/movableobjects/MovableObjects.h"

#include "scaffold/CallTrace.h"

namespace Vyk {

void MovableObjectsManager::Init(Physics::Jungle*, WorldPainter::LayerMan*) { CallTrace("MovableObjectsManager::Init"); }

void MovableObjectsManager::Purge() {
    CallTrace("MovableObjectsManager::Purge");
    mObjects.Clear();
}

void MovableObjectsManager::AddObject(const didarez::tDMO* object) {
    CallTrace("MovableObjectsManager::AddObject");
    if (object) mObjects.Add(object);
}

void MovableObjectsManager::RemoveObject(const didarez::tDMO* object) {
    CallTrace("MovableObjectsManager::RemoveObject");
    mObjects.RemoveOne(object);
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
