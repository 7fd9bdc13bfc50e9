#include "code/pres/MovableObjectPicks.h"

#include "code/sim/Simulation.h"
#include "code/sim/movableobjects/MovableObjects.h"
#include "code/sim/movableobjects/MovableObjectsManager.h"

namespace Vyk {

MovableObjectPicks GetMovableObjectPicks() {
    MovableObjectPicks picks;
    const Simulation* sim = dizov::SingletonHolder<Simulation>::Get();
    const MovableObjectsInputManager* input = sim ? sim->GetMovableObjectsInputManager() : nullptr;
    const MovableObjectsManager* objects = input ? input->GetObjects() : nullptr;
    if (!objects) return picks;
    picks.placement = input->IsActive();
    if (picks.placement) {
        picks.selected = objects->GetSelectedObject();
        picks.rollOver = objects->GetRollOverObject();
    }
    picks.teleport = objects->IsInTeleportMode();
    if (picks.teleport) {
        picks.validTeleport = objects->IsTeleportPositionValid();
        const MovableObjectsManager::Vector3 p = objects->GetTeleportPosition();
        picks.teleportPosition[0] = p.x, picks.teleportPosition[1] = p.y, picks.teleportPosition[2] = p.z;
    }
    return picks;
}

}  // namespace Vyk
