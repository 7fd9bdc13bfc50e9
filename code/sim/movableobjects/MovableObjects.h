#pragma once
// The world's movable objects and the input that moves them in movable-object mode. The objects
// come with the movable-object work; until then the manager keeps the records it is given and the
// input manager is updated every step, each call named on the call trace. Main thread.

#include <cstdint>

#include "scaffold/BoundedList.h"

namespace didarez {
struct tDMO;
}
namespace WorldPainter {
class LayerMan;
}
namespace Vyk::HUD {
class HUDManager2;
}
namespace Vyk::Physics {
class Jungle;
}

namespace Vyk {

class MovableObjectsManager {
public:
    static constexpr uint32_t kMaxObjects = 128;

    void Init(Physics::Jungle* world, WorldPainter::LayerMan* layers);
    void Purge();
    void AddObject(const didarez::tDMO* object);  // refused (reported once) when full
    void RemoveObject(const didarez::tDMO* object);
    void DebugDraw() {}
    uint32_t GetObjectCount() const { return mObjects.Count(); }

private:
    BoundedList<const didarez::tDMO*, kMaxObjects> mObjects{"MovableObjectsManager"};
};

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
