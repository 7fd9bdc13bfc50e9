#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "scaffold/BoundedList.h"
#include "scaffold/DebugGraphXY.h"
#include "scaffold/FiniteHistory.h"
#include "scaffold/Histogram.h"
#include "scaffold/Observable.h"
#include "scaffold/PointGraphEval.h"
#include "scaffold/Quicklist.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/TestPlatform.h"

namespace {

TEST(BoundedList, RefusesWhenFullAndKeepsWhatItHolds) {
    Vyk::BoundedList<int, 3> list("test list");
    for (int v : {1, 2, 3}) EXPECT_TRUE(list.Add(v));
    EXPECT_FALSE(list.Add(4)) << "full";
    EXPECT_FALSE(list.Add(5)) << "still full (reported only the first time)";
    EXPECT_EQ(std::vector<int>(list.begin(), list.end()), (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(list.RemoveOne(9));
    EXPECT_TRUE(list.RemoveOne(1));
    EXPECT_EQ(std::vector<int>(list.begin(), list.end()), (std::vector<int>{3, 2})) << "the last takes its place";
    EXPECT_TRUE(list.Add(4));
    EXPECT_EQ(list.Count(), 3u);
    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
}

TEST(PointGraphEval, InterpolatesInsideAndHoldsTheEndsOutside) {
    const float xs[] = {0.0f, 1.0f};
    const float ys[] = {10.0f, 20.0f};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float x, y;
    } cases[] = {{0.5f, 15.0f}, {-1.0f, 10.0f}, {0.0f, 10.0f}, {1.0f, 20.0f}, {7.0f, 20.0f}, {nan, 10.0f}};
    for (const auto& c : cases) EXPECT_EQ(Vyk::PointGraphEval::Evaluate(2, xs, ys, c.x), c.y) << c.x;
}

TEST(PointGraphEval, ASegmentWithoutWidthGivesTheLaterY) {
    const float xs[] = {0.0f, 1.0f, 1.0f, 2.0f};
    const float ys[] = {0.0f, 5.0f, 9.0f, 11.0f};
    EXPECT_EQ(Vyk::PointGraphEval::Evaluate(4, xs, ys, 1.0f), 9.0f);  // the later of (1, 5) and (1, 9)
    EXPECT_EQ(Vyk::PointGraphEval::Evaluate(4, xs, ys, 1.5f), 10.0f);
    // A damaged point (NaN) makes its segment widthless: the segment's end value, never NaN.
    const float damaged[] = {0.0f, std::numeric_limits<float>::quiet_NaN(), 2.0f};
    const float dy[] = {0.0f, 5.0f, 7.0f};
    EXPECT_EQ(Vyk::PointGraphEval::Evaluate(3, damaged, dy, 1.0f), 7.0f);
    const float equal[] = {1.0f, 1.0f};
    const float ey[] = {4.0f, 6.0f};
    EXPECT_EQ(Vyk::PointGraphEval::Evaluate(2, equal, ey, 1.0f), 6.0f);
    EXPECT_EQ(Vyk::PointGraphEval::Evaluate(0, equal, ey, 1.0f), 0.0f);
}

TEST(PointGraphEval, ReadsBigEndianPointsOfLoadedData) {
    struct tGraph {
        be<float> x[4];
        be<float> y[4];
    } graph;
    const float xs[] = {0, 1, 2, 4}, ys[] = {0, 2, 4, 0};
    for (int i = 0; i < 4; ++i) graph.x[i] = xs[i], graph.y[i] = ys[i];
    EXPECT_EQ(Vyk::PointGraphEval::Evaluate(4, graph.x, graph.y, 3.0f), 2.0f);
}

TEST(FiniteHistory, CountsToTwiceTheSizeOnceThenCycles) {
    Vyk::FiniteHistory<int> h;
    for (int i = 0; i < 45; ++i) h.Add(i, uint32_t(100 + i));
    EXPECT_EQ(h.mNumValidEntries, 45);
    EXPECT_EQ(h.mEntries[14].mEntry, 44);  // age 0 sits in slot 14
    EXPECT_EQ(h.RetrieveIMPL(0), 44);
    EXPECT_EQ(h.RetrieveTick(0), 144u);
    EXPECT_EQ(h.RetrieveIMPL(29), 15);

    for (int i = 45; i < 60; ++i) h.Add(i, 0);
    EXPECT_EQ(h.mNumValidEntries, 30);  // was 59
    h.Add(60, 0);
    EXPECT_EQ(h.mNumValidEntries, 31);
    EXPECT_EQ(h.RetrieveIMPL(0), 60);
    EXPECT_EQ(h.RetrieveIMPL(1), 59);
}

TEST(FiniteHistory, AgesBeyondTheEntriesHeldGiveTheOldestAndAssert) {
    corvalo::test::ExpectAssertions expect;
    Vyk::FiniteHistory<int, 4> h;
    EXPECT_EQ(h.RetrieveIMPL(0), 0);  // empty
    h.Add(5, 0);
    h.Add(6, 0);
    EXPECT_EQ(h.RetrieveIMPL(1), 5);
    EXPECT_EQ(h.RetrieveIMPL(3), 5);
    EXPECT_EQ(h.RetrieveIMPL(-1), 6);
    EXPECT_EQ(expect.count(), 3);
    h.Clear();
    EXPECT_EQ(h.GetNumEntries(), 0);
}

TEST(Quicklist, HoldsFourAndRefusesAFifth) {
    corvalo::test::ExpectAssertions expect;
    Vyk::Quicklist<int> list;
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(list.Add(i * 10));
    EXPECT_FALSE(list.Add(40));
    EXPECT_EQ(expect.count(), 1);
    EXPECT_EQ(list.Size(), 4);
    EXPECT_EQ(list[3], 30);
    Vyk::Quicklist<int> copy = list;
    EXPECT_EQ(copy.mNumEntries, 4);
    EXPECT_EQ(copy[2], 20);
}

enum eTrick { kTrickOllie, kTrickKickflip, kTrickCount };

TEST(Histogram, CountersSaturateAt127EitherWay) {
    Vyk::Histogram<eTrick, kTrickCount> h;
    const struct {
        int start, delta, result;
    } cases[] = {{120, 20, 127}, {-120, -20, -127}, {0, 127, 127}, {0, -128, -127}, {5, -3, 2}, {127, 1000, 127}};
    for (const auto& c : cases) {
        h.Clear();
        h.Accumulate(kTrickKickflip, c.start);
        h.Accumulate(kTrickKickflip, c.delta);
        EXPECT_EQ(h.Get(kTrickKickflip), c.result) << c.start << " + " << c.delta;
        EXPECT_EQ(h.Get(kTrickOllie), 0);
    }
    corvalo::test::ExpectAssertions expect;
    h.Accumulate(kTrickCount, 1);
    EXPECT_EQ(expect.count(), 1);
}

class IWatcher {
public:
    virtual ~IWatcher() = default;
    virtual void OnEvent(int value) = 0;
};

class Watcher : public IWatcher {
public:
    Watcher(std::vector<int>& log, int id) : mLog(log), mId(id) {}
    void OnEvent(int value) override {
        mLog.push_back(mId * 100 + value);
        if (mpDetachDuring) mpDetachDuring->Detach(mpToDetach);
    }
    std::vector<int>& mLog;
    int mId;
    Vyk::Observable<IWatcher>* mpDetachDuring = nullptr;
    IWatcher* mpToDetach = nullptr;
};

TEST(Observable, NotifiesTheListAsItStoodInOrder) {
    std::vector<int> log;
    Watcher a(log, 1), b(log, 2);
    Vyk::Observable<IWatcher> subject;
    EXPECT_TRUE(subject.Attach(&a));
    EXPECT_TRUE(subject.Attach(&b));
    a.mpDetachDuring = &subject;
    a.mpToDetach = &b;  // b is still called this time
    subject.Notify(&IWatcher::OnEvent, 7);
    EXPECT_EQ(log, (std::vector<int>{107, 207}));
    a.mpDetachDuring = nullptr;
    subject.Notify(&IWatcher::OnEvent, 8);
    EXPECT_EQ(log, (std::vector<int>{107, 207, 108}));
}

TEST(Observable, HoldsTenObservers) {
    std::vector<int> log;
    std::vector<Watcher> watchers;
    for (int i = 0; i < 11; ++i) watchers.emplace_back(log, i);
    Vyk::Observable<IWatcher> subject;
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(subject.Attach(&watchers[i]));
    corvalo::test::ExpectAssertions expect;
    EXPECT_FALSE(subject.Attach(&watchers[10]));
    EXPECT_TRUE(subject.Attach(&watchers[3]));  // already there
    EXPECT_EQ(subject.GetNumObservers(), 10);
}

TEST(DebugGraphXY, KeepsTheNewestPointsFirstAndScalesThem) {
    corvalo::test::CountingAllocator counting;
    corvalo::test::ScopedDefaultAllocator scope(&counting);
    {
        Vyk::util::DebugGraphXY graph(10, 20, 100, 50, 3);
        EXPECT_STREQ(counting.mLastName, "XYPoints");
        graph.AddPoint(0.5f, 0.5f);
        graph.AddPoint(-0.019f, 1.0f);
        EXPECT_EQ(graph.GetNumPoints(), 2);
        EXPECT_EQ(graph.GetPoint(0).X, -1);  // -1.9 truncates toward zero
        EXPECT_EQ(graph.GetPoint(0).Y, 50);
        EXPECT_EQ(graph.GetPoint(1).X, 50);
        graph.AddPoint(0.1f, 0.0f);
        graph.AddPoint(0.2f, std::numeric_limits<float>::quiet_NaN());
        EXPECT_EQ(graph.GetNumPoints(), 3);
        EXPECT_EQ(graph.GetPoint(0).X, 20);
        EXPECT_EQ(graph.GetPoint(0).Y, std::numeric_limits<int>::min());
        EXPECT_EQ(graph.GetPoint(2).X, -1);  // the first point fell off
    }
    EXPECT_EQ(counting.mFrees, 1);

    Vyk::util::DebugGraphXY none(0, 0, 1, 1, 0);
    none.AddPoint(1, 1);
    EXPECT_EQ(none.GetNumPoints(), 0);
}

}  // namespace
