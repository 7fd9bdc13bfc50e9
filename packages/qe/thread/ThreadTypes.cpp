#include "thread/ThreadTypes.h"

#include <algorithm>

#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"

namespace Qe::Thread {

AssertionFailureFunction gpAssertionFailureFunction = nullptr;
void* gpAssertionFailureContext = nullptr;

namespace {

// Time-base ticks per millisecond, from the bus clock the OS globals hold.
OSTime TicksPerMillisecond() {
    OSTime ticks = OSTime(OSGetBusClock() / 4) / 1000;
    return ticks > 0 ? ticks : 1;
}

}  // namespace

ThreadId GetThreadId() { return OSGetCurrentThread(); }

ThreadTime GetThreadTime() { return ThreadTime(OSGetTime() / TicksPerMillisecond()); }

void ThreadSleep(ThreadTime milliseconds) {
    if (milliseconds == 0) {
        OSYieldThread();
        return;
    }
    // Far beyond any real wait; keeps the tick count from overflowing.
    constexpr ThreadTime kLongest = ThreadTime(1) << 40;
    OSSleepTicks(OSTime(std::min(milliseconds, kLongest)) * TicksPerMillisecond());
}

int32_t ToOSPriority(int32_t priority) {
    int64_t os = int64_t(16) - priority;
    return int32_t(std::clamp<int64_t>(os, OS_PRIORITY_MAX, OS_PRIORITY_MIN));
}

bool SetThreadPriority(int32_t priority) { return OSSetThreadPriority(OSGetCurrentThread(), ToOSPriority(priority)); }

void SetAssertionFailureFunction(AssertionFailureFunction function, void* context) {
    gpAssertionFailureFunction = function;
    gpAssertionFailureContext = context;
}

}  // namespace Qe::Thread
