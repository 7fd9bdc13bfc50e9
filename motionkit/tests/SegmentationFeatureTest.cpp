// The segmentation nodes, the alpha-beta completion test and the stop predictor: values, the
// order and number of input reads, resets and the verbose report.

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "motionkit/alphaBeta.h"
#include "motionkit/consoleExceptionUtil.h"
#include "motionkit/segmentationFeatures.h"
#include "motionkit/tests/KitTestSupport.h"

namespace {

// A leaf that counts how often it is read.
class watchedLeaf : public RuRode::persistable<watchedLeaf, lm::lmLeafFeature> {
public:
    static const char* getTypeNameStatic() { return "testWatchedLeaf"; }
    float getVal() override {
        ++reads;
        return lm::lmLeafFeature::getVal();
    }
    int reads = 0;
};

class SegmentationFeature : public kittest::KitTest {
protected:
    void SetUp() override {
        kittest::KitTest::SetUp();
        saved = lm::lmFeature::counter;
        lm::lmFeature::counter = 0;
    }
    void TearDown() override {
        lm::lmFeature::counter = saved;
        RuRode::ikPrintF = savedPrint;
        kittest::KitTest::TearDown();
    }
    static void next() { ++lm::lmFeature::counter; }
    int32_t saved = 0;
    RuRode::printFunction savedPrint = RuRode::ikPrintF;
};

TEST_F(SegmentationFeature, ForceMagnitudeIsTheDistanceFromRest) {
    struct Case {
        float x, y, z, expected;
    };
    for (const Case& c : std::vector<Case>{{0, 0, 1, 0}, {0, 0, 0, 1}, {2, 0, 0, 1}, {0, 3, 4, 4}}) {
        watchedLeaf x, y, z;
        x.setVal(c.x);
        y.setVal(c.y);
        z.setVal(c.z);
        lm::forceMagnitude force(&x, &y, &z);
        EXPECT_FLOAT_EQ(force.getVal(), c.expected) << c.x << " " << c.y << " " << c.z;
        EXPECT_EQ(x.reads + y.reads + z.reads, 6);
    }
}

TEST_F(SegmentationFeature, GreaterThanIsStrict) {
    struct Case {
        float x, y, expected;
    };
    for (const Case& c : std::vector<Case>{{1, 1, 0}, {2, 1, 1}, {1, 2, 0}}) {
        lm::lmLeafFeature x, y;
        x.setVal(c.x);
        y.setVal(c.y);
        lm::greaterThan gt(&x, &y);
        EXPECT_EQ(gt.getVal(), c.expected);
    }
}

TEST_F(SegmentationFeature, MaxIndexKeepsTheFirstOfEqualBests) {
    struct Case {
        std::vector<float> values;
        float expected;
    };
    for (const Case& c : std::vector<Case>{{{0.2f, 0.7f, 0.7f}, 1}, {{0.4f}, 0}, {{}, 0}, {{-1.0f, -3.0f, 5.0f}, 2}}) {
        std::vector<lm::lmLeafFeature> leaves(c.values.size());
        RuRode::consoleList<lm::lmFeature*> list;
        for (size_t i = 0; i < c.values.size(); ++i) {
            leaves[i].setVal(c.values[i]);
            list.push_back(&leaves[i]);
        }
        lm::maxIndex<lm::lmFeature> best(list);
        EXPECT_EQ(best.getVal(), c.expected);
    }
}

TEST_F(SegmentationFeature, TheIntegralSumsOnceASampleAndRestartsAfterReset) {
    lm::lmLeafFeature score;
    lm::invScoreIntegral integral(&score);
    std::vector<float> got;
    for (float s : {0.25f, 0.5f, 1.0f}) {
        next();
        score.setVal(s);
        got.push_back(integral.getVal());
        EXPECT_EQ(integral.getVal(), got.back());  // read twice, summed once
    }
    EXPECT_EQ(got, (std::vector<float>{0.75f, 1.25f, 1.25f}));
    integral.reset();
    EXPECT_EQ(integral.getVal(), 0.0f);  // a reset node is dirty even on the same counter
    next();
    score.setVal(0.5f);
    integral.reset();
    EXPECT_EQ(integral.getVal(), 0.5f);
}

TEST_F(SegmentationFeature, RelativeConfidenceIsTheBestShareOfTheRest) {
    struct Case {
        float best, undetermined, expected;
        int undeterminedReads;
    };
    for (const Case& c : std::vector<Case>{{0.6f, 0.25f, 0.8f, 1}, {0.0f, 0.25f, 0.0f, 0}, {0.0f, 2.0f, 0.0f, 0},
                                           {0.5f, 1.0f, 0.0f, 1}, {0.5f, 1.5f, 0.0f, 1}}) {
        next();
        lm::lmLeafFeature other, top;
        other.setVal(-1.0f);
        top.setVal(c.best);
        watchedLeaf undetermined;
        undetermined.setVal(c.undetermined);
        auto* scores = RuRode::kitNew<lm::featureList>();
        scores->items = {&other, &top};
        lm::maxIndex<lm::lmFeature> best(scores->items);
        lm::relativeConfidence conf(&best, scores, &undetermined);
        EXPECT_FLOAT_EQ(conf.getVal(), c.expected) << c.best << " " << c.undetermined;
        EXPECT_EQ(undetermined.reads, c.undeterminedReads);
    }
}

TEST_F(SegmentationFeature, QuiescenceNeedsAQuietWindow) {
    lm::lmLeafFeature sample, var;
    lm::quiescence quiet;
    quiet.sampleNum = &sample;
    quiet.var = &var;
    quiet.window = 3;
    quiet.threshold = 0.5f;
    std::vector<float> got;
    for (int s = 10; s < 20; ++s) {
        next();
        sample.setVal(float(s));
        var.setVal(s == 14 ? 0.5f : 0.1f);
        got.push_back(quiet.getVal());
    }
    // Quiet after three reads; active at 14, quiet again from 17.
    EXPECT_EQ(got, (std::vector<float>{0, 0, 1, 1, 0, 0, 0, 1, 1, 1}));
    quiet.reset();
    next();
    EXPECT_EQ(quiet.getVal(), 0.0f);
}

// One class's inputs for an alpha-beta node.
struct AlphaBetaInputs {
    AlphaBetaInputs() : integral(&score) {
        progress.setVal(0.0f);
        undetermined.setVal(0.0f);
        score.setVal(0.5f);
        count.setVal(0.0f);
        integral.reset();
    }
    lm::alphaBeta node(float alpha = 0.2f, float beta = 4.0f) {
        lm::alphaBeta n(alpha, beta, &progress, &undetermined, &score, &integral, &count);
        n.reset();
        return n;
    }
    watchedLeaf progress, undetermined, score, count;
    lm::invScoreIntegral integral;
};

TEST_F(SegmentationFeature, AlphaBetaCompletion) {
    struct Case {
        float progress, undetermined;
        bool completes;
        int undeterminedReads;
    };
    for (const Case& c : std::vector<Case>{{0.25f, 0.5f, true, 1}, {0.25f, 0.8f, false, 1}, {-0.1f, 0.0f, false, 0},
                                           {0.2f, 0.0f, true, 1}, {0.19f, 0.0f, false, 1}}) {
        next();
        AlphaBetaInputs in;
        in.progress.setVal(c.progress);
        in.undetermined.setVal(c.undetermined);
        lm::alphaBeta ab = in.node();
        EXPECT_EQ(ab.getVal(), c.completes ? 1.0f : 0.0f) << c.progress << " " << c.undetermined;
        EXPECT_EQ(ab.motionCompleted(), c.completes);
        EXPECT_FALSE(ab.motionAborted());
        EXPECT_EQ(in.undetermined.reads, c.undeterminedReads);
    }
}

TEST_F(SegmentationFeature, AlphaBetaGivesUp) {
    struct Case {
        float score, count, threshold;
        bool aborts;
        int countReads;
    };
    for (const Case& c : std::vector<Case>{{0.009f, 0, FLT_MAX, true, 0}, {0.01f, 0, FLT_MAX, false, 1},
                                           {0.5f, 5, 4, true, 1}, {0.5f, 4, 4, false, 1}}) {
        next();
        AlphaBetaInputs in;
        in.score.setVal(c.score);
        in.count.setVal(c.count);
        lm::alphaBeta ab = in.node();
        ab.setCountThreshold(c.threshold);
        EXPECT_EQ(ab.getVal(), c.aborts ? 1.0f : 0.0f) << c.score << " " << c.count;
        EXPECT_EQ(ab.motionAborted(), c.aborts);
        EXPECT_EQ(in.count.reads, c.countReads);
    }
}

TEST_F(SegmentationFeature, BetaIsReachedOnTheNinthEvaluationAndSticks) {
    AlphaBetaInputs in;
    lm::alphaBeta ab = in.node();
    int reachedAt = 0;
    for (int i = 1; i <= 12 && !reachedAt; ++i) {
        next();
        if (ab.getVal() == 1.0f) reachedAt = i;
    }
    EXPECT_EQ(reachedAt, 9);
    EXPECT_TRUE(ab.betaReached);
    const int reads = in.score.reads;
    next();
    in.score.setVal(1.0f);
    EXPECT_EQ(ab.getVal(), 1.0f);
    EXPECT_EQ(in.score.reads, reads);  // frozen: nothing read
    ab.reset();
    in.integral.reset();
    next();
    EXPECT_EQ(ab.getVal(), 0.0f);
    EXPECT_FALSE(ab.betaReached);
}

// Two classes with their alpha-beta nodes and a stop predictor over them.
struct PredictorGraph {
    PredictorGraph() {
        for (int i = 0; i < 2; ++i) {
            in[i].score.setVal(0.5f);
            scoreList.push_back(&in[i].score);
        }
        best = lm::maxIndex<lm::lmFeature>(scoreList);
        auto* list = RuRode::kitNew<lm::alphaBetaList>();
        for (int i = 0; i < 2; ++i) {
            nodes[i] = in[i].node();
            list->items.push_back(&nodes[i]);
        }
        sample.setVal(0.0f);
        conf.setVal(0.0f);
        predictor = RuRode::kitNew<lm::alphaBetaStopPredictor>(&sample, &best, list, &conf);
    }
    ~PredictorGraph() { RuRode::kitDelete(predictor); }
    AlphaBetaInputs in[2];
    lm::alphaBeta nodes[2];
    RuRode::consoleList<lm::lmFeature*> scoreList;
    lm::maxIndex<lm::lmFeature> best;
    lm::lmLeafFeature sample, conf;
    lm::alphaBetaStopPredictor* predictor = nullptr;
};

std::string gPrinted;
int capture(const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    gPrinted += buffer;
    return 0;
}

TEST_F(SegmentationFeature, ThePredictorChoosesThenCompletes) {
    for (bool verbose : {false, true}) {
        gPrinted.clear();
        RuRode::ikPrintF = capture;
        PredictorGraph g;
        g.predictor->setVerbose(verbose);
        g.in[1].score.setVal(0.6f);
        g.in[1].progress.setVal(0.5f);
        g.conf.setVal(0.95f);
        next();
        EXPECT_EQ(g.predictor->getVal(), 0.0f);  // chosen, not yet complete
        EXPECT_EQ(g.predictor->finalClass, 1);
        next();
        g.sample.setVal(1.0f);
        g.in[1].progress.setVal(0.99f);
        EXPECT_EQ(g.predictor->getVal(), 1.0f);
        EXPECT_FALSE(g.predictor->motionAborted());
        EXPECT_FLOAT_EQ(g.predictor->getMotionProgress(), 0.99f);
        RuRode::ikPrintF = savedPrint;
        if (verbose)
            EXPECT_EQ(gPrinted, "\tEarly guess is class 1 at sample 0\n\tChose final move 1\nCompleted (max class = 1)\n");
        else
            EXPECT_EQ(gPrinted, "");
    }
}

TEST_F(SegmentationFeature, ThePredictorAbortsOnlyWhenEveryClassGivesUp) {
    PredictorGraph g;
    g.in[0].score.setVal(0.005f);
    next();
    EXPECT_EQ(g.predictor->getVal(), 0.0f);
    next();
    g.in[1].score.setVal(0.005f);
    EXPECT_EQ(g.predictor->getVal(), 1.0f);
    EXPECT_TRUE(g.predictor->motionAborted());
    g.predictor->reset();
    EXPECT_FALSE(g.predictor->motionAborted());
    EXPECT_EQ(g.predictor->startSample, -1);
}

TEST_F(SegmentationFeature, TheEarlyGuessComesAfterFiftySamples) {
    PredictorGraph g;
    for (int s = 0; s < 50; ++s) {
        next();
        g.sample.setVal(float(s));
        g.predictor->getVal();
        EXPECT_EQ(g.predictor->earlyGuess, -1) << s;
    }
    next();
    g.sample.setVal(50.0f);
    g.predictor->getVal();
    EXPECT_EQ(g.predictor->earlyGuess, 0);
}

}  // namespace
