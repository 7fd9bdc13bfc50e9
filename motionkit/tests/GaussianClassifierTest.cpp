// The Gaussian classifier at work on one motion: the time-warping columns and their pruning,
// the array budget per call, the processing limit, the class confidences, the class progress,
// the readers and the final class with and without rejection.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "motionkit/gaussianXMotionClassificationState.h"
#include "motionkit/gaussianXMotionClassifier.h"
#include "motionkit/gaussianXScratch.h"
#include "motionkit/tests/GaussianSupport.h"
#include "motionkit/tests/KitTestSupport.h"

namespace {

using kittest::AddArrayOnX;
using kittest::AddClasses;
using kittest::Gaussian;
using kittest::MotionOnX;
using kittest::SetColumn;
using lm::valueGaussianClassifier;

class GaussianClassifier : public kittest::KitTest {};

lm::motionElement X(float x) { return lm::motionElement(lmAccState{x, 0.0f, 0.0f}); }

// Ten arrays of one class, two samples each.
valueGaussianClassifier* TenArrays() {
    auto* c = RuRode::kitNew<valueGaussianClassifier>();
    AddClasses(*c, {"only"});
    for (int i = 0; i < 10; ++i) AddArrayOnX(*c, 0, {0.0f, 1.0f}, 100.0f);
    return c;
}

TEST_F(GaussianClassifier, ColumnsFollowTheTimeWarpingRecurrence) {
    valueGaussianClassifier c;
    AddClasses(c, {"a"});
    AddArrayOnX(c, 0, {0.0f, 1.0f, 2.0f}, 100.0f);
    auto* s = Gaussian(c.allocateState());
    // Input 0, 2, 1 against template 0, 1, 2, by hand: d(t, j) = |x_t - y_j|.
    const struct {
        float x;
        std::vector<float> column;
        int32_t bestEnd;
    } steps[] = {
        {0.0f, {0.0f, 1.0f, 3.0f}, 0},
        {2.0f, {2.0f, 1.0f, 1.0f}, 1},  // the first smallest cell
        {1.0f, {3.0f, 1.0f, 2.0f}, 1},
    };
    uint32_t t = 0;
    for (const auto& step : steps) {
        EXPECT_TRUE(c.processElement(s, X(step.x), false));
        ++t;
        ASSERT_EQ(s->columns[0].size(), 3u);
        for (size_t j = 0; j < 3; ++j) EXPECT_NEAR(s->columns[0][j], step.column[j], 1e-5f) << t << " " << j;
        EXPECT_EQ(s->bestEndIndex[0], step.bestEnd) << t;
        EXPECT_EQ(s->elementCount, t);
    }
    EXPECT_NEAR(s->getCurrentNormalizedGaussianScore(0), 2.0f / std::sqrt(18.0f), 1e-5f);
    EXPECT_FALSE(s->confidencesStale);  // no intermediate results asked for
    c.freeState(s);
}

TEST_F(GaussianClassifier, ABudgetSpreadsOneSampleOverCalls) {
    valueGaussianClassifier* c = TenArrays();
    auto* s = Gaussian(c->allocateState());
    const struct {
        bool done;
        int32_t cursor;
        int32_t budget;
    } calls[] = {{false, 3, 0}, {false, 6, 0}, {false, 9, 0}, {true, 10, 2}};
    int32_t cursor = 0;
    for (const auto& call : calls) {
        int32_t budget = 3;
        EXPECT_EQ(c->processElement(s, X(1.0f), cursor, budget, false), call.done) << call.cursor;
        EXPECT_EQ(cursor, call.cursor);
        EXPECT_EQ(budget, call.budget);
        EXPECT_EQ(s->elementCount, call.done ? 1u : 0u);
    }
    for (const auto& column : s->columns) EXPECT_NEAR(column[0], 1.0f, 1e-5f);

    // Budgets 0 and -1 take every array in one call.
    for (int32_t unlimited : {0, -1}) {
        cursor = 0;
        int32_t budget = unlimited;
        EXPECT_TRUE(c->processElement(s, X(1.0f), cursor, budget, false)) << unlimited;
        EXPECT_EQ(cursor, 10);
    }
    EXPECT_EQ(s->elementCount, 3u);
    c->freeState(s);
    RuRode::kitDelete(c);
}

TEST_F(GaussianClassifier, DisabledArraysCostNoBudget) {
    valueGaussianClassifier* c = TenArrays();
    auto* s = Gaussian(c->allocateState());
    s->arrayDisabled[0] = s->arrayDisabled[1] = 1;
    int32_t cursor = 0;
    int32_t budget = 1;
    EXPECT_FALSE(c->processElement(s, X(1.0f), cursor, budget, false));
    EXPECT_EQ(cursor, 3);
    EXPECT_EQ(budget, 0);
    EXPECT_NEAR(s->columns[2][0], 1.0f, 1e-5f);
    EXPECT_EQ(s->columns[0][0], 0.0f);  // never touched
    EXPECT_EQ(s->columns[3][0], 0.0f);
    c->freeState(s);
    RuRode::kitDelete(c);
}

TEST_F(GaussianClassifier, StaleConfidencesTakeTheNextBudgetedCall) {
    valueGaussianClassifier* c = TenArrays();
    c->setDoIntermediate(true);
    auto* s = Gaussian(c->allocateState());
    int32_t cursor = 0;
    int32_t budget = 20;
    ASSERT_TRUE(c->processElement(s, X(0.0f), cursor, budget, false));
    EXPECT_TRUE(s->confidencesStale);
    EXPECT_EQ(s->bestClass, lmUndeterminedClass);

    cursor = 0;
    budget = 4;
    EXPECT_FALSE(c->processElement(s, X(1.0f), cursor, budget, false));
    EXPECT_EQ(budget, 0);
    EXPECT_EQ(cursor, 0);
    EXPECT_EQ(s->elementCount, 1u);  // the sample is still pending
    EXPECT_FALSE(s->confidencesStale);
    EXPECT_EQ(s->bestClass, 0);  // up to date: the template starts where the input does
    EXPECT_EQ(c->getBestGuessSoFarClassification(s, 0), 0);

    budget = 20;
    EXPECT_TRUE(c->processElement(s, X(1.0f), cursor, budget, false));
    EXPECT_EQ(s->elementCount, 2u);
    c->freeState(s);
    RuRode::kitDelete(c);
}

TEST_F(GaussianClassifier, PruningDisablesArraysThatDriftTooFar) {
    valueGaussianClassifier c;
    AddClasses(c, {"a", "b"});
    AddArrayOnX(c, 0, {0.0f, 0.0f, 0.0f}, 0.1f);  // bound 1.65 x 0.1 x 3 = 0.495
    AddArrayOnX(c, 1, {0.0f, 0.0f, 0.0f}, 0.1f);
    lm::motion* far = MotionOnX({5.0f, 5.0f, 5.0f});

    // The first sample is never pruned; the second finds every cell beyond the bound.
    auto* s = Gaussian(c.allocateState());
    EXPECT_TRUE(c.processElement(s, far->gproc.items[0], false));
    EXPECT_EQ(s->arrayDisabled, (RuRode::consoleList<int32_t>{0, 0}));
    EXPECT_TRUE(c.processElement(s, far->gproc.items[1], false));
    EXPECT_EQ(s->arrayDisabled, (RuRode::consoleList<int32_t>{1, 1}));
    EXPECT_EQ(s->columns[0][2], FLT_MAX);
    EXPECT_EQ(s->columns[0][1], FLT_MAX);  // its predecessors were beyond the bound
    const std::vector<float> frozen(s->columns[0].begin(), s->columns[0].end());
    EXPECT_TRUE(c.processElement(s, far->gproc.items[2], false));
    EXPECT_EQ(std::vector<float>(s->columns[0].begin(), s->columns[0].end()), frozen);
    c.freeState(s);

    // Without pruning nothing more is disabled and no cell is left out; a masked class stays off.
    c.maskMotionClass(1);
    s = Gaussian(c.allocateState());
    kittest::Feed(c, s, *far, true);
    EXPECT_EQ(s->arrayDisabled, (RuRode::consoleList<int32_t>{0, 1}));
    for (float cell : s->columns[0]) EXPECT_LT(cell, FLT_MAX);
    EXPECT_NEAR(s->columns[0][2], 15.0f, 1e-4f);
    c.freeState(s);
    RuRode::kitDelete(far);
}

TEST_F(GaussianClassifier, AOneSampleArrayOnlyAccumulates) {
    valueGaussianClassifier c;
    AddClasses(c, {"a"});
    AddArrayOnX(c, 0, {0.0f}, 100.0f);
    auto* s = Gaussian(c.allocateState());
    float expected = 0.0f;
    for (float x : {1.0f, 2.0f, 3.0f}) {
        c.processElement(s, X(x), false);
        expected += x;
        ASSERT_EQ(s->columns[0].size(), 1u);
        EXPECT_NEAR(s->columns[0][0], expected, 1e-5f);
        EXPECT_EQ(s->bestEndIndex[0], 0);
    }
    c.freeState(s);
}

TEST_F(GaussianClassifier, FancyPolicyUsesTheTrendTables) {
    lm::fancyGaussianClassifier c;
    AddClasses(c, {"a"});
    AddArrayOnX(c, 0, {0.0f, 0.0f, 1.0f, 2.0f}, 100.0f);
    ASSERT_EQ(c.arrayPointTables.items.size(), 1u);
    const RuRode::matrixDynamic<float>& table = *c.arrayPointTables.items[0];
    ASSERT_EQ(table.getRowCount(), 4);
    ASSERT_EQ(table.getColCount(), 3);
    // Rows 2 and 3 rise on x against the mean of the two samples before them.
    const float expected[4] = {0.0f, 0.0f, 0.5f, 0.5f};
    for (int32_t j = 0; j < 4; ++j) {
        EXPECT_EQ(table.getData()[3 * j], expected[j]) << j;
        EXPECT_EQ(table.getData()[3 * j + 1], 0.0f);
    }
    // The same input: the cost of the diagonal is 0 all along, trends included.
    auto* s = Gaussian(c.allocateState());
    for (float x : {0.0f, 0.0f, 1.0f, 2.0f}) c.processElement(s, X(x), false);
    EXPECT_NEAR(s->columns[0][3], 0.0f, 1e-6f);
    EXPECT_EQ(s->bestEndIndex[0], 3);

    // Input 0, 0, 1: its third sample rises (trend +0.5 on x) where template sample 0 is flat,
    // so d(2, 0) = (1.85 + 0.5) x 1 + |-0.5 - 0| + |-0.5 - 0| = 3.35 instead of 1.85.
    c.freeState(s);
    s = Gaussian(c.allocateState());
    for (float x : {0.0f, 0.0f, 1.0f}) c.processElement(s, X(x), true);
    EXPECT_NEAR(s->columns[0][0], 3.35f, 1e-5f);
    EXPECT_NEAR(s->columns[0][2], 0.0f, 1e-6f);  // the trends agree on the diagonal
    c.freeState(s);
}

TEST_F(GaussianClassifier, ProcessingLimitGrowsWithTheArrays) {
    const struct {
        int arrays;
        int32_t limit;
    } table[] = {{48, 11}, {4, 1}, {0, 1}, {5, 2}};
    for (const auto& row : table) {
        valueGaussianClassifier c;
        AddClasses(c, {"a"});
        for (int i = 0; i < row.arrays; ++i) AddArrayOnX(c, 0, {0.0f}, 1.0f);
        EXPECT_EQ(c.getProcessingLimit(), row.limit) << row.arrays;
    }
    // With no arrays a sample is done at once.
    valueGaussianClassifier empty;
    AddClasses(empty, {"a"});
    auto* s = empty.allocateState();
    int32_t cursor = 0;
    int32_t budget = 1;
    EXPECT_TRUE(empty.processElement(s, X(1.0f), cursor, budget, false));
    empty.freeState(s);
}

// Confidences over columns set by hand: two classes, one array each of two samples, thresholds 1.
class Confidences : public GaussianClassifier {
protected:
    void SetUp() override {
        GaussianClassifier::SetUp();
        c = RuRode::kitNew<valueGaussianClassifier>();
        AddClasses(*c, {"a", "b"});
        AddArrayOnX(*c, 0, {0.0f, 0.0f}, 1.0f);
        AddArrayOnX(*c, 1, {0.0f, 0.0f}, 1.0f);
        s = Gaussian(c->allocateState());
    }
    void TearDown() override {
        c->freeState(s);
        RuRode::kitDelete(c);
        GaussianClassifier::TearDown();
    }
    // Both arrays at T = 2 on their diagonal: incremental scores S0 and S1.
    void Scores(float s0, float s1) {
        s->elementCount = 2;
        const float path = 1.414214f * 2.0f;
        SetColumn(s, 0, {0.0f, s0 * path}, 1);
        SetColumn(s, 1, {0.0f, s1 * path}, 1);
        s->confidencesStale = true;
    }
    valueGaussianClassifier* c = nullptr;
    lm::gaussianXMotionClassificationState* s = nullptr;
};

TEST_F(Confidences, AcceptedArraysShareWhatTheUndeterminedClassLeaves) {
    Scores(0.2f, 0.4f);
    const RuRode::consoleList<float>* scores = c->getClassScores(s);
    ASSERT_NE(scores, nullptr);
    ASSERT_EQ(scores->size(), 3u);
    // a0 = 0.2 / 0.99, a1 = 0.4 / 0.96; rho 0.2 gives g = -20; then 0.75 new + 0.25 x 1/3.
    const double u = 1.0 / (1.0 + std::exp(20.0));
    const double v0 = 0.99 / 0.2, v1 = 0.96 / 0.4;
    EXPECT_NEAR((*scores)[0], 0.75 * v0 * (1 - u) / (v0 + v1) + 0.25 / 3, 1e-5);
    EXPECT_NEAR((*scores)[1], 0.75 * v1 * (1 - u) / (v0 + v1) + 0.25 / 3, 1e-5);
    EXPECT_NEAR((*scores)[2], 0.75 * u + 0.25 / 3, 1e-6);
    EXPECT_EQ(s->bestArrayOfClass, (RuRode::consoleList<int32_t>{0, 1, -1}));
    ASSERT_EQ(s->acceptedArrays[0].size(), 1u);
    EXPECT_NEAR(s->acceptedArrays[0][0].second, 0.2f / 0.99f, 1e-6f);
    EXPECT_EQ(c->getBestGuessSoFarClassification(s, 0), 0);
    EXPECT_FLOAT_EQ(c->getClassScore(s, lmUndeterminedClass), (*scores)[2]);
    EXPECT_FLOAT_EQ(c->getClassScore(s, 1), (*scores)[1]);
    EXPECT_FALSE(s->confidencesStale);
}

TEST_F(Confidences, TheUndeterminedShareFollowsTheBestRatio) {
    // One accepting array: ratio r from its score, divided by the root of T / L when the
    // input is still shorter. Below 1 the share is steep, above 1 it is r - 1.
    const struct {
        uint32_t T;
        float score;
        double g;
    } table[] = {
        {2, 0.9f, 5.0 * (1.0 - 1.0 / 0.9)},
        {1, 0.9f, 0.9 / std::sqrt(0.5) - 1.0},  // T / L = 1/2 lifts r above 1
        {2, 0.0f, 5.0 * (1.0 - 1.0 / 0.001)},   // a score near zero counts as 0.001
    };
    for (const auto& row : table) {
        c->freeState(s);
        s = Gaussian(c->allocateState());
        s->elementCount = row.T;
        const float path = 1.414214f * float(row.T);
        SetColumn(s, 0, {row.score * path, row.score * path}, int32_t(row.T) - 1);
        s->arrayDisabled[1] = 1;
        s->confidencesStale = true;
        const double u = 1.0 / (1.0 + std::exp(-row.g));
        EXPECT_NEAR(c->getClassScore(s, lmUndeterminedClass), 0.75 * u + 0.25 / 3, 1e-5) << row.T << row.score;
        EXPECT_NEAR(c->getClassScore(s, 0), 0.75 * (1 - u) + 0.25 / 3, 1e-5);
        EXPECT_NEAR(c->getClassScore(s, 1), 0.25 / 3, 1e-6);
    }
}

TEST_F(Confidences, WithoutAcceptanceThePreviousBestDecaysSlowest) {
    s->bestClass = 1;  // the previous best guess
    Scores(2.0f, 3.0f);
    c->calcClassConfidences(s, -1);
    // 0.25/3, 0.9/3 and the undetermined 1/3, over their sum.
    EXPECT_NEAR(s->confidences[0], 0.25 / 2.15, 1e-6);
    EXPECT_NEAR(s->confidences[1], 0.9 / 2.15, 1e-6);
    EXPECT_NEAR(s->confidences[2], 1.0 / 2.15, 1e-6);
    EXPECT_EQ(s->bestClass, 1);
    // The best array of a class nothing accepts is still known.
    EXPECT_EQ(s->bestArrayOfClass, (RuRode::consoleList<int32_t>{0, 1, -1}));
    EXPECT_TRUE(s->acceptedArrays[0].empty());
}

TEST_F(Confidences, AMaskedClassDecaysToZero) {
    c->freeState(s);
    c->maskMotionClass(0);
    s = Gaussian(c->allocateState());
    Scores(2.0f, 3.0f);
    c->calcClassConfidences(s, -1);
    EXPECT_EQ(s->confidences[0], 0.0f);
    EXPECT_NEAR(s->confidences[1], 0.125 / 0.625, 1e-6);  // 0.25 x 1/2 beside the undetermined 1/2
    EXPECT_NEAR(s->confidences[2], 0.5 / 0.625, 1e-6);
}

TEST_F(Confidences, EqualConfidencesGoToTheLowerClass) {
    Scores(0.3f, 0.3f);
    EXPECT_FLOAT_EQ(c->getClassScore(s, 0), c->getClassScore(s, 1));
    EXPECT_EQ(c->getBestGuessSoFarClassification(s, 0), 0);
}

TEST_F(Confidences, NoArrayLeftGivesTheUndeterminedClassEverything) {
    Scores(0.2f, 0.2f);
    s->arrayDisabled[0] = s->arrayDisabled[1] = 1;
    EXPECT_EQ(*c->getClassScores(s), (RuRode::consoleList<float>{0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(c->getBestGuessSoFarClassification(s, 0), lmUndeterminedClass);
}

TEST_F(Confidences, ReadersAnswerZeroOutsideTheClasses) {
    Scores(0.2f, 0.4f);
    for (int16_t id : {int16_t(-2), int16_t(2), int16_t(300)}) {
        EXPECT_EQ(c->getClassScore(s, id), 0.0f) << id;
        EXPECT_EQ(c->getClassScoreFull(s, id), 0.0f);
        EXPECT_EQ(c->getClassScoreMin(s, id), 0.0f);
        EXPECT_EQ(c->getClassTime(s, id), 0.0f);
    }
}

TEST_F(Confidences, FullAndMinimumFitOfTheBestArray) {
    Scores(0.2f, 0.4f);
    // Full: 1 - last cell / threshold, the raw cost.
    EXPECT_NEAR(c->getClassScoreFull(s, 0), 1.0f - 0.2f * 2.828428f, 1e-5f);
    EXPECT_EQ(c->getClassScoreFull(s, 1), 0.0f);  // 1.13 over the threshold 1
    // Minimum: the best end E = 2 against T = 2: cell / sqrt(8), no shortfall.
    EXPECT_NEAR(c->getClassScoreMin(s, 0), 1.0f - 0.2f * 2.828428f / std::sqrt(8.0f), 1e-5f);
    // A best end before the diagonal adds the shortfall (1 - E/T)^2.
    s->bestEndIndex[0] = 0;
    s->columns[0][0] = 0.1f;
    EXPECT_NEAR(c->getClassScoreMin(s, 0), 1.0f - (0.1f / std::sqrt(5.0f) + 0.25f), 1e-5f);
    // Slack 0 makes the threshold 0: nothing fits, and nothing divides by it.
    c->setSlack(0, 0.0f);
    EXPECT_EQ(c->getClassScoreFull(s, 0), 0.0f);
    EXPECT_EQ(c->getClassScoreMin(s, 0), 0.0f);
}

// Class progress.

TEST_F(Confidences, ProgressIsZeroUntilTheSecondSample) {
    s->elementCount = 1;
    s->classTimes[0] = 0.7f;
    s->confidencesStale = true;
    EXPECT_EQ(c->getClassTime(s, 0), 0.0f);
    EXPECT_EQ(s->classTimes[0], 0.0f);
    EXPECT_TRUE(s->confidencesStale);  // not computed for it
}

TEST_F(Confidences, ProgressWithoutAScoredArrayKeepsItsValue) {
    Scores(0.2f, 0.4f);
    s->arrayDisabled[1] = 1;
    s->classTimes[1] = 0.3f;
    s->classTimeStamps[1] = 0;
    EXPECT_EQ(c->getClassTime(s, 1), 0.3f);
    EXPECT_EQ(s->classTimeStamps[1], 0u);  // not stamped
}

TEST_F(Confidences, ProgressOfANonAcceptingBestArrayOnlyRises) {
    c->freeState(s);
    RuRode::kitDelete(c);
    c = RuRode::kitNew<valueGaussianClassifier>();
    AddClasses(*c, {"a"});
    AddArrayOnX(*c, 0, {0.0f, 0.0f, 0.0f, 0.0f}, 1.0f);
    s = Gaussian(c->allocateState());
    s->elementCount = 2;
    SetColumn(s, 0, {9.0f, 9.0f, 9.0f, 9.0f}, 1);  // scored, not accepted
    s->confidencesStale = true;
    EXPECT_NEAR(c->getClassTime(s, 0), 0.85f * 0.5f, 1e-6f);  // T / L = 1/2
    EXPECT_EQ(s->classTimeStamps[0], 2u);
    // Cached for this T.
    s->classTimes[0] = 0.6f;
    EXPECT_EQ(c->getClassTime(s, 0), 0.6f);
    // Later, with the progress below the value it had: it stays.
    s->elementCount = 3;
    s->classTimes[0] = 0.9f;
    EXPECT_EQ(c->getClassTime(s, 0), 0.9f);
    EXPECT_EQ(s->classTimeStamps[0], 3u);
    // Above it: 0.85 new + 0.15 old.
    s->elementCount = 4;
    s->classTimes[0] = 0.5f;
    EXPECT_NEAR(c->getClassTime(s, 0), 0.85f + 0.15f * 0.5f, 1e-6f);
}

TEST_F(Confidences, ProgressOfAcceptingArraysIsWeightedByScore) {
    c->freeState(s);
    RuRode::kitDelete(c);
    c = RuRode::kitNew<valueGaussianClassifier>();
    AddClasses(*c, {"a"});
    AddArrayOnX(*c, 0, {0.0f, 0.0f, 0.0f}, 1.0f);
    AddArrayOnX(*c, 0, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, 1.0f);
    s = Gaussian(c->allocateState());
    s->elementCount = 2;
    const float path = 1.414214f * 2.0f;
    SetColumn(s, 0, {0.0f, 0.2f * path, 0.0f}, 1);
    SetColumn(s, 1, {0.0f, 0.4f * path, 0.0f, 0.0f, 0.0f}, 1);
    s->confidencesStale = true;
    // Adjusted scores 0.2/0.99 and 0.4/0.96; progress (T-1)/(L-1) = 1/2 and 1/4.
    const double a0 = 0.2 / 0.99, a1 = 0.4 / 0.96, sum = a0 + a1;
    const double w0 = (1 - a0 / sum) * (1 - a0 / sum), w1 = (1 - a1 / sum) * (1 - a1 / sum);
    EXPECT_NEAR(c->getClassTime(s, 0), (w0 * 0.5 + w1 * 0.25) / (w0 + w1), 1e-5);

    // One accepting array alone weighs 1; past its length the progress is 1.
    s->arrayDisabled[1] = 1;
    s->elementCount = 4;
    SetColumn(s, 0, {0.0f, 0.0f, 0.1f}, 2);
    s->confidencesStale = true;
    EXPECT_EQ(c->getClassTime(s, 0), 1.0f);
}

// The final class.

TEST_F(GaussianClassifier, EqualFinalScoresGoToTheLowerArray) {
    valueGaussianClassifier c;
    AddClasses(c, {"a", "b"});
    AddArrayOnX(c, 1, {0.0f, 1.0f}, 10.0f);
    AddArrayOnX(c, 0, {0.0f, 1.0f}, 10.0f);
    lm::motion* input = MotionOnX({0.0f, 1.0f, 1.0f});
    auto* s = c.allocateState();
    kittest::Feed(c, s, *input);
    EXPECT_EQ(Gaussian(s)->getCurrentNormalizedGaussianScore(0), Gaussian(s)->getCurrentNormalizedGaussianScore(1));
    EXPECT_EQ(c.classify(s), 1);
    EXPECT_EQ(c.lastBestArray, 0);
    EXPECT_EQ(c.lastSampleCount, 3);
    c.freeState(s);
    RuRode::kitDelete(input);
}

TEST_F(GaussianClassifier, RejectionDecidesAMotionNoArrayAccepts) {
    valueGaussianClassifier c;
    AddClasses(c, {"a", "b"});
    AddArrayOnX(c, 0, {0.0f, 0.0f}, 0.5f);
    AddArrayOnX(c, 1, {3.0f, 3.0f}, 0.5f);
    lm::motion* near1 = MotionOnX({2.0f, 2.0f});  // nearer to class 1, accepted by nothing
    lm::motion* on0 = MotionOnX({0.0f, 0.1f});
    const struct {
        bool rejection;
        const lm::motion* input;
        int16_t expected;
        int32_t bestArray;
    } table[] = {
        {false, near1, 1, -1}, {true, near1, lmUndeterminedClass, -1}, {true, on0, 0, 0}, {false, on0, 0, 0},
    };
    for (const auto& row : table) {
        c.allowRejectionByValidScores = row.rejection;
        auto* s = c.allocateState();
        kittest::Feed(c, s, *row.input, true);
        EXPECT_EQ(c.classify(s), row.expected) << row.rejection;
        EXPECT_EQ(c.lastBestArray, row.bestArray);
        // A whole motion is taken with pruning, which leaves nothing of a far one to choose.
        EXPECT_EQ(c.classifyMotion(*row.input), row.bestArray >= 0 ? row.expected : lmUndeterminedClass);
        c.freeState(s);
    }
    RuRode::kitDelete(near1);
    RuRode::kitDelete(on0);
}

TEST_F(GaussianClassifier, TrainedArraysOnlyLeaveTheUserArraysOut) {
    valueGaussianClassifier c;
    AddClasses(c, {"a", "b"});
    AddArrayOnX(c, 0, {0.0f, 0.0f}, 0.5f);
    AddArrayOnX(c, 1, {2.0f, 2.0f}, 0.5f);
    c.nonUserArrayCount = 1;  // array 1 counts as a user array
    lm::motion* input = MotionOnX({2.0f, 2.0f});
    auto* s = c.allocateState();
    kittest::Feed(c, s, *input, true);
    EXPECT_EQ(c.classifyByScoring(s, true), 1);
    EXPECT_EQ(c.classifyByScoring(s, false), 0);  // the nearest trained array, no rejection
    c.freeState(s);
    RuRode::kitDelete(input);
}

TEST_F(GaussianClassifier, AccuracyRecordsEveryScoredArray) {
    valueGaussianClassifier c;
    AddClasses(c, {"a", "b"});
    AddArrayOnX(c, 0, {0.0f, 0.0f}, 0.5f);
    AddArrayOnX(c, 1, {2.0f, 2.0f}, 0.5f);
    c.meanClusterDiameter.entries[0] = 0.25f;  // none for class 1
    c.setCalcMotionAccuracy(true);
    lm::motion* input = MotionOnX({0.0f, 0.0f});
    auto* s = c.allocateState();
    kittest::Feed(c, s, *input, true);
    EXPECT_EQ(c.classify(s), 0);
    auto* accuracy = static_cast<lm::gaussianXMotionAccuracyCalculator*>(s->accuracyCalculator);
    ASSERT_NE(accuracy, nullptr);
    ASSERT_EQ(accuracy->arrayInfos.size(), 2u);
    EXPECT_EQ(accuracy->arrayInfos[0].classId, 0);
    EXPECT_EQ(accuracy->arrayInfos[0].meanClusterDiameter, 0.25f);
    EXPECT_EQ(accuracy->arrayInfos[1].meanClusterDiameter, 0.0f);
    EXPECT_EQ(accuracy->arrayInfos[1].scaledValidScore, 0.5f);
    EXPECT_NEAR(accuracy->arrayInfos[0].score, 0.0f, 1e-6f);
    // A second classification replaces the calculator.
    EXPECT_EQ(c.classify(s), 0);
    EXPECT_EQ(static_cast<lm::gaussianXMotionAccuracyCalculator*>(s->accuracyCalculator)->arrayInfos.size(), 2u);
    c.freeState(s);
    RuRode::kitDelete(input);
}

TEST_F(GaussianClassifier, ScoresOfOneTemplateAlone) {
    lm::fancyGaussianClassifier c;
    AddClasses(c, {"a", "b"});
    AddArrayOnX(c, 1, {9.0f, 9.0f}, 1.0f);
    lm::motion* tmpl = MotionOnX({0.0f, 1.0f, 2.0f}, 0);
    lm::motion* input = MotionOnX({0.0f, 1.0f, 2.0f}, 0);
    lm::motion* empty = MotionOnX({}, 0);
    EXPECT_NEAR(c.calcGaussianScores(*tmpl, *input), 0.0f, 1e-6f);
    EXPECT_EQ(c.calcGaussianScores(*empty, *input), FLT_MAX);
    EXPECT_EQ(c.calcGaussianScores(*tmpl, *empty), FLT_MAX);
    // The classifier's own arrays and tables are back.
    ASSERT_EQ(c.arrays.items.size(), 1u);
    EXPECT_EQ(c.arrays.items[0]->gproc.items[0].accX, 9.0f);
    EXPECT_EQ(c.arrayPointTables.items[0]->getRowCount(), 2);
    // A masked template class gives no score.
    c.maskMotionClass(0);
    EXPECT_EQ(c.calcGaussianScores(*tmpl, *input), FLT_MAX);
    RuRode::kitDelete(tmpl);
    RuRode::kitDelete(input);
    RuRode::kitDelete(empty);
}

// A classifier with no arrays of its own scores a template as one with arrays does: the template
// is aligned whole, not just measured by its length.
TEST_F(GaussianClassifier, ScoresOfATemplateNeedNoArraysOfTheClassifiersOwn) {
    struct Case {
        const char* name;
        lm::motion* tmpl;
        lm::motion* input;
    };
    const std::vector<Case> cases = {
        {"the same", MotionOnX({0.0f, 1.0f, 2.0f}, 0), MotionOnX({0.0f, 1.0f, 2.0f}, 0)},
        {"reversed", MotionOnX({0.0f, 1.0f, 2.0f}, 0), MotionOnX({2.0f, 1.0f, 0.0f}, 0)},
        {"longer", MotionOnX({0.0f, 1.0f, 2.0f}, 0), MotionOnX({0.0f, 1.0f, 2.0f, 2.0f, 1.0f}, 0)},
        {"opposite sign", MotionOnX({1.0f, 1.0f}, 0), MotionOnX({-1.0f, -1.0f}, 0)},
    };
    lm::fancyGaussianClassifier bare, withArray;
    AddClasses(bare, {"a"});
    AddClasses(withArray, {"a"});
    AddArrayOnX(withArray, 0, {9.0f, 9.0f}, 1.0f);
    std::vector<float> scores;
    for (const Case& c : cases) {
        scores.push_back(bare.calcGaussianScores(*c.tmpl, *c.input));
        EXPECT_EQ(scores.back(), withArray.calcGaussianScores(*c.tmpl, *c.input)) << c.name;
        EXPECT_TRUE(bare.arrays.items.empty()) << c.name;
    }
    // Of two motions as long as the template, the reversed one is further: a score of the lengths
    // alone could not tell them apart.
    EXPECT_LT(scores[0], scores[1]);
    for (const Case& c : cases) {
        RuRode::kitDelete(c.tmpl);
        RuRode::kitDelete(c.input);
    }
}

TEST_F(GaussianClassifier, DeletingAnArrayKeepsTheListsTogether) {
    lm::fancyGaussianClassifier c;
    AddClasses(c, {"a", "b"});
    AddArrayOnX(c, 0, {0.0f}, 1.0f);
    AddArrayOnX(c, 1, {1.0f, 1.0f}, 2.0f);
    AddArrayOnX(c, 0, {2.0f, 2.0f, 2.0f}, 3.0f);
    c.nonUserArrayCount = 2;
    c.deleteArray(1);
    EXPECT_EQ(c.nonUserArrayCount, 1);
    ASSERT_EQ(c.arrays.items.size(), 2u);
    EXPECT_EQ(c.arrayValidScores.items, (RuRode::consoleList<float>{1.0f, 3.0f}));
    EXPECT_EQ(c.scaledArrayValidScores.items, (RuRode::consoleList<float>{1.0f, 3.0f}));
    ASSERT_EQ(c.arrayPointTables.items.size(), 2u);
    EXPECT_EQ(c.arrayPointTables.items[1]->getRowCount(), 3);
    c.deleteArray(1);  // a user array: the trained count stays
    EXPECT_EQ(c.nonUserArrayCount, 1);
    c.deleteArray(5);  // outside: nothing
    c.deleteArray(-1);
    EXPECT_EQ(c.arrays.items.size(), 1u);
}

#ifndef NDEBUG
TEST_F(GaussianClassifier, EnteringAScratchObjectTwiceIsCaught) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            lm::fancyGaussianClassifier c;
            AddClasses(c, {"a"});
            AddArrayOnX(c, 0, {0.0f, 1.0f}, 1.0f);
            lm::scratch::itemTypesBusy = true;  // as if a score were being taken already
            c.calcGaussianScores(*c.arrays.items[0], *c.arrays.items[0]);
        },
        "scratch entered twice");
}
#endif

}  // namespace
