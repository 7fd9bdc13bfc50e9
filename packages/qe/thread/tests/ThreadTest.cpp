#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TwMalloc/ICoreAllocator.h"
#include "platform/os/OSThread.h"
#include "platform/os/tests/ClockModes.h"
#include "thread/Semaphore.h"
#include "thread/Thread.h"
#include "thread/tests/ThreadTestSupport.h"

using namespace Qe::Thread;
using qethread_test::WaitUntil;
using qethread_test::WaitUntilBlocked;

namespace {

// Blocks on the semaphore it is given, then returns 7.
int32_t WaitOnSemaphore(void* pContext) {
    static_cast<Semaphore*>(pContext)->Wait();
    return 7;
}

int32_t ReturnContextValue(void* pContext) { return *static_cast<int32_t*>(pContext); }

// Remembers what it was asked for and forwards to the allocator that was the default when it was made.
class CountingAllocator final : public Qe::Allocator::ICoreAllocator {
public:
    void* Alloc(size_t size, const char* name, unsigned int flags) override {
        void* p = mBacking->Alloc(size, name, flags);
        allocs.push_back({p, size, name ? name : "", flags});
        return p;
    }
    void* Alloc(size_t size, const char* name, unsigned int flags, unsigned int, unsigned int) override {
        return Alloc(size, name, flags);
    }
    void Free(void* block, size_t) override {
        frees.push_back(block);
        mBacking->Free(block, 0);
    }
    struct Call {
        void* block;
        size_t size;
        std::string name;
        unsigned int flags;
    };
    std::vector<Call> allocs;
    std::vector<void*> frees;

private:
    Qe::Allocator::ICoreAllocator* mBacking = Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
};

TEST(ThreadPriority, WrapperPrioritiesMapToClampedOSPriorities) {
    struct Row {
        int32_t wrapper;
        int32_t os;
    } rows[] = {{16, 0}, {-20, 31}, {0, 16}, {15, 1}, {2, 14}, {-15, 31}, {-14, 30}, {17, 0}, {INT_MAX, 0}, {INT_MIN, 31}};
    for (const Row& r : rows) EXPECT_EQ(ToOSPriority(r.wrapper), r.os) << "wrapper " << r.wrapper;
}

TEST(ThreadPriority, BeginAndSetPriorityUseTheMapping) {
    Semaphore gate(0);
    ThreadParameters params;
    params.mnPriority = 15;
    Thread t;
    ThreadId id = t.Begin(WaitOnSemaphore, &gate, &params);
    ASSERT_NE(id, kThreadIdInvalid);
    EXPECT_EQ(id->priority, 1);
    EXPECT_TRUE(t.SetPriority(-3));
    EXPECT_EQ(id->priority, 19);
    gate.Post();
    EXPECT_EQ(t.WaitForEnd(), Thread::kStatusEnded);
    Thread never;
    EXPECT_FALSE(never.SetPriority(0)) << "no thread to set";
}

TEST(ThreadPriority, SetThreadPriorityChangesTheCallingThread) {
    Semaphore done(0);
    std::atomic<int32_t> seen{-1};
    struct Ctx {
        Semaphore* done;
        std::atomic<int32_t>* seen;
    } ctx{&done, &seen};
    Thread t;
    ASSERT_NE(t.Begin([](void* p) -> int32_t {
        auto* c = static_cast<Ctx*>(p);
        SetThreadPriority(5);
        c->seen->store(GetThreadId()->priority);
        return 0;
    }, &ctx), kThreadIdInvalid);
    t.WaitForEnd();
    EXPECT_EQ(seen.load(), 11);
}

TEST(ThreadStack, SizesFollowTheParameters) {
    struct Row {
        const char* what;
        bool withParameters;
        uint32_t requested;
        uint32_t expected;
    } rows[] = {
        {"no parameters", false, 0, 8192},
        {"default parameters", true, kDefaultStackSize, 16384},
        {"size 0", true, 0, 8192},
        {"size negative as signed", true, 0x80000000u, 8192},
        {"64 KiB", true, 65536, 65536},
        {"size not a multiple of 16", true, 1000, 992},
    };
    for (const Row& r : rows) {
        Semaphore gate(0);
        ThreadParameters params;
        params.mnStackSize = r.requested;
        Thread t;
        ThreadId id = t.Begin(WaitOnSemaphore, &gate, r.withParameters ? &params : nullptr);
        ASSERT_NE(id, kThreadIdInvalid) << r.what;
        EXPECT_EQ(id->stackSize, r.expected) << r.what;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(id->stackTop) % 16, 0u) << r.what;
        gate.Post();
        t.WaitForEnd();
    }
}

TEST(ThreadStack, ThreadsWithoutParametersRunAtTheMostUrgentOSPriority) {
    Semaphore gate(0);
    Thread t;
    ThreadId id = t.Begin(WaitOnSemaphore, &gate);
    ASSERT_NE(id, kThreadIdInvalid);
    EXPECT_EQ(id->priority, 0);
    gate.Post();
    t.WaitForEnd();
}

TEST(ThreadStack, BeginAllocatesFromTheDefaultAllocatorAndFreesThereEvenAfterItChanges) {
    CountingAllocator counting;
    Qe::Allocator::ICoreAllocator::SetDefaultAllocator(&counting);
    Semaphore gate(0);
    auto t = std::make_unique<Thread>();
    ThreadParameters params;
    params.mnStackSize = 4096;
    ASSERT_NE(t->Begin(WaitOnSemaphore, &gate, &params), kThreadIdInvalid);
    Qe::Allocator::ICoreAllocator::SetDefaultAllocator(nullptr);
    ASSERT_EQ(counting.allocs.size(), 1u);
    EXPECT_EQ(counting.allocs[0].size, 4096u + 16);
    gate.Post();
    t->WaitForEnd();
    EXPECT_TRUE(counting.frees.empty()) << "the finished thread's record still holds its stack";
    t.reset();
    ASSERT_EQ(counting.frees.size(), 1u);
    EXPECT_EQ(counting.frees[0], counting.allocs[0].block);
}

TEST(ThreadStack, BeginWithAllocatorTagsTheStackAndReturnsItToThatAllocator) {
    CountingAllocator counting;
    Semaphore gate(0);
    {
        Thread t;
        ThreadParameters params;
        params.mnStackSize = 32768;
        ASSERT_NE(t.BeginWithAllocator(WaitOnSemaphore, &gate, &params, &counting, Qe::Allocator::MEM_PERM),
                  kThreadIdInvalid);
        ASSERT_EQ(counting.allocs.size(), 1u);
        EXPECT_EQ(counting.allocs[0].size, 32768u + 16);
        EXPECT_EQ(counting.allocs[0].name, "ThreadStack");
        EXPECT_EQ(counting.allocs[0].flags, Qe::Allocator::MEM_PERM);
        gate.Post();
        EXPECT_EQ(t.WaitForEnd(), Thread::kStatusEnded);
    }
    ASSERT_EQ(counting.frees.size(), 1u);
    EXPECT_EQ(counting.frees[0], counting.allocs[0].block);
}

TEST(ThreadStack, ACallersStackIsUsedAndNeverFreed) {
    CountingAllocator counting;
    Qe::Allocator::ICoreAllocator::SetDefaultAllocator(&counting);
    alignas(16) static uint8_t stack[4096 + 8];
    Semaphore gate(0);
    {
        Thread t;
        ThreadParameters params;
        params.mpStack = stack;
        params.mnStackSize = 4096 + 8;
        ThreadId id = t.Begin(WaitOnSemaphore, &gate, &params);
        ASSERT_NE(id, kThreadIdInvalid);
        EXPECT_EQ(id->stackTop, stack + 4096);
        EXPECT_EQ(id->stackSize, 4096u);
        gate.Post();
        t.WaitForEnd();
    }
    Qe::Allocator::ICoreAllocator::SetDefaultAllocator(nullptr);
    EXPECT_TRUE(counting.allocs.empty());
    EXPECT_TRUE(counting.frees.empty());
}

TEST(ThreadName, NamesAreKeptToThirtyOneCharacters) {
    struct Row {
        const char* name;
        const char* stored;
    } rows[] = {
        {"load_thread", "load_thread"},
        {"0123456789012345678901234567890123456789", "0123456789012345678901234567890"},
        {"", ""},
        {nullptr, ""},
    };
    for (const Row& r : rows) {
        Semaphore gate(0);
        ThreadParameters params;
        params.mpName = r.name;
        Thread t;
        ASSERT_NE(t.Begin(WaitOnSemaphore, &gate, &params), kThreadIdInvalid);
        EXPECT_STREQ(t.GetName(), r.stored);
        gate.Post();
        t.WaitForEnd();
        EXPECT_STREQ(t.GetName(), r.stored) << "kept after the thread ends";
    }
    Thread never;
    EXPECT_STREQ(never.GetName(), "");
}

TEST(ThreadParametersDefaults, AreSixteenKiBNormalPriorityAnyProcessorAndAnEmptyName) {
    ThreadParameters p;
    EXPECT_EQ(p.mpStack, nullptr);
    EXPECT_EQ(p.mnStackSize, 16384u);
    EXPECT_EQ(p.mnPriority, 0);
    EXPECT_EQ(p.mnProcessor, -1);
    EXPECT_FALSE(p.mbSuspended);
    ASSERT_NE(p.mpName, nullptr);
    EXPECT_STREQ(p.mpName, "");
}

class ThreadEnd : public BothClocks {};
INSTANTIATE_BOTH_CLOCKS(ThreadEnd);

TEST_P(ThreadEnd, WaitForEndWithoutLimitFillsTheResultEachTimeAndJoinsOnce) {
    int32_t value = 42;
    Thread t;
    ASSERT_NE(t.Begin(ReturnContextValue, &value), kThreadIdInvalid);
    int32_t result = 0;
    EXPECT_EQ(t.WaitForEnd(kTimeoutNone, &result), Thread::kStatusEnded);
    EXPECT_EQ(result, 42);
    EXPECT_EQ(t.GetId(), kThreadIdInvalid) << "a joined thread has no id";
    result = 0;
    EXPECT_EQ(t.WaitForEnd(kTimeoutNone, &result), Thread::kStatusEnded);
    EXPECT_EQ(result, 42);
    result = 0;
    EXPECT_EQ(t.GetStatus(&result), Thread::kStatusEnded);
    EXPECT_EQ(result, 42);
}

TEST_P(ThreadEnd, ATimedWaitOnABlockedThreadEndsAtTheDeadlineStillRunning) {
    Semaphore gate(0);
    Thread t;
    ThreadId id = t.Begin(WaitOnSemaphore, &gate);
    ASSERT_NE(id, kThreadIdInvalid);
    ASSERT_TRUE(WaitUntilBlocked(id));
    EXPECT_EQ(t.WaitForEnd(kTimeoutImmediate), Thread::kStatusRunning);
    ThreadTime deadline = GetThreadTime() + 30;
    int32_t result = -1;
    EXPECT_EQ(t.WaitForEnd(deadline, &result), Thread::kStatusRunning);
    EXPECT_GE(GetThreadTime(), deadline);
    EXPECT_EQ(result, -1) << "a timed wait stores no result";
    EXPECT_EQ(t.GetStatus(&result), Thread::kStatusRunning);
    EXPECT_EQ(result, -1);
    gate.Post();
    EXPECT_EQ(t.WaitForEnd(GetThreadTime() + 5000), Thread::kStatusEnded);
    EXPECT_EQ(t.GetStatus(&result), Thread::kStatusEnded);
    EXPECT_EQ(result, 7);
    EXPECT_EQ(t.WaitForEnd(kTimeoutNone, &result), Thread::kStatusEnded) << "already joined";
}

TEST_P(ThreadEnd, AThreadNeverBegunReportsNoneAtTheDeadline) {
    Thread t;
    EXPECT_EQ(t.GetStatus(), Thread::kStatusNone);
    EXPECT_EQ(t.WaitForEnd(kTimeoutImmediate), Thread::kStatusNone);
    ThreadTime deadline = GetThreadTime() + 10;
    EXPECT_EQ(t.WaitForEnd(deadline), Thread::kStatusNone);
    EXPECT_GE(GetThreadTime(), deadline);
}

TEST_P(ThreadEnd, WaitingOnAThreadThatAnotherThreadBeginsWaitsForItsEnd) {
    struct Ctx {
        Thread target;
        std::atomic<bool> targetRan{false};
    } ctx;
    Thread starter;
    ASSERT_NE(starter.Begin([](void* p) -> int32_t {
        auto* c = static_cast<Ctx*>(p);
        ThreadSleep(20);
        c->target.Begin([](void* q) -> int32_t {
            static_cast<Ctx*>(q)->targetRan = true;
            return 0;
        }, c);
        return 0;
    }, &ctx), kThreadIdInvalid);
    EXPECT_EQ(ctx.target.WaitForEnd(kTimeoutNone), Thread::kStatusEnded);
    EXPECT_TRUE(ctx.targetRan.load());
    starter.WaitForEnd();
}

struct AddingRunnable : IRunnable {
    int32_t Run(void* pContext) override { return *static_cast<int32_t*>(pContext) + 1; }
};

TEST(ThreadEntry, RunnablesAndRunnersAreCalledWithTheContext) {
    int32_t value = 10;
    AddingRunnable runnable;
    Thread a;
    ASSERT_NE(a.Begin(&runnable, &value), kThreadIdInvalid);
    int32_t result = 0;
    a.WaitForEnd(kTimeoutNone, &result);
    EXPECT_EQ(result, 11);

    Thread b;
    ASSERT_NE(b.Begin(&runnable, &value, nullptr, [](IRunnable* r, void* c) { return r->Run(c) * 100; }),
              kThreadIdInvalid);
    b.WaitForEnd(kTimeoutNone, &result);
    EXPECT_EQ(result, 1100);

    Thread c;
    ASSERT_NE(c.Begin(ReturnContextValue, &value, nullptr, [](RunnableFunction f, void* ctx) { return f(ctx) - 3; }),
              kThreadIdInvalid);
    c.WaitForEnd(kTimeoutNone, &result);
    EXPECT_EQ(result, 7);

    EXPECT_EQ(Thread::GetGlobalRunnableFunctionUserWrapper(), nullptr);
    EXPECT_EQ(Thread::GetGlobalRunnableClassUserWrapper(), nullptr);
}

TEST(ThreadEntry, ThreadIdIsTheIdBeginReturned) {
    struct Ctx {
        std::atomic<ThreadId> seen{kThreadIdInvalid};
    } ctx;
    Thread t;
    ThreadId id = t.Begin([](void* p) -> int32_t {
        static_cast<Ctx*>(p)->seen = GetThreadId();
        return 0;
    }, &ctx);
    t.WaitForEnd();
    EXPECT_EQ(ctx.seen.load(), id);
    EXPECT_NE(GetThreadId(), id);
    EXPECT_NE(GetThreadId(), kThreadIdInvalid);
}

TEST(ThreadEntry, BeginningAgainLetsTheFirstThreadRunOn) {
    Semaphore gate(0);
    std::atomic<int> ended{0};
    struct Ctx {
        Semaphore* gate;
        std::atomic<int>* ended;
    } ctx{&gate, &ended};
    auto body = [](void* p) -> int32_t {
        auto* c = static_cast<Ctx*>(p);
        c->gate->Wait();
        c->ended->fetch_add(1);
        return 0;
    };
    Thread t;
    ThreadId first = t.Begin(body, &ctx);
    ThreadId second = t.Begin(body, &ctx);
    ASSERT_NE(first, kThreadIdInvalid);
    ASSERT_NE(second, kThreadIdInvalid);
    EXPECT_NE(first, second);
    EXPECT_EQ(t.GetId(), second);
    gate.Post(2);
    t.WaitForEnd();
    EXPECT_TRUE(WaitUntil([&] { return ended.load() == 2; }));
}

TEST(ThreadEntry, TheFactoryBuildsThreadsInTheCallersMemory) {
    EXPECT_EQ(ThreadFactory::GetThreadSize(), sizeof(void*));
    alignas(Thread) unsigned char memory[sizeof(Thread)];
    std::memset(memory, 0xAB, sizeof memory);
    Thread* t = ThreadFactory::ConstructThread(memory);
    EXPECT_EQ(static_cast<void*>(t), static_cast<void*>(memory));
    EXPECT_EQ(t->GetStatus(), Thread::kStatusNone);
    int32_t value = 5;
    ASSERT_NE(t->Begin(ReturnContextValue, &value), kThreadIdInvalid);
    int32_t result = 0;
    EXPECT_EQ(t->WaitForEnd(kTimeoutNone, &result), Thread::kStatusEnded);
    EXPECT_EQ(result, 5);
    ThreadFactory::DestructThread(t);
    EXPECT_EQ(GetThreadRecordCounts().mnPoolInUse, 0);
}

// Records: 32 come from the pool, the 33rd from the heap.
TEST(ThreadRecords, TheThirtyThirdLiveThreadTakesAHeapRecordThatGoesWhenItEnds) {
    ReapFinishedThreadRecords();
    ASSERT_EQ(GetThreadRecordCounts().mnPoolInUse, 0);
    Semaphore gate(0);
    std::vector<std::unique_ptr<Thread>> threads;
    for (int i = 0; i < kThreadRecordPoolSize; ++i) {
        threads.push_back(std::make_unique<Thread>());
        ASSERT_NE(threads.back()->Begin(WaitOnSemaphore, &gate), kThreadIdInvalid);
    }
    EXPECT_EQ(GetThreadRecordCounts().mnPoolInUse, 32);
    EXPECT_EQ(GetThreadRecordCounts().mnHeapInUse, 0);

    Semaphore ownGate(0);
    auto extra = std::make_unique<Thread>();
    ASSERT_NE(extra->Begin(WaitOnSemaphore, &ownGate), kThreadIdInvalid);
    EXPECT_EQ(GetThreadRecordCounts().mnHeapInUse, 1);

    // The Thread object goes first: the running thread keeps the record and frees it as it ends.
    extra.reset();
    EXPECT_EQ(GetThreadRecordCounts().mnHeapInUse, 1);
    ownGate.Post();
    EXPECT_TRUE(WaitUntil([] {
        ReapFinishedThreadRecords();
        return GetThreadRecordCounts().mnHeapInUse == 0;
    }));

    // Ending a pool thread frees its slot.
    gate.Post();
    ASSERT_TRUE(WaitUntil([&] {
        for (auto& t : threads)
            if (t->GetStatus() == Thread::kStatusEnded) return true;
        return false;
    }));
    for (auto& t : threads) {
        if (t->GetStatus() == Thread::kStatusEnded) {
            t->WaitForEnd();
            t.reset();
            break;
        }
    }
    EXPECT_EQ(GetThreadRecordCounts().mnPoolInUse, 31);

    gate.Post(kThreadRecordPoolSize);
    threads.clear();
    EXPECT_TRUE(WaitUntil([] {
        ReapFinishedThreadRecords();
        ThreadRecordCounts c = GetThreadRecordCounts();
        return c.mnPoolInUse == 0 && c.mnAwaitingReaper == 0;
    }));
}

// Threads whose Thread object is gone before they end free their own records; a record must not
// be handed to a new thread while the OS is still finishing the old one in it.
TEST(ThreadRecords, RecordsReleasedByFinishingThreadsAreReusedOnlyOnceTheOSIsDone) {
    constexpr int kThreads = 300;
    std::atomic<int> ran{0};
    for (int i = 0; i < kThreads; ++i) {
        Thread t;
        ASSERT_NE(t.Begin([](void* p) -> int32_t {
            static_cast<std::atomic<int>*>(p)->fetch_add(1);
            return 0;
        }, &ran), kThreadIdInvalid);
    }
    EXPECT_TRUE(WaitUntil([&] { return ran.load() == kThreads; })) << ran.load() << " of " << kThreads << " ran";
    EXPECT_TRUE(WaitUntil([] {
        ReapFinishedThreadRecords();
        ThreadRecordCounts c = GetThreadRecordCounts();
        return c.mnPoolInUse == 0 && c.mnHeapInUse == 0 && c.mnAwaitingReaper == 0;
    }));
}

}  // namespace
