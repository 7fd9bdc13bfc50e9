#pragma once
// The backend that runs jobs on this machine's threads: a fixed queue of slots whose state lives
// in 64-bit words changed by compare-and-set, the job instances beside them, an incremental
// collector of finished slots and up to 32 worker threads. No operation takes a mutex; an idle
// worker sleeps on a platform semaphore of its own, so that waiting threads never hold the clock.

#include <atomic>
#include <cstdint>

#include "jobs/BucketList.h"
#include "jobs/PriorityQueueEntry.h"
#include "jobs/SchedulerBackend.h"
#include "platform/os/OSSync.h"
#include "thread/AtomicInt.h"
#include "thread/Semaphore.h"
#include "thread/Thread.h"

namespace Qe::Jobs {

class LocalBackend final : public SchedulerBackend {
public:
    static constexpr int32_t kMaxThreads = 32;
    static constexpr uint32_t kEventsPerNode = 16;
    static constexpr uint32_t kProfileBatch = 23;
    static constexpr float kSubmitTimeoutSeconds = 12.0f;

    struct JobInstance {
        uint32_t mBarrierCount = 0;  // interrupts disabled
        EntryPoint mEntryPoint;
        uint64_t mTicksAtSubmission = 0;
        union {
            uint32_t mParams[4];  // before the run
            struct {
                uint64_t mThreadId;
                uint64_t mTicksAtBegin;
                uint64_t mTicksAtEnd;
            } mMetrics;          // after the run
        };
        Detail::BucketListNode<Event, kEventsPerNode> mEventList[EVENT_WHEN_NUM];  // under mEventListInUse
        Detail::ReferenceCount mSleepOnReferenceCount;
        alignas(Qe::Thread::Semaphore) unsigned char mSleepOnSemaphore[sizeof(Qe::Thread::Semaphore)];
        Qe::Thread::AtomicUint32 mEventListInUse{0};  // try-lock of the event lists and played flags
        std::atomic<bool> mEventListPlayed[EVENT_WHEN_NUM] = {false, false};

        JobInstance() : mParams{0, 0, 0, 0} {}
        Qe::Thread::Semaphore* SleepSemaphore() {
            return std::launder(reinterpret_cast<Qe::Thread::Semaphore*>(mSleepOnSemaphore));
        }
        void LockEventList();
        void UnlockEventList() { mEventListInUse.SetValue(0); }
    };

    class JobThread final : public Qe::Thread::IRunnable {
    public:
        int32_t Run(void* pContext) override;

        LocalBackend* mBackend = nullptr;
        std::atomic<bool> mInUse{false};
        std::atomic<bool> mEndRequested{false};
        Qe::Thread::Thread mHandle;
        JobThreadParameters mJtp;
        OSSemaphore mWake{};  // signalled when work may have come for an idle worker
    };

    // Null when memory for the queue cannot be had.
    static LocalBackend* Create(int32_t queueSize, const std::atomic<bool>& enableProfiling);
    static void Delete(LocalBackend* pBackend);  // ends the workers, collects, frees

    int32_t GetNumJobsInFlight() const override;
    int32_t GetNumThreads() const override;
    int32_t GetThreadHandle(int32_t index) const override { return index; }
    int32_t AddThread(const JobThreadParameters& parameters) override;
    void RequestEnd(int32_t threadHandle) override;
    void WaitForEnd(int32_t threadHandle) override;
    void WakeThreads() override;
    Qe::Thread::ThreadId GetThreadId(int32_t threadHandle) const override;
    const JobThreadParameters* GetThreadParameters(int32_t threadHandle) const override;
    JobInstanceHandle AddNotReady(const EntryPoint& entryPoint, const uint32_t params[4]) override;
    void GetEnabler(const JobInstanceHandle& handle, uint64_t** ppEntry, uint64_t* pEnableValue) override;
    bool IsDone(const JobInstanceHandle& handle) const override;
    bool AddEvent(const JobInstanceHandle& handle, const Event& event, When when) override;
    Event AddBarrier(const JobInstanceHandle& handle) override;
    void SleepOn(const JobInstanceHandle& handle) override;
    bool GetAllowSleepOn(const JobInstanceHandle& handle) const override;
    void SetProfilingCallback(ProfilerCallback callback) override { mProfilerCallback = callback; }
    void SetProfilingContext(void* pContext) override { mProfilerContext = pContext; }
    void FlushProfile() override { TryToRunJobInstanceGarbageCollector(1); }
    void SetCallingThreadMayRunJobsDeferred(bool enable) override { mCallingThreadMayRunJobsDeferred = enable; }
    void SetCallingThreadMayRunJobsImmediate(bool enable) override { mCallingThreadMayRunJobsImmediate = enable; }
    bool GetCallingThreadMayRunJobsDeferred() const override { return mCallingThreadMayRunJobsDeferred; }
    bool GetCallingThreadMayRunJobsImmediate() const override { return mCallingThreadMayRunJobsImmediate; }
    bool RunSingleJob(uint32_t affinity) override;
    uint32_t GetJobThreadSleepTimeoutMS() const override { return mJobThreadSleepTimeoutMS; }
    void SetJobThreadSleepTimeoutMS(uint32_t milliseconds) override { mJobThreadSleepTimeoutMS = milliseconds; }

    // 1: every slot; 0: a window of 32 slots from where the last incremental run stopped.
    void TryToRunJobInstanceGarbageCollector(int32_t full);
    int32_t GetQueueSize() const { return mQueueSize; }

private:
    LocalBackend(int32_t queueSize, const std::atomic<bool>& enableProfiling);
    ~LocalBackend() override;
    LocalBackend(const LocalBackend&) = delete;
    LocalBackend& operator=(const LocalBackend&) = delete;

    bool Names(const JobInstanceHandle& handle) const;  // the handle is of this backend and in range
    void InitJobInstance(JobInstance& instance, const EntryPoint& entryPoint, const uint32_t params[4]);
    void ClearJobInstance(JobInstance& instance);
    void RunJobInstance(JobInstance& instance);
    bool PlayEvents(JobInstance& instance, When when);  // true when the list held any event
    void Drain();  // runs ready jobs of any class on this thread until none is left
    void SignalWorkers();  // wakes every idle worker to look at the queue again
    void WaitForWork(JobThread& thread);

    JobInstance* mJobInstances = nullptr;
    Detail::PriorityQueueEntry* mPriorityQueue = nullptr;
    Qe::Thread::AtomicInt32 mPreviousSubmissionIndex{0};  // where the next slot search starts, less 1
    int32_t mQueueSize;
    JobThread mThreads[kMaxThreads];
    Qe::Thread::AtomicUint64 mSubmissionIdCounter{0};
    ProfilerCallback mProfilerCallback = nullptr;
    void* mProfilerContext = nullptr;
    Qe::Thread::AtomicInt32 mGarbageCollectorStart{0};
    const std::atomic<bool>& mEnableProfiling;  // the owning scheduler's flag
    uint32_t mJobThreadSleepTimeoutMS = 1;      // how often an idle worker looks while a job is not ready
    std::atomic<bool> mCallingThreadMayRunJobsDeferred{false};
    std::atomic<bool> mCallingThreadMayRunJobsImmediate{false};
};

}  // namespace Qe::Jobs
