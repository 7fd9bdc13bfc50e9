#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "platform/os/tests/ClockModes.h"
#include "thread/AtomicInt.h"
#include "thread/Futex.h"
#include "thread/SpinLock.h"
#include "thread/Thread.h"
#include "thread/tests/ThreadTestSupport.h"

using namespace Qe::Thread;
using qethread_test::WaitUntil;
using qethread_test::WaitUntilBlocked;

namespace {

TEST(AtomicInt, ExchangeAndCompareAndSetReportWhatTheyDid) {
    AtomicInt32 a(5);
    EXPECT_EQ(a.SetValue(9), 5);
    EXPECT_EQ(a.GetValue(), 9);
    EXPECT_FALSE(a.SetValueConditional(1, 5));
    EXPECT_EQ(a.GetValue(), 9);
    EXPECT_TRUE(a.SetValueConditional(1, 9));
    EXPECT_EQ(a.GetValue(), 1);
    EXPECT_EQ(++a, 2);
    EXPECT_EQ(a++, 2);
    EXPECT_EQ(--a, 2);
    EXPECT_EQ(a += 10, 12);
    EXPECT_EQ(a -= 20, -8);

    AtomicUint32 u(0);
    EXPECT_EQ(u.Decrement(), 0xFFFFFFFFu) << "unsigned values wrap";
    AtomicUint64 big(0xFFFFFFFFull);
    EXPECT_EQ(big.Increment(), 0x100000000ull) << "all 64 bits take part";
    EXPECT_TRUE(big.SetValueConditional(7, 0x100000000ull));
    EXPECT_EQ(big.GetValue(), 7u);
}

class LockTest : public BothClocks {};
INSTANTIATE_BOTH_CLOCKS(LockTest);

template <typename Body>
void RunOnThreads(int n, void* ctx, Body body) {
    std::unique_ptr<Thread[]> threads(new Thread[n]);
    for (int i = 0; i < n; ++i) ASSERT_NE(threads[i].Begin(body, ctx), kThreadIdInvalid);
    for (int i = 0; i < n; ++i) threads[i].WaitForEnd();
}

constexpr int kThreads = 4;
constexpr int kLoops = 5000;

TEST_P(LockTest, AtomicIncrementsFromManyThreadsAreNeverLost) {
    AtomicUint64 counter(0);
    RunOnThreads(kThreads, &counter, [](void* p) -> int32_t {
        auto* c = static_cast<AtomicUint64*>(p);
        for (int i = 0; i < kLoops; ++i) c->Increment();
        return 0;
    });
    EXPECT_EQ(counter.GetValue(), uint64_t(kThreads) * kLoops);
}

TEST_P(LockTest, SpinLockExcludesOtherThreads) {
    struct Ctx {
        SpinLock lock;
        int64_t counter = 0;  // lock
    } ctx;
    RunOnThreads(kThreads, &ctx, [](void* p) -> int32_t {
        auto* c = static_cast<Ctx*>(p);
        for (int i = 0; i < kLoops; ++i) {
            c->lock.Lock();
            int64_t v = c->counter;
            if (i % 64 == 0) ThreadSleep(0);  // invite a contender in
            c->counter = v + 1;
            c->lock.Unlock();
        }
        return 0;
    });
    EXPECT_EQ(ctx.counter, int64_t(kThreads) * kLoops);
}

TEST_P(LockTest, FutexExcludesOtherThreadsAndNests) {
    struct Ctx {
        Futex futex;
        int64_t counter = 0;  // futex
    } ctx;
    RunOnThreads(kThreads, &ctx, [](void* p) -> int32_t {
        auto* c = static_cast<Ctx*>(p);
        for (int i = 0; i < kLoops; ++i) {
            c->futex.Lock();
            int64_t v = c->counter;
            if (i % 2) c->futex.Lock();
            else if (!c->futex.TryLock()) return 1;
            c->counter = v + 1;
            c->futex.Unlock();
            c->futex.Unlock();
        }
        return 0;
    });
    EXPECT_EQ(ctx.counter, int64_t(kThreads) * kLoops);
}

// A thread that takes the futex, notes it, holds it until released.
struct FutexTaker {
    Futex* futex;
    std::atomic<int>* owners;
    std::atomic<bool> holds{false};
    std::atomic<bool> release{false};
    Thread thread;

    FutexTaker(Futex* f, std::atomic<int>* o) : futex(f), owners(o) {
        thread.Begin([](void* p) -> int32_t {
            auto* k = static_cast<FutexTaker*>(p);
            k->futex->Lock();
            k->owners->fetch_add(1);
            k->holds = true;
            while (!k->release.load()) ThreadSleep(1);
            k->holds = false;
            k->owners->fetch_sub(1);
            k->futex->Unlock();
            return 0;
        }, this);
    }
    ~FutexTaker() {
        release = true;
        thread.WaitForEnd();
    }
};

TEST_P(LockTest, FutexUnlockWithWaitersHandsTheLockToExactlyOne) {
    Futex futex;
    std::atomic<int> owners{0};
    futex.Lock();
    futex.Lock();
    auto a = std::make_unique<FutexTaker>(&futex, &owners);
    ASSERT_TRUE(WaitUntilBlocked(a->thread.GetId()));
    auto b = std::make_unique<FutexTaker>(&futex, &owners);
    ASSERT_TRUE(WaitUntilBlocked(b->thread.GetId()));

    futex.Unlock();
    EXPECT_TRUE(futex.TryLock()) << "still the owner after one of two unlocks";
    futex.Unlock();
    EXPECT_EQ(owners.load(), 0);
    futex.Unlock();

    ASSERT_TRUE(WaitUntil([&] { return owners.load() == 1; }));
    FutexTaker* first = a->holds ? a.get() : b.get();
    FutexTaker* second = first == a.get() ? b.get() : a.get();
    EXPECT_TRUE(WaitUntilBlocked(second->thread.GetId()));
    EXPECT_EQ(owners.load(), 1) << "one waiter woken, not both";
    EXPECT_FALSE(futex.TryLock()) << "the woken waiter owns it";

    first->release = true;
    EXPECT_TRUE(WaitUntil([&] { return second->holds.load(); }));
    EXPECT_EQ(owners.load(), 1);
    second->release = true;
    a.reset();
    b.reset();
    EXPECT_TRUE(futex.TryLock()) << "free again";
    futex.Unlock();
}

}  // namespace
