#include "jobs/Job.h"

#include <new>

#include "TwMalloc/ICoreAllocator.h"
#include "jobs/JobScheduler.h"
#include "jobs/SchedulerBackend.h"

namespace Qe::Jobs {

Job::Job(const char* pName) { mEntryPoint.SetName(pName); }

Job::~Job() = default;

Job* Job::Create(const char* pName) {
    void* memory = GetAllocator()->Alloc(sizeof(Job), "Qe::Jobs::Job", 0, alignof(Job));
    return memory ? new (memory) Job(pName) : nullptr;
}

void Job::Destroy(Job* pJob) {
    if (!pJob) return;
    pJob->~Job();
    GetAllocator()->Free(pJob, sizeof(Job));
}

void Job::Clear() {
    mEntryPoint.SetDefaultSettings();
    for (uint32_t& p : mParams) p = 0;
    mSeen = false;
    mHasJobDependency = false;
    mDependencies.Clear();
    mDependents.Clear();
    for (auto& list : mEvents) list.Clear();
    mStartEvent = Event();
}

void Job::SetParams(uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3) {
    mParams[0] = p0;
    mParams[1] = p1;
    mParams[2] = p2;
    mParams[3] = p3;
}

bool Job::AddDependency(Job& job, When trigger) {
    Dependency d;
    d.mJob = &job;
    d.mTrigger = trigger;
    if (!mDependencies.Add(d)) return false;
    mHasJobDependency = true;
    return job.mDependents.Add(this);
}

bool Job::AddDependency(const JobInstanceHandle& handle, When trigger) {
    Dependency d;
    d.mJobInstanceHandle = handle;
    d.mTrigger = trigger;
    return mDependencies.Add(d);
}

bool Job::AddEvent(const Event& event, When when) {
    if (when < 0 || when >= EVENT_WHEN_NUM) return false;
    return mEvents[when].Add(event);
}

bool Job::WaitOn(WaitFunction pWaitFunction, void* pContext, int32_t sleepMs) const {
    if (!mJobInstanceHandle.Valid()) return true;
    return mJobInstanceHandle.WaitOn(pWaitFunction, pContext, sleepMs);
}

void Job::INTERNAL_AddNotReady(JobScheduler& scheduler) {
    mJobInstanceHandle = scheduler.AddNotReady(mEntryPoint, mParams);
    mStartEvent = mJobInstanceHandle.AddBarrier();
}

void Job::INTERNAL_SubmitEventsAndDeps() {
    const JobInstanceHandle self = mJobInstanceHandle;
    mDependencies.ForEach([&](const Dependency& d) {
        When trigger = When(d.mTrigger);
        if (d.mJob) d.mJob->mJobInstanceHandle.AddEvent(self.AddBarrier(), trigger);
        if (d.mJobInstanceHandle.Valid()) d.mJobInstanceHandle.AddEvent(self.AddBarrier(), trigger);
    });
    for (int w = 0; w < EVENT_WHEN_NUM; ++w)
        mEvents[w].ForEach([&](const Event& e) { self.AddEvent(e, When(w)); });
}

}  // namespace Qe::Jobs
