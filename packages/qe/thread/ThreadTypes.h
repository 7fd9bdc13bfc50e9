#pragma once
// What every part of the thread library shares: thread ids, the millisecond thread clock with its
// deadline constants, and the calls a thread makes about itself.

#include <cstdint>

struct OSThread;

namespace Qe::Thread {

// A thread's operating-system handle: its control block. Null means no thread.
using ThreadId = OSThread*;
inline constexpr ThreadId kThreadIdInvalid = nullptr;

// Milliseconds on the thread clock. Every wait takes an absolute deadline on this clock.
using ThreadTime = uint64_t;
inline constexpr ThreadTime kTimeoutNone = ~ThreadTime(0);  // wait for ever
inline constexpr ThreadTime kTimeoutImmediate = 0;         // try once, never block

// Results shared by the waits.
inline constexpr int32_t kResultError = -1;
inline constexpr int32_t kResultTimeout = -2;

// Wrapper priorities: larger is more urgent, 0 is normal.
inline constexpr int32_t kThreadPriorityDefault = 0;

ThreadId GetThreadId();                          // the calling thread's handle
ThreadTime GetThreadTime();                      // the thread clock now
void ThreadSleep(ThreadTime milliseconds);       // 0 yields the processor
bool SetThreadPriority(int32_t priority);        // for the calling thread; false when refused
int32_t ToOSPriority(int32_t priority);          // clamp(16 - priority, 0, 31): OS 0 runs first

// The application installs a handler for the library's assertion failures at boot.
using AssertionFailureFunction = bool (*)(const char* expression, void* context);
void SetAssertionFailureFunction(AssertionFailureFunction function, void* context);
extern AssertionFailureFunction gpAssertionFailureFunction;
extern void* gpAssertionFailureContext;

}  // namespace Qe::Thread
