#include "vykmath/Random.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The cascade written out step by step, to check the generator against on chosen states.
uint32_t ReferenceStep(uint32_t w[6]) {
    uint32_t t = w[4] + w[5];
    uint32_t c = (t < w[5] || t < w[4]) ? 1u : 0u;
    w[4] = t;
    for (int i = 3; i >= 1; --i) {
        t = w[i] + (w[i + 1] + c);
        c = t < w[i] ? 1u : 0u;
        w[i] = t;
    }
    w[0] = w[0] + (w[1] + c);
    for (int i = 5; i >= 0; --i) {
        if (++w[i] != 0) break;
    }
    return w[0];
}

TEST(VykRandom, SeedZeroIsTheBuiltInState) {
    Vyk::Random seeded, reset;
    seeded.SetSeed(0);
    reset.Reset();
    EXPECT_EQ(std::memcmp(seeded.mValues, Vyk::Random::kInitSeed, sizeof seeded.mValues), 0);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(seeded.RandValue(), reset.RandValue()) << i;
    EXPECT_EQ(seeded.mIndex, 100u);
}

TEST(VykRandom, SeedsAddToEveryStateWord) {
    Vyk::Random r;
    r.RandValue();
    r.SetSeed(-1);
    EXPECT_EQ(r.mSeed, 0xFFFFFFFFu);
    EXPECT_EQ(r.mIndex, 0u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(r.mValues[i], Vyk::Random::kInitSeed[i] - 1u);
}

TEST(VykRandom, FollowsTheCascadeIncludingCarriesAndTheCounter) {
    const uint32_t states[][6] = {
        {0xF22D0E56u, 0x883126E9u, 0xC624DD2Fu, 0x0702C49Cu, 0x9E353F7Du, 0x6FDF3B64u},
        {0, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},  // carries ripple and the counter wraps
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {1, 2, 3, 0xFFFFFFFFu, 0, 0xFFFFFFFFu},
        {0, 0, 0, 0, 0, 0},
    };
    for (const auto& start : states) {
        Vyk::Random r;
        uint32_t ref[6];
        std::memcpy(r.mValues, start, sizeof ref);
        std::memcpy(ref, start, sizeof ref);
        for (int i = 0; i < 50; ++i) {
            const uint32_t expected = ReferenceStep(ref);
            ASSERT_EQ(r.RandValue(), expected) << i;
            ASSERT_EQ(std::memcmp(r.mValues, ref, sizeof ref), 0) << i;
        }
    }
}

}  // namespace
