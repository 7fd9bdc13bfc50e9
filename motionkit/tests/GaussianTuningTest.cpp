// Slack and tuning of the Gaussian classifier: slack to scale factor and back, the tuning test
// with the mask set aside, user arrays kept per class with their indexes mended, and the
// threshold search for a new user array.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "motionkit/gaussianXMotionClassificationState.h"
#include "motionkit/gaussianXMotionClassifier.h"
#include "motionkit/tests/GaussianSupport.h"
#include "motionkit/tests/LmcSupport.h"

namespace {

using kittest::AddArrayOnX;
using kittest::AddClasses;
using kittest::Gaussian;
using kittest::MotionOnX;
using lm::valueGaussianClassifier;

class GaussianTuning : public kittest::LmcTest {
protected:
    // Class 0: three arrays near 0 (thresholds 0.5, 0.7, 0.6); class 1: one at 3; class 2: none.
    void SetUp() override {
        LmcTest::SetUp();
        c = RuRode::kitNew<valueGaussianClassifier>();
        AddClasses(*c, {"zero", "three", "empty"});
        AddArrayOnX(*c, 0, {0.0f, 0.0f, 0.0f}, 0.5f);
        AddArrayOnX(*c, 0, {0.0f, 0.2f, 0.0f}, 0.7f);
        AddArrayOnX(*c, 1, {3.0f, 3.0f, 3.0f}, 0.5f);
        AddArrayOnX(*c, 0, {0.1f, 0.0f, 0.0f}, 0.6f);
    }
    void TearDown() override {
        RuRode::kitDelete(c);
        LmcTest::TearDown();
    }
    // A recording with raw samples and a map, as a tracker makes them.
    lm::motion* Recording(float x) {
        lm::motion* m = MotionOnX({x, x, x});
        for (int i = 0; i < 6; ++i) m->graw.push_back(lmAccState{x, 1.0f, 2.0f});
        m->proc2RawMap.items = {0, 2, 4};
        return m;
    }
    valueGaussianClassifier* c = nullptr;
};

TEST_F(GaussianTuning, SlackMapsToAScaleFactorAndBack) {
    const struct {
        float slack;
        float factor;
    } table[] = {{0.5f, 0.5f}, {1.5f, 3.5f}, {0.2f, 0.02f}, {2.0f, 10000.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}};
    for (const auto& row : table) {
        c->setSlack(0, row.slack);
        EXPECT_FLOAT_EQ(c->getScaleFactor(0), row.factor) << row.slack;
        EXPECT_FLOAT_EQ(c->scaledArrayValidScores.items[1], row.factor * 0.7f);
        EXPECT_FLOAT_EQ(c->scaledArrayValidScores.items[2], 0.5f);  // class 1 untouched
        if (row.factor > 0.0f) {
            EXPECT_NEAR(c->getSlack(0), row.slack, 1e-5f) << row.slack;
        }
    }
    // Outside [0, 2] nothing changes.
    c->setSlack(0, 1.5f);
    for (float ignored : {2.5f, -0.1f}) {
        c->setSlack(0, ignored);
        EXPECT_FLOAT_EQ(c->getScaleFactor(0), 3.5f) << ignored;
    }
    EXPECT_FLOAT_EQ(c->calculateInverseSlack(10000.05f), 2.0f);
    EXPECT_FLOAT_EQ(c->calculateInverseSlack(0.1f), 1.0f);
}

TEST_F(GaussianTuning, SlackOfAClassWithoutArraysIsInvalid) {
    sunk.clear();
    EXPECT_EQ(c->getScaleFactor(2), -1.0f);
    EXPECT_EQ(sunk, "Invalid class ID.");
    EXPECT_EQ(c->getSlack(2), -10.0f);
    EXPECT_EQ(c->getSlack(3), -10.0f);  // past the classes
    c->setSlack(7, 0.5f);               // no such class: nothing to scale
    EXPECT_EQ(c->scaledArrayValidScores.items, (RuRode::consoleList<float>{0.5f, 0.7f, 0.5f, 0.6f}));
    // A first array trained with no threshold gives factor 0.
    c->arrayValidScores.items[2] = 0.0f;
    EXPECT_EQ(c->getScaleFactor(1), 0.0f);
}

TEST_F(GaussianTuning, TuningTwiceWithOneUserArrayKeepsTheNewer) {
    lm::motion* first = Recording(0.05f);
    lm::motion* other = Recording(3.1f);
    lm::motion* second = Recording(0.02f);
    ASSERT_TRUE(c->tune(first, 0, 1));
    ASSERT_TRUE(c->tune(other, 1, 1));
    EXPECT_EQ(c->userArrays.items[0].items, (RuRode::consoleList<int32_t>{4}));
    EXPECT_EQ(c->userArrays.items[1].items, (RuRode::consoleList<int32_t>{5}));
    ASSERT_TRUE(c->tune(second, 0, 1));

    ASSERT_EQ(c->arrays.items.size(), 6u);
    EXPECT_EQ(c->nonUserArrayCount, 4);
    EXPECT_EQ(c->userArrays.items.size(), 3u);
    EXPECT_EQ(c->userArrays.items[0].items, (RuRode::consoleList<int32_t>{5}));
    EXPECT_EQ(c->userArrays.items[1].items, (RuRode::consoleList<int32_t>{4}));  // shifted down
    const lm::motion& stored = *c->arrays.items[5];
    EXPECT_EQ(stored.gproc.items[0].accX, 0.02f);
    EXPECT_EQ(stored.classLabel, 0);
    EXPECT_TRUE(stored.graw.items.empty());  // only the processed samples are kept
    EXPECT_TRUE(stored.proc2RawMap.items.empty());
    EXPECT_EQ(c->arrays.items[4]->gproc.items[0].accX, 3.1f);
    // The threshold: the upper median of the class's trained thresholds, at the class's factor.
    EXPECT_EQ(c->arrayValidScores.items[5], 0.6f);
    EXPECT_EQ(c->scaledArrayValidScores.items[5], 0.6f);
    // The caller's recording is as it was.
    EXPECT_EQ(second->graw.size(), 6u);
    EXPECT_EQ(second->proc2RawMap.items, (RuRode::consoleList<int32_t>{0, 2, 4}));
    EXPECT_TRUE(c->validate());
    for (lm::motion* m : {first, other, second}) RuRode::kitDelete(m);
}

TEST_F(GaussianTuning, AUserArrayTakesTheClassSlack) {
    c->setSlack(0, 1.5f);
    lm::motion* m = Recording(0.0f);
    ASSERT_TRUE(c->tune(m, 0, 3));
    EXPECT_FLOAT_EQ(c->scaledArrayValidScores.items.back(), 3.5f * 0.6f);
    RuRode::kitDelete(m);
}

TEST_F(GaussianTuning, TuningWithNoUserArraysOnlyRemoves) {
    lm::motion* near = Recording(0.0f);
    lm::motion* far = Recording(50.0f);
    ASSERT_TRUE(c->tune(near, 0, 2));
    ASSERT_TRUE(c->tune(near, 0, 2));
    EXPECT_EQ(c->arrays.items.size(), 6u);
    // Not tested: even a recording that matches nothing removes them all.
    EXPECT_TRUE(c->tune(far, 0, 0));
    EXPECT_EQ(c->arrays.items.size(), 4u);
    EXPECT_TRUE(c->userArrays.items[0].items.empty());
    RuRode::kitDelete(near);
    RuRode::kitDelete(far);
}

TEST_F(GaussianTuning, ARecordingThatFailsChangesNothing) {
    lm::motion* far = Recording(1.8f);  // nearest to class 1, within no threshold
    c->maskMotionClass(1);
    const RuRode::consoleList<uint8_t> mask = c->getMoveMask();
    EXPECT_FALSE(c->tune(far, 0, 2));
    EXPECT_EQ(c->arrays.items.size(), 4u);
    EXPECT_EQ(c->getMoveMask(), mask);
    float score = 42.0f;
    EXPECT_FALSE(c->tuneTest(far, 0, 2, score, false));
    EXPECT_EQ(score, 42.0f);
    EXPECT_FALSE(c->tuneTest(nullptr, 0, 2, score, false));
    EXPECT_TRUE(c->tuneTest(nullptr, 0, 0, score, false));  // nothing to test
    EXPECT_FALSE(c->tune(far, 5, 2));                        // no such class
    RuRode::kitDelete(far);
}

TEST_F(GaussianTuning, AMaskedClassIsTestedUnmasked) {
    c->maskMotionClass(0);
    lm::motion* m = Recording(0.0f);
    EXPECT_TRUE(c->tune(m, 0, 1));
    EXPECT_TRUE(c->motionClassIsMasked(0));
    EXPECT_EQ(c->getMoveMask(), (RuRode::consoleList<uint8_t>{0, 1, 1}));
    RuRode::kitDelete(m);
}

TEST_F(GaussianTuning, AnArrayOfTheClassWithinItsThresholdPassesTheTest) {
    // Equal scores against a class-1 array first and a class-0 array: the final class is 1,
    // but the class-0 array accepts the recording.
    valueGaussianClassifier two;
    AddClasses(two, {"a", "b"});
    AddArrayOnX(two, 1, {1.5f, 1.5f}, 5.0f);
    AddArrayOnX(two, 0, {0.5f, 0.5f}, 0.6f);
    lm::motion* m = MotionOnX({1.0f, 1.0f});
    float score = -1.0f;
    EXPECT_TRUE(two.tuneTest(m, 0, 1, score, false));
    EXPECT_EQ(score, 0.6f);
    two.arrayValidScores.items[1] = 0.0001f;  // the smaller of the two thresholds counts
    EXPECT_FALSE(two.tuneTest(m, 0, 1, score, false));
    RuRode::kitDelete(m);
}

TEST_F(GaussianTuning, NotTunableRefusesWithAMessage) {
    c->setIsTunable(false);
    lm::motion* m = Recording(0.0f);
    sunk.clear();
    EXPECT_FALSE(c->tune(m, 0, 1));
    EXPECT_EQ(sunk, "This classifier is not tunable.");
    float score = 0.0f;
    sunk.clear();
    EXPECT_FALSE(c->tuneTest(m, 0, 1, score, false));
    EXPECT_EQ(sunk, "");
    RuRode::kitDelete(m);
}

TEST_F(GaussianTuning, ThresholdSearchLandsBetweenTheClassAndTheRest) {
    lm::motion* m = MotionOnX({0.0f, 0.0f, 0.0f});
    auto* s = Gaussian(c->allocateState());
    kittest::Feed(*c, s, *m, true);
    // Class 0's farthest array and the nearest array of another class.
    const float farthest = s->getCurrentNormalizedGaussianScore(1);
    const float other = s->getCurrentNormalizedGaussianScore(2);
    ASSERT_LT(farthest, other);
    EXPECT_FLOAT_EQ(c->getTuneScores(s, 0), 0.5f * farthest + 0.5f * other);
    c->freeState(s);

    float score = 0.0f;
    EXPECT_TRUE(c->tuneTest(m, 0, 1, score, true));
    EXPECT_FLOAT_EQ(score, 0.5f * farthest + 0.5f * other);
    RuRode::kitDelete(m);
}

TEST_F(GaussianTuning, ThresholdSearchWithTheClassFarBehindFindsNone) {
    // One class-0 array far away, three others close: the misses allowed are ceil(0.1/0.9) = 1,
    // the scan ends after the third wrong array, and no threshold is precise enough.
    valueGaussianClassifier d;
    AddClasses(d, {"a", "b"});
    AddArrayOnX(d, 0, {9.0f}, 1.0f);
    for (float x : {0.1f, 0.2f, 0.3f}) AddArrayOnX(d, 1, {x}, 1.0f);
    lm::motion* m = MotionOnX({0.0f});
    auto* s = Gaussian(d.allocateState());
    kittest::Feed(d, s, *m, true);
    EXPECT_EQ(d.getTuneScores(s, 0), 0.0f);
    d.freeState(s);
    RuRode::kitDelete(m);
}

TEST_F(GaussianTuning, TheMissesAllowedAreComputedInSinglePrecision) {
    // Nine class-0 arrays behind three others. In single precision 1 - 0.9 is 0.100000024, so
    // nine arrays allow ceil(1.0000002) = 2 misses, not 1: the scan goes past the third wrong
    // array and ends at the midpoint of the last two class-0 scores.
    valueGaussianClassifier d;
    AddClasses(d, {"a", "b"});
    for (float x : {0.1f, 0.2f, 0.3f}) AddArrayOnX(d, 1, {x}, 1.0f);
    for (int k = 0; k < 9; ++k) AddArrayOnX(d, 0, {1.0f + 0.1f * float(k)}, 1.0f);
    lm::motion* m = MotionOnX({0.0f});
    auto* s = Gaussian(d.allocateState());
    kittest::Feed(d, s, *m, true);
    const float last = 0.5f * s->getCurrentNormalizedGaussianScore(10) + 0.5f * s->getCurrentNormalizedGaussianScore(11);
    EXPECT_FLOAT_EQ(d.getTuneScores(s, 0), last);
    d.freeState(s);
    RuRode::kitDelete(m);
}

TEST_F(GaussianTuning, SharedHitCountsContinueFromTheirValues) {
    RuRode::consoleList<std::pair<float, bool>> list = {{0.1f, true}, {0.2f, false}, {0.3f, true}, {0.9f, true}};
    float F = 0.0f;
    int32_t wrong = 1;
    int32_t right = 2;
    lm::classificationScoreSingleClass(list, 10, 0.3f, F, wrong, right);
    EXPECT_EQ(right, 4);
    EXPECT_EQ(wrong, 2);
    EXPECT_FLOAT_EQ(F, 20.0f);
}

}  // namespace
