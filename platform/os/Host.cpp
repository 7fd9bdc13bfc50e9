#include "platform/os/Host.h"

#include <pthread.h>
#include <sched.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/os/Kernel.h"
#include "platform/os/Memory.h"
#include "platform/os/OSReport.h"
#include "platform/os/OSTime.h"

using namespace platform::os::detail;

namespace platform::os {

namespace {

bool gInitialised = false;

// Where a virtual clock starts: 2026-01-01 00:00:00, so every run sees the same dates.
OSTime VirtualStartTicks() {
    OSCalendarTime td{};
    td.year = 2026;
    td.mday = 1;
    return OSCalendarTimeToTicks(&td);
}

OSTime WallClockTicks() {
    using namespace std::chrono;
    // The time base counts from 2000-01-01, 946684800 s after the Unix epoch.
    auto since1970 = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    return OSNanosecondsToTicks(since1970 - int64_t(946684800) * 1000000000);
}

}  // namespace

uint32_t MemScaleFromEnvironment() {
    const char* text = std::getenv("CORVALO_MEM_SCALE");
    if (!text || !*text) return 4;
    uint32_t value = 0;
    auto [end, ec] = std::from_chars(text, text + std::strlen(text), value);
    if (ec != std::errc() || *end != '\0' || value < 1 || value > kMaxMemScale) return 0;
    return value;
}

bool Init(const Config& config) {
    if (gInitialised) return true;
    // Also links the lanes' check into every program that brings the platform up; it ran before
    // the static constructors and stopped a program on a processor without the build's lanes.
    if (!HostHasBuildLanes()) return false;
    uint32_t scale = config.memScale ? config.memScale : MemScaleFromEnvironment();
    if (scale < 1 || scale > kMaxMemScale) {
        OSReport("platform: memory scale must be a whole number from 1 to %u\n", kMaxMemScale);
        return false;
    }
    if (!MapConsoleMemory(scale)) {
        OSReport("platform: cannot reserve %u MiB of console memory\n", (kMem1ConsoleSize + kMem2ConsoleSize) / 1048576 * scale);
        return false;
    }
    Kernel& k = K();
    HostThread* self = Current();
    {
        std::lock_guard<std::mutex> lk(k.lock);
        k.main = self;
        self->isMain = true;
        k.mainRunningSince = Clock::now();
        k.mode.store(config.clock);
        k.virtualNow.store(VirtualStartTicks());
        k.realBaseTicks = WallClockTicks();
        k.realBaseSteady = Clock::now();
    }
    pthread_t irq;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kOSHostMinStackSize);
    int rc = pthread_create(&irq, &attr, InterruptThreadMain, nullptr);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        OSReport("platform: cannot start the interrupt thread\n");
        return false;
    }
    pthread_detach(irq);
    // The interrupt thread must be listening before anything can fall due.
    for (;;) {
        {
            std::lock_guard<std::mutex> lk(k.lock);
            if (k.irqThread) break;
        }
        std::this_thread::yield();
    }
    gInitialised = true;
    return true;
}

bool IsInitialised() { return gInitialised; }

ClockMode GetClockMode() { return K().mode.load(); }

void SetClockMode(ClockMode mode) {
    Kernel& k = K();
    std::lock_guard<std::mutex> lk(k.lock);
    if (k.mode.load() == mode) return;
    OSTime now = NowLocked();
    if (mode == ClockMode::Real) {
        k.realBaseTicks = now;
        k.realBaseSteady = Clock::now();
    } else {
        k.virtualNow.store(now);
    }
    k.mode.store(mode);
    // Every timed wait recomputes against the new clock.
    for (HostThread* t = k.threads; t; t = t->allNext) {
        t->signals.fetch_add(1);
        t->cv.notify_all();
    }
    UpdateNextEventLocked();
}

std::string_view ClockModeName(ClockMode mode) { return mode == ClockMode::Virtual ? "virtual" : "real"; }

bool ParseClockMode(std::string_view text, ClockMode* mode) {
    if (text == "virtual") *mode = ClockMode::Virtual;
    else if (text == "real") *mode = ClockMode::Real;
    else return false;
    return true;
}

void AdvanceClock(OSTime ticks) {
    Kernel& k = K();
    if (k.mode.load() != ClockMode::Virtual || ticks < 0) return;
    HostThread* self = Current();
    std::unique_lock<std::mutex> lk(k.lock);
    // The caller moves the time itself: what it does next answers no earlier event.
    self->answering = false;
    OSTime target = k.virtualNow.load() + ticks;
    // Threads that an interrupt woke finish their work before time moves on, as in a wait of the
    // main thread (bounded only against a host that never schedules them). That includes work the
    // caller let go on since the last step, by releasing a lock such a thread was waiting for.
    auto settle = [&] {
        const auto wakeLimit = detail::Clock::now() + detail::kWakeLimit;
        while (!k.pending.empty() || (k.alarms && k.alarms->fire <= k.virtualNow.load()) || k.irqBusy ||
               (detail::AwaitingInterruptWakeLocked() && detail::Clock::now() < wakeLimit)) {
            // One interrupt at a time, each once the work of the one before is done.
            if (!k.irqBusy && !(detail::AwaitingInterruptWakeLocked() && detail::Clock::now() < wakeLimit))
                k.deliveryOpen = true;
            KickInterruptsLocked();
            lk.unlock();
            std::this_thread::yield();
            lk.lock();
        }
    };
    // Step from event to event so that each alarm sees the time it was due at.
    for (;;) {
        k.mainRunningSince = detail::Clock::now();
        settle();
        UpdateNextEventLocked();
        OSTime next = std::min(k.nextEvent.load(), target);
        if (next > k.virtualNow.load()) k.virtualNow.store(next);
        ProcessDueLocked();
        settle();
        // A step that finds every other thread waiting hands their results over, as the main
        // thread's own waits do.
        const int selfRunning = self && self->counted && !self->blocked && !self->finished && !self->overdue && !self->beside ? 1 : 0;
        if (k.running - k.overdue - selfRunning <= 0) ++k.syncPoints;
        if (k.virtualNow.load() >= target) break;
    }
    const uint64_t points = k.syncPoints;
    lk.unlock();
    detail::WriteHeldReports(points);
}

void SetBusyLimit(std::chrono::milliseconds limit) {
    Kernel& k = K();
    std::lock_guard<std::mutex> lk(k.lock);
    k.busyLimit = limit;
}

ClockCounts GetClockCounts() {
    Kernel& k = K();
    std::lock_guard<std::mutex> lk(k.lock);
    return {k.clockSteps, k.stepsWaitedOut};
}

bool AnsweredEventTime(OSTime* time) {
    Current();
    std::lock_guard<std::mutex> lk(K().lock);
    const OSTime event = detail::CurrentEventLocked();
    if (event < 0) return false;
    *time = event;
    return true;
}

uint32_t HostSpinMicroseconds() {
    static const uint32_t spin = [] {
        cpu_set_t set;
        const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
        double load = 0;
        if (cores < 4 || (getloadavg(&load, 1) == 1 && load >= cores)) return 0u;
        if (const char* text = std::getenv("CORVALO_SPIN_US"); text && *text) {
            uint32_t value = 0;
            auto [end, ec] = std::from_chars(text, text + std::strlen(text), value);
            if (ec == std::errc() && *end == '\0' && value <= 1000) return value;
        }
        return 30u;
    }();
    return spin;
}

void RaiseInterrupt(void (*fn)(void* ctx), void* ctx) {
    HostThread* self = Current();
    std::lock_guard<std::mutex> lk(K().lock);
    K().pending.push_back({fn, ctx, self->serial, ++self->raised});
    KickInterruptsLocked();
    // Under the virtual clock it waits for the main thread's step, which must look again.
    if (K().main && K().main->blocked) SignalLocked(K().main);
}

}  // namespace platform::os
