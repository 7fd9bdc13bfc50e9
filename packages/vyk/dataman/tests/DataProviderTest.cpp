#include <gtest/gtest.h>

#include <memory>

#include "DataManTestSupport.h"
#include "dataman/TimeController.h"
#include "jobs/JobScheduler.h"
#include "jobs/SchedulerBackend.h"

namespace DataSystem::test {

namespace {

class ProviderTest : public ::testing::Test {
protected:
    void SetUp() override { UseDataManCategory(); }
    void Make(DataManInitialization init = GameSettings()) {
        mStore = std::make_unique<DataMan>(init);
        mStore->Ready();
    }
    // The subframe words of the newest stored frame.
    std::vector<Subframe> NewestSubframes() {
        const DataTracker& t = *mStore->GetDataTracker();
        const uint32_t slot = t.GetState().mLastValidFrameIndex;
        const uint8_t* bytes = t.FrameBytes(slot);
        std::vector<Subframe> out;
        uint32_t at = 0;
        for (uint32_t n = 0; n < t.Header(slot).GetNumSubframes(); ++n) {
            Subframe w;
            std::memcpy(&w, bytes + at, 4);
            out.push_back(w);
            at += 4 + w.GetSize();
        }
        EXPECT_EQ(at, t.Header(slot).GetDataStoredSize());
        return out;
    }
    std::unique_ptr<DataMan> mStore;
};

TEST_F(ProviderTest, ProvidersAreGatheredAndRestoredInIdOrder) {
    Make();
    std::vector<uint32_t> order;
    RecordingRestoreable r[3];
    std::unique_ptr<SizedProvideable> p[3];
    const uint32_t ids[3] = {3, 1, 5};
    for (int i = 0; i < 3; ++i) {
        p[i] = std::make_unique<SizedProvideable>(*mStore, ids[i], 10 + ids[i]);
        r[i].mOrder = &order;
        r[i].mTag = ids[i];
        mStore->RegisterIRestoreable(ids[i], &r[i]);
    }
    EXPECT_EQ(mStore->GetDataProviderManager()->GetProvider(5), p[2]->mProvider);
    EXPECT_EQ(mStore->GetDataProviderManager()->GetProvider(2), nullptr);
    for (int i = 0; i < 3; ++i) mStore->GatherAllData();
    const std::vector<Subframe> words = NewestSubframes();
    ASSERT_EQ(words.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(words[i].GetProviderID(), uint32_t(2 * i + 1));
        EXPECT_EQ(words[i].GetSize(), 11u + 2 * i);
        EXPECT_FALSE(words[i].IsCompressed());
    }
    mStore->RestoreData(1, 0.25f, 2.0f, true);
    EXPECT_EQ(order, (std::vector<uint32_t>{1, 3, 5}));
    ASSERT_EQ(r[0].mCalls.size(), 1u);
    EXPECT_EQ(r[0].mCalls[0].entries[0], ExpectedRecord(1, 3, 13));
    EXPECT_EQ(r[0].mCalls[0].entries[1], ExpectedRecord(0, 3, 13));
    EXPECT_EQ(r[0].mCalls[0].fraction, 0.25f);
    EXPECT_EQ(r[0].mCalls[0].rate, 2.0f);
    EXPECT_TRUE(r[0].mCalls[0].rewinding);
}

TEST_F(ProviderTest, AProviderMissingFromEitherFrameIsNotRestored) {
    Make();
    SizedProvideable sometimes(*mStore, 2, 40);
    SizedProvideable always(*mStore, 4, 8);
    RecordingRestoreable rs, ra;
    mStore->RegisterIRestoreable(2, &rs);
    mStore->RegisterIRestoreable(4, &ra);
    mStore->GatherAllData();  // frame 0: both
    sometimes.mSize = 0;
    mStore->GatherAllData();  // frame 1: only id 4
    EXPECT_EQ(NewestSubframes().size(), 1u);
    sometimes.mSize = 40;
    mStore->GatherAllData();  // frame 2: both
    mStore->GatherAllData();
    mStore->RestoreData(1, 1.0f, 1.0f, false);  // frames 1 and 0
    mStore->RestoreData(2, 1.0f, 1.0f, false);  // frames 2 and 1
    mStore->RestoreData(3, 1.0f, 1.0f, false);  // frames 2 and 1 again: the newest is looked up as the one before
    EXPECT_TRUE(rs.mCalls.empty());
    EXPECT_EQ(ra.mCalls.size(), 3u);
    mStore->DeregisterIRestoreable(4);
    mStore->DeregisterIRestoreable(9);  // unknown: nothing happens
    mStore->RegisterIRestoreable(9, &rs);  // no provider: not kept
    mStore->RestoreData(2, 1.0f, 1.0f, false);
    EXPECT_EQ(ra.mCalls.size(), 3u);
    EXPECT_EQ(mStore->GetDataProviderManager()->PrepareRestore(9, Subframe(4, 9, false), nullptr, 0), 0u);
}

TEST_F(ProviderTest, RecordsPastTheirCapacityOrTheFrameBufferAreDropped) {
    DataManInitialization init = GameSettings();
    init.tempbufsize = 64;
    Make(init);
    SizedProvideable first(*mStore, 1, 40);
    SizedProvideable second(*mStore, 2, 40);
    SizedProvideable tooBig(*mStore, 3, 20, 16);
    mStore->GatherAllData();
    EXPECT_EQ(first.mLastSubmitted, 40);
    EXPECT_EQ(tooBig.mLastSubmitted, 0);  // past its capacity: nothing appended
    const std::vector<Subframe> words = NewestSubframes();
    ASSERT_EQ(words.size(), 1u);  // id 2 would pass the 64-byte frame buffer
    EXPECT_EQ(words[0].GetProviderID(), 1u);
    EXPECT_EQ(mStore->GetLastFrameSize(), 44);
}

TEST_F(ProviderTest, RecordsOverThirtyTwoBytesAreCompressedWhenAllowed) {
    Qe::Jobs::JobScheduler scheduler;
    ASSERT_TRUE(scheduler.Initialize(128));
    // Like the game's scheduler: no workers, so the adding and the waiting thread run the jobs.
    scheduler.GetBackend()->SetCallingThreadMayRunJobsImmediate(true);
    scheduler.GetBackend()->SetCallingThreadMayRunJobsDeferred(true);
    for (Qe::Jobs::JobScheduler* jobs : {static_cast<Qe::Jobs::JobScheduler*>(nullptr), &scheduler}) {
        DataManInitialization init = GameSettings();
        init.compressionallowed = kDataManCompressionAllowed_true;
        init.jobscheduler = jobs;
        Make(init);
        SizedProvideable small(*mStore, 1, 32, 200);
        SizedProvideable large(*mStore, 2, 33, 200);
        SizedProvideable varied(*mStore, 3, 180);
        large.mZeros = true;
        RecordingRestoreable rs, rl, rv;
        mStore->RegisterIRestoreable(1, &rs);
        mStore->RegisterIRestoreable(2, &rl);
        mStore->RegisterIRestoreable(3, &rv);
        for (int i = 0; i < 3; ++i) mStore->GatherAllData();
        const std::vector<Subframe> words = NewestSubframes();
        ASSERT_EQ(words.size(), 3u);
        EXPECT_FALSE(words[0].IsCompressed());
        EXPECT_EQ(words[0].GetSize(), 32u);
        EXPECT_TRUE(words[1].IsCompressed());
        EXPECT_LT(words[1].GetSize(), 33u);
        EXPECT_TRUE(words[2].IsCompressed());
        mStore->RestoreData(2, 1.0f, 1.0f, false);
        ASSERT_EQ(rl.mCalls.size(), 1u);
        EXPECT_EQ(rl.mCalls[0].entries[0], std::vector<uint8_t>(33, 0));
        ASSERT_EQ(rv.mCalls.size(), 1u);
        EXPECT_EQ(rv.mCalls[0].entries[0], ExpectedRecord(1, 3, 180));
        EXPECT_EQ(rv.mCalls[0].entries[1], ExpectedRecord(0, 3, 180));
        EXPECT_EQ(rs.mCalls[0].entries[0], ExpectedRecord(1, 1, 32));
    }
}

TEST_F(ProviderTest, WithoutCompressionLargeRecordsStayPlain) {
    Make();
    SizedProvideable large(*mStore, 2, 300);
    large.mZeros = true;
    mStore->GatherAllData();
    const std::vector<Subframe> words = NewestSubframes();
    ASSERT_EQ(words.size(), 1u);
    EXPECT_FALSE(words[0].IsCompressed());
    EXPECT_EQ(words[0].GetSize(), 300u);
}

TEST_F(ProviderTest, CompressionAllocatorGivesNullBeyondItsBlock) {
    DataSystemFixedAllocatorForCompressionCodec a;
    ASSERT_TRUE(a.IsValid());
    EXPECT_EQ(a.Alloc(DataSystemFixedAllocatorForCompressionCodec::kBlockSize + 1, "x", 0), nullptr);
    void* big = a.Alloc(70000, "x", 0, 16, 0);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(a.Alloc(7000, "x", 0), nullptr);  // less than that is left
    a.Free(big, 70000);
    EXPECT_NE(a.Alloc(7000, "x", 0), nullptr);
}

class FixedRate : public IQueryForCurrentUpdateRate {
public:
    float GetCurrentUpdateRate() const override { return mRate; }
    float mRate = 60.0f;
};

TEST_F(ProviderTest, RealTimeControllerFollowsTheNewestFrame) {
    Make();
    SizedProvideable p(*mStore, 1, 24);
    for (int i = 0; i < 5; ++i) mStore->GatherAllData();
    FixedRate rate;
    RealTimeController clock(mStore.get(), 60.0f, &rate);
    EXPECT_FALSE(clock.IsInReplay());
    EXPECT_EQ(clock.GetCurrentTime()._frame, kInvalidFrameNumber);  // restores the newest
    struct Case {
        float dt, simRate;
        uint32_t frame;
        float ratio;
    };
    const Case cases[] = {
        {0.0f, 60.0f, kInvalidFrameNumber, 1.0f},  // no time passed
        {-1.0f, 60.0f, kInvalidFrameNumber, 1.0f},
        {0.016f, 0.0f, kInvalidFrameNumber, 0.0f},  // the simulation stands still
        {0.016f, 30.0f, 4, 2.0f},                   // slow motion: restoreables run at half speed
        {0.016f, 60.0f, 4, 1.0f},
    };
    for (const Case& c : cases) {
        rate.mRate = c.simRate;
        clock.Update(c.dt);
        const ITimeController::TimeInfo info = clock.GetCurrentTime();
        EXPECT_EQ(info._frame, c.frame) << c.dt << " " << c.simRate;
        EXPECT_EQ(info._rate, c.ratio) << c.dt << " " << c.simRate;
        EXPECT_EQ(info._delta, 1.0f);
        EXPECT_EQ(info._TimeDirection, kTimeControllerTimeDirection_Advancing);
    }
}

}  // namespace

}  // namespace DataSystem::test
