#include <gtest/gtest.h>

#include <cstring>

#include "ChallengeFixture.h"
#include "challenge/ActivityStateManager.h"
#include "challenge/ChallengeSystem.h"
#include "luaState/LuaStateManager.h"

namespace {

using ChallengeRuntime::cActivityStateManager;

TEST(ActivityState, ASmallerRequestKeepsTheBlockAndALargerOneGetsAFreshOne) {
    challenge_test::EnsureRuntime();
    cActivityStateManager m;
    auto* a = static_cast<uint8_t*>(m.AllocActivityStateBlock(7, 40, true));
    ASSERT_NE(a, nullptr);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(a[i], 0);
    std::memset(a, 0xAB, 40);
    EXPECT_EQ(m.AllocActivityStateBlock(7, 20, true), a) << "big enough: same block, contents kept";
    EXPECT_EQ(a[0], 0xAB);
    uint32_t size = 0;
    EXPECT_EQ(m.GetActivityStateBlock(7, &size), a);
    EXPECT_EQ(size, 20u);
    auto* b = static_cast<uint8_t*>(m.AllocActivityStateBlock(7, 30, true));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b[0], 0) << "too small after the shrink: a fresh, cleared block";
    m.ClearActivityStateBlock(7);
    EXPECT_EQ(m.GetActivityStateBlock(7), nullptr);
    m.ClearActivityStateBlock(7);  // nothing to clear
    EXPECT_EQ(m.GetNumBlocks(), 0u);
}

TEST(ActivityState, BlocksHoldHeaderAndDataRoundedTo16AndTheTableIsBounded) {
    challenge_test::EnsureRuntime();
    const struct {
        uint32_t size, bytes;
    } cases[] = {{0, 16}, {1, 32}, {16, 32}, {17, 48}, {12, 16 + 16}};
    for (const auto& c : cases) EXPECT_EQ(cActivityStateManager::BlockBytesFor(c.size), c.bytes) << c.size;
    cActivityStateManager m;
    for (uint32_t i = 0; i < ChallengeRuntime::kMaxActivityStateBlocks; ++i)
        ASSERT_NE(m.AllocActivityStateBlock(1000 - i, 8, false), nullptr) << i;
    EXPECT_EQ(m.AllocActivityStateBlock(5000, 8, false), nullptr) << "a full table refuses";
    EXPECT_NE(m.AllocActivityStateBlock(1000, 4, false), nullptr) << "an existing key still works";
    EXPECT_NE(m.GetActivityStateBlock(1000 - 255), nullptr);
}

TEST(ChallengeSystem, PoolSizesAreMultiplesOf32AlwaysAbove) {
    EXPECT_EQ(ChallengeRuntime::cChallengeSystem::PoolSizeFor(0x19000), 137632u);
    // 0x3000 * 1.2 = 14745.6 -> 14745, 25 past a multiple of 32 -> 14752.
    EXPECT_EQ(ChallengeRuntime::cChallengeSystem::PoolSizeFor(0), 14752u);
    // (0x4000 + 0x3000) * 1.2 = 34406.4 -> 34406 % 32 = 6 -> 34432.
    EXPECT_EQ(ChallengeRuntime::cChallengeSystem::PoolSizeFor(0x4000), 34432u);
    // 0x2000 + 0x3000 = 20480 * 1.2 = 24576 = 768 * 32 exactly: a full 32 more.
    EXPECT_EQ(ChallengeRuntime::cChallengeSystem::PoolSizeFor(0x2000), 24608u);
}

TEST(ChallengeSystem, OwnsItsPartsAndLeavesRoomInThePoolAfterBinding) {
    challenge_test::Runtime rt;
    EXPECT_EQ(ChallengeRuntime::cChallengeSystem::Instance, &rt.System());
    EXPECT_EQ(ChallengeRuntime::cChallengeSystem::GetLuaStateManager(), &rt.Manager());
    EXPECT_EQ(ChallengeRuntime::cChallengeSystem::GetLuaPostOffice(), &rt.PostOffice());
    EXPECT_EQ(rt.Manager().GetMemPoolSize(), Vyk::kChallengeLuaPoolSize);
    EXPECT_TRUE(rt.Manager().HasSnapshot());
    const uint32_t used = rt.Manager().GetMemPoolUsed();
    RecordProperty("pool_used_after_binding", int(used));
    EXPECT_LT(used + Vyk::kLuaLowWaterBytes, rt.Manager().GetMemPoolSize())
        << "the bound state must leave the low-water room, or every delivery ends in a reset";
}

}  // namespace
