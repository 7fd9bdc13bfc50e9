#include "scaffold/WiiExecutionMan.h"

#include "platform/os/OSInterrupts.h"
#include "platform/os/OSReport.h"
#include "platform/os/OSTime.h"
#include "scaffold/AppMan.h"
#include "thread/AtomicInt.h"

int32_t WiiExecutionMan::TimerTargetHz = 0;
int32_t WiiExecutionMan::TimerCurrentHz = 0;
OSAlarm WiiExecutionMan::TimerAlarm{};
OSMessageQueue WiiExecutionMan::TimerThreadMsgQ{};
OSMessage WiiExecutionMan::TimerThreadMsgs[kTimerQueueSize] = {};
OSThread WiiExecutionMan::TimerThread{};
alignas(16) uint8_t WiiExecutionMan::TimerThreadStack[kTimerStackSize] = {};
WiiExecutionMan* WiiExecutionMan::sTimerOwner = nullptr;

namespace {

OSMessage ToMessage(uintptr_t value) { return reinterpret_cast<OSMessage>(value); }

bool TimerThreadRuns(OSThread* thread) { return !OSIsThreadTerminated(thread); }

}  // namespace

WiiExecutionMan::~WiiExecutionMan() {
    if (sTimerOwner == this) {
        PurgeTimerThread();
        sTimerOwner = nullptr;
    }
    Purge();
}

int64_t WiiExecutionMan::_CalcPeriod(int32_t hz) {
    if (hz <= 0) return 0;
    return int64_t(double(OSGetBusClock() / 4) * (1.0 / double(hz)));
}

Qe::Thread::ThreadId WiiExecutionMan::GetTimerThreadId() {
    return TimerThreadRuns(&TimerThread) ? &TimerThread : Qe::Thread::kThreadIdInvalid;
}

void WiiExecutionMan::Init(int32_t hz) {
    {
        Qe::Thread::InterruptsDisabled section;
        TimerTargetHz = hz;
    }
    MainThreadId = Qe::Thread::GetThreadId();
    Qe::Thread::SetThreadPriority(Qe::Thread::kThreadPriorityDefault);
    mpLoadFunction.store(nullptr);
    mLoadEnd.Reset();
    mpLoadUserContext = nullptr;
    IsTimerEnding.store(false);
    IsLoadEnding.store(false);
    mStopWatch.Reset();

    InitTimerThread(hz);
    SetTimerHz(hz);
    mLastRequestedSleepMicroSeconds = mBaseLineThreadSleepMicroSeconds;

    // A thread begun and not yet purged has an id, even before it first runs.
    if (LoadThread.GetId() != Qe::Thread::kThreadIdInvalid) return;
    Qe::Thread::ThreadParameters parameters;
    parameters.mnStackSize = kLoadStackSize;
    parameters.mnPriority = Qe::Thread::kThreadPriorityDefault;
    parameters.mpName = "load_thread";
    if (!LoadThread.Begin(loadThread, this, &parameters, Qe::Thread::Thread::GetGlobalRunnableFunctionUserWrapper()))
        OSReport("WiiExecutionMan: the load thread could not be started\n");
}

void WiiExecutionMan::InitTimerThread(int32_t hz) {
    // The timer's thread, queue and alarm are shared by every manager: a timer still running
    // from an earlier Init is stopped, and an ended one joined, before they are set up again.
    if (TimerThreadRuns(&TimerThread)) StopTimerThread();
    OSJoinThread(&TimerThread, nullptr);
    {
        Qe::Thread::InterruptsDisabled section;
        TimerCurrentHz = hz;
    }
    OSTime now = OSGetTime();
    int64_t period = _CalcPeriod(hz);
    // Joinable, not detached: the purge waits for the thread's end itself, which needs no clock.
    if (!OSCreateThread(&TimerThread, TimerThreadFunc, this, TimerThreadStack + kTimerStackSize, kTimerStackSize,
                        kTimerPriority, 0)) {
        OSReport("WiiExecutionMan: the timer thread could not be started\n");
        return;
    }
    sTimerOwner = this;
    OSInitMessageQueue(&TimerThreadMsgQ, TimerThreadMsgs, kTimerQueueSize);
    OSResumeThread(&TimerThread);
    if (period <= 0) {
        OSReport("WiiExecutionMan: timer rate %d Hz refused; the timer does not tick\n", int(hz));
        return;
    }
    OSCreateAlarm(&TimerAlarm);
    // The first tick comes one period after now.
    OSSetPeriodicAlarm(&TimerAlarm, now + period, period, TimerAlarmHandler);
}

void WiiExecutionMan::TimerAlarmHandler(OSAlarm* alarm, OSContext*) {
    // Interrupt context: the interrupt lock is held, so the rates are read safely.
    if (TimerTargetHz != TimerCurrentHz) {
        int64_t period = _CalcPeriod(TimerTargetHz);
        OSSetPeriodicAlarm(alarm, OSGetTime() + period, period, TimerAlarmHandler);
        TimerCurrentHz = TimerTargetHz;
    }
    // Never blocks: with the queue full this tick is lost.
    OSSendMessage(&TimerThreadMsgQ, ToMessage(kTimerMessageTick), OS_MESSAGE_NOBLOCK);
}

void* WiiExecutionMan::TimerThreadFunc(void*) {
    for (;;) {
        OSMessage message = nullptr;
        OSReceiveMessage(&TimerThreadMsgQ, &message, OS_MESSAGE_BLOCK);
        if (message == ToMessage(kTimerMessageStop)) return nullptr;
        if (message == ToMessage(kTimerMessageTick) && AppMan::sTheAppMan) AppMan::sTheAppMan->TimerFunction();
    }
}

void WiiExecutionMan::StopTimerThread() {
    bool sent;
    {
        Qe::Thread::InterruptsDisabled section;
        OSCancelAlarm(&TimerAlarm);
        sent = OSSendMessage(&TimerThreadMsgQ, ToMessage(kTimerMessageStop), OS_MESSAGE_NOBLOCK);
    }
    // A stop must not be lost to a full queue: with the alarm cancelled the queue drains, so
    // waiting for room is safe for every thread but the timer thread itself.
    if (!sent && GetTimerThreadId() != Qe::Thread::GetThreadId())
        OSSendMessage(&TimerThreadMsgQ, ToMessage(kTimerMessageStop), OS_MESSAGE_BLOCK);
}

void WiiExecutionMan::PurgeTimerThread() {
    const bool running = TimerThreadRuns(&TimerThread);
    if (running) {
        IsTimerEnding.store(true);
        StopTimerThread();
    }
    // Called from the timer's own work: it ends once this tick returns, and the next Init (or
    // purge) joins it.
    if (running && GetTimerThreadId() == Qe::Thread::GetThreadId()) return;
    // The timer thread calls into the application; once this returns it never will again. The
    // join is woken by the thread's end: waiting does not depend on the console clock moving,
    // which nothing does while the process exits or while the main thread waits outside it.
    if (OSJoinThread(&TimerThread, nullptr) && running) OSReport("WiiExecutionMan: the timer thread has ended\n");
}

void WiiExecutionMan::SetTimerHz(int32_t hz) {
    if (hz <= 0) return;  // a period cannot be made of it: the old rate stays
    Qe::Thread::InterruptsDisabled section;
    TimerTargetHz = hz;
}

int32_t WiiExecutionMan::GetTimerHz() {
    Qe::Thread::InterruptsDisabled section;
    return TimerCurrentHz;
}

bool WiiExecutionMan::IsLoadDone() {
    if (mpLoadFunction.load() != nullptr) return false;
    return !mLoadEnd.IsHeldBack();
}

void WiiExecutionMan::Load(LoadFunction function, void* context) {
    mpLoadUserContext = context;
    mpLoadFunction.store(function);
    LoadSemaphore.Post();
}

void WiiExecutionMan::Purge() {
    if (LoadThread.GetId() == Qe::Thread::kThreadIdInvalid) return;
    IsLoadEnding.store(true);
    LoadSemaphore.Post();
    // The load thread clears the flag and wakes this one as it ends. A look at the flag right
    // after the post would race it (found cleared or not, the wake-up taken or left, as the host
    // ran the two), so this waits for its end, a platform event, and then takes that wake-up.
    LoadThread.WaitForEnd();
    while (IsLoadEnding.load()) Wait();
    Wait();
}

void WiiExecutionMan::Wait() { WaitSemaphore.Wait(Qe::Thread::kTimeoutNone); }

void WiiExecutionMan::Wakeup() { WaitSemaphore.Post(); }

int32_t WiiExecutionMan::loadThread(void* context) {
    auto* self = static_cast<WiiExecutionMan*>(context);
    Qe::Thread::SetThreadPriority(Qe::Thread::kThreadPriorityDefault);
    for (;;) {
        self->LoadSemaphore.Wait(Qe::Thread::kTimeoutNone);
        if (self->IsLoadEnding.load()) {
            self->IsLoadEnding.store(false);
            self->Wakeup();
            return 0;
        }
        if (LoadFunction function = self->mpLoadFunction.load()) function(self->mpLoadUserContext);
        // The context goes first: a cleared function lets the main thread post the next job.
        self->mpLoadUserContext = nullptr;
        self->mLoadEnd.Make();  // before the function is cleared
        self->mpLoadFunction.store(nullptr);
        self->Wakeup();
    }
}
