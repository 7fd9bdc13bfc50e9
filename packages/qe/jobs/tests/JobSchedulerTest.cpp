#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "TwMalloc/ICoreAllocator.h"
#include "jobs/LocalBackend.h"
#include "jobs/tests/JobTestSupport.h"
#include "platform/os/Host.h"
#include "platform/os/OSTime.h"
#include "thread/Semaphore.h"
#include "thread/Thread.h"

using namespace Qe::Jobs;
using qejobs_test::FromWords;
using qejobs_test::Gate;
using qejobs_test::High;
using qejobs_test::Low;
using qejobs_test::Recorder;
using qejobs_test::RecordingEntry;
using qejobs_test::RunJobsOnCallingThreads;

namespace {

// The game's set-up: profiling off, no worker thread, so both calling-thread flags on.
class GameScheduler : public ::testing::Test {
protected:
    void SetUp() override {
        scheduler.SetProfiling(false);
        ASSERT_TRUE(scheduler.Initialize(128, 128));
        backend = scheduler.GetBackend();
        RunJobsOnCallingThreads(backend);
    }
    void TearDown() override { SetTimeoutCallback(nullptr); }

    JobScheduler scheduler;
    SchedulerBackend* backend = nullptr;
    Recorder recorder;
};


TEST(Job, ClearResetsTheDescriptionButKeepsTheHandle) {
    Job job("Compress");
    job.mEntryPoint.SetPriority(JOB_PRIORITY_HIGH);
    job.SetParams(1, 2, 3, 4);
    job.mJobInstanceHandle.mSubmissionId = 7;
    job.AddEvent(Event(), EVENT_WHEN_JOB_END);
    job.Clear();
    EXPECT_STREQ(job.mEntryPoint.mName, "");
    EXPECT_EQ(job.mEntryPoint.mPriority, uint32_t(JOB_PRIORITY_MEDIUM));
    EXPECT_EQ(job.mParams[3], 0u);
    EXPECT_EQ(job.mEvents[EVENT_WHEN_JOB_END].Size(), 0u);
    EXPECT_EQ(job.mJobInstanceHandle.mSubmissionId, 7u);
}

TEST(Job, CreatedThroughTheJobsAllocator) {
    struct Counting : Qe::Allocator::ICoreAllocator {
        int allocs = 0;
        int frees = 0;
        const char* lastName = nullptr;
        ICoreAllocator* host = GetDefaultAllocator();
        void* Alloc(size_t n, const char* name, unsigned int f) override { return Alloc(n, name, f, 16, 0); }
        void* Alloc(size_t n, const char* name, unsigned int f, unsigned int a, unsigned int o) override {
            ++allocs;
            lastName = name;
            return host->Alloc(n, name, f, a, o);
        }
        void Free(void* p, size_t n) override {
            ++frees;
            host->Free(p, n);
        }
    } counting;
    SetAllocator(&counting);
    Job* job = Job::Create("Provider");
    ASSERT_NE(job, nullptr);
    EXPECT_STREQ(counting.lastName, "Qe::Jobs::Job");
    EXPECT_STREQ(job->mEntryPoint.mName, "Provider");
    for (int i = 0; i < 11; ++i) job->AddEvent(Event(), EVENT_WHEN_JOB_END);  // one overflow node
    EXPECT_STREQ(counting.lastName, "Qe::Jobs::Detail::BucketListNode");
    Job::Destroy(job);
    SetAllocator(nullptr);
    EXPECT_EQ(counting.allocs, 2);
    EXPECT_EQ(counting.frees, 2);
}

TEST(JobDeathTest, BreakOnEntryStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            JobScheduler scheduler;
            scheduler.Initialize(4);
            RunJobsOnCallingThreads(scheduler.GetBackend());
            Job job;
            job.mEntryPoint.mBreakOnEntry = true;
            scheduler.Add(job);
        },
        "PANIC: local_job_instance:77: QE_DEBUG_BREAK");
}

TEST(Event, DecrementerLetsOnlyTheLastRunAct) {
    uint32_t value = 0;
    uint32_t counter = 3;
    Event e = Event::WriteValue(&value, 7, &counter);
    e.Run();
    e.Run();
    EXPECT_EQ(value, 0u);
    e.Run();
    EXPECT_EQ(value, 7u);

    uintptr_t wide = 0;
    Event::WritePtrValue(&wide, uintptr_t(0x123456789ABull)).Run();
    EXPECT_EQ(wide, uintptr_t(0x123456789ABull));

    int calls = 0;
    Event::Call([](void* c) { ++*static_cast<int*>(c); }, &calls).Run();
    EXPECT_EQ(calls, 1);
}

// The data providers' pattern: submit, then wait with no function and sleep -1.
TEST_F(GameScheduler, WaitOnReturnsWithoutWorkersAndTheAddingThreadRunsTheJob) {
    static Qe::Thread::ThreadId ranOn;
    ranOn = nullptr;
    Job job("Coilpack");
    job.mEntryPoint = EntryPoint([](uint32_t low, uint32_t high, uint32_t a, uint32_t b) {
        *FromWords<uint32_t>(low, high) = a + b;
        ranOn = Qe::Thread::GetThreadId();
    });
    job.mEntryPoint.SetPriority(JOB_PRIORITY_HIGH);
    job.mEntryPoint.SetAffinity(JOB_AFFINITY_0);
    uint32_t result = 0;
    job.SetParams(Low(&result), High(&result), 40, 2);
    JobInstanceHandle h = scheduler.Add(job);
    ASSERT_TRUE(h.Valid());
    EXPECT_EQ(result, 42u);  // already run during Add
    EXPECT_EQ(ranOn, Qe::Thread::GetThreadId());
    EXPECT_TRUE(job.WaitOn(nullptr, nullptr, -1));
    // Profiling off and no sleeping on: the slot is free at once.
    EXPECT_TRUE(backend->IsDone(h));
    EXPECT_EQ(backend->GetNumJobsInFlight(), 0);
    job.Clear();
    EXPECT_TRUE(job.WaitOn());
}

// A barrier opened outside any job wakes nobody; the waiter runs the job itself.
TEST_F(GameScheduler, WaiterRunsAJobReleasedOutsideTheScheduler) {
    Gate gate(backend, RecordingEntry(), &recorder, 1);
    Job job;
    job.mEntryPoint = RecordingEntry();
    job.SetParams(Low(&recorder), High(&recorder), 2);
    ASSERT_TRUE(job.AddDependency(gate.handle));
    scheduler.Add(job);
    EXPECT_TRUE(recorder.Order().empty());
    EXPECT_FALSE(backend->IsDone(job.mJobInstanceHandle));
    gate.Open();
    EXPECT_TRUE(job.WaitOn());
    EXPECT_EQ(recorder.Order(), (std::vector<uint32_t>{1, 2}));
}

TEST_F(GameScheduler, SleepOnReturnsWithoutWorkers) {
    Gate gate(backend, RecordingEntry(), &recorder, 5);
    gate.Open();
    backend->SleepOn(gate.handle);
    EXPECT_TRUE(backend->IsDone(gate.handle));
    EXPECT_EQ(recorder.Order(), (std::vector<uint32_t>{5}));
}

TEST_F(GameScheduler, DependenciesOrderJobsThroughTheirEndEvents) {
    Gate gate(backend, RecordingEntry(), &recorder, 0);
    Job a, b, c;
    for (auto [job, id] : {std::pair{&a, 1}, {&b, 2}, {&c, 3}}) {
        job->mEntryPoint = RecordingEntry(JOB_PRIORITY_HIGH);
        job->SetParams(Low(&recorder), High(&recorder), uint32_t(id));
    }
    a.AddDependency(gate.handle);
    b.AddDependency(a);
    c.AddDependency(b);  // b's submission at the time c is added
    scheduler.Add(a);
    scheduler.Add(b);
    scheduler.Add(c);
    EXPECT_TRUE(recorder.Order().empty());
    EXPECT_EQ(backend->GetNumJobsInFlight(), 4);
    gate.Open();
    EXPECT_TRUE(c.WaitOn());
    EXPECT_EQ(recorder.Order(), (std::vector<uint32_t>{0, 1, 2, 3}));
}

TEST_F(GameScheduler, EventsPlayAtBeginAndEndAndLateOnesRunAtOnce) {
    uint32_t begun = 0;
    uint32_t ended = 0;
    uint32_t late = 0;
    Job job;
    job.mEntryPoint = RecordingEntry();
    job.SetParams(Low(&recorder), High(&recorder), 9);
    job.AddEvent(Event::WriteValue(&begun, 1), EVENT_WHEN_JOB_BEGIN);
    job.AddEvent(Event::WriteValue(&ended, 2), EVENT_WHEN_JOB_END);
    // More than the inline bucket holds, so the list grows by a node.
    std::atomic<int> calls{0};
    for (int i = 0; i < 25; ++i)
        job.AddEvent(Event::Call([](void* c) { ++*static_cast<std::atomic<int>*>(c); }, &calls), EVENT_WHEN_JOB_END);
    Gate gate(backend, RecordingEntry(), &recorder, 0);
    job.AddDependency(gate.handle);
    JobInstanceHandle h = scheduler.Add(job);
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(h.AddEvent(Event::Call([](void* c) { ++*static_cast<std::atomic<int>*>(c); }, &calls), EVENT_WHEN_JOB_END));
    EXPECT_EQ(begun, 0u);
    gate.Open();
    EXPECT_TRUE(h.WaitOn());
    EXPECT_EQ(begun, 1u);
    EXPECT_EQ(ended, 2u);
    EXPECT_EQ(calls.load(), 45);
    EXPECT_TRUE(h.AddEvent(Event::WriteValue(&late, 3), EVENT_WHEN_JOB_BEGIN));
    EXPECT_EQ(late, 3u);
}

TEST_F(GameScheduler, ABarrierAddedToARunnableJobDoesNothing) {
    Gate gate(backend, RecordingEntry(), &recorder, 1);
    gate.Open();
    Event late = gate.handle.AddBarrier();  // ready already
    EXPECT_EQ(late.mType, Event::kTypeNone);
    EXPECT_TRUE(gate.handle.WaitOn());
    late.Run();
    EXPECT_FALSE(backend->RunSingleJob(JOB_AFFINITY_ANY));
    EXPECT_EQ(recorder.Order(), (std::vector<uint32_t>{1}));
}

// A job run during its submitter's Add may itself submit a job and wait for it.
struct Nested {
    JobScheduler* scheduler;
    Recorder* recorder;
    bool innerDoneBeforeOuterEnds = false;

    static void Outer(uint32_t low, uint32_t high, uint32_t, uint32_t) {
        auto* n = FromWords<Nested>(low, high);
        Job inner;
        inner.mEntryPoint = RecordingEntry();
        inner.SetParams(Low(n->recorder), High(n->recorder), 2);
        n->scheduler->Add(inner);
        n->innerDoneBeforeOuterEnds = inner.WaitOn() && n->recorder->Order().size() == 1;
    }
};

TEST_F(GameScheduler, AJobMaySubmitAndWaitForAnother) {
    Nested nested{&scheduler, &recorder};
    Job outer;
    outer.mEntryPoint = EntryPoint(&Nested::Outer);
    outer.SetParams(Low(&nested), High(&nested));
    scheduler.Add(outer);
    EXPECT_TRUE(outer.WaitOn());
    EXPECT_TRUE(nested.innerDoneBeforeOuterEnds);
}

struct FlagCase {
    const char* name;
    bool immediate;
    bool deferred;
};

class CallingThreadFlags : public ::testing::TestWithParam<FlagCase> {};

// Without workers the two flags alone decide where a job runs, and the getters say what they set.
TEST_P(CallingThreadFlags, AloneDecideWhoRunsJobsWithoutWorkers) {
    const FlagCase& c = GetParam();
    JobScheduler scheduler;
    scheduler.SetProfiling(false);
    ASSERT_TRUE(scheduler.Initialize(8));
    SchedulerBackend* backend = scheduler.GetBackend();
    backend->SetCallingThreadMayRunJobsImmediate(c.immediate);
    backend->SetCallingThreadMayRunJobsDeferred(c.deferred);
    EXPECT_EQ(backend->GetCallingThreadMayRunJobsImmediate(), c.immediate);
    EXPECT_EQ(backend->GetCallingThreadMayRunJobsDeferred(), c.deferred);
    Recorder recorder;
    Job job;
    job.mEntryPoint = RecordingEntry();
    job.SetParams(Low(&recorder), High(&recorder), 1);
    JobInstanceHandle h = scheduler.Add(job);
    EXPECT_EQ(backend->IsDone(h), c.immediate) << "the adding thread runs the job only when asked to";
    if (c.deferred) {
        EXPECT_TRUE(h.WaitOn());  // the waiter runs it
    } else {
        // A wait would never end here; the owner runs the job by hand.
        EXPECT_EQ(backend->RunSingleJob(JOB_AFFINITY_ANY), !c.immediate);
    }
    EXPECT_TRUE(backend->IsDone(h));
    EXPECT_EQ(recorder.Order(), (std::vector<uint32_t>{1}));
}

INSTANTIATE_TEST_SUITE_P(Cases, CallingThreadFlags,
                         ::testing::Values(FlagCase{"Neither", false, false}, FlagCase{"Immediate", true, false},
                                           FlagCase{"Deferred", false, true}, FlagCase{"Both", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JobQueue, AHandleWhoseSlotWasReusedReadsAsDone) {
    JobScheduler scheduler;
    scheduler.SetProfiling(false);
    ASSERT_TRUE(scheduler.Initialize(1));
    RunJobsOnCallingThreads(scheduler.GetBackend());
    Recorder recorder;
    Job first;
    first.mEntryPoint = RecordingEntry();
    first.SetParams(Low(&recorder), High(&recorder), 1);
    JobInstanceHandle h1 = scheduler.Add(first);
    Gate second(scheduler.GetBackend(), RecordingEntry(), &recorder, 2);
    EXPECT_EQ(second.handle.mIndex, h1.mIndex);
    EXPECT_TRUE(scheduler.GetBackend()->IsDone(h1));
    EXPECT_FALSE(scheduler.GetBackend()->IsDone(second.handle));
    second.Open();
    EXPECT_TRUE(second.handle.WaitOn());
}

struct OrderCase {
    const char* name;
    struct Submission {
        uint32_t priority;
        uint32_t affinity;
    };
    std::vector<Submission> jobs;
    uint32_t askedAffinity;
    std::vector<uint32_t> expected;  // the jobs run, by submission number, before nothing suitable is left
};

class RunOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(RunOrder, PicksByStatusAffinityPriorityThenAge) {
    const OrderCase& c = GetParam();
    JobScheduler scheduler;
    ASSERT_TRUE(scheduler.Initialize(16));
    SchedulerBackend* backend = scheduler.GetBackend();
    Recorder recorder;
    std::vector<Gate> gates;
    for (size_t i = 0; i < c.jobs.size(); ++i)
        gates.emplace_back(backend, RecordingEntry(c.jobs[i].priority, c.jobs[i].affinity), &recorder, uint32_t(i));
    for (const Gate& g : gates) g.Open();
    while (backend->RunSingleJob(c.askedAffinity)) {
    }
    EXPECT_EQ(recorder.Order(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunOrder,
    ::testing::Values(
        OrderCase{"PriorityZeroBeforeMedium", {{128, JOB_AFFINITY_0}, {0, JOB_AFFINITY_0}}, JOB_AFFINITY_ANY, {1, 0}},
        OrderCase{"EqualPrioritiesOldestFirst", {{128, JOB_AFFINITY_0}, {128, JOB_AFFINITY_0}, {128, JOB_AFFINITY_0}},
                  JOB_AFFINITY_ANY, {0, 1, 2}},
        OrderCase{"AllowedClassSortsFirstThenTheRestStop",
                  {{0, JOB_AFFINITY_0}, {255, JOB_AFFINITY_0 | JOB_AFFINITY_1}, {128, JOB_AFFINITY_1}},
                  JOB_AFFINITY_1, {2, 1}},
        OrderCase{"WorkerOfClassOneNeverRunsClassZero", {{0, JOB_AFFINITY_0}}, JOB_AFFINITY_1, {}},
        OrderCase{"LowPriorityLast", {{255, JOB_AFFINITY_ANY}, {128, JOB_AFFINITY_ANY}, {0, JOB_AFFINITY_ANY}},
                  JOB_AFFINITY_2, {2, 1, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JobQueue, RunningAndNotReadyJobsAreNotPicked) {
    JobScheduler scheduler;
    ASSERT_TRUE(scheduler.Initialize(4));
    SchedulerBackend* backend = scheduler.GetBackend();
    Recorder recorder;
    Gate held(backend, RecordingEntry(JOB_PRIORITY_HIGH), &recorder, 1);
    EXPECT_FALSE(backend->RunSingleJob(JOB_AFFINITY_ANY));
    EXPECT_EQ(backend->GetNumJobsInFlight(), 1);
    held.Open();
    EXPECT_TRUE(backend->RunSingleJob(JOB_AFFINITY_ANY));
    EXPECT_FALSE(backend->RunSingleJob(JOB_AFFINITY_ANY));
    // Profiling is on by default, so the finished slot waits for the collector.
    EXPECT_EQ(backend->GetNumJobsInFlight(), 0);
    EXPECT_TRUE(backend->IsDone(held.handle));
}

struct Batches {
    std::vector<uint32_t> sizes;
    std::vector<JobMetrics> metrics;
};

TEST(JobQueue, FlushProfileDeliversMetricsInBatchesOf23) {
    JobScheduler scheduler;
    ASSERT_TRUE(scheduler.Initialize(64));
    SchedulerBackend* backend = scheduler.GetBackend();
    RunJobsOnCallingThreads(backend);
    Batches batches;
    backend->SetProfilingCallback([](const JobMetrics* m, uint32_t n, void* ctx) {
        auto* b = static_cast<Batches*>(ctx);
        b->sizes.push_back(n);
        b->metrics.insert(b->metrics.end(), m, m + n);
    });
    backend->SetProfilingContext(&batches);
    Recorder recorder;
    for (int i = 0; i < 30; ++i) {
        Job job("Profiled");
        job.mEntryPoint = RecordingEntry();
        job.mEntryPoint.SetName("Profiled");
        job.SetParams(Low(&recorder), High(&recorder), uint32_t(i));
        scheduler.Add(job);  // run during Add
    }
    EXPECT_EQ(recorder.Order().size(), 30u);
    backend->FlushProfile();
    EXPECT_EQ(batches.sizes, (std::vector<uint32_t>{23, 7}));
    for (const JobMetrics& m : batches.metrics) {
        EXPECT_STREQ(m.entryPoint.mName, "Profiled");
        EXPECT_LE(m.ticksAtSubmission, m.ticksAtBegin);
        EXPECT_LE(m.ticksAtBegin, m.ticksAtEnd);
        EXPECT_EQ(m.threadId, uint64_t(reinterpret_cast<uintptr_t>(Qe::Thread::GetThreadId())));
    }
    backend->FlushProfile();
    EXPECT_EQ(batches.sizes.size(), 2u);  // nothing left to deliver
}

// Submits one job from its own thread, so that the test can watch it wait on a full queue.
struct Submitter {
    JobScheduler* scheduler;
    Job job;
    JobInstanceHandle handle;
    std::atomic<bool> started{false};
    std::atomic<bool> returned{false};
    Qe::Thread::Thread thread;

    Submitter(JobScheduler* s, Recorder* recorder, uint32_t id) : scheduler(s) {
        job.mEntryPoint = RecordingEntry();
        job.SetParams(Low(recorder), High(recorder), id);
        thread.Begin([](void* p) -> int32_t {
            auto* self = static_cast<Submitter*>(p);
            self->started.store(true);
            self->handle = self->scheduler->Add(self->job);
            self->returned.store(true);
            return 0;
        }, this);
    }
    void Join() { thread.WaitForEnd(); }
    void WaitUntilInside() {
        while (!started.load()) std::this_thread::yield();
        for (int i = 0; i < 20000; ++i) std::this_thread::yield();
    }
};

class FullQueue : public ::testing::TestWithParam<bool> {};  // profiling on or off

TEST_P(FullQueue, The129thSubmissionWaitsUntilASlotFrees) {
    JobScheduler scheduler;
    scheduler.SetProfiling(GetParam());
    ASSERT_TRUE(scheduler.Initialize(128, 128));
    SchedulerBackend* backend = scheduler.GetBackend();
    RunJobsOnCallingThreads(backend);
    Recorder recorder;
    std::vector<Gate> gates;
    for (int i = 0; i < 128; ++i) gates.emplace_back(backend, RecordingEntry(), &recorder, uint32_t(i));
    EXPECT_EQ(backend->GetNumJobsInFlight(), 128);

    Submitter late(&scheduler, &recorder, 1000);
    late.WaitUntilInside();
    EXPECT_FALSE(late.returned.load());
    gates[77].Open();
    late.Join();
    ASSERT_TRUE(late.handle.Valid());
    EXPECT_EQ(late.handle.mIndex, gates[77].handle.mIndex);
    EXPECT_TRUE(late.handle.WaitOn());
    EXPECT_EQ(recorder.Order(), (std::vector<uint32_t>{77, 1000}));
    for (int i = 0; i < 128; ++i)
        if (i != 77) gates[i].Open();  // 77's barrier is spent; its slot now holds the late job
    for (const Gate& g : gates) EXPECT_TRUE(g.handle.WaitOn());
    EXPECT_EQ(recorder.Order().size(), 129u);
}

INSTANTIATE_TEST_SUITE_P(Profiling, FullQueue, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ProfilingOn" : "ProfilingOff"; });

std::atomic<int> gTimeoutCalls{0};
bool GiveUp(float) {
    ++gTimeoutCalls;
    return false;
}

TEST_F(GameScheduler, AFullQueueGivesUpOnlyWhenTheTimeoutCallbackSaysSo) {
    std::vector<Gate> gates;
    for (int i = 0; i < 128; ++i) gates.emplace_back(backend, RecordingEntry(), &recorder, uint32_t(i));
    gTimeoutCalls = 0;
    SetTimeoutCallback(&GiveUp);
    Submitter late(&scheduler, &recorder, 1000);
    late.WaitUntilInside();
    EXPECT_FALSE(late.returned.load());
    // The submitter notes its start time on its own; move the clock on until it has given up.
    while (!late.returned.load()) {
        platform::os::AdvanceClock(OSSecondsToTicks(4));
        std::this_thread::yield();
    }
    late.Join();
    EXPECT_FALSE(late.handle.Valid());
    EXPECT_EQ(gTimeoutCalls.load(), 1);
    for (const Gate& g : gates) g.Open();
    EXPECT_TRUE(gates.back().handle.WaitOn());
}

TEST_F(GameScheduler, WaitOnEndsWhenTheWaitFunctionOrTheTimeoutCancels) {
    Gate never(backend, RecordingEntry(), &recorder, 0);
    int asked = 0;
    auto cancelThird = [](void* c) {
        return ++*static_cast<int*>(c) == 3 ? WAIT_ON_CANCEL : WAIT_ON_CONTINUE;
    };
    EXPECT_FALSE(never.handle.WaitOn(cancelThird, &asked, 0));
    EXPECT_EQ(asked, 3);

    // Without a callback the wait would go on for ever; with one that refuses, it ends after 8 s.
    gTimeoutCalls = 0;
    SetTimeoutCallback(&GiveUp);
    OSTime start = OSGetTime();
    EXPECT_FALSE(never.handle.WaitOn(nullptr, nullptr, 1000));
    float waited = float(OSGetTime() - start) / float(kOSTimerClock);
    EXPECT_GT(waited, 8.0f);
    EXPECT_LT(waited, 10.5f);
    EXPECT_EQ(gTimeoutCalls.load(), 1);
    SetTimeoutCallback(nullptr);
    never.Open();
    EXPECT_TRUE(never.handle.WaitOn());
}

// A worker that only runs class 1, so the test decides who runs everything else.
class WithWorker : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scheduler.Initialize(32));
        backend = scheduler.GetBackend();
        JobThreadParameters p;
        p.affinity = JOB_AFFINITY_1;
        EXPECT_EQ(backend->AddThread(p), 0);
        EXPECT_EQ(backend->GetNumThreads(), 1);
        EXPECT_STREQ(backend->GetThreadParameters(0)->ptrToName, "Job Manager - Job Thread");
        EXPECT_NE(backend->GetThreadId(0), nullptr);
    }

    JobScheduler scheduler;
    SchedulerBackend* backend = nullptr;
    Recorder recorder;
};

TEST_F(WithWorker, AJobWithoutDependenciesIsReadyAfterAddAndTheWrongClassNeverRunsIt) {
    Job job;
    job.mEntryPoint = RecordingEntry(JOB_PRIORITY_HIGH, JOB_AFFINITY_0);
    job.SetParams(Low(&recorder), High(&recorder), 1);
    JobInstanceHandle h = scheduler.Add(job);
    for (int i = 0; i < 5000; ++i) std::this_thread::yield();
    EXPECT_TRUE(recorder.Order().empty());  // neither the worker nor the submitter ran it
    EXPECT_FALSE(backend->IsDone(h));
    EXPECT_FALSE(backend->RunSingleJob(JOB_AFFINITY_1));
    EXPECT_TRUE(backend->RunSingleJob(JOB_AFFINITY_0));
    EXPECT_TRUE(backend->IsDone(h));
    EXPECT_EQ(recorder.Order(), (std::vector<uint32_t>{1}));
}

TEST_F(WithWorker, TheImmediateFlagRunsJobsOnTheSubmittingThread) {
    static Qe::Thread::ThreadId ranOn;
    ranOn = nullptr;
    backend->SetCallingThreadMayRunJobsImmediate(true);
    EXPECT_TRUE(backend->GetCallingThreadMayRunJobsImmediate());
    Job job;
    job.mEntryPoint = EntryPoint([](uint32_t, uint32_t, uint32_t, uint32_t) { ranOn = Qe::Thread::GetThreadId(); });
    job.mEntryPoint.SetAffinity(JOB_AFFINITY_0);  // never the worker's
    JobInstanceHandle h = scheduler.Add(job);
    EXPECT_TRUE(backend->IsDone(h));
    EXPECT_EQ(ranOn, Qe::Thread::GetThreadId());
}

struct Blocker {
    Qe::Thread::Semaphore started{0};
    Qe::Thread::Semaphore release{0};
    static void Run(uint32_t low, uint32_t high, uint32_t, uint32_t) {
        auto* b = FromWords<Blocker>(low, high);
        b->started.Post();
        b->release.Wait();
    }
};

TEST_F(WithWorker, ABeginDependencyOpensWhileItsJobStillRuns) {
    Blocker blocker;
    Job a, d;
    a.mEntryPoint = EntryPoint(&Blocker::Run);
    a.mEntryPoint.SetAffinity(JOB_AFFINITY_1);  // the worker's
    a.SetParams(Low(&blocker), High(&blocker));
    d.mEntryPoint = RecordingEntry(JOB_PRIORITY_MEDIUM, JOB_AFFINITY_0);
    d.SetParams(Low(&recorder), High(&recorder), 4);
    Job e;
    e.mEntryPoint = RecordingEntry(JOB_PRIORITY_MEDIUM, JOB_AFFINITY_0);
    e.SetParams(Low(&recorder), High(&recorder), 5);
    backend->SetCallingThreadMayRunJobsDeferred(true);  // the worker takes only class 1
    scheduler.Add(a);
    d.AddDependency(a, EVENT_WHEN_JOB_BEGIN);
    e.AddDependency(a, EVENT_WHEN_JOB_END);
    scheduler.Add(d);
    scheduler.Add(e);
    blocker.started.Wait();
    // a runs on the worker and blocks; d may start, e may not.
    EXPECT_TRUE(d.WaitOn());
    EXPECT_EQ(recorder.Order(), (std::vector<uint32_t>{4}));
    EXPECT_FALSE(backend->RunSingleJob(JOB_AFFINITY_0));
    blocker.release.Post();
    EXPECT_TRUE(e.WaitOn());
    EXPECT_EQ(recorder.Order(), (std::vector<uint32_t>{4, 5}));
}

TEST_F(WithWorker, SleepOnBlocksUntilTheWorkerFinishes) {
    static std::atomic<int> ran{0};
    ran = 0;
    EntryPoint entry([](uint32_t, uint32_t, uint32_t, uint32_t) {
        Qe::Thread::ThreadSleep(5);
        ++ran;
    });
    entry.SetAffinity(JOB_AFFINITY_1);
    entry.mAllowSleepOn = true;
    Job job;
    job.mEntryPoint = entry;
    JobInstanceHandle h = scheduler.Add(job);
    EXPECT_TRUE(backend->GetAllowSleepOn(h) || backend->IsDone(h));
    backend->SleepOn(h);
    EXPECT_EQ(ran.load(), 1);
    EXPECT_TRUE(backend->IsDone(h));
    EXPECT_FALSE(backend->GetAllowSleepOn(h));
    backend->SleepOn(h);  // a second sleeper returns at once
    backend->FlushProfile();
    EXPECT_TRUE(backend->IsDone(h));
}

}  // namespace
