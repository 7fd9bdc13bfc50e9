#pragma once
// What a scheduler needs of the place its jobs run: one backend per environment.

#include <cstdint>

#include "jobs/JobTypes.h"
#include "thread/ThreadTypes.h"

namespace Qe::Jobs {

struct JobThreadParameters {
    int32_t environment = JOB_ENVIRONMENT_LOCAL;
    uint32_t stackSize = 16384;
    int32_t priority = 0;
    int32_t processor = -1;
    uint32_t affinity = JOB_AFFINITY_ANY;  // the worker classes this thread runs
    const char* ptrToName = "Job Manager - Job Thread";
};

class SchedulerBackend {
public:
    virtual ~SchedulerBackend() = default;
    virtual int32_t GetNumJobsInFlight() const = 0;                     // neither free nor done
    virtual int32_t GetNumThreads() const = 0;
    virtual int32_t GetThreadHandle(int32_t index) const = 0;
    virtual int32_t AddThread(const JobThreadParameters& parameters) = 0;  // the slot used
    virtual void RequestEnd(int32_t threadHandle) = 0;
    virtual void WaitForEnd(int32_t threadHandle) = 0;
    virtual void WakeThreads() = 0;
    virtual Qe::Thread::ThreadId GetThreadId(int32_t threadHandle) const = 0;
    virtual const JobThreadParameters* GetThreadParameters(int32_t threadHandle) const = 0;
    // Claims a slot for a job that stays not ready until its barriers open; an invalid handle
    // when the time-out callback gave up on a full queue.
    virtual JobInstanceHandle AddNotReady(const EntryPoint& entryPoint, const uint32_t params[4]) = 0;
    virtual void GetEnabler(const JobInstanceHandle& handle, uint64_t** ppEntry, uint64_t* pEnableValue) = 0;
    virtual bool IsDone(const JobInstanceHandle& handle) const = 0;
    virtual bool AddEvent(const JobInstanceHandle& handle, const Event& event, When when) = 0;
    virtual Event AddBarrier(const JobInstanceHandle& handle) = 0;
    virtual void SleepOn(const JobInstanceHandle& handle) = 0;
    virtual bool GetAllowSleepOn(const JobInstanceHandle& handle) const = 0;
    virtual void SetProfilingCallback(ProfilerCallback callback) = 0;
    virtual void SetProfilingContext(void* pContext) = 0;
    virtual void FlushProfile() = 0;
    virtual void SetCallingThreadMayRunJobsDeferred(bool enable) = 0;
    virtual void SetCallingThreadMayRunJobsImmediate(bool enable) = 0;
    virtual bool GetCallingThreadMayRunJobsDeferred() const = 0;
    virtual bool GetCallingThreadMayRunJobsImmediate() const = 0;
    virtual bool RunSingleJob(uint32_t affinity) = 0;  // false when nothing suitable was ready
    virtual uint32_t GetJobThreadSleepTimeoutMS() const = 0;
    virtual void SetJobThreadSleepTimeoutMS(uint32_t milliseconds) = 0;
};

}  // namespace Qe::Jobs
