#include <gtest/gtest.h>

#include <cstdint>

#include "platform/os/Host.h"
#include "platform/os/OS.h"

namespace {

uintptr_t U(void* p) { return reinterpret_cast<uintptr_t>(p); }

TEST(ConsoleMemory, ArenasLieInOneBlockSizedByTheScale) {
    uint32_t scale = platform::os::MemScale();
    ASSERT_GE(scale, 1u);
    uintptr_t base = U(platform::os::MemoryBase());
    EXPECT_EQ(platform::os::MemorySize(), (platform::os::kMem1ConsoleSize + platform::os::kMem2ConsoleSize) * scale);
    EXPECT_GE(U(OSGetMEM1ArenaLo()), base + platform::os::kLowMemorySize) << "console address 0 is never handed out";
    EXPECT_LE(U(OSGetMEM1ArenaHi()), U(OSGetMEM2ArenaLo()));
    EXPECT_EQ(U(OSGetMEM2ArenaHi()), base + platform::os::MemorySize());
    EXPECT_GE(U(OSGetMEM1ArenaHi()) - U(OSGetMEM1ArenaLo()), uintptr_t(20) * 1024 * 1024 * scale);
    EXPECT_EQ(U(OSGetMEM2ArenaHi()) - U(OSGetMEM2ArenaLo()), uintptr_t(platform::os::kMem2ConsoleSize) * scale);
}

TEST(ConsoleMemory, AllocFromArenaLoAlignsAndMovesTheArena) {
    void* savedLo = OSGetMEM2ArenaLo();
    OSSetMEM2ArenaLo(static_cast<uint8_t*>(savedLo) + 3);
    void* p = OSAllocFromMEM2ArenaLo(100, 32);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(U(p) % 32, 0u);
    EXPECT_GE(U(p), U(savedLo) + 3);
    EXPECT_EQ(U(OSGetMEM2ArenaLo()), U(p) + 128) << "the new low end is aligned too";
    static_cast<uint8_t*>(p)[99] = 0xAB;  // the memory is usable
    OSSetMEM2ArenaLo(savedLo);
}

TEST(ConsoleMemory, AllocFromArenaHiTakesFromTheTop) {
    void* savedHi = OSGetMEM1ArenaHi();
    void* p = OSAllocFromMEM1ArenaHi(4096, 64);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(U(p) % 64, 0u);
    EXPECT_LE(U(p) + 4096, U(savedHi));
    EXPECT_EQ(OSGetMEM1ArenaHi(), p);
    OSSetMEM1ArenaHi(savedHi);
}

TEST(ConsoleMemory, ARequestThatDoesNotFitLeavesTheArenaAlone) {
    void* lo = OSGetMEM1ArenaLo();
    void* hi = OSGetMEM1ArenaHi();
    EXPECT_EQ(OSAllocFromMEM1ArenaLo(platform::os::MemorySize(), 32), nullptr);
    EXPECT_EQ(OSAllocFromMEM1ArenaHi(platform::os::MemorySize(), 32), nullptr);
    EXPECT_EQ(OSGetMEM1ArenaLo(), lo);
    EXPECT_EQ(OSGetMEM1ArenaHi(), hi);
}

}  // namespace
