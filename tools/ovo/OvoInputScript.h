#pragma once
// Input scripts for `ovo play --input FILE`: what the host feeds the runtime before given frames.
// One command a line, `#` starts a comment:
//
//     at FRAME move X Y [pointer P]         pointer P (0-3) at stage X Y
//     at FRAME press|release [pointer P]    pointer P's button
//     at FRAME wheel up|down AMOUNT [pointer P]
//     at FRAME key CODE down|up [controller C]   a key or pad button (controller 0 the keyboard)
//
// Frames count from 1 and may come in any order; commands of one frame keep their order.

#include <cstdint>
#include <string>
#include <vector>

namespace corvalo::tools::ovo {

struct InputCommand {
    int frame = 0;
    bool position = false;  // a pointer position (x, y) rather than a button word
    int32_t x = 0, y = 0;
    uint32_t type = 0, state = 0, controller = 0;
};

struct InputScript {
    std::vector<InputCommand> commands;
};

// False with a "line N: ..." reason for anything it does not understand.
bool ParseInputScript(const std::string& text, InputScript& out, std::string& error);
// Queues the commands of one frame through the host entry points.
void ApplyInputScript(const InputScript& script, int frame);

}  // namespace corvalo::tools::ovo
