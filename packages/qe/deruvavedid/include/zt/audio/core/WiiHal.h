#pragma once
// The hardware layer over the console's voice mixer. It holds the hardware timers; the output and
// hardware-player plug-ins drive it.

#include "zt/audio/core/Timer.h"

namespace zt::audio::core {

class System;

class WiiHal {
public:
    static WiiHal* CreateInstance(System* system);  // null on failure
    void Release();
    static WiiHal* GetInstance() { return spInstance; }

    System* mpSystem = nullptr;
    HwTimerManager mHwTimerManager;

private:
    static WiiHal* spInstance;
};

}  // namespace zt::audio::core
