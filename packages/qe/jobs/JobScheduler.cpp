#include "jobs/JobScheduler.h"

#include "jobs/Job.h"
#include "jobs/LocalBackend.h"

namespace Qe::Jobs {

JobScheduler::~JobScheduler() {
    if (mInitialized) Destroy();
}

bool JobScheduler::Initialize(int32_t queueSize, int32_t) {
    if (mInitialized) return true;
    LocalBackend* backend = LocalBackend::Create(queueSize, mEnableProfiling);
    if (!backend) return false;
    mSchedulers[JOB_ENVIRONMENT_LOCAL] = backend;
    mInitialized = true;
    return true;
}

void JobScheduler::Destroy() {
    if (!mInitialized) return;
    LocalBackend::Delete(static_cast<LocalBackend*>(mSchedulers[JOB_ENVIRONMENT_LOCAL]));
    mSchedulers[JOB_ENVIRONMENT_LOCAL] = nullptr;
    mInitialized = false;
}

SchedulerBackend* JobScheduler::GetBackend(JobEnvironment environment) const {
    if (environment >= JOB_ENVIRONMENT_NUM) return nullptr;
    return mSchedulers[environment];
}

JobInstanceHandle JobScheduler::AddNotReady(const EntryPoint& entryPoint, const uint32_t params[4]) {
    SchedulerBackend* backend = GetBackend(entryPoint.mEnvironment);
    if (!backend) return JobInstanceHandle();
    return backend->AddNotReady(entryPoint, params);
}

JobInstanceHandle JobScheduler::Add(Job& job) {
    job.INTERNAL_AddNotReady(*this);
    if (!job.mJobInstanceHandle.Valid()) return job.mJobInstanceHandle;
    job.INTERNAL_SubmitEventsAndDeps();
    job.mStartEvent.Run();
    job.mJobInstanceHandle.mSchedulerBackend->WakeThreads();
    return job.mJobInstanceHandle;
}

}  // namespace Qe::Jobs
