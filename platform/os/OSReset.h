#pragma once
// Reset and power buttons, restart and shutdown.

#include <cstdint>

using OSResetCallback = void (*)();
using OSPowerCallback = void (*)();

OSResetCallback OSSetResetCallback(OSResetCallback callback);  // returns the previous one
OSPowerCallback OSSetPowerCallback(OSPowerCallback callback);

[[noreturn]] void OSRestart(uint32_t resetCode);
[[noreturn]] void OSReturnToMenu();
[[noreturn]] void OSShutdownSystem();
