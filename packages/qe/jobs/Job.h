#pragma once
// The description of a unit of work for the job scheduler: an entry point (a function of four
// 32-bit words plus its settings) and the four words it is called with. Only the description
// exists so far; the scheduler that queues and runs jobs is not built yet.

#include <cstdint>

namespace Qe::Jobs {

enum JobPriority : uint32_t {
    JOB_PRIORITY_HIGH = 0,
    JOB_PRIORITY_MEDIUM = 128,
    JOB_PRIORITY_LOW = 255,
};

enum JobAffinity : uint32_t {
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

using LocalJobFunction = void (*)(uint32_t, uint32_t, uint32_t, uint32_t);

class EntryPoint {
public:
    EntryPoint() = default;
    explicit EntryPoint(LocalJobFunction job) { SetCode(JOB_ENVIRONMENT_LOCAL, job); }

    void SetDefaultSettings();                                    // every field back to its default
    void SetCode(JobEnvironment environment, LocalJobFunction code);
    void SetName(const char* name);                               // keeps at most 15 characters
    void SetPriority(JobPriority priority) { mPriority = priority; }
    void SetAffinity(JobAffinity affinity) { mAffinity = affinity; }

    char mName[16] = {};
    uint32_t mPriority = JOB_PRIORITY_MEDIUM;  // only the low 8 bits count
    uint32_t mAffinity = JOB_AFFINITY_ANY;
    JobEnvironment mEnvironment = JOB_ENVIRONMENT_LOCAL;
    KernelSwap mKernelSwap = SWAP_DEFAULT;
    CodeRecycle mCodeRecycle = CODE_RECYCLE_DEFAULT;
    bool mBreakOnEntry = false;
    bool mAllowSleepOn = false;
    LocalJobFunction mLocalJob = nullptr;
};

// What a job's owner fills and hands to the scheduler. The scheduler's bookkeeping (instance
// handle, dependencies, events) joins this record when the scheduler is built.
class Job {
public:
    Job() = default;
    explicit Job(const char* name) { mEntryPoint.SetName(name); }

    bool mSeen = false;
    EntryPoint mEntryPoint;
    uint32_t mParams[4] = {};
};

}  // namespace Qe::Jobs
