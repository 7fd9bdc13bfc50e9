// The classifier base: the state pool, the move mask, the neutral answers of the operations a
// concrete classifier overrides, class names and ids, destruction with states out, and the
// common fields of a classifier file at each revision that changed them.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "motionkit/consoleExceptionUtil.h"
#include "motionkit/lmFeature.h"
#include "motionkit/motion.h"
#include "motionkit/motionClassifier.h"
#include "motionkit/segmenter.h"
#include "motionkit/tests/ClassifierSupport.h"
#include "motionkit/tests/LmcSupport.h"
#include "tools/lmc/LmcBytes.h"
#include "tools/lmc/LmcWriter.h"

namespace {

using corvalo::tools::lmc::LmcBytes;
using corvalo::tools::lmc::MetadataDesc;
using corvalo::tools::lmc::ReadLmc;
using corvalo::tools::lmc::WriteLmc;
using kittest::countingState;
using kittest::testClassifier;
using Bytes = std::vector<uint8_t>;

class ClassifierBase : public kittest::LmcTest {
protected:
    void SetUp() override {
        LmcTest::SetUp();
        testClassifier::getR2();
    }
    testClassifier* make(std::initializer_list<const char*> names) {
        auto* c = RuRode::kitNew<testClassifier>();
        c->addClasses(names);
        return c;
    }
};

TEST_F(ClassifierBase, PoolHandsBackTheLastFreedStateReset) {
    testClassifier* c = make({"a", "b"});
    auto* first = static_cast<countingState*>(c->allocateState());
    auto* second = static_cast<countingState*>(c->allocateState());
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->index, 0);
    EXPECT_EQ(second->index, 1);
    EXPECT_EQ(first->resets, 1);
    c->freeState(first);
    EXPECT_EQ(c->getAllocatedGCStatesCount(), 1);
    EXPECT_EQ(first->resets, 1);  // freeing does not reset

    auto* again = static_cast<countingState*>(c->allocateState());
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->resets, 2);
    EXPECT_EQ(c->getAllocatedGCStatesCount(), 2);
    EXPECT_EQ(c->states.size(), 2u);  // never more than were in use at once

    c->freeState(second);
    c->freeState(again);
    EXPECT_EQ(c->allocateState(), again);  // last in, first out
    c->freeState(again);
    EXPECT_EQ(c->getAllocatedGCStatesCount(), 0);
    RuRode::kitDelete(c);
    EXPECT_EQ(sunk, "");
}

TEST_F(ClassifierBase, FreeingTwiceOrAStrangersStateIsRefused) {
    testClassifier* c = make({"a"});
    testClassifier* other = make({"a"});
    lm::motionClassificationState* mine = c->allocateState();
    lm::motionClassificationState* theirs = other->allocateState();
    c->freeState(mine);
    c->freeState(mine);
    c->freeState(theirs);
    c->freeState(nullptr);
    EXPECT_EQ(c->freeStates.size(), 1u);
    EXPECT_EQ(c->getAllocatedGCStatesCount(), 0);
    // Handed out once only, however often it was freed.
    lm::motionClassificationState* a = c->allocateState();
    lm::motionClassificationState* b = c->allocateState();
    EXPECT_EQ(a, mine);
    EXPECT_NE(b, mine);
    c->freeState(a);
    c->freeState(b);
    other->freeState(theirs);
    RuRode::kitDelete(c);
    RuRode::kitDelete(other);
}

TEST_F(ClassifierBase, DestroyedWithStatesOutSaysSoAndFreesEveryState) {
    testClassifier* c = make({"a"});
    c->allocateState();
    c->freeState(c->allocateState());
    c->allocateState();  // the freed one again
    EXPECT_EQ(c->states.size(), 2u);
    RuRode::kitDelete(c);
    EXPECT_EQ(sunk, "Allocated classifier state mismatch. Missing lmEndClassify calls?");
    // The fixture's tear-down finds every block back, so each state went exactly once.

    sunk.clear();
    testClassifier* tidy = make({"a"});
    tidy->freeState(tidy->allocateState());
    RuRode::kitDelete(tidy);
    EXPECT_EQ(sunk, "");
}

TEST_F(ClassifierBase, ClassifyMotionFeedsEveryProcessedSampleOnce) {
    testClassifier* c = make({"a"});
    lm::motion recorded(int16_t(0));
    for (int i = 0; i < 9; ++i) recorded.graw.push_back(lmAccState{1.0f, 0.0f, 0.0f});
    for (int i = 0; i < 5; ++i) recorded.gproc.push_back(lmAccState{0.5f, 0.0f, 0.0f});
    EXPECT_EQ(c->classifyMotion(recorded), 5);
    EXPECT_EQ(c->oddCalls, 0);  // cursor 0, no budget, pruning on, for every sample
    EXPECT_EQ(c->getAllocatedGCStatesCount(), 0);
    EXPECT_EQ(c->classifyMotion(recorded), 5);
    EXPECT_EQ(c->states.size(), 1u);
    RuRode::kitDelete(c);
}

struct Neutral {
    const char* what;
    std::function<double(lm::motionClassifier&)> call;
    double expected;
    const char* message;
};

TEST_F(ClassifierBase, TheBaseAnswersWhatOnlyConcreteClassifiersDo) {
    lm::motionElement sample;
    lm::motion recorded(int16_t(0));
    const std::vector<Neutral> table = {
        {"processElement5", [&](lm::motionClassifier& c) { int32_t a = 0, b = -1; return double(c.processElement(nullptr, sample, a, b, false)); }, 1.0, "Not implemented"},
        {"processElement3", [&](lm::motionClassifier& c) { return double(c.processElement(nullptr, sample, false)); }, 1.0, "Not implemented"},
        {"classify", [](lm::motionClassifier& c) { return double(c.classify(nullptr)); }, 0.0, "Not implemented"},
        {"bestGuess", [](lm::motionClassifier& c) { return double(c.getBestGuessSoFarClassification(nullptr, -1)); }, 0.0, "Not implemented"},
        {"classScore", [](lm::motionClassifier& c) { return double(c.getClassScore(nullptr, 0)); }, 0.0, "Not implemented"},
        {"classScores", [](lm::motionClassifier& c) { return c.getClassScores(nullptr) ? 1.0 : 0.0; }, 0.0, "Not implemented"},
        {"classScoreFull", [](lm::motionClassifier& c) { return double(c.getClassScoreFull(nullptr, 0)); }, 0.0, "Not implemented"},
        {"classScoreMin", [](lm::motionClassifier& c) { return double(c.getClassScoreMin(nullptr, 0)); }, 0.0, "Not implemented"},
        {"classTime", [](lm::motionClassifier& c) { return double(c.getClassTime(nullptr, 0)); }, 0.0, "Not implemented"},
        {"tune", [&](lm::motionClassifier& c) { return double(c.tune(&recorded, 0, 3)); }, 0.0, "Not implemented"},
        {"setSlack", [](lm::motionClassifier& c) { c.setSlack(0, 1.0f); return 0.0; }, 0.0, "Not implemented"},
        {"getSlack", [](lm::motionClassifier& c) { return double(c.getSlack(0)); }, -1.0, "Not implemented"},
        {"processingLimit", [](lm::motionClassifier& c) { return double(c.getProcessingLimit()); }, -1.0, "Not valid in base class"},
        {"newState", [](lm::motionClassifier& c) { return c.newState() ? 1.0 : 0.0; }, 0.0, "Not implemented"},
        {"allocateState", [](lm::motionClassifier& c) { return c.allocateState() ? 1.0 : 0.0; }, 0.0, "Not implemented"},
        {"classifyMotion", [&](lm::motionClassifier& c) { return double(c.classifyMotion(recorded)); }, -1.0, "Not implemented"},
    };
    auto* base = RuRode::kitNew<lm::motionClassifier>();
    for (const Neutral& row : table) {
        sunk.clear();
        EXPECT_EQ(row.call(*base), row.expected) << row.what;
        EXPECT_EQ(sunk, row.message) << row.what;
    }
    EXPECT_EQ(base->getAllocatedGCStatesCount(), 0);
    RuRode::kitDelete(base);
}

TEST_F(ClassifierBase, ConstructedEmptyAndUntunable) {
    auto* base = RuRode::kitNew<lm::motionClassifier>();
    ASSERT_NE(base->md, nullptr);
    EXPECT_EQ(base->md->getName(), "");
    ASSERT_NE(base->labelNames, nullptr);
    EXPECT_EQ(base->classCount(), 0);
    EXPECT_FALSE(base->getIsTunable());
    EXPECT_EQ(base->controllerType, -1);
    EXPECT_EQ(base->baseSeg, nullptr);
    EXPECT_FALSE(base->getCalcMotionAccuracy());
    base->setIsTunable(true);
    base->setCalcMotionAccuracy(true);
    EXPECT_TRUE(base->getIsTunable());
    EXPECT_TRUE(base->getCalcMotionAccuracy());
    EXPECT_STREQ(base->getTypeName(), "motionClassifier");
    RuRode::kitDelete(base);
}

TEST_F(ClassifierBase, MaskingOneClassOfFour) {
    testClassifier* c = make({"a", "b", "c", "d"});
    EXPECT_FALSE(c->motionClassIsMasked(2));
    c->maskMotionClass(2);
    EXPECT_EQ(c->getMoveMask(), (lm::motionClassifier::moveMaskList{1, 1, 0, 1}));
    EXPECT_TRUE(c->motionClassIsMasked(2));
    EXPECT_FALSE(c->motionClassIsMasked(1));
    EXPECT_FALSE(c->motionClassIsMasked(-1));
    c->maskMotionClass(9);  // outside the mask: nothing written
    EXPECT_EQ(c->getMoveMaskSize(), 4);
    c->resetMoveMask();
    EXPECT_EQ(c->getMoveMaskSize(), 0);
    EXPECT_FALSE(c->motionClassIsMasked(2));
    RuRode::kitDelete(c);
}

TEST_F(ClassifierBase, AMaskOfAnotherSizeMasksNothing) {
    testClassifier* c = make({"a", "b", "c", "d"});
    c->setMoveMask(lm::motionClassifier::moveMaskList{0, 0, 0});
    EXPECT_EQ(c->getMoveMaskSize(), 3);
    for (int16_t k = 0; k < 4; ++k) EXPECT_FALSE(c->motionClassIsMasked(k)) << k;
    c->setMoveMask(lm::motionClassifier::moveMaskList{1, 0, 1, 1});
    EXPECT_TRUE(c->motionClassIsMasked(1));
    c->setMoveMask(c->getMoveMask());  // itself: unchanged
    EXPECT_TRUE(c->motionClassIsMasked(1));
    // A class added later makes the old mask the wrong size.
    c->addClasses({"e"});
    EXPECT_FALSE(c->motionClassIsMasked(1));
    RuRode::kitDelete(c);
}

TEST_F(ClassifierBase, IntermediateResultsAlwaysWithASegmenter) {
    testClassifier* c = make({"a"});
    EXPECT_FALSE(c->getDoIntermediate());
    c->setDoIntermediate(true);
    EXPECT_TRUE(c->getDoIntermediate());
    c->setDoIntermediate(false);
    c->baseSeg = RuRode::kitNew<lm::segmenter>();
    EXPECT_TRUE(c->getDoIntermediate());
    RuRode::kitDelete(c);
}

TEST_F(ClassifierBase, NamesByClassId) {
    testClassifier* c = make({"flick", "ollie", "spin"});
    const struct {
        int16_t id;
        const char* name;
    } table[] = {{-1, nullptr}, {0, "flick"}, {2, "spin"}, {3, nullptr}, {INT16_MAX, nullptr}};
    for (const auto& row : table) {
        const char* got = c->labelNames->getName(row.id);
        if (row.name) EXPECT_STREQ(got, row.name) << row.id;
        else EXPECT_EQ(got, nullptr) << row.id;
    }
    RuRode::kitDelete(c);
}

TEST_F(ClassifierBase, ClassIdsPastTheClassesAreRefused) {
    testClassifier* c = make({"a", "b", "c"});
    EXPECT_TRUE(c->validateClassID(0));
    EXPECT_TRUE(c->validateClassID(2));
    EXPECT_EQ(sunk, "");
    EXPECT_FALSE(c->validateClassID(3));
    EXPECT_EQ(sunk, "Class ID is invalid for this classifier.");
    RuRode::kitDelete(c);
}

TEST_F(ClassifierBase, ANegativeClassIdHalts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RuRode::ikPrintF = &kittest::PrintToStderr;
            testClassifier* c = make({"a"});
            c->validateClassID(-1);
        },
        ::testing::ExitedWithCode(1), "RuRode: Class ID is not valid. \\(Must be a positive value\\)\nMachine halt.\n");
}

// A classifier with every common field set and a segmenter (which serves only Gaussian
// classifiers, so its classifier stays unset here).
testClassifier* FullClassifier() {
    auto* c = RuRode::kitNew<testClassifier>();
    c->addClasses({"left", "right"});
    c->md->name = "gestures";
    c->setIsTunable(true);
    c->controllerType = 2;
    auto* seg = RuRode::kitNew<lm::segmenter>();
    auto* leaf = RuRode::kitNew<lm::lmLeafFeature>();
    leaf->setVal(0.75f);
    seg->declareFeature(leaf, "leaf");
    seg->setRewindPoint();
    c->baseSeg = seg;
    return c;
}

testClassifier* AsTestClassifier(RuRode::persistent* root) {
    if (!root) return nullptr;
    EXPECT_TRUE(root->_r1_()->isKindOf(testClassifier::getR2()));
    return static_cast<testClassifier*>(root);
}

TEST_F(ClassifierBase, CommonFieldsAtEachRevision) {
    const struct {
        uint32_t revision;
        bool metadata;
        bool controllerType;
        bool segmenter;
    } table[] = {
        {35000, false, false, false}, {35352, false, true, false}, {38040, false, true, false},
        {38041, true, true, false},   {38490, true, true, false},  {38491, true, true, true},
        {45639, true, true, true},
    };
    for (const auto& row : table) {
        testClassifier* original = FullClassifier();
        Bytes file = WriteLmc(original, row.revision);
        RuRode::kitDelete(original);
        ASSERT_FALSE(file.empty()) << row.revision;
        std::string messages;
        testClassifier* loaded = AsTestClassifier(ReadLmc(file, &messages));
        ASSERT_NE(loaded, nullptr) << row.revision << messages;
        ASSERT_NE(loaded->md, nullptr);
        EXPECT_EQ(loaded->md->getName(), row.metadata ? "gestures" : "") << row.revision;
        EXPECT_EQ(loaded->controllerType, row.controllerType ? 2 : -1) << row.revision;
        EXPECT_TRUE(loaded->getIsTunable());
        ASSERT_EQ(loaded->classCount(), 2);
        EXPECT_STREQ(loaded->labelNames->getName(1), "right");
        if (row.segmenter) {
            ASSERT_NE(loaded->baseSeg, nullptr) << row.revision;
            EXPECT_EQ(loaded->baseSeg->mc, nullptr);
            ASSERT_EQ(loaded->baseSeg->allFeatures.items.size(), 1u);
            EXPECT_EQ(loaded->baseSeg->allFeatures.items[0]->getVal(), 0.75f);
            EXPECT_EQ(loaded->baseSeg->savedFeatureVals.items, (RuRode::consoleList<float>{0.75f}));
            EXPECT_TRUE(loaded->getDoIntermediate());
        } else {
            EXPECT_EQ(loaded->baseSeg, nullptr) << row.revision;
        }
        RuRode::kitDelete(loaded);
    }
}

// The stored form laid out by hand: envelope, the classifier, its common fields in order.
LmcBytes ClassifierBytes(uint32_t revision) {
    LmcBytes b = kittest::KitEnvelope(revision);
    b.newObject("testClassifier");  // object 1
    MetadataDesc md;
    md.name = "by hand";
    if (revision >= 38041) b.newObject("metadata").metadataBody(md);
    b.newObject("nameMap").i32(3).str("one").str("two").str("three");
    b.u8(0);  // isTunable
    if (revision >= 35352) b.i32(7);
    return b;
}

TEST_F(ClassifierBase, ReadsTheStoredFormLaidOutByHand) {
    LmcBytes b = ClassifierBytes(45639);
    b.newObject("segmenter").i32(3).null();
    b.i32(2).newObject("lmLeafFeature").f32(1.5f).newObject("lmNodeFeature").f32(-2.0f);
    b.i32(0);
    // The same segmenter naming this classifier as the one it serves: only a Gaussian one may be.
    LmcBytes served = ClassifierBytes(45639);
    served.newObject("segmenter").i32(3).reference(1);
    served.i32(2).newObject("lmLeafFeature").f32(1.5f).newObject("lmNodeFeature").f32(-2.0f);
    served.i32(0);
    EXPECT_EQ(ReadLmc(served.Finish()), nullptr);
    std::string messages;
    testClassifier* loaded = AsTestClassifier(ReadLmc(b.Finish(), &messages));
    ASSERT_NE(loaded, nullptr) << messages;
    EXPECT_EQ(loaded->md->getName(), "by hand");
    EXPECT_EQ(loaded->classCount(), 3);
    EXPECT_FALSE(loaded->getIsTunable());
    EXPECT_EQ(loaded->controllerType, 7);
    ASSERT_NE(loaded->baseSeg, nullptr);
    EXPECT_EQ(loaded->baseSeg->mc, nullptr);
    ASSERT_EQ(loaded->baseSeg->allFeatures.items.size(), 2u);
    EXPECT_TRUE(loaded->baseSeg->allFeatures.items[0]->isLeaf());
    EXPECT_FALSE(loaded->baseSeg->allFeatures.items[1]->isLeaf());
    EXPECT_EQ(loaded->baseSeg->allFeatures.items[1]->val.val, -2.0f);
    RuRode::kitDelete(loaded);

    // Revision 35000 stores neither metadata, controller type nor segmenter.
    LmcBytes old = ClassifierBytes(35000);
    loaded = AsTestClassifier(ReadLmc(old.Finish(), &messages));
    ASSERT_NE(loaded, nullptr) << messages;
    EXPECT_EQ(loaded->controllerType, -1);
    EXPECT_EQ(loaded->md->getName(), "");
    EXPECT_EQ(loaded->baseSeg, nullptr);
    RuRode::kitDelete(loaded);
}

TEST_F(ClassifierBase, OwnedFieldsTakeOnlyObjectsMadeForThem) {
    // The segmenter field naming the classifier itself, and the names naming the metadata object.
    LmcBytes selfSegmenter = ClassifierBytes(45639);
    selfSegmenter.reference(1);
    EXPECT_EQ(ReadLmc(selfSegmenter.Finish()), nullptr);

    LmcBytes b = kittest::KitEnvelope(45639);
    MetadataDesc md;
    md.name = "m";
    b.newObject("testClassifier").newObject("metadata").metadataBody(md).reference(2).u8(1).i32(0).null();
    EXPECT_EQ(ReadLmc(b.Finish()), nullptr);

    // A segmenter where a name map belongs: the wrong type.
    LmcBytes wrong = kittest::KitEnvelope(45639);
    wrong.newObject("testClassifier").newObject("metadata").metadataBody(md);
    wrong.newObject("segmenter").i32(3).null().i32(0).i32(0).u8(1).i32(0).null();
    EXPECT_EQ(ReadLmc(wrong.Finish()), nullptr);
}

}  // namespace
