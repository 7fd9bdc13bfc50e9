#pragma once
// Interrupts disabled for a scope: the engine's sections shared with the audio frame callback.

#include "platform/os/OSInterrupts.h"

namespace zt::audio::core {

class InterruptsOff {
public:
    InterruptsOff() : mLevel(OSDisableInterrupts()) {}
    ~InterruptsOff() { OSRestoreInterrupts(mLevel); }
    InterruptsOff(const InterruptsOff&) = delete;
    InterruptsOff& operator=(const InterruptsOff&) = delete;

private:
    bool mLevel;
};

}  // namespace zt::audio::core
