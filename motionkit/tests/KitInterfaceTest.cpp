// The procedural interface and its registry: opening and closing, loading classifiers, the
// refusals, freeing at close, buttonless classification through lmUpdate, and the banner.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "motionkit/acc.h"
#include "motionkit/cleanupObject.h"
#include "motionkit/lmAnimTree.h"
#include "motionkit/lmInterface.h"
#include "motionkit/lmState.h"
#include "motionkit/motion.h"
#include "motionkit/persistent.h"
#include "motionkit/splash.h"
#include "motionkit/version.h"
#include "motionkit/tests/LmcSupport.h"
#include "motionkit/tests/TrackerSupport.h"
#include "platform/pad/ControllerScript.h"
#include "tools/lmc/AccStream.h"
#include "tools/lmc/KitFixtures.h"

namespace {

namespace lmc = corvalo::tools::lmc;
using kittest::Counters;

lmClassifier* Load(const std::vector<uint8_t>& file) {
    return lmUnserializeClassifier(reinterpret_cast<const char*>(file.data()), int32_t(file.size()));
}

void Feed(lmAcc* tracker, const std::vector<lmAccState>& samples) {
    for (const lmAccState& s : samples) lmUpdate(tracker, &s);
}

class KitInterface : public kittest::LmcTest {
protected:
    // Closes and opens the kit again over the counting functions; every block must be back.
    void Reopen() {
        lmClose();
        EXPECT_EQ(Counters().outstanding, 0);
        lmOpenMemoryCallback(&kittest::CountingAlloc, &kittest::CountingFree);
    }
};

TEST_F(KitInterface, OpeningAgainRebuildsTheStatics) {
    ASSERT_NE(lm::scoresCache::singleton, nullptr);
    EXPECT_EQ(lm::scoresCache::singleton->bucketCount(), 0u);
    EXPECT_EQ(lm::scoresCache::singleton->maxLoadFactor, 2.0f);
    EXPECT_EQ(lm::scoresCache::singleton->growthFactor, 4.0f);
    EXPECT_EQ(RuRode::version::runtimeVersion, 45639u);
    EXPECT_NE(RuRode::typeManager::getTypeTraits("lmAnimTree"), nullptr);
    EXPECT_NE(RuRode::typeManager::getTypeTraits("alphaBetaSegmenter"), nullptr);
    lmAcc* tracker = lmNewAcc(0);
    ASSERT_NE(tracker, nullptr);
    EXPECT_NE(lm::acc::jointUpdateQueue, nullptr);
    lmClassifier* c = Load(lmc::ButtonlessClassifierFile());
    ASSERT_NE(c, nullptr);
    lmBeginClassify(tracker, c);

    lmClose();
    EXPECT_EQ(Counters().outstanding, 0) << "a classifying tracker and its classifier freed";
    EXPECT_EQ(lm::scoresCache::singleton, nullptr);
    EXPECT_EQ(lm::acc::jointUpdateQueue, nullptr);
    EXPECT_EQ(RuRode::__defaultHeap, nullptr);
    EXPECT_EQ(lmNewAcc(0), nullptr) << "closed";
    EXPECT_EQ(Load(lmc::PlainClassifierFile()), nullptr) << "closed";

    lmOpenMemoryCallback(&kittest::CountingAlloc, &kittest::CountingFree);
    EXPECT_NE(lm::scoresCache::singleton, nullptr);
    EXPECT_NE(RuRode::typeManager::getTypeTraits("lmAnimTree"), nullptr);
    tracker = lmNewAcc(0);
    EXPECT_NE(lm::acc::jointUpdateQueue, nullptr);
    c = Load(lmc::ButtonlessClassifierFile());
    ASSERT_NE(c, nullptr);
    lmBeginClassify(tracker, c);
    Feed(tracker, lmc::TwoSwingStream());
    EXPECT_GE(lmEndClassify(tracker), -1);
}

TEST_F(KitInterface, TheScoreCacheKeepsPairs) {
    lm::scoresCache& cache = *lm::scoresCache::singleton;
    for (int32_t i = 0; i < 40; ++i) cache.insert(i, -i, float(i) * 0.5f);
    cache.insert(3, -3, 7.0f);
    EXPECT_EQ(cache.size(), 40u);
    EXPECT_LE(float(cache.size()), 2.0f * float(cache.bucketCount()));
    ASSERT_NE(cache.find(3, -3), nullptr);
    EXPECT_EQ(*cache.find(3, -3), 7.0f);
    EXPECT_EQ(*cache.find(39, -39), 19.5f);
    EXPECT_EQ(cache.find(3, 3), nullptr);
}

TEST_F(KitInterface, BuffersThatHoldNoClassifierGiveNullAndKeepNothing) {
    const std::vector<uint8_t> plain = lmc::PlainClassifierFile();
    ASSERT_FALSE(plain.empty());
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t size;
        const char* message;
    };
    const std::vector<uint8_t> set = lmc::MotionSetFile();
    const Case cases[] = {
        {"7 bytes", std::vector<uint8_t>(plain.begin(), plain.begin() + 7), 7, nullptr},
        {"a negative size", plain, -5, nullptr},
        {"cut short", std::vector<uint8_t>(plain.begin(), plain.end() - 9), int32_t(plain.size()) - 9, nullptr},
        {"a motion set", set, int32_t(set.size()), "Buffer does not contain a lmClassifier.\n"},
    };
    for (const Case& k : cases) {
        const char* bytes = reinterpret_cast<const char*>(k.bytes.data());
        // A reader that gets as far as the graph makes the kit's lazy statics (type names,
        // the list of names warned about) once; they stay until close. A 7-byte buffer and a
        // negative size are refused before anything is made.
        if (k.size >= 8) lmUnserializeClassifier(bytes, k.size);
        sunk.clear();
        const int outstanding = Counters().outstanding;
        EXPECT_EQ(lmUnserializeClassifier(bytes, k.size), nullptr) << k.what;
        EXPECT_EQ(Counters().outstanding, outstanding) << k.what;
        if (k.message) {
            EXPECT_NE(sunk.find(k.message), std::string::npos) << k.what;
        }
    }
    EXPECT_EQ(lmUnserializeClassifier(nullptr, 100), nullptr);
}

TEST_F(KitInterface, ClassifierFilesLoadAndSayWhetherTheyAreButtonless) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        bool buttonless;
    };
    const Case cases[] = {{"buttonless", lmc::ButtonlessClassifierFile(), true},
                          {"plain", lmc::PlainClassifierFile(), false},
                          {"pair", lmc::PairClassifierFile(), false}};
    for (const Case& k : cases) {
        ASSERT_FALSE(k.file.empty()) << k.what;
        lmDeleteClassifier(Load(k.file));  // the lazy statics of these types, made once
        const int outstanding = Counters().outstanding;
        lmClassifier* c = Load(k.file);
        ASSERT_NE(c, nullptr) << k.what;
        EXPECT_EQ(lmIsButtonlessClassifier(c), k.buttonless) << k.what;
        lmSetDoIntermediateClassification(c, true);
        EXPECT_TRUE(c->getDoIntermediate()) << k.what;
        lmDeleteClassifier(c);
        EXPECT_EQ(Counters().outstanding, outstanding) << k.what;
        EXPECT_FALSE(lmIsButtonlessClassifier(c)) << "no longer held";
    }
}

TEST_F(KitInterface, ClassifiersThatDoNotHoldTogetherAreRefused) {
    // Stored thresholds of an array made negative: the file reads but does not validate.
    lmc::GaussianDesc d;
    d.classNames = {"a", "b"};
    lmc::ArrayDesc a;
    a.processed = {{0, 0, 1}, {1, 0, 1}};
    a.validScore = a.scaledValidScore = -1.0f;
    lmc::ArrayDesc b = a;
    b.classId = 1;
    b.validScore = b.scaledValidScore = 1.0f;
    d.arrays = {a, b};
    lmc::LmcBytes bytes;
    bytes.envelope().gaussianClassifier(d);
    // The first loads make the lazy statics of what they meet; then a refusal keeps nothing.
    EXPECT_EQ(Load(bytes.Finish()), nullptr);
    EXPECT_EQ(Load(bytes.Finish()), nullptr);
    const int outstanding = Counters().outstanding;
    EXPECT_EQ(Load(bytes.Finish()), nullptr);
    EXPECT_EQ(Counters().outstanding, outstanding);
}

TEST_F(KitInterface, QueriesOnATrackerThatDoesNotClassify) {
    lmAcc* tracker = lmNewAcc(0);
    int16_t last = 5;
    EXPECT_FALSE(lmActiveMotion(tracker, &last));
    EXPECT_EQ(last, -1);
    EXPECT_EQ(lmGetBestGuessSoFarClassification(tracker), -1);
    EXPECT_EQ(lmGetBestGuessSoFarClassificationLikelihoodForClass(tracker, 0), -1.0f);
    EXPECT_EQ(lmEndClassify(tracker), -1);
    // Handles the registry never gave out are left alone.
    lm::acc stranger;
    last = 5;
    EXPECT_FALSE(lmActiveMotion(&stranger, &last));
    EXPECT_EQ(last, -1);
    EXPECT_EQ(lmBeginRecording(&stranger), nullptr);
    lmDeleteAcc(&stranger);
    lmDeleteAcc(nullptr);
    lmUpdate(tracker, nullptr);
    lmDeleteAcc(tracker);
    EXPECT_EQ(lmGetBestGuessSoFarClassification(tracker), -1) << "deleted";
}

TEST_F(KitInterface, DeletingWhatIsInUseIsRefused) {
    lmAcc* tracker = lmNewAcc(3);
    lmClassifier* c = Load(lmc::PlainClassifierFile());
    ASSERT_NE(c, nullptr);
    lmMotion* m = lmBeginRecording(tracker);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->controllerType, 3);
    EXPECT_EQ(m->classLabel, -1);
    lmBeginClassify(tracker, c);
    const lmAccState s{0.0f, 0.0f, 1.0f};
    lmUpdate(tracker, &s);

    sunk.clear();
    lmDeleteAcc(tracker);
    EXPECT_EQ(sunk, "Skipping lmDeleteAcc -- lmAcc in use. Missing lmEndRecording call.");
    lmDeleteMotion(m);
    lmDeleteClassifier(c);
    EXPECT_EQ(sunk,
              "Skipping lmDeleteAcc -- lmAcc in use. Missing lmEndRecording call."
              "Skipping lmDeleteMotion -- motion in use. Missing lmEndRecording call."
              "Skipping lmDeleteClassifier -- classifier in use. Missing lmEndClassify call.");
    lmEndRecording(tracker);
    EXPECT_EQ(m->graw.size(), 1u) << "the motion is still there";
    sunk.clear();
    lmDeleteAcc(tracker);
    EXPECT_EQ(sunk, "Skipping lmDeleteAcc -- lmAcc in use. Missing lmEndClassify call.");
    lmEndClassify(tracker);
    const int outstanding = Counters().outstanding;
    lmDeleteMotion(m);
    lmDeleteClassifier(c);
    EXPECT_LT(Counters().outstanding, outstanding);
    sunk.clear();
    lmDeleteAcc(tracker);
    EXPECT_EQ(sunk, "");
    // A tracker whose motion was deleted records again.
    tracker = lmNewAcc(0);
    lmDeleteMotion(lmBeginRecording(tracker));
    lmEndRecording(tracker);
    lmDeleteMotion(lmBeginRecording(tracker));
    m = lmBeginRecording(tracker);
    lmUpdate(tracker, &s);
    lmEndRecording(tracker);
    EXPECT_EQ(m->graw.size(), 1u);
}

TEST_F(KitInterface, AClassifierOfTwoTrackersIsFreedAfterBothEnd) {
    lmAcc* a = lmNewAcc(0);
    lmAcc* b = lmNewAcc(0);
    lmClassifier* c = Load(lmc::PlainClassifierFile());
    lmBeginClassify(a, c);
    lmBeginClassify(b, c);
    Feed(a, lmc::Swing(0));
    Feed(b, lmc::Swing(1));
    EXPECT_EQ(lmEndClassify(a), 0);
    sunk.clear();
    lmDeleteClassifier(c);
    EXPECT_EQ(sunk, "Skipping lmDeleteClassifier -- classifier in use. Missing lmEndClassify call.");
    EXPECT_TRUE(lmIsButtonlessClassifier(c) == false);
    EXPECT_EQ(lmEndClassify(b), 1);
    const int outstanding = Counters().outstanding;
    lmDeleteClassifier(c);
    EXPECT_LT(Counters().outstanding, outstanding);
}

TEST_F(KitInterface, TheRegistryKeepsOrderAndFreesInItsTablesOrder) {
    auto* registry = RuRode::kitNew<lm::lmState>();
    EXPECT_FALSE(registry->isInMemoryCallbackMode());
    lm::acc* first = registry->newAcc(0);
    lm::acc* middle = registry->newAcc(1);
    lm::acc* last = registry->newAcc(2);
    registry->deleteAcc(middle);
    EXPECT_EQ(registry->trackers, (RuRode::consoleList<lm::acc*>{first, last}));
    registry->deleteAcc(middle);  // no longer held: nothing happens
    EXPECT_EQ(registry->trackers.size(), 2u);
    lm::embeddedMotion* m = registry->newMotion("kick");
    last->startRecording(m);
    lm::motionClassifier* c = kittest::LimitedClassifier(5);
    registry->declareClassifier(c);
    first->beginClassify(c);
    registry->moveTrees.push_back(RuRode::kitNew<lm::lmAnimTree>());
    registry->classLabelSets.push_back(RuRode::kitNew<lm::classLabelSet>());
    sunk.clear();
    RuRode::kitDelete(registry);
    EXPECT_EQ(sunk,
              "Deleting an (undeleted) accelerometer.Deleting an (undeleted) accelerometer."
              "Deleting an (undeleted) motion.Deleting an (undeleted) classifier object."
              "Deleting an (undeleted) move tree object.Deleting an (undeleted) class label set object.");
}

TEST_F(KitInterface, CloseFreesTrackersMotionsAndClassifiersInThatOrder) {
    lmAcc* a = lmNewAcc(0);
    lmAcc* b = lmNewAcc(0);
    lmBeginRecording(a);
    lmClassifier* c = Load(lmc::ButtonlessClassifierFile());
    lmBeginClassify(b, c);
    Feed(b, lmc::Swing(0));
    Feed(a, lmc::Swing(1));
    sunk.clear();
    Reopen();
    EXPECT_EQ(sunk,
              "Deleting an (undeleted) accelerometer.Deleting an (undeleted) accelerometer."
              "Deleting an (undeleted) motion.Deleting an (undeleted) classifier object.");
}

// The class of each motion the buttonless classifier's segmenter finds, as lmActiveMotion
// tells it sample by sample.
struct Found {
    size_t start;
    size_t end;
    int16_t finalClass;
};

std::vector<Found> Motions(lmAcc* tracker, const std::vector<lmAccState>& stream) {
    std::vector<Found> found;
    bool wasActive = false;
    for (size_t i = 0; i < stream.size(); ++i) {
        lmUpdate(tracker, &stream[i]);
        int16_t last = -2;
        const bool active = lmActiveMotion(tracker, &last);
        if (active && !wasActive) {
            found.push_back({i, 0, -1});
            EXPECT_EQ(last, -1) << "a new motion has no class yet";
        }
        if (!active && wasActive) {
            found.back().end = i;
            found.back().finalClass = last;
        }
        if (active) {
            const int16_t guess = lmGetBestGuessSoFarClassification(tracker);
            EXPECT_GE(guess, -1);
            EXPECT_LE(guess, 1);
            EXPECT_GE(lmGetBestGuessSoFarClassificationLikelihoodForClass(tracker, 0), 0.0f);
        }
        wasActive = active;
    }
    return found;
}

TEST_F(KitInterface, AButtonlessClassifierFindsAndClassifiesMotions) {
    lmAcc* tracker = lmNewAcc(0);
    lmClassifier* c = Load(lmc::ButtonlessClassifierFile());
    ASSERT_NE(c, nullptr);
    lmSetDoIntermediateClassification(c, true);
    ASSERT_TRUE(lmIsButtonlessClassifier(c));
    lmBeginClassify(tracker, c);
    // The stream as a controller script carries it, read back.
    const std::vector<lmAccState> raw = lmc::TwoSwingStream();
    platform::pad::ControllerScript script;
    std::string error;
    ASSERT_TRUE(platform::pad::ParseControllerScript(lmc::AccScript(raw), &script, &error)) << error;
    ASSERT_EQ(script.events.size(), 2u);
    const std::vector<float>& numbers = script.events[1].numbers;
    ASSERT_EQ(numbers.size(), raw.size() * 3);
    std::vector<lmAccState> stream;
    for (size_t i = 0; i < raw.size(); ++i) stream.push_back({numbers[3 * i], numbers[3 * i + 1], numbers[3 * i + 2]});
    const std::vector<Found> found = Motions(tracker, stream);
    // Each swing starts where it leaves the band (60 + 5, 200 + 5) and ends as its class when
    // the stop predictor is sure (the segmenter's own driver sees the stops at 120 and 260; here
    // the segmenter sees each sample before the classifier does). The controller, not yet
    // quiet, then starts a motion that is given up at rest; the classifier, which rejects
    // nothing, names it by its nearest array.
    const std::vector<Found> expected = {{65, 119, 0}, {120, 195, 0}, {205, 259, 1}, {260, 335, 0}};
    ASSERT_EQ(found.size(), expected.size());
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].start, expected[i].start) << i;
        EXPECT_NEAR(double(found[i].end), double(expected[i].end), 1.0) << i;
        EXPECT_EQ(found[i].finalClass, expected[i].finalClass) << i;
    }
    lmEndClassify(tracker);

    // The second time round, steady use allocates nothing.
    lmBeginClassify(tracker, c);
    Motions(tracker, lmc::TwoSwingStream());
    const int allocations = Counters().allocations;
    Motions(tracker, lmc::TwoSwingStream());
    EXPECT_EQ(Counters().allocations, allocations);
    lmEndClassify(tracker);
}

std::string out;

int Collect(const char* format, ...) {
    va_list args;
    va_start(args, format);
    char buffer[256];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    out += buffer;
    return 0;
}

TEST_F(KitInterface, TheBannerIsFramedAndCentred) {
    lmClose();
    out.clear();
    RuRode::printFunction saved = RuRode::ikPrintF;
    RuRode::ikPrintF = &Collect;
    lmOpenMemoryCallback(&kittest::CountingAlloc, &kittest::CountingFree);
    RuRode::ikPrintF = saved;
    const std::string frame = "       ***";
    const std::string libLM = frame + std::string(22, ' ') + "libLM" + std::string(23, ' ') + "***       \n";
    ASSERT_GE(out.size(), 1 + 3 * 71u + 1);
    EXPECT_EQ(out[0], '\n');
    EXPECT_EQ(out.substr(1 + 71, 71), libLM);
    for (int line = 0; line < 3; ++line) {
        EXPECT_EQ(out.substr(1 + 71 * size_t(line), 10), frame) << line;
        EXPECT_EQ(out[1 + 71 * size_t(line) + 70], '\n') << line;
    }
    EXPECT_EQ(out[1 + 3 * 71], '\n');
    EXPECT_EQ(out.substr(2 + 3 * 71), std::string(lm::splash::getLibraryVersionString()) + "\n");
    EXPECT_NE(out.find("1.1.207-r45639"), std::string::npos);

    // A long frame is cut to 10 columns, a long text overflows its 50.
    out.clear();
    RuRode::ikPrintF = saved;
    lm::splash::print("x", "<<<<<<<<<<<<<", &Collect);
    EXPECT_EQ(out.substr(1, 10), "<<<<<<<<<<");
    const std::string xLine = out.substr(1 + 71, 71);
    EXPECT_EQ(xLine, "<<<<<<<<<<" + std::string(24, ' ') + "x" + std::string(25, ' ') + "<<<<<<<<<<\n");
    const char* saveVersion = lm::splash::versionText;
    lm::splash::versionText = "";
    EXPECT_NE(std::string(lm::splash::getLibraryVersionString()).find("[VERSION NOT SET]"), std::string::npos);
    EXPECT_NE(std::string(lm::splash::getlmMakerVersionString()).find("[VERSION NOT SET]"), std::string::npos);
    lm::splash::versionText = saveVersion;
    EXPECT_EQ(lm::splash::getLibrarySrcRevisionInt(), 45639);
}

#ifndef NDEBUG
TEST_F(KitInterface, EnteringFromAnotherThreadIsCaught) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            std::thread other([] { lmNewAcc(0); });
            other.join();
        },
        "one thread");
}
#endif

TEST_F(KitInterface, RecordingThroughTheInterface) {
    lmAcc* tracker = lmNewAcc(0);
    lmMotion* m = lmBeginRecording(tracker);
    std::vector<lmAccState> stream;
    for (int i = 0; i < 3000; ++i) stream.push_back(lmAccState{float(i % 3), 0.0f, 1.0f});
    Feed(tracker, stream);
    lmEndRecording(tracker);
    EXPECT_EQ(lm::lmMaxUpdatesPerRecording, 2500u);
    EXPECT_EQ(m->graw.size(), 2500u);
    EXPECT_EQ(m->motionStart, 0u);
    EXPECT_EQ(m->motionEnd, 2499u);
    // Starting again while recording switches to a new motion; the first stays registered.
    lmMotion* first = lmBeginRecording(tracker);
    Feed(tracker, std::vector<lmAccState>(4, lmAccState{0.0f, 0.0f, 1.0f}));
    lmMotion* second = lmBeginRecording(tracker);
    Feed(tracker, std::vector<lmAccState>(2, lmAccState{0.0f, 0.0f, 1.0f}));
    lmEndRecording(tracker);
    EXPECT_EQ(first->graw.size(), 4u);
    EXPECT_EQ(second->graw.size(), 2u);
    EXPECT_NE(first->motionID, second->motionID);
    // The kit's own resampling records through a tracker of its own, which it deletes again.
    m->gproc.items.clear();
    m->proc2RawMap.items.clear();
    m->reSample();
    EXPECT_GT(m->gproc.size(), 0u);
    EXPECT_EQ(m->gproc.size(), m->proc2RawMap.items.size());
}

}  // namespace
