#include <gtest/gtest.h>

#include <atomic>

#include "platform/os/OS.h"

namespace {

TEST(Interrupts, DisableAndRestoreNestAsAFlag) {
    bool outer = OSDisableInterrupts();
    EXPECT_TRUE(outer);
    bool inner = OSDisableInterrupts();
    EXPECT_FALSE(inner) << "already disabled";
    EXPECT_FALSE(OSRestoreInterrupts(inner));
    EXPECT_FALSE(OSRestoreInterrupts(outer)) << "still disabled until the outer restore";
    EXPECT_TRUE(OSEnableInterrupts());
    EXPECT_TRUE(OSDisableInterrupts());
    EXPECT_FALSE(OSEnableInterrupts());
}

struct Shared {
    int counter = 0;  // interrupts disabled
    std::atomic<bool> inside{false};
    std::atomic<int> overlaps{0};
};

void* Increment(void* p) {
    auto* s = static_cast<Shared*>(p);
    for (int i = 0; i < 20000; ++i) {
        bool enabled = OSDisableInterrupts();
        if (s->inside.exchange(true)) ++s->overlaps;
        ++s->counter;
        s->inside = false;
        OSRestoreInterrupts(enabled);
    }
    return nullptr;
}

TEST(Interrupts, DisabledSectionsExcludeEachOtherAcrossThreads) {
    Shared s;
    OSThread a, b;
    ASSERT_TRUE(OSCreateThread(&a, Increment, &s, nullptr, 4096, 16, 0));
    ASSERT_TRUE(OSCreateThread(&b, Increment, &s, nullptr, 4096, 16, 0));
    OSResumeThread(&a);
    OSResumeThread(&b);
    OSJoinThread(&a, nullptr);
    OSJoinThread(&b, nullptr);
    EXPECT_EQ(s.counter, 40000);
    EXPECT_EQ(s.overlaps.load(), 0);
}

struct Handoff {
    OSSemaphore sem;
    std::atomic<bool> gotLock{false};
};

void* TakeInterruptLock(void* p) {
    auto* h = static_cast<Handoff*>(p);
    bool enabled = OSDisableInterrupts();
    h->gotLock = true;
    OSRestoreInterrupts(enabled);
    OSSignalSemaphore(&h->sem);
    return nullptr;
}

TEST(Interrupts, BlockingGivesTheLockUpAndTakesItBack) {
    Handoff h;
    OSInitSemaphore(&h.sem, 0);
    bool enabled = OSDisableInterrupts();
    OSThread t;
    ASSERT_TRUE(OSCreateThread(&t, TakeInterruptLock, &h, nullptr, 4096, 16, 0));
    OSResumeThread(&t);
    OSWaitSemaphore(&h.sem);  // would deadlock if the wait kept interrupts disabled
    EXPECT_TRUE(h.gotLock.load());
    EXPECT_FALSE(OSDisableInterrupts()) << "disabled again after the wait";
    OSRestoreInterrupts(enabled);
    OSJoinThread(&t, nullptr);
}

}  // namespace
