#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "jobs/tests/JobTestSupport.h"
#include "thread/Thread.h"

using namespace Qe::Jobs;

namespace {

constexpr int kJobs = 2000;
constexpr int kQueueSize = 48;  // small, so that submitters find it full and wrap
const uint32_t kWorkerAffinities[] = {JOB_AFFINITY_ANY, JOB_AFFINITY_1, JOB_AFFINITY_2 | JOB_AFFINITY_3};
const uint32_t kJobAffinities[] = {JOB_AFFINITY_ANY, JOB_AFFINITY_0, JOB_AFFINITY_1, JOB_AFFINITY_2};

struct Soak {
    std::unique_ptr<std::atomic<int>[]> runs{new std::atomic<int>[kJobs]};
    std::unique_ptr<std::atomic<uintptr_t>[]> ranOn{new std::atomic<uintptr_t>[kJobs]};
    std::atomic<int> orderBroken{0};
    std::vector<JobInstanceHandle> handles = std::vector<JobInstanceHandle>(kJobs);

    Soak() {
        for (int i = 0; i < kJobs; ++i) {
            runs[i] = 0;
            ranOn[i] = 0;
        }
    }

    // Parameters: the soak (two words), the job's number, and the number of the job it waits for plus 1 (0: none).
    static void Run(uint32_t low, uint32_t high, uint32_t index, uint32_t after) {
        auto* s = qejobs_test::FromWords<Soak>(low, high);
        if (after && s->runs[after - 1].load() != 1) ++s->orderBroken;
        s->ranOn[index] = reinterpret_cast<uintptr_t>(Qe::Thread::GetThreadId());
        ++s->runs[index];
    }
};

struct SoakCase {
    const char* name;
    bool profiling;
};

class JobSoak : public ::testing::TestWithParam<SoakCase> {};

// Job i is submitted by one of two threads; every seventh waits for the job before it.
void SubmitRange(JobScheduler* scheduler, Soak* soak, int first, int step) {
    for (int i = first; i < kJobs; i += step) {
        Job job("Soak");
        job.mEntryPoint = EntryPoint(&Soak::Run);
        job.mEntryPoint.SetAffinity(kJobAffinities[i % 4]);
        job.mEntryPoint.SetPriority(uint32_t(i * 37) & 0xFF);
        job.mEntryPoint.mAllowSleepOn = (i % 5) == 0;
        uint32_t after = 0;
        if (i % 7 == 0 && i >= step) {
            after = uint32_t(i - step + 1);
            job.AddDependency(soak->handles[i - step]);
        }
        job.SetParams(qejobs_test::Low(soak), qejobs_test::High(soak), uint32_t(i), after);
        soak->handles[i] = scheduler->Add(job);
    }
}

struct SubmitArgs {
    JobScheduler* scheduler;
    Soak* soak;
};

TEST_P(JobSoak, EveryJobRunsOnceOnAnAllowedWorker) {
    JobScheduler scheduler;
    scheduler.SetProfiling(GetParam().profiling);
    ASSERT_TRUE(scheduler.Initialize(kQueueSize));
    SchedulerBackend* backend = scheduler.GetBackend();
    for (uint32_t affinity : kWorkerAffinities) {
        JobThreadParameters p;
        p.affinity = affinity;
        backend->AddThread(p);
    }
    ASSERT_EQ(backend->GetNumThreads(), 3);

    Soak soak;
    SubmitArgs args{&scheduler, &soak};
    Qe::Thread::Thread other;
    other.Begin([](void* p) -> int32_t {
        auto* a = static_cast<SubmitArgs*>(p);
        SubmitRange(a->scheduler, a->soak, 1, 2);
        return 0;
    }, &args);
    SubmitRange(&scheduler, &soak, 0, 2);
    other.WaitForEnd();

    for (int i = 0; i < kJobs; ++i) {
        ASSERT_TRUE(soak.handles[i].Valid()) << i;
        if (soak.handles[i].mSubmissionId % 3 == 0)
            backend->SleepOn(soak.handles[i]);
        else
            ASSERT_TRUE(soak.handles[i].WaitOn());
    }
    EXPECT_EQ(backend->GetNumJobsInFlight(), 0);

    int lost = 0;
    int doubled = 0;
    int wrongClass = 0;
    for (int i = 0; i < kJobs; ++i) {
        int n = soak.runs[i].load();
        lost += n == 0;
        doubled += n > 1;
        int worker = -1;
        for (int t = 0; t < 3; ++t)
            if (reinterpret_cast<uintptr_t>(backend->GetThreadId(t)) == soak.ranOn[i].load()) worker = t;
        if (worker < 0 || (kWorkerAffinities[worker] & kJobAffinities[i % 4]) == 0) ++wrongClass;
    }
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(doubled, 0);
    EXPECT_EQ(wrongClass, 0);
    EXPECT_EQ(soak.orderBroken.load(), 0);

    scheduler.Destroy();
    EXPECT_FALSE(scheduler.IsInitialized());
}

INSTANTIATE_TEST_SUITE_P(Modes, JobSoak,
                         ::testing::Values(SoakCase{"ProfilingOff", false}, SoakCase{"ProfilingOn", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
