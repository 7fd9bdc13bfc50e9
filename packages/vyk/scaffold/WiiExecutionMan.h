#pragma once
// The console's execution manager. A timer thread, woken through a message queue by a periodic
// alarm at the application's rate, runs the application's timer work and wakes the main loop;
// "load_thread" runs one posted function at a time. The timer, its queue and its thread are
// class statics: there is one timer however many managers exist, and only one may run it.

#include <atomic>
#include <cstdint>

#include "dizov/StopWatch.h"
#include "platform/os/HandOver.h"
#include "platform/os/OSAlarm.h"
#include "platform/os/OSSync.h"
#include "platform/os/OSThread.h"
#include "scaffold/ExecutionMan.h"
#include "thread/Semaphore.h"
#include "thread/Thread.h"

class WiiExecutionMan : public ExecutionMan {
public:
    static constexpr int32_t kTimerQueueSize = 32;
    static constexpr uint32_t kTimerStackSize = 4096;
    static constexpr OSPriority kTimerPriority = 6;  // above the thread library's normal OS 16
    static constexpr uint32_t kLoadStackSize = 0x10000;

    WiiExecutionMan() = default;
    ~WiiExecutionMan() override;  // stops whichever of its threads still run
    WiiExecutionMan(const WiiExecutionMan&) = delete;
    WiiExecutionMan& operator=(const WiiExecutionMan&) = delete;

    void Init(int32_t hz) override;
    void InitRenderThread() override {}
    void PurgeRenderThread() override {}
    void PurgeTimerThread() override;  // returns once the timer thread has ended
    void Purge() override;             // returns once the load thread has ended
    void Wait() override;
    void Wakeup() override;
    void Exit() override {}
    Qe::Thread::ThreadId GetCurrentThreadId() override { return Qe::Thread::GetThreadId(); }
    Qe::Thread::ThreadId GetMainThreadId() override { return MainThreadId; }
    Qe::Thread::ThreadId GetRenderThreadId() override { return Qe::Thread::kThreadIdInvalid; }
    Qe::Thread::ThreadId GetLoadThreadId() override { return LoadThread.GetId(); }
    void SetTimerHz(int32_t hz) override;  // a rate of 0 or less is refused
    int32_t GetTimerHz() override;
    void Load(LoadFunction function, void* context) override;
    // A finished load is a hand-over from the load thread (platform::os::HandOver): the main
    // thread polls for it while the load thread ends beside it, and must see it at the same pass
    // on any host.
    bool IsLoadDone() override;
    void Update() override {}
    void InitTimerThread(int32_t hz) override;

    // Time-base ticks of one period at `hz` ticks a second.
    static int64_t _CalcPeriod(int32_t hz);
    static Qe::Thread::ThreadId GetTimerThreadId();  // null when no timer thread runs

private:
    enum : uintptr_t { kTimerMessageTick = 0, kTimerMessageStop = 1 };

    static void TimerAlarmHandler(OSAlarm* alarm, OSContext* context);
    static void* TimerThreadFunc(void* param);
    static int32_t loadThread(void* context);
    void StopTimerThread();

    uint32_t mBaseLineThreadSleepMicroSeconds = 0;
    uint32_t mLastRequestedSleepMicroSeconds = 0;
    std::atomic<bool> IsTimerEnding{false};
    std::atomic<bool> IsLoadEnding{false};  // cleared by the load thread as it ends
    std::atomic<LoadFunction> mpLoadFunction{nullptr};  // non-null while a load is posted or running
    platform::os::HandOver mLoadEnd;                    // the last load's end, marked before the function is cleared
    void* mpLoadUserContext = nullptr;
    Qe::Thread::ThreadId MainThreadId = Qe::Thread::kThreadIdInvalid;
    Qe::Thread::Semaphore WaitSemaphore;
    Qe::Thread::Semaphore LoadSemaphore;
    Qe::Thread::Thread LoadThread;
    void* mConsoleHudMonitor = nullptr;  // no console monitor on this machine
    dizov::StopWatch mStopWatch{zt::core::timer::Stopwatch::UnitsMicroseconds};

    static int32_t TimerTargetHz;   // interrupts disabled: the alarm handler reads it
    static int32_t TimerCurrentHz;  // interrupts disabled
    static OSAlarm TimerAlarm;
    static OSMessageQueue TimerThreadMsgQ;
    static OSMessage TimerThreadMsgs[kTimerQueueSize];
    static OSThread TimerThread;
    alignas(16) static uint8_t TimerThreadStack[kTimerStackSize];
    static WiiExecutionMan* sTimerOwner;  // main thread: the manager that started the timer thread
};
