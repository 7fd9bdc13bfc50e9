// Classifier groups and pairs: adoption and controller types, what a pair sends to member 0 and
// what it answers without one, slack on both members, pair tuning, and the look-ups from a
// classifier handle to its Gaussian classifier and segmenter.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "motionkit/gaussianXMotionClassifier.h"
#include "motionkit/motionClassifierGroup.h"
#include "motionkit/segmenter.h"
#include "motionkit/tests/ClassifierSupport.h"
#include "motionkit/tests/GaussianSupport.h"
#include "motionkit/tests/LmcSupport.h"

namespace {

using kittest::AddArrayOnX;
using kittest::AddClasses;
using kittest::MotionOnX;
using lm::gaussianXMotionClassifierPair;
using lm::motionClassifierGroup;
using lm::valueGaussianClassifier;

class ClassifierPair : public kittest::LmcTest {};

// Two classes: class 0 near 0, class 1 near 3.
valueGaussianClassifier* Member(int32_t controllerType = -1) {
    auto* c = RuRode::kitNew<valueGaussianClassifier>();
    AddClasses(*c, {"zero", "three"});
    AddArrayOnX(*c, 0, {0.0f, 0.0f}, 0.5f);
    AddArrayOnX(*c, 0, {0.1f, 0.0f}, 0.7f);
    AddArrayOnX(*c, 1, {3.0f, 3.0f}, 0.5f);
    c->controllerType = controllerType;
    return c;
}

lm::motionElement X(float x) { return lm::motionElement(lmAccState{x, 0.0f, 0.0f}); }

TEST_F(ClassifierPair, ANewPairIsEmptyAndOnlyFlaggedTunable) {
    gaussianXMotionClassifierPair pair;
    ASSERT_EQ(pair.classifiers.items.size(), 2u);
    EXPECT_EQ(pair.member(0), nullptr);
    EXPECT_EQ(pair.member(1), nullptr);
    EXPECT_TRUE(pair.isTunable);
    EXPECT_FALSE(pair.getIsTunable());
    pair.setAndAdopt(RuRode::kitNew<valueGaussianClassifier>(), 1);
    EXPECT_TRUE(pair.getIsTunable());
    pair.setIsTunable(false);
    EXPECT_FALSE(pair.member(1)->getIsTunable());
    EXPECT_FALSE(pair.validate());  // no member 0
}

TEST_F(ClassifierPair, AdoptionTakesTheFirstControllerType) {
    motionClassifierGroup group;
    EXPECT_EQ(group.controllerType, -1);
    group.setAndAdopt(Member(2), 0);
    EXPECT_EQ(group.controllerType, 2);
    group.setAndAdopt(Member(3), 1);
    EXPECT_EQ(group.controllerType, 2);
    // Replacing a member destroys the old one (the heap check at the end sees it); re-adopting
    // the same one keeps it.
    group.setAndAdopt(Member(4), 1);
    group.setAndAdopt(group.member(1), 1);
    EXPECT_EQ(group.member(1)->controllerType, 4);
    group.setControllerType(7);
    EXPECT_EQ(group.member(0)->controllerType, 7);
    EXPECT_EQ(group.member(1)->controllerType, 7);
}

TEST_F(ClassifierPair, AdoptingPastTheEndGrowsTheList) {
    motionClassifierGroup group;
    sunk.clear();
    EXPECT_EQ(group.getControllerType(), -1);
    EXPECT_EQ(sunk, "Missing classifier\n.");
    group.setAndAdopt(Member(5), 5);
    ASSERT_EQ(group.classifiers.items.size(), 6u);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(group.member(i), nullptr);
    EXPECT_EQ(group.getControllerType(), 5);
    EXPECT_EQ(group.getAllocatedGCStatesCount(), 0);
}

TEST_F(ClassifierPair, AGroupWithoutMembersHasNoStateCount) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RuRode::ikPrintF = &kittest::PrintToStderr;
            motionClassifierGroup group;
            group.getAllocatedGCStatesCount();
        },
        ::testing::ExitedWithCode(1), "RuRode: Missing classifier\n.\nMachine halt.\n");
}

// Each forwarded operation on a pair and on its member 0 alone, over states of member 0.
struct Forward {
    const char* name;
    std::function<float(lm::motionClassifier&, lm::motionClassificationState*)> call;
};

const Forward kForwards[] = {
    {"processElement5",
     [](lm::motionClassifier& c, lm::motionClassificationState* s) {
         int32_t cursor = 0, budget = 2;
         bool done = c.processElement(s, X(0.0f), cursor, budget, false);
         return float(done) + 10.0f * float(cursor);
     }},
    {"processElement3", [](lm::motionClassifier& c, lm::motionClassificationState* s) {
         return float(c.processElement(s, X(0.0f), false));
     }},
    {"classify", [](lm::motionClassifier& c, lm::motionClassificationState* s) { return float(c.classify(s)); }},
    {"bestGuess",
     [](lm::motionClassifier& c, lm::motionClassificationState* s) {
         return float(c.getBestGuessSoFarClassification(s, 0));
     }},
    {"classScore", [](lm::motionClassifier& c, lm::motionClassificationState* s) { return c.getClassScore(s, 0); }},
    {"classScores",
     [](lm::motionClassifier& c, lm::motionClassificationState* s) {
         const auto* scores = c.getClassScores(s);
         return scores ? float(scores->size()) : -5.0f;
     }},
    {"classScoreFull",
     [](lm::motionClassifier& c, lm::motionClassificationState* s) { return c.getClassScoreFull(s, 0); }},
    {"classScoreMin",
     [](lm::motionClassifier& c, lm::motionClassificationState* s) { return c.getClassScoreMin(s, 0); }},
    {"classTime", [](lm::motionClassifier& c, lm::motionClassificationState* s) { return c.getClassTime(s, 0); }},
    {"slack", [](lm::motionClassifier& c, lm::motionClassificationState*) { return c.getSlack(0); }},
    {"limit", [](lm::motionClassifier& c, lm::motionClassificationState*) { return float(c.getProcessingLimit()); }},
    {"mask",
     [](lm::motionClassifier& c, lm::motionClassificationState*) {
         c.maskMotionClass(1);
         float r = float(c.motionClassIsMasked(1)) + 10.0f * float(c.getMoveMaskSize());
         c.resetMoveMask();
         return r + 100.0f * float(c.getMoveMask().size());
     }},
    {"setMask",
     [](lm::motionClassifier& c, lm::motionClassificationState*) {
         c.setMoveMask(lm::motionClassifier::moveMaskList{1, 0});
         float r = float(c.motionClassIsMasked(1));
         c.resetMoveMask();
         return r;
     }},
    {"intermediate",
     [](lm::motionClassifier& c, lm::motionClassificationState*) {
         c.setDoIntermediate(true);
         float r = float(c.getDoIntermediate());
         c.setDoIntermediate(false);
         return r + 10.0f * float(c.getDoIntermediate());
     }},
    {"accuracy",
     [](lm::motionClassifier& c, lm::motionClassificationState*) {
         c.setCalcMotionAccuracy(true);
         float r = float(c.getCalcMotionAccuracy());
         c.setCalcMotionAccuracy(false);
         return r;
     }},
    {"newState",
     [](lm::motionClassifier& c, lm::motionClassificationState*) {
         lm::motionClassificationState* s = c.newState();
         float r = s ? float(static_cast<lm::gaussianXMotionClassificationState*>(s)->columns.size()) : -5.0f;
         RuRode::kitDelete(s);
         return r;
     }},
};

TEST_F(ClassifierPair, APairAnswersWithMemberZero) {
    for (const Forward& forward : kForwards) {
        gaussianXMotionClassifierPair pair;
        pair.setAndAdopt(Member(), 0);
        pair.setAndAdopt(RuRode::kitNew<valueGaussianClassifier>(), 1);  // empty: answers differ
        valueGaussianClassifier* alone = Member();
        lm::motionClassificationState* pairState = pair.allocateState();
        ASSERT_NE(pairState, nullptr);
        EXPECT_EQ(pairState->classifier, pair.member(0)) << forward.name;
        EXPECT_EQ(pair.getAllocatedGCStatesCount(), 1);
        lm::motionClassificationState* aloneState = alone->allocateState();
        pair.processElement(pairState, X(0.0f), false);
        alone->processElement(aloneState, X(0.0f), false);
        EXPECT_EQ(forward.call(pair, pairState), forward.call(*alone, aloneState)) << forward.name;
        pair.freeState(pairState);
        EXPECT_EQ(pair.member(0)->getAllocatedGCStatesCount(), 0);
        alone->freeState(aloneState);
        RuRode::kitDelete(alone);
    }
}

TEST_F(ClassifierPair, WithoutMemberZeroAPairAnswersLikeTheBase) {
    for (const Forward& forward : kForwards) {
        if (std::string(forward.name) == "newState") continue;  // the base has no state to make
        gaussianXMotionClassifierPair pair;
        lm::motionClassifier base;
        sunk.clear();
        float fromPair = forward.call(pair, nullptr);
        std::string pairSunk = sunk;
        sunk.clear();
        EXPECT_EQ(fromPair, forward.call(base, nullptr)) << forward.name;
        EXPECT_EQ(pairSunk, sunk) << forward.name;
    }
    gaussianXMotionClassifierPair pair;
    EXPECT_EQ(pair.allocateState(), nullptr);
    EXPECT_EQ(pair.classifyMotion(lm::motion()), lmUndeterminedClass);
}

TEST_F(ClassifierPair, SlackGoesToBothMembersAndIsReadFromMemberZero) {
    gaussianXMotionClassifierPair pair;
    pair.setAndAdopt(Member(), 0);
    pair.setAndAdopt(Member(), 1);
    pair.setSlack(0, 1.5f);
    EXPECT_FLOAT_EQ(static_cast<valueGaussianClassifier*>(pair.member(0))->getScaleFactor(0), 3.5f);
    EXPECT_FLOAT_EQ(static_cast<valueGaussianClassifier*>(pair.member(1))->getScaleFactor(0), 3.5f);
    pair.member(1)->setSlack(0, 0.5f);
    EXPECT_NEAR(pair.getSlack(0), 1.5f, 1e-5f);
}

TEST_F(ClassifierPair, ClassifyingAWholeMotionGoesThroughMemberZero) {
    gaussianXMotionClassifierPair pair;
    pair.setAndAdopt(Member(), 0);
    lm::motion* m = MotionOnX({3.0f, 3.0f});
    EXPECT_EQ(pair.classifyMotion(*m), 1);
    EXPECT_EQ(pair.getAllocatedGCStatesCount(), 0);
    RuRode::kitDelete(m);
}

TEST_F(ClassifierPair, TuningWithoutASecondMemberTestsMemberZeroOnce) {
    gaussianXMotionClassifierPair pair;
    pair.setAndAdopt(Member(), 0);
    auto* p = static_cast<valueGaussianClassifier*>(pair.member(0));
    lm::motion* m = MotionOnX({0.0f, 0.0f});
    EXPECT_TRUE(pair.tune(m, 0, 2));
    ASSERT_EQ(p->arrays.items.size(), 4u);
    // Tested with the flag off: the threshold is the median of the trained ones, not a search.
    EXPECT_EQ(p->arrayValidScores.items[3], 0.7f);
    EXPECT_EQ(p->userArrays.items[0].items, (RuRode::consoleList<int32_t>{3}));
    // Count 0 removes them without a test.
    EXPECT_TRUE(pair.tune(nullptr, 0, 0));
    EXPECT_EQ(p->arrays.items.size(), 3u);
    RuRode::kitDelete(m);
}

TEST_F(ClassifierPair, TheSecondMemberJudgesWhatMemberZeroRefuses) {
    gaussianXMotionClassifierPair pair;
    pair.setAndAdopt(Member(), 0);
    valueGaussianClassifier* judge = Member();
    judge->setSlack(0, 2.0f);  // accepts anything as class 0
    pair.setAndAdopt(judge, 1);
    lm::motion* m = MotionOnX({1.6f, 1.6f});  // nearer to class 1, accepted by nothing in member 0
    auto* p = static_cast<valueGaussianClassifier*>(pair.member(0));
    EXPECT_TRUE(pair.tune(m, 0, 1));
    ASSERT_EQ(p->arrays.items.size(), 4u);
    EXPECT_EQ(judge->arrays.items.size(), 3u);  // the user array goes to member 0 only
    // The judge searched a threshold: between its farthest class-0 array and its class-1 one.
    auto* s = kittest::Gaussian(judge->allocateState());
    kittest::Feed(*judge, s, *m, true);
    EXPECT_FLOAT_EQ(p->arrayValidScores.items[3], judge->getTuneScores(s, 0));
    judge->freeState(s);

    pair.setIsTunable(false);
    sunk.clear();
    EXPECT_FALSE(pair.tune(m, 0, 1));
    EXPECT_EQ(sunk, "This classifier is not tunable.");
    RuRode::kitDelete(m);
}

TEST_F(ClassifierPair, LookUpsReachTheGaussianClassifierAndItsSegmenter) {
    gaussianXMotionClassifierPair pair;
    valueGaussianClassifier* g = Member();
    g->baseSeg = RuRode::kitNew<lm::segmenter>();
    pair.setAndAdopt(g, 0);
    EXPECT_EQ(lm::classifierToGaussianClassifier(&pair), g);
    EXPECT_EQ(lm::classifierToGaussianClassifier(g), g);
    EXPECT_EQ(lm::getBaseSegmenterFromClassifier(&pair), g->baseSeg);
    EXPECT_EQ(lm::getBaseSegmenterFromClassifier(g), g->baseSeg);
    kittest::testClassifier other;
    EXPECT_EQ(lm::classifierToGaussianClassifier(&other), nullptr);
    EXPECT_EQ(lm::getBaseSegmenterFromClassifier(&other), nullptr);
    EXPECT_EQ(lm::classifierToGaussianClassifier(static_cast<const lm::motionClassifier*>(nullptr)), nullptr);
    motionClassifierGroup group;
    group.setAndAdopt(Member(), 0);
    EXPECT_EQ(lm::classifierToGaussianClassifier(&group), nullptr);  // only a pair is looked into
    gaussianXMotionClassifierPair empty;
    EXPECT_EQ(lm::getBaseSegmenterFromClassifier(&empty), nullptr);
}

TEST_F(ClassifierPair, APairValidatesOnlyGaussianMembers) {
    const struct {
        const char* name;
        bool member0, gaussian0, member1, gaussian1, valid;
    } table[] = {
        {"both", true, true, true, true, true},
        {"member 0 only", true, true, false, false, true},
        {"member 1 only", false, false, true, true, false},
        {"other member 0", true, false, true, true, false},
        {"other member 1", true, true, true, false, false},
    };
    for (const auto& row : table) {
        gaussianXMotionClassifierPair pair;
        auto make = [](bool gaussian) -> lm::motionClassifier* {
            if (gaussian) return Member();
            auto* other = RuRode::kitNew<kittest::testClassifier>();
            other->addClasses({"a"});
            return other;
        };
        if (row.member0) pair.setAndAdopt(make(row.gaussian0), 0);
        if (row.member1) pair.setAndAdopt(make(row.gaussian1), 1);
        EXPECT_EQ(pair.validate(), row.valid) << row.name;
    }
    // A third member breaks the pair.
    gaussianXMotionClassifierPair three;
    three.setAndAdopt(Member(), 0);
    three.setAndAdopt(Member(), 2);
    EXPECT_FALSE(three.validate());
    // An invalid member too.
    gaussianXMotionClassifierPair broken;
    valueGaussianClassifier* bad = Member();
    bad->arrayValidScores.items.pop_back();
    broken.setAndAdopt(bad, 0);
    EXPECT_FALSE(broken.validate());
}

}  // namespace
