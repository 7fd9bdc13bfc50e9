#include <gtest/gtest.h>

#include <cstring>

#include "ztmath/EndianSwap.h"
#include "ztmath/Random.h"

namespace {

using namespace zt::math;

// The cascade written with 64-bit sums, as a reference for the carry rules.
uint32_t ReferenceStep(uint32_t (&s)[6]) {
    uint64_t sum = uint64_t(s[4]) + s[5];
    s[4] = uint32_t(sum);
    for (int i = 3; i >= 0; --i) {
        sum = uint64_t(s[i]) + s[i + 1] + (sum >> 32);
        s[i] = uint32_t(sum);
    }
    uint64_t counter = (uint64_t(1) << 32);
    for (int i = 5; i >= 0 && (counter >> 32) != 0; --i) {
        counter = uint64_t(s[i]) + 1;
        s[i] = uint32_t(counter);
    }
    return s[0];
}

TEST(RandomNumbers, MatchTheReferenceCascade) {
    for (uint32_t seed : {0u, 1u, 0xFFFFFFFFu, 0x12345678u}) {
        RandomNumberGenerator g;
        g.Seed(seed);
        uint32_t ref[6];
        std::memcpy(ref, g.mSeedArray, sizeof ref);
        for (int i = 0; i < 10000; ++i) ASSERT_EQ(g.Random(), ReferenceStep(ref)) << seed << " " << i;
    }
}

TEST(RandomNumbers, GlobalGeneratorStartsSeededWithZero) {
    RandomNumberGenerator fresh;
    EXPECT_EQ(std::memcmp(fresh.mSeedArray, sSeedArray, sizeof sSeedArray), 0);
    SeedRandom(0);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(Random(), fresh.Random());
}

TEST(RandomNumbers, SeedingWrapsEveryWord) {
    RandomState s;
    SeedRandomImpl(s, 0xFFFFFFFFu);
    EXPECT_EQ(s[0], 0xF22D0E55u);
    EXPECT_EQ(s[5], 0x6FDF3B63u);
}

TEST(RandomNumbers, CarriesPropagate) {
    // s4 + s5 wraps with a carry into s3, and the count in s5 wraps into s4.
    RandomState s = {1, 2, 3, 4, 0xFFFFFFFFu, 0xFFFFFFFFu};
    uint32_t ref[6];
    std::memcpy(ref, s, sizeof ref);
    const uint32_t r = RandomImpl(s);
    EXPECT_EQ(r, ReferenceStep(ref));
    EXPECT_EQ(s[5], 0u);
    EXPECT_EQ(s[4], 0xFFFFFFFFu + 0xFFFFFFFFu + 1u);  // 0xFFFFFFFE, plus the carried 1
    EXPECT_EQ(std::memcmp(s, ref, sizeof ref), 0);

    RandomState u = {0, 0, 0, 0xFFFFFFFFu, 0, 0xFFFFFFFFu};  // s4 becomes 0xFFFFFFFF, s5 wraps: into s3
    std::memcpy(ref, u, sizeof ref);
    EXPECT_EQ(RandomImpl(u), ReferenceStep(ref));
    EXPECT_EQ(u[4], 0u);
    EXPECT_EQ(std::memcmp(u, ref, sizeof ref), 0);
}

TEST(EndianSwap, ReallySwapsValues) {
    EXPECT_EQ(zt::EndianSwap(uint32_t{0x11223344u}), 0x44332211u);
    EXPECT_EQ(zt::EndianSwap(uint16_t{0x1122u}), 0x2211u);
    EXPECT_EQ(zt::EndianSwap(int32_t{1}), int32_t(0x01000000));
    EXPECT_EQ(zt::EndianSwap(uint64_t{0x0102030405060708ull}), 0x0807060504030201ull);
    // A float swapped is the value a big-endian be<float> would hold for the same bytes.
    const float f = 1.5f;
    const float swapped = zt::EndianSwap(f);
    uint8_t bytes[4];
    std::memcpy(bytes, &swapped, sizeof bytes);
    EXPECT_EQ(bytes[0], 0x3F);  // 1.5f is 0x3FC00000, most significant byte first once swapped
    EXPECT_EQ(bytes[1], 0xC0);

    const fpu::Matrix44Template<float> m = fpu::GetMatrix44_IdentityTemplate<float>();
    const auto s = zt::EndianSwap(m);
    EXPECT_EQ(s.xAxis.x, zt::EndianSwap(1.0f));
    EXPECT_EQ(zt::EndianSwap(s).xAxis.x, 1.0f);
    EXPECT_EQ(zt::EndianSwap(fpu::Vector3Template<float>(2.0f, 0.0f, 0.0f)).x, zt::EndianSwap(2.0f));
}

}  // namespace
