#include "code/sim/movableobjects/MovableObjects.h"

#include "scaffold/CallTrace.h"

namespace Vyk {

MovableObjectsInputManager::MovableObjectsInputManager(HUD::HUDManager2* hud) : mHUD(hud) {
    CallTrace("MovableObjectsInputManager::MovableObjectsInputManager");
}

void MovableObjectsInputManager::Init(MovableObjectsManager* objects) {
    CallTrace("MovableObjectsInputManager::Init");
    mObjects = objects;
}

void MovableObjectsInputManager::Update() { CallTrace("MovableObjectsInputManager::Update"); }

}  // namespace Vyk
