#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "scaffold/Scheduler.h"

namespace {

using Vyk::DELETE_ON_REMOVE;
using Vyk::DO_NOT_DELETE_ON_REMOVE;

struct Call {
    std::string task;
    float seconds;
    bool operator==(const Call&) const = default;
};
using Calls = std::vector<Call>;

// A task that logs each call, may fail a number of times, and may remove itself.
class LogTask : public Vyk::ITask {
public:
    LogTask(std::string name, Calls& calls, bool* deleted = nullptr)
        : mName(std::move(name)), mCalls(calls), mDeleted(deleted) {}
    ~LogTask() override {
        if (mDeleted) *mDeleted = true;
    }
    void OnTask(float seconds, Vyk::IScheduler* scheduler, uint32_t handle) override {
        mCalls.push_back({mName, seconds});
        mFailed = failures > 0;
        if (failures > 0) --failures;
        if (removeSelf) scheduler->RemoveTask(handle);
    }
    bool Failed() override { return mFailed; }
    const char* GetTaskName() override { return mName.c_str(); }

    int failures = 0;
    bool removeSelf = false;

private:
    std::string mName;
    Calls& mCalls;
    bool* mDeleted;
    bool mFailed = false;
};

using SystemScheduler = Vyk::Scheduler<2, 5, 7>;

struct CatchUpCase {
    float period;
    float firstDelay;
    float dt;
    int calls;
    float countdownAfter;
};

class PeriodicCatchUp : public ::testing::TestWithParam<CatchUpCase> {};

TEST_P(PeriodicCatchUp, CallsAsOftenAsTheCountdownRequires) {
    const CatchUpCase& c = GetParam();
    Calls calls;
    LogTask task("T", calls);
    SystemScheduler scheduler;
    uint32_t handle = scheduler.AddTask(&task, DO_NOT_DELETE_ON_REMOVE, c.period, c.firstDelay);
    scheduler.Update(c.dt);
    EXPECT_EQ(calls, Calls(size_t(c.calls), Call{"T", c.period}));
    ASSERT_NE(scheduler.FindDeterministicTask(handle), nullptr);
    EXPECT_FLOAT_EQ(scheduler.FindDeterministicTask(handle)->mSecondsUntilNextUpdate, c.countdownAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, PeriodicCatchUp,
                         ::testing::Values(CatchUpCase{0.25f, 0.25f, 0.5f, 2, 0.25f},   // -0.25, then 0 still due
                                           CatchUpCase{0.25f, 0.25f, 0.25f, 1, 0.25f},  // exactly due
                                           CatchUpCase{0.25f, 0.25f, 0.1f, 0, 0.15f},
                                           CatchUpCase{0.25f, 0.25f, 0.75f, 3, 0.25f},
                                           CatchUpCase{0.25f, 0.0f, 0.1f, 1, 0.15f},    // first delay 0
                                           CatchUpCase{0.5f, 2.0f, 1.0f, 0, 1.0f}));

TEST(Scheduler, ThreeArgumentAddFirstCallsOnePeriodOn) {
    Calls calls;
    LogTask task("T", calls);
    SystemScheduler scheduler;
    uint32_t handle = scheduler.AddTask(&task, DO_NOT_DELETE_ON_REMOVE, 0.5f);
    EXPECT_FLOAT_EQ(scheduler.FindDeterministicTask(handle)->mSecondsUntilNextUpdate, 0.5f);
}

TEST(Scheduler, PeriodicTasksBehindInterleavePassByPass) {
    Calls calls;
    LogTask a("A", calls), b("B", calls);
    SystemScheduler scheduler;
    scheduler.AddTask(&a, DO_NOT_DELETE_ON_REMOVE, 0.25f);
    scheduler.AddTask(&b, DO_NOT_DELETE_ON_REMOVE, 0.5f);
    scheduler.Update(0.75f);
    EXPECT_EQ(calls, (Calls{{"A", 0.25f}, {"B", 0.5f}, {"A", 0.25f}, {"A", 0.25f}}));
}

TEST(Scheduler, AnUpdateAtTheThresholdIsLostToPeriodicTasksOnly) {
    Calls calls;
    LogTask periodic("P", calls), other("N", calls);
    SystemScheduler scheduler;
    scheduler.SetSecondsBeforeIgnorePassageOfTime(0.5f);
    uint32_t handle = scheduler.AddTask(&periodic, DO_NOT_DELETE_ON_REMOVE, 0.25f);
    scheduler.AddTask(&other, DO_NOT_DELETE_ON_REMOVE, 0.0f);
    scheduler.Update(0.5f);
    scheduler.Update(7.0f);
    scheduler.Update(std::nanf(""));
    EXPECT_EQ(calls.size(), 3u);
    for (const Call& call : calls) EXPECT_EQ(call.task, "N");
    EXPECT_EQ(calls[1].seconds, 7.0f);  // the non-periodic task gets the whole stall
    EXPECT_FLOAT_EQ(scheduler.FindDeterministicTask(handle)->mSecondsUntilNextUpdate, 0.25f);
    calls.clear();
    scheduler.Update(0.25f);
    EXPECT_EQ(calls, (Calls{{"P", 0.25f}, {"N", 0.25f}}));
}

TEST(Scheduler, TheDefaultThresholdIgnoresNothingReal) {
    Calls calls;
    LogTask task("T", calls);
    SystemScheduler scheduler;
    scheduler.AddTask(&task, DO_NOT_DELETE_ON_REMOVE, 1.0f);
    scheduler.Update(10.0f);
    EXPECT_EQ(calls.size(), 10u);
}

TEST(Scheduler, AFailingTaskIsCalledAgainUntilItSucceeds) {
    Calls calls;
    LogTask sim("Sim", calls), pres("Pres", calls);
    sim.failures = 3;
    pres.failures = 1;
    Vyk::Scheduler<10, 5, 15> root;
    root.AddTask(&sim, DO_NOT_DELETE_ON_REMOVE, 0.0f);
    root.AddTask(&pres, DO_NOT_DELETE_ON_REMOVE, 0.0f);
    root.Update(0.02f);
    EXPECT_EQ(calls, (Calls{{"Sim", 0.02f}, {"Pres", 0.02f}, {"Sim", 0.02f}, {"Pres", 0.02f}, {"Sim", 0.02f},
                            {"Sim", 0.02f}}));
}

TEST(Scheduler, NonPeriodicTasksRunOncePerUpdateWithTheElapsedTime) {
    Calls calls;
    LogTask a("A", calls), b("B", calls);
    Vyk::Scheduler<10, 5, 15> root;
    root.AddTask(&a, DO_NOT_DELETE_ON_REMOVE, 0.0f);
    root.AddTask(&b, DO_NOT_DELETE_ON_REMOVE, -1.0f);
    root.Update(0.1f);
    root.Update(0.3f);
    EXPECT_EQ(calls, (Calls{{"A", 0.1f}, {"B", 0.1f}, {"A", 0.3f}, {"B", 0.3f}}));
    EXPECT_FLOAT_EQ(root.GetSchedulerCurrentTime(), 0.4f);
    root.SetSchedulerCurrentTime(5.0f);
    EXPECT_FLOAT_EQ(root.GetSchedulerCurrentTime(), 5.0f);
}

class NonPeriodicPeriod : public ::testing::TestWithParam<float> {};

TEST_P(NonPeriodicPeriod, MakesANonPeriodicTask) {
    Calls calls;
    LogTask task("T", calls);
    SystemScheduler scheduler;
    EXPECT_NE(scheduler.AddTask(&task, DO_NOT_DELETE_ON_REMOVE, GetParam()), 0u);
    EXPECT_EQ(scheduler.GetNumNonDeterministicTasks(), 1u);
    EXPECT_EQ(scheduler.GetNumDeterministicTasks(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Periods, NonPeriodicPeriod, ::testing::Values(0.0f, -0.0f, -1.0f, std::nanf("")));

TEST(Scheduler, ATaskRemovedInItsOwnCallIsNotCalledAgainAndGoesAtTheNextUpdate) {
    Calls calls;
    bool deleted = false;
    auto* task = new LogTask("T", calls, &deleted);
    task->removeSelf = true;
    SystemScheduler scheduler;
    scheduler.AddTask(task, DELETE_ON_REMOVE, 0.25f);
    scheduler.Update(1.0f);  // four calls were due
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_FALSE(deleted);
    scheduler.Update(0.0f);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(scheduler.GetNumDeterministicTasks(), 0u);
}

TEST(Scheduler, ATaskAddedTwiceIsDeletedAfterBothRemovals) {
    Calls calls;
    bool deleted = false;
    auto* task = new LogTask("T", calls, &deleted);
    SystemScheduler scheduler;
    uint32_t periodic = scheduler.AddTask(task, DELETE_ON_REMOVE, 0.5f);
    uint32_t other = scheduler.AddTask(task, DO_NOT_DELETE_ON_REMOVE, 0.0f);  // the first choice stands
    EXPECT_EQ(periodic, 1u);
    EXPECT_EQ(other, 2u);
    scheduler.RemoveTask(periodic);
    scheduler.Update(0.0f);
    EXPECT_FALSE(deleted);
    scheduler.RemoveTask(other);
    scheduler.Update(0.0f);
    EXPECT_TRUE(deleted);
}

TEST(Scheduler, RemovingAHandleThatNamesNoTaskChangesNothing) {
    Calls calls;
    LogTask task("T", calls);
    SystemScheduler scheduler;
    uint32_t handle = scheduler.AddTask(&task, DO_NOT_DELETE_ON_REMOVE, 0.0f);
    for (uint32_t h : {0u, 99u, handle + 1}) scheduler.RemoveTask(h);
    scheduler.Update(0.1f);
    EXPECT_EQ(calls.size(), 1u);
    // Removing twice removes once; the next handle is never a reused one.
    scheduler.RemoveTask(handle);
    scheduler.RemoveTask(handle);
    scheduler.Update(0.1f);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(scheduler.AddTask(&task, DO_NOT_DELETE_ON_REMOVE, 0.0f), handle + 1);
}

TEST(Scheduler, FullListsRefuseAndLeaveTheTaskToTheCaller) {
    Calls calls;
    bool deleted = false;
    std::vector<LogTask*> tasks;
    for (int i = 0; i < 8; ++i) tasks.push_back(new LogTask("T" + std::to_string(i), calls, &deleted));
    {
        SystemScheduler scheduler;
        EXPECT_EQ(scheduler.GetMaxDeterministicTasksAbleToBeScheduled(), 2u);
        EXPECT_EQ(scheduler.GetMaxNonDeterministicTasksAbleToBeScheduled(), 5u);
        EXPECT_NE(scheduler.AddTask(tasks[0], DELETE_ON_REMOVE, 1.0f), 0u);
        EXPECT_NE(scheduler.AddTask(tasks[1], DELETE_ON_REMOVE, 1.0f), 0u);
        EXPECT_EQ(scheduler.AddTask(tasks[2], DELETE_ON_REMOVE, 1.0f), 0u);
        for (int i = 2; i < 7; ++i) EXPECT_NE(scheduler.AddTask(tasks[i], DELETE_ON_REMOVE, 0.0f), 0u);
        EXPECT_EQ(scheduler.AddTask(tasks[7], DELETE_ON_REMOVE, 0.0f), 0u);
        // Refused additions used no handle: seven were given out.
        scheduler.RemoveTask(7);
        scheduler.Update(0.0f);
        EXPECT_TRUE(deleted);
        deleted = false;
        EXPECT_EQ(scheduler.AddTask(tasks[7], DELETE_ON_REMOVE, 0.0f), 8u);
        calls.clear();
    }
    // The destructor neither calls nor deletes what is still registered.
    EXPECT_FALSE(deleted);
    EXPECT_TRUE(calls.empty());
    for (int i = 0; i < 8; ++i)
        if (i != 6) delete tasks[i];
}

TEST(Scheduler, HandlesCountUpFromOneAcrossBothKinds) {
    Calls calls;
    LogTask task("T", calls);
    Vyk::Scheduler<5, 5, 10> scheduler;
    EXPECT_EQ(scheduler.AddTask(&task, DO_NOT_DELETE_ON_REMOVE, 1.0f), 1u);
    EXPECT_EQ(scheduler.AddTask(&task, DO_NOT_DELETE_ON_REMOVE, 0.0f), 2u);
    EXPECT_EQ(scheduler.AddTask(&task, DO_NOT_DELETE_ON_REMOVE, 1.0f, 3.0f), 3u);
}

TEST(Scheduler, TheGameInstancesReportTheirCapacities) {
    Vyk::Scheduler<2, 5, 7> system;
    Vyk::Scheduler<10, 5, 15> root;
    Vyk::Scheduler<5, 5, 10> simulation;
    struct Row {
        Vyk::IScheduler* scheduler;
        uint32_t periodic, nonPeriodic;
    };
    for (const Row& row : {Row{&system, 2, 5}, Row{&root, 10, 5}, Row{&simulation, 5, 5}}) {
        EXPECT_EQ(row.scheduler->GetMaxDeterministicTasksAbleToBeScheduled(), row.periodic);
        EXPECT_EQ(row.scheduler->GetMaxNonDeterministicTasksAbleToBeScheduled(), row.nonPeriodic);
    }
}

}  // namespace
