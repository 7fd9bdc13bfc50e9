#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "TestApp.h"
#include "platform/os/Host.h"
#include "platform/os/OSThread.h"
#include "scaffold/WiiExecutionMan.h"
#include "thread/Thread.h"

namespace {

using corvalo::test::TestApp;

constexpr OSTime kPeriod60 = 1012500;  // 60.75 MHz / 60
constexpr OSTime kPeriod30 = 2025000;
// Reads of the virtual time base move it on a little; a tick is never late by more than this.
constexpr OSTime kSlack = 20000;

// The application and its manager, driven by hand from the test's main thread.
struct Timer : ::testing::Test {
    TestApp app;
    WiiExecutionMan em;

    void SetUp() override { app.mExecutionMan = &em; }

    // Blocks until `n` more timer ticks have reached the application.
    void WaitTicks(int n) {
        int32_t target = app.timerTicks.GetValue() + n;
        while (app.timerTicks.GetValue() < target) em.Wait();
    }
};

TEST_F(Timer, ReportsTheRatePeriodsOfTheTimeBase) {
    EXPECT_EQ(WiiExecutionMan::_CalcPeriod(60), kPeriod60);
    EXPECT_EQ(WiiExecutionMan::_CalcPeriod(30), kPeriod30);
    EXPECT_EQ(WiiExecutionMan::_CalcPeriod(50), 1215000);
    EXPECT_EQ(WiiExecutionMan::_CalcPeriod(0), 0);
    EXPECT_EQ(WiiExecutionMan::_CalcPeriod(-60), 0);
}

TEST_F(Timer, TicksComeOnThePeriodOnTheTimerThread) {
    OSTime start = OSGetTime();
    em.Init(60);
    EXPECT_EQ(em.GetMainThreadId(), Qe::Thread::GetThreadId());
    EXPECT_EQ(em.GetTimerHz(), 60);
    Qe::Thread::ThreadId timer = WiiExecutionMan::GetTimerThreadId();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(OSGetThreadPriority(timer), 6);
    EXPECT_EQ(timer->stackSize, 4096u);
    EXPECT_FALSE(timer->attr & OS_THREAD_ATTR_DETACH) << "the purge joins it";

    WaitTicks(10);
    auto ticks = app.Ticks();
    ASSERT_EQ(ticks.size(), 10u);
    EXPECT_NEAR(double(ticks[0].time - start), double(kPeriod60), double(kSlack));
    for (size_t i = 0; i < ticks.size(); ++i) {
        EXPECT_EQ(ticks[i].tick, int32_t(i));
        EXPECT_EQ(ticks[i].thread, timer);
        if (i > 0) {
            EXPECT_NEAR(double(ticks[i].time - ticks[i - 1].time), double(kPeriod60), double(kSlack)) << i;
        }
    }
    EXPECT_EQ(app.mTimerTick, 10);
}

TEST_F(Timer, ARateChangeTakesEffectAtTheNextAlarm) {
    em.Init(60);
    WaitTicks(3);
    em.SetTimerHz(30);
    EXPECT_EQ(em.GetTimerHz(), 60);  // stored only; the alarm applies it
    WaitTicks(1);                    // still on the old schedule, and re-arms
    EXPECT_EQ(em.GetTimerHz(), 30);
    WaitTicks(3);
    auto ticks = app.Ticks();
    ASSERT_EQ(ticks.size(), 7u);
    EXPECT_NEAR(double(ticks[3].time - ticks[2].time), double(kPeriod60), double(kSlack));
    for (size_t i = 4; i < 7; ++i)
        EXPECT_NEAR(double(ticks[i].time - ticks[i - 1].time), double(kPeriod30), double(kSlack)) << i;
}

struct RefusedRate : Timer, ::testing::WithParamInterface<int32_t> {};

TEST_P(RefusedRate, KeepsTheOldRate) {
    em.Init(60);
    WaitTicks(2);
    em.SetTimerHz(GetParam());
    WaitTicks(3);
    EXPECT_EQ(em.GetTimerHz(), 60);
    auto ticks = app.Ticks();
    for (size_t i = 1; i < ticks.size(); ++i)
        EXPECT_NEAR(double(ticks[i].time - ticks[i - 1].time), double(kPeriod60), double(kSlack)) << i;
}

INSTANTIATE_TEST_SUITE_P(Rates, RefusedRate, ::testing::Values(0, -1, -60, INT32_MIN));

TEST_F(Timer, AFullQueueDropsTicks) {
    app.holdFirstTick = true;
    em.Init(60);
    app.firstTickEntered.Wait();  // tick 0 is now held inside the callback
    OSTime first = app.Ticks()[0].time;
    // 40 more alarms while nobody takes from the queue: 32 fit, 8 are lost.
    platform::os::AdvanceClock(40 * kPeriod60);
    app.releaseFirstTick.Post();
    for (int i = 0; i < 33; ++i) em.Wait();
    EXPECT_EQ(app.timerTicks.GetValue(), 33);
    WaitTicks(1);
    auto ticks = app.Ticks();
    ASSERT_EQ(ticks.size(), 34u);
    for (size_t i = 1; i < 33; ++i) EXPECT_GE(ticks[i].time, first + 40 * kPeriod60) << i;  // served late
    EXPECT_NEAR(double(ticks[33].time - first), double(41 * kPeriod60), double(kSlack));
}

// Holds the timer thread in its first tick, fills the queue, then lets it go a little later.
int32_t ReleaseLater(void* context) {
    Qe::Thread::ThreadSleep(50);
    static_cast<TestApp*>(context)->releaseFirstTick.Post();
    return 0;
}

TEST_F(Timer, AStopIsNotLostToAFullQueue) {
    app.holdFirstTick = true;
    em.Init(60);
    app.firstTickEntered.Wait();
    platform::os::AdvanceClock(40 * kPeriod60);
    Qe::Thread::Thread releaser;
    releaser.Begin(ReleaseLater, &app);
    em.PurgeTimerThread();
    EXPECT_EQ(WiiExecutionMan::GetTimerThreadId(), nullptr);
    EXPECT_EQ(app.timerTicks.GetValue(), 33);  // the queued ticks, then the stop
    releaser.WaitForEnd();
}

TEST_F(Timer, StopsAndStartsAgain) {
    em.Init(60);
    WaitTicks(2);
    em.PurgeTimerThread();
    EXPECT_EQ(WiiExecutionMan::GetTimerThreadId(), nullptr);
    int32_t stopped = app.timerTicks.GetValue();
    Qe::Thread::ThreadSleep(100);  // six periods with no timer
    EXPECT_EQ(app.timerTicks.GetValue(), stopped);

    em.InitTimerThread(30);
    em.SetTimerHz(30);
    EXPECT_EQ(em.GetTimerHz(), 30);
    WaitTicks(2);
    auto ticks = app.Ticks();
    EXPECT_NEAR(double(ticks.back().time - ticks[ticks.size() - 2].time), double(kPeriod30), double(kSlack));
}

// The purge waits for the timer thread's end, not for the console clock: here the only thread
// that moves the clock (the test's) waits on the host for the purge, so the clock stands still.
TEST_F(Timer, APurgeEndsTheTimerWhileTheConsoleClockStandsStill) {
    em.Init(60);
    WaitTicks(2);
    std::thread purger([&] { em.PurgeTimerThread(); });
    purger.join();
    EXPECT_EQ(WiiExecutionMan::GetTimerThreadId(), nullptr);
    const int32_t stopped = app.timerTicks.GetValue();
    platform::os::AdvanceClock(5 * kPeriod60);
    EXPECT_EQ(app.timerTicks.GetValue(), stopped);
}

// The timer's own work may stop it: that purge returns at once (the thread cannot wait for its
// own end), the thread ends after the tick, and a purge from elsewhere joins it.
TEST_F(Timer, AStopFromTheTimersOwnTickEndsItAfterTheTick) {
    app.onTimerTick = [&](TestApp&, int32_t tick) {
        if (tick == 1) em.PurgeTimerThread();
    };
    em.Init(60);
    WaitTicks(2);
    em.PurgeTimerThread();
    EXPECT_EQ(WiiExecutionMan::GetTimerThreadId(), nullptr);
    platform::os::AdvanceClock(5 * kPeriod60);
    EXPECT_EQ(app.timerTicks.GetValue(), 2) << "no tick after the one that stopped it";
    app.onTimerTick = nullptr;
    em.InitTimerThread(60);
    WaitTicks(2);
    EXPECT_EQ(app.timerTicks.GetValue(), 4);
}

// A process that ends while the timer's work waits on the console clock (as the console's
// return to its menu ends it in the middle of a frame): the manager's static destructor stops the
// timer once that wait is over, and the process ends.
void ReportTheTimerAtExit() {
    if (WiiExecutionMan::GetTimerThreadId() == nullptr) std::fputs("the timer thread had ended\n", stderr);
}

TEST(TimerDeathTest, AnExitWhileATickWaitsOnTheClockEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit(ReportTheTimerAtExit);  // runs after the statics below are gone
            static Qe::Thread::Semaphore inTick{0};
            static TestApp app;
            static WiiExecutionMan em;
            app.mExecutionMan = &em;
            app.onTimerTick = [](TestApp&, int32_t tick) {
                if (tick != 0) return;
                inTick.Post();
                OSSleepTicks(OSMillisecondsToTicks(5));
            };
            em.Init(60);
            inTick.Wait();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "the timer thread had ended");
}

struct LoadJob {
    TestApp* app;
    Qe::Thread::ThreadId thread = nullptr;
    int runs = 0;
};

void RunLoadJob(void* context) {
    auto* job = static_cast<LoadJob*>(context);
    job->thread = Qe::Thread::GetThreadId();
    Qe::Thread::ThreadSleep(30);  // two ticks pass meanwhile
    ++job->runs;
}

TEST_F(Timer, TheLoadThreadRunsOnePostedFunctionAtATime) {
    em.Init(60);
    Qe::Thread::ThreadId loader = em.GetLoadThreadId();
    ASSERT_NE(loader, nullptr);
    EXPECT_NE(loader, em.GetMainThreadId());
    EXPECT_EQ(OSGetThreadPriority(loader), 16);
    EXPECT_TRUE(em.IsLoadDone());

    LoadJob first{&app}, second{&app};
    em.Load(RunLoadJob, &first);
    EXPECT_FALSE(em.IsLoadDone());
    while (!em.IsLoadDone()) em.Wait();
    EXPECT_EQ(first.runs, 1);
    EXPECT_EQ(first.thread, loader);
    EXPECT_GE(app.timerTicks.GetValue(), 1);  // the main thread's waits went on meanwhile

    em.Load(RunLoadJob, &second);
    while (!em.IsLoadDone()) em.Wait();
    EXPECT_EQ(second.runs, 1);
    EXPECT_EQ(first.runs, 1);

    em.Purge();
    EXPECT_EQ(em.GetLoadThreadId(), nullptr);
}

// A load's end reaches the main thread at a point that does not depend on how the host ran the two
// threads. The main thread spins on the host until the load thread has finished and is back at its
// wait, the order a fast load thread gives: were the end seen in the host's order, it would show
// at once.
std::atomic<int> sQuickLoads{0};
void RunQuickLoad(void*) { sQuickLoads.fetch_add(1); }

struct LoadEndCase {
    const char* name;
    platform::os::ClockMode clock;
    bool seenAtOnce;
};

class LoadEnd : public ::testing::TestWithParam<LoadEndCase> {
protected:
    void TearDown() override { platform::os::SetClockMode(platform::os::ClockMode::Virtual); }
};

TEST_P(LoadEnd, IsSeenFromTheMainThreadsNextWaitWhicheverThreadTheHostRanFirst) {
    const LoadEndCase& c = GetParam();
    platform::os::SetClockMode(c.clock);
    TestApp app;
    WiiExecutionMan em;
    app.mExecutionMan = &em;
    em.Init(60);
    auto* loader = static_cast<OSThread*>(em.GetLoadThreadId());
    ASSERT_NE(loader, nullptr);
    for (int load = 1; load <= 2; ++load) {
        em.Load(RunQuickLoad, nullptr);
        while (sQuickLoads.load() < load) {
        }
        while (std::atomic_ref<uint16_t>(loader->state).load() != OS_THREAD_STATE_WAITING) {
        }
        EXPECT_EQ(em.IsLoadDone(), c.seenAtOnce) << c.name << ", load " << load;
        OSYieldThread();
        EXPECT_TRUE(em.IsLoadDone()) << c.name << ", load " << load << ", after a yield";
    }
    em.Purge();
    sQuickLoads.store(0);
}

// The load thread ends with a wake-up of the main thread, which a purge takes whichever thread
// the host ran first: the main thread's next wait is for the next wake-up, not a leftover.
TEST_P(LoadEnd, APurgeTakesTheWakeUpTheLoadThreadEndsWith) {
    const LoadEndCase& c = GetParam();
    platform::os::SetClockMode(c.clock);
    TestApp app;
    WiiExecutionMan em;
    app.mExecutionMan = &em;
    em.Init(60);
    em.PurgeTimerThread();  // no ticks to wake the main thread
    // The load thread waits for work before the purge, as it does in a game.
    auto* loader = static_cast<OSThread*>(em.GetLoadThreadId());
    ASSERT_NE(loader, nullptr);
    while (std::atomic_ref<uint16_t>(loader->state).load() != OS_THREAD_STATE_WAITING) {
    }
    em.Purge();
    ASSERT_EQ(em.GetLoadThreadId(), nullptr);
    struct Later {
        WiiExecutionMan* em;
        std::atomic<bool> woke{false};
        static void* Entry(void* p) {
            auto* self = static_cast<Later*>(p);
            OSSleepTicks(OSMillisecondsToTicks(5));
            self->woke.store(true);
            self->em->Wakeup();
            return nullptr;
        }
    } later{&em};
    OSThread thread{};
    OSCreateThread(&thread, Later::Entry, &later, nullptr, 65536, 16, 0);
    OSResumeThread(&thread);
    em.Wait();
    EXPECT_TRUE(later.woke.load()) << c.name << ": the wait ended on a wake-up left from the purge";
    OSJoinThread(&thread, nullptr);
}

const LoadEndCase kLoadEndCases[] = {
    {"virtual", platform::os::ClockMode::Virtual, false},
    {"real", platform::os::ClockMode::Real, true},
};

INSTANTIATE_TEST_SUITE_P(Clocks, LoadEnd, ::testing::ValuesIn(kLoadEndCases),
                         [](const ::testing::TestParamInfo<LoadEndCase>& info) { return std::string(info.param.name); });

}  // namespace
