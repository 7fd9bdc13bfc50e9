// The recogniser's two paths against a scripted kit: each lmUpdate moves the script one step on,
// and the tracker then answers with that step's activity, final class, best guess and likelihood.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/input/GestureFeed.h"
#include "code/input/GestureRecognizer.h"

namespace {

using namespace Vyk::Input;

struct Step {
    bool active;
    int16_t final;
    int16_t best;
    float likelihood;
};

struct FakeKit {
    std::vector<Step> script;
    size_t next = 0;
    Step now{false, -1, -1, -1.0f};
    int opens = 0, closes = 0, begins = 0, ends = 0, updates = 0, deletedAcc = 0, deletedClassifier = 0;
    int16_t endAnswer = -1;
    bool intermediate = false;
    lmAllocFunction alloc = nullptr;
};
FakeKit gKit;

// Stand-ins for the kit's objects: only their addresses are used.
alignas(8) char gTracker[8];
alignas(8) char gButtonless[8];
alignas(8) char gPlain[8];

lmAcc* Tracker() { return reinterpret_cast<lmAcc*>(gTracker); }
lmClassifier* Buttonless() { return reinterpret_cast<lmClassifier*>(gButtonless); }
lmClassifier* Plain() { return reinterpret_cast<lmClassifier*>(gPlain); }

const GestureKit kFake{
    [](lmAllocFunction a, lmFreeFunction) { ++gKit.opens, gKit.alloc = a; },
    [] { ++gKit.closes; },
    [](int32_t) { return Tracker(); },
    [](lmAcc*) { ++gKit.deletedAcc; },
    [](lmAcc*, const lmAccState*) {
        ++gKit.updates;
        if (gKit.next < gKit.script.size()) gKit.now = gKit.script[gKit.next++];
    },
    [](lmClassifier*, bool on) { gKit.intermediate = on; },
    [](lmAcc*, const lmClassifier*) { ++gKit.begins; },
    [](lmAcc*) { return gKit.now.best; },
    [](lmAcc*, int16_t id) { return id == gKit.now.best ? gKit.now.likelihood : -1.0f; },
    [](lmAcc*) { return ++gKit.ends, gKit.endAnswer; },
    [](const char* data, int32_t size) -> lmClassifier* {
        if (size < 1) return nullptr;
        return data[0] == 'B' ? Buttonless() : data[0] == 'P' ? Plain() : nullptr;
    },
    [](lmClassifier*) { ++gKit.deletedClassifier; },
    [](const lmClassifier* c) { return c == Buttonless(); },
    [](lmAcc*, int16_t* last) {
        *last = gKit.now.final;
        return gKit.now.active;
    },
};

constexpr float kDt = 0.005f;
const AccelerometerElement kRest{0.0f, 0.0f, 1.0f};
const AccelerometerElement kLoud{0.0f, 2.0f, 1.0f};  // magnitude about 1.24

struct Report {
    int32_t at;  // sample index
    lm_Buttonless id;
    float time, force;
};

class GestureRecognizerTest : public ::testing::Test {
protected:
    void SetUp() override { gKit = FakeKit{}; }

    void Load(char kind) {
        const char file[1] = {kind};
        rec.LoadClassifierFromBuffer(kind ? file : nullptr, kind ? 1 : 0);
    }
    // Plays the samples, popping after each push.
    std::vector<Report> Play(const std::vector<AccelerometerElement>& samples) {
        std::vector<Report> out;
        for (const AccelerometerElement& s : samples) {
            rec.PushInput(s, kDt);
            Report r{int32_t(rec.GetPushCount()) - 1, Buttonless_FlipLeft, 0.0f, 0.0f};
            while (rec.PopGesture(r.id, r.time, r.force)) out.push_back(r);
        }
        return out;
    }
    void Tune(float maxTime, float likelihood) {
        GestureTuning t;
        t.mMaxGestureTime = maxTime;
        t.mLikelihoodThreshold = likelihood;
        t.mStartMagnitude = 0.5f;
        t.mQuietMagnitude = 0.1f;
        t.mQuietSampleCount = 3;
        rec.SetTuning(t);
    }

    GestureRecognizer rec{kFake};
};

TEST_F(GestureRecognizerTest, InitOpensTheKitAndClassifiesAtOnceOnlyOnTheNativePath) {
    // No disc: the classifier does not load, so the custom path waits for a gesture.
    rec.Init();
    EXPECT_EQ(gKit.opens, 1);
    EXPECT_EQ(rec.GetTracker(), Tracker());
    EXPECT_EQ(rec.GetClassifier(), nullptr);
    EXPECT_FALSE(rec.IsNativeButtonless());
    EXPECT_EQ(gKit.begins, 0);
    rec.Exit();
    EXPECT_EQ(gKit.closes, 1);
    EXPECT_EQ(gKit.deletedAcc, 1);
    EXPECT_EQ(gKit.ends, 0) << "nothing was classifying";
    void* block = GestureRecognizer::LMAlloc(64);
    ASSERT_NE(block, nullptr);
    GestureRecognizer::LMFree(block);
    EXPECT_EQ(gKit.alloc, &GestureRecognizer::LMAlloc);
}

TEST_F(GestureRecognizerTest, LoadingPicksThePath) {
    struct Case {
        char kind;
        bool loaded, native;
    };
    for (const Case c : {Case{'B', true, true}, Case{'P', true, false}, Case{'X', false, false}, Case{0, false, false}}) {
        gKit = FakeKit{};
        GestureRecognizer r{kFake};
        const char file[1] = {c.kind};
        r.LoadClassifierFromBuffer(c.kind ? file : nullptr, c.kind ? 1 : 0);
        EXPECT_EQ(r.GetClassifier() != nullptr, c.loaded) << c.kind;
        EXPECT_EQ(r.IsNativeButtonless(), c.native) << c.kind;
        EXPECT_EQ(gKit.intermediate, c.loaded) << "intermediate classification is switched on for a loaded file";
    }
}

TEST_F(GestureRecognizerTest, NativeMotionEndingBeforeAnyGuessReportsNothing) {
    Load('B');
    Tune(1.0f, 0.5f);
    gKit.script = {{true, -1, -1, -1}, {true, -1, -1, -1}, {false, -1, -1, -1}, {false, -1, -1, -1}};
    EXPECT_TRUE(Play({kLoud, kLoud, kRest, kRest}).empty());
    EXPECT_FALSE(rec.IsGestureInProgress());
    EXPECT_EQ(rec.GetBestGuess(), lm_Buttonless(-1));
}

TEST_F(GestureRecognizerTest, NativeMotionBelowTheThresholdReportsAtTheMaximumTimeAndAtItsEnd) {
    Load('B');
    Tune(3.5f * kDt, 0.9f);  // reached on the fourth active sample
    gKit.script = {{false, -1, -1, -1}};
    for (int i = 0; i < 6; ++i) gKit.script.push_back({true, -1, 12, 0.2f});
    gKit.script.push_back({false, 13, -1, -1});
    gKit.script.push_back({false, -1, -1, -1});
    std::vector<AccelerometerElement> samples(1, kRest);
    samples.insert(samples.end(), 6, kLoud);
    samples.insert(samples.end(), 2, kRest);
    std::vector<std::string> traced;
    rec.SetTrace([](void* ctx, const char* line) { static_cast<std::vector<std::string>*>(ctx)->push_back(line); }, &traced);
    const std::vector<Report> got = Play(samples);
    EXPECT_EQ(traced, (std::vector<std::string>{"gesture ShuvRight180", "gesture ShuvRight360"}));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].at, 4);
    EXPECT_EQ(got[0].id, Buttonless_ShuvRight180);
    EXPECT_FLOAT_EQ(got[0].force, 10.0f);
    EXPECT_EQ(got[1].at, 7);
    EXPECT_EQ(got[1].id, Buttonless_ShuvRight360) << "the final class";
    EXPECT_NEAR(got[1].time, 6 * kDt, 1e-6f);
    EXPECT_FLOAT_EQ(got[1].force, 10.0f) << "set by the earlier report";
}

TEST_F(GestureRecognizerTest, NativeLikelihoodReportsRepeatAndTheLastGuessStandsInForNoFinalClass) {
    Load('B');
    Tune(1.0f, 0.5f);
    gKit.script = {{true, -1, 3, 0.6f}, {true, -1, 3, 0.4f}, {true, -1, 4, 0.7f}, {false, -1, -1, -1}};
    const std::vector<Report> got = Play({kLoud, kLoud, kLoud, kRest});
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].id, Buttonless_NollieFlipLeft);
    EXPECT_EQ(got[1].id, Buttonless_NollieFlipRight);
    EXPECT_EQ(got[2].at, 3);
    EXPECT_EQ(got[2].id, Buttonless_NollieFlipRight) << "no final class: the last best guess";
}

// One native motion on a fresh recogniser (likelihood threshold 0.5): the active samples of
// `motion`, then a rest whose step ends it with `final`. The classes popped, in order; `check` runs
// after each push.
template <class Check>
std::vector<lm_Buttonless> PlayNativeMotion(const std::vector<Step>& motion, int16_t final, float maxTime, Check check) {
    gKit = FakeKit{};
    GestureRecognizer r{kFake};
    const char file[1] = {'B'};
    r.LoadClassifierFromBuffer(file, 1);
    GestureTuning t;
    t.mMaxGestureTime = maxTime;
    t.mLikelihoodThreshold = 0.5f;
    r.SetTuning(t);
    gKit.script = motion;
    gKit.script.push_back({false, final, -1, -1});
    std::vector<lm_Buttonless> got;
    for (size_t i = 0; i < gKit.script.size(); ++i) {
        r.PushInput(i + 1 < gKit.script.size() ? kLoud : kRest, kDt);
        check(r);
        lm_Buttonless id;
        float time, force;
        while (r.PopGesture(id, time, force)) got.push_back(id);
    }
    EXPECT_FALSE(r.IsGestureInProgress());
    return got;
}

// A motion the kit rejects (final class -1) reports its last best guess only when that guess passed
// the likelihood threshold: the kit's guess without any match is a tie-break of the lowest id.
TEST_F(GestureRecognizerTest, NativeRejectedMotionReportsItsLastGuessOnlyWhenItPassedTheThreshold) {
    struct Case {
        const char* name;
        std::vector<Step> motion;  // active samples; a rest with final class -1 follows
        std::vector<lm_Buttonless> reports;
    };
    const std::vector<Case> cases = {
        {"a tie-break guess never passes", {{true, -1, 0, 0.03f}, {true, -1, 0, 0.02f}}, {}},
        {"the passing guess is replaced by one below",
         {{true, -1, 3, 0.6f}, {true, -1, 7, 0.2f}},
         {Buttonless_NollieFlipLeft}},
        {"the last guess passes", {{true, -1, 7, 0.2f}, {true, -1, 3, 0.6f}}, {Buttonless_NollieFlipLeft, Buttonless_NollieFlipLeft}},
        {"the guess falls back to none", {{true, -1, 3, 0.6f}, {true, -1, -1, -1}}, {Buttonless_NollieFlipLeft}},
        {"exactly at the threshold does not pass", {{true, -1, 5, 0.5f}}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlayNativeMotion(c.motion, -1, 1.0f, [](const GestureRecognizer&) {}), c.reports) << c.name;
}

// A file may hold classes past the gestures' (shakes trained to be told apart): a guess or final
// class of those is no gesture, neither at the likelihood test, at the maximum time nor at the end.
TEST_F(GestureRecognizerTest, NativeClassesPastTheGesturesAreNeverReported) {
    struct Case {
        const char* name;
        float maxTime;
        std::vector<Step> motion;  // active samples; a rest with `final` follows
        int16_t final;
        std::vector<lm_Buttonless> reports;
    };
    const std::vector<Case> cases = {
        {"a shake guess above the threshold and a shake at the end", 1.0f, {{true, -1, 30, 0.9f}, {true, -1, 30, 0.9f}}, 30, {}},
        {"a shake guess at the maximum time", 1.5f * kDt, {{true, -1, 30, 0.2f}, {true, -1, 30, 0.2f}, {true, -1, 30, 0.2f}}, -1, {}},
        {"a gesture reported, then the kit ends on a shake", 1.0f, {{true, -1, 3, 0.6f}, {true, -1, 3, 0.6f}}, 31,
         {Buttonless_NollieFlipLeft, Buttonless_NollieFlipLeft}},
        {"a passing gesture guess replaced by a shake guess", 1.0f, {{true, -1, 3, 0.6f}, {true, -1, 30, 0.9f}}, -1,
         {Buttonless_NollieFlipLeft}},
        {"a shake guess, then the kit's final gesture", 1.0f, {{true, -1, 30, 0.9f}}, 12, {Buttonless_ShuvRight180}},
    };
    for (const Case& c : cases) {
        const auto noShakeGuess = [&](const GestureRecognizer& r) {
            if (gKit.now.best >= Buttonless_NumClasses) {
                EXPECT_EQ(r.GetBestGuess(), lm_Buttonless(-1)) << c.name << ": a shake is no best guess";
            }
        };
        EXPECT_EQ(PlayNativeMotion(c.motion, c.final, c.maxTime, noShakeGuess), c.reports) << c.name;
    }
}

TEST_F(GestureRecognizerTest, NativeUnreportedMotionKeepsItsMeasuredPeak) {
    Load('B');
    Tune(1.0f, 0.9f);
    gKit.script = {{true, -1, 9, 0.1f}, {true, -1, 9, 0.1f}, {false, 9, -1, -1}};
    const std::vector<Report> got = Play({kLoud, AccelerometerElement{0.0f, 0.0f, 2.5f}, kRest});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, Buttonless_Ollie);
    EXPECT_NEAR(got[0].force, 1.5f, 1e-6f);
    EXPECT_NEAR(got[0].time, 2 * kDt, 1e-7f);
}

TEST_F(GestureRecognizerTest, NativeZeroMaximumTimeReportsOnTheFirstGuessedSample) {
    // What a vault without the recogniser's values gives: every time has reached 0, so the first
    // sample with a guess reports, and the likelihood test (above 0) reports on every one after.
    Load('B');
    Tune(0.0f, 0.0f);
    gKit.script = {{true, -1, 1, 0.3f}, {true, -1, 1, 0.3f}, {true, -1, 1, 0.3f}, {false, 1, -1, -1}};
    const std::vector<Report> got = Play({kLoud, kLoud, kLoud, kRest});
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].at, 0);
    EXPECT_TRUE(rec.HasGestureTimedOut() == false);
}

TEST_F(GestureRecognizerTest, TimedOutHoldsFromTheMaximumTimeWhileInProgress) {
    Load('B');
    Tune(2.5f * kDt, 0.9f);
    gKit.script = {{true, -1, -1, -1}, {true, -1, -1, -1}, {true, -1, -1, -1}, {false, -1, -1, -1}};
    const bool expected[] = {false, false, true, false};
    for (int i = 0; i < 4; ++i) {
        rec.PushInput(kLoud, kDt);
        EXPECT_EQ(rec.HasGestureTimedOut(), expected[i]) << i;
    }
}

TEST_F(GestureRecognizerTest, CustomPathFallsBackToOllie) {
    Load('P');
    Tune(1.0f, 0.9f);
    gKit.endAnswer = 31;  // outside the moves, and no guess
    const std::vector<Report> got = Play({kRest, kLoud, kLoud, kRest, kRest, kRest, kRest, kRest});
    EXPECT_EQ(gKit.begins, 1);
    EXPECT_EQ(gKit.ends, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, Buttonless_Ollie);
    EXPECT_EQ(got[0].at, 6) << "the fourth quiet sample passes the count of 3";
    EXPECT_FALSE(rec.IsGestureInProgress());
    EXPECT_EQ(gKit.updates, 8) << "every sample reaches the tracker";
}

TEST_F(GestureRecognizerTest, CustomPathPrefersTheFinalClassThenTheBestGuess) {
    struct Case {
        int16_t final, best;
        lm_Buttonless expected;
    };
    for (const Case c : {Case{5, 7, Buttonless_NollieShuvLeft180}, Case{-1, 7, Buttonless_NollieShuvRight180},
                         Case{30, 29, Buttonless_NollieFlipRight360Right}}) {
        gKit = FakeKit{};
        GestureRecognizer r{kFake};
        const char file[1] = {'P'};
        r.LoadClassifierFromBuffer(file, 1);
        GestureTuning t{1.0f, 0.9f, 0.5f, 0.1f, 0};
        r.SetTuning(t);
        gKit.endAnswer = c.final;
        gKit.script = {{false, -1, c.best, 0.1f}};
        r.PushInput(kLoud, kDt);
        r.PushInput(kRest, kDt);
        lm_Buttonless id;
        float time, force;
        ASSERT_TRUE(r.PopGesture(id, time, force));
        EXPECT_EQ(id, c.expected) << c.final << " " << c.best;
        EXPECT_FALSE(r.PopGesture(id, time, force)) << "once per report";
    }
}

TEST_F(GestureRecognizerTest, CustomTimeOutReportsOnceThenLeavesAfterTheQuietCountAndANewGestureBegins) {
    Load('P');
    Tune(2.5f * kDt, 0.9f);
    gKit.endAnswer = 2;
    // Begin, loud samples (the third after the beginning reaches the time), four quiet samples
    // that pass the count, then a second gesture that times out and leaves the same way.
    std::vector<AccelerometerElement> samples{kLoud, kLoud, kLoud, kLoud, kLoud, kRest, kRest, kRest, kRest};
    samples.insert(samples.end(), {kLoud, kLoud, kRest, kRest, kRest, kRest});
    const std::vector<Report> got = Play(samples);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].at, 3);
    EXPECT_EQ(got[0].id, Buttonless_Nollie);
    EXPECT_EQ(got[1].at, 12) << "the second gesture's time-out";
    EXPECT_EQ(gKit.begins, 2);
    EXPECT_EQ(gKit.ends, 2);
    EXPECT_TRUE(rec.IsGestureInProgress()) << "two quiet samples after its report";
    EXPECT_TRUE(Play({kRest, kRest}).empty());
    EXPECT_FALSE(rec.IsGestureInProgress());
}

TEST_F(GestureRecognizerTest, CustomQuietCountIsNotResetByLouderSamples) {
    Load('P');
    Tune(1.0f, 0.9f);
    const AccelerometerElement mid{0.0f, 0.0f, 1.3f};  // between quiet and start
    const std::vector<Report> got = Play({kLoud, kRest, mid, kRest, mid, kRest, mid, kRest});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].at, 7);
}

TEST_F(GestureRecognizerTest, CustomPathWithoutClassifierReportsNothing) {
    Tune(1.0f, 0.0f);
    EXPECT_TRUE(Play({kLoud, kLoud, kRest, kRest, kRest, kRest, kRest, kLoud, kRest}).empty());
    EXPECT_EQ(gKit.begins, 0);
    EXPECT_EQ(gKit.ends, 0);
}

TEST_F(GestureRecognizerTest, MagnitudeIsTheDistanceFromOneG) {
    EXPECT_FLOAT_EQ(GestureRecognizer::CalculateAccelerationMagnitude({0, 0, 1}), 0.0f);
    EXPECT_FLOAT_EQ(GestureRecognizer::CalculateAccelerationMagnitude({0, 0, 0}), 1.0f);
    EXPECT_FLOAT_EQ(GestureRecognizer::CalculateAccelerationMagnitude({0, 3, 4}), 4.0f);
}

}  // namespace

namespace {

// A step's samples as the device buffers them (newest first) go in oldest first, each with its
// share of the step, and the gestures they finish are handed on in report order while staying
// queued for the listener's pop; a step without samples hands on nothing.
TEST_F(GestureRecognizerTest, FeedPushesOldestFirstAndHandsOnEachReportInOrder) {
    Load('B');
    Tune(1.0f, 0.5f);
    // Two motions in one step: a kickflip (final class 1), then an ollie (final class 9).
    gKit.script = {{true, -1, -1, -1}, {false, 1, -1, -1}, {true, -1, -1, -1}, {false, 9, -1, -1}, {false, -1, -1, -1}};
    const AccelerometerElement oldest{0.1f, 2.0f, 1.0f}, second{0.2f, 0.0f, 1.0f}, third{0.3f, 2.0f, 1.0f},
        fourth{0.4f, 0.0f, 1.0f}, newest{0.5f, 0.0f, 1.0f};
    const AccelerometerElement buffered[] = {newest, fourth, third, second, oldest};
    std::vector<lm_Buttonless> handed;
    FeedGestureSamples(rec, buffered, 5, 1.0f / 60.0f,
                       [](void* ctx, lm_Buttonless id) { static_cast<std::vector<lm_Buttonless>*>(ctx)->push_back(id); },
                       &handed);
    ASSERT_EQ(rec.GetPushCount(), 5u);
    const float xs[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(rec.GetPush(i).sample.x, xs[i]) << "push " << i;
        EXPECT_FLOAT_EQ(rec.GetPush(i).seconds, 1.0f / 300.0f);
    }
    EXPECT_EQ(handed, (std::vector<lm_Buttonless>{Buttonless_FlipRight, Buttonless_Ollie}));
    lm_Buttonless id;
    float time, force;
    ASSERT_TRUE(rec.PopGesture(id, time, force));
    EXPECT_EQ(id, Buttonless_FlipRight) << "still queued for the listener";

    // After the feed the recogniser hands nothing on; an empty step feeds nothing.
    gKit.script = {{true, -1, -1, -1}, {false, 12, -1, -1}};
    FeedGestureSamples(rec, buffered, 0, 1.0f / 60.0f,
                       [](void* ctx, lm_Buttonless id) { static_cast<std::vector<lm_Buttonless>*>(ctx)->push_back(id); },
                       &handed);
    EXPECT_EQ(rec.GetPushCount(), 5u);
    rec.PushInput(kLoud, kDt);
    rec.PushInput(kRest, kDt);
    EXPECT_EQ(handed.size(), 2u) << "the sink ends with the feed";
}

// The patterns the gestures are announced as: the listener's templates for their gestures, the
// class name for the others, none past the gestures.
TEST(GesturePatterns, TemplatesForTheirGesturesClassNamesForTheRestNoneBeyond) {
    const struct {
        int32_t id;
        const char* name;
    } cases[] = {{Buttonless_Ollie, "Ollie"},           {Buttonless_Nollie, "Nollie"},
                 {Buttonless_FlipRight, "Kickflip"},    {Buttonless_FlipLeft, "Heelflip"},
                 {Buttonless_NollieFlipRight, "N_Kickflip"}, {Buttonless_NollieFlipLeft, "N_Heelflip"},
                 {Buttonless_ShuvLeft180, "ShuvLeft180"}, {29, "NollieFlipRight360Right"},
                 {Buttonless_NumClasses, nullptr},      {-1, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const Recognizer::Pattern::Record* p = GesturePattern(lm_Buttonless(c.id));
        if (!c.name) {
            EXPECT_EQ(p, nullptr);
            continue;
        }
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(Recognizer::Pattern::GetName(p), c.name);
    }
    for (int32_t id = 10; id < Buttonless_NumClasses; ++id)
        EXPECT_STREQ(Recognizer::Pattern::GetName(GesturePattern(lm_Buttonless(id))), kButtonlessNames[id]) << id;
}

}  // namespace
