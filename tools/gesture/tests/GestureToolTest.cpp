#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "code/input/GestureRecognizer.h"
#include "motionkit/lmInterface.h"
#include "motionkit/motionClassifier.h"
#include "tools/cli/HostFiles.h"
#include "tools/gesture/GestureTool.h"
#include "tools/lmc/LmcTool.h"

namespace {

using namespace corvalo::tools::gesture;

std::vector<Shape> Shapes() {
    std::string text, error;
    std::vector<Shape> shapes;
    EXPECT_TRUE(corvalo::tools::ReadHostFile(CORVALO_SHAPES, text));
    EXPECT_TRUE(ParseShapes(text, shapes, error)) << error;
    return shapes;
}

TEST(GestureShapes, TheThirtyClassesInIdOrder) {
    const std::vector<Shape> shapes = Shapes();
    ASSERT_EQ(shapes.size(), size_t(Buttonless_NumClasses));
    for (size_t i = 0; i < shapes.size(); ++i) EXPECT_EQ(shapes[i].name, Vyk::Input::kButtonlessNames[i]);
    ASSERT_EQ(shapes[15].phases.size(), 3u);  // OllieFlipLeft180Right: pop up, roll left, one lobe right
    EXPECT_EQ(shapes[15].phases[0].kind, Phase::kPitch);
    EXPECT_EQ(shapes[15].phases[0].sign, 1);
    EXPECT_EQ(shapes[15].phases[1].kind, Phase::kRoll);
    EXPECT_EQ(shapes[15].phases[1].sign, -1);
    EXPECT_EQ(shapes[15].phases[2].kind, Phase::kYaw);
    EXPECT_EQ(shapes[15].phases[2].sign, 1);
    EXPECT_EQ(shapes[15].phases[2].lobes, 1);
}

TEST(GestureShapes, BadLinesAreRefusedWithTheirNumber) {
    for (const char* text : {"A roll\n", "A\n", "A yaw left 3\n", "\nA spin left\n", "# only a comment\n"}) {
        std::vector<Shape> shapes;
        std::string error;
        EXPECT_FALSE(ParseShapes(text, shapes, error)) << text;
        EXPECT_FALSE(error.empty());
    }
}

TEST(GestureSynth, SameSeedSameBytesAndLabelsCoverEachClass) {
    const std::vector<Shape> shapes = Shapes();
    const Spreads s;
    const Corpus a = Synthesize(shapes, 7, 2, s), b = Synthesize(shapes, 7, 2, s), c = Synthesize(shapes, 8, 2, s);
    EXPECT_EQ(ScriptText(a), ScriptText(b));
    EXPECT_EQ(LabelText(a), LabelText(b));
    EXPECT_NE(ScriptText(a), ScriptText(c));
    ASSERT_EQ(a.labels.size(), 60u);
    std::vector<int> count(30, 0);
    uint32_t previous = 0;
    for (const Label& l : a.labels) {
        ++count[size_t(l.classId)];
        EXPECT_GE(l.first, previous + 100) << "at least 0.5 s of rest before each gesture";
        previous = l.last;
    }
    for (int n : count) EXPECT_EQ(n, 2);
    for (const lmAccState& v : a.samples) {
        EXPECT_LE(std::fabs(v.accX), kClampG);
        EXPECT_LE(std::fabs(v.accY), kClampG);
        EXPECT_LE(std::fabs(v.accZ), kClampG);
    }
}

TEST(GestureSynth, ScriptsAndLabelsReadBack) {
    const Corpus a = Synthesize(Shapes(), 3, 1, Spreads{});
    Corpus back;
    ASSERT_TRUE(ParseScript(ScriptText(a), back.samples));
    ASSERT_TRUE(ParseLabels(LabelText(a), back.labels));
    ASSERT_EQ(back.samples.size(), a.samples.size());
    EXPECT_NEAR(back.samples[200].accY, a.samples[200].accY, 1e-6f);
    ASSERT_EQ(back.labels.size(), a.labels.size());
    EXPECT_EQ(back.labels[4].first, a.labels[4].first);
    std::vector<Label> labels;
    EXPECT_FALSE(ParseLabels("1 9 3\n", labels)) << "last before first";
}

TEST(GestureSynth, NegativeScriptsHoldNoGestureAndLeaveTheStartBandSometimes) {
    const Corpus n = SynthesizeNegative(5, 20.0f, Spreads{});
    EXPECT_EQ(n.samples.size(), 4000u);
    EXPECT_TRUE(n.labels.empty());
    int loud = 0;
    for (const lmAccState& v : n.samples)
        if (std::fabs(std::sqrt(v.accX * v.accX + v.accY * v.accY + v.accZ * v.accZ) - 1.0f) > 0.2f) ++loud;
    EXPECT_GT(loud, 0);
}

}  // namespace

namespace {

using namespace corvalo::tools::gesture;

bool ReadCorpus(const std::string& stem, Corpus& c) {
    std::string script, labels;
    return corvalo::tools::ReadHostFile(stem + ".script", script) && ParseScript(script, c.samples) &&
           (!corvalo::tools::ReadHostFile(stem + ".labels", labels) || ParseLabels(labels, c.labels));
}

struct DemoValues {
    float maxTime = 0.0f, likelihood = 0.0f;
};

DemoValues ReadDemoValues() {
    std::string text;
    DemoValues v;
    EXPECT_TRUE(corvalo::tools::ReadHostFile(std::string(CORVALO_GESTURES) + "/Buttonless2.txt", text));
    EXPECT_EQ(std::sscanf(text.c_str(), "MaxGestureTime = %f\nLikelihoodThreshold = %f", &v.maxTime, &v.likelihood), 2);
    return v;
}

// The demo vault carries the values training chose for the demo file.
TEST(GestureDemo, VaultValuesAreTheTrainedOnes) {
    std::string trained, vault;
    ASSERT_TRUE(corvalo::tools::ReadHostFile(std::string(CORVALO_GESTURES) + "/Buttonless2.txt", trained));
    ASSERT_TRUE(corvalo::tools::ReadHostFile(std::string(CORVALO_DISC_SOURCE) + "/db/skater.txt", vault));
    const size_t at = vault.find("collection input_wii_gesture_recognizer default\n");
    ASSERT_NE(at, std::string::npos);
    std::istringstream lines(trained);
    std::string line;
    while (std::getline(lines, line)) EXPECT_NE(vault.find("  " + line + "\n", at), std::string::npos) << line;
}

TEST(GestureDemo, TheDemoFilePassesTheClassifierCheck) {
    const std::string path = std::string(CORVALO_DEMO_DISC) + "/data/Buttonless2.lmc";
    const char* argv[] = {"lmc", "check", path.c_str()};
    EXPECT_EQ(corvalo::tools::lmc::RunLmc(3, argv), 0);
}

// The demo file over the held-out corpus and its negatives through the recogniser's native path.
void EvaluateHeldOut(EvalResult& gestures, EvalResult& negatives) {
    std::string lmc;
    ASSERT_TRUE(corvalo::tools::ReadHostFile(std::string(CORVALO_DEMO_DISC) + "/data/Buttonless2.lmc", lmc));
    Corpus held, negative;
    ASSERT_TRUE(ReadCorpus(std::string(CORVALO_GESTURES) + "/held", held));
    ASSERT_TRUE(ReadCorpus(std::string(CORVALO_GESTURES) + "/heldneg", negative));
    ASSERT_EQ(held.labels.size(), 600u);
    const DemoValues v = ReadDemoValues();
    const std::vector<uint8_t> file(lmc.begin(), lmc.end());
    std::string error;
    ASSERT_TRUE(Evaluate(file, {held}, v.maxTime, v.likelihood, gestures, error)) << error;
    ASSERT_TRUE(Evaluate(file, {negative}, v.maxTime, v.likelihood, negatives, error)) << error;
}

// Against the floors set for the demo file: first report right 95 %, wrong 2 %, final class right
// 95 %. The negatives must leave the start band often enough to count.
TEST(GestureDemo, HeldOutRates) {
    EvalResult e, n;
    EvaluateHeldOut(e, n);
    std::printf("%s", EvalText(e).c_str());
    std::printf("negatives: %d reports, %d motions started\n", n.extra, n.motions);
    EXPECT_EQ(e.gestures, 600);
    EXPECT_GE(e.firstRight, 570);
    EXPECT_LE(e.firstWrong, 12);
    EXPECT_GE(e.finalRight, 570);
    EXPECT_GE(n.motions, 20) << "the negatives do leave the start band";
}

// The fourth floor: no gesture from the two minutes of negatives. The demo file holds a class of
// shakes after the gestures, which the recogniser never reports; without it the kit took short
// shakes for one-lobe shove-its.
TEST(GestureDemo, HeldOutNegativesYieldNoGesture) {
    EvalResult e, n;
    EvaluateHeldOut(e, n);
    EXPECT_GE(n.motions, 20) << "the negatives do leave the start band";
    EXPECT_EQ(n.extra, 0) << "gestures from the negative scripts";
}

}  // namespace

namespace {

using namespace corvalo::tools::gesture;

void* HostAlloc(uint32_t bytes) { return std::malloc(bytes ? bytes : 1); }
void HostFree(void* block) { std::free(block); }

// Training on a small corpus, one of whose labels covers only rest (nothing leaves the band):
// that gesture is skipped, the result is a buttonless classifier, and training again gives the
// same bytes.
TEST(GestureTrain, SmallCorpusTrainsTheSameTwiceAndSkipsAGestureThatNeverLeavesTheBand) {
    const std::vector<Shape> shapes = Shapes();
    std::vector<Corpus> corpora;
    for (uint64_t seed : {11u, 12u}) corpora.push_back(Synthesize(shapes, seed, 1, Spreads{}));
    corpora[0].labels.push_back({3, 0, 50});  // the opening rest
    TrainResult a, b;
    std::string error;
    ASSERT_TRUE(Train(shapes, corpora, {}, a, error)) << error;
    ASSERT_TRUE(Train(shapes, corpora, {}, b, error)) << error;
    EXPECT_EQ(a.file, b.file);
    EXPECT_EQ(a.alpha.size(), shapes.size());
    lmOpenMemoryCallback(HostAlloc, HostFree);
    lmClassifier* c = lmUnserializeClassifier(reinterpret_cast<const char*>(a.file.data()), int32_t(a.file.size()));
    EXPECT_TRUE(lmIsButtonlessClassifier(c));
    lmDeleteClassifier(c);
    lmClose();
    EXPECT_NE(VaultValues(a).find("QuietSampleCount = 20\n"), std::string::npos);
}

// With a script of shakes the file holds one class more, named after the shakes, past the
// shapes' ids (where the recogniser reports nothing), with its own segmenter alpha; training
// stays deterministic.
TEST(GestureTrain, ShakeScriptsAddOneClassPastTheShapes) {
    const std::vector<Shape> shapes = Shapes();
    std::vector<Corpus> corpora;
    for (uint64_t seed : {11u, 12u}) corpora.push_back(Synthesize(shapes, seed, 1, Spreads{}));
    const std::vector<Corpus> shakes = {SynthesizeNegative(13, 60.0f, Spreads{})};
    TrainResult a, b;
    std::string error;
    ASSERT_TRUE(Train(shapes, corpora, shakes, a, error)) << error;
    ASSERT_TRUE(Train(shapes, corpora, shakes, b, error)) << error;
    EXPECT_EQ(a.file, b.file);
    EXPECT_EQ(a.alpha.size(), shapes.size() + 1);
    lmOpenMemoryCallback(HostAlloc, HostFree);
    lmClassifier* c = lmUnserializeClassifier(reinterpret_cast<const char*>(a.file.data()), int32_t(a.file.size()));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(lmIsButtonlessClassifier(c));
    EXPECT_EQ(c->classCount(), int32_t(shapes.size()) + 1);
    ASSERT_NE(c->labelNames->getName(int16_t(shapes.size())), nullptr);
    EXPECT_STREQ(c->labelNames->getName(int16_t(shapes.size())), kShakeClassName);
    lmDeleteClassifier(c);
    lmClose();
    // A shake script without a single stretch outside the start band gives the class nothing.
    Corpus still;
    still.samples.assign(2000, lmAccState{0.0f, 0.0f, 1.0f});
    EXPECT_FALSE(Train(shapes, corpora, {still}, a, error));
    EXPECT_NE(error.find(kShakeClassName), std::string::npos) << error;
}

}  // namespace

namespace {

using namespace corvalo::tools::gesture;

// Training picks medoids and thresholds from the kit's own scores, so those must tell motions
// apart: a near copy scores below a different motion, and a longer one is not free.
TEST(GestureScores, TheKitsScoreSeparatesMotions) {
    auto motion = [](float x, float z, size_t n) {
        std::vector<lmAccState> m;
        for (size_t i = 0; i < n; ++i) m.push_back({x * std::sin(float(i)), 0.0f, 1.0f + z * std::cos(float(i))});
        return m;
    };
    const std::vector<std::vector<lmAccState>> motions = {
        motion(2.0f, 0.0f, 6),  // 0
        motion(2.1f, 0.0f, 6),  // 1: a near copy of 0
        motion(0.0f, 2.0f, 6),  // 2: along another axis
        motion(2.0f, 0.0f, 12), // 3: 0 carried on for twice as long
    };
    std::vector<const std::vector<lmAccState>*> all;
    for (const auto& m : motions) all.push_back(&m);
    const ScoreTable scores(all);
    struct Case {
        size_t tmpl, nearer, further;
    };
    for (const Case& c : {Case{0, 1, 2}, Case{0, 1, 3}, Case{2, 0, 3}, Case{1, 0, 2}}) {
        EXPECT_GT(scores(c.tmpl, c.nearer), 0.0f) << c.tmpl << " against " << c.nearer;
        EXPECT_LT(scores(c.tmpl, c.nearer), scores(c.tmpl, c.further)) << c.tmpl << ": " << c.nearer << " vs " << c.further;
    }
}

}  // namespace
