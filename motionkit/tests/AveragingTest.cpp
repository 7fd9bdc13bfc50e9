// The sample averaging engine: when a run ends, what its mean is, and what a flush does.

#include <gtest/gtest.h>

#include <vector>

#include "motionkit/errorEngine.h"

namespace {

lmAccState S(float x, float y = 0.0f, float z = 0.0f) { return lmAccState{x, y, z}; }

TEST(ErrorEngine, TheFirstRunEndsAtTheFifthSampleAtTheLatest) {
    lm::errorEngine engine;
    EXPECT_EQ(engine.lastIndex, -1);
    EXPECT_EQ(engine.average.accX, -1.0f);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(engine.write(S(1.0f, 2.0f, 3.0f), false)) << i;
    EXPECT_TRUE(engine.write(S(1.0f, 2.0f, 3.0f), false));
    EXPECT_EQ(engine.lastIndex, 3);
    EXPECT_EQ(engine.average.accX, 1.0f);
    EXPECT_EQ(engine.average.accY, 2.0f);
    EXPECT_EQ(engine.average.accZ, 3.0f);
    EXPECT_EQ(engine.runLength, 1u);
    EXPECT_EQ(engine.count, 5);
}

TEST(ErrorEngine, DeviationAbove16EndsTheRun) {
    lm::errorEngine engine;
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(engine.write(S(0.0f), false));
    EXPECT_FALSE(engine.write(S(9.0f), false));  // deviation 9: not above 16
    EXPECT_EQ(engine.runDeviation[0], 9.0f);
    EXPECT_EQ(engine.count, 4);
    EXPECT_TRUE(engine.write(S(9.0f), false));   // 18
    EXPECT_EQ(engine.average.accX, 2.25f);
    EXPECT_EQ(engine.lastIndex, 3);
    // The new run starts from the sample, measured against the mean.
    EXPECT_EQ(engine.runSum[0], 9.0f);
    EXPECT_EQ(engine.runDeviation[0], 6.75f);
    EXPECT_EQ(engine.reference.accX, 2.25f);
}

TEST(ErrorEngine, AConstantStreamGivesRunsOf81) {
    lm::errorEngine engine;
    std::vector<int> ready;
    for (int i = 0; i < 5 + 81 * 3; ++i)
        if (engine.write(S(0.5f, -0.5f, 1.0f), false)) ready.push_back(i);
    ASSERT_EQ(ready.size(), 4u);
    EXPECT_EQ(ready[0], 4);
    for (size_t r = 1; r < ready.size(); ++r) EXPECT_EQ(ready[r] - ready[r - 1], 81);
    EXPECT_EQ(engine.lastIndex, ready.back() - 1);
    EXPECT_EQ(engine.average.accY, -0.5f);
}

TEST(ErrorEngine, AFlushHandsOutOnlyRunsOfNineOrMore) {
    for (int run : {8, 9}) {
        SCOPED_TRACE(run);
        lm::errorEngine engine;
        for (int i = 0; i < 5; ++i) engine.write(S(0.0f), false);
        // The fifth sample began a run; add to it until it holds `run` samples.
        for (int i = 1; i < run; ++i) EXPECT_FALSE(engine.write(S(float(i % 2)), false));
        ASSERT_EQ(engine.runLength, uint32_t(run));
        bool ready = engine.write(S(100.0f), true);
        EXPECT_EQ(ready, run == 9);
        if (run == 9) {
            EXPECT_EQ(engine.runLength, 0u);
            EXPECT_FLOAT_EQ(engine.average.accX, 4.0f / 9.0f);
            EXPECT_EQ(engine.lastIndex, engine.count - 1);
        } else {
            EXPECT_EQ(engine.runLength, 8u);
        }
    }
}

TEST(ErrorEngine, AFlushFirstSetsTheReferenceOnly) {
    lm::errorEngine engine;
    EXPECT_FALSE(engine.write(S(4.0f, 5.0f, 6.0f), true));
    EXPECT_EQ(engine.reference.accY, 5.0f);
    EXPECT_EQ(engine.count, 0);
    EXPECT_EQ(engine.runLength, 0u);
    // The index argument changes nothing.
    lm::errorEngine a, b;
    for (int i = 0; i < 20; ++i) {
        bool ra = a.write(S(float(i * i % 11)), false);
        bool rb = b.write(S(float(i * i % 11)), 1000 + i, false);
        ASSERT_EQ(ra, rb);
        EXPECT_EQ(a.average.accX, b.average.accX);
    }
    a.reset();
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(a.reference.accX, -1.0f);
}

}  // namespace
