// The skinned copies' draw-sync tokens over a started device: each copy's token recorded when it
// is made and when it has been drawn, the wait when a copy is taken back, and a token that never
// comes given up after a frame.

#include <gtest/gtest.h>

#include "code/pres/SkaterPresEntity.h"
#include "platform/os/OSTime.h"
#include "renderengine_base/tests/DeviceFixture.h"

namespace {

using renderengine::Device;

class SkinningTokenTest : public renderengine::DeviceTest {};

TEST_F(SkinningTokenTest, EachCopyGetsATokenOfItsOwnAndSwappingWaitsForTheCopysToken) {
    const uint16_t first = Device::TokenGetCurrent();
    Vyk::SkaterPresEntity skater(nullptr, 0);
    EXPECT_EQ(skater.GetSkinningToken(0), first);
    EXPECT_EQ(skater.GetSkinningToken(1), uint16_t(first + 1));
    EXPECT_EQ(Device::TokenGetCurrent(), uint16_t(first + 2));
    // The frame's copy was drawn: it is marked with the token then current, and a new one is sent.
    skater.FinalizeSkinningBuffers();
    EXPECT_EQ(skater.GetSkinningToken(0), uint16_t(first + 2));
    EXPECT_EQ(Device::TokenGetCurrent(), uint16_t(first + 3));
    for (int frame = 0; frame < 4; ++frame) {
        skater.SwapSkinningBuffers();
        EXPECT_EQ(skater.GetWriteIndex(), uint32_t((frame + 1) % 2));
        EXPECT_TRUE(Device::TokenQueryDone(skater.GetSkinningToken(skater.GetWriteIndex()))) << frame;
        skater.FinalizeSkinningBuffers();
    }
    EXPECT_EQ(skater.GetPendingTokens(), 0u);
}

TEST_F(SkinningTokenTest, TheDevicesUnsentTokenIsSentBeforeTheWait) {
    Vyk::SkaterPresEntity skater(nullptr, 0);
    const uint16_t current = Device::TokenGetCurrent();
    EXPECT_TRUE(skater.WaitOnFence(current));  // would never come had it not been sent
    EXPECT_EQ(Device::TokenGetCurrent(), uint16_t(current + 1));
    EXPECT_EQ(skater.GetPendingTokens(), 0u);
}

TEST_F(SkinningTokenTest, ATokenStillPendingAFrameLaterIsGivenUpNotAwaited) {
    Vyk::SkaterPresEntity skater(nullptr, 0);
    GXDrawDone();
    const uint16_t seen = GXReadDrawSync();
    // The counter claims ten more tokens went out; none did, so these never come.
    Device::SetTokenCounterForTest(uint16_t(seen + 10));
    for (uint16_t lost : {uint16_t(seen + 3), uint16_t(seen + 7)}) {
        const OSTime start = OSGetTime();
        EXPECT_FALSE(skater.WaitOnFence(lost));
        EXPECT_GE(OSGetTime() - start, OSMicrosecondsToTicks(Vyk::SkaterPresEntity::kFenceWaitMicroseconds));
    }
    EXPECT_EQ(skater.GetPendingTokens(), 2u);
    Device::SetTokenCounterForTest(uint16_t(seen + 1));
}

TEST(SkinningTokens, WithoutAStartedDeviceNothingIsWaitedFor) {
    Vyk::SkaterPresEntity skater(nullptr, 0);
    EXPECT_TRUE(skater.WaitOnFence(1234));
    skater.SwapSkinningBuffers();
    skater.FinalizeSkinningBuffers();
    EXPECT_EQ(skater.GetSkinningToken(0), 0);
    EXPECT_EQ(skater.GetSkinningToken(1), 0);
    EXPECT_EQ(skater.GetFinalized(), 1u);
    EXPECT_EQ(skater.GetPendingTokens(), 0u);
}

}  // namespace
