#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "platform/os/OS.h"
#include "platform/os/tests/ClockModes.h"

namespace {

class Threads : public BothClocks {};
INSTANTIATE_BOTH_CLOCKS(Threads);

void* ReturnParam(void* p) { return p; }

TEST_P(Threads, JoinReturnsTheFunctionsResult) {
    OSThread t;
    int token = 0;
    ASSERT_TRUE(OSCreateThread(&t, ReturnParam, &token, nullptr, 4096, 16, 0));
    EXPECT_EQ(t.state, OS_THREAD_STATE_READY);
    EXPECT_EQ(OSResumeThread(&t), 1);
    void* result = nullptr;
    ASSERT_TRUE(OSJoinThread(&t, &result));
    EXPECT_EQ(result, &token);
    EXPECT_TRUE(OSIsThreadTerminated(&t));
    EXPECT_FALSE(OSJoinThread(&t, &result)) << "a joined thread is gone";
}

struct Gate {
    OSSemaphore go;
    std::atomic<bool> done{false};
};

void* WaitThenEnd(void* p) {
    auto* g = static_cast<Gate*>(p);
    OSWaitSemaphore(&g->go);
    OSSleepTicks(OSMillisecondsToTicks(2));
    g->done = true;
    return nullptr;
}

TEST_P(Threads, AThreadThatEndsWhileAnotherJoinsItWakesTheJoiner) {
    Gate g;
    OSInitSemaphore(&g.go, 0);
    OSThread worker;
    ASSERT_TRUE(OSCreateThread(&worker, WaitThenEnd, &g, nullptr, 8192, 10, 0));
    OSResumeThread(&worker);
    EXPECT_FALSE(OSIsThreadTerminated(&worker));
    OSSignalSemaphore(&g.go);
    ASSERT_TRUE(OSJoinThread(&worker, nullptr));
    EXPECT_TRUE(g.done);
}

void* ExitEarly(void* p) {
    OSExitThread(p);
}

TEST_P(Threads, ExitThreadEndsWithItsValue) {
    OSThread t;
    int token = 0;
    ASSERT_TRUE(OSCreateThread(&t, ExitEarly, &token, nullptr, 4096, 16, 0));
    OSResumeThread(&t);
    void* result = nullptr;
    ASSERT_TRUE(OSJoinThread(&t, &result));
    EXPECT_EQ(result, &token);
}

void* SetFlag(void* p) {
    static_cast<std::atomic<int>*>(p)->store(1);
    return nullptr;
}

TEST_P(Threads, DetachedThreadsCannotBeJoinedAndCleanUpThemselves) {
    std::atomic<int> flag{0};
    OSThread t;
    ASSERT_TRUE(OSCreateThread(&t, SetFlag, &flag, nullptr, 4096, 16, OS_THREAD_ATTR_DETACH));
    OSResumeThread(&t);
    while (!OSIsThreadTerminated(&t)) OSSleepTicks(OSMillisecondsToTicks(1));
    EXPECT_EQ(flag.load(), 1);
    EXPECT_FALSE(OSJoinThread(&t, nullptr));
    EXPECT_EQ(t.host, nullptr);
}

TEST_P(Threads, DetachAfterTheEndReleasesTheThread) {
    std::atomic<int> flag{0};
    OSThread t;
    ASSERT_TRUE(OSCreateThread(&t, SetFlag, &flag, nullptr, 4096, 16, 0));
    OSResumeThread(&t);
    while (!OSIsThreadTerminated(&t)) OSSleepTicks(OSMillisecondsToTicks(1));
    OSDetachThread(&t);
    EXPECT_EQ(t.host, nullptr);
    EXPECT_EQ(t.state, OS_THREAD_STATE_EXITED);
}

TEST(ThreadAttributes, PrioritiesAreCheckedAndRecorded) {
    OSThread t;
    EXPECT_FALSE(OSCreateThread(&t, ReturnParam, nullptr, nullptr, 4096, 32, 0));
    EXPECT_FALSE(OSCreateThread(&t, ReturnParam, nullptr, nullptr, 4096, -1, 0));
    ASSERT_TRUE(OSCreateThread(&t, ReturnParam, nullptr, nullptr, 4096, 31, 0));
    EXPECT_EQ(OSGetThreadPriority(&t), 31);
    EXPECT_TRUE(OSSetThreadPriority(&t, 0));
    EXPECT_EQ(OSGetThreadPriority(&t), 0);
    EXPECT_FALSE(OSSetThreadPriority(&t, 40));
    EXPECT_EQ(OSGetThreadPriority(&t), 0);
    EXPECT_EQ(t.stackSize, 4096u);
    OSResumeThread(&t);
    OSJoinThread(&t, nullptr);
}

void* UseLotsOfStack(void* p) {
    // Far more than the 4 KiB asked for: host code needs a host-sized stack.
    volatile char buffer[256 * 1024];
    std::memset(const_cast<char*>(buffer), 1, sizeof buffer);
    *static_cast<int*>(p) = buffer[sizeof buffer - 1];
    return nullptr;
}

TEST(ThreadAttributes, HostThreadsGetAHostSizedStack) {
    OSThread t;
    int seen = 0;
    ASSERT_TRUE(OSCreateThread(&t, UseLotsOfStack, &seen, nullptr, 4096, 16, 0));
    OSResumeThread(&t);
    ASSERT_TRUE(OSJoinThread(&t, nullptr));
    EXPECT_EQ(seen, 1);
}

TEST(ThreadAttributes, CurrentThreadIsStableAndRunning) {
    OSThread* self = OSGetCurrentThread();
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self, OSGetCurrentThread());
    EXPECT_EQ(self->state, OS_THREAD_STATE_RUNNING);
}

struct QueueTest {
    OSThreadQueue queue;
    std::atomic<int> woken{0};
};

void* SleepOnQueue(void* p) {
    auto* q = static_cast<QueueTest*>(p);
    bool enabled = OSDisableInterrupts();
    OSSleepThread(&q->queue);
    OSRestoreInterrupts(enabled);
    ++q->woken;
    return nullptr;
}

TEST_P(Threads, WakeupThreadWakesEverySleeper) {
    QueueTest q;
    OSInitThreadQueue(&q.queue);
    OSThread a, b;
    ASSERT_TRUE(OSCreateThread(&a, SleepOnQueue, &q, nullptr, 4096, 16, 0));
    ASSERT_TRUE(OSCreateThread(&b, SleepOnQueue, &q, nullptr, 4096, 16, 0));
    OSResumeThread(&a);
    OSResumeThread(&b);
    // Both must be asleep on the queue before the wakeup, or it would be lost.
    for (;;) {
        bool enabled = OSDisableInterrupts();
        bool bothAsleep = q.queue.head && q.queue.head->queueNext;
        OSRestoreInterrupts(enabled);
        if (bothAsleep) break;
        OSSleepTicks(OSMillisecondsToTicks(1));
    }
    OSWakeupThread(&q.queue);
    OSJoinThread(&a, nullptr);
    OSJoinThread(&b, nullptr);
    EXPECT_EQ(q.woken.load(), 2);
}

}  // namespace
