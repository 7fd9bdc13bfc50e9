// The scoring policies: the fancy policy's trend with its history and dead band, both local
// distances, and the kit's square root on the per-sample paths.

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "motionkit/kitMath.h"
#include "motionkit/motion.h"
#include "motionkit/scoreFunctionBase.h"
#include "motionkit/tests/KitTestSupport.h"

namespace {

using Trend = std::array<float, 3>;

class ScoringPolicy : public kittest::KitTest {};

lm::motionElement Sample(float x, float y, float z) { return lm::motionElement(lmAccState{x, y, z}); }

Trend TrendOf(lm::fancyGaussianScore& policy, const lm::motionElement& e, uint32_t index) {
    Trend out{7.0f, 7.0f, 7.0f};
    policy.motionLeftColumnZ(e, index, out.data());
    return out;
}

TEST_F(ScoringPolicy, TheFirstTwoSamplesHaveNoTrend) {
    lm::fancyGaussianScore policy;
    EXPECT_EQ(policy.lastIndex, 999u);
    EXPECT_EQ(TrendOf(policy, Sample(5.0f, -5.0f, 9.0f), 0), (Trend{0, 0, 0}));
    EXPECT_EQ(TrendOf(policy, Sample(-5.0f, 5.0f, -9.0f), 1), (Trend{0, 0, 0}));
    EXPECT_EQ(policy.lastIndex, 1u);
    EXPECT_EQ(policy.history[0].accX, -5.0f);
    EXPECT_EQ(policy.history[1].accX, 5.0f);
}

TEST_F(ScoringPolicy, ARampOnXTrendsUpFromIndexTwo) {
    lm::fancyGaussianScore policy;
    for (uint32_t i = 0; i < 8; ++i) {
        Trend t = TrendOf(policy, Sample(0.2f * float(i), 1.0f, 0.0f), i);
        EXPECT_EQ(t, (Trend{i < 2 ? 0.0f : 0.5f, 0.0f, 0.0f})) << i;
    }
    policy.reset();
    for (uint32_t i = 0; i < 5; ++i) {
        Trend t = TrendOf(policy, Sample(0.0f, 0.0f, -0.2f * float(i)), i);
        EXPECT_EQ(t[2], i < 2 ? 0.0f : -0.5f) << i;
    }
}

TEST_F(ScoringPolicy, TheDeadBandIsExclusive) {
    const struct {
        float value;
        float trend;
    } table[] = {{0.12f, 0.0f}, {-0.12f, 0.0f}, {0.13f, 0.5f}, {-0.13f, -0.5f}, {0.0f, 0.0f}};
    for (const auto& row : table) {
        lm::fancyGaussianScore policy;
        TrendOf(policy, Sample(0, 0, 0), 0);
        TrendOf(policy, Sample(0, 0, 0), 1);
        EXPECT_EQ(TrendOf(policy, Sample(row.value, row.value, row.value), 2), (Trend{row.trend, row.trend, row.trend}))
            << row.value;
    }
}

TEST_F(ScoringPolicy, TheSameIndexTwiceGivesTheSameTrend) {
    lm::fancyGaussianScore policy;
    TrendOf(policy, Sample(0, 0, 0), 0);
    TrendOf(policy, Sample(0, 0, 0), 1);
    const lm::motionElement e = Sample(1.0f, -1.0f, 0.05f);
    const Trend first = TrendOf(policy, e, 2);
    const Trend second = TrendOf(policy, e, 2);
    EXPECT_EQ(first, (Trend{0.5f, -0.5f, 0.0f}));
    EXPECT_EQ(second, first);
    EXPECT_EQ(policy.history[1].accX, 0.0f);  // the history moved once
}

TEST_F(ScoringPolicy, TheInputTrendIsTakenOncePerSample) {
    lm::fancyGaussianScore policy;
    policy.updateInputTrend(Sample(0, 0, 0), 0);
    policy.updateInputTrend(Sample(0, 0, 0), 1);
    policy.updateInputTrend(Sample(1.0f, 0, 0), 2);
    EXPECT_EQ(Trend(std::to_array(policy.trend)), (Trend{0.5f, 0, 0}));
    policy.updateInputTrend(Sample(-1.0f, 0, 0), 2);  // another array, the same input sample
    EXPECT_EQ(policy.getTrend()[0], 0.5f);
    policy.reset();
    EXPECT_EQ(policy.lastIndex, 999u);
    EXPECT_EQ(Trend(std::to_array(policy.trend)), (Trend{0, 0, 0}));
    EXPECT_EQ(policy.history[0].accX, 0.0f);
    EXPECT_EQ(policy.history[1].accX, 0.0f);
}

TEST_F(ScoringPolicy, FancyDistance) {
    const lm::motionElement y = Sample(1.0f, 2.0f, 3.0f);
    const lm::motionElement e = Sample(1.5f, 1.0f, 3.25f);
    const float sum = 0.5f + 1.0f + 0.25f;
    const struct {
        const char* what;
        lm::motionElement input;
        Trend z, Z;
        float expected;
    } table[] = {
        {"equalSamplesAndTrends", y, {0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, 0.0f},
        {"trendsAgree", e, {0.5f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f}, 1.85f * sum},
        {"allOpposite", e, {0.5f, 0.5f, 0.5f}, {-0.5f, -0.5f, -0.5f}, 2.85f * sum},
        {"equalDifferencesOnly", y, {0.5f, 0.5f, 0.5f}, {0.0f, 0.0f, 0.0f}, 0.0f},
        {"crossTerms", y, {0.5f, 0.0f, -0.5f}, {-0.5f, 0.0f, 0.5f}, 4.0f},
    };
    for (const auto& row : table) {
        EXPECT_FLOAT_EQ(lm::fancyGaussianScore::localDistance(y, row.input, row.z.data(), row.Z.data()), row.expected)
            << row.what;
    }
}

TEST_F(ScoringPolicy, TheValuePolicyKeepsNoTrend) {
    lm::scoreByValue policy;
    EXPECT_FALSE(policy.requiresColumnZData());
    EXPECT_TRUE(lm::fancyGaussianScore().requiresColumnZData());
    // A table row filled through the value policy stays as it was: zero.
    float row[3] = {0.0f, 0.0f, 0.0f};
    for (uint32_t i = 0; i < 4; ++i) {
        policy.motionLeftColumnZ(Sample(float(i), 2.0f * float(i), 0.0f), i, row);
        policy.updateMotionLeftColumnZ(Sample(float(i), 0.0f, 0.0f), i);
    }
    EXPECT_EQ(row[0], 0.0f);
    EXPECT_EQ(row[1], 0.0f);
    EXPECT_EQ(row[2], 0.0f);
    EXPECT_EQ(lm::scoreByValue::localDistance(Sample(1, 1, 1), Sample(1, 1, 1)), 0.0f);
    EXPECT_NEAR(lm::scoreByValue::localDistance(Sample(0, 0, 0), Sample(3, 4, 0)), 5.0f, 5e-6f);
    EXPECT_NEAR(lm::scoreByValue::localDistance(Sample(1, -1, 2), Sample(0, 1, 0)), 3.0f, 3e-6f);
    EXPECT_STREQ(policy.getTypeName(), "scoreByValue");
    EXPECT_STREQ(lm::fancyGaussianScore().getTypeName(), "fancyGaussianScore");
}

TEST_F(ScoringPolicy, TheKitSquareRoot) {
    EXPECT_EQ(lm::kitSqrt(0.0f), 0.0f);
    for (float x : {1e-6f, 0.25f, 1.0f, 2.0f, 500.0f, 123456.0f, 3e30f}) {
        const double exact = std::sqrt(double(x));
        EXPECT_NEAR(lm::kitSqrt(x), exact, exact * 1e-6) << x;
    }
}

}  // namespace
