#pragma once
// The discrete input events the input layer reports to the skaters' input listeners, and their
// names as data files spell them.

#include <cstdint>

#include <cstring>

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

// The name of each event, in event order.
inline constexpr const char* kInputEventNames[kInputEvent_Num] = {
    "DebugPrev", "DebugNext", "DebugPause", "DebugReplaceSkateboard", "DebugResetWorld",
};

}  // namespace Vyk::Input

template <typename E> struct EnumTraits;

template <> struct EnumTraits<Vyk::Input::eInputEvent> {
    // The event of that name, in exactly that case; kInputEvent_Num for a null or unknown name.
    static Vyk::Input::eInputEvent FromString(const char* text) {
        if (!text) return Vyk::Input::kInputEvent_Num;
        for (int32_t e = 0; e < Vyk::Input::kInputEvent_Num; ++e) {
            if (std::strcmp(Vyk::Input::kInputEventNames[e], text) == 0) return static_cast<Vyk::Input::eInputEvent>(e);
        }
        return Vyk::Input::kInputEvent_Num;
    }
};
