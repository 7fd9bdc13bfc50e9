#pragma once
// The platform side of the application framework: the timer that ticks the application, the
// load thread that runs one posted job at a time, and the wait the main loop blocks in.

#include <cstdint>

#include "thread/ThreadTypes.h"

class ExecutionMan {
public:
    using LoadFunction = void (*)(void* context);

    virtual ~ExecutionMan() = default;
    virtual void Init(int32_t hz) = 0;  // from the main thread, which it records
    virtual void InitRenderThread() = 0;
    virtual void PurgeRenderThread() = 0;
    virtual void PurgeTimerThread() = 0;
    virtual void Purge() = 0;    // ends the load thread
    virtual void Wait() = 0;     // until the next timer tick or finished load
    virtual void Wakeup() = 0;   // ends one Wait
    virtual void Exit() = 0;
    virtual Qe::Thread::ThreadId GetCurrentThreadId() = 0;
    virtual Qe::Thread::ThreadId GetMainThreadId() = 0;
    virtual Qe::Thread::ThreadId GetRenderThreadId() = 0;
    virtual Qe::Thread::ThreadId GetLoadThreadId() = 0;
    virtual void SetTimerHz(int32_t hz) = 0;  // the new rate applies from the next tick
    virtual int32_t GetTimerHz() = 0;
    virtual void Load(LoadFunction function, void* context) = 0;  // only while IsLoadDone
    virtual bool IsLoadDone() = 0;
    virtual void Update() = 0;
    virtual void InitTimerThread(int32_t hz) = 0;
};
