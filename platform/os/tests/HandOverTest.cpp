// A worker's result that the main thread polls for is there from a point that does not depend on
// how the host ran the two: never to a look made while the main thread ran on after its request,
// always after a main-thread wait that found every thread waiting. Each case makes the worker
// finish before the main thread looks (the main thread spins on the host until it has), which is
// the order a fast host gives: a result handed over on the host's order would show at once.

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <string>

#include "platform/os/Host.h"
#include "platform/os/OS.h"

namespace {

using platform::os::ClockMode;

// A platform thread that, for every post of `go`, makes a result stamped as it is made.
struct Worker {
    OSThread thread{};
    OSSemaphore go{};
    OSMutex held{};
    bool holdWhileMaking = false;  // makes the result holding `held`, let go only afterwards
    bool sleepFirst = false;       // sleeps a console millisecond on its own before making it
    std::atomic<uint64_t> stamp{0};
    std::atomic<int> made{0};
    std::atomic<bool> stop{false};

    static void* Entry(void* p) {
        auto* self = static_cast<Worker*>(p);
        for (;;) {
            OSWaitSemaphore(&self->go);
            if (self->stop.load()) return nullptr;
            if (self->sleepFirst) OSSleepTicks(OSMillisecondsToTicks(1));
            if (self->holdWhileMaking) OSLockMutex(&self->held);
            self->stamp = platform::os::HandOverStamp();
            self->made.fetch_add(1);
            // Holding the lock until the main thread waits for it: its lock wait overlaps the result.
            // The worker spins on the host meanwhile, so it counts as running throughout.
            if (self->holdWhileMaking) {
                while (std::atomic_ref<OSThread*>(self->held.queue.head).load() == nullptr) {
                }
                OSUnlockMutex(&self->held);
            }
        }
    }
    Worker() {
        OSInitSemaphore(&go, 0);
        OSInitMutex(&held);
        OSCreateThread(&thread, Entry, this, nullptr, 65536, 16, 0);
        OSResumeThread(&thread);
    }
    ~Worker() {
        stop = true;
        OSSignalSemaphore(&go);
        OSJoinThread(&thread, nullptr);
    }
};

struct Case {
    const char* name;
    ClockMode clock;
    bool sleepFirst;       // the worker's result comes from its own timed wait, in a step
    bool holdWhileMaking;  // the main thread's look follows a wait for the worker's lock
    void (*between)();     // what the main thread does between the result and its look
    bool seen;
};

void Nothing() {}
void Yield() { OSYieldThread(); }
void SleepAMillisecond() { OSSleepTicks(OSMillisecondsToTicks(1)); }

class HandOver : public ::testing::TestWithParam<Case> {
protected:
    void TearDown() override { platform::os::SetClockMode(ClockMode::Virtual); }
};

TEST_P(HandOver, AResultIsSeenFromTheSamePointWhicheverThreadTheHostRanFirst) {
    const Case& c = GetParam();
    platform::os::SetClockMode(c.clock);
    Worker worker;
    worker.sleepFirst = c.sleepFirst;
    worker.holdWhileMaking = c.holdWhileMaking;
    OSSignalSemaphore(&worker.go);
    if (c.sleepFirst) {
        // The main thread waits past the worker's deadline: the result is made in that wait's step.
        OSSleepTicks(OSMillisecondsToTicks(2));
        ASSERT_EQ(worker.made.load(), 1);
    } else if (c.holdWhileMaking) {
        while (worker.made.load() == 0) {
        }
        OSLockMutex(&worker.held);
        OSUnlockMutex(&worker.held);
    } else {
        while (worker.made.load() == 0) {
        }
    }
    c.between();
    EXPECT_EQ(platform::os::IsHandedOver(worker.stamp.load()), c.seen) << c.name;
    // Whatever came first, a yield of the main thread lets every result made before it in.
    OSYieldThread();
    EXPECT_TRUE(platform::os::IsHandedOver(worker.stamp.load())) << c.name << ", after a yield";
}

const Case kCases[] = {
    {"looked at before any wait", ClockMode::Virtual, false, false, Nothing, false},
    {"looked at after waiting for the worker's lock", ClockMode::Virtual, false, true, Nothing, false},
    {"looked at after a yield", ClockMode::Virtual, false, false, Yield, true},
    {"looked at after a sleep", ClockMode::Virtual, false, false, SleepAMillisecond, true},
    {"made in a step of the main thread's sleep", ClockMode::Virtual, true, false, Nothing, true},
    {"the real clock, looked at before any wait", ClockMode::Real, false, false, Nothing, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, HandOver, ::testing::ValuesIn(kCases), [](const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

}  // namespace
