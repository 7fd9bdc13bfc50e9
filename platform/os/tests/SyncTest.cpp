#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "platform/os/OS.h"
#include "platform/os/tests/ClockModes.h"

namespace {

class Sync : public BothClocks {};
INSTANTIATE_BOTH_CLOCKS(Sync);

template <typename Fn> struct Runner {
    OSThread thread;
    Fn fn;
    static void* Entry(void* p) {
        static_cast<Runner*>(p)->fn();
        return nullptr;
    }
    explicit Runner(Fn f) : fn(f) {
        OSCreateThread(&thread, Entry, this, nullptr, 16384, 16, 0);
        OSResumeThread(&thread);
    }
    void join() { OSJoinThread(&thread, nullptr); }
};

TEST_P(Sync, MutexIsRecursiveAndOwned) {
    OSMutex m;
    OSInitMutex(&m);
    OSLockMutex(&m);
    OSLockMutex(&m);
    EXPECT_EQ(m.count, 2);
    EXPECT_EQ(m.thread, OSGetCurrentThread());
    std::atomic<int> otherGotIt{-1};
    Runner r([&] { otherGotIt = OSTryLockMutex(&m) ? 1 : 0; });
    r.join();
    EXPECT_EQ(otherGotIt.load(), 0);
    OSUnlockMutex(&m);
    EXPECT_EQ(m.count, 1);
    OSUnlockMutex(&m);
    EXPECT_EQ(m.thread, nullptr);
    Runner again([&] {
        otherGotIt = OSTryLockMutex(&m) ? 1 : 0;
        OSUnlockMutex(&m);
    });
    again.join();
    EXPECT_EQ(otherGotIt.load(), 1);
}

TEST_P(Sync, BlockedLockerGetsTheMutexWhenReleased) {
    OSMutex m;
    OSInitMutex(&m);
    OSLockMutex(&m);
    std::atomic<bool> locked{false};
    Runner r([&] {
        OSLockMutex(&m);
        locked = true;
        OSUnlockMutex(&m);
    });
    OSSleepTicks(OSMillisecondsToTicks(2));
    EXPECT_FALSE(locked.load());
    OSUnlockMutex(&m);
    r.join();
    EXPECT_TRUE(locked.load());
}

// Lockers that meet on the mutex all the time: each gets it in turn (the count below is no atomic
// and would lose updates otherwise), and each release wakes whoever waits, so every thread ends.
TEST_P(Sync, ContendedLockersTakeTurnsAndNoneIsLeftWaiting) {
    OSMutex m;
    OSInitMutex(&m);
    constexpr int kRounds = 5000;
    int shared = 0;
    auto work = [&] {
        for (int i = 0; i < kRounds; ++i) {
            if (i % 7 == 0) {
                while (!OSTryLockMutex(&m)) {}
            } else {
                OSLockMutex(&m);
            }
            OSLockMutex(&m);
            ++shared;
            OSUnlockMutex(&m);
            OSUnlockMutex(&m);
        }
    };
    Runner a(work), b(work), c(work), d(work);
    a.join();
    b.join();
    c.join();
    d.join();
    EXPECT_EQ(shared, 4 * kRounds);
    EXPECT_EQ(m.thread, nullptr);
    EXPECT_EQ(m.count, 0);
}

TEST_P(Sync, SemaphoresReportThePreviousCount) {
    OSSemaphore s;
    OSInitSemaphore(&s, 2);
    EXPECT_EQ(OSSignalSemaphore(&s), 2);
    EXPECT_EQ(OSWaitSemaphore(&s), 3);
    EXPECT_EQ(OSTryWaitSemaphore(&s), 2);
    EXPECT_EQ(OSTryWaitSemaphore(&s), 1);
    EXPECT_EQ(OSTryWaitSemaphore(&s), 0) << "an empty semaphore is not taken";
    EXPECT_EQ(OSGetSemaphoreCount(&s), 0);
}

TEST_P(Sync, TimedWaitsExpireAtTheirDeadline) {
    const OSTime timeout = OSMillisecondsToTicks(20);
    OSSemaphore s;
    OSInitSemaphore(&s, 0);
    OSMessage slot[1];
    OSMessageQueue mq;
    OSInitMessageQueue(&mq, slot, 1);
    OSMutex m;
    OSInitMutex(&m);
    OSCond c;
    OSInitCond(&c);

    struct Case {
        const char* what;
        bool (*wait)(OSSemaphore*, OSMessageQueue*, OSMutex*, OSCond*, OSTime);
    };
    const Case cases[] = {
        {"semaphore", [](OSSemaphore* s, OSMessageQueue*, OSMutex*, OSCond*, OSTime t) {
             return OSWaitSemaphoreTimeout(s, t) >= 0;
         }},
        {"message queue", [](OSSemaphore*, OSMessageQueue* q, OSMutex*, OSCond*, OSTime t) {
             OSMessage msg;
             return OSReceiveMessageTimeout(q, &msg, t);
         }},
        {"condition", [](OSSemaphore*, OSMessageQueue*, OSMutex* m, OSCond* c, OSTime t) {
             OSLockMutex(m);
             bool woken = OSWaitCondTimeout(c, m, t);
             EXPECT_EQ(m->thread, OSGetCurrentThread()) << "relocked after the wait";
             OSUnlockMutex(m);
             return woken;
         }},
    };
    for (const Case& c2 : cases) {
        OSTime before = OSGetTime();
        const platform::os::ClockCounts countsBefore = platform::os::GetClockCounts();
        EXPECT_FALSE(c2.wait(&s, &mq, &m, &c, timeout)) << c2.what;
        OSTime waited = OSGetTime() - before;
        EXPECT_GE(waited, timeout) << c2.what;
        if (isVirtual()) {
            // The virtual clock jumps to the deadline instead of waiting it out (its own counts:
            // a step, and none that waited for a running thread first).
            EXPECT_LT(waited, timeout + OSMillisecondsToTicks(1)) << c2.what;
            const platform::os::ClockCounts counts = platform::os::GetClockCounts();
            EXPECT_GT(counts.steps, countsBefore.steps) << c2.what;
            EXPECT_EQ(counts.stepsWaitedOut, countsBefore.stepsWaitedOut) << c2.what;
        }
    }
}

TEST_P(Sync, TimedWaitSucceedsWhenSignalledInTime) {
    OSSemaphore s;
    OSInitSemaphore(&s, 0);
    Runner r([&] { OSSignalSemaphore(&s); });
    EXPECT_EQ(OSWaitSemaphoreTimeout(&s, OSSecondsToTicks(10)), 1);
    r.join();
}

TEST_P(Sync, FullMessageQueueRefusesANonBlockingSend) {
    OSMessage slots[2];
    OSMessageQueue mq;
    OSInitMessageQueue(&mq, slots, 2);
    int a, b, c;
    EXPECT_TRUE(OSSendMessage(&mq, &a, OS_MESSAGE_NOBLOCK));
    EXPECT_TRUE(OSSendMessage(&mq, &b, OS_MESSAGE_NOBLOCK));
    EXPECT_FALSE(OSSendMessage(&mq, &c, OS_MESSAGE_NOBLOCK));
    EXPECT_FALSE(OSJamMessage(&mq, &c, OS_MESSAGE_NOBLOCK));
    OSMessage msg = nullptr;
    EXPECT_TRUE(OSReceiveMessage(&mq, &msg, OS_MESSAGE_NOBLOCK));
    EXPECT_EQ(msg, &a);
    EXPECT_TRUE(OSReceiveMessage(&mq, &msg, OS_MESSAGE_NOBLOCK));
    EXPECT_EQ(msg, &b);
    EXPECT_FALSE(OSReceiveMessage(&mq, &msg, OS_MESSAGE_NOBLOCK));
}

TEST_P(Sync, JamPutsAMessageAtTheFront) {
    OSMessage slots[3];
    OSMessageQueue mq;
    OSInitMessageQueue(&mq, slots, 3);
    int a, b, c;
    OSSendMessage(&mq, &a, OS_MESSAGE_BLOCK);
    OSSendMessage(&mq, &b, OS_MESSAGE_BLOCK);
    OSJamMessage(&mq, &c, OS_MESSAGE_BLOCK);
    OSMessage got[3];
    for (OSMessage& m : got) ASSERT_TRUE(OSReceiveMessage(&mq, &m, OS_MESSAGE_NOBLOCK));
    EXPECT_EQ(got[0], &c);
    EXPECT_EQ(got[1], &a);
    EXPECT_EQ(got[2], &b);
}

TEST_P(Sync, BlockingSendWaitsForRoomAndReceiveWaitsForAMessage) {
    OSMessage slots[1];
    OSMessageQueue mq;
    OSInitMessageQueue(&mq, slots, 1);
    constexpr int kCount = 50;
    int values[kCount];
    Runner producer([&] {
        for (int& v : values) OSSendMessage(&mq, &v, OS_MESSAGE_BLOCK);
    });
    for (int i = 0; i < kCount; ++i) {
        OSMessage msg = nullptr;
        ASSERT_TRUE(OSReceiveMessage(&mq, &msg, OS_MESSAGE_BLOCK));
        EXPECT_EQ(msg, &values[i]);
    }
    producer.join();
}

TEST_P(Sync, ConditionWaitReleasesTheMutexAndSignalWakesEveryWaiter) {
    // Every wait here is bounded, so a fault fails the test at once instead of hanging it. The
    // state lives on the heap: should a waiter never come back, it is left to the blocked threads.
    struct Shared {
        OSMutex m;
        OSCond c;
        int ready = 0;
        std::atomic<int> waiting{0};
        std::atomic<int> woken{0};
    };
    auto* s = new Shared;
    OSInitMutex(&s->m);
    OSInitCond(&s->c);
    auto waiter = [s] {
        OSLockMutex(&s->m);
        ++s->waiting;
        while (s->ready == 0) OSWaitCond(&s->c, &s->m);
        ++s->woken;
        OSUnlockMutex(&s->m);
    };
    using WaiterRunner = Runner<decltype(waiter)>;
    auto* a = new WaiterRunner(waiter);
    auto* b = new WaiterRunner(waiter);
    const OSTime limit = OSGetTime() + OSSecondsToTicks(5);
    auto waitFor = [limit](auto done) {
        for (;;) {
            if (done()) return true;
            if (OSGetTime() >= limit) return false;
            OSSleepTicks(OSMillisecondsToTicks(1));
        }
    };
    // The second waiter can only count itself in once the first one's wait gave the mutex up.
    EXPECT_TRUE(waitFor([s] { return s->waiting.load() == 2; })) << "a waiting thread kept the mutex";
    bool locked = waitFor([s] { return OSTryLockMutex(&s->m); });
    EXPECT_TRUE(locked) << "a waiting thread kept the mutex";
    if (!locked) return;
    s->ready = 1;
    OSSignalCond(&s->c);
    OSUnlockMutex(&s->m);
    EXPECT_TRUE(waitFor([s] { return s->woken.load() == 2; })) << "one signal woke " << s->woken.load() << " of 2 waiters";
    // Release whoever the signal missed, so that both threads can be joined.
    while (s->woken.load() < 2) {
        OSLockMutex(&s->m);
        OSSignalCond(&s->c);
        OSUnlockMutex(&s->m);
        OSSleepTicks(OSMillisecondsToTicks(1));
    }
    a->join();
    b->join();
    delete a;
    delete b;
    delete s;
}

}  // namespace
