#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <memory>
#include <vector>

#include "platform/os/OSTime.h"
#include "platform/os/tests/ClockModes.h"
#include "thread/Condition.h"
#include "thread/Mutex.h"
#include "thread/RWMutex.h"
#include "thread/Semaphore.h"
#include "thread/Thread.h"
#include "thread/tests/ThreadTestSupport.h"

using namespace Qe::Thread;
using qethread_test::WaitUntil;
using qethread_test::WaitUntilBlocked;

namespace {

// A thread that takes a mutex, holds it until released, then lets go.
struct Holder {
    Mutex* mutex;
    Semaphore taken{0};
    Semaphore release{0};
    Thread thread;

    explicit Holder(Mutex* m) : mutex(m) {
        thread.Begin([](void* p) -> int32_t {
            auto* h = static_cast<Holder*>(p);
            h->mutex->Lock();
            h->taken.Post();
            h->release.Wait();
            h->mutex->Unlock();
            return 0;
        }, this);
        taken.Wait();
    }
    ~Holder() {
        release.Post();
        thread.WaitForEnd();
    }
};

class MutexTest : public BothClocks {};
INSTANTIATE_BOTH_CLOCKS(MutexTest);

TEST(Mutex, LockCountsGrowForTheOwnerAndUnlockReportsWhatIsLeft) {
    Mutex m;
    EXPECT_EQ(m.GetLockCount(), 0);
    EXPECT_EQ(m.Lock(), 1);
    EXPECT_EQ(m.Lock(kTimeoutImmediate), 2);
    EXPECT_EQ(m.Lock(GetThreadTime() + 10), 3);
    EXPECT_EQ(m.GetLockCount(), 3);
    EXPECT_EQ(m.Unlock(), 2);
    EXPECT_EQ(m.Unlock(), 1);
    EXPECT_EQ(m.Unlock(), 0);
    EXPECT_EQ(m.GetLockCount(), 0);
}

TEST(Mutex, InitWithoutParametersFailsAndDefaultsCanBeRefused) {
    Mutex m(nullptr, false);
    EXPECT_FALSE(m.Init(nullptr));
    MutexParameters p(true, "a name longer than sixteen");
    EXPECT_STREQ(p.mName, "a name longer t");
    EXPECT_TRUE(m.Init(&p));
    EXPECT_EQ(m.Lock(), 1);
    EXPECT_EQ(m.Unlock(), 0);
}

TEST_P(MutexTest, AnImmediateLockOfAMutexHeldElsewhereTimesOutWithoutBlocking) {
    Mutex m;
    Holder holder(&m);
    OSTime before = OSGetTime();
    EXPECT_EQ(m.Lock(kTimeoutImmediate), kResultTimeout);
    if (isVirtual()) {
        EXPECT_LT(OSGetTime() - before, OSMillisecondsToTicks(1)) << "no sleep was taken";
    }
    EXPECT_EQ(m.GetLockCount(), 1) << "still the holder's";
}

TEST_P(MutexTest, ATimedLockOfAHeldMutexGivesUpAtTheDeadline) {
    Mutex m;
    Holder holder(&m);
    ThreadTime deadline = GetThreadTime() + 25;
    EXPECT_EQ(m.Lock(deadline), kResultTimeout);
    EXPECT_GE(GetThreadTime(), deadline);
}

TEST_P(MutexTest, ATimedLockSucceedsWhenTheHolderLetsGoInTime) {
    Mutex m;
    auto holder = std::make_unique<Holder>(&m);
    Thread releaser;
    releaser.Begin([](void* p) -> int32_t {
        ThreadSleep(10);
        static_cast<Holder*>(p)->release.Post();
        return 0;
    }, holder.get());
    EXPECT_EQ(m.Lock(GetThreadTime() + 5000), 1);
    EXPECT_EQ(m.Unlock(), 0);
    releaser.WaitForEnd();
    holder.reset();
}

TEST_P(MutexTest, ExcludesOtherThreads) {
    struct Ctx {
        Mutex m;
        int64_t counter = 0;  // m
    } ctx;
    constexpr int kThreads = 4, kLoops = 2000;
    Thread threads[kThreads];
    for (Thread& t : threads)
        t.Begin([](void* p) -> int32_t {
            auto* c = static_cast<Ctx*>(p);
            for (int i = 0; i < kLoops; ++i) {
                c->m.Lock();
                int64_t v = c->counter;
                c->m.Lock();  // recursive
                c->counter = v + 1;
                c->m.Unlock();
                c->m.Unlock();
            }
            return 0;
        }, &ctx);
    for (Thread& t : threads) t.WaitForEnd();
    EXPECT_EQ(ctx.counter, kThreads * kLoops);
}

class SemaphoreTest : public BothClocks {};
INSTANTIATE_BOTH_CLOCKS(SemaphoreTest);

TEST(Semaphore, WaitAndPostReportTheCountAfterwards) {
    Semaphore s(2);
    EXPECT_EQ(s.Wait(), 1);
    EXPECT_EQ(s.Wait(kTimeoutImmediate), 0);
    EXPECT_EQ(s.Wait(kTimeoutImmediate), kResultTimeout);
    EXPECT_EQ(s.Post(), 1);
    EXPECT_EQ(s.Post(3), 4);
    EXPECT_EQ(s.GetCount(), 4);
    Semaphore defaults;
    EXPECT_EQ(defaults.GetCount(), 0);
    SemaphoreParameters p(5);
    Semaphore fromParameters(&p);
    EXPECT_EQ(fromParameters.Wait(), 4);
}

TEST_P(SemaphoreTest, AWaitWithADeadlineInThePastTriesOnce) {
    Semaphore s(0);
    ThreadTime now = GetThreadTime();
    ASSERT_GT(now, 1u);
    OSTime before = OSGetTime();
    EXPECT_EQ(s.Wait(now - 1), kResultTimeout);
    if (isVirtual()) {
        EXPECT_LT(OSGetTime() - before, OSMillisecondsToTicks(1));
    }
    s.Post();
    EXPECT_EQ(s.Wait(now - 1), 0) << "a count is still taken";
}

TEST_P(SemaphoreTest, ATimedWaitEndsAtTheDeadlineOrWhenPosted) {
    Semaphore s(0);
    ThreadTime deadline = GetThreadTime() + 20;
    EXPECT_EQ(s.Wait(deadline), kResultTimeout);
    EXPECT_GE(GetThreadTime(), deadline);

    Thread poster;
    poster.Begin([](void* p) -> int32_t {
        ThreadSleep(10);
        static_cast<Semaphore*>(p)->Post();
        return 0;
    }, &s);
    EXPECT_EQ(s.Wait(GetThreadTime() + 5000), 0);
    poster.WaitForEnd();
}

class ConditionTest : public BothClocks {};
INSTANTIATE_BOTH_CLOCKS(ConditionTest);

// Waiters that each wait once on the condition and count themselves woken.
struct Waiters {
    Mutex mutex;
    Condition condition;
    int entered = 0;  // mutex
    std::atomic<int> woken{0};
    std::vector<std::unique_ptr<Thread>> threads;

    void Start(int n) {
        for (int i = 0; i < n; ++i) {
            threads.push_back(std::make_unique<Thread>());
            threads.back()->Begin([](void* p) -> int32_t {
                auto* w = static_cast<Waiters*>(p);
                w->mutex.Lock();
                ++w->entered;
                int32_t r = w->condition.Wait(&w->mutex);
                bool relocked = w->mutex.GetLockCount() == 1;
                w->woken.fetch_add(1);
                w->mutex.Unlock();
                return r >= 0 && relocked ? 1 : 0;
            }, this);
        }
        // A waiter counted under the mutex has been counted by the condition too.
        EXPECT_TRUE(WaitUntil([&] {
            mutex.Lock();
            int e = entered;
            mutex.Unlock();
            return e == int(threads.size());
        }));
        for (auto& t : threads) EXPECT_TRUE(WaitUntilBlocked(t->GetId()));
    }
    void EndAll() {
        for (auto& t : threads) {
            int32_t ok = 0;
            t->WaitForEnd(kTimeoutNone, &ok);
            EXPECT_EQ(ok, 1) << "each waiter was signalled and held the mutex again";
        }
    }
};

TEST_P(ConditionTest, SignalWakesOneWaiterAtATime) {
    Waiters w;
    w.Start(2);
    EXPECT_TRUE(w.condition.Signal(false));
    ASSERT_TRUE(WaitUntil([&] {
        int ended = 0;
        for (auto& t : w.threads) ended += t->GetStatus() == Thread::kStatusEnded;
        return ended == 1;
    }));
    for (auto& t : w.threads)
        if (t->GetStatus() != Thread::kStatusEnded) {
            EXPECT_TRUE(WaitUntilBlocked(t->GetId()));
        }
    EXPECT_EQ(w.woken.load(), 1) << "the other waiter still waits";
    EXPECT_TRUE(w.condition.Signal(false));
    EXPECT_TRUE(WaitUntil([&] { return w.woken.load() == 2; }));
    w.EndAll();
}

TEST_P(ConditionTest, BroadcastWakesEveryWaiter) {
    Waiters w;
    w.Start(3);
    EXPECT_TRUE(w.condition.Signal(true));
    EXPECT_TRUE(WaitUntil([&] { return w.woken.load() == 3; }));
    w.EndAll();
}

TEST_P(ConditionTest, ASignalWithNobodyWaitingIsNotKept) {
    Mutex m;
    Condition c;
    EXPECT_TRUE(c.Signal(false));
    EXPECT_TRUE(c.Signal(true));
    m.Lock();
    ThreadTime deadline = GetThreadTime() + 20;
    EXPECT_EQ(c.Wait(&m, deadline), kResultTimeout);
    EXPECT_GE(GetThreadTime(), deadline);
    EXPECT_EQ(m.GetLockCount(), 1) << "the mutex is held again after a time-out";
    m.Unlock();
}

TEST_P(ConditionTest, TimedOutWaitersDoNotSwallowLaterSignals) {
    Waiters w;
    for (int i = 0; i < 3; ++i) {
        w.mutex.Lock();
        EXPECT_EQ(w.condition.Wait(&w.mutex, GetThreadTime() + 5), kResultTimeout);
        w.mutex.Unlock();
    }
    w.Start(1);
    EXPECT_TRUE(w.condition.Signal(false));
    EXPECT_TRUE(WaitUntil([&] { return w.woken.load() == 1; }));
    w.EndAll();
}

TEST(Condition, WaitingWithoutHoldingTheMutexFailsAndCountsNoWaiter) {
    Mutex m;
    Condition c;
    EXPECT_LT(c.Wait(&m, kTimeoutImmediate), 0);
    Waiters w;
    w.Start(1);
    EXPECT_TRUE(w.condition.Signal(false));
    EXPECT_TRUE(WaitUntil([&] { return w.woken.load() == 1; }));
    w.EndAll();
}

TEST_P(ConditionTest, CarriesAProducerConsumerQueue) {
    struct Queue {
        Mutex mutex;
        Condition notEmpty;
        std::deque<int> items;  // mutex
        int64_t sum = 0;        // consumer only
    } q;
    constexpr int kItems = 500;
    Thread consumer;
    consumer.Begin([](void* p) -> int32_t {
        auto* q = static_cast<Queue*>(p);
        for (int got = 0; got < kItems; ++got) {
            q->mutex.Lock();
            while (q->items.empty()) q->notEmpty.Wait(&q->mutex);
            q->sum += q->items.front();
            q->items.pop_front();
            q->mutex.Unlock();
        }
        return 0;
    }, &q);
    for (int i = 1; i <= kItems; ++i) {
        q.mutex.Lock();
        q.items.push_back(i);
        q.mutex.Unlock();
        q.notEmpty.Signal(i % 7 == 0);
    }
    EXPECT_EQ(consumer.WaitForEnd(), Thread::kStatusEnded);
    EXPECT_EQ(q.sum, int64_t(kItems) * (kItems + 1) / 2);
}

class RWMutexTest : public BothClocks {};
INSTANTIATE_BOTH_CLOCKS(RWMutexTest);

TEST(RWMutex, ReadersShareAndUnlockReportsTheReadersLeft) {
    RWMutex rw;
    EXPECT_EQ(rw.Lock(RWMutex::kLockTypeRead), 1);
    EXPECT_EQ(rw.Lock(RWMutex::kLockTypeRead), 2);
    EXPECT_EQ(rw.Unlock(), 1);
    EXPECT_EQ(rw.Unlock(), 0);
    EXPECT_EQ(rw.Lock(RWMutex::kLockTypeWrite), 1);
    EXPECT_EQ(rw.Unlock(), 0);
    EXPECT_EQ(rw.Lock(RWMutex::kLockTypeNone), 0);
}

// A thread that takes the lock in the given mode, notes it, holds it until released.
struct Taker {
    RWMutex* rw;
    RWMutex::LockType type;
    ThreadTime deadline;
    std::atomic<int>* order;
    std::atomic<int> tookAt{0};  // 1-based position in `order`, 0 while waiting
    std::atomic<int32_t> result{0};
    Semaphore release{0};
    Thread thread;

    Taker(RWMutex* r, RWMutex::LockType t, std::atomic<int>* o, ThreadTime d = kTimeoutNone)
        : rw(r), type(t), deadline(d), order(o) {
        thread.Begin([](void* p) -> int32_t {
            auto* k = static_cast<Taker*>(p);
            k->result = k->rw->Lock(k->type, k->deadline);
            if (k->result < 0) return 0;
            k->tookAt = k->order->fetch_add(1) + 1;
            k->release.Wait();
            k->rw->Unlock();
            return 0;
        }, this);
    }
    ~Taker() {
        release.Post();
        thread.WaitForEnd();
    }
};

// Lets every taker go before any is waited for, so that a failing test ends instead of hanging.
struct ReleaseAll {
    std::vector<Taker*> takers;
    ~ReleaseAll() {
        for (Taker* t : takers) t->release.Post();
    }
};

TEST_P(RWMutexTest, AReaderWaitsWhileAWriterHoldsIt) {
    RWMutex rw;
    std::atomic<int> order{0};
    ASSERT_EQ(rw.Lock(RWMutex::kLockTypeWrite), 1);
    Taker reader(&rw, RWMutex::kLockTypeRead, &order);
    ASSERT_TRUE(WaitUntilBlocked(reader.thread.GetId()));
    EXPECT_EQ(reader.tookAt.load(), 0);
    EXPECT_EQ(rw.Unlock(), 0);
    EXPECT_TRUE(WaitUntil([&] { return reader.tookAt.load() == 1; }));
    EXPECT_EQ(reader.result.load(), 1);
}

TEST_P(RWMutexTest, ReleasingTheWriteLockWakesAWaitingWriterBeforeWaitingReaders) {
    RWMutex rw;
    std::atomic<int> order{0};
    ASSERT_EQ(rw.Lock(RWMutex::kLockTypeWrite), 1);
    // One at a time, so that each is known to wait on the lock itself.
    Taker reader(&rw, RWMutex::kLockTypeRead, &order);
    ASSERT_TRUE(WaitUntilBlocked(reader.thread.GetId()));
    Taker writer(&rw, RWMutex::kLockTypeWrite, &order);
    ReleaseAll guard{{&reader, &writer}};
    ASSERT_TRUE(WaitUntilBlocked(writer.thread.GetId()));
    rw.Unlock();
    ASSERT_TRUE(WaitUntil([&] { return writer.tookAt.load() != 0 || reader.tookAt.load() != 0; }));
    EXPECT_EQ(writer.tookAt.load(), 1);
    EXPECT_EQ(reader.tookAt.load(), 0) << "the readers wait for the writer";
    writer.release.Post();
    EXPECT_TRUE(WaitUntil([&] { return reader.tookAt.load() == 2; }));
}

TEST_P(RWMutexTest, AWriterWaitsForEveryReader) {
    RWMutex rw;
    std::atomic<int> order{0};
    ASSERT_EQ(rw.Lock(RWMutex::kLockTypeRead), 1);
    ASSERT_EQ(rw.Lock(RWMutex::kLockTypeRead), 2);
    Taker writer(&rw, RWMutex::kLockTypeWrite, &order);
    ASSERT_TRUE(WaitUntilBlocked(writer.thread.GetId()));
    EXPECT_EQ(rw.Unlock(), 1);
    EXPECT_TRUE(WaitUntilBlocked(writer.thread.GetId()));
    EXPECT_EQ(writer.tookAt.load(), 0);
    EXPECT_EQ(rw.Unlock(), 0);
    EXPECT_TRUE(WaitUntil([&] { return writer.tookAt.load() == 1; }));
}

TEST_P(RWMutexTest, ALockThatCannotBeHadByTheDeadlineTimesOut) {
    RWMutex rw;
    std::atomic<int> order{0};
    ASSERT_EQ(rw.Lock(RWMutex::kLockTypeWrite), 1);
    ThreadTime deadline = GetThreadTime() + 20;
    Taker reader(&rw, RWMutex::kLockTypeRead, &order, deadline);
    Taker writer(&rw, RWMutex::kLockTypeWrite, &order, deadline);
    EXPECT_TRUE(WaitUntil([&] { return reader.thread.GetStatus() == Thread::kStatusEnded; }));
    EXPECT_TRUE(WaitUntil([&] { return writer.thread.GetStatus() == Thread::kStatusEnded; }));
    EXPECT_EQ(reader.result.load(), kResultTimeout);
    EXPECT_EQ(writer.result.load(), kResultTimeout);
    EXPECT_GE(GetThreadTime(), deadline);
    EXPECT_EQ(rw.Unlock(), 0);
    EXPECT_EQ(rw.Lock(RWMutex::kLockTypeRead, kTimeoutImmediate), 1) << "the timed-out waiters left no trace";
    EXPECT_EQ(rw.Unlock(), 0);
}

}  // namespace
