#pragma once
// Engine timers (run once per mix pass on the audio thread, before the commands or before the
// mixer) and hardware timers (run from the hardware frame callback every n frames).

#include <cstdint>

#include "zt/audio/core/Collection.h"

namespace zt::audio::core {

enum TimerStage : uint8_t {
    TIMERSTAGE_BEFORECOMMANDS = 0,
    TIMERSTAGE_BEFOREMIXER = 1,
    TIMERSTAGE_MAX = 2,
    TIMERSTAGE_NONE = 3,
};

enum TimerVisibility : uint8_t {
    TIMERVISIBILITY_SHOWN = 0,
    TIMERVISIBILITY_HIDDEN = 1,
};

using TimerCallback = void (*)(void* context, float period);

class TimerManager;
class HwTimerManager;

// Owned by the caller. Destroying a registered handle removes it first, so a walk never reaches
// freed memory.
struct TimerHandle {
    ItemHandle mItemHandle;  // first: the collection links this
    TimerCallback mpCallback = nullptr;
    void* mpContext = nullptr;
    const char* mpName = "Unknown";
    uint32_t mCpuTicks = 0;
    uint8_t mStage = TIMERSTAGE_NONE;
    uint8_t mTimerVisibility = TIMERVISIBILITY_SHOWN;
    TimerManager* mpManager = nullptr;  // set while registered

    TimerHandle() = default;
    TimerHandle(const TimerHandle&) = delete;
    TimerHandle& operator=(const TimerHandle&) = delete;
    ~TimerHandle();
};

class TimerManager {
public:
    int32_t AddTimer(TimerHandle* handle, TimerCallback callback, void* context, const char* name, uint8_t stage,
                     uint8_t visibility = TIMERVISIBILITY_SHOWN);  // 0 or 1 (no node block)
    void RemoveTimer(TimerHandle* handle);  // also from inside a running callback
    void ExecuteTimers(uint8_t stage);      // newest registration first
    void Defragment();
    void Release();

    Collection mTimerCollection[TIMERSTAGE_MAX];
    float mTimerPeriod = -1.0f;  // seconds; 256 / rate once the output runs
    TimerHandle* mpTimerIterator = nullptr;
    uint8_t mDeferredRemovalStage = TIMERSTAGE_NONE;
    ItemNode* mpDeferredRemovalNode = nullptr;
};

struct HwTimerHandle {
    ItemHandle mItemHandle;  // first
    TimerCallback mpCallback = nullptr;
    void* mpContext = nullptr;
    const char* mpName = "Unknown";
    uint32_t mCpuTicks = 0;
    uint32_t mCounter = 1;  // frames left
    uint32_t mPeriods = 1;  // frames between calls
    HwTimerManager* mpManager = nullptr;

    HwTimerHandle() = default;
    HwTimerHandle(const HwTimerHandle&) = delete;
    HwTimerHandle& operator=(const HwTimerHandle&) = delete;
    ~HwTimerHandle();
};

class HwTimerManager {
public:
    // Both take the interrupt lock: the frame callback walks the collection holding it.
    int32_t AddTimer(HwTimerHandle* handle, TimerCallback callback, void* context, const char* name, uint32_t periods);
    void RemoveTimer(HwTimerHandle* handle);
    void ExecuteTimers();  // once per hardware frame, with interrupts disabled
    void Release();

    Collection mTimerCollection;  // interrupt lock
    float mTimerPeriod = 0.0f;
    HwTimerHandle* mpTimerIterator = nullptr;
    ItemNode* mpDeferredRemovalNode = nullptr;

private:
    int32_t AddTimerLocked(HwTimerHandle* handle, TimerCallback callback, void* context, const char* name,
                           uint32_t periods);
    void RemoveTimerLocked(HwTimerHandle* handle);
};

}  // namespace zt::audio::core
