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

// Jobs append their first parameter here, in the order they run.
struct Recorder {
    std::mutex mutex;
    std::vector<JobWord> order;

    static void Record(JobWord recorder, JobWord value, JobWord, JobWord) {
        auto* r = reinterpret_cast<Recorder*>(recorder);
        std::lock_guard<std::mutex> lock(r->mutex);
        r->order.push_back(value);
    }
    std::vector<JobWord> Order() {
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

// A slot taken straight from the backend, held not ready by one barrier until Open.
struct Gate {
    JobInstanceHandle handle;
    Event barrier;

    Gate(SchedulerBackend* backend, const EntryPoint& entry, JobWord p0 = 0, JobWord p1 = 0) {
        JobWord params[4] = {p0, p1, 0, 0};
        handle = backend->AddNotReady(entry, params);
        barrier = handle.AddBarrier();
    }
    void Open() const { barrier.Run(); }  // ready, but nobody is woken
};

}  // namespace qejobs_test
