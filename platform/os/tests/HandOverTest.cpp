// A worker's result that the main thread polls for is there from a point that does not depend on
// how the host ran the two: never to a look made while the main thread ran on after its request,
// always after a main-thread wait that found every thread waiting. Each case makes the worker
// finish before the main thread looks (the main thread spins on the host until it has), which is
// the order a fast host gives: a result handed over on the host's order would show at once.

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <string>

#include "platform/os/HandOver.h"
#include "platform/os/Host.h"
#include "platform/os/OS.h"

namespace {

using platform::os::ClockMode;

// A platform thread that, for every post of `go`, makes a result stamped as it is made.
struct Worker {
    OSThread thread{};
    OSSemaphore go{};
    OSMutex held{};
    bool holdWhileMaking = false;  // makes the result holding `held`, let go only afterwards
    bool sleepFirst = false;       // sleeps a console millisecond on its own before making it
    platform::os::HandOver* mark = nullptr;  // also marked made here, when given
    const std::atomic<bool>* after = nullptr;  // when given, makes the result only once it is set
    std::atomic<uint64_t> stamp{0};
    std::atomic<int> made{0};
    std::atomic<bool> stop{false};

    static void* Entry(void* p) {
        auto* self = static_cast<Worker*>(p);
        for (;;) {
            OSWaitSemaphore(&self->go);
            if (self->stop.load()) return nullptr;
            if (self->sleepFirst) OSSleepTicks(OSMillisecondsToTicks(1));
            if (self->after)
                while (!self->after->load()) {
                }
            if (self->holdWhileMaking) OSLockMutex(&self->held);
            self->stamp = platform::os::HandOverStamp();
            if (self->mark) self->mark->Make();
            self->made.fetch_add(1);
            // Holding the lock until the main thread waits for it: its lock wait overlaps the result.
            // The worker spins on the host meanwhile, so it counts as running throughout.
            if (self->holdWhileMaking) {
                while (std::atomic_ref<OSThread*>(self->held.queue.head).load() == nullptr) {
                }
                OSUnlockMutex(&self->held);
            }
        }
    }
    Worker() {
        OSInitSemaphore(&go, 0);
        OSInitMutex(&held);
        OSCreateThread(&thread, Entry, this, nullptr, 65536, 16, 0);
        OSResumeThread(&thread);
    }
    ~Worker() {
        stop = true;
        OSSignalSemaphore(&go);
        OSJoinThread(&thread, nullptr);
    }
};

struct Case {
    const char* name;
    ClockMode clock;
    bool sleepFirst;       // the worker's result comes from its own timed wait, in a step
    bool holdWhileMaking;  // the main thread's look follows a wait for the worker's lock
    void (*between)();     // what the main thread does between the result and its look
    bool seen;
};

void Nothing() {}

std::string TestName(const char* text) {
    std::string name;
    for (const char* p = text; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}
void Yield() { OSYieldThread(); }
void SleepAMillisecond() { OSSleepTicks(OSMillisecondsToTicks(1)); }

class HandOver : public ::testing::TestWithParam<Case> {
protected:
    void TearDown() override { platform::os::SetClockMode(ClockMode::Virtual); }
};

TEST_P(HandOver, AResultIsSeenFromTheSamePointWhicheverThreadTheHostRanFirst) {
    const Case& c = GetParam();
    platform::os::SetClockMode(c.clock);
    Worker worker;
    worker.sleepFirst = c.sleepFirst;
    worker.holdWhileMaking = c.holdWhileMaking;
    OSSignalSemaphore(&worker.go);
    if (c.sleepFirst) {
        // The main thread waits past the worker's deadline: the result is made in that wait's step.
        OSSleepTicks(OSMillisecondsToTicks(2));
        ASSERT_EQ(worker.made.load(), 1);
    } else if (c.holdWhileMaking) {
        while (worker.made.load() == 0) {
        }
        OSLockMutex(&worker.held);
        OSUnlockMutex(&worker.held);
    } else {
        while (worker.made.load() == 0) {
        }
    }
    c.between();
    EXPECT_EQ(platform::os::IsHandedOver(worker.stamp.load()), c.seen) << c.name;
    // Whatever came first, a yield of the main thread lets every result made before it in.
    OSYieldThread();
    EXPECT_TRUE(platform::os::IsHandedOver(worker.stamp.load())) << c.name << ", after a yield";
}

const Case kCases[] = {
    {"looked at before any wait", ClockMode::Virtual, false, false, Nothing, false},
    {"looked at after waiting for the worker's lock", ClockMode::Virtual, false, true, Nothing, false},
    {"looked at after a yield", ClockMode::Virtual, false, false, Yield, true},
    {"looked at after a sleep", ClockMode::Virtual, false, false, SleepAMillisecond, true},
    {"made in a step of the main thread's sleep", ClockMode::Virtual, true, false, Nothing, true},
    {"the real clock, looked at before any wait", ClockMode::Real, false, false, Nothing, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, HandOver, ::testing::ValuesIn(kCases), [](const ::testing::TestParamInfo<Case>& info) { return TestName(info.param.name); });

// A wait of the main thread that another platform thread's post ends: the poller that posts looks
// at the worker's result its own way first. Whether every thread comes to wait inside that wait
// depends on what the poller did, and in a game on how the host ran it beside the worker, so such
// a moment hands nothing over: the main thread's look after the post finds the result pending
// whether the worker made it before the poller's yield or only after the post, and the main
// thread's next yield lets it in. A poller that looks for the result itself, with nothing due on
// the clock, gets it at the point that stands for the clock's move instead of looking for ever.
enum class Poller { YieldsOnceAfterTheResult, PostsBeforeTheResult, LooksUntilHandedOver };

struct PostedCase {
    const char* name;
    Poller poller;
    bool seenAfterThePost;
};

class HandOverInAPostedWait : public ::testing::TestWithParam<PostedCase> {};

TEST_P(HandOverInAPostedWait, OnlyAPointEveryHostReachesHandsTheResultOver) {
    const PostedCase& c = GetParam();
    std::atomic<bool> mainRanOn{false};
    Worker worker;
    if (c.poller == Poller::PostsBeforeTheResult) worker.after = &mainRanOn;
    struct PollerThread {
        OSThread thread{};
        OSSemaphore done{};
        Poller poller{};
        Worker* worker = nullptr;
        static void* Entry(void* p) {
            auto* self = static_cast<PollerThread*>(p);
            if (self->poller != Poller::PostsBeforeTheResult) {
                while (self->worker->made.load() == 0) {
                }
                // The main thread waits for the post: a yield now lasts until every other thread waits.
                while (std::atomic_ref<OSThread*>(self->done.queue.head).load() == nullptr) {
                }
                if (self->poller == Poller::YieldsOnceAfterTheResult) {
                    OSYieldThread();
                } else {
                    do OSYieldThread();
                    while (!platform::os::IsHandedOver(self->worker->stamp.load()));
                }
            }
            OSSignalSemaphore(&self->done);
            return nullptr;
        }
    } poller;
    OSInitSemaphore(&poller.done, 0);
    poller.poller = c.poller;
    poller.worker = &worker;
    OSSignalSemaphore(&worker.go);
    OSCreateThread(&poller.thread, PollerThread::Entry, &poller, nullptr, 65536, 16, 0);
    OSResumeThread(&poller.thread);
    OSWaitSemaphore(&poller.done);
    mainRanOn = true;
    while (worker.made.load() == 0) {
    }
    EXPECT_EQ(platform::os::IsHandedOver(worker.stamp.load()), c.seenAfterThePost) << c.name;
    OSYieldThread();
    EXPECT_TRUE(platform::os::IsHandedOver(worker.stamp.load())) << c.name << ", after a yield";
    OSJoinThread(&poller.thread, nullptr);
}

const PostedCase kPostedCases[] = {
    {"the poller yields once after the result, then posts", Poller::YieldsOnceAfterTheResult, false},
    {"the poller posts before the result is made", Poller::PostsBeforeTheResult, false},
    {"the poller looks until the result is handed over", Poller::LooksUntilHandedOver, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, HandOverInAPostedWait, ::testing::ValuesIn(kPostedCases),
                         [](const ::testing::TestParamInfo<PostedCase>& info) { return TestName(info.param.name); });

// The mark a result carries: who may take it and when. A result made on the looking thread is its
// own at once (the thread that ended a file request runs its callbacks); one made elsewhere waits
// for the main thread's next quiet wait; one made seen, or taken and reset, needs no wait.
enum class Maker { Nobody, Worker, Here, HereSeen, WorkerThenReset };

struct MarkCase {
    const char* name;
    ClockMode clock;
    Maker maker;
    void (*between)();
    bool made, handedOver, seen, heldBack;
};

class HandOverMark : public ::testing::TestWithParam<MarkCase> {
protected:
    void TearDown() override { platform::os::SetClockMode(ClockMode::Virtual); }
};

TEST_P(HandOverMark, SaysWhoMayTakeTheResultAndWhen) {
    const MarkCase& c = GetParam();
    platform::os::SetClockMode(c.clock);
    platform::os::HandOver mark;
    Worker worker;
    worker.mark = &mark;
    switch (c.maker) {
    case Maker::Nobody: break;
    case Maker::Here: mark.Make(); break;
    case Maker::HereSeen: mark.MakeSeen(); break;
    case Maker::Worker:
    case Maker::WorkerThenReset:
        OSSignalSemaphore(&worker.go);
        // Spins on the host until the worker has made it: the order a fast host gives.
        while (worker.made.load() == 0) {
        }
        if (c.maker == Maker::WorkerThenReset) {
            OSYieldThread();
            ASSERT_TRUE(mark.IsSeen()) << c.name;
            mark.Reset();
        }
        break;
    }
    c.between();
    EXPECT_EQ(mark.IsMade(), c.made) << c.name;
    EXPECT_EQ(mark.IsHandedOver(), c.handedOver) << c.name;
    EXPECT_EQ(mark.IsSeen(), c.seen) << c.name;
    EXPECT_EQ(mark.IsHeldBack(), c.heldBack) << c.name;
}

const MarkCase kMarkCases[] = {
    {"never made", ClockMode::Virtual, Maker::Nobody, Nothing, false, false, false, false},
    {"made by a worker, looked at before any wait", ClockMode::Virtual, Maker::Worker, Nothing, true, false, false, true},
    {"made by a worker, looked at after a yield", ClockMode::Virtual, Maker::Worker, Yield, true, true, true, false},
    {"made by a worker, looked at after a sleep", ClockMode::Virtual, Maker::Worker, SleepAMillisecond, true, true, true, false},
    {"made on the looking thread", ClockMode::Virtual, Maker::Here, Nothing, true, false, true, false},
    {"made seen on the looking thread", ClockMode::Virtual, Maker::HereSeen, Nothing, true, true, true, false},
    {"taken and reset", ClockMode::Virtual, Maker::WorkerThenReset, Nothing, false, false, false, false},
    {"the real clock, made by a worker", ClockMode::Real, Maker::Worker, Nothing, true, true, true, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, HandOverMark, ::testing::ValuesIn(kMarkCases), [](const ::testing::TestParamInfo<MarkCase>& info) { return TestName(info.param.name); });

}  // namespace
