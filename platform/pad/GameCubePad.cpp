// The GameCube controller ports: read on demand, each read seeing the script as it stands then.

#include "platform/os/OSTime.h"
#include "platform/pad/ControllerState.h"
#include "platform/pad/PAD.h"

using namespace platform::pad;
using namespace platform::pad::detail;

namespace {

void ApplyPadEventLocked(GameCube& g, const ScriptEvent& e) {
    switch (e.op) {
    case ScriptOp::Connect: g.connected = true; break;
    case ScriptOp::Disconnect: g.connected = false; break;
    case ScriptOp::Press: g.button = uint16_t(g.button | e.value); break;
    case ScriptOp::Release: g.button = uint16_t(g.button & ~e.value); break;
    case ScriptOp::Stick:
        g.stickX = int8_t(e.numbers[0]);
        g.stickY = int8_t(e.numbers[1]);
        break;
    case ScriptOp::CStick:
        g.substickX = int8_t(e.numbers[0]);
        g.substickY = int8_t(e.numbers[1]);
        break;
    case ScriptOp::Triggers:
        g.triggerLeft = uint8_t(e.numbers[0]);
        g.triggerRight = uint8_t(e.numbers[1]);
        break;
    case ScriptOp::Error: g.error = int8_t(int32_t(e.value)); break;
    default: break;  // Remote-only commands never reach a GameCube port
    }
}

}  // namespace

bool PADInit() {
    State& s = S();
    std::lock_guard<std::mutex> lk(s.mutex);
    if (!s.haveStart) {
        s.start = OSGetTime();
        s.haveStart = true;
    }
    s.padInitialised = true;
    return true;
}

uint32_t PADRead(PADStatus* status) {
    if (!status) return 0;
    State& s = S();
    std::lock_guard<std::mutex> lk(s.mutex);
    OSTime sinceStart = OSGetTime() - s.start;
    uint32_t motors = 0;
    for (int32_t port = 0; port < PAD_MAX_CONTROLLERS; ++port) {
        GameCube& g = s.pads[size_t(port)];
        if (s.haveStart)
            ApplyDueLocked(s, kGameCubeChannel0 + port, sinceStart,
                           [&](const ScriptEvent& e) { ApplyPadEventLocked(g, e); });
        PADStatus& out = status[port];
        out = PADStatus{};
        if (!s.padInitialised) out.err = PAD_ERR_NOT_READY;
        else if (!g.connected) out.err = PAD_ERR_NO_CONTROLLER;
        else if (g.error != PAD_ERR_NONE) out.err = g.error;
        else {
            out.button = g.button;
            out.stickX = g.stickX;
            out.stickY = g.stickY;
            out.substickX = g.substickX;
            out.substickY = g.substickY;
            out.triggerLeft = g.triggerLeft;
            out.triggerRight = g.triggerRight;
            out.analogA = (g.button & PAD_BUTTON_A) ? 255 : 0;
            out.analogB = (g.button & PAD_BUTTON_B) ? 255 : 0;
        }
        if (s.padInitialised && g.connected) motors |= PADMotorBit(port);
    }
    return motors;
}

void PADControlMotor(int32_t port, uint32_t command) {
    if (port < 0 || port >= PAD_MAX_CONTROLLERS) return;
    State& s = S();
    std::lock_guard<std::mutex> lk(s.mutex);
    RecordLocked(s, CommandKind::GameCubeMotor, port, command);
}
