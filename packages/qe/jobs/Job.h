#pragma once
// The user's description of a job, reusable from one submission to the next: its entry point and
// parameters, the jobs it waits for, and the events it plays when it begins and ends.

#include <cstdint>

#include "jobs/BucketList.h"
#include "jobs/JobTypes.h"

namespace Qe::Jobs {

class Job;
class JobScheduler;

struct Dependency {
    Job* mJob = nullptr;                    // wait for this job's latest submission
    JobInstanceHandle mJobInstanceHandle;   // or for this submission
    int32_t mTrigger = EVENT_WHEN_JOB_END;  // When
};

class Job {
public:
    explicit Job(const char* pName = nullptr);
    ~Job();
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    // A job owned through the jobs allocator; null when it has no memory.
    static Job* Create(const char* pName);
    static void Destroy(Job* pJob);

    void Clear();  // defaults, no parameters, no lists; the last handle stays
    void SetEntryPoint(const EntryPoint& entryPoint) { mEntryPoint = entryPoint; }
    void SetParams(uint32_t p0, uint32_t p1 = 0, uint32_t p2 = 0, uint32_t p3 = 0);
    // Each is false only when a list could not grow.
    bool AddDependency(Job& job, When trigger = EVENT_WHEN_JOB_END);                // the job's next run, whatever it is at submission
    bool AddDependency(const JobInstanceHandle& handle, When trigger = EVENT_WHEN_JOB_END);
    bool AddEvent(const Event& event, When when);                                  // played by every submission
    // Waits only when the job has been submitted; false when the wait was cancelled.
    bool WaitOn(WaitFunction pWaitFunction = nullptr, void* pContext = nullptr, int32_t sleepMs = -1) const;

    void INTERNAL_AddNotReady(JobScheduler& scheduler);
    void INTERNAL_SubmitEventsAndDeps();

    bool mSeen = false;
    EntryPoint mEntryPoint;
    uint32_t mParams[4] = {0, 0, 0, 0};
    JobInstanceHandle mJobInstanceHandle;  // of the last submission
    bool mHasJobDependency = false;
    Detail::BucketListNode<Dependency, 10> mDependencies;
    Detail::BucketListNode<Job*, 6> mDependents;
    Detail::BucketListNode<Event, 10> mEvents[EVENT_WHEN_NUM];
    Event mStartEvent;  // opens the submitted job's own barrier
};

}  // namespace Qe::Jobs
