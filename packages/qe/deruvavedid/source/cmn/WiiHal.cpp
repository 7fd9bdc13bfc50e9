#include "zt/audio/core/WiiHal.h"

#include "zt/audio/core/System.h"

namespace zt::audio::core {

WiiHal* WiiHal::spInstance = nullptr;

WiiHal* WiiHal::CreateInstance(System* system) {
    WiiHal* hal;
    system->New2(&hal, "zt::audio::core::WiiHal", 0, 16, nullptr, 1);
    if (!hal) return nullptr;
    hal->mpSystem = system;
    spInstance = hal;
    return hal;
}

void WiiHal::Release() {
    System* system = mpSystem;
    mHwTimerManager.Release();
    this->~WiiHal();
    system->Free(this);
    spInstance = nullptr;
}

}  // namespace zt::audio::core
