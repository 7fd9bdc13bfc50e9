#pragma once
// The values every part of the job system shares: the settings of a job's entry point, the events
// a job plays when it begins or ends, the handle of a submitted job, and the module's allocator
// and time-out callback.

#include <cstddef>
#include <cstdint>

namespace Qe::Allocator {
class ICoreAllocator;
}

namespace Qe::Jobs {

enum JobPriority : uint32_t {  // only the low 8 bits are used; 0 is the most urgent
    JOB_PRIORITY_HIGH = 0,
    JOB_PRIORITY_MEDIUM = 128,
    JOB_PRIORITY_LOW = 255,
};

enum JobAffinity : uint32_t {  // a set of worker classes
    JOB_AFFINITY_NONE = 0,
    JOB_AFFINITY_0 = 1,
    JOB_AFFINITY_1 = 2,
    JOB_AFFINITY_2 = 4,
    JOB_AFFINITY_3 = 8,
    JOB_AFFINITY_4 = 16,
    JOB_AFFINITY_5 = 32,
    JOB_AFFINITY_ANY = 63,
};

enum JobEnvironment : uint32_t {
    JOB_ENVIRONMENT_LOCAL = 0,
    JOB_ENVIRONMENT_NUM = 1,
};

enum KernelSwap : uint32_t { SWAP_OFF = 0, SWAP_DEFAULT = 0, SWAP_ON = 1 };
enum CodeRecycle : uint32_t { CODE_RECYCLE_OFF = 0, CODE_RECYCLE_ON = 1, CODE_RECYCLE_DEFAULT = 1 };

enum When : int32_t {
    EVENT_WHEN_JOB_BEGIN = 0,
    EVENT_WHEN_JOB_END = 1,
    EVENT_WHEN_NUM = 2,
};

enum WaitOnControl : int32_t {
    WAIT_ON_CANCEL = 0,
    WAIT_ON_CONTINUE = 1,
    WAIT_ON_YIELD_THEN_CONTINUE = 2,
};

// A job is a function of four 32-bit words. A host pointer does not fit one word: it travels as
// two, low word first.
using LocalJobFunction = void (*)(uint32_t, uint32_t, uint32_t, uint32_t);
using WaitFunction = WaitOnControl (*)(void* pContext);
// Asked once a submission or a wait has taken too long; false gives up.
using TimeoutCallback = bool (*)(float elapsedSeconds);

inline constexpr size_t kEntryPointNameSize = 16;  // 15 characters and the terminator

struct EntryPoint {
    char mName[kEntryPointNameSize];
    uint32_t mPriority;        // JobPriority
    uint32_t mAffinity;        // JobAffinity
    JobEnvironment mEnvironment;
    KernelSwap mKernelSwap;    // carried; no effect locally
    CodeRecycle mCodeRecycle;  // carried; no effect locally
    bool mBreakOnEntry;        // running the job stops the program
    bool mAllowSleepOn;        // waiters may block on a semaphore instead of polling
    LocalJobFunction mLocalJob;

    EntryPoint();
    EntryPoint(JobEnvironment environment, LocalJobFunction code, uint32_t codeSize);
    explicit EntryPoint(LocalJobFunction job);
    EntryPoint(const EntryPoint& other) = default;
    EntryPoint& operator=(const EntryPoint& other) = default;

    void SetDefaultSettings();                                   // every field back to its default
    void SetCode(JobEnvironment environment, LocalJobFunction code);
    void SetName(const char* pName);                             // at most 15 characters; null gives ""
    void SetPriority(uint32_t priority) { mPriority = priority & 0xFF; }
    void SetAffinity(uint32_t affinity) { mAffinity = affinity & JOB_AFFINITY_ANY; }
};

// Something done when a job begins or ends: a word written or a function called. With a
// decrementer, only the run that takes the counter to 0 acts (this is how barriers open).
struct Event {
    enum Type : int32_t { kTypeNone = 0, kTypeWriteValue = 1, kTypeCallback = 2, kTypeWritePtrValue = 3 };
    using Callback = void (*)(void* pContext);

    int32_t mType = kTypeNone;
    union {
        uint32_t mWriteValue;
        uintptr_t mWritePtrValue;
        Callback mCallback;
    };
    union {
        uint32_t* mWriteLocation;
        uintptr_t* mWritePtrLocation;
        void* mContext;
    };
    uint32_t* mDecrementerLocation = nullptr;  // interrupts disabled

    Event() : mWritePtrValue(0), mContext(nullptr) {}
    static Event WriteValue(uint32_t* pLocation, uint32_t value, uint32_t* pDecrementer = nullptr);
    static Event WritePtrValue(uintptr_t* pLocation, uintptr_t value, uint32_t* pDecrementer = nullptr);
    static Event Call(Callback callback, void* pContext, uint32_t* pDecrementer = nullptr);

    // Values are stored atomically: the usual reader is another thread polling the location.
    void Run() const;
};

class SchedulerBackend;

struct JobInstanceHandle {
    uint64_t mSubmissionId = 0;
    SchedulerBackend* mSchedulerBackend = nullptr;
    uint16_t mIndex = 0;    // queue slot
    uint16_t mPadding = 0;

    bool Valid() const { return mSchedulerBackend && (mIndex != 0 || mSubmissionId != 0); }
    bool AddEvent(const Event& event, When when) const;  // false when the event could not be stored
    Event AddBarrier() const;                            // the job stays not ready until this runs
    // Polls until the job is done. A sleep of 0 or more sleeps between checks, a negative one only
    // yields. False when the wait function or the time-out callback cancelled the wait.
    bool WaitOn(WaitFunction pWaitFunction = nullptr, void* pContext = nullptr, int32_t sleepMs = -1) const;
};

struct JobMetrics {
    uint64_t ticksAtSubmission;
    uint64_t ticksAtBegin;
    uint64_t ticksAtEnd;
    uint64_t threadId;
    EntryPoint entryPoint;
};
using ProfilerCallback = void (*)(const JobMetrics* pMetrics, uint32_t count, void* pContext);

// Every object of the job system is allocated and freed through this allocator; until one is
// set, the process-wide default serves.
void SetAllocator(Qe::Allocator::ICoreAllocator* pAllocator);
Qe::Allocator::ICoreAllocator* GetAllocator();

// Null by default: a long submission or wait then never gives up.
void SetTimeoutCallback(TimeoutCallback callback);
TimeoutCallback GetTimeoutCallback();

namespace Detail {
// One pass of a wait: asks the wait function, sleeps or yields, and consults the time-out
// callback once 8 seconds have passed since `startTicks`. False ends the wait.
bool WaitOnYieldHelper(WaitFunction pWaitFunction, void* pContext, int32_t sleepMs, uint64_t startTicks,
                       bool bSuppressTimeout);
float SecondsSince(uint64_t startTicks);
}  // namespace Detail

}  // namespace Qe::Jobs
