#pragma once
// The discrete input events the input layer reports to the skaters' input listeners.

#include <cstdint>

namespace Vyk::Input {

enum eInputEvent : int32_t {
    kInputEvent_DebugPrev = 0,
    kInputEvent_DebugNext = 1,
    kInputEvent_DebugPause = 2,
    kInputEvent_DebugReplaceSkateboard = 3,
    kInputEvent_DebugResetWorld = 4,
    kInputEvent_Num = 5,
};
static_assert(sizeof(eInputEvent) == 4);

}  // namespace Vyk::Input
