#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "audiocore/AudioUtils.h"

namespace Vyk::Audio::Utils {
namespace {

TEST(PathLine, ALinearStageRunsInQuartersAndCompletesOnTheNextUpdate) {
    PathLine p;
    EXPECT_TRUE(p.bComplete);
    ASSERT_EQ(p.AddStage(0.0f, 1.0f, 1000, LINEAR), 1);
    EXPECT_FALSE(p.bComplete);
    for (float expected : {0.25f, 0.5f, 0.75f, 1.0f}) {
        p.Update(0.25f);
        EXPECT_FLOAT_EQ(p.CurValue, expected);
        EXPECT_FALSE(p.bComplete);
    }
    p.Update(0.25f);
    EXPECT_TRUE(p.bComplete);
    EXPECT_FLOAT_EQ(p.CurValue, 1.0f);
    p.Update(0.25f);  // holds the last finish
    EXPECT_FLOAT_EQ(p.CurValue, 1.0f);
}

TEST(PathLine, StagesOfNoLengthLinkedStagesAndTheFiveStageLimit) {
    PathLine p;
    EXPECT_EQ(p.AddLinkedStage(1.0f, 100, LINEAR), -1);  // nothing to link to
    p.AddStage(2.0f, 3.0f, 0, LINEAR);
    EXPECT_FLOAT_EQ(p.Length[0], 0.01f);
    EXPECT_FLOAT_EQ(p.CurValue, 2.0f);
    p.ClearStages();
    p.AddStage(0.0f, 1.0f, 100, LINEAR);
    ASSERT_EQ(p.AddLinkedStage(0.5f, 100, LINEAR), 2);
    p.Update(0.15f);  // past stage 0: its finish, and stage 1 starts from it
    EXPECT_FLOAT_EQ(p.CurValue, 1.0f);
    EXPECT_FLOAT_EQ(p.Start[1], 1.0f);
    p.Update(0.0f);
    EXPECT_NEAR(p.CurValue, 0.75f, 1e-5f);  // halfway from 1 to 0.5
    for (int i = 0; i < 3; ++i) EXPECT_EQ(p.AddStage(0.0f, 1.0f, 10, LINEAR), 3 + i);
    EXPECT_EQ(p.AddStage(9.0f, 9.0f, 10, LINEAR), -1);
    EXPECT_EQ(p.AddLinkedStage(9.0f, 10, LINEAR), -1);
    EXPECT_EQ(p.num_stages, 5);
    EXPECT_FLOAT_EQ(p.Finish[5], 0.0f);
}

TEST(PathLine, CurvesShapeTheStage) {
    struct Case {
        eCURVETYPE curve;
        float atQuarter;
    } cases[] = {{LINEAR, 0.25f}, {PARABOLIC, 0.0625f}, {INV_PARABOLIC, 0.4375f}, {SINUSOID, 0.25f}, {POWER, 0.25f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.curve));
        PathLine p;
        p.AddStage(0.0f, 1.0f, 1000, c.curve);
        p.Update(0.25f);
        EXPECT_NEAR(p.CurValue, c.atQuarter, 1e-5f);
    }
    PathLine eq;
    eq.AddStage(0.0f, 1.0f, 1000, EQ_PWR_SQ);
    eq.Update(1.0f);
    EXPECT_NEAR(eq.CurValue, 1.0f, 1e-3f);
}

TEST(Slope, MapsClampedAndSurvivesAFlatRange) {
    Slope s;
    s.Initialize({10.0f, 20.0f, 0.0f, 100.0f});
    EXPECT_FLOAT_EQ(s.GetValue(5.0f), 0.0f);
    EXPECT_FLOAT_EQ(s.GetValue(15.0f), 50.0f);
    EXPECT_FLOAT_EQ(s.GetValue(30.0f), 100.0f);
    Slope flat;
    flat.Initialize({3.0f, 3.0f, 1.0f, 2.0f});
    EXPECT_TRUE(std::isfinite(flat.GetValue(3.0f)));
    EXPECT_FLOAT_EQ(flat.GetValue(4.0f), 2.0f);
    EXPECT_FLOAT_EQ(Slope().GetValue(1.0f), 0.0f);  // an unset slope answers 0, not NaN
}

TEST(SoundArithmetic, ClampsFractionsAndConversions) {
    EXPECT_EQ(IntClamp(5, 0, 3), 3);
    EXPECT_EQ(IntClamp(-5, 0, 3), 0);
    EXPECT_EQ(IntClamp(2, 0, 3), 2);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float n, d, f;
    } cases[] = {{5, 10, 0.5f}, {20, 10, 1.0f}, {-1, 10, 0.0f}, {5, 0, 0.0f}, {0, 0, 0.0f}, {5, inf, 0.0f}, {inf, inf, 0.0f},
                 {nan, 1, 0.0f}, {1, nan, 0.0f}, {inf, 1, 1.0f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(SafeFraction(c.n, c.d), c.f) << c.n << "/" << c.d;
    EXPECT_EQ(SaturatingInt(nan), 0);
    EXPECT_EQ(SaturatingInt(inf), INT32_MAX);
    EXPECT_EQ(SaturatingInt(-inf), INT32_MIN);
    EXPECT_EQ(SaturatingInt(-2.9f), -2);
}

}  // namespace
}  // namespace Vyk::Audio::Utils
