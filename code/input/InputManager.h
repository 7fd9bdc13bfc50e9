#pragma once
// The input manager, as far as the boot uses it: it owns the controller channels' connection
// state and the device filter. Polling here only probes the channels; it takes no reports from
// the Remote library, so that the boot screen's own reads still see every press. Caching input
// for the simulation and the presentation comes with the controller subsystem.

#include <cstdint>

#include "dizov/SingletonHolder.h"

namespace Vyk::Input {

class InputManager {
public:
    static constexpr int32_t kNumChannels = 4;

    void Init();
    void LockControllerAndDeviceFilter(uint32_t controller, uint32_t device, uint32_t mask);
    void PollHardwareForInput();  // probes every channel

    bool IsInitialised() const { return mInitialised; }
    uint32_t GetFilterMask() const { return mFilterMask; }
    bool IsConnected(int32_t channel) const { return channel >= 0 && channel < kNumChannels && mConnected[channel]; }
    uint32_t GetDeviceType(int32_t channel) const { return channel >= 0 && channel < kNumChannels ? mDeviceType[channel] : 253; }
    uint32_t GetPollCount() const { return mPolls; }

private:
    bool mInitialised = false;
    uint32_t mFilterController = 0, mFilterDevice = 0, mFilterMask = 0;
    bool mConnected[kNumChannels] = {};
    uint32_t mDeviceType[kNumChannels] = {253, 253, 253, 253};
    uint32_t mPolls = 0;
};

}  // namespace Vyk::Input

template <> const char* dizov::SingletonHolder<Vyk::Input::InputManager>::sName;
