#pragma once
// Private to platform/os: the scheduler state behind the console calls. One kernel lock guards
// every thread queue, alarm and primitive; the interrupt lock is separate and always taken first.

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <mutex>

#include "platform/os/Host.h"
#include "platform/os/OSAlarm.h"
#include "platform/os/OSReset.h"
#include "platform/os/OSThread.h"

namespace platform::os::detail {

inline constexpr OSTime kNoDeadline = INT64_MAX;
// Time-base reads never move the virtual clock. A thread that reads it this many times without
// any platform wait is polling the clock for time that will never pass; the read then yields
// (once said on stderr) with a deadline this far ahead (about 1 us), which the clock jumps to
// when nothing comes earlier, so that the loop ends instead of holding the run for ever.
inline constexpr OSTime kYieldTicks = 64;
inline constexpr uint32_t kPollReads = 1u << 20;
// The virtual clock moves on only once every platform thread is waiting: work a thread is doing
// when the main thread's wait comes round is done at that console time, however slowly the host
// runs it, so results never depend on host scheduling. This limit only guards against a thread
// that never waits (a poll that reads no clock, a host wait on the main thread); reaching it is
// reported loudly, since the run is no longer reproducible from then on.
inline constexpr std::chrono::seconds kBusyLimit = kDefaultBusyLimit;
// How often the main thread looks again while nothing but another thread can end its wait.
inline constexpr std::chrono::milliseconds kIdleRecheck{20};
// A thread just made runnable always gets to run before console time moves on; this only guards
// against a host that never schedules it.
inline constexpr std::chrono::seconds kWakeLimit{10};

struct HostThread {
    OSThread* os = nullptr;
    std::condition_variable cv;
    std::atomic<uint32_t> signals{0};  // changed by every wake-up call, for a waiter that spins first
    bool woken = false;        // kernel lock
    bool blocked = false;      // kernel lock: in a platform wait (or not yet resumed)
    bool counted = false;      // started by the platform: counts toward the running tally
    bool isMain = false;
    bool finished = false;     // kernel lock
    bool waking = false;       // kernel lock: made runnable, has not run since
    bool irqWoken = false;     // kernel lock: made runnable by an interrupt, has not blocked since
    bool irqWorkPaused = false;  // kernel lock: blocked while irqWoken, not made runnable since
    uint64_t irqWorkAt = 0;      // kernel lock: interruptsTaken when it blocked
    bool detachedHost = false; // kernel lock: the host thread was detached
    bool overdue = false;      // kernel lock: ran past the busy limit; steps no longer wait for it
    // kernel lock: works beside the steps (WorkBesideSteps) until it next waits or is called back;
    // counted in Kernel::overdue meanwhile, as steps do not wait for it either
    bool beside = false;
    uint32_t readsSinceWait = 0;  // owned by the thread: time-base reads since its last platform wait
    // kernel lock: blocked in a yield; whether it waits for the clock to move (nothing happened
    // since its last yield) or only for every other thread to wait; the progress its last yield saw
    bool yielding = false;
    bool yieldForClock = false;
    uint64_t yieldSeen = UINT64_MAX;
    OSTime deadline = kNoDeadline;  // kernel lock
    // kernel lock: the console time of the event this thread is answering (the alarm or
    // interrupt that woke it, directly or through threads answering it, or its own deadline);
    // unset when an unrelated thread woke it.
    bool answering = false;
    OSTime eventTime = 0;
    // kernel lock: the order the thread became known to the platform in, and how many interrupts
    // it has raised; together they order the interrupts raised within one step.
    uint64_t serial = 0;
    uint64_t raised = 0;
    HostThread* allPrev = nullptr;  // kernel lock: the list of every known thread
    HostThread* allNext = nullptr;
    // Owned by the thread itself.
    bool irqHeld = false;
    bool irqGivenUp = false;   // released the interrupt lock to block; take it back on return
    OSThreadFunc func = nullptr;
    void* param = nullptr;
    pthread_t handle{};
};

using Clock = std::chrono::steady_clock;

struct PendingInterrupt {
    void (*fn)(void*);
    void* ctx;
    // The raising thread's serial and its count of raises: under the virtual clock the interrupts
    // pending when a step delivers are taken in this order, not in the order the host happened to
    // run their raisers, which differs between runs when two threads raise in the same step.
    uint64_t source = 0;
    uint64_t sequence = 0;
};

struct Kernel {
    std::mutex lock;
    std::mutex irq;  // the interrupt lock

    std::atomic<ClockMode> mode{ClockMode::Virtual};
    std::atomic<OSTime> virtualNow{0};
    OSTime realBaseTicks = 0;            // kernel lock
    Clock::time_point realBaseSteady{};  // kernel lock
    std::atomic<OSTime> nextEvent{kNoDeadline};  // earliest alarm or deadline; kernel lock to change

    HostThread* threads = nullptr;  // kernel lock
    uint64_t threadSerials = 0;     // kernel lock: serials handed out
    HostThread* main = nullptr;     // kernel lock
    int running = 0;                // kernel lock: started threads not blocked
    int waking = 0;                 // kernel lock: of those, made runnable and not yet run
    int irqWoken = 0;               // kernel lock: threads an interrupt woke that have not blocked again
    int overdue = 0;                // kernel lock: running threads past the busy limit or beside, not waited for
    // kernel lock: virtual clock only; the main thread's step lets the interrupt thread deliver
    // one interrupt or alarm, once every other platform thread is waiting.
    bool deliveryOpen = false;
    // kernel lock: the main thread sleeps in its step's host wait and looks at everything afresh
    // when it wakes; when it would only open the way for the next interrupt due, whoever would wake
    // it opens the way instead (see NotifyMainIfIdleLocked). The step's start goes with it.
    bool mainWaitsInStep = false;
    std::chrono::steady_clock::time_point stepStart{};
    // kernel lock: the thread on its way into a wait (between giving up its running state and its
    // sleep), which takes the main thread's step over once its own bookkeeping is done, and whether
    // it has been asked to.
    HostThread* stepper = nullptr;
    bool stepForMainDue = false;
    // kernel lock: when the main thread last left a platform wait, and whether it has since run past
    // the busy limit without one (then the interrupt thread moves the clock on in its stead).
    std::chrono::steady_clock::time_point mainRunningSince{};
    bool mainOverdue = false;
    bool mainOverdueSaid = false;  // kernel lock: the clock has moved on without it since
    std::chrono::milliseconds busyLimit{kBusyLimit};  // kernel lock
    uint64_t progress = 0;  // kernel lock: wake-ups other than a yield's, ends of threads
    OSAlarm* alarms = nullptr;      // kernel lock: ordered by fire time
    std::deque<PendingInterrupt> pending;  // kernel lock
    HostThread* irqThread = nullptr;
    bool irqBusy = false;           // kernel lock: the interrupt thread is delivering
    std::chrono::steady_clock::time_point lastActivity{};  // kernel lock: a thread started or stopped waiting
    uint64_t clockSteps = 0;        // kernel lock: moves of the virtual clock by a main-thread wait
    // kernel lock: how many points of the main thread's waits that every host reaches alike have
    // passed: with every other platform thread waiting, the step goes on to deliver an interrupt, to
    // move the clock, or to end the main thread's own yield (or, with nothing due, a poll's that
    // waits for the clock). Held reports go out at these points and results made before one are
    // handed over there (see platform::os::HandOverStamp). Any other moment at which every thread
    // happens to wait (a poll that yielded inside a wait another thread's post ends, a look again
    // after a host thread's signal) comes as often as the host ran the threads, so counting it
    // would let the host decide which poll first sees a result.
    uint64_t syncPoints = 0;
    uint64_t stepsWaitedOut = 0;    // kernel lock: of those, moves made with a thread still running (busy limit reached)
    uint64_t interruptsTaken = 0;   // kernel lock: interrupts and alarms the interrupt thread has begun
    OSTime deliveryTime = 0;        // kernel lock: the time the interrupt being delivered is due at
    // kernel lock: per semaphore or message queue with a post that answered an event, the events
    // of its posts not taken yet, oldest first (-1: none)
    std::unordered_map<const void*, std::deque<OSTime>> postEvents;

    OSResetCallback resetCallback = nullptr;  // kernel lock
    OSPowerCallback powerCallback = nullptr;  // kernel lock
    ShutdownHandler shutdownHandler = nullptr;
};

Kernel& K();
// The calling thread's record; threads the platform did not start are adopted.
extern constinit thread_local HostThread* tCurrent;
HostThread* AdoptCurrent();
inline HostThread* Current() {
    HostThread* h = tCurrent;
    return h ? h : AdoptCurrent();
}
void SetCurrent(HostThread* h);  // for threads the platform starts

OSTime NowLocked();  // the time base without the read step
std::chrono::steady_clock::time_point RealTimeOf(OSTime ticks);
void UpdateNextEventLocked();
void ProcessDueLocked();  // wakes sleepers whose deadline passed; kicks the interrupt thread
void ReleaseHeldLocked();  // the main thread waits again: wakes the sleepers held for it

// Blocks the calling thread, kernel lock held, until woken or until `deadline`; true when woken.
// The thread may sleep on `queue` (null for a plain sleep).
bool BlockLocked(std::unique_lock<std::mutex>& lk, HostThread* self, OSThreadQueue* queue, OSTime deadline);
// Wakes the thread from its host wait (it looks at its state again).
void SignalLocked(HostThread* t);
// The calling thread's host wait, kernel lock held, until signalled or `until` (a spurious return
// is allowed: callers look again). It first spins a few microseconds with the lock let go, since
// most hand-offs come that soon and a sleep and a wake-up through the kernel cost far more.
void HostWaitLocked(std::unique_lock<std::mutex>& lk, HostThread* self, Clock::time_point until);
void HostWaitLocked(std::unique_lock<std::mutex>& lk, HostThread* self);
void WakeLocked(HostThread* t);                 // ends a thread's wait
void WakeQueueLocked(OSThreadQueue* queue);     // ends the wait of every thread on the queue
void MakeRunnableLocked(HostThread* t);
// The event the calling thread answers (see platform::os::AnsweredEventTime); -1 when none.
OSTime CurrentEventLocked();
// A post on a semaphore or message queue (`object`, `pending` posts before it) records the
// poster's event; taking a post makes the taker answer the event of the post it takes.
void RecordPostLocked(const void* object, int32_t pending, bool atFront);
void TakePostLocked(const void* object, HostThread* taker);
void ForgetPostsLocked(const void* object);  // the object is set up afresh
void MarkRunLocked(HostThread* t);  // the thread is running again after being made runnable
void SettleLocked(HostThread* t);   // the thread blocks or ends: an interrupt's wake-up is answered
void PauseInterruptWorkLocked(HostThread* t);  // the thread blocks, perhaps on a lock, mid-way through that work
bool AwaitingInterruptWakeLocked(); // a thread an interrupt woke is still working
void LinkThreadLocked(HostThread* t);
void UnlinkThreadLocked(HostThread* t);
void NotifyMainIfIdleLocked();
// The calling thread, about to sleep with its own bookkeeping done, takes over the main thread's
// step if NotifyMainIfIdleLocked asked it to (see Kernel.cpp).
void StepForMainIfDueLocked(std::unique_lock<std::mutex>& lk);
void ClearOverdueLocked(HostThread* t);  // the thread waits (or ends): steps wait for it again (overdue or beside)
// The calling thread gives way. Under the virtual clock a platform thread (or the main thread)
// that yields during a step of the main thread's wait blocks until every other thread waits, and,
// when nothing happened since its last yield, until the clock has moved on to the next event; one
// that yields while the main thread runs yields on the host and counts as running.
// `forTime`: the yield of a thread polling the time base, which also ends kYieldTicks ahead.
void YieldCurrent(bool forTime = false);
// In a step, every thread blocked in a yield is quiet: wakes those that wait only for that (or, with
// `all`, every yielder, once the clock has moved). True when it woke any.
bool WakeYieldersLocked(bool all);
bool YieldsForClockLocked();  // a thread blocked in a yield waits for the clock to move
void ClockMovedForYieldersLocked();
uint64_t ProgressLocked();

// Reports of platform threads held for the points of the main thread's waits (see Report.cpp): whether any
// is stamped up to `stamp`, and writing those that are. Never called with the kernel lock held
// for the writing: the sink may take time, and the report channel's locks come after the kernel's.
bool ReportsHeldUpTo(uint64_t stamp);
void WriteHeldReports(uint64_t upTo);
// Under the main thread's wait, every other platform thread waiting: passes a point every host
// reaches alike (Kernel::syncPoints), which hands over the results made before it, and writes the
// reports held up to it. False when it let the lock go for the writing: a host thread may have
// raised or woken something meanwhile, so the step looks again before it acts.
bool PassSyncPointLocked(std::unique_lock<std::mutex>& lk);

void InsertAlarmLocked(OSAlarm* alarm);
void RemoveAlarmLocked(OSAlarm* alarm);
void KickInterruptsLocked();
void* InterruptThreadMain(void*);

// A public call's hold on the kernel lock. If the call blocked and gave up the interrupt lock,
// the lock is taken back after the kernel lock is released, keeping the interrupts-first order.
class KernelCall {
public:
    KernelCall() : self_(Current()), lk_(K().lock) {}
    ~KernelCall();
    KernelCall(const KernelCall&) = delete;
    KernelCall& operator=(const KernelCall&) = delete;
    HostThread* self() const { return self_; }
    std::unique_lock<std::mutex>& lock() { return lk_; }

private:
    HostThread* self_;
    std::unique_lock<std::mutex> lk_;
};

}  // namespace platform::os::detail
