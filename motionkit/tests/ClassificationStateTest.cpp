// The Gaussian classification state: its reset against the classifier's arrays and mask, the
// normalised and incremental scores, the accuracy estimate, and that a pooled state classifies
// motion after motion without allocating.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "motionkit/gaussianXMotionClassificationState.h"
#include "motionkit/scoreFunctionBase.h"
#include "motionkit/tests/ClassifierSupport.h"
#include "motionkit/tests/KitTestSupport.h"

namespace {

using kittest::testClassifier;
using lm::gaussianXMotionClassificationState;

class ClassificationState : public kittest::KitTest {
protected:
    // Three classes; arrays of classes 0, 2, 1 with 4, 6 and 5 samples.
    testClassifier* make() {
        auto* c = RuRode::kitNew<testClassifier>();
        c->kind = testClassifier::StateKind::gaussian;
        c->addClasses({"a", "b", "c"});
        c->addArray(0, 4);
        c->addArray(2, 6);
        c->addArray(1, 5);
        return c;
    }
    static gaussianXMotionClassificationState* gaussian(lm::motionClassificationState* s) {
        return static_cast<gaussianXMotionClassificationState*>(s);
    }
};

TEST_F(ClassificationState, ResetWithOneClassMasked) {
    testClassifier* c = make();
    c->maskMotionClass(2);
    auto* s = gaussian(c->allocateState());
    const float third = 1.0f / 3.0f;
    EXPECT_EQ(s->confidences, (RuRode::consoleList<float>{third, third, 0.0f, third}));
    EXPECT_EQ(s->previousConfidences, s->confidences);
    EXPECT_EQ(s->bestClass, -1);
    EXPECT_EQ(s->arrayDisabled, (RuRode::consoleList<int32_t>{0, 1, 0}));
    EXPECT_EQ(s->arraysPerClass, (RuRode::consoleList<int32_t>{1, 1, 1}));
    ASSERT_EQ(s->columns.size(), 3u);
    EXPECT_EQ(s->columns[0].size(), 4u);
    EXPECT_EQ(s->columns[1].size(), 6u);
    EXPECT_EQ(s->columns[2].size(), 5u);
    EXPECT_EQ(s->bestArrayOfClass, (RuRode::consoleList<int32_t>{-1, -1, -1, -1}));
    EXPECT_EQ(s->classTimes.size(), 3u);
    EXPECT_EQ(s->classTimeStamps.size(), 3u);
    EXPECT_EQ(s->acceptedArrays.size(), 3u);
    EXPECT_GE(s->acceptedArrays[1].capacity(), 1u);
    EXPECT_EQ(s->bestEndIndex.size(), 3u);
    EXPECT_EQ(s->progressScratch.size(), 3u);
    EXPECT_EQ(s->elementCount, 0u);
    EXPECT_FALSE(s->confidencesStale);
    EXPECT_EQ(s->index, 0);

    // The mask is read at the reset: unmasked again, the next motion starts uniform.
    c->freeState(s);
    c->resetMoveMask();
    s = gaussian(c->allocateState());
    EXPECT_EQ(s->confidences, (RuRode::consoleList<float>{0.25f, 0.25f, 0.25f, 0.25f}));
    EXPECT_EQ(s->arrayDisabled, (RuRode::consoleList<int32_t>{0, 0, 0}));
    c->freeState(s);
    RuRode::kitDelete(c);
}

TEST_F(ClassificationState, ResetStartsAFreshMotion) {
    testClassifier* c = make();
    auto* s = gaussian(c->allocateState());
    s->elementCount = 12;
    s->bestClass = 1;
    s->confidencesStale = true;
    s->arrayDisabled[0] = 1;
    s->confidences[0] = 0.9f;
    s->acceptedArrays[0].push_back({0, 1.0f});
    auto* policy = static_cast<lm::fancyGaussianScore*>(s->scoreFunction);
    policy->lastIndex = 4;
    s->reset();
    EXPECT_EQ(s->elementCount, 0u);
    EXPECT_EQ(s->bestClass, -1);
    EXPECT_FALSE(s->confidencesStale);
    EXPECT_EQ(s->arrayDisabled[0], 0);
    EXPECT_EQ(s->confidences[0], 0.25f);
    EXPECT_TRUE(s->acceptedArrays[0].empty());
    EXPECT_EQ(policy->lastIndex, 999u);
    c->freeState(s);
    RuRode::kitDelete(c);
}

TEST_F(ClassificationState, ClassesWithoutArrays) {
    auto* c = RuRode::kitNew<testClassifier>();
    c->kind = testClassifier::StateKind::gaussian;
    c->addClasses({"a", "b"});
    auto* s = gaussian(c->allocateState());
    const float third = 1.0f / 3.0f;
    EXPECT_EQ(s->confidences, (RuRode::consoleList<float>{third, third, third}));
    EXPECT_TRUE(s->columns.empty());
    EXPECT_EQ(s->arraysPerClass, (RuRode::consoleList<int32_t>{0, 0}));
    EXPECT_EQ(s->getCurrentNormalizedGaussianScore(0), FLT_MAX);
    EXPECT_EQ(s->getIncrementalGaussianScores(0, 0), FLT_MAX);
    c->freeState(s);
    RuRode::kitDelete(c);
}

TEST_F(ClassificationState, NormalisedScore) {
    const struct {
        const char* what;
        int length;
        uint32_t samples;
        float last;
        double expected;
    } table[] = {
        {"twiceAsLong", 10, 20, 5.0f, 5.0 / std::sqrt(500.0) + 0.25},
        {"equalLengths", 10, 10, 5.0f, 5.0 / std::sqrt(200.0)},
        {"shorter", 8, 4, 2.0f, 2.0 / std::sqrt(80.0) + 0.25},
        {"noTemplateNoSamples", 0, 0, 0.0f, 0.0},
        {"noTemplate", 0, 3, 0.0f, FLT_MAX},
        {"noSamples", 10, 0, 5.0f, FLT_MAX},
        {"pruned", 10, 20, FLT_MAX, FLT_MAX},
    };
    for (const auto& row : table) {
        auto* c = RuRode::kitNew<testClassifier>();
        c->kind = testClassifier::StateKind::gaussian;
        c->addClasses({"a"});
        c->addArray(0, row.length);
        auto* s = gaussian(c->allocateState());
        s->elementCount = row.samples;
        if (row.length > 0) s->columns[0].back() = row.last;
        const float got = s->getCurrentNormalizedGaussianScore(0);
        if (row.expected == FLT_MAX || row.expected == 0.0) EXPECT_EQ(got, float(row.expected)) << row.what;
        else EXPECT_NEAR(got, row.expected, 1e-6) << row.what;
        EXPECT_EQ(s->getCurrentNormalizedGaussianScore(1), FLT_MAX) << row.what;  // past the arrays
        c->freeState(s);
        RuRode::kitDelete(c);
    }
}

TEST_F(ClassificationState, IncrementalScore) {
    auto* c = RuRode::kitNew<testClassifier>();
    c->kind = testClassifier::StateKind::gaussian;
    c->addClasses({"a"});
    c->addArray(0, 8);
    auto* s = gaussian(c->allocateState());
    EXPECT_EQ(s->getIncrementalGaussianScores(0, 0), FLT_MAX);  // before the first sample
    for (int j = 0; j < 8; ++j) s->columns[0][size_t(j)] = 1.0f + float(j);
    s->elementCount = 4;
    s->bestEndIndex[0] = 3;  // the diagonal cell
    EXPECT_FLOAT_EQ(s->getIncrementalGaussianScores(0, 0), 4.0f / (1.414214f * 4.0f));
    s->bestEndIndex[0] = 5;
    EXPECT_FLOAT_EQ(s->getIncrementalGaussianScores(0, 99), (0.65f * 4.0f + 0.35f * 6.0f) / 5.656856f);
    s->columns[0][3] = FLT_MAX;
    EXPECT_EQ(s->getIncrementalGaussianScores(0, 0), FLT_MAX);
    // Longer than the template: the normalised score.
    s->elementCount = 16;
    s->columns[0][7] = 4.0f;
    EXPECT_EQ(s->getIncrementalGaussianScores(0, 0), s->getCurrentNormalizedGaussianScore(0));
    EXPECT_NEAR(s->getIncrementalGaussianScores(0, 0), 4.0 / std::sqrt(320.0) + 0.25, 1e-6);
    s->columns[0][7] = FLT_MAX;
    EXPECT_EQ(s->getIncrementalGaussianScores(0, 0), FLT_MAX);
    EXPECT_EQ(s->getIncrementalGaussianScores(1, 0), FLT_MAX);
    c->freeState(s);
    RuRode::kitDelete(c);
}

TEST_F(ClassificationState, APooledStateAllocatesNothingOnceGrown) {
    testClassifier* c = make();
    c->maskMotionClass(1);
    auto* s = gaussian(c->allocateState());
    c->freeState(s);
    const int before = kittest::Counters().allocations;
    for (int motion = 0; motion < 3; ++motion) {
        auto* again = gaussian(c->allocateState());
        ASSERT_EQ(again, s);
        again->elementCount = 3;
        for (uint32_t i = 0; i < 3; ++i) {
            again->getCurrentNormalizedGaussianScore(i);
            again->getIncrementalGaussianScores(i, 0);
        }
        c->freeState(again);
    }
    EXPECT_EQ(kittest::Counters().allocations, before);
    RuRode::kitDelete(c);
}

TEST_F(ClassificationState, AnUntakenAccuracyCalculatorGoesWithItsState) {
    testClassifier* c = make();
    auto* s = gaussian(c->allocateState());
    s->accuracyCalculator = RuRode::kitNew<lm::gaussianXMotionAccuracyCalculator>();
    c->freeState(s);
    RuRode::kitDelete(c);  // the fixture's tear-down finds every block back
}

lm::gaussianXMotionAccuracyCalculator::ArrayInfo Contributing(int16_t classId, float contribution) {
    // Diameter 1, threshold 1: with factor 1 the spread is 1, so the margin is the contribution.
    return {classId, 1.0f, 1.0f, 1.0f - contribution};
}

TEST_F(ClassificationState, AccuracyFromTheFourLargestContributions) {
    const struct {
        const char* what;
        std::vector<lm::gaussianXMotionAccuracyCalculator::ArrayInfo> records;
        float expected;
    } table[] = {
        {"none", {}, 0.0f},
        {"halfTheSpread", {Contributing(0, 0.5f)}, 0.5f},
        {"fiveHalves", {Contributing(0, 0.5f), Contributing(0, 0.5f), Contributing(0, 0.5f), Contributing(0, 0.5f),
                        Contributing(0, 0.5f)}, 0.9375f},
        {"largestFour", {Contributing(0, 0.1f), Contributing(0, 0.9f), Contributing(0, 0.2f), Contributing(0, 0.4f),
                         Contributing(0, 0.3f), Contributing(0, 0.5f)}, 1.0f - 0.1f * 0.5f * 0.6f * 0.7f},
        {"otherClassesAndRejections", {Contributing(1, 0.5f), {0, 1.0f, 1.0f, 1.0f}, {0, 1.0f, 1.0f, 2.0f}}, 0.0f},
        {"beyondTheSpread", {{0, 1.0f, 1.0f, -5.0f}}, 1.0f},
        // The spread is at least 0.6 of the threshold: diameter 0.1, threshold 2, margin 0.6.
        {"narrowClass", {{0, 0.1f, 2.0f, 1.4f}}, 0.5f},
    };
    for (const auto& row : table) {
        lm::gaussianXMotionAccuracyCalculator calc;
        calc.arrayInfos.assign(row.records.begin(), row.records.end());
        EXPECT_NEAR(calc.calcMotionAccuracy(0, 1.0f), row.expected, 1e-6) << row.what;
    }
    lm::gaussianXMotionAccuracyCalculator calc;
    calc.arrayInfos.push_back(Contributing(0, 0.5f));
    EXPECT_NEAR(calc.calcMotionAccuracy(0, 2.0f), 0.25f, 1e-6);  // twice the spread, half the contribution
}

}  // namespace
