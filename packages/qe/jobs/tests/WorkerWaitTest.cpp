#include <gtest/gtest.h>

#include <optional>

#include "jobs/tests/JobTestSupport.h"
#include "platform/os/Host.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"

using namespace Qe::Jobs;
using qejobs_test::Gate;
using qejobs_test::High;
using qejobs_test::Low;
using qejobs_test::Recorder;
using qejobs_test::RecordingEntry;

namespace {

struct WorkerCase {
    const char* name;
    int workers;
    bool heldJob;  // a job stays not ready until a barrier opened outside the scheduler
};

class IdleWorkers : public ::testing::TestWithParam<WorkerCase> {
protected:
    void SetUp() override { platform::os::SetClockMode(platform::os::ClockMode::Virtual); }
};

// Idle workers wait in the platform, so the main thread's waits move the virtual clock on without
// first waiting out the prompt window for them; and they still run what is submitted or released.
TEST_P(IdleWorkers, NeverHoldTheVirtualClock) {
    const WorkerCase& c = GetParam();
    JobScheduler scheduler;
    scheduler.SetProfiling(false);
    ASSERT_TRUE(scheduler.Initialize(32));
    SchedulerBackend* backend = scheduler.GetBackend();
    for (int i = 0; i < c.workers; ++i) backend->AddThread(JobThreadParameters());
    ASSERT_EQ(backend->GetNumThreads(), c.workers);
    Recorder recorder;
    std::vector<uint32_t> expected;
    // Work first, waited for with platform sleeps, so that the workers run and then go idle.
    for (uint32_t i = 0; i < 8; ++i) {
        Job job;
        job.mEntryPoint = RecordingEntry();
        job.SetParams(Low(&recorder), High(&recorder), i);
        scheduler.Add(job);
        ASSERT_TRUE(job.WaitOn(nullptr, nullptr, 1));
        expected.push_back(i);
    }
    std::optional<Gate> held;
    if (c.heldJob) held.emplace(backend, RecordingEntry(), &recorder, 100);

    const platform::os::ClockCounts before = platform::os::GetClockCounts();
    constexpr int kSleeps = 40;
    for (int i = 0; i < kSleeps; ++i) OSSleepTicks(OSMillisecondsToTicks(2));
    if (held) {
        held->Open();  // signals nobody: a worker finds it on its next look
        for (int i = 0; i < 1000 && !backend->IsDone(held->handle); ++i) OSSleepTicks(OSMillisecondsToTicks(1));
        EXPECT_TRUE(backend->IsDone(held->handle)) << "no worker ran the released job";
        expected.push_back(100);
    }
    const platform::os::ClockCounts after = platform::os::GetClockCounts();

    EXPECT_GE(after.steps - before.steps, uint64_t(kSleeps));
    EXPECT_EQ(after.stepsWaitedOut - before.stepsWaitedOut, 0u) << "a clock step waited for a busy worker";
    EXPECT_EQ(recorder.Order(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, IdleWorkers,
                         ::testing::Values(WorkerCase{"OneWorker", 1, false}, WorkerCase{"FourWorkers", 4, false},
                                           WorkerCase{"WhileAJobIsNotReady", 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
