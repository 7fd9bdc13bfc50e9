#pragma once
// What voices cost, and culling the cheapest-to-lose voices when the next pass would exceed the
// allowed share of the processor. Costs are time-base ticks; one tick is 12 processor cycles.

#include <cstdint>

namespace zt::audio::core {

class System;
class Voice;

inline constexpr float kCpuCyclesPerTick = 12.0f;

struct CpuCycleAverager {
    float mAverage = 0.0f;
    float mHistory[2] = {0.0f, 0.0f};
    int32_t mSlotSwitcher = 0;

    void OverRide(float cycles);  // average and history = cycles / 12
    void Average(uint32_t ticks); // three-pass average
};

struct CpuCycleCounter {
    uint32_t mCpuCycles = 0;
    uint32_t mCpuCycleStart = 0;
    uint8_t mStarted = 0;

    void Start();          // notes the cost counter
    void Stop();           // adds the ticks since Start
};

class CpuLoadBalancer {
public:
    void Init(System* system);  // also sets the system's processor frequency
    void Reset();
    void Balance();             // just before each mix
    static Voice* FindLowestPriorityVoice(System* system);

    System* mpSystem = nullptr;
    CpuCycleCounter mOverheadCounter;
    CpuCycleAverager mOverheadAverager;
};

}  // namespace zt::audio::core
