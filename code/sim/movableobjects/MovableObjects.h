#pragma once
// The world's movable objects (MovableObjectsManager) and the input that moves them in
// movable-object mode. The input comes with the movable-object mode's work; until then its
// manager is updated every step, each call named on the call trace. Main thread.

#include "code/sim/movableobjects/MovableObjectsManager.h"

namespace Vyk::HUD {
class HUDManager2;
}

namespace Vyk {

class MovableObjectsInputManager {
public:
    explicit MovableObjectsInputManager(HUD::HUDManager2* hud);
    void Init(MovableObjectsManager* objects);
    void Update();
    MovableObjectsManager* GetObjects() const { return mObjects; }

private:
    HUD::HUDManager2* mHUD;
    MovableObjectsManager* mObjects = nullptr;
};

}  // namespace Vyk
