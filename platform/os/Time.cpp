#include <atomic>
#include <cstdio>

#include "platform/os/Kernel.h"
#include "platform/os/OSTime.h"

using namespace platform::os::detail;

namespace {

constexpr uint32_t kBusClockAddress = 0xF8;   // low-memory globals, as on the console
constexpr uint32_t kCoreClockAddress = 0xFC;

uint32_t ReadLowMemoryWord(uint32_t address, uint32_t fallback) {
    const uint8_t* base = platform::os::MemoryBase();
    if (!base) return fallback;
    const uint8_t* p = base + address;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian), and back.
constexpr int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t* y, int64_t* m, int64_t* d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = yoe + era * 400 + (*m <= 2);
}

constexpr int64_t kEpochDays = DaysFromCivil(2000, 1, 1);  // the time base counts from here

}  // namespace

uint32_t OSGetBusClock() { return ReadLowMemoryWord(kBusClockAddress, kOSBusClock); }
uint32_t OSGetCoreClock() { return ReadLowMemoryWord(kCoreClockAddress, kOSCoreClock); }

OSTime OSGetTime() {
    Kernel& k = K();
    if (k.mode.load(std::memory_order_relaxed) == platform::os::ClockMode::Real) {
        std::lock_guard<std::mutex> lk(k.lock);
        return NowLocked();
    }
    // The console time as it stands: reading it moves nothing and runs nothing, so what a thread
    // reads depends only on the events before it, never on how many reads the host got through.
    HostThread* self = Current();
    if (++self->readsSinceWait >= kPollReads && self != k.irqThread) {
        static std::atomic<bool> said{false};
        if (!said.exchange(true))
            std::fprintf(stderr, "platform/os: a thread read the time base %u times without waiting; "
                                 "its reads yield from now until it waits\n", kPollReads);
        YieldCurrent(true);
        // The yield is a wait of its own making: the thread still polls, so its next read yields too.
        self->readsSinceWait = kPollReads;
    }
    return k.virtualNow.load();
}

OSTick OSGetTick() { return OSTick(OSGetTime()); }

namespace platform::os {

uint64_t HandOverStamp() {
    Kernel& k = K();
    if (k.mode.load(std::memory_order_relaxed) == ClockMode::Real) return 0;
    std::lock_guard<std::mutex> lk(k.lock);
    // The maker is running, so the next point of the main thread's waits comes after the result,
    // however the host ran the two: no point passes while any platform thread runs.
    return k.syncPoints + 1;
}

bool IsHandedOver(uint64_t stamp) {
    Kernel& k = K();
    if (k.mode.load(std::memory_order_relaxed) == ClockMode::Real) return true;
    std::lock_guard<std::mutex> lk(k.lock);
    return k.syncPoints >= stamp;
}

}  // namespace platform::os

OSTick OSGetCostTick() {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
    return OSTick(OSNanosecondsToTicks(ns));
}

void OSTicksToCalendarTime(OSTime ticks, OSCalendarTime* td) {
    int64_t ms = OSTicksToMilliseconds(ticks);
    int64_t usTotal = OSTicksToMicroseconds(ticks);
    int64_t secs = ms / 1000;
    int64_t msec = ms % 1000;
    if (msec < 0) {
        msec += 1000;
        --secs;
    }
    int64_t usec = usTotal % 1000;
    if (usec < 0) usec += 1000;
    int64_t days = secs / 86400;
    int64_t rem = secs % 86400;
    if (rem < 0) {
        rem += 86400;
        --days;
    }
    int64_t y, m, d;
    CivilFromDays(days + kEpochDays, &y, &m, &d);
    td->year = int32_t(y);
    td->mon = int32_t(m - 1);
    td->mday = int32_t(d);
    td->hour = int32_t(rem / 3600);
    td->min = int32_t(rem % 3600 / 60);
    td->sec = int32_t(rem % 60);
    td->msec = int32_t(msec);
    td->usec = int32_t(usec);
    int64_t wday = (days + kEpochDays + 4) % 7;  // 1970-01-01 was a Thursday
    td->wday = int32_t(wday < 0 ? wday + 7 : wday);
    td->yday = int32_t(days + kEpochDays - DaysFromCivil(y, 1, 1));
}

OSTime OSCalendarTimeToTicks(const OSCalendarTime* td) {
    // Months out of range carry into the year, as the console's conversion does.
    int64_t year = td->year + td->mon / 12;
    int64_t mon = td->mon % 12;
    if (mon < 0) {
        mon += 12;
        --year;
    }
    int64_t days = DaysFromCivil(year, mon + 1, 1) + (td->mday - 1) - kEpochDays;
    int64_t secs = days * 86400 + int64_t(td->hour) * 3600 + int64_t(td->min) * 60 + td->sec;
    return OSSecondsToTicks(secs) + OSMillisecondsToTicks(td->msec) + OSMicrosecondsToTicks(td->usec);
}
