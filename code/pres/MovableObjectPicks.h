#pragma once
// What the movable-object editor of the simulation shows the presentation each frame: the objects
// its placement mode picked and its teleport target. Kept apart so that the presentation's
// drawing does not see the simulation's own movable-object records.

#include <cstdint>

namespace Vyk {

struct MovableObjectPicks {
    bool placement = false;         // the placement mode is on: the picks below count
    uint64_t selected = 0, rollOver = 0;
    bool teleport = false, validTeleport = false;
    float teleportPosition[3] = {};
};

MovableObjectPicks GetMovableObjectPicks();  // all clear without a simulation

}  // namespace Vyk
