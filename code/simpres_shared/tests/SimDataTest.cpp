#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "code/simpres_shared/SimData.h"

namespace {

TEST(SimDataTest, StartsZero) {
    Vyk::SimData data;
    uint8_t bytes[24];
    data.ToBytes(bytes);
    for (uint8_t b : bytes) EXPECT_EQ(b, 0);
}

TEST(SimDataTest, BlockIsBigEndianInFieldOrderAndRoundTrips) {
    Vyk::SimData data;
    data.mTick = 0x01020304u;
    data.mLastKnownSimRate = 60.0f;  // 0x42700000
    data.mDeckPos[0] = 1.0f;         // 0x3F800000
    data.mDeckPos[1] = -2.0f;        // 0xC0000000
    data.mDeckPos[2] = 0.5f;         // 0x3F000000
    data.mVelocity = 3.25f;          // 0x40500000
    uint8_t bytes[24];
    data.ToBytes(bytes);
    const uint8_t expected[24] = {0x01, 0x02, 0x03, 0x04, 0x42, 0x70, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00,
                                  0xC0, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x50, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(bytes, expected, 24), 0);

    Vyk::SimData back;
    ASSERT_TRUE(back.FromBytes(bytes, 24));
    EXPECT_EQ(back.mTick, data.mTick);
    EXPECT_EQ(back.mLastKnownSimRate, data.mLastKnownSimRate);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(back.mDeckPos[i], data.mDeckPos[i]);
    EXPECT_EQ(back.mVelocity, data.mVelocity);
}

TEST(SimDataTest, NonFiniteValuesKeepTheirBits) {
    Vyk::SimData data;
    data.mVelocity = std::nanf("");
    data.mDeckPos[1] = -INFINITY;
    uint8_t bytes[24];
    data.ToBytes(bytes);
    Vyk::SimData back;
    ASSERT_TRUE(back.FromBytes(bytes, 24));
    EXPECT_TRUE(std::isnan(back.mVelocity));
    EXPECT_EQ(back.mDeckPos[1], -INFINITY);
}

TEST(SimDataTest, WrongSizedBlockIsRefused) {
    Vyk::SimData data;
    data.mTick = 9;
    uint8_t bytes[25] = {1};
    EXPECT_FALSE(data.FromBytes(bytes, 25));
    EXPECT_FALSE(data.FromBytes(bytes, 23));
    EXPECT_FALSE(data.FromBytes(nullptr, 24));
    EXPECT_EQ(data.mTick, 9u);
}

}  // namespace
