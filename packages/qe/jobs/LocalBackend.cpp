#include "jobs/LocalBackend.h"

#include <algorithm>
#include <new>

#include "TwMalloc/ICoreAllocator.h"
#include "platform/os/OSReport.h"
#include "platform/os/OSTime.h"

namespace Qe::Jobs {

using Detail::PriorityQueueEntry;

static_assert(sizeof(uintptr_t) == sizeof(uint64_t), "a barrier stores a whole queue entry as one pointer-sized word");

namespace {

// The thread whose calls are draining ready jobs right now, so that the jobs it runs, and the
// submissions they make, do not start a nested drain on its stack.
thread_local const LocalBackend* tDraining = nullptr;
// Set on worker threads: they run jobs of their own affinity and never drain on behalf of others.
thread_local bool tIsJobThread = false;

uint64_t ThreadIdWord() { return uint64_t(reinterpret_cast<uintptr_t>(Qe::Thread::GetThreadId())); }

}  // namespace

void LocalBackend::JobInstance::LockEventList() {
    // Never held across anything that waits, so the other party only yields and retries.
    while (!mEventListInUse.SetValueConditional(1, 0)) Qe::Thread::ThreadSleep(0);
}

int32_t LocalBackend::JobThread::Run(void*) {
    tIsJobThread = true;
    while (!mEndRequested.load()) {
        if (!mBackend->RunSingleJob(mJtp.affinity)) mBackend->WaitForWork(*this);
    }
    return 0;
}

// An idle worker sleeps in a platform wait, which the virtual clock sees as idle, instead of
// polling. Work arrives only through a slot claimed or a barrier opened: submission and every job
// whose events ran signal the workers. A barrier opened by other code signals nobody, so while
// any job is not ready the sleep is bounded by the sleep time-out and the worker looks again.
void LocalBackend::WaitForWork(JobThread& thread) {
    bool notReady = false;
    for (int32_t slot = 0; slot < mQueueSize; ++slot) {
        uint64_t entry = mPriorityQueue[slot].Load();
        if (entry == PriorityQueueEntry::kFree) continue;
        uint64_t status = PriorityQueueEntry::StatusOf(entry);
        // A ready job this worker may run: it lost a race for another one, so it tries again.
        if (status == PriorityQueueEntry::kStatusReady && (PriorityQueueEntry::AffinityOf(entry) & thread.mJtp.affinity))
            return;
        notReady = notReady || status == PriorityQueueEntry::kStatusNotReady;
    }
    // A signal given since the scan above is still counted, so none is lost.
    if (notReady)
        OSWaitSemaphoreTimeout(&thread.mWake, OSMillisecondsToTicks(std::max<uint32_t>(mJobThreadSleepTimeoutMS, 1)));
    else
        OSWaitSemaphore(&thread.mWake);
}

void LocalBackend::SignalWorkers() {
    for (JobThread& thread : mThreads) {
        // One pending signal is enough to make a worker look again.
        if (thread.mInUse.load() && OSGetSemaphoreCount(&thread.mWake) <= 0) OSSignalSemaphore(&thread.mWake);
    }
}

LocalBackend* LocalBackend::Create(int32_t queueSize, const std::atomic<bool>& enableProfiling) {
    if (queueSize <= 0 || queueSize > 0x10000) return nullptr;  // a slot index is 16 bits
    Qe::Allocator::ICoreAllocator* allocator = GetAllocator();
    void* memory = allocator->Alloc(sizeof(LocalBackend), "Qe::Jobs::LocalBackend::LocalBackend", 1, 16);
    if (!memory) return nullptr;
    auto* backend = new (memory) LocalBackend(queueSize, enableProfiling);
    void* instances = allocator->Alloc(sizeof(JobInstance) * size_t(queueSize), "Qe::Jobs::LocalBackend::JobInstance", 1, 16);
    void* entries = allocator->Alloc(sizeof(PriorityQueueEntry) * size_t(queueSize), "Qe::Jobs::PriorityQueueEntry", 0, 128);
    if (!instances || !entries) {
        allocator->Free(instances);
        allocator->Free(entries);
        backend->~LocalBackend();
        allocator->Free(memory);
        return nullptr;
    }
    backend->mJobInstances = static_cast<JobInstance*>(instances);
    backend->mPriorityQueue = static_cast<PriorityQueueEntry*>(entries);
    for (int32_t i = 0; i < queueSize; ++i) {
        new (&backend->mJobInstances[i]) JobInstance();
        new (&backend->mPriorityQueue[i]) PriorityQueueEntry();
    }
    return backend;
}

void LocalBackend::Delete(LocalBackend* pBackend) {
    if (!pBackend) return;
    pBackend->~LocalBackend();
    GetAllocator()->Free(pBackend, sizeof(LocalBackend));
}

LocalBackend::LocalBackend(int32_t queueSize, const std::atomic<bool>& enableProfiling)
    : mQueueSize(queueSize), mEnableProfiling(enableProfiling) {
    for (JobThread& thread : mThreads) thread.mBackend = this;
}

LocalBackend::~LocalBackend() {
    for (int32_t i = 0; i < kMaxThreads; ++i) RequestEnd(i);
    for (int32_t i = 0; i < kMaxThreads; ++i) WaitForEnd(i);
    if (!mJobInstances) return;
    TryToRunJobInstanceGarbageCollector(1);
    Qe::Allocator::ICoreAllocator* allocator = GetAllocator();
    for (int32_t i = 0; i < mQueueSize; ++i) {
        JobInstance& instance = mJobInstances[i];
        // A slot still in use here was abandoned by its owner; its semaphore goes with it.
        uint64_t entry = mPriorityQueue[i].Load();
        if (entry != PriorityQueueEntry::kFree && instance.mEntryPoint.mAllowSleepOn &&
            instance.mSleepOnReferenceCount.Get() != 0)
            instance.SleepSemaphore()->~Semaphore();
        instance.~JobInstance();
    }
    allocator->Free(mJobInstances);
    allocator->Free(mPriorityQueue);
}

bool LocalBackend::Names(const JobInstanceHandle& handle) const {
    return handle.Valid() && handle.mSchedulerBackend == this && handle.mIndex < mQueueSize;
}

int32_t LocalBackend::GetNumJobsInFlight() const {
    int32_t count = 0;
    for (int32_t i = 0; i < mQueueSize; ++i) {
        uint64_t entry = mPriorityQueue[i].Load();
        if (entry != PriorityQueueEntry::kFree && PriorityQueueEntry::StatusOf(entry) != PriorityQueueEntry::kStatusDone)
            ++count;
    }
    return count;
}

int32_t LocalBackend::GetNumThreads() const {
    int32_t count = 0;
    for (const JobThread& thread : mThreads) count += thread.mInUse.load() ? 1 : 0;
    return count;
}

int32_t LocalBackend::AddThread(const JobThreadParameters& parameters) {
    for (int32_t i = 0; i < kMaxThreads; ++i) {
        JobThread& thread = mThreads[i];
        if (thread.mInUse.load()) continue;
        thread.mJtp = parameters;
        thread.mEndRequested.store(false);
        OSInitSemaphore(&thread.mWake, 0);
        Qe::Thread::ThreadParameters tp;
        tp.mnStackSize = parameters.stackSize;
        tp.mnPriority = parameters.priority;
        tp.mnProcessor = parameters.processor;
        tp.mpName = parameters.ptrToName ? parameters.ptrToName : "";
        thread.mInUse.store(true);
        if (!thread.mHandle.Begin(&thread, nullptr, &tp)) {
            thread.mInUse.store(false);
            OSReport("Job Manager: could not start a job thread\n");
        }
        return i;
    }
    return 0;
}

void LocalBackend::RequestEnd(int32_t threadHandle) {
    if (threadHandle < 0 || threadHandle >= kMaxThreads) return;
    JobThread& thread = mThreads[threadHandle];
    thread.mEndRequested.store(true);
    if (thread.mInUse.load()) OSSignalSemaphore(&thread.mWake);
}

void LocalBackend::WaitForEnd(int32_t threadHandle) {
    if (threadHandle < 0 || threadHandle >= kMaxThreads) return;
    JobThread& thread = mThreads[threadHandle];
    if (!thread.mInUse.load()) return;
    thread.mHandle.WaitForEnd();
    thread.mInUse.store(false);
}

Qe::Thread::ThreadId LocalBackend::GetThreadId(int32_t threadHandle) const {
    if (threadHandle < 0 || threadHandle >= kMaxThreads) return Qe::Thread::kThreadIdInvalid;
    return mThreads[threadHandle].mHandle.GetId();
}

const JobThreadParameters* LocalBackend::GetThreadParameters(int32_t threadHandle) const {
    if (threadHandle < 0 || threadHandle >= kMaxThreads) return nullptr;
    return &mThreads[threadHandle].mJtp;
}

void LocalBackend::WakeThreads() {
    if (mCallingThreadMayRunJobsImmediate) Drain();
    SignalWorkers();
}

void LocalBackend::Drain() {
    if (tIsJobThread || tDraining == this) return;
    const LocalBackend* outer = tDraining;
    tDraining = this;
    while (RunSingleJob(JOB_AFFINITY_ANY)) {
    }
    tDraining = outer;
}

void LocalBackend::InitJobInstance(JobInstance& instance, const EntryPoint& entryPoint, const uint32_t params[4]) {
    instance.mEntryPoint = entryPoint;
    instance.mTicksAtSubmission = uint64_t(OSGetTime());
    for (int i = 0; i < 4; ++i) instance.mParams[i] = params ? params[i] : 0;
    {
        Qe::Thread::InterruptsDisabled section;
        instance.mBarrierCount = 0;
    }
    instance.mSleepOnReferenceCount.Set(1);
    if (entryPoint.mAllowSleepOn) new (instance.mSleepOnSemaphore) Qe::Thread::Semaphore(0);
    instance.LockEventList();
    for (int w = 0; w < EVENT_WHEN_NUM; ++w) {
        instance.mEventListPlayed[w].store(false);
        instance.mEventList[w].Clear();
    }
    instance.UnlockEventList();
}

void LocalBackend::ClearJobInstance(JobInstance& instance) {
    if (instance.mEntryPoint.mAllowSleepOn) instance.SleepSemaphore()->~Semaphore();
    instance.LockEventList();
    for (int w = 0; w < EVENT_WHEN_NUM; ++w) {
        instance.mEventListPlayed[w].store(false);
        instance.mEventList[w].Clear();
    }
    instance.UnlockEventList();
}

JobInstanceHandle LocalBackend::AddNotReady(const EntryPoint& entryPoint, const uint32_t params[4]) {
    uint64_t id = mSubmissionIdCounter.Increment();
    uint64_t start = uint64_t(OSGetTime());
    uint64_t claimed = PriorityQueueEntry::Make(PriorityQueueEntry::kStatusNotReady, entryPoint.mPriority,
                                                entryPoint.mAffinity, id);
    int32_t from = std::clamp(mPreviousSubmissionIndex.GetValue() + 1, 0, mQueueSize);
    for (;;) {
        for (int32_t slot = from; slot < mQueueSize; ++slot) {
            if (mPriorityQueue[slot].Load() != PriorityQueueEntry::kFree) continue;
            if (!mPriorityQueue[slot].CompareAndSet(PriorityQueueEntry::kFree, claimed)) continue;
            InitJobInstance(mJobInstances[slot], entryPoint, params);
            mPreviousSubmissionIndex.SetValue(slot);
            SignalWorkers();  // idle workers now watch for its barrier to open
            JobInstanceHandle handle;
            handle.mSubmissionId = id;
            handle.mSchedulerBackend = this;
            handle.mIndex = uint16_t(slot);
            return handle;
        }
        TryToRunJobInstanceGarbageCollector(0);
        if (mCallingThreadMayRunJobsDeferred) RunSingleJob(JOB_AFFINITY_ANY);
        TimeoutCallback timeout = GetTimeoutCallback();
        float elapsed = Detail::SecondsSince(start);
        if (elapsed > kSubmitTimeoutSeconds && timeout && !timeout(elapsed)) return JobInstanceHandle();
        from = 0;
    }
}

void LocalBackend::GetEnabler(const JobInstanceHandle& handle, uint64_t** ppEntry, uint64_t* pEnableValue) {
    PriorityQueueEntry& entry = mPriorityQueue[handle.mIndex];
    *ppEntry = &entry.mValue;
    *pEnableValue = PriorityQueueEntry::WithStatus(entry.Load(), PriorityQueueEntry::kStatusReady);
}

Event LocalBackend::AddBarrier(const JobInstanceHandle& handle) {
    if (!Names(handle)) return Event();
    // Once a job is ready, a barrier could only make it run a second time.
    uint64_t current = mPriorityQueue[handle.mIndex].Load();
    if (!PriorityQueueEntry::HoldsId(current, handle.mSubmissionId) ||
        PriorityQueueEntry::StatusOf(current) != PriorityQueueEntry::kStatusNotReady)
        return Event();
    uint64_t* location = nullptr;
    uint64_t enable = 0;
    GetEnabler(handle, &location, &enable);
    JobInstance& instance = mJobInstances[handle.mIndex];
    {
        Qe::Thread::InterruptsDisabled section;
        ++instance.mBarrierCount;
    }
    return Event::WritePtrValue(reinterpret_cast<uintptr_t*>(location), uintptr_t(enable), &instance.mBarrierCount);
}

bool LocalBackend::IsDone(const JobInstanceHandle& handle) const {
    if (!Names(handle)) return true;
    uint64_t entry = mPriorityQueue[handle.mIndex].Load();
    if (!PriorityQueueEntry::HoldsId(entry, handle.mSubmissionId)) return true;
    return PriorityQueueEntry::StatusOf(entry) == PriorityQueueEntry::kStatusDone;
}

bool LocalBackend::GetAllowSleepOn(const JobInstanceHandle& handle) const {
    if (IsDone(handle)) return false;
    return mJobInstances[handle.mIndex].mEntryPoint.mAllowSleepOn;
}

bool LocalBackend::AddEvent(const JobInstanceHandle& handle, const Event& event, When when) {
    if (when < 0 || when >= EVENT_WHEN_NUM) return false;
    if (!Names(handle)) {
        event.Run();
        return true;
    }
    JobInstance& instance = mJobInstances[handle.mIndex];
    const PriorityQueueEntry& slot = mPriorityQueue[handle.mIndex];
    // Once the job has ended, been collected, or its list has played, the event is due now.
    auto alreadyPast = [&] {
        uint64_t entry = slot.Load();
        uint64_t status = PriorityQueueEntry::StatusOf(entry);
        return !PriorityQueueEntry::HoldsId(entry, handle.mSubmissionId) || status == PriorityQueueEntry::kStatusDone ||
               status == PriorityQueueEntry::kStatusCollecting || instance.mEventListPlayed[when].load();
    };
    for (;;) {
        if (alreadyPast()) {
            event.Run();
            return true;
        }
        if (!instance.mEventListInUse.SetValueConditional(1, 0)) {
            Qe::Thread::ThreadSleep(0);
            continue;
        }
        if (alreadyPast()) {
            instance.UnlockEventList();
            event.Run();
            return true;
        }
        bool stored = instance.mEventList[when].Add(event);
        instance.UnlockEventList();
        if (!stored) OSReport("Job Manager: no memory for the event list of job %s\n", instance.mEntryPoint.mName);
        return stored;
    }
}

bool LocalBackend::PlayEvents(JobInstance& instance, When when) {
    instance.LockEventList();
    instance.mEventListPlayed[when].store(true);
    instance.UnlockEventList();
    // Nobody appends once the flag is set, so the list can be walked without the lock.
    bool any = false;
    instance.mEventList[when].ForEach([&any](const Event& event) {
        event.Run();
        any = true;
    });
    return any;
}

void LocalBackend::RunJobInstance(JobInstance& instance) {
    // A begin event may open a dependent's barrier while this job still runs.
    if (PlayEvents(instance, EVENT_WHEN_JOB_BEGIN)) SignalWorkers();
    if (instance.mEntryPoint.mBreakOnEntry) OSPanic("local_job_instance", 77, "QE_DEBUG_BREAK");
    uint64_t begin = uint64_t(OSGetTime());
    const uint32_t p[4] = {instance.mParams[0], instance.mParams[1], instance.mParams[2], instance.mParams[3]};
    if (instance.mEntryPoint.mLocalJob) instance.mEntryPoint.mLocalJob(p[0], p[1], p[2], p[3]);
    instance.mMetrics.mThreadId = ThreadIdWord();
    instance.mMetrics.mTicksAtBegin = begin;
    instance.mMetrics.mTicksAtEnd = uint64_t(OSGetTime());
    if (PlayEvents(instance, EVENT_WHEN_JOB_END)) SignalWorkers();
}

bool LocalBackend::RunSingleJob(uint32_t affinity) {
    const uint64_t requested = uint64_t(~affinity & 63) << PriorityQueueEntry::kAffinityShift;
    int32_t chosen = -1;
    uint64_t chosenEntry = PriorityQueueEntry::kFree;
    uint64_t bestKey = PriorityQueueEntry::kFree;
    for (int32_t slot = 0; slot < mQueueSize; ++slot) {
        uint64_t entry = mPriorityQueue[slot].Load();
        uint64_t key = entry | requested;
        if (key < bestKey) {
            bestKey = key;
            chosen = slot;
            chosenEntry = entry;
        }
    }
    if (chosen < 0 || PriorityQueueEntry::StatusOf(chosenEntry) != PriorityQueueEntry::kStatusReady) return false;
    if ((PriorityQueueEntry::AffinityOf(chosenEntry) & affinity) == 0) return false;
    uint64_t running = PriorityQueueEntry::WithStatus(chosenEntry, PriorityQueueEntry::kStatusRunning);
    PriorityQueueEntry& slot = mPriorityQueue[chosen];
    if (!slot.CompareAndSet(chosenEntry, running)) return false;

    JobInstance& instance = mJobInstances[chosen];
    RunJobInstance(instance);

    uint64_t done = PriorityQueueEntry::WithStatus(running, PriorityQueueEntry::kStatusDone);
    if (instance.mEntryPoint.mAllowSleepOn) {
        Detail::ReferenceCount::AutoScope reference(instance.mSleepOnReferenceCount);
        slot.CompareAndSet(running, done);
        instance.SleepSemaphore()->Post();
    } else if (mEnableProfiling.load()) {
        slot.CompareAndSet(running, done);
    } else {
        slot.CompareAndSet(running, PriorityQueueEntry::kFree);
    }
    // Workers were signalled when the job's events ran, the only way it can have made another
    // job ready; the immediate flag also drains here.
    if (mCallingThreadMayRunJobsImmediate) Drain();
    return true;
}

void LocalBackend::TryToRunJobInstanceGarbageCollector(int32_t full) {
    const int32_t window = std::min(mQueueSize, 32);
    int32_t start = 0;
    {
        Qe::Thread::InterruptsDisabled section;
        int32_t previous = mGarbageCollectorStart.GetValue();
        if (!full) start = previous;
        mGarbageCollectorStart.SetValue((previous + window) % mQueueSize);
    }
    JobMetrics batch[kProfileBatch];
    uint32_t batched = 0;
    int32_t firstFreed = -1;
    int32_t visited = 0;
    int32_t limit = mQueueSize;  // slots this run may still reach before the end of the queue
    int32_t slot = start;
    for (;;) {
        if (slot >= limit) {
            // An incremental run that started late in the queue takes the rest of its window from slot 0.
            if (full || visited >= window || start == 0) break;
            limit = window - visited;
            slot = 0;
            start = 0;
            if (limit <= 0) break;
            continue;
        }
        PriorityQueueEntry& entry = mPriorityQueue[slot];
        JobInstance& instance = mJobInstances[slot];
        ++visited;
        uint64_t value = entry.Load();
        if (value != PriorityQueueEntry::kFree && PriorityQueueEntry::StatusOf(value) == PriorityQueueEntry::kStatusDone) {
            uint64_t collecting = PriorityQueueEntry::WithStatus(value, PriorityQueueEntry::kStatusCollecting);
            if (entry.CompareAndSet(value, collecting)) {
                if (instance.mEntryPoint.mAllowSleepOn && !instance.mSleepOnReferenceCount.CompareAndSet(1, 0)) {
                    entry.CompareAndSet(collecting, value);  // somebody still sleeps on it
                } else {
                    if (!instance.mEntryPoint.mAllowSleepOn) instance.mSleepOnReferenceCount.Set(0);
                    if (mProfilerCallback) {
                        JobMetrics& m = batch[batched++];
                        m.ticksAtSubmission = instance.mTicksAtSubmission;
                        m.ticksAtBegin = instance.mMetrics.mTicksAtBegin;
                        m.ticksAtEnd = instance.mMetrics.mTicksAtEnd;
                        m.threadId = instance.mMetrics.mThreadId;
                        m.entryPoint = instance.mEntryPoint;
                        if (batched == kProfileBatch) {
                            mProfilerCallback(batch, batched, mProfilerContext);
                            batched = 0;
                        }
                    }
                    ClearJobInstance(instance);
                    if (firstFreed < 0) firstFreed = slot;
                    entry.CompareAndSet(collecting, PriorityQueueEntry::kFree);
                    if (!full && visited > window) break;
                }
            }
        }
        ++slot;
    }
    if (firstFreed < 0)
        Qe::Thread::ThreadSleep(0);
    else
        mPreviousSubmissionIndex.SetValue(firstFreed - 1);
    if (batched && mProfilerCallback) mProfilerCallback(batch, batched, mProfilerContext);
}

void LocalBackend::SleepOn(const JobInstanceHandle& handle) {
    while (!IsDone(handle)) {
        if (mCallingThreadMayRunJobsDeferred) {
            if (!RunSingleJob(JOB_AFFINITY_ANY)) Qe::Thread::ThreadSleep(0);
            continue;
        }
        if (!Names(handle) || !mJobInstances[handle.mIndex].mEntryPoint.mAllowSleepOn) {
            Qe::Thread::ThreadSleep(0);  // no semaphore to sleep on: poll
            continue;
        }
        JobInstance& instance = mJobInstances[handle.mIndex];
        Detail::ReferenceCount::AutoScope reference(instance.mSleepOnReferenceCount);
        if (reference.Valid() && !IsDone(handle)) {
            instance.SleepSemaphore()->Wait();
            instance.SleepSemaphore()->Post();  // so that every sleeper wakes
        }
    }
}

}  // namespace Qe::Jobs
