#pragma once
// What the job system's tests share: a recorder jobs write their parameter into, and a gate, a
// not-ready slot whose barrier the test opens when it likes.

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "jobs/Job.h"
#include "jobs/JobScheduler.h"
#include "jobs/SchedulerBackend.h"

namespace qejobs_test {

using namespace Qe::Jobs;

// A pointer as a job's two words, low word first, and back.
inline uint32_t Low(const void* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }
inline uint32_t High(const void* p) { return uint32_t(uint64_t(reinterpret_cast<uintptr_t>(p)) >> 32); }
template <typename T>
T* FromWords(uint32_t low, uint32_t high) {
    return reinterpret_cast<T*>(uintptr_t(uint64_t(high) << 32 | low));
}

// Jobs append their third parameter here, in the order they run.
struct Recorder {
    std::mutex mutex;
    std::vector<uint32_t> order;

    static void Record(uint32_t low, uint32_t high, uint32_t value, uint32_t) {
        auto* r = FromWords<Recorder>(low, high);
        std::lock_guard<std::mutex> lock(r->mutex);
        r->order.push_back(value);
    }
    std::vector<uint32_t> Order() {
        std::lock_guard<std::mutex> lock(mutex);
        return order;
    }
};

inline EntryPoint RecordingEntry(uint32_t priority = JOB_PRIORITY_MEDIUM, uint32_t affinity = JOB_AFFINITY_ANY) {
    EntryPoint e(&Recorder::Record);
    e.SetPriority(priority);
    e.SetAffinity(affinity);
    return e;
}

// A scheduler without workers runs jobs only where its flags say: this sets both, so that the
// adding thread runs what is ready and a waiting thread runs what became ready later.
inline void RunJobsOnCallingThreads(SchedulerBackend* backend) {
    backend->SetCallingThreadMayRunJobsImmediate(true);
    backend->SetCallingThreadMayRunJobsDeferred(true);
}

// A slot taken straight from the backend, held not ready by one barrier until Open.
struct Gate {
    JobInstanceHandle handle;
    Event barrier;

    Gate(SchedulerBackend* backend, const EntryPoint& entry, const void* context = nullptr, uint32_t value = 0) {
        const uint32_t params[4] = {Low(context), High(context), value, 0};
        handle = backend->AddNotReady(entry, params);
        barrier = handle.AddBarrier();
    }
    void Open() const { barrier.Run(); }  // ready, but nobody is woken
};

}  // namespace qejobs_test
