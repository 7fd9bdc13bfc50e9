#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "platform/os/Host.h"
#include "platform/os/OS.h"
#include "platform/os/tests/ClockModes.h"

namespace {

TEST(TimeBase, ConversionsUseTheConsolesTimerClock) {
    EXPECT_EQ(OSGetBusClock(), 243000000u) << "read from low memory";
    EXPECT_EQ(OSSecondsToTicks(1), 60750000);
    EXPECT_EQ(OSMillisecondsToTicks(1), 60750);
    EXPECT_EQ(OSMicrosecondsToTicks(4), 243);
    EXPECT_EQ(OSTicksToMilliseconds(60750000), 1000);
    EXPECT_EQ(OSTicksToMicroseconds(60750), 1000);
    EXPECT_EQ(OSTicksToNanoseconds(243), 4000);
    EXPECT_EQ(OSNanosecondsToTicks(1000000000), 60750000);
    // Absolute times of decades must convert without overflowing.
    EXPECT_EQ(OSTicksToNanoseconds(OSSecondsToTicks(int64_t(30) * 365 * 86400)), int64_t(30) * 365 * 86400 * 1000000000);
}

TEST(TimeBase, CalendarTimeRoundTrips) {
    struct Case {
        int year, mon, mday, hour, min, sec, wday, yday;
    };
    const Case cases[] = {
        {2000, 0, 1, 0, 0, 0, 6, 0},       // the time base's zero, a Saturday
        {2000, 1, 29, 12, 30, 15, 2, 59},  // leap day
        {2026, 11, 31, 23, 59, 59, 4, 364},
        {2100, 2, 1, 6, 0, 0, 1, 59},      // 2100 is not a leap year
    };
    for (const Case& c : cases) {
        OSCalendarTime in{};
        in.year = c.year;
        in.mon = c.mon;
        in.mday = c.mday;
        in.hour = c.hour;
        in.min = c.min;
        in.sec = c.sec;
        in.msec = 250;
        in.usec = 128;  // a whole number of ticks (8 us is 486)
        OSTime ticks = OSCalendarTimeToTicks(&in);
        OSCalendarTime out{};
        OSTicksToCalendarTime(ticks, &out);
        EXPECT_EQ(out.year, c.year);
        EXPECT_EQ(out.mon, c.mon);
        EXPECT_EQ(out.mday, c.mday);
        EXPECT_EQ(out.hour, c.hour);
        EXPECT_EQ(out.min, c.min);
        EXPECT_EQ(out.sec, c.sec);
        EXPECT_EQ(out.msec, 250);
        EXPECT_EQ(out.usec, 128);
        EXPECT_EQ(out.wday, c.wday) << c.year << "-" << c.mon + 1 << "-" << c.mday;
        EXPECT_EQ(out.yday, c.yday) << c.year << "-" << c.mon + 1 << "-" << c.mday;
    }
    OSCalendarTime zero{};
    OSTicksToCalendarTime(0, &zero);
    EXPECT_EQ(zero.year, 2000);
}

void CountAlarm(OSAlarm* alarm, OSContext*) { ++*static_cast<std::atomic<int>*>(OSGetAlarmUserData(alarm)); }

TEST(VirtualClock, ReadsNeitherMoveItNorRunAlarms) {
    std::atomic<int> fired{0};
    OSAlarm alarm;
    OSCreateAlarm(&alarm);
    OSSetAlarmUserData(&alarm, &fired);
    const OSTime start = OSGetTime();
    OSSetAlarm(&alarm, 1, CountAlarm);
    for (int i = 0; i < 100000; ++i) ASSERT_EQ(OSGetTime(), start);
    EXPECT_EQ(OSGetTick(), OSTick(start));
    EXPECT_EQ(fired.load(), 0) << "an alarm runs in a step of the main thread's wait, never in a read";
    OSSleepTicks(OSMicrosecondsToTicks(1));
    EXPECT_EQ(fired.load(), 1);
    EXPECT_EQ(OSGetTime(), start + OSMicrosecondsToTicks(1));
}

// A loop that polls the time base for time to pass still ends: past a great many reads without a
// wait, its reads yield, and each yield lets the clock move on. On the main thread and on one the
// main thread waits for alike.
struct ClockPoll {
    OSTime until = 0;
    std::atomic<bool> done{false};
};
ClockPoll* gClockPoll = nullptr;

void* PollTheClock(void*) {
    while (OSGetTime() < gClockPoll->until) {}
    gClockPoll->done = true;
    return nullptr;
}

TEST(VirtualClock, APollOfTheTimeBaseEnds) {
    const uint64_t waitedOut = platform::os::GetClockCounts().stepsWaitedOut;
    for (const bool onMain : {true, false}) {
        ClockPoll poll;
        gClockPoll = &poll;
        poll.until = OSGetTime() + OSMicrosecondsToTicks(20);
        if (onMain) {
            PollTheClock(nullptr);
        } else {
            OSThread poller;
            ASSERT_TRUE(OSCreateThread(&poller, PollTheClock, nullptr, nullptr, 0x8000, 16, 0));
            OSResumeThread(&poller);
            ASSERT_TRUE(OSJoinThread(&poller, nullptr));
        }
        EXPECT_TRUE(poll.done.load()) << (onMain ? "on the main thread" : "on a platform thread");
        EXPECT_LT(OSGetTime() - poll.until, OSMicrosecondsToTicks(2));
        EXPECT_EQ(platform::os::GetClockCounts().stepsWaitedOut, waitedOut) << "the poller held no step up to the busy limit";
        gClockPoll = nullptr;
    }
}

// A thread that yields until an alarm's effect shows sees it at the alarm's console time, however
// long the host takes over every yield: each yield is a short wait on the clock.
struct YieldPoll {
    std::atomic<int> fired{0};
    OSTime seenAt = 0;
    uint32_t hostLagMicroseconds = 0;
};
YieldPoll* gYieldPoll = nullptr;

void* YieldUntilFired(void*) {
    while (gYieldPoll->fired.load() == 0) {
        if (gYieldPoll->hostLagMicroseconds)
            std::this_thread::sleep_for(std::chrono::microseconds(gYieldPoll->hostLagMicroseconds));
        OSYieldThread();
    }
    gYieldPoll->seenAt = OSGetTime();
    return nullptr;
}

TEST(VirtualClock, AYieldingPollSeesAnAlarmAtTheSameConsoleTimeOnAnyHost) {
    OSTime seen[2] = {};
    const uint32_t lags[2] = {0, 300};
    for (int i = 0; i < 2; ++i) {
        YieldPoll poll;
        poll.hostLagMicroseconds = lags[i];
        gYieldPoll = &poll;
        OSAlarm alarm;
        OSCreateAlarm(&alarm);
        OSSetAlarmUserData(&alarm, &poll.fired);
        const OSTime start = OSGetTime();
        OSSetAlarm(&alarm, OSMicrosecondsToTicks(50), CountAlarm);
        OSThread poller;
        ASSERT_TRUE(OSCreateThread(&poller, YieldUntilFired, nullptr, nullptr, 0x8000, 16, 0));
        OSResumeThread(&poller);
        ASSERT_TRUE(OSJoinThread(&poller, nullptr));
        seen[i] = poll.seenAt - start;
        gYieldPoll = nullptr;
    }
    EXPECT_GE(seen[0], OSMicrosecondsToTicks(50));
    EXPECT_EQ(seen[0], seen[1]) << "the host's lag in each yield changed when the poll saw the alarm";
}

// An alarm falls due while a thread still works on what the main thread handed it: the alarm
// runs only once that thread waits, so it finds the work done however slowly the host did it.
struct WorkBeforeAlarm {
    OSSemaphore go;
    std::atomic<int> workDone{0};
    std::atomic<int> seenByAlarm{-1};
    uint32_t hostMilliseconds = 0;
};
WorkBeforeAlarm* gWorkBeforeAlarm = nullptr;

void* WorkThenWait(void*) {
    OSWaitSemaphore(&gWorkBeforeAlarm->go);
    std::this_thread::sleep_for(std::chrono::milliseconds(gWorkBeforeAlarm->hostMilliseconds));
    gWorkBeforeAlarm->workDone = 1;
    return nullptr;
}

void SeeWork(OSAlarm*, OSContext*) { gWorkBeforeAlarm->seenByAlarm = gWorkBeforeAlarm->workDone.load(); }

TEST(VirtualClock, AnAlarmRunsOnlyOnceEveryThreadWaits) {
    for (const uint32_t hostMilliseconds : {0u, 40u}) {
        WorkBeforeAlarm w;
        w.hostMilliseconds = hostMilliseconds;
        gWorkBeforeAlarm = &w;
        OSInitSemaphore(&w.go, 0);
        OSThread worker;
        ASSERT_TRUE(OSCreateThread(&worker, WorkThenWait, nullptr, nullptr, 0x8000, 16, 0));
        OSResumeThread(&worker);
        OSSignalSemaphore(&w.go);
        OSAlarm alarm;
        OSCreateAlarm(&alarm);
        OSSetAlarm(&alarm, 0, SeeWork);  // due at once, while the worker is still at work
        OSSleepTicks(OSMicrosecondsToTicks(20));
        EXPECT_EQ(w.seenByAlarm.load(), 1) << hostMilliseconds << " ms of host work";
        ASSERT_TRUE(OSJoinThread(&worker, nullptr));
        gWorkBeforeAlarm = nullptr;
    }
}

TEST(VirtualClock, CostReadsLeaveItAlone) {
    const OSTime before = OSGetTime();
    OSTick last = OSGetCostTick();
    for (int i = 0; i < 1000; ++i) {
        const OSTick now = OSGetCostTick();
        ASSERT_LT(OSTick(now - last), OSTick(1u) << 31) << "the cost counter never runs backwards";
        last = now;
    }
    const OSTime after = OSGetTime();
    EXPECT_EQ(after, before) << "neither cost reads nor time-base reads move it";
}

TEST(VirtualClock, AdvanceMovesTheTimeBaseByExactlyTheStep) {
    OSTime before = OSGetTime();
    platform::os::AdvanceClock(OSSecondsToTicks(3));
    OSTime after = OSGetTime();
    EXPECT_GE(after - before, OSSecondsToTicks(3));
    EXPECT_LT(after - before, OSSecondsToTicks(3) + OSMicrosecondsToTicks(10));
}

class Sleeping : public BothClocks {};
INSTANTIATE_BOTH_CLOCKS(Sleeping);

TEST_P(Sleeping, SleepLastsItsTimeOnTheConsoleClock) {
    const OSTime duration = OSMillisecondsToTicks(30);
    OSTime before = OSGetTime();
    auto realBefore = std::chrono::steady_clock::now();
    const platform::os::ClockCounts countsBefore = platform::os::GetClockCounts();
    OSSleepTicks(duration);
    OSTime slept = OSGetTime() - before;
    auto real = std::chrono::steady_clock::now() - realBefore;
    EXPECT_GE(slept, duration);
    if (isVirtual()) {
        EXPECT_LT(slept, duration + OSMicrosecondsToTicks(50));
        // A virtual sleep does not wait in real time: the clock jumps, without first waiting for
        // a thread to answer (the clock's own counts, where host time would depend on the load).
        const platform::os::ClockCounts counts = platform::os::GetClockCounts();
        EXPECT_GT(counts.steps, countsBefore.steps);
        EXPECT_EQ(counts.stepsWaitedOut, countsBefore.stepsWaitedOut) << "a virtual sleep does not wait in real time";
    } else {
        EXPECT_GE(real, std::chrono::milliseconds(29));
    }
}

// The event a thread answers: an alarm's due time for the thread its handler woke, however late
// that thread reads it; the same for a thread that one wakes through a semaphore; its own
// deadline after a timed wait; none for a thread nothing on the console woke.
struct Answers {
    OSMessageQueue queue{};
    OSMessage slots[2]{};
    OSSemaphore handOn{};
    bool alarmThread = false, handedOn = false, afterSleep = false;
    OSTime alarmEvent = 0, readLateAt = 0, handedOnEvent = 0, sleepEvent = 0, sleptFrom = 0, sleptTo = 0;
};
Answers gAnswers;

void* AnswerAlarm(void*) {
    OSMessage message = nullptr;
    OSReceiveMessage(&gAnswers.queue, &message, OS_MESSAGE_BLOCK);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // host time
    gAnswers.alarmThread = platform::os::AnsweredEventTime(&gAnswers.alarmEvent);
    gAnswers.readLateAt = OSGetTime();
    OSSignalSemaphore(&gAnswers.handOn);
    gAnswers.sleptFrom = OSGetTime();
    OSSleepTicks(OSMillisecondsToTicks(1));
    gAnswers.sleptTo = OSGetTime();
    gAnswers.afterSleep = platform::os::AnsweredEventTime(&gAnswers.sleepEvent);
    return nullptr;
}

void* AnswerHandOn(void*) {
    OSWaitSemaphore(&gAnswers.handOn);
    gAnswers.handedOn = platform::os::AnsweredEventTime(&gAnswers.handedOnEvent);
    return nullptr;
}

void PostAnswer(OSAlarm*, OSContext*) { OSSendMessage(&gAnswers.queue, nullptr, OS_MESSAGE_NOBLOCK); }

class AnsweredEvents : public BothClocks {};
INSTANTIATE_BOTH_CLOCKS(AnsweredEvents);

TEST_P(AnsweredEvents, AWokenThreadAnswersTheAlarmThatWokeItHoweverLateItRuns) {
    gAnswers = Answers{};
    OSInitMessageQueue(&gAnswers.queue, gAnswers.slots, 2);
    OSInitSemaphore(&gAnswers.handOn, 0);
    OSThread first, second;
    ASSERT_TRUE(OSCreateThread(&first, AnswerAlarm, nullptr, nullptr, 0x8000, 10, 0));
    ASSERT_TRUE(OSCreateThread(&second, AnswerHandOn, nullptr, nullptr, 0x8000, 10, 0));
    OSResumeThread(&first);
    OSResumeThread(&second);
    const OSTime due = OSGetTime() + OSMillisecondsToTicks(5);
    OSAlarm alarm;
    OSCreateAlarm(&alarm);
    OSSetAbsAlarm(&alarm, due, PostAnswer);
    ASSERT_TRUE(OSJoinThread(&first, nullptr));
    ASSERT_TRUE(OSJoinThread(&second, nullptr));

    ASSERT_TRUE(gAnswers.alarmThread);
    EXPECT_EQ(gAnswers.alarmEvent, due);
    if (!isVirtual()) { EXPECT_GE(gAnswers.readLateAt - due, OSMillisecondsToTicks(29)) << "read late"; }
    ASSERT_TRUE(gAnswers.handedOn);
    EXPECT_EQ(gAnswers.handedOnEvent, due);
    ASSERT_TRUE(gAnswers.afterSleep);
    EXPECT_GE(gAnswers.sleepEvent, gAnswers.sleptFrom + OSMillisecondsToTicks(1));
    EXPECT_LE(gAnswers.sleepEvent, gAnswers.sleptTo);

    OSTime none = 0;
    bool hostThreadAnswers = true;
    std::thread([&] { hostThreadAnswers = platform::os::AnsweredEventTime(&none); }).join();
    EXPECT_FALSE(hostThreadAnswers);
}

TEST(ClockSwitch, TheTimeBaseGoesOnAcrossAModeChange) {
    OSTime before = OSGetTime();
    platform::os::SetClockMode(platform::os::ClockMode::Real);
    OSTime during = OSGetTime();
    platform::os::SetClockMode(platform::os::ClockMode::Virtual);
    OSTime after = OSGetTime();
    EXPECT_GE(during, before);
    EXPECT_LT(during - before, OSSecondsToTicks(1));
    EXPECT_GE(after, during);
}

TEST(ClockSwitch, ParseAndNameModes) {
    platform::os::ClockMode mode = platform::os::ClockMode::Virtual;
    EXPECT_TRUE(platform::os::ParseClockMode("real", &mode));
    EXPECT_EQ(mode, platform::os::ClockMode::Real);
    EXPECT_EQ(platform::os::ClockModeName(mode), "real");
    EXPECT_TRUE(platform::os::ParseClockMode("virtual", &mode));
    EXPECT_EQ(mode, platform::os::ClockMode::Virtual);
    EXPECT_FALSE(platform::os::ParseClockMode("wall", &mode));
    EXPECT_EQ(mode, platform::os::ClockMode::Virtual);
}


// An output thread that an interrupt wakes once per frame, and whose work takes longer in host
// time than other threads get to answer: every frame must still find the previous one's work done.
struct FrameWorker {
    OSThreadQueue queue{};
    OSAlarm alarm{};
    std::atomic<int> wakes{0};
    std::atomic<int> done{0};
    std::atomic<bool> stop{false};
    std::atomic<int> lateFrames{0};
    int frames = 0;  // interrupt lock
    bool locks = false;  // takes `lock` for its work, as an output thread takes its engine's lock
    OSSemaphore lock{};
};
FrameWorker* gFrameWorker = nullptr;

void* SlowFrameWork(void*) {
    FrameWorker& w = *gFrameWorker;
    for (;;) {
        // Checked and slept on with interrupts off, so a stop between the two is not lost.
        const bool level = OSDisableInterrupts();
        if (!w.stop) OSSleepThread(&w.queue);
        const bool stop = w.stop;
        OSRestoreInterrupts(level);
        if (stop) return nullptr;
        if (w.locks) OSWaitSemaphore(&w.lock);
        std::this_thread::sleep_for(std::chrono::milliseconds(45));  // host time only
        ++w.done;
        if (w.locks) OSSignalSemaphore(&w.lock);
    }
}

void FrameInterrupt(OSAlarm*, OSContext*) {
    FrameWorker& w = *gFrameWorker;
    if (w.frames > 0 && w.done.load() != w.frames) ++w.lateFrames;
    ++w.frames;
    OSWakeupThread(&w.queue);
}

struct WakeCase {
    bool byMainWait;
    bool lockHeldAtFirstFrame;  // the woken thread first waits for the main thread's lock
};

class InterruptWake : public ::testing::TestWithParam<WakeCase> {};

TEST_P(InterruptWake, NoFramePassesWhileTheWokenThreadWorks) {
    const bool byMainWait = GetParam().byMainWait;
    FrameWorker w;
    gFrameWorker = &w;
    OSInitThreadQueue(&w.queue);
    w.locks = GetParam().lockHeldAtFirstFrame;
    OSInitSemaphore(&w.lock, w.locks ? 0 : 1);  // 0: the main thread holds it
    OSThread worker;
    ASSERT_TRUE(OSCreateThread(&worker, SlowFrameWork, nullptr, nullptr, 0x8000, 15, 0));
    OSResumeThread(&worker);
    while (!*static_cast<OSThread* volatile*>(&w.queue.head)) OSYieldThread();  // asleep before the first frame
    OSCreateAlarm(&w.alarm);
    const OSTime frame = OSMicrosecondsToTicks(3000);
    OSSetPeriodicAlarm(&w.alarm, OSGetTime() + frame, frame, FrameInterrupt);
    for (int i = 0; i < 4; ++i) {
        if (byMainWait) OSSleepTicks(frame);
        else platform::os::AdvanceClock(frame);
        // The first frame's thread is blocked on the lock by now; let it go. Its work still
        // belongs to that frame, so the next must wait for it as for any other.
        if (i == 0 && w.locks) OSSignalSemaphore(&w.lock);
    }
    OSCancelAlarm(&w.alarm);
    EXPECT_GE(w.frames, 3);
    EXPECT_EQ(w.lateFrames.load(), 0) << "a frame came while the thread it woke was still at work";
    const bool level = OSDisableInterrupts();
    w.stop = true;
    OSWakeupThread(&w.queue);
    OSRestoreInterrupts(level);
    ASSERT_TRUE(OSJoinThread(&worker, nullptr));
    gFrameWorker = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Drivers, InterruptWake,
                         ::testing::Values(WakeCase{false, false}, WakeCase{true, false}, WakeCase{false, true},
                                           WakeCase{true, true}),
                         [](const ::testing::TestParamInfo<WakeCase>& info) {
                             return std::string(info.param.byMainWait ? "MainThreadWait" : "AdvanceClock") +
                                    (info.param.lockHeldAtFirstFrame ? "ThroughALock" : "");
                         });

}  // namespace

// A thread the main thread hands work to (not an interrupt) and whose work takes longer in host
// time than any grace a loaded host could be given: the main thread's next wait must not move the
// clock until the work is done, or the console time of its results would follow the host's load.
struct HandedWork {
    OSMessageQueue queue{};
    OSMessage slots[1]{};
    std::atomic<int> done{0};
};
HandedWork* gHandedWork = nullptr;

void* DoHandedWork(void*) {
    HandedWork& w = *gHandedWork;
    for (;;) {
        OSMessage message = nullptr;
        OSReceiveMessage(&w.queue, &message, OS_MESSAGE_BLOCK);
        if (!message) return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // host time only: a slow host
        ++w.done;
    }
}

TEST(VirtualClock, AMainThreadWaitLetsRunningThreadsFinishFirst) {
    HandedWork w;
    gHandedWork = &w;
    OSInitMessageQueue(&w.queue, w.slots, 1);
    OSThread worker;
    ASSERT_TRUE(OSCreateThread(&worker, DoHandedWork, nullptr, nullptr, 0x8000, 15, 0));
    OSResumeThread(&worker);
    const platform::os::ClockCounts before = platform::os::GetClockCounts();
    for (int i = 1; i <= 3; ++i) {
        OSSendMessage(&w.queue, reinterpret_cast<OSMessage>(uintptr_t(i)), OS_MESSAGE_BLOCK);
        const OSTime from = OSGetTime();
        OSSleepTicks(OSMillisecondsToTicks(1));
        EXPECT_EQ(w.done.load(), i) << "console time moved on while the worker was still at work";
        EXPECT_LT(OSGetTime() - from, OSMillisecondsToTicks(1) + OSMicrosecondsToTicks(50));
    }
    EXPECT_EQ(platform::os::GetClockCounts().stepsWaitedOut, before.stepsWaitedOut);
    OSSendMessage(&w.queue, nullptr, OS_MESSAGE_BLOCK);
    ASSERT_TRUE(OSJoinThread(&worker, nullptr));
    gHandedWork = nullptr;
}

// Two platform threads raise an interrupt in the same step, the one the platform knew first after
// host work that makes it the later on the host: the step delivers them in the raisers' order, so
// the order does not follow which thread the host happened to run first.
struct TwoRaisers {
    OSSemaphore go;
    std::mutex lock;
    std::string delivered;
};
TwoRaisers* gTwoRaisers = nullptr;

void RecordRaiser(void* ctx) {
    std::lock_guard<std::mutex> lk(gTwoRaisers->lock);
    gTwoRaisers->delivered += static_cast<char>(reinterpret_cast<uintptr_t>(ctx));
}

void* RaiseAfterHostWork(void* letter) {
    OSWaitSemaphore(&gTwoRaisers->go);
    if (reinterpret_cast<uintptr_t>(letter) == 'F') std::this_thread::sleep_for(std::chrono::milliseconds(60));
    platform::os::RaiseInterrupt(RecordRaiser, letter);
    return nullptr;
}

TEST(VirtualClock, InterruptsRaisedInOneStepComeInTheirRaisersOrderOnAnyHost) {
    TwoRaisers r;
    gTwoRaisers = &r;
    OSInitSemaphore(&r.go, 0);
    OSThread first, second;
    ASSERT_TRUE(OSCreateThread(&first, RaiseAfterHostWork, reinterpret_cast<void*>(uintptr_t('F')), nullptr, 0x8000, 16, 0));
    ASSERT_TRUE(OSCreateThread(&second, RaiseAfterHostWork, reinterpret_cast<void*>(uintptr_t('S')), nullptr, 0x8000, 16, 0));
    OSResumeThread(&first);
    OSResumeThread(&second);
    OSSignalSemaphore(&r.go);
    OSSignalSemaphore(&r.go);
    OSSleepTicks(OSMicrosecondsToTicks(20));
    ASSERT_TRUE(OSJoinThread(&first, nullptr));
    ASSERT_TRUE(OSJoinThread(&second, nullptr));
    std::lock_guard<std::mutex> lk(r.lock);
    EXPECT_EQ(r.delivered, "FS");
    gTwoRaisers = nullptr;
}

// A platform thread sleeps until the same console time as the main thread. The main thread goes on
// first and does host work: the sleeper has not run when it looks, however the host schedules
// them, and runs at its deadline once the main thread waits again.
struct DueTogether {
    OSTime deadline = 0;
    std::atomic<int> ran{0};
    std::atomic<OSTime> ranAt{0};
};
DueTogether* gDueTogether = nullptr;

void* SleepUntilTheSameTime(void*) {
    OSSleepTicks(gDueTogether->deadline - OSGetTime());
    gDueTogether->ranAt = OSGetTime();
    gDueTogether->ran = 1;
    return nullptr;
}

TEST(VirtualClock, ASleeperDueWithTheMainThreadRunsAtItsTimeOnceTheMainThreadWaits) {
    DueTogether d;
    gDueTogether = &d;
    d.deadline = OSGetTime() + OSMillisecondsToTicks(1);
    OSThread sleeper;
    ASSERT_TRUE(OSCreateThread(&sleeper, SleepUntilTheSameTime, nullptr, nullptr, 0x8000, 16, 0));
    OSResumeThread(&sleeper);
    OSSleepTicks(d.deadline - OSGetTime());
    EXPECT_EQ(OSGetTime(), d.deadline);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));  // host work of the main thread's
    EXPECT_EQ(d.ran.load(), 0) << "the sleeper ran beside the main thread";
    ASSERT_TRUE(OSJoinThread(&sleeper, nullptr));
    EXPECT_EQ(d.ran.load(), 1);
    EXPECT_EQ(d.ranAt.load(), d.deadline);
    gDueTogether = nullptr;
}

namespace {
std::atomic<int> gOverdueAlarmRan{0};
void NoteOverdueAlarm(OSAlarm*, OSContext*) { ++gOverdueAlarmRan; }
}  // namespace

// A main thread held on the host past the busy limit is said on stderr only once the clock really
// moves on without it: a test process waiting for the game it started, with nothing due, is not.
TEST(VirtualClock, AMainThreadPastTheBusyLimitIsSaidOnlyWhenTheClockMovesOnWithoutIt) {
    platform::os::SetBusyLimit(std::chrono::milliseconds(100));
    const OSTime idleStart = OSGetTime();
    testing::internal::CaptureStderr();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // past the limit, nothing due
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("platform/os"), std::string::npos) << said;
    EXPECT_EQ(OSGetTime(), idleStart);

    gOverdueAlarmRan = 0;
    OSAlarm alarm;
    OSCreateAlarm(&alarm);
    testing::internal::CaptureStderr();
    OSSetAlarm(&alarm, OSMillisecondsToTicks(5), NoteOverdueAlarm);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (gOverdueAlarmRan.load() == 0 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(gOverdueAlarmRan.load(), 1) << "the clock never moved on without the main thread";
    EXPECT_NE(said.find("the main thread ran 0.1 s without a platform wait"), std::string::npos) << said;
    platform::os::SetBusyLimit(platform::os::kDefaultBusyLimit);
    OSSleepTicks(1);  // the main thread waits again
}
