#pragma once
// What the sim world hands the skaters' skeleton bodies: the command manager through which their
// contact lists would arrive (receiver player id + 40) and the physics inventory.

namespace Vyk {
class CommandManager;
class Inventory;
}

namespace Vyk::Physics {

struct SkeletonBody {
    static inline CommandManager* sCommandManager = nullptr;
    static inline Inventory* sInventory = nullptr;
};

}  // namespace Vyk::Physics
