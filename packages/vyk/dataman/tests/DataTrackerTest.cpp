#include <gtest/gtest.h>

#include <memory>

#include "DataManTestSupport.h"

namespace DataSystem::test {

namespace {

class TrackerTest : public ::testing::Test {
protected:
    void SetUp() override { UseDataManCategory(); }

    // A store whose frames are one record of `record` bytes: 4 more with the subframe word.
    void Make(uint32_t record, DataManInitialization init = GameSettings()) {
        mStore = std::make_unique<DataMan>(init);
        mStore->Ready();
        mProvider = std::make_unique<SizedProvideable>(*mStore, 3, record);
        mStore->RegisterIRestoreable(3, &mRestoreable);
    }
    void Steps(uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) mStore->GatherAllData();
    }
    DataTracker& Tracker() { return *mStore->GetDataTracker(); }
    uint32_t LiveFrames() {
        uint32_t n = 0;
        for (uint32_t s = 0; s < Tracker().GetState().mMaxFramesTracked; ++s) n += Tracker().Header(s).IsAlive() ? 1 : 0;
        return n;
    }
    // The record restored as entry 0 for frame number f.
    std::vector<uint8_t> Restored(uint32_t f) {
        mRestoreable.mCalls.clear();
        mStore->RestoreData(f, 1.0f, 1.0f, false);
        return mRestoreable.mCalls.empty() ? std::vector<uint8_t>{} : mRestoreable.mCalls[0].entries[0];
    }

    std::unique_ptr<DataMan> mStore;
    std::unique_ptr<SizedProvideable> mProvider;
    RecordingRestoreable mRestoreable;
};

TEST_F(TrackerTest, BudgetIsCutToAMultipleOfSixteenAndKeptClearOfTheInvalidSlot) {
    const std::pair<int32_t, uint32_t> cases[] = {
        {2700, 2688}, {2688, 2688}, {17, 16}, {16, 16}, {15, 16}, {0, 16}, {-5, 16}, {0xFFFF, 0xFFF0}, {0x10000, 0xFFF0}, {1 << 20, 0xFFF0},
    };
    for (auto [budget, slots] : cases) EXPECT_EQ(DataTracker::SizeBudget(budget), slots) << budget;
    DataTracker tracker(-1, 2700, 0x1000, 0.85f);
    EXPECT_EQ(tracker.GetState().mMaxFramesTracked, 2688u);
}

TEST_F(TrackerTest, ReadyAllocatesBuffersOfAtMostAQuarterMebibyte) {
    struct Case {
        uint32_t desired, buffers, size;
    };
    const Case cases[] = {{0x200000, 8, 0x40000}, {100 * 1024, 1, 100 * 1024}, {0x40001, 2, 0x40000}};
    for (const Case& c : cases) {
        DataTracker tracker(-1, 64, c.desired, 0.85f);
        tracker.Ready();
        tracker.Ready();  // a second call keeps the buffers
        EXPECT_EQ(tracker.GetNumBuffers(), c.buffers) << c.desired;
        EXPECT_EQ(tracker.GetBufferSize(), c.size) << c.desired;
        EXPECT_EQ(tracker.GetActualBufferSize(), c.buffers * c.size);
    }
}

TEST_F(TrackerTest, WhenHeadersRunOutTheHeadSlotIsNeverAlive) {
    Make(24);  // 28-byte frames
    Steps(2689);
    EXPECT_EQ(LiveFrames(), 2687u);
    EXPECT_EQ(mStore->GetOldestFrameNumberWritten(), 2u);
    EXPECT_EQ(mStore->GetLastFrameNumberWritten(), 2688u);
    EXPECT_EQ(Tracker().GetNumTimesFramesLooped(), 1u);
    EXPECT_FALSE(Tracker().Header(Tracker().GetState().mHeadFrameIndex).IsAlive());
    EXPECT_STREQ(Tracker().CheckChain(), "");
    // Frame 0 is gone: asking for it restores the tail, frame 2.
    mRestoreable.mCalls.clear();
    mStore->RestoreData(0, 0.5f, 1.0f, false);
    ASSERT_EQ(mRestoreable.mCalls.size(), 1u);
    EXPECT_EQ(mRestoreable.mCalls[0].entries[0], ExpectedRecord(2, 3, 24));
    EXPECT_EQ(mRestoreable.mCalls[0].entries[1], ExpectedRecord(2, 3, 24));
}

TEST_F(TrackerTest, WhenBytesRunOutTheNextFrameStartsBufferZeroAndDropsTheOldest) {
    Make(4996);  // 5,000-byte frames: 52 to a buffer
    Steps(416);
    EXPECT_EQ(LiveFrames(), 416u);
    EXPECT_EQ(mStore->GetOldestFrameNumberWritten(), 0u);
    for (uint32_t b = 0; b < 8; ++b) {
        const uint32_t first = Tracker().GetFirstFrameIndexInDataBuffer(b);
        const uint32_t last = Tracker().GetLastFrameIndexInDataBuffer(b);
        EXPECT_EQ(Tracker().Header(first).GetFrameNumber(), b * 52);
        EXPECT_EQ(Tracker().Header(last).GetFrameNumber(), b * 52 + 51);
    }
    Steps(1);
    EXPECT_EQ(LiveFrames(), 416u);
    EXPECT_EQ(mStore->GetOldestFrameNumberWritten(), 1u);
    EXPECT_EQ(mStore->GetLastFrameNumberWritten(), 416u);
    const FrameHeader& newest = Tracker().Header(Tracker().GetState().mLastValidFrameIndex);
    EXPECT_EQ(newest.GetDataBufferID(), 0u);
    EXPECT_EQ(newest.GetDataLocation(), 0u);
    EXPECT_STREQ(Tracker().CheckChain(), "");
    EXPECT_EQ(Restored(2), ExpectedRecord(2, 3, 4996));
}

TEST_F(TrackerTest, AFrameEndingABufferOfOddSizeSendsTheNextToItsStart) {
    DataManInitialization init = GameSettings();
    init.desiredsize = 10001;
    init.tempbufsize = 0x4000;
    Make(9997, init);  // each frame fills the buffer; the next location rounds up past its end
    Steps(3);
    const FrameHeader& newest = Tracker().Header(Tracker().GetState().mLastValidFrameIndex);
    EXPECT_EQ(newest.GetDataLocation(), 0u);
    EXPECT_EQ(LiveFrames(), 1u);
    EXPECT_EQ(mStore->GetOldestFrameNumberWritten(), 2u);
    EXPECT_EQ(Restored(2), ExpectedRecord(2, 3, 9997));
}

TEST_F(TrackerTest, ClosestIndexPrefersTheFrameBeforeTheNewest) {
    Make(24);
    Steps(10);  // frames 0 to 9
    struct Case {
        uint32_t asked;
        bool roundUp;
        uint32_t found;
    };
    const Case cases[] = {{0, false, 0}, {1, false, 1}, {3, false, 3}, {5, false, 5}, {8, false, 8}, {9, false, 8},
                          {9, true, 8},  {10, false, 9}, {500, false, 9}, {10, true, 10}};
    for (const Case& c : cases) {
        const uint32_t slot = Tracker().GetClosestIndexToFrameNumber(c.asked, c.roundUp);
        EXPECT_EQ(Tracker().Header(slot).GetFrameNumber(), c.found) << c.asked << " " << c.roundUp;
    }
    EXPECT_EQ(Tracker().GetClosestIndexToFrameNumber(10, true), Tracker().GetState().mHeadFrameIndex);
}

TEST_F(TrackerTest, SkipsStayInsideTheStore) {
    Make(24);
    Steps(10);
    EXPECT_EQ(mStore->SkipForward(2, 3), 5u);
    EXPECT_EQ(mStore->SkipForward(7, 50), 9u);  // never onto the head slot
    EXPECT_EQ(mStore->SkipBackward(5, 2), 3u);
    EXPECT_EQ(mStore->SkipBackward(3, 50), 0u);
    EXPECT_EQ(mStore->GetNextFrameNumber(9), 9u);  // 9 is looked up as 8
    EXPECT_EQ(mStore->GetPreviousFrameNumber(4), 3u);
}

TEST_F(TrackerTest, EraseKeepsTheNewestFramesAndAlwaysOne) {
    const std::pair<int32_t, uint32_t> cases[] = {{1, 1}, {0, 1}, {-3, 1}, {5, 5}, {50, 20}};
    for (auto [count, left] : cases) {
        Make(24);
        Steps(20);
        mStore->EraseAllButLastNFrames(count);
        EXPECT_EQ(LiveFrames(), left) << count;
        EXPECT_EQ(mStore->GetLastFrameNumberWritten(), 19u);
        EXPECT_EQ(mStore->GetOldestFrameNumberWritten(), 20 - left);
        EXPECT_STREQ(Tracker().CheckChain(), "");
    }
}

TEST_F(TrackerTest, PinsAreRefusedAtTheRatioAndBeyondFour) {
    Make(4996);
    Steps(416);
    // 356 frames of 5,000 bytes are 84.9 % of 2 MiB, 357 are 85.1 %; the last slot is not counted.
    const int32_t atRatio = mStore->RequestPin(0, 357, 0);
    EXPECT_EQ(atRatio, -1);
    const int32_t below = mStore->RequestPin(0, 356, 0);
    EXPECT_GE(below, 0);
    EXPECT_EQ(mStore->GetPinStartFrame(below), 0u);
    EXPECT_EQ(mStore->GetPinEndFrame(below), 356u);
    mStore->ReleasePin(below);
    EXPECT_EQ(mStore->GetNumActivePins(), 0);

    int32_t ids[4];
    for (int i = 0; i < 4; ++i) {
        ids[i] = mStore->RequestPin(10 * i, 10 * i + 3, 0);
        EXPECT_EQ(ids[i], i + 1);  // ids keep counting after a release
    }
    EXPECT_EQ(mStore->GetNumActivePins(), 4);
    EXPECT_EQ(mStore->RequestPin(100, 103, 0), -1);
    EXPECT_EQ(mStore->GetMaxPinsAllowed(), 4);
    mStore->ReleasePin(ids[2]);
    EXPECT_EQ(mStore->GetPinStartFrame(ids[2]), kInvalidFrameNumber);
    EXPECT_EQ(mStore->GetPinEndFrame(77), kInvalidFrameNumber);
    EXPECT_GE(mStore->RequestPin(100, 103, 0), 0);
}

TEST_F(TrackerTest, PinsWithNothingToProtectAreRefused) {
    Make(4996);
    Steps(20);
    EXPECT_EQ(mStore->RequestPin(5, 5, 0), -1);  // one frame: nothing counted
    const int32_t range = mStore->RequestPin(5, 8, 0);
    ASSERT_GE(range, 0);
    EXPECT_EQ(mStore->RequestPin(5, 8, 0), -1);  // all pinned already
    EXPECT_GE(mStore->RequestPin(12, 12, 2), 0);  // a frame with more to come
}

TEST_F(TrackerTest, AdditionalFramesArePinnedAsTheyAreRecorded) {
    Make(4996);
    Steps(20);
    const int32_t pin = mStore->RequestPin(18, 19, 3);
    ASSERT_GE(pin, 0);
    EXPECT_EQ(mStore->GetPinEndFrame(pin), 19u);
    Steps(5);
    EXPECT_EQ(mStore->GetPinEndFrame(pin), 22u);
    const uint32_t slot = Tracker().GetClosestIndexToFrameNumber(22, false);
    EXPECT_TRUE(Tracker().Header(slot).IsPinned());
    EXPECT_FALSE(Tracker().Header(Tracker().ShuffleForward(slot)).IsPinned());
}

TEST_F(TrackerTest, APinnedRangeSurvivesBeingOvertaken) {
    Make(4996);
    Steps(30);
    const int32_t pin = mStore->RequestPin(10, 20, 0);
    ASSERT_GE(pin, 0);
    Steps(1500);
    EXPECT_GT(mStore->GetOldestFrameNumberWritten(), 20u);
    EXPECT_STREQ(Tracker().CheckChain(), "");
    for (uint32_t f : {10u, 15u}) EXPECT_EQ(Restored(f), ExpectedRecord(f, 3, 4996)) << f;
    EXPECT_EQ(Restored(20), ExpectedRecord(19, 3, 4996));  // the pin's last frame is looked up as the one before
    // New frames were placed around the pinned bytes: the newest frames are intact too.
    EXPECT_EQ(Restored(1528), ExpectedRecord(1528, 3, 4996));
    mStore->ReleasePin(pin);
    const uint32_t tail = mStore->GetOldestFrameNumberWritten();
    EXPECT_EQ(Restored(15), ExpectedRecord(tail, 3, 4996));
    for (uint32_t s = 0; s < Tracker().GetState().mMaxFramesTracked; ++s) {
        const FrameHeader& h = Tracker().Header(s);
        EXPECT_FALSE(h.IsAlive() && h.GetFrameNumber() < tail) << s;
    }
    Steps(1000);
    EXPECT_STREQ(Tracker().CheckChain(), "");
}

TEST_F(TrackerTest, FramesThatCannotBePlacedAreRefused) {
    struct Case {
        const char* what;
        uint32_t desired, budget, record;
        float ratio;
        uint32_t pinFirst, pinLast;
        uint32_t before, bigRecord;
    };
    const Case cases[] = {
        // A frame longer than the one buffer.
        {"longer than a buffer", 100 * 1024, 2700, 1000, 0.85f, 0, 0, 5, 110000},
        // Ten frames of 10,000 bytes pinned fill the buffer but for 2,400 bytes.
        {"no room around the pins", 100 * 1024, 2700, 9996, 0.99f, 0, 9, 10, 9996},
        // Fifteen of sixteen slots pinned: the head could not move on.
        {"every slot pinned", 0x10000, 16, 96, 0.99f, 0, 14, 15, 96},
    };
    for (const Case& c : cases) {
        DataManInitialization init = GameSettings();
        init.desiredsize = c.desired;
        init.numframes = c.budget;
        init.pinratio = c.ratio;
        init.tempbufsize = 0x20000;
        Make(c.record, init);
        Steps(c.before);
        if (c.pinLast > c.pinFirst) {
            ASSERT_GE(mStore->RequestPin(c.pinFirst, c.pinLast, 0), 0) << c.what;
        }
        const uint32_t newest = mStore->GetLastFrameNumberWritten();
        const uint32_t oldest = mStore->GetOldestFrameNumberWritten();
        mProvider->mSize = c.bigRecord;
        mProvider->mProvider = nullptr;
        mStore->DeleteProvider(mStore->GetDataProviderManager()->GetProvider(3));
        mProvider = std::make_unique<SizedProvideable>(*mStore, 3, c.bigRecord);
        Steps(3);
        EXPECT_EQ(mStore->GetLastFrameNumberWritten(), newest) << c.what;
        EXPECT_EQ(mStore->GetOldestFrameNumberWritten(), oldest) << c.what;
        EXPECT_EQ(Tracker().GetHeadFrameHeader().GetFrameNumber(), newest + 1) << c.what;
        EXPECT_STREQ(Tracker().CheckChain(), "") << c.what;
    }
}

}  // namespace

}  // namespace DataSystem::test
