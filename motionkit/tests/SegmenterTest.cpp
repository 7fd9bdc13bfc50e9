// The segmenter base: its event code and neutral answers, the rewind point over the feature
// graph, assignment, ownership of the features, and its stored form.

#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <string>
#include <vector>

#include "motionkit/gaussianXMotionClassifier.h"
#include "motionkit/lmFeature.h"
#include "motionkit/motionClassifier.h"
#include "motionkit/segmenter.h"
#include "motionkit/tests/LmcSupport.h"
#include "tools/lmc/LmcBytes.h"
#include "tools/lmc/LmcWriter.h"

namespace {

using corvalo::tools::lmc::LmcBytes;
using corvalo::tools::lmc::ReadLmc;
using corvalo::tools::lmc::WriteLmc;

int gLeavesDestroyed = 0;

// A leaf that counts its destructions.
class countedLeaf : public RuRode::persistable<countedLeaf, lm::lmLeafFeature> {
public:
    ~countedLeaf() override { ++gLeavesDestroyed; }
    static const char* getTypeNameStatic() { return "testCountedLeaf"; }
};

// A node that adds its two inputs.
class sumNode : public RuRode::persistable<sumNode, lm::lmNodeFeature> {
public:
    static const char* getTypeNameStatic() { return "testSegmenterSum"; }
    float computeNode() override { return a->getVal() + b->getVal(); }
    lm::lmFeature* a = nullptr;
    lm::lmFeature* b = nullptr;
};

class Segmenter : public kittest::LmcTest {
protected:
    void SetUp() override {
        LmcTest::SetUp();
        gLeavesDestroyed = 0;
        savedCounter = lm::lmFeature::counter;
        lm::lmFeature::counter = 0;
    }
    void TearDown() override {
        lm::lmFeature::counter = savedCounter;
        LmcTest::TearDown();
    }
    // Two leaves and their sum, declared in that order.
    void buildGraph(lm::segmenter& seg, float x, float y) {
        auto* a = RuRode::kitNew<countedLeaf>();
        auto* b = RuRode::kitNew<countedLeaf>();
        auto* sum = RuRode::kitNew<sumNode>();
        a->setVal(x);
        b->setVal(y);
        sum->a = a;
        sum->b = b;
        seg.declareFeature(a, "a");
        seg.declareFeature(b, "b");
        seg.declareFeature(sum, "sum");
    }
    static lm::lmFeature* feature(lm::segmenter& seg, size_t i) { return seg.allFeatures.items[i]; }
    int32_t savedCounter = 0;
};

TEST_F(Segmenter, ANewSegmenterHasNothingToReport) {
    lm::segmenter seg;
    EXPECT_EQ(seg.state, 3);
    EXPECT_EQ(seg.getFinalClassification(), -1);
    EXPECT_EQ(seg.getMotionProgress(nullptr, 0), 0.0f);
    EXPECT_EQ(seg.makeCopy(), nullptr);
    EXPECT_FALSE(seg.activeMotion());
    lmAccState sample{0.0f, 1.0f, 0.0f};
    EXPECT_FALSE(seg.motionStarts(&sample));
    seg.update(&sample, nullptr);
    seg.moveStart();
    seg.moveStop();
    EXPECT_EQ(seg.state, 3);  // the base never finds a motion
    std::string expected;
    for (int i = 0; i < 8; ++i) expected += "Not implemented";
    EXPECT_EQ(sunk, expected);
    EXPECT_EQ(seg.mc, nullptr);
    EXPECT_EQ(seg.acc, nullptr);
    EXPECT_TRUE(seg.allFeatures.items.empty());
    EXPECT_STREQ(seg.getTypeName(), "segmenter");
}

TEST_F(Segmenter, DeclaringTheClassifierTrackerAndSwitch) {
    lm::valueGaussianClassifier classifier;
    lm::segmenter seg;
    seg.declareClassifier(&classifier);
    seg.declareAcc(reinterpret_cast<const lm::acc*>(&classifier));
    seg.setVerbose(true);
    EXPECT_EQ(seg.mc, &classifier);
    EXPECT_NE(seg.acc, nullptr);
    EXPECT_TRUE(seg.verbose);
    seg.getPreamble().push_back(lmAccState{1.0f, 2.0f, 3.0f});
    seg.clearPreamble();
    EXPECT_TRUE(seg.getPreamble().empty());
}

TEST_F(Segmenter, RestoringWithoutARewindPointChangesNothing) {
    lm::segmenter seg;
    buildGraph(seg, 1.0f, 2.0f);
    RuRode::consoleList<lmAccState> again;
    EXPECT_FALSE(seg.restoreFromRewindPoint(again));
    seg.setRewindPoint();
    seg.clearRewindPoint();
    EXPECT_FALSE(seg.restoreFromRewindPoint(again));
    seg.setRewindPoint();
    seg.state = 1;
    seg.reset();
    EXPECT_EQ(seg.state, 3);
    EXPECT_FALSE(seg.restoreFromRewindPoint(again));
    EXPECT_EQ(feature(seg, 0)->getVal(), 1.0f);
    EXPECT_EQ(feature(seg, 2)->getVal(), 3.0f);
}

TEST_F(Segmenter, RestoringTwiceGivesTheSameLeavesAndResetsNodes) {
    lm::segmenter seg;
    buildGraph(seg, 1.0f, 2.0f);
    auto* sum = static_cast<sumNode*>(feature(seg, 2));
    sum->setResetVal(-7.0f);
    seg.setRewindPoint();
    EXPECT_EQ(seg.savedFeatureVals.items, (RuRode::consoleList<float>{1.0f, 2.0f, 3.0f}));
    RuRode::consoleList<lmAccState> again;
    for (int round = 0; round < 2; ++round) {
        feature(seg, 0)->setVal(10.0f + float(round));
        feature(seg, 1)->setVal(20.0f);
        lm::lmFeature::counter = round + 1;
        EXPECT_EQ(sum->getVal(), 30.0f + float(round));
        ASSERT_TRUE(seg.restoreFromRewindPoint(again)) << round;
        EXPECT_EQ(feature(seg, 0)->getVal(), 1.0f);
        EXPECT_EQ(feature(seg, 1)->getVal(), 2.0f);
        EXPECT_EQ(sum->evalStamp, -2);
        EXPECT_EQ(sum->val.val, -7.0f);  // its reset value until read
        EXPECT_EQ(sum->getVal(), 3.0f);  // then computed from the restored leaves
    }
    EXPECT_TRUE(again.empty());
    EXPECT_EQ(seg.savedFeatureVals.items.size(), 3u);
}

TEST_F(Segmenter, SelfAssignmentChangesNothing) {
    lm::segmenter seg;
    buildGraph(seg, 1.0f, 2.0f);
    seg.setRewindPoint();
    seg.state = 2;
    lm::segmenter& same = seg;
    seg = same;
    EXPECT_EQ(seg.allFeatures.items.size(), 3u);
    EXPECT_EQ(gLeavesDestroyed, 0);
    EXPECT_EQ(seg.state, 2);
    EXPECT_EQ(seg.savedFeatureVals.items.size(), 3u);
}

TEST_F(Segmenter, AssignmentDropsTheTargetsFeaturesAndCopiesTheRewindPoint) {
    lm::valueGaussianClassifier classifier;
    lm::segmenter source;
    buildGraph(source, 4.0f, 5.0f);
    source.setRewindPoint();
    source.state = 1;
    source.declareClassifier(&classifier);
    source.setVerbose(true);
    source.getPreamble().push_back(lmAccState{1.0f, 1.0f, 1.0f});

    lm::segmenter target;
    buildGraph(target, 0.0f, 0.0f);
    target = source;
    EXPECT_EQ(gLeavesDestroyed, 2);  // the target's own leaves, once each
    EXPECT_TRUE(target.allFeatures.items.empty());
    EXPECT_EQ(target.savedFeatureVals.items, (RuRode::consoleList<float>{4.0f, 5.0f, 9.0f}));
    EXPECT_EQ(target.state, 1);
    EXPECT_EQ(target.mc, &classifier);
    EXPECT_TRUE(target.verbose);
    EXPECT_TRUE(target.getPreamble().empty());
    EXPECT_EQ(source.allFeatures.items.size(), 3u);
    // No features to restore into: the lists differ.
    RuRode::consoleList<lmAccState> again;
    EXPECT_FALSE(target.restoreFromRewindPoint(again));
}

TEST_F(Segmenter, EveryDeclaredFeatureIsDestroyedOnce) {
    auto* seg = RuRode::kitNew<lm::segmenter>();
    buildGraph(*seg, 1.0f, 2.0f);
    seg->declareFeature(RuRode::kitNew<countedLeaf>(), "third");
    seg->declareFeature(nullptr, "nothing");
    EXPECT_EQ(seg->allFeatures.items.size(), 4u);
    RuRode::kitDelete(seg);
    EXPECT_EQ(gLeavesDestroyed, 3);
}

TEST_F(Segmenter, StoredAndReadBack) {
    auto* seg = RuRode::kitNew<lm::segmenter>();
    auto* leaf = RuRode::kitNew<lm::lmLeafFeature>();
    leaf->setVal(0.5f);
    auto* node = RuRode::kitNew<lm::lmNodeFeature>();
    node->val.val = 6.0f;
    node->evalStamp = lm::lmFeature::counter;  // clean: read without computing
    seg->declareFeature(leaf, "leaf");
    seg->declareFeature(node, "node");
    seg->setRewindPoint();
    seg->state = 0;
    seg->setVerbose(true);
    std::vector<uint8_t> file = WriteLmc(seg);
    RuRode::kitDelete(seg);
    ASSERT_FALSE(file.empty());

    // Laid out by hand: the event code, no classifier, the two features, the rewind point.
    LmcBytes b = kittest::KitEnvelope(45639);
    b.newObject("segmenter").i32(0).null();
    b.i32(2).newObject("lmLeafFeature").f32(0.5f).newObject("lmNodeFeature").f32(6.0f);
    b.i32(2).f32(0.5f).f32(6.0f);
    std::vector<uint8_t> byHand = b.Finish();
    // The kit's null reference carries a type index of its own, which readers skip.
    ASSERT_EQ(file.size(), byHand.size());

    for (const std::vector<uint8_t>* bytes : {&file, &byHand}) {
        std::string messages;
        RuRode::persistent* root = ReadLmc(*bytes, &messages);
        ASSERT_NE(root, nullptr) << messages;
        ASSERT_TRUE(root->_r1_()->isKindOf(lm::segmenter::getR2()));
        auto* loaded = static_cast<lm::segmenter*>(root);
        EXPECT_EQ(loaded->state, 0);
        EXPECT_EQ(loaded->mc, nullptr);
        EXPECT_FALSE(loaded->verbose);  // not stored
        ASSERT_EQ(loaded->allFeatures.items.size(), 2u);
        EXPECT_EQ(loaded->allFeatures.items[0]->getVal(), 0.5f);
        EXPECT_EQ(loaded->savedFeatureVals.items, (RuRode::consoleList<float>{0.5f, 6.0f}));
        RuRode::consoleList<lmAccState> again;
        EXPECT_TRUE(loaded->restoreFromRewindPoint(again));
        RuRode::kitDelete(loaded);
    }
}

TEST_F(Segmenter, TheFeatureListInEitherFormat) {
    EXPECT_STREQ(RuRode::consolePersistList<lm::lmFeature*>::getTypeNameStatic(), "consolePersistList<ptr<lmFeature>>");
    for (kittest::Format format : {kittest::Format::Binary, kittest::Format::Block}) {
        auto* seg = RuRode::kitNew<lm::segmenter>();
        for (float v : {1.0f, 2.0f, 3.0f}) {
            auto* leaf = RuRode::kitNew<lm::lmLeafFeature>();
            leaf->setVal(v);
            seg->declareFeature(leaf, "leaf");
        }
        std::vector<uint8_t> bytes = kittest::Save(format, seg);
        RuRode::kitDelete(seg);
        ASSERT_FALSE(bytes.empty()) << kittest::FormatName(format);
        auto* loaded = static_cast<lm::segmenter*>(kittest::Load(format, bytes));
        ASSERT_NE(loaded, nullptr) << kittest::FormatName(format);
        ASSERT_EQ(loaded->allFeatures.items.size(), 3u);
        EXPECT_EQ(loaded->allFeatures.items[2]->getVal(), 3.0f);
        EXPECT_TRUE(loaded->savedFeatureVals.items.empty());
        RuRode::kitDelete(loaded);
    }
}

// A segmenter file whose feature list is given by `features` and whose rewind point has `saved` values.
std::vector<uint8_t> SegmenterFile(const std::function<void(LmcBytes&)>& features, int saved) {
    LmcBytes b = kittest::KitEnvelope(45639);
    b.newObject("segmenter").i32(3).null();
    features(b);
    b.i32(saved);
    for (int i = 0; i < saved; ++i) b.f32(float(i) + 10.0f);
    return b.Finish();
}

TEST_F(Segmenter, ARewindPointThatDoesNotFitIsNotRestored) {
    std::vector<uint8_t> file = SegmenterFile(
        [](LmcBytes& b) { b.i32(2).newObject("lmLeafFeature").f32(1.0f).newObject("lmLeafFeature").f32(2.0f); }, 1);
    std::string messages;
    RuRode::persistent* root = ReadLmc(file, &messages);
    ASSERT_NE(root, nullptr) << messages;
    auto* loaded = static_cast<lm::segmenter*>(root);
    RuRode::consoleList<lmAccState> again;
    EXPECT_FALSE(loaded->restoreFromRewindPoint(again));
    EXPECT_EQ(loaded->allFeatures.items[0]->getVal(), 1.0f);
    EXPECT_EQ(loaded->allFeatures.items[1]->getVal(), 2.0f);
    loaded->setRewindPoint();  // a fresh rewind point fits again
    EXPECT_TRUE(loaded->restoreFromRewindPoint(again));
    RuRode::kitDelete(loaded);
}

TEST_F(Segmenter, DamagedFeatureListsAreRefused) {
    const struct {
        const char* what;
        std::function<void(LmcBytes&)> features;
    } table[] = {
        // Objects: 0 the header, 1 the segmenter, 2 the first feature.
        {"listedTwice", [](LmcBytes& b) { b.i32(2).newObject("lmLeafFeature").f32(1.0f).reference(2); }},
        {"theSegmenterItself", [](LmcBytes& b) { b.i32(1).reference(1); }},
        {"aNullFeature", [](LmcBytes& b) { b.i32(2).newObject("lmLeafFeature").f32(1.0f).null(); }},
        {"notAFeature", [](LmcBytes& b) { b.i32(1).newObject("nameMap").i32(0); }},
        {"countPastTheData", [](LmcBytes& b) { b.i32(1000); }},
        {"negativeCount", [](LmcBytes& b) { b.i32(-1); }},
    };
    for (const auto& row : table) {
        EXPECT_EQ(ReadLmc(SegmenterFile(row.features, 0)), nullptr) << row.what;
    }
}

TEST_F(Segmenter, TheClassifierFieldIsAReferenceToAClassifier) {
    // A classifier created in the field, and a name map where the classifier belongs.
    corvalo::tools::lmc::MetadataDesc md;
    LmcBytes created = kittest::KitEnvelope(45639);
    created.newObject("segmenter").i32(3);
    created.newObject("motionClassifier").newObject("metadata").metadataBody(md).null().u8(0).i32(-1).null();
    created.i32(0).i32(0);
    EXPECT_EQ(ReadLmc(created.Finish()), nullptr);

    // Object 0 is the file's readable header.
    LmcBytes wrongType = kittest::KitEnvelope(45639);
    wrongType.newObject("segmenter").i32(3).reference(0).i32(0).i32(0);
    EXPECT_EQ(ReadLmc(wrongType.Finish()), nullptr);

    // The same file with no classifier loads.
    LmcBytes none = kittest::KitEnvelope(45639);
    none.newObject("segmenter").i32(3).null().i32(0).i32(0);
    RuRode::persistent* root = ReadLmc(none.Finish());
    EXPECT_NE(root, nullptr);
    RuRode::kitDelete(root);
}

}  // namespace
