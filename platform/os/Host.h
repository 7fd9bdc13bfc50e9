#pragma once
// The host side of the operating-system layer: bringing the platform up, the clock mode, the
// console memory block and the hooks that tests and the executable use. Console code never
// needs this header.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/os/OSTypes.h"

struct OSThread;

namespace platform::os {

enum class ClockMode { Virtual, Real };

struct Config {
    ClockMode clock = ClockMode::Virtual;
    uint32_t memScale = 0;  // 0: from CORVALO_MEM_SCALE, else 4
};

// Console memory of scale 1: the console's MEM1 and MEM2.
inline constexpr uint32_t kMem1ConsoleSize = 24u * 1024 * 1024;
inline constexpr uint32_t kMem2ConsoleSize = 64u * 1024 * 1024;
inline constexpr uint32_t kLowMemorySize = 0x10000;  // OS globals; console address 0 is never handed out
inline constexpr uint32_t kMaxMemScale = 32;          // keeps every console address within 32 bits

// Brings the platform up once: the memory block, the clock, the interrupt thread. The calling
// thread becomes the main thread, the one whose waits move a virtual clock on. Returns false
// (and reports why) when the memory block cannot be had; calling it again does nothing.
bool Init(const Config& config = {});
bool IsInitialised();
// The scale CORVALO_MEM_SCALE asks for: 4 when unset, 0 when it is not a number in 1..kMaxMemScale.
uint32_t MemScaleFromEnvironment();

// Whether this processor has the vector lanes the program was built with (CORVALO_LANES); on one
// without them a program that links the platform stops with a message before main.
bool HostHasBuildLanes();

ClockMode GetClockMode();
// Changes the clock mode; the time base goes on from where it was.
void SetClockMode(ClockMode mode);
std::string_view ClockModeName(ClockMode mode);
bool ParseClockMode(std::string_view text, ClockMode* mode);

// Virtual clock only: moves the time base on by `ticks`, wakes the sleepers whose time has come
// and returns once every alarm that fell due has run. The caller answers no event afterwards.
void AdvanceClock(OSTime ticks);

// Tests only: every thread the platform starts waits this long of host time when it first runs,
// before its entry function, as on a loaded host that is slow to schedule new threads.
void SetThreadStartLag(uint32_t microseconds);

// How long of host time the virtual clock waits for a thread that keeps running instead of
// waiting before it moves on without it. Tests only may set another.
inline constexpr std::chrono::seconds kDefaultBusyLimit{30};
void SetBusyLimit(std::chrono::milliseconds limit);

// What the main thread's waits have done to the virtual clock since start: how many times they
// moved it on, and how many of those moves gave up on a platform thread that kept running instead
// of waiting (a thread that polls holds the clock that way) after the busy limit of real time.
struct ClockCounts {
    uint64_t steps = 0;
    uint64_t stepsWaitedOut = 0;
};
ClockCounts GetClockCounts();

// The console time of the event the calling thread answers: on the interrupt thread, the time the
// interrupt or alarm being delivered is due at; on a thread an interrupt woke (or a thread that
// such a thread woke, and so on), that interrupt's; on a thread its own timed wait woke, the
// deadline. False for a thread something else woke (a host thread, a test) or nothing yet. Host
// layers answer such threads as of that time, so that the host's lateness in running them does
// not change which reports or retraces they see.
bool AnsweredEventTime(OSTime* time);

// A result one thread leaves for another without a platform wait between them (a command a worker
// thread finished, which the main thread polls for). The worker may finish before the poller
// looks or after, as the host runs the two side by side; under the virtual clock the result is
// there only once a wait of the main thread, finding every other platform thread waiting after it
// was made, has gone on to deliver an interrupt, to move the clock or to end the main thread's own
// yield, so the look that first sees it is the same on any host: a poll just after the request
// never does, the first after the main thread's next yield or frame wait always does. A moment
// at which every thread merely happens to wait (a worker's poll that yielded) hands nothing over. `HandOverStamp` is the stamp of a result made now, by a thread that
// is running; `IsHandedOver` says whether one so stamped may be seen now. Under the real clock a
// result is there as soon as it is made. Code keeps the stamp in a platform::os::HandOver
// (platform/os/HandOver.h) beside its result rather than calling these itself.
uint64_t HandOverStamp();
bool IsHandedOver(uint64_t stamp);

// Under the virtual clock, the calling platform thread (not the main thread) goes on with work
// whose effects nothing reads before a later point it will be called back for (the graphics
// processor past the last command the CPU can see the end of): the clock's steps no longer wait
// for it until it next waits or `CallBackToSteps` names it. Taken only if `stillBeside(ctx)` holds
// under the kernel's lock, which `CallBackToSteps` also takes, so a caller that changes what the
// predicate reads before it calls back never loses the call. Returns whether the thread is beside.
bool WorkBesideSteps(bool (*stillBeside)(void*), void* ctx);
// The steps wait for `thread` again while it runs; nothing when it is not beside them.
void CallBackToSteps(OSThread* thread);

// The console memory block: console address a is host address Base() + a.
uint8_t* MemoryBase();
uint32_t MemorySize();
uint32_t MemScale();

// Runs `fn(ctx)` as an interrupt: on the interrupt thread, holding the interrupt lock, in order
// with alarms. Host layers use it to deliver their callbacks.
void RaiseInterrupt(void (*fn)(void* ctx), void* ctx);

// Where OSReport text goes (stdout by default). The sink is called with the interrupt lock free
// and must not call OSReport itself. Under the virtual clock the reports of platform threads other
// than the main thread are held until the next point of the main thread's waits that every host
// reaches alike (see HandOverStamp), so their place in the output follows the console clock, not
// the host's order; setting a sink first writes what is still held to the one before.
using ReportSink = void (*)(std::string_view text, void* ctx);
void SetReportSink(ReportSink sink, void* ctx);

// How long a host wait of the platform spins before it sleeps: 0 when the process may run on
// fewer than four cores or the host's load at start already fills them (a spinner would hold back
// the thread it waits for), else CORVALO_SPIN_US when set (0 to 1000), else 30. Only the timing
// changes, never what a thread sees.
uint32_t HostSpinMicroseconds();

// Host stand-ins for the console's buttons: each runs the registered callback as an interrupt.
void PressResetButton();
void PressPowerButton();

// Called by OSRestart, OSReturnToMenu and OSShutdownSystem instead of ending the process, when set.
// The handler must not return; without one, the process exits with code 0.
enum class ShutdownKind { Restart, ReturnToMenu, Shutdown };
using ShutdownHandler = void (*)(ShutdownKind kind);
void SetShutdownHandler(ShutdownHandler handler);

}  // namespace platform::os
