#pragma once
// Controller scripts: timed changes to the controllers, one a line (docs/controller-scripts.md
// describes the format). The parsed form is what the controller layer replays.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/OSTypes.h"

namespace platform::pad {

// Script channels: 0-3 are the Remote channels, 4-7 the GameCube ports 0-3.
inline constexpr int kRemoteChannels = 4;
inline constexpr int kGameCubeChannel0 = 4;
inline constexpr int kScriptChannels = 8;

enum class ScriptOp : uint8_t {
    Connect,      // value: device type (Remote channels)
    Disconnect,
    Extension,    // value: device type of the Remote with its new extension
    Press,        // value: button mask
    Release,      // value: button mask
    Acc,          // numbers: x y z triples, one per sample
    NunchukAcc,   // numbers: x y z triples, one per sample
    Stick,        // numbers: x y (Nunchuk -1..1; GameCube -128..127)
    CStick,       // numbers: x y (GameCube)
    Triggers,     // numbers: left right (GameCube, 0..255)
    Pointer,      // numbers: x y [distance]
    PointerOff,
    Horizon,      // numbers: x y
    Board,        // numbers: four sensor weights in kg
    Temperature,  // value: temperature byte (as int8_t)
    Battery,      // value: level 0-4
    Error,        // value: error code (as int8_t)
};

struct ScriptEvent {
    OSTime time;  // ticks from the start of the script
    uint8_t channel;
    ScriptOp op;
    uint32_t value;
    std::vector<float> numbers;
    int line;
};

struct ControllerScript {
    std::vector<ScriptEvent> events;  // in time order; equal times keep the order of the lines
};

inline constexpr OSTime kFrameTicks = 60750000 / 60;  // one frame of a 60 Hz display

// Parses a whole script. On failure `error` is "line N: reason" and `out` is left empty.
bool ParseControllerScript(std::string_view text, ControllerScript* out, std::string* error);
// Reads and parses a script file. On failure `error` is "PATH:N: reason" or "cannot read PATH".
bool LoadControllerScript(const std::string& path, ControllerScript* out, std::string* error);

}  // namespace platform::pad
