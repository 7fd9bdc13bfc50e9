// The accelerometer tracker: recording and its bounds, the shared update queue and its budget,
// segmenter events one per update call, ending a classification, and the merge count.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "motionkit/acc.h"
#include "motionkit/tests/LmcSupport.h"
#include "motionkit/tests/TrackerSupport.h"

namespace {

using kittest::Gaussian;
using kittest::LimitedClassifier;
using kittest::limitedClassifier;
using kittest::scriptedSegmenter;
using kittest::scriptLine;

// Samples that the averaging engine turns into one average every 5 at most: x steps by 2.
lmAccState Step(int i) { return lmAccState{float(i % 2) * 9.0f, 0.0f, 1.0f}; }

size_t QueuedFor(const lm::acc& tracker) {
    size_t n = 0;
    lm::updateQueue& q = *lm::acc::jointUpdateQueue;
    for (size_t i = 0; i < q.size(); ++i)
        if (q[i].owner == &tracker) ++n;
    return n;
}

uint32_t ElementsSeen(const lm::acc& tracker) {
    return tracker.classState ? Gaussian(tracker.classState)->elementCount : 0;
}

class Tracker : public kittest::LmcTest {};

TEST_F(Tracker, RecordingKeepsTheFirst2500SamplesAndSetsTheBounds) {
    struct Case {
        int samples;
        size_t raw;
        bool processed;
        uint32_t end;
    };
    const Case cases[] = {{3000, 2500, true, 2499}, {4, 4, false, 3}, {2500, 2500, true, 2499}};
    for (const Case& k : cases) {
        lm::acc tracker(7);
        auto* m = RuRode::kitNew<lm::embeddedMotion>();
        tracker.startRecording(m);
        EXPECT_TRUE(tracker.recording());
        for (int i = 0; i < k.samples; ++i) {
            const lmAccState s{0.0f, 0.0f, 1.0f};  // one average every 5 at first, then every 81
            tracker.update(&s);
        }
        tracker.stopRecording();
        EXPECT_FALSE(tracker.recording());
        EXPECT_EQ(m->graw.size(), k.raw) << k.samples;
        EXPECT_EQ(m->gproc.size() != 0, k.processed) << k.samples;
        EXPECT_EQ(m->proc2RawMap.items.size(), m->gproc.size()) << k.samples;
        EXPECT_EQ(m->motionStart, 0u) << k.samples;
        EXPECT_EQ(m->motionEnd, k.end) << k.samples;
        for (int32_t index : m->proc2RawMap.items) EXPECT_LT(index, int32_t(k.raw));
        RuRode::kitDelete(m);
    }
    // Bounds already set stay; stopping when not recording changes nothing.
    lm::acc tracker;
    auto* m = RuRode::kitNew<lm::embeddedMotion>();
    m->setRawMotionStart(2);
    tracker.startRecording(m);
    for (int i = 0; i < 10; ++i) {
        const lmAccState s = Step(i);
        tracker.update(&s);
    }
    tracker.stopRecording();
    tracker.stopRecording();
    EXPECT_EQ(m->motionStart, 2u);
    EXPECT_EQ(m->motionEnd, 9u);
    RuRode::kitDelete(m);
}

TEST_F(Tracker, ANewTrackerAnswersNoClassAndWorksNoQueue) {
    lm::acc tracker;
    EXPECT_EQ(tracker.sofarClassify(), -1);
    EXPECT_EQ(tracker.getClassScore(0), -1.0f);
    EXPECT_EQ(tracker.endClassify(), -1);
    EXPECT_EQ(tracker.lastClass, -1);
    EXPECT_FALSE(tracker.streamState.moveInProgress());
    ASSERT_NE(lm::acc::jointUpdateQueue, nullptr) << "the first tracker makes the queue";
    for (int i = 0; i < 20; ++i) {
        const lmAccState s = Step(i);
        tracker.update(&s);
    }
    EXPECT_TRUE(lm::acc::jointUpdateQueue->empty());
    tracker.beginClassify(nullptr);
    EXPECT_EQ(tracker.classifier, nullptr);
}

TEST_F(Tracker, TheProcessingLimitMakesRoomForTheSegmenter) {
    struct Case {
        int32_t limit;
        bool segmenter;
        int32_t budget;
    };
    const Case cases[] = {{0, false, 0}, {-3, false, -3}, {15, false, 15}, {0, true, 10}, {9, true, 19},
                          {10, true, 20}, {19, true, 20}, {20, true, 20}, {-10, true, 0}};
    const std::map<int32_t, scriptLine> script;
    std::vector<lmAccState> seen, none;
    for (const Case& k : cases) {
        limitedClassifier* c = LimitedClassifier(k.limit);
        if (k.segmenter) {
            auto* seg = RuRode::kitNew<scriptedSegmenter>();
            seg->script = &script;
            seg->seen = &seen;
            seg->rewind = seg->preambleToGive = &none;
            seg->declareClassifier(c);
            c->baseSeg = seg;
        }
        lm::acc tracker;
        tracker.beginClassify(c);
        EXPECT_EQ(tracker.processingLimit, k.budget) << k.limit << " " << k.segmenter;
        EXPECT_EQ(tracker.segmenter != nullptr, k.segmenter);
        tracker.endClassify();
        EXPECT_EQ(tracker.segmenter, nullptr);
        RuRode::kitDelete(c);
    }
}

TEST_F(Tracker, WithoutABudgetTheClassifierSeesEverythingAtTheEnd) {
    limitedClassifier* c = LimitedClassifier(0);
    limitedClassifier* reference = LimitedClassifier(0);
    lm::acc tracker;
    lm::acc other;
    tracker.beginClassify(c);
    other.beginClassify(reference);
    ASSERT_NE(tracker.classState, nullptr);
    for (int i = 0; i < 40; ++i) {
        const lmAccState s{float(i) * 0.1f, 0.0f, 1.0f};
        tracker.update(&s);
    }
    EXPECT_EQ(ElementsSeen(tracker), 0u) << "nothing is worked before the end";
    EXPECT_GT(QueuedFor(tracker), 0u);
    const size_t queued = QueuedFor(tracker);
    const int16_t result = tracker.endClassify();
    EXPECT_EQ(QueuedFor(tracker), 0u);
    EXPECT_EQ(tracker.classifier, nullptr);
    EXPECT_EQ(c->getAllocatedGCStatesCount(), 0);
    // The same averages given one by one, with the engine's last run flushed, classify alike.
    lm::motionClassificationState* state = reference->allocateState();
    lm::errorEngine engine;
    size_t fed = 0;
    for (int i = 0; i < 40; ++i) {
        if (engine.write(lmAccState{float(i) * 0.1f, 0.0f, 1.0f}, false)) {
            reference->processElement(state, lm::motionElement(engine.average), false);
            ++fed;
        }
    }
    EXPECT_EQ(fed, queued);
    if (engine.write(lmAccState{0.0f, 0.0f, 0.0f}, true))
        reference->processElement(state, lm::motionElement(engine.average), false);
    EXPECT_EQ(result, reference->classify(state));
    EXPECT_EQ(result, 0) << "x rises";
    reference->freeState(state);
    other.endClassify();
    RuRode::kitDelete(c);
    RuRode::kitDelete(reference);
}

TEST_F(Tracker, TwoTrackersWorkOneQueueOnTheCallersBudget) {
    limitedClassifier* idle = LimitedClassifier(0);  // its tracker never works the queue
    limitedClassifier* busy = LimitedClassifier(3);  // 3 array updates a call: 1.5 samples
    lm::acc a;
    lm::acc b;
    a.beginClassify(idle);
    b.beginClassify(busy);
    for (int i = 0; i < 20; ++i) {
        const lmAccState s = Step(i);
        a.update(&s);
    }
    const size_t waiting = QueuedFor(a);
    ASSERT_GE(waiting, 3u);
    EXPECT_EQ(ElementsSeen(a), 0u);
    // b has no averaged sample of its own yet: its pass spends its budget on a's elements.
    const lmAccState quiet{0.0f, 0.0f, 1.0f};
    b.update(&quiet);
    EXPECT_EQ(ElementsSeen(a), 1u);
    EXPECT_EQ(ElementsSeen(b), 0u);
    lm::updateQueue& q = *lm::acc::jointUpdateQueue;
    ASSERT_GT(q.size(), 1u);
    EXPECT_EQ(q[0].owner, nullptr) << "done, taken off at the next pass";
    EXPECT_EQ(q[1].owner, &a);
    EXPECT_EQ(q[1].arrayCursor, 1) << "the second sample is half done";
    b.update(&quiet);
    EXPECT_EQ(ElementsSeen(a), 3u) << "its second half, then one more whole sample";
    EXPECT_EQ(QueuedFor(a), waiting - 3);
    a.endClassify();
    b.endClassify();
    RuRode::kitDelete(idle);
    RuRode::kitDelete(busy);
}

// A buttonless tracker whose own passes never work the queue, and a plain one that does.
class TrackerEvents : public Tracker {
protected:
    void SetUp() override {
        Tracker::SetUp();
        buttonless = LimitedClassifier(-10);
        plain = LimitedClassifier(1000);
        auto* seg = RuRode::kitNew<scriptedSegmenter>();
        seg->script = &script;
        seg->seen = &seen;
        seg->rewind = &rewind;
        seg->preambleToGive = &preamble;
        seg->declareClassifier(buttonless);
        buttonless->baseSeg = seg;
    }
    void TearDown() override {
        RuRode::kitDelete(buttonless);
        RuRode::kitDelete(plain);
        Tracker::TearDown();
    }
    static void Feed(lm::acc& tracker, int from, int to) {
        for (int i = from; i < to; ++i) {
            const lmAccState s = Step(i);
            tracker.update(&s);
        }
    }
    // Quiet samples: the engine's first average comes with the fifth.
    static void FeedQuiet(lm::acc& tracker, int count) {
        const lmAccState s{0.0f, 0.0f, 1.0f};
        for (int i = 0; i < count; ++i) tracker.update(&s);
    }
    limitedClassifier* buttonless = nullptr;
    limitedClassifier* plain = nullptr;
    std::map<int32_t, scriptLine> script;
    std::vector<lmAccState> seen, rewind, preamble;
};

TEST_F(TrackerEvents, AStopAndAStartInOnePassDeferTheSecond) {
    script = {{2, {lm::segmenter::kMotionStarted}}, {5, {lm::segmenter::kMotionStopped, 1}},
              {6, {lm::segmenter::kMotionStarted}}};
    lm::acc t;
    lm::acc u;
    t.beginClassify(buttonless);
    u.beginClassify(plain);
    EXPECT_EQ(t.processingLimit, 0);
    FeedQuiet(u, 4);  // one short of u's first average
    Feed(t, 0, 10);
    EXPECT_TRUE(t.streamState.moveInProgress()) << "the start came on sample 2, outside the queue";
    EXPECT_EQ(seen.size(), 3u) << "samples 3 to 9 wait as raw elements";
    EXPECT_EQ(QueuedFor(t), 7u);

    FeedQuiet(u, 1);  // u's first average, and a pass on u's budget
    EXPECT_EQ(seen.size(), 7u) << "samples 3 to 6 reach the segmenter";
    EXPECT_FALSE(t.streamState.moveInProgress());
    EXPECT_EQ(t.lastClass, 1) << "the stop's final class";
    EXPECT_TRUE(t.eventDeferred);
    EXPECT_EQ(t.segmenter->state, lm::segmenter::kMotionStarted) << "the start is pending";
    EXPECT_EQ(QueuedFor(t), 4u) << "sample 6 carries the pending start; 7 to 9 wait behind it";
    EXPECT_EQ(ElementsSeen(u), 1u) << "the other tracker goes on";

    Feed(t, 10, 11);  // a new call: the deferred event may be handled, but t's budget is 0
    EXPECT_FALSE(t.eventDeferred);
    FeedQuiet(u, 1);
    EXPECT_TRUE(t.streamState.moveInProgress());
    EXPECT_EQ(t.lastClass, -1);
    EXPECT_EQ(t.segmenter->state, lm::segmenter::kNothing);
    EXPECT_EQ(seen.size(), 11u);
    // The classifier spends the rest of that pass on its confidences after the sample before
    // it: the last sample's classification waits for the next budget.
    ASSERT_EQ(QueuedFor(t), 1u);
    lm::updateQueue& q = *lm::acc::jointUpdateQueue;
    EXPECT_TRUE(q[q.size() - 1].classify);
    EXPECT_FALSE(q[q.size() - 1].segment);
    u.endClassify();
    t.endClassify();
}

TEST_F(TrackerEvents, EndingDuringAMotionForcesTheWholeQueue) {
    script = {{1, {lm::segmenter::kMotionStarted}}};
    limitedClassifier* idle = LimitedClassifier(0);
    lm::acc t;
    lm::acc v;
    t.beginClassify(buttonless);
    v.beginClassify(idle);
    Feed(t, 0, 30);
    Feed(v, 0, 30);
    ASSERT_GT(QueuedFor(v), 0u);
    const size_t vWaiting = QueuedFor(v);
    EXPECT_EQ(ElementsSeen(t), 0u);
    const int16_t result = t.endClassify();
    EXPECT_EQ(seen.size(), 30u) << "every raw element reached the segmenter";
    EXPECT_EQ(QueuedFor(t), 0u);
    EXPECT_EQ(QueuedFor(v), 0u);
    EXPECT_EQ(ElementsSeen(v), vWaiting) << "the other tracker's samples went through as well";
    EXPECT_NE(result, -2);
    EXPECT_FALSE(t.streamState.moveInProgress());
    EXPECT_EQ(buttonless->getAllocatedGCStatesCount(), 0);
    v.endClassify();
    RuRode::kitDelete(idle);
}

TEST_F(TrackerEvents, EndingBetweenMotionsDropsTheWaitingRawElements) {
    script = {{1, {lm::segmenter::kMotionStarted}}, {3, {lm::segmenter::kMotionStopped, 0}},
              {4, {lm::segmenter::kMotionStarted}}};
    lm::acc t;
    lm::acc u;
    t.beginClassify(buttonless);
    u.beginClassify(plain);
    Feed(t, 0, 12);
    FeedQuiet(u, 5);
    ASSERT_EQ(t.classState, nullptr) << "stopped, the next start still pending";
    ASSERT_EQ(QueuedFor(t), 8u);
    const size_t seenBefore = seen.size();
    EXPECT_EQ(t.endClassify(), -1);
    EXPECT_EQ(seen.size(), seenBefore) << "dropped, not processed";
    EXPECT_EQ(QueuedFor(t), 0u);
    EXPECT_EQ(t.lastClass, 0);
    u.endClassify();
}

TEST_F(TrackerEvents, APreambleGoesToTheFrontAndAnAbortReplaysItsSamples) {
    // The start brings 5 earlier samples (one average); the abort finds no class and hands
    // back 6 samples, of which the third starts a motion again.
    preamble.assign(5, lmAccState{0.0f, 0.0f, 1.0f});
    for (int i = 0; i < 6; ++i) rewind.push_back(lmAccState{0.5f, 0.5f, float(i)});
    buttonless->allowRejectionByValidScores = true;  // and no array accepts: the abort finds no class
    for (float& v : buttonless->scaledArrayValidScores.items) v = 0.0f;
    script = {{0, {lm::segmenter::kMotionStarted}}, {3, {lm::segmenter::kMotionAborted}},
              {6, {lm::segmenter::kMotionStarted}}};
    lm::acc t;
    lm::acc u;
    t.beginClassify(buttonless);
    u.beginClassify(plain);
    Feed(t, 0, 1);
    ASSERT_EQ(QueuedFor(t), 1u) << "the preamble's average";
    lm::updateQueue& q = *lm::acc::jointUpdateQueue;
    EXPECT_TRUE(q[0].classify);
    EXPECT_FALSE(q[0].segment);
    Feed(t, 1, 4);  // raw elements for samples 1 to 3
    FeedQuiet(u, 1);  // u's pass: the preamble, samples 1 and 2, then the abort at sample 3
    EXPECT_FALSE(t.streamState.moveInProgress());
    EXPECT_EQ(t.lastClass, -1);
    // The replay: samples 0 and 1 of the rewind go to the segmenter at once (the abort is this
    // call's event, so the start on the third waits), the rest wait as raw elements.
    ASSERT_EQ(seen.size(), 7u);
    EXPECT_EQ(seen[4].accZ, 0.0f);
    EXPECT_EQ(seen[6].accZ, 2.0f);
    EXPECT_TRUE(t.eventDeferred);
    EXPECT_EQ(QueuedFor(t), 4u) << "rewind samples 2 to 5 at the front";
    EXPECT_EQ(q[0].owner, &t);
    EXPECT_EQ(q[0].raw.accZ, 2.0f);
    Feed(t, 4, 5);
    FeedQuiet(u, 1);
    EXPECT_TRUE(t.streamState.moveInProgress()) << "the pending start, a call later";
    t.endClassify();
    u.endClassify();
}

TEST_F(TrackerEvents, ASegmenterCopyThatCannotBeMadeLeavesAPlainTracker) {
    // A real segmenter without classes gives no copy.
    auto* plainSeg = RuRode::kitNew<lm::segmenter>();
    lm::segmenter* saved = buttonless->baseSeg;
    buttonless->baseSeg = plainSeg;
    lm::acc t;
    t.beginClassify(buttonless);
    EXPECT_NE(t.classifier, nullptr);
    EXPECT_EQ(t.processingLimit, -10) << "no room made for a segmenter";
    buttonless->limit = 1000;
    t.endClassify();
    t.beginClassify(buttonless);
    Feed(t, 0, 20);
    EXPECT_GT(ElementsSeen(t), 0u) << "classifies as without a segmenter";
    EXPECT_GE(t.endClassify(), -1);
    buttonless->baseSeg = saved;
    RuRode::kitDelete(plainSeg);
}

TEST_F(TrackerEvents, ATrackerDestroyedWhileClassifyingGivesItsStateBack) {
    script = {{0, {lm::segmenter::kMotionStarted}}};
    {
        lm::acc t;
        t.beginClassify(buttonless);
        Feed(t, 0, 10);
        EXPECT_EQ(buttonless->getAllocatedGCStatesCount(), 1);
        EXPECT_GT(QueuedFor(t), 0u);
    }
    EXPECT_EQ(buttonless->getAllocatedGCStatesCount(), 0);
    EXPECT_TRUE(lm::acc::jointUpdateQueue->empty());
}

TEST_F(TrackerEvents, AnUnknownEventCodeGoesToTheSinkAndStays) {
    script = {{1, {7}}};
    lm::acc t;
    t.beginClassify(buttonless);
    Feed(t, 0, 4);
    EXPECT_NE(sunk.find("Unexpected signal"), std::string::npos);
    EXPECT_EQ(t.segmenter->state, 7);
    EXPECT_EQ(seen.size(), 2u) << "a pending code keeps samples from the segmenter";
    t.endClassify();
}

TEST_F(Tracker, TheMergeCountFollowsTheEngine) {
    limitedClassifier* c = LimitedClassifier(1000);
    lm::acc tracker;
    tracker.beginClassify(c);
    EXPECT_EQ(tracker.countSinceLastSample(), 0u);
    // Four samples, then every fifth: the first output restarts the count at 1.
    std::vector<uint32_t> counts;
    for (int i = 0; i < 6; ++i) {
        const lmAccState s{0.0f, 0.0f, 1.0f};
        tracker.update(&s);
        counts.push_back(tracker.countSinceLastSample());
    }
    EXPECT_EQ(counts, (std::vector<uint32_t>{1, 2, 3, 4, 1, 2}));
    // A quiet run is forced out after 81 samples without restarting the count.
    for (int i = 0; i < 200; ++i) {
        const lmAccState s{0.0f, 0.0f, 1.0f};
        tracker.update(&s);
    }
    EXPECT_EQ(tracker.countSinceLastSample(), 202u);
    tracker.endClassify();
    tracker.beginClassify(c);
    EXPECT_EQ(tracker.countSinceLastSample(), 0u);
    tracker.endClassify();
    RuRode::kitDelete(c);
}

}  // namespace
