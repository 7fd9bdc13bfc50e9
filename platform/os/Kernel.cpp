#include "platform/os/Kernel.h"

#include <immintrin.h>
#include <sched.h>

#include <algorithm>
#include <cstdio>

#include "platform/os/OSInterrupts.h"
#include "platform/os/OSTime.h"

namespace platform::os::detail {

Kernel& K() {
    // Never destroyed: threads may still be blocked in it while the process exits.
    static Kernel* kernel = new Kernel;
    return *kernel;
}

constinit thread_local HostThread* tCurrent = nullptr;

namespace {

// Threads the platform did not start get a record of their own, dropped when they end. The main
// thread's stays: a process ending through exit() drops the thread's own objects before it runs
// the static destructors, which still wait on the console clock that only the main thread moves.
struct Adoption {
    HostThread* host = nullptr;
    ~Adoption() {
        if (!host) return;
        std::lock_guard<std::mutex> lk(K().lock);
        if (host->isMain) return;
        UnlinkThreadLocked(host);
        OSThread* thread = host->os;
        delete host;
        delete thread;
        tCurrent = nullptr;
    }
};
thread_local Adoption tAdoption;

}  // namespace

HostThread* AdoptCurrent() {
    auto* h = new HostThread;
    tAdoption.host = h;
    h->os = new OSThread{};
    h->os->host = h;
    h->os->state = OS_THREAD_STATE_RUNNING;
    h->os->priority = h->os->basePriority = 16;
    h->handle = pthread_self();
    {
        std::lock_guard<std::mutex> lk(K().lock);
        LinkThreadLocked(h);
    }
    tCurrent = h;
    return h;
}

void SetCurrent(HostThread* h) { tCurrent = h; }

KernelCall::~KernelCall() {
    if (lk_.owns_lock()) lk_.unlock();
    if (self_->irqGivenUp) {
        self_->irqGivenUp = false;
        K().irq.lock();
        self_->irqHeld = true;
    }
}

OSTime NowLocked() {
    Kernel& k = K();
    if (k.mode.load(std::memory_order_relaxed) == ClockMode::Virtual) return k.virtualNow.load();
    auto elapsed = Clock::now() - k.realBaseSteady;
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
    return k.realBaseTicks + OSNanosecondsToTicks(ns);
}

Clock::time_point RealTimeOf(OSTime ticks) {
    Kernel& k = K();
    OSTime delta = ticks - k.realBaseTicks;
    // Far deadlines would overflow the host clock; a day is as good as for ever to a waiter.
    delta = std::min<OSTime>(delta, OSSecondsToTicks(86400));
    return k.realBaseSteady + std::chrono::nanoseconds(OSTicksToNanoseconds(delta));
}

void LinkThreadLocked(HostThread* t) {
    Kernel& k = K();
    t->serial = ++k.threadSerials;
    t->allPrev = nullptr;
    t->allNext = k.threads;
    if (k.threads) k.threads->allPrev = t;
    k.threads = t;
}

void UnlinkThreadLocked(HostThread* t) {
    Kernel& k = K();
    if (t->allPrev) t->allPrev->allNext = t->allNext;
    else if (k.threads == t) k.threads = t->allNext;
    if (t->allNext) t->allNext->allPrev = t->allPrev;
    t->allPrev = t->allNext = nullptr;
}

void UpdateNextEventLocked() {
    Kernel& k = K();
    OSTime next = k.alarms ? k.alarms->fire : kNoDeadline;
    for (HostThread* t = k.threads; t; t = t->allNext)
        if (t->blocked) next = std::min(next, t->deadline);
    k.nextEvent.store(next);
}

namespace {
bool InterruptWorkDueLocked();
bool StepForMainLocked(std::unique_lock<std::mutex>& lk);
void DeliverAsInterruptThreadLocked(std::unique_lock<std::mutex>& lk);
}  // namespace

// The main thread's step waits while another thread is running, was just made runnable or works
// for an interrupt, or while an interrupt is being delivered. Waking it before all of that is over
// would only send it back to sleep: one hand-off through the kernel for nothing.
void NotifyMainIfIdleLocked() {
    Kernel& k = K();
    if (!k.main || !k.main->blocked) return;
    if (k.running - k.overdue > 0 || k.waking > 0 || k.irqWoken > 0 || k.irqBusy) return;
    if (k.mainWaitsInStep && tCurrent && tCurrent == k.stepper && tCurrent != k.main) {
        // Taken over once the caller's bookkeeping is done: a step run from the middle of it would
        // see the caller half-way into its wait.
        k.stepForMainDue = true;
        return;
    }
    SignalLocked(k.main);
}

void StepForMainIfDueLocked(std::unique_lock<std::mutex>& lk) {
    Kernel& k = K();
    k.stepper = nullptr;
    if (!k.stepForMainDue) return;
    k.stepForMainDue = false;
    if (!k.main || !k.main->blocked) return;
    if (!StepForMainLocked(lk)) SignalLocked(k.main);
}

namespace {

// Every other thread waits and the main thread sleeps in its step. What the step does next on
// waking (pass the point, deliver the next interrupt due as the interrupt thread, wake the
// yielders, move the clock to the next event and wake whoever that makes due) is done here instead,
// exactly as the step does it and as the main thread (the wake-ups it makes are the main thread's),
// for as long as the main thread would only do that and sleep again: each such round cost two
// hand-offs through the kernel (to the main thread and from it to whoever it woke), now one. The main
// thread is woken when its own wait is over, when reports are held for this point (it writes them)
// and when nothing is due on the clock; true when it may sleep on.
bool StepForMainLocked(std::unique_lock<std::mutex>& lk) {
    Kernel& k = K();
    HostThread* m = k.main;
    if (!k.mainWaitsInStep || tCurrent == m) return false;
    HostThread* const caller = tCurrent;
    tCurrent = m;
    bool sleepOn = false;
    for (;;) {
        if (m->woken || NowLocked() >= m->deadline || k.mode.load() != ClockMode::Virtual) break;
        if (k.waking > 0 || k.irqWoken > 0 || k.irqBusy || k.running - k.overdue > 0 ||
            (k.deliveryOpen && InterruptWorkDueLocked())) {
            // The step would wait for these; whoever ends them looks again.
            sleepOn = true;
            break;
        }
        // Held reports are the main thread's to write; without any, passing a point is counting it.
        if (ReportsHeldUpTo(k.syncPoints + 1)) break;
        k.deliveryOpen = false;
        k.stepStart = Clock::now();
        if (InterruptWorkDueLocked()) {
            ++k.syncPoints;
            // A caller with interrupts disabled cannot run a handler, and the interrupt thread
            // delivers straight after its own step anyway.
            if (k.irqThread && caller != k.irqThread && !caller->irqHeld) {
                DeliverAsInterruptThreadLocked(lk);
                continue;
            }
            k.deliveryOpen = true;
            KickInterruptsLocked();
            sleepOn = true;
            break;
        }
        if (m->yielding && !m->yieldForClock) ++k.syncPoints;
        if (WakeYieldersLocked(false)) continue;
        UpdateNextEventLocked();
        const OSTime next = k.nextEvent.load();
        // With nothing due the main thread decides what comes next.
        if (next == kNoDeadline) break;
        ++k.syncPoints;
        ++k.clockSteps;
        if (next > k.virtualNow.load()) k.virtualNow.store(next);
        ProcessDueLocked();
        ClockMovedForYieldersLocked();
    }
    tCurrent = caller;
    return sleepOn;
}

}  // namespace

void ClearOverdueLocked(HostThread* t) {
    if (!t->overdue && !t->beside) return;
    t->overdue = t->beside = false;
    --K().overdue;
}

void MakeRunnableLocked(HostThread* t) {
    if (!t->blocked) return;
    t->blocked = false;
    Kernel& k = K();
    if (!t->yielding) ++k.progress;
    // A thread that an interrupt wakes works for that interrupt (an output thread mixing the frame
    // the audio callback asked for): console time stands still until it blocks again, however long
    // the host takes, or the next frame would find the work unfinished on a slow host only.
    // Blocking on the way (a lock another thread holds) does not end that work: woken again before
    // the next interrupt, the thread is still at it. On the console it would outrank the thread
    // that let it go and run on at once.
    const bool byInterrupt = tCurrent && tCurrent == k.irqThread;
    // The woken thread answers the event its waker answers, so its reads see the console as of
    // that event however late the host schedules it.
    if (tCurrent != t) {
        const OSTime event = CurrentEventLocked();
        t->answering = event >= 0;
        t->eventTime = event;
    }
    const bool resumesWork = t->irqWorkPaused && t->irqWorkAt == k.interruptsTaken;
    t->irqWorkPaused = false;
    if (t->counted && (byInterrupt || resumesWork) && t != k.irqThread && !t->irqWoken) {
        t->irqWoken = true;
        ++k.irqWoken;
    }
    if (t->counted) {
        ++K().running;
        K().lastActivity = Clock::now();
        if (!t->waking) {
            t->waking = true;
            ++K().waking;
        }
    }
    SignalLocked(t);
}

OSTime CurrentEventLocked() {
    Kernel& k = K();
    HostThread* self = tCurrent;
    if (!self) return -1;
    if (self == k.irqThread) return k.irqBusy ? k.deliveryTime : -1;
    return self->answering ? self->eventTime : -1;
}

void RecordPostLocked(const void* object, int32_t pending, bool atFront) {
    // Posts that pile up beyond this are a host far behind: their events are forgotten.
    constexpr size_t kMaxPending = 64;
    Kernel& k = K();
    const OSTime event = CurrentEventLocked();
    auto found = k.postEvents.find(object);
    if (found == k.postEvents.end()) {
        if (event < 0 || pending < 0 || size_t(pending) >= kMaxPending) return;
        found = k.postEvents.emplace(object, std::deque<OSTime>(size_t(pending), OSTime(-1))).first;
    }
    std::deque<OSTime>& events = found->second;
    if (events.size() >= kMaxPending) {
        k.postEvents.erase(found);
        return;
    }
    if (atFront) events.push_front(event);
    else events.push_back(event);
}

void TakePostLocked(const void* object, HostThread* taker) {
    Kernel& k = K();
    OSTime event = -1;
    auto found = k.postEvents.find(object);
    if (found != k.postEvents.end()) {
        event = found->second.front();
        found->second.pop_front();
        if (found->second.empty()) k.postEvents.erase(found);
    }
    taker->answering = event >= 0;
    taker->eventTime = event;
}

void ForgetPostsLocked(const void* object) { K().postEvents.erase(object); }

void MarkRunLocked(HostThread* t) {
    if (!t->waking) return;
    t->waking = false;
    Kernel& k = K();
    --k.waking;
    k.lastActivity = Clock::now();
    NotifyMainIfIdleLocked();
}

void SettleLocked(HostThread* t) {
    if (!t->irqWoken) return;
    t->irqWoken = false;
    Kernel& k = K();
    --k.irqWoken;
    k.lastActivity = Clock::now();
    NotifyMainIfIdleLocked();
}

void PauseInterruptWorkLocked(HostThread* t) {
    if (!t->irqWoken) return;
    t->irqWorkPaused = true;
    t->irqWorkAt = K().interruptsTaken;
}

bool AwaitingInterruptWakeLocked() { return K().irqWoken > 0; }

namespace {

void Enqueue(OSThreadQueue* q, OSThread* t) {
    t->queue = q;
    t->queueNext = nullptr;
    t->queuePrev = q->tail;
    if (q->tail) q->tail->queueNext = t;
    else q->head = t;
    q->tail = t;
}

void Dequeue(OSThread* t) {
    OSThreadQueue* q = t->queue;
    if (!q) return;
    if (t->queuePrev) t->queuePrev->queueNext = t->queueNext;
    else q->head = t->queueNext;
    if (t->queueNext) t->queueNext->queuePrev = t->queuePrev;
    else q->tail = t->queuePrev;
    t->queue = nullptr;
    t->queueNext = t->queuePrev = nullptr;
}

bool InterruptWorkDueLocked() {
    Kernel& k = K();
    return !k.pending.empty() || (k.alarms && k.alarms->fire <= NowLocked());
}

// An interrupt or alarm taken for delivery, run without the kernel lock.
struct Delivery {
    void (*fn)(void*) = nullptr;
    void* ctx = nullptr;
    OSAlarm* alarm = nullptr;
    OSAlarmHandler handler = nullptr;
    void Run() const {
        if (fn) fn(ctx);
        if (handler) handler(alarm, nullptr);
    }
};

// The next interrupt to deliver, or the earliest due alarm (re-armed when periodic); counted as taken.
Delivery TakeInterruptLocked() {
    Kernel& k = K();
    Delivery d;
    OSTime now = NowLocked();
    ++k.interruptsTaken;
    if (!k.pending.empty()) {
        // Every other thread waits, so what is pending now does not depend on the host; under the
        // virtual clock it is taken in its raisers' order, each raiser's in turn.
        auto next = k.pending.begin();
        if (k.mode.load() == ClockMode::Virtual)
            next = std::min_element(k.pending.begin(), k.pending.end(), [](const PendingInterrupt& a, const PendingInterrupt& b) {
                return a.source != b.source ? a.source < b.source : a.sequence < b.sequence;
            });
        d.fn = next->fn;
        d.ctx = next->ctx;
        k.pending.erase(next);
        k.deliveryTime = now;
    } else if (k.alarms && k.alarms->fire <= now) {
        OSAlarm* alarm = k.alarms;
        d.alarm = alarm;
        k.deliveryTime = alarm->fire;
        d.handler = alarm->handler;
        RemoveAlarmLocked(alarm);
        if (alarm->period > 0) {
            alarm->fire += alarm->period;
            // A late real clock skips the periods it missed; a virtual one delivers each.
            if (k.mode.load() == ClockMode::Real && alarm->fire <= now)
                alarm->fire = alarm->start + ((now - alarm->start) / alarm->period + 1) * alarm->period;
            InsertAlarmLocked(alarm);
        } else {
            alarm->handler = nullptr;
        }
    }
    return d;
}

// The step (the main thread's, or the one a waiting thread takes over) delivers the interrupt due
// itself, as the interrupt thread would: under the interrupt lock, as that thread (its record is
// the current one, so whatever the handler wakes or raises is the interrupt's), one interrupt,
// with every other thread waiting. Handing it to the interrupt thread cost a hand-off through the
// host's kernel, and another back to the step once the handler's work was done, for work nobody
// ran beside. The interrupt thread sleeps on meanwhile: the way is not opened for it.
void DeliverAsInterruptThreadLocked(std::unique_lock<std::mutex>& lk) {
    Kernel& k = K();
    HostThread* const irq = k.irqThread;
    HostThread* const self = tCurrent;
    k.irqBusy = true;
    k.deliveryOpen = false;
    lk.unlock();
    k.irq.lock();
    tCurrent = irq;
    irq->irqHeld = true;
    lk.lock();
    const Delivery next = TakeInterruptLocked();
    lk.unlock();
    next.Run();
    lk.lock();
    k.irqBusy = false;
    if (irq->irqHeld) {
        irq->irqHeld = false;
        k.irq.unlock();
    }
    tCurrent = self;
}

// A platform thread has run without waiting for the whole busy limit: console time moves on under
// it, and what it does from here on depends on the host. Said on stderr, never silently. Steps no
// longer wait for it until it next waits, so a thread that never waits costs the limit once, not
// at every step, and the run still comes to its end.
void ReportBusyLimitLocked() {
    Kernel& k = K();
    std::fprintf(stderr, "platform/os: virtual clock moved on after %.1f s with %d thread(s) still running:",
                 std::chrono::duration<double>(k.busyLimit).count(), k.running - k.overdue);
    for (HostThread* t = k.threads; t; t = t->allNext)
        if (t->counted && !t->blocked && !t->finished && !t->overdue && !t->beside) {
            std::fprintf(stderr, " %p (priority %d)", static_cast<void*>(t->os), t->os ? int(t->os->priority) : -1);
            t->overdue = true;
            ++k.overdue;
        }
    std::fprintf(stderr, "; the run is no longer reproducible\n");
    std::fflush(stderr);
}

// The main thread's wait in virtual mode. A step first lets every other platform thread work until
// it waits (a thread just made runnable included), then delivers the interrupts and alarms that
// are due one at a time, each once the threads it woke are waiting again, and only then moves the
// clock to the next event. So every interrupt finds the threads in the same state however fast
// the host runs them.
void DriveVirtualClockLocked(std::unique_lock<std::mutex>& lk, HostThread* self) {
    Kernel& k = K();
    ReleaseHeldLocked();
    Clock::time_point& stepStart = k.stepStart;
    stepStart = Clock::now();
    // Each sleep goes back to the top, which looks at everything afresh.
    auto sleep = [&](Clock::time_point until) {
        k.mainWaitsInStep = true;
        HostWaitLocked(lk, self, until);
        k.mainWaitsInStep = false;
    };
    for (;;) {
        if (self->woken || NowLocked() >= self->deadline) return;
        if (k.mode.load() != ClockMode::Virtual) return;
        const auto now = Clock::now();
        if ((k.waking > 0 || k.irqWoken > 0) && now < stepStart + kWakeLimit) {
            // A thread woken by a platform event runs before anything else happens, as the woken
            // thread would on the console before the main thread's deadline came round.
            sleep(stepStart + kWakeLimit);
            continue;
        }
        if (k.irqBusy || (k.deliveryOpen && InterruptWorkDueLocked())) {
            // The interrupt in hand runs to its end first.
            sleep(Clock::now() + kIdleRecheck);
            continue;
        }
        k.deliveryOpen = false;
        if (k.running - k.overdue > 0) {
            // Running threads finish what they are at first; the last one to wait wakes us.
            if (now < stepStart + k.busyLimit) {
                sleep(stepStart + k.busyLimit);
                continue;
            }
            ReportBusyLimitLocked();
            ++k.stepsWaitedOut;
        }
        if (InterruptWorkDueLocked()) {
            // The other threads' reports since the last such point go out before the interrupt
            // and before the main thread's next line.
            if (!PassSyncPointLocked(lk)) continue;
            if (k.irqThread) {
                DeliverAsInterruptThreadLocked(lk);
            } else {
                k.deliveryOpen = true;
                KickInterruptsLocked();
                sleep(Clock::now() + kIdleRecheck);
            }
            stepStart = Clock::now();
            continue;
        }
        // Every other thread waits and no interrupt is due: a poll that yielded looks again
        // before the clock moves, and the clock moves only for polls that found nothing twice.
        // The main thread's own yield ends here on any host; a worker's poll that yielded ends
        // here only as often as the host made it look, so it passes no point.
        const bool mainYields = self->yielding && !self->yieldForClock;
        if (mainYields && !PassSyncPointLocked(lk)) continue;
        if (WakeYieldersLocked(false)) {
            stepStart = Clock::now();
            continue;
        }
        UpdateNextEventLocked();
        OSTime next = k.nextEvent.load();
        if (next == kNoDeadline) {
            // Nothing will come by the clock: only another thread can end this wait, and a poll
            // waiting for time to pass looks again rather than hanging. That look stands for the
            // clock's move, so it passes a point: a poll for a result another thread made finds it
            // handed over there instead of looking for ever.
            if (YieldsForClockLocked() && !PassSyncPointLocked(lk)) continue;
            if (WakeYieldersLocked(true)) continue;
            sleep(Clock::now() + kIdleRecheck);
            stepStart = Clock::now();
            continue;
        }
        if (!PassSyncPointLocked(lk)) continue;
        ++k.clockSteps;
        if (next > k.virtualNow.load()) k.virtualNow.store(next);
        ProcessDueLocked();
        ClockMovedForYieldersLocked();
        stepStart = Clock::now();
    }
}

}  // namespace

bool PassSyncPointLocked(std::unique_lock<std::mutex>& lk) {
    Kernel& k = K();
    const uint64_t upTo = ++k.syncPoints;
    if (!ReportsHeldUpTo(upTo)) return true;
    lk.unlock();
    WriteHeldReports(upTo);
    lk.lock();
    // A host thread may have raised or woken something meanwhile: the step looks again (and finds
    // nothing more held).
    return false;
}

uint64_t ProgressLocked() {
    Kernel& k = K();
    return k.progress + k.interruptsTaken + k.clockSteps;
}

void YieldCurrent(bool forTime) {
    Kernel& k = K();
    HostThread* self = Current();
    if (k.mode.load() != ClockMode::Virtual || self == k.irqThread || (!self->counted && !self->isMain)) {
        // Host threads the platform merely adopted are invisible to the clock's steps.
        sched_yield();
        return;
    }
    KernelCall call;
    if (!self->isMain && k.main && !k.main->blocked && !k.mainOverdue) {
        // Nothing is stepped while the main thread runs: this is a host yield, and the thread
        // still counts as running.
        call.lock().unlock();
        sched_yield();
        return;
    }
    const uint64_t seen = ProgressLocked();
    self->yieldForClock = seen == self->yieldSeen;
    self->yieldSeen = seen;
    self->yielding = true;
    // A yield keeps the event in hand, as waiting for a lock does.
    const bool answering = self->answering;
    const OSTime eventTime = self->eventTime;
    BlockLocked(call.lock(), self, nullptr, forTime ? NowLocked() + kYieldTicks : kNoDeadline);
    self->answering = answering;
    self->eventTime = eventTime;
    self->yielding = false;
}

// The clock moved: yielders that waited for that now wait only for the interrupts it made due.
void ClockMovedForYieldersLocked() {
    for (HostThread* t = K().threads; t; t = t->allNext)
        if (t->yielding) t->yieldForClock = false;
}

bool YieldsForClockLocked() {
    for (HostThread* t = K().threads; t; t = t->allNext)
        if (t->blocked && t->yielding && !t->woken && t->yieldForClock) return true;
    return false;
}

bool WakeYieldersLocked(bool all) {
    Kernel& k = K();
    bool woke = false;
    for (HostThread* t = k.threads; t; t = t->allNext)
        if (t->blocked && t->yielding && !t->woken && (all || !t->yieldForClock)) {
            WakeLocked(t);
            woke = true;
        }
    return woke;
}

void SignalLocked(HostThread* t) {
    t->signals.fetch_add(1, std::memory_order_release);
    t->cv.notify_one();
}

void HostWaitLocked(std::unique_lock<std::mutex>& lk, HostThread* self, Clock::time_point until) {
    const uint32_t spin = platform::os::HostSpinMicroseconds();
    if (spin) {
        const uint32_t seen = self->signals.load(std::memory_order_acquire);
        const Clock::time_point spinEnd = std::min(until, Clock::now() + std::chrono::microseconds(spin));
        lk.unlock();
        bool signalled = false;
        for (uint32_t n = 1;; ++n) {
            _mm_pause();
            if (self->signals.load(std::memory_order_acquire) != seen) {
                signalled = true;
                break;
            }
            if ((n & 31) == 0 && Clock::now() >= spinEnd) break;
        }
        lk.lock();
        // Whatever signalled came under the lock, so a signal after this look finds the thread
        // in its sleep below.
        if (signalled || self->signals.load(std::memory_order_acquire) != seen || Clock::now() >= until) return;
    }
    if (until == Clock::time_point::max()) self->cv.wait(lk);
    else self->cv.wait_until(lk, until);
}

void HostWaitLocked(std::unique_lock<std::mutex>& lk, HostThread* self) {
    HostWaitLocked(lk, self, Clock::time_point::max());
}

void WakeLocked(HostThread* t) {
    t->woken = true;
    Dequeue(t->os);
    MakeRunnableLocked(t);
}

void WakeQueueLocked(OSThreadQueue* queue) {
    while (OSThread* t = queue->head) WakeLocked(t->host);
}

bool BlockLocked(std::unique_lock<std::mutex>& lk, HostThread* self, OSThreadQueue* queue, OSTime deadline) {
    Kernel& k = K();
    if (deadline != kNoDeadline && NowLocked() >= deadline) return false;
    if (queue) Enqueue(queue, self->os);
    self->woken = false;
    self->deadline = deadline;
    self->blocked = true;
    self->readsSinceWait = 0;
    uint16_t oldState = self->os->state;
    self->os->state = OS_THREAD_STATE_WAITING;
    k.stepper = self;
    if (self->counted) {
        --k.running;
        ClearOverdueLocked(self);
        k.lastActivity = Clock::now();
    }
    PauseInterruptWorkLocked(self);
    SettleLocked(self);
    if (self == k.main) k.mainOverdue = k.mainOverdueSaid = false;
    NotifyMainIfIdleLocked();
    if (deadline != kNoDeadline) UpdateNextEventLocked();
    StepForMainIfDueLocked(lk);
    if (self->irqHeld) {
        self->irqHeld = false;
        self->irqGivenUp = true;
        k.irq.unlock();
    }
    for (;;) {
        if (self->woken) break;
        // Under the virtual clock a platform thread's passed deadline ends its wait once the clock's
        // step makes it runnable (it may be held for the main thread: see ProcessDueLocked).
        if (deadline != kNoDeadline && NowLocked() >= deadline &&
            (self == k.main || !self->counted || !self->blocked || k.mode.load() != ClockMode::Virtual))
            break;
        if (k.mode.load() == ClockMode::Real) {
            if (deadline == kNoDeadline) HostWaitLocked(lk, self);
            else HostWaitLocked(lk, self, RealTimeOf(deadline));
        } else if (self == k.main) {
            DriveVirtualClockLocked(lk, self);
        } else {
            HostWaitLocked(lk, self);
        }
    }
    bool woken = self->woken;
    if (!woken) {
        Dequeue(self->os);
        MakeRunnableLocked(self);
        self->answering = true;
        self->eventTime = deadline;
    }
    MarkRunLocked(self);
    if (self == k.main) k.mainRunningSince = Clock::now();
    self->deadline = kNoDeadline;
    self->os->state = oldState;
    if (deadline != kNoDeadline) UpdateNextEventLocked();
    return woken;
}

namespace {

// A platform thread whose deadline falls at the same console time as the main thread's waits
// until the main thread next waits: both would otherwise run at once, and what each saw of the
// other's work (a request done or not yet) would depend on the host. So the main thread goes first,
// as if it had the higher priority, and the console time of either does not change.
bool HeldForMainLocked(const HostThread* t, OSTime now) {
    const HostThread* m = K().main;
    return m && t != m && t->counted && m->blocked && m->deadline <= now && !m->woken;
}

}  // namespace

void ProcessDueLocked() {
    Kernel& k = K();
    OSTime now = NowLocked();
    for (HostThread* t = k.threads; t; t = t->allNext)
        if (t->blocked && t->deadline <= now && !HeldForMainLocked(t, now)) {
            MakeRunnableLocked(t);
            t->answering = true;
            t->eventTime = t->deadline;
        }
    if (InterruptWorkDueLocked()) KickInterruptsLocked();
    UpdateNextEventLocked();
}

void ReleaseHeldLocked() {
    Kernel& k = K();
    const OSTime now = NowLocked();
    for (HostThread* t = k.threads; t; t = t->allNext)
        if (t->blocked && t != k.main && t->deadline <= now) {
            MakeRunnableLocked(t);
            t->answering = true;
            t->eventTime = t->deadline;
        }
}

void InsertAlarmLocked(OSAlarm* alarm) {
    Kernel& k = K();
    OSAlarm* prev = nullptr;
    OSAlarm* cur = k.alarms;
    while (cur && cur->fire <= alarm->fire) {
        prev = cur;
        cur = cur->next;
    }
    alarm->prev = prev;
    alarm->next = cur;
    if (prev) prev->next = alarm;
    else k.alarms = alarm;
    if (cur) cur->prev = alarm;
    UpdateNextEventLocked();
    KickInterruptsLocked();
}

void RemoveAlarmLocked(OSAlarm* alarm) {
    Kernel& k = K();
    if (alarm->prev) alarm->prev->next = alarm->next;
    else if (k.alarms == alarm) k.alarms = alarm->next;
    if (alarm->next) alarm->next->prev = alarm->prev;
    alarm->prev = alarm->next = nullptr;
    UpdateNextEventLocked();
}

// On the interrupt thread: every other platform thread waits.
bool OthersWaitLocked() {
    Kernel& k = K();
    return k.running - k.overdue <= 1 && k.waking == 0 && k.irqWoken == 0;
}

// A main thread that runs past the busy limit without a platform wait (a spin on a flag that only
// an interrupt sets) would hold the virtual clock for ever: the interrupt thread then steps the
// clock in its stead, until the main thread waits again. Said on stderr when the clock first moves
// so: from there on the run depends on the host. A main thread that merely waits on the host with
// nothing due on the clock (a test waiting for the game it started) moves nothing and is not said.
void StepForOverdueMainLocked() {
    Kernel& k = K();
    if (k.mode.load() != ClockMode::Virtual || !k.main || k.main->blocked) return;
    if (!k.mainOverdue) {
        if (Clock::now() - k.mainRunningSince < k.busyLimit) return;
        k.mainOverdue = true;
    }
    if (!OthersWaitLocked() || InterruptWorkDueLocked()) return;
    if (WakeYieldersLocked(false)) return;
    UpdateNextEventLocked();
    const OSTime next = k.nextEvent.load();
    if (next == kNoDeadline) {
        WakeYieldersLocked(true);
        return;
    }
    if (!k.mainOverdueSaid) {
        k.mainOverdueSaid = true;
        std::fprintf(stderr, "platform/os: the main thread ran %.1f s without a platform wait; the clock moves on "
                             "without it and the run is no longer reproducible\n",
                     std::chrono::duration<double>(k.busyLimit).count());
        std::fflush(stderr);
    }
    // Still a point, so that what the main thread polls for reaches it.
    ++k.syncPoints;
    ++k.clockSteps;
    ++k.stepsWaitedOut;
    if (next > k.virtualNow.load()) k.virtualNow.store(next);
    ProcessDueLocked();
    ClockMovedForYieldersLocked();
}

void KickInterruptsLocked() {
    Kernel& k = K();
    if (!k.irqThread) return;
    // Under the virtual clock the interrupt thread delivers only once a step opens the way (it
    // looks for an overdue main thread by itself); a kick before that would only wake it for nothing.
    if (k.mode.load() == ClockMode::Virtual && k.main && !k.deliveryOpen && !k.mainOverdue) return;
    SignalLocked(k.irqThread);
}

// The interrupt thread: delivers raised interrupts and due alarms, one at a time, holding the
// interrupt lock, and otherwise sleeps until the next alarm (real clock) or a kick.
void* InterruptThreadMain(void*) {
    Kernel& k = K();
    HostThread* self = Current();
    {
        std::lock_guard<std::mutex> lk(k.lock);
        self->counted = true;
        ++k.running;
        k.irqThread = self;
    }
    for (;;) {
        {
            std::unique_lock<std::mutex> lk(k.lock);
            // Under the virtual clock an interrupt waits for the main thread's step to open the way.
            auto mayDeliver = [&] {
                return InterruptWorkDueLocked() && (k.mode.load() == ClockMode::Real || !k.main || k.deliveryOpen ||
                                                    (k.mainOverdue && OthersWaitLocked()));
            };
            while (!mayDeliver()) {
                self->blocked = true;
                k.stepper = self;
                --k.running;
                ClearOverdueLocked(self);
                NotifyMainIfIdleLocked();
                StepForMainIfDueLocked(lk);
                // Opened for the main thread's step just now (above): deliver without a sleep.
                if (mayDeliver()) {
                } else if (k.mode.load() == ClockMode::Real && k.alarms) {
                    HostWaitLocked(lk, self, RealTimeOf(k.alarms->fire));
                } else if (k.mode.load() == ClockMode::Virtual && k.main) {
                    HostWaitLocked(lk, self, Clock::now() + (k.mainOverdue ? std::chrono::milliseconds(1) : std::chrono::milliseconds(1000)));
                } else {
                    HostWaitLocked(lk, self);
                }
                MakeRunnableLocked(self);
                MarkRunLocked(self);
                StepForOverdueMainLocked();
                if (k.mainOverdue && ReportsHeldUpTo(UINT64_MAX)) {
                    // A main thread that runs on without waiting places nothing any more: the
                    // other threads' reports go out as they come rather than never.
                    lk.unlock();
                    WriteHeldReports(UINT64_MAX);
                    lk.lock();
                }
            }
            k.irqBusy = true;
            k.deliveryOpen = false;
        }
        k.irq.lock();
        self->irqHeld = true;
        Delivery next;
        {
            std::lock_guard<std::mutex> lk(k.lock);
            next = TakeInterruptLocked();
        }
        next.Run();
        {
            std::lock_guard<std::mutex> lk(k.lock);
            k.irqBusy = false;
            NotifyMainIfIdleLocked();
        }
        if (self->irqHeld) {
            self->irqHeld = false;
            k.irq.unlock();
        }
    }
    return nullptr;
}

}  // namespace platform::os::detail

namespace platform::os {

using namespace detail;

bool WorkBesideSteps(bool (*stillBeside)(void*), void* ctx) {
    Kernel& k = K();
    HostThread* self = Current();
    std::lock_guard<std::mutex> lk(k.lock);
    if (k.mode.load() != ClockMode::Virtual || !self->counted || self->isMain || self->blocked || self->finished ||
        self->overdue || self->beside || !stillBeside(ctx))
        return self->beside;
    self->beside = true;
    ++k.overdue;
    // The step may have waited for this thread alone.
    if (k.main && k.main->blocked && k.running - k.overdue <= 0 && k.waking == 0 && k.irqWoken == 0 && !k.irqBusy)
        SignalLocked(k.main);
    return true;
}

void CallBackToSteps(OSThread* thread) {
    Kernel& k = K();
    std::lock_guard<std::mutex> lk(k.lock);
    HostThread* t = thread ? thread->host : nullptr;
    if (!t || !t->beside) return;
    t->beside = false;
    --k.overdue;
}

}  // namespace platform::os
