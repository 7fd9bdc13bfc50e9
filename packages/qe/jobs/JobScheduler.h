#pragma once
// The job scheduler: one backend per environment (only the local one exists), created with a
// fixed number of queue slots.

#include <atomic>
#include <cstdint>

#include "jobs/JobTypes.h"
#include "thread/Futex.h"

namespace Qe::Jobs {

class Job;
class SchedulerBackend;
class LocalBackend;

class JobScheduler {
public:
    JobScheduler() = default;
    ~JobScheduler();  // destroys an initialised scheduler
    JobScheduler(const JobScheduler&) = delete;
    JobScheduler& operator=(const JobScheduler&) = delete;

    void SetProfiling(bool enable) { mEnableProfiling.store(enable); }
    bool Initialize(int32_t queueSize, int32_t unused = 0);  // false when memory cannot be had
    // Submits the job; it becomes ready once every job it depends on has passed its trigger.
    JobInstanceHandle Add(Job& job);
    JobInstanceHandle AddNotReady(const EntryPoint& entryPoint, const uint32_t params[4]);
    void Destroy();  // ends the workers, collects and frees the queue

    bool IsInitialized() const { return mInitialized; }
    SchedulerBackend* GetBackend(JobEnvironment environment = JOB_ENVIRONMENT_LOCAL) const;

private:
    SchedulerBackend* mSchedulers[JOB_ENVIRONMENT_NUM] = {nullptr};
    Qe::Thread::Futex mLock;  // kept for the layout; nothing takes it
    std::atomic<bool> mEnableProfiling{true};
    bool mInitialized = false;
};

}  // namespace Qe::Jobs
