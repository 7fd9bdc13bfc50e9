#pragma once
// Hooks through which the engine's debug output could be redirected. This build keeps engine
// debug output where it is, so setting a hook has no effect.

namespace zt::core::debug {

using DebugMessageFunction = void (*)(const char* message);
using DebugMessageChannelFunction = void (*)(int channel, const char* message);
using DebugPrintAssertFunction = void (*)(const char* expression, const char* file, int line, const char* message);

inline void SetDebugMessageFunction(DebugMessageFunction) {}
inline void SetDebugMessageChannelFunction(DebugMessageChannelFunction) {}
inline void SetDebugPrintAssertFunction(DebugPrintAssertFunction) {}

}  // namespace zt::core::debug
