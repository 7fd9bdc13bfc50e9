#pragma once
// The console's time base and calendar time.

#include "platform/os/OSTypes.h"

inline constexpr uint32_t kOSBusClock = 243000000;           // Hz
inline constexpr uint32_t kOSCoreClock = 729000000;          // Hz
inline constexpr uint32_t kOSTimerClock = kOSBusClock / 4;   // time-base ticks per second

uint32_t OSGetBusClock();  // read from the low-memory global, as the game does
uint32_t OSGetCoreClock();

OSTime OSGetTime();  // every read also moves a virtual clock on by a small fixed step
OSTick OSGetTick();
// Host addition: time-base ticks of the host's steady clock, for measuring costs. Unlike
// OSGetTime it never moves a virtual clock or runs alarms, so code may time itself freely.
OSTick OSGetCostTick();

constexpr OSTime OSSecondsToTicks(int64_t s) { return s * kOSTimerClock; }
constexpr OSTime OSMillisecondsToTicks(int64_t ms) { return ms * (kOSTimerClock / 1000); }
constexpr OSTime OSMicrosecondsToTicks(int64_t us) { return us * (kOSTimerClock / 125000) / 8; }
constexpr OSTime OSNanosecondsToTicks(int64_t ns) { return OSTime(__int128(ns) * (kOSTimerClock / 125000) / 8000); }
constexpr int64_t OSTicksToSeconds(OSTime t) { return t / kOSTimerClock; }
constexpr int64_t OSTicksToMilliseconds(OSTime t) { return t / (kOSTimerClock / 1000); }
constexpr int64_t OSTicksToMicroseconds(OSTime t) { return t * 8 / (kOSTimerClock / 125000); }
constexpr int64_t OSTicksToNanoseconds(OSTime t) { return int64_t(__int128(t) * 8000 / (kOSTimerClock / 125000)); }

struct OSCalendarTime {
    int32_t sec;   // 0-59
    int32_t min;   // 0-59
    int32_t hour;  // 0-23
    int32_t mday;  // 1-31
    int32_t mon;   // 0-11
    int32_t year;  // full year
    int32_t wday;  // 0-6, Sunday 0
    int32_t yday;  // 0-365
    int32_t msec;  // 0-999
    int32_t usec;  // 0-999
};

void OSTicksToCalendarTime(OSTime ticks, OSCalendarTime* td);
OSTime OSCalendarTimeToTicks(const OSCalendarTime* td);
