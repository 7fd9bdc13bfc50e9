#pragma once
// What the sim world hands the skateboard bodies: the command manager through which their contact
// lists would arrive (receiver player id + 50).

namespace Vyk {
class CommandManager;
}

namespace Vyk::Physics {

struct SkateboardBody {
    static inline CommandManager* sCommandManager = nullptr;
};

}  // namespace Vyk::Physics
