// The buttonless segmenter: the start band, quiet periods, the stop decision and the wait before
// the end, aborts with the rewind buffer, copies, the stored form and the checks of a loaded graph.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "motionkit/acc.h"
#include "motionkit/alphaBetaSegmenter.h"
#include "motionkit/gaussianXMotionClassifier.h"
#include "motionkit/tests/GaussianSupport.h"
#include "motionkit/tests/LmcSupport.h"
#include "platform/pad/ControllerScript.h"
#include "tools/lmc/AccStream.h"
#include "tools/lmc/LmcWriter.h"

namespace {

using corvalo::tools::lmc::ReadLmc;
using corvalo::tools::lmc::WriteLmc;

constexpr lmAccState kRest{0.0f, 0.0f, 1.0f};
constexpr lmAccState kSwing{2.0f, 0.0f, 1.0f};

class AlphaBetaSegmenter : public kittest::LmcTest {
protected:
    void SetUp() override {
        LmcTest::SetUp();
        savedCounter = lm::lmFeature::counter;
    }
    void TearDown() override {
        lm::lmFeature::counter = savedCounter;
        LmcTest::TearDown();
    }
    // A classifier of `classes` classes with one short array each.
    static lm::valueGaussianClassifier* Classifier(int classes) {
        auto* c = RuRode::kitNew<lm::valueGaussianClassifier>();
        static const char* kNames[] = {"a", "b", "c", "d"};
        for (int i = 0; i < classes; ++i) {
            c->labelNames->names.items.emplace_back(kNames[i]);
            kittest::AddArrayOnX(*c, int16_t(i), {float(i), float(i) + 1.0f}, 1.0f);
        }
        return c;
    }
    // A prototype with a fresh graph, serving `c`.
    static lm::alphaBetaSegmenter* Prototype(const lm::gaussianXMotionClassifier* c, float t) {
        auto* seg = RuRode::kitNew<lm::alphaBetaSegmenter>();
        seg->declareClassifier(c);
        seg->makeBaseFeatures();
        seg->makeStartPredictor(t);
        seg->makeStopPredictor();
        seg->reset();
        return seg;
    }
    static void Feed(lm::alphaBetaSegmenter& seg, const lmAccState& s, int times = 1) {
        for (int i = 0; i < times; ++i) seg.update(&s, nullptr);
    }
    // Scores and progress as a classifier would set them (no classification state is given).
    static void Scores(lm::alphaBetaSegmenter& seg, std::vector<float> scores, float undetermined, float progress) {
        for (size_t i = 0; i < scores.size(); ++i) {
            seg.classScores->items[i]->setVal(scores[i]);
            seg.moveProgress.items[i]->setVal(progress);
        }
        seg.undeterminedScore->setVal(undetermined);
    }
    int32_t savedCounter = 0;
};

TEST_F(AlphaBetaSegmenter, TheStartBand) {
    struct Case {
        float t;
        lmAccState sample;
        bool starts;
    };
    const std::vector<Case> cases = {
        {0.2f, {0.0f, 0.0f, 1.0f}, false}, {0.2f, {1.25f, 0.0f, 0.0f}, true}, {0.2f, {0.75f, 0.0f, 0.0f}, true},
        {0.2f, {1.2f, 0.0f, 0.0f}, false}, {0.2f, {0.8f, 0.0f, 0.0f}, false}, {1.5f, {0.0f, 0.0f, 0.0f}, false},
        {1.5f, {2.5f, 0.0f, 0.0f}, false}, {1.5f, {2.51f, 0.0f, 0.0f}, true},
    };
    lm::valueGaussianClassifier* c = Classifier(1);
    for (const Case& k : cases) {
        lm::alphaBetaSegmenter* seg = Prototype(c, k.t);
        EXPECT_EQ(seg->motionStarts(&k.sample), k.starts) << k.t << " " << k.sample.accX;
        Feed(*seg, k.sample);
        EXPECT_EQ(seg->state, k.starts ? lm::segmenter::kMotionStarted : lm::segmenter::kNothing);
        EXPECT_EQ(seg->activeMotion(), k.starts);
        EXPECT_EQ(seg->sampleNum, 0);  // the first sample after a reset
        RuRode::kitDelete(seg);
    }
    RuRode::kitDelete(c);
}

TEST_F(AlphaBetaSegmenter, QuietAfterTwentyInBandSamples) {
    lm::valueGaussianClassifier* c = Classifier(1);
    lm::alphaBetaSegmenter* seg = Prototype(c, 0.2f);
    Feed(*seg, kRest, 19);
    EXPECT_EQ(seg->quiescent->getVal(), FLT_MAX);  // neither quiet nor moving yet
    EXPECT_FALSE(seg->activeMotion());
    Feed(*seg, kRest);
    EXPECT_EQ(seg->quiescent->getVal(), 1.0f);
    EXPECT_EQ(seg->quiescenceCount->getVal(), 20.0f);
    Feed(*seg, kSwing);
    EXPECT_EQ(seg->quiescent->getVal(), 0.0f);
    EXPECT_EQ(seg->quiescenceCount->getVal(), 0.0f);
    EXPECT_EQ(seg->state, lm::segmenter::kMotionStarted);
    seg->reset();
    EXPECT_EQ(seg->sampleNum, -1);
    EXPECT_EQ(seg->quiescent->getVal(), 0.0f);  // a reset leaves the quiet state
    EXPECT_FALSE(seg->activeMotion());
    RuRode::kitDelete(seg);
    RuRode::kitDelete(c);
}

// Starts a motion, lets the one class be chosen, then completes it `samples` later with progress p.
struct EndCase {
    float progress;
    int endsAfter;  // samples after the completion
};

TEST_F(AlphaBetaSegmenter, TheWaitBeforeTheEndFollowsTheProgress) {
    lm::valueGaussianClassifier* c = Classifier(1);
    for (const EndCase& k : std::vector<EndCase>{{0.75f, 10}, {1.0f, 0}, {1.5f, 0}, {0.5f, 20}}) {
        lm::alphaBetaSegmenter* seg = Prototype(c, 0.2f);
        Feed(*seg, kRest, 5);
        Feed(*seg, kSwing);
        ASSERT_EQ(seg->state, lm::segmenter::kMotionStarted);
        const int32_t start = seg->sampleNum;
        Scores(*seg, {0.95f}, 0.0f, std::min(k.progress, 0.9f));
        for (int i = 1; i < 40; ++i) {
            Feed(*seg, kSwing);
            ASSERT_EQ(seg->state, lm::segmenter::kNothing) << i;
        }
        EXPECT_EQ(seg->stopPredictor->finalClass, 0);
        // The chosen class completes by giving up once its progress is set.
        Scores(*seg, {0.005f}, 0.0f, k.progress);
        if (k.progress > 0.98f) Scores(*seg, {0.95f}, 0.0f, k.progress);
        Feed(*seg, kSwing);
        EXPECT_EQ(seg->sampleNum - start, 40);
        EXPECT_EQ(seg->getFinalClassification(), 0);
        if (k.endsAfter == 0) {
            EXPECT_EQ(seg->state, lm::segmenter::kMotionStopped);
            EXPECT_FALSE(seg->activeMotion());
        } else {
            EXPECT_EQ(seg->delayEnd, k.endsAfter);
            EXPECT_FLOAT_EQ(seg->getMotionProgress(nullptr, 0), 40.0f / float(40 + k.endsAfter));
            for (int i = 1; i < k.endsAfter; ++i) {
                Feed(*seg, kSwing);
                ASSERT_EQ(seg->state, lm::segmenter::kNothing) << i;
            }
            Feed(*seg, kSwing);
            EXPECT_EQ(seg->state, lm::segmenter::kMotionStopped);
            EXPECT_EQ(seg->delayEnd, -1);
            EXPECT_EQ(seg->sampleNum - start, 40 + k.endsAfter);
        }
        // Still moving: the next sample starts the next motion.
        Feed(*seg, kSwing);
        EXPECT_EQ(seg->state, lm::segmenter::kMotionStarted);
        EXPECT_EQ(seg->getFinalClassification(), lmUndeterminedClass);
        RuRode::kitDelete(seg);
    }
    RuRode::kitDelete(c);
}

TEST_F(AlphaBetaSegmenter, AnAbortHandsBackTheSamplesSinceTheQuietPeriod) {
    lm::valueGaussianClassifier* c = Classifier(2);
    lm::alphaBetaSegmenter* seg = Prototype(c, 0.2f);
    seg->setParams({{0.2f, 1000.0f, FLT_MAX}, {0.2f, 1000.0f, FLT_MAX}});
    Feed(*seg, kSwing);
    ASSERT_EQ(seg->state, lm::segmenter::kMotionStarted);
    Scores(*seg, {0.5f, 0.4f}, 0.5f, 0.0f);
    Feed(*seg, kRest, 20);  // quiet within the motion
    EXPECT_EQ(seg->rewindCount, 0);
    const lmAccState moves[] = {{2.0f, 0.0f, 0.0f}, {2.1f, 0.0f, 0.0f}, {2.2f, 0.0f, 0.0f}};
    for (const lmAccState& s : moves) Feed(*seg, s);
    EXPECT_EQ(seg->rewindCount, 3);
    Scores(*seg, {0.001f, 0.001f}, 0.5f, 0.0f);
    const lmAccState last{2.3f, 0.0f, 0.0f};
    Feed(*seg, last);
    EXPECT_EQ(seg->state, lm::segmenter::kMotionAborted);
    EXPECT_FALSE(seg->activeMotion());
    const int32_t before = seg->sampleNum;
    RuRode::consoleList<lmAccState> again{kRest};
    EXPECT_TRUE(seg->restoreFromRewindPoint(again));
    EXPECT_EQ(seg->sampleNum, before - 4);
    ASSERT_EQ(again.size(), 5u);
    EXPECT_EQ(again[1].accX, 2.0f);
    EXPECT_EQ(again[4].accX, 2.3f);
    EXPECT_FALSE(seg->restoreFromRewindPoint(again));
    RuRode::kitDelete(seg);
    RuRode::kitDelete(c);
}

TEST_F(AlphaBetaSegmenter, TheRewindBufferDropsItsPointPastAHundredSamples) {
    lm::valueGaussianClassifier* c = Classifier(1);
    lm::alphaBetaSegmenter* seg = Prototype(c, 0.2f);
    seg->setParams({{2.0f, 1000.0f, FLT_MAX}});
    Feed(*seg, kSwing);
    Scores(*seg, {0.5f}, 0.9f, 0.0f);
    Feed(*seg, kRest, 20);
    Feed(*seg, kSwing, 100);
    EXPECT_EQ(seg->rewindCount, 100);
    Feed(*seg, kSwing);
    EXPECT_EQ(seg->rewindCount, 0);
    RuRode::consoleList<lmAccState> again;
    EXPECT_FALSE(seg->restoreFromRewindPoint(again));
    RuRode::kitDelete(seg);
    RuRode::kitDelete(c);
}

TEST_F(AlphaBetaSegmenter, ACopyHasItsOwnGraphAndTheParameters) {
    lm::valueGaussianClassifier* c = Classifier(2);
    lm::alphaBetaSegmenter* proto = Prototype(c, 0.35f);
    proto->setParams({{0.3f, 5.0f, 40.0f}, {0.4f, 6.0f, 50.0f}});
    auto* copy = static_cast<lm::alphaBetaSegmenter*>(proto->makeCopy());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->stopPredictor, proto->stopPredictor);
    EXPECT_EQ(copy->startMag->getVal(), 0.35f);
    EXPECT_EQ(copy->upperMagSq, proto->upperMagSq);
    ASSERT_EQ(copy->alphaBetas->items.size(), 2u);
    EXPECT_EQ(copy->alphaBetas->items[1]->alpha, 0.4f);
    EXPECT_EQ(copy->alphaBetas->items[1]->beta, 6.0f);
    EXPECT_EQ(copy->alphaBetas->items[1]->countThreshold, 50.0f);
    EXPECT_EQ(copy->allFeatures.items.size(), proto->allFeatures.items.size());
    EXPECT_TRUE(copy->validate(*c));
    // A fresh copy starts nothing while the controller rests.
    Feed(*copy, kRest, 5);
    EXPECT_EQ(copy->state, lm::segmenter::kNothing);
    RuRode::kitDelete(copy);

    lm::valueGaussianClassifier* none = Classifier(0);
    proto->declareClassifier(none);
    EXPECT_EQ(proto->makeCopy(), nullptr);
    proto->declareClassifier(nullptr);
    EXPECT_EQ(proto->makeCopy(), nullptr);
    RuRode::kitDelete(proto);
    RuRode::kitDelete(none);
    RuRode::kitDelete(c);
}

TEST_F(AlphaBetaSegmenter, TheStoredFormRoundTripsWithItsSharing) {
    lm::valueGaussianClassifier* c = Classifier(2);
    lm::alphaBetaSegmenter* seg = Prototype(c, 0.25f);
    seg->setParams({{0.3f, 5.0f, 40.0f}, {0.4f, 6.0f, 50.0f}});
    c->baseSeg = seg;
    ASSERT_TRUE(c->validate());
    std::vector<uint8_t> file = WriteLmc(c);
    ASSERT_FALSE(file.empty());
    RuRode::kitDelete(c);

    std::string messages;
    RuRode::persistent* root = ReadLmc(file, &messages);
    ASSERT_NE(root, nullptr) << messages;
    auto* loaded = static_cast<lm::valueGaussianClassifier*>(root);
    EXPECT_TRUE(loaded->validate());
    auto* back = static_cast<lm::alphaBetaSegmenter*>(loaded->baseSeg);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->getTypeName(), "alphaBetaSegmenter");
    EXPECT_EQ(back->relConf->classScores, back->classScores);
    EXPECT_EQ(back->stopPredictor->alphaBetas, back->alphaBetas);
    EXPECT_EQ(back->maxClassIndex->valList.items[1], back->classScores->items[1]);
    EXPECT_EQ(back->alphaBetas->items[0]->invScoreInt, back->invScoreInts.items[0]);
    EXPECT_EQ(back->upperMagSq, 1.5625f);
    EXPECT_EQ(WriteLmc(loaded), file);
    auto* copy = static_cast<lm::alphaBetaSegmenter*>(back->makeCopy());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->alphaBetas->items[0]->alpha, 0.3f);
    Feed(*copy, kSwing);
    EXPECT_EQ(copy->state, lm::segmenter::kMotionStarted);
    RuRode::kitDelete(copy);
    RuRode::kitDelete(loaded);
}

TEST_F(AlphaBetaSegmenter, ValidateRefusesAGraphItCannotRun) {
    struct Case {
        const char* what;
        std::function<void(lm::alphaBetaSegmenter&, lm::valueGaussianClassifier& other)> damage;
    };
    const std::vector<Case> cases = {
        {"intact", [](lm::alphaBetaSegmenter&, lm::valueGaussianClassifier&) {}},
        {"another classifier", [](lm::alphaBetaSegmenter& s, lm::valueGaussianClassifier& o) { s.mc = &o; }},
        {"no classifier", [](lm::alphaBetaSegmenter& s, lm::valueGaussianClassifier&) { s.mc = nullptr; }},
        {"negative t", [](lm::alphaBetaSegmenter& s, lm::valueGaussianClassifier&) { s.startMag->setVal(-0.1f); }},
        {"infinite t", [](lm::alphaBetaSegmenter& s, lm::valueGaussianClassifier&) { s.startMag->setVal(INFINITY); }},
        {"NaN alpha", [](lm::alphaBetaSegmenter& s, lm::valueGaussianClassifier&) {
             s.alphaBetas->items[1]->alpha = NAN;
         }},
        {"infinite beta", [](lm::alphaBetaSegmenter& s, lm::valueGaussianClassifier&) {
             s.alphaBetas->items[0]->beta = INFINITY;
         }},
        {"unset count threshold", [](lm::alphaBetaSegmenter& s, lm::valueGaussianClassifier&) {
             s.alphaBetas->items[0]->countThreshold = INFINITY;
         }},
        {"short alpha-beta list", [](lm::alphaBetaSegmenter& s, lm::valueGaussianClassifier&) {
             s.alphaBetas->items.pop_back();
         }},
        {"null alpha-beta", [](lm::alphaBetaSegmenter& s, lm::valueGaussianClassifier&) {
             s.alphaBetas->items[1] = nullptr;
         }},
        {"null input", [](lm::alphaBetaSegmenter& s, lm::valueGaussianClassifier&) {
             s.alphaBetas->items[0]->classScore = nullptr;
         }},
        {"missing member", [](lm::alphaBetaSegmenter& s, lm::valueGaussianClassifier&) { s.mip = nullptr; }},
        {"node where a leaf is set", [](lm::alphaBetaSegmenter& s, lm::valueGaussianClassifier&) {
             s.undeterminedScore = s.invScoreInts.items[0];
         }},
        {"node as a score", [](lm::alphaBetaSegmenter& s, lm::valueGaussianClassifier&) {
             s.classScores->items[0] = s.invScoreInts.items[1];
         }},
        {"plain node", [](lm::alphaBetaSegmenter& s, lm::valueGaussianClassifier&) {
             s.declareFeature(RuRode::kitNew<lm::lmNodeFeature>(), "x");
         }},
        {"progress outside the graph", [](lm::alphaBetaSegmenter& s, lm::valueGaussianClassifier&) {
             static lm::lmLeafFeature stray;
             s.moveProgress.items[1] = &stray;
         }},
        {"cycle", [](lm::alphaBetaSegmenter& s, lm::valueGaussianClassifier&) {
             s.maxClassIndex->valList.items[0] = s.relConf;
         }},
    };
    lm::valueGaussianClassifier* c = Classifier(2);
    lm::valueGaussianClassifier* other = Classifier(2);
    for (const Case& k : cases) {
        lm::alphaBetaSegmenter* seg = Prototype(c, 0.2f);
        seg->setParams({{0.2f, 4.0f, 100.0f}, {0.2f, 4.0f, 100.0f}});
        const bool intact = std::string(k.what) == "intact";
        k.damage(*seg, *other);
        EXPECT_EQ(seg->validate(*c), intact) << k.what;
        RuRode::kitDelete(seg);
    }
    // Without a per-class count threshold (the largest float) a graph is still valid.
    lm::alphaBetaSegmenter* seg = Prototype(c, 0.2f);
    EXPECT_TRUE(seg->validate(*c));
    RuRode::kitDelete(seg);
    RuRode::kitDelete(other);
    RuRode::kitDelete(c);
}

}  // namespace

namespace {

// What a tracker reports of one stream.
struct Event {
    int32_t sample;  // raw sample index
    int32_t code;
    int16_t finalClass;
};

// Raw samples to a copy of the prototype, processed samples from an error engine to the
// classifier, acting on the codes as the tracker does.
std::vector<Event> Track(const lm::gaussianXMotionClassifier& c, const std::vector<lmAccState>& raw) {
    std::vector<Event> events;
    auto* seg = static_cast<lm::alphaBetaSegmenter*>(c.baseSeg->makeCopy());
    lm::acc tracker;
    seg->declareAcc(&tracker);
    seg->reset();
    lm::errorEngine engine;
    lm::motionClassificationState* state = c.allocateState();
    bool classifying = false;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (classifying) {
            if (engine.write(raw[i], false)) c.processElement(state, lm::motionElement(engine.average), false);
            tracker.mergedSinceLastSample = engine.runLength;
        }
        seg->update(&raw[i], state);
        const int32_t code = seg->state;
        if (code == lm::segmenter::kMotionStarted) {
            classifying = true;
            state->reset();
            engine.reset();
            tracker.mergedSinceLastSample = 0;
        } else if (code == lm::segmenter::kMotionStopped || code == lm::segmenter::kMotionAborted) {
            classifying = false;
        }
        if (code != lm::segmenter::kNothing) events.push_back({int32_t(i), code, seg->getFinalClassification()});
        seg->state = lm::segmenter::kNothing;
    }
    c.freeState(state);
    RuRode::kitDelete(seg);
    return events;
}

TEST_F(AlphaBetaSegmenter, ATrackerFindsTheStartEndAndClassOfMotions) {
    auto* c = RuRode::kitNew<lm::valueGaussianClassifier>();
    c->labelNames->names.items.emplace_back("x");
    c->labelNames->names.items.emplace_back("y");
    // A swing of 60 raw samples on one axis, and its trained arrays: what the error engine
    // makes of it.
    auto swing = [](int axis) {
        std::vector<lmAccState> raw;
        for (int i = 0; i < 60; ++i) {
            const float a = 3.0f * std::sin(float(i) * 3.14159f / 59.0f);
            raw.push_back(axis == 0 ? lmAccState{a, 0.0f, 1.0f} : lmAccState{0.0f, a, 1.0f});
        }
        return raw;
    };
    for (int axis = 0; axis < 2; ++axis) {
        lm::errorEngine engine;
        std::vector<lmAccState> processed;
        for (const lmAccState& s : swing(axis))
            if (engine.write(s, false)) processed.push_back(engine.average);
        lm::motion* m = kittest::MotionOf(processed, int16_t(axis));
        c->addArray(*m, int16_t(axis), 1.0f, 1.0f, -1, -1);
        RuRode::kitDelete(m);
    }
    lm::alphaBetaSegmenter* proto = Prototype(c, 0.2f);
    proto->setParams({{0.2f, 40.0f, 100.0f}, {0.2f, 40.0f, 100.0f}});
    c->baseSeg = proto;
    ASSERT_TRUE(c->validate());

    // At 200 samples a second: rest, a swing on x, rest, a swing on y, rest.
    std::vector<lmAccState> raw(60, kRest);
    for (int axis = 0; axis < 2; ++axis) {
        const std::vector<lmAccState> one = swing(axis);
        raw.insert(raw.end(), one.begin(), one.end());
        raw.insert(raw.end(), 80, kRest);
    }
    // The stream goes through its controller-script form, as a script file would carry it.
    platform::pad::ControllerScript script;
    std::string error;
    ASSERT_TRUE(platform::pad::ParseControllerScript(corvalo::tools::lmc::AccScript(raw), &script, &error)) << error;
    ASSERT_EQ(script.events.size(), 2u);
    const std::vector<float>& numbers = script.events[1].numbers;
    ASSERT_EQ(numbers.size(), raw.size() * 3);
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = {numbers[3 * i], numbers[3 * i + 1], numbers[3 * i + 2]};

    // Each swing starts where it leaves the band and ends as its class when the predictor is
    // sure; the still unquiet controller then starts a motion that is given up at rest.
    const std::vector<Event> expected = {{65, 0, -1}, {120, 1, 0},  {121, 0, -1}, {196, 2, 0},
                                         {205, 0, -1}, {260, 1, 1}, {261, 0, -1}, {336, 2, 0}};
    const std::vector<Event> got = Track(*c, raw);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].sample, expected[i].sample) << i;
        EXPECT_EQ(got[i].code, expected[i].code) << i;
        if (got[i].code == lm::segmenter::kMotionStopped) { EXPECT_EQ(got[i].finalClass, expected[i].finalClass) << i; }
    }
    RuRode::kitDelete(c);
}

}  // namespace
