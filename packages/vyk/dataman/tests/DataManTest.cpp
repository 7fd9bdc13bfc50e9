#include <gtest/gtest.h>

#include <memory>

#include "DataManTestSupport.h"
#include "dataman/Serialization.h"

namespace DataSystem::test {

namespace {

class DataManTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseDataManCategory();
        mStore = std::make_unique<DataMan>(GameSettings());
        mStore->Ready();
        mProvider = std::make_unique<SizedProvideable>(*mStore, 1, 24);
        mStore->RegisterIRestoreable(1, &mRestoreable);
    }
    // The steps (record numbers) restored as entries 0 and 1 for frame number f.
    std::pair<std::vector<uint8_t>, std::vector<uint8_t>> Restore(uint32_t f) {
        mRestoreable.mCalls.clear();
        mStore->RestoreData(f, 1.0f, 1.0f, false);
        if (mRestoreable.mCalls.size() != 1) return {};
        return {mRestoreable.mCalls[0].entries[0], mRestoreable.mCalls[0].entries[1]};
    }

    std::unique_ptr<DataMan> mStore;
    std::unique_ptr<SizedProvideable> mProvider;
    RecordingRestoreable mRestoreable;
};

TEST_F(DataManTest, IgnoredStepsLeaveNoFrameAndKeepTheNumbering) {
    mStore->GatherAllData();
    mStore->GatherAllData();
    EXPECT_EQ(mStore->GetLastFrameNumberWritten(), 1u);
    mStore->IgnoreSubmissions();
    mStore->GatherAllData();
    mStore->GatherAllData();
    EXPECT_EQ(mProvider->mCalls, 4u);  // providers still run
    EXPECT_EQ(mStore->GetLastFrameNumberWritten(), 1u);
    mStore->AllowSubmissions();
    mStore->GatherAllData();
    EXPECT_EQ(mStore->GetLastFrameNumberWritten(), 2u);
    // Frame 2 carries the record of the fifth step.
    mStore->GatherAllData();
    EXPECT_EQ(Restore(2).first, ExpectedRecord(4, 1, 24));
}

TEST_F(DataManTest, RestoringPicksTheFrameBeforeTheNewest) {
    EXPECT_FALSE(mStore->IsRestoreAllowed());
    EXPECT_EQ(mStore->GetLastFrameNumberWritten(), 0u);
    mStore->GatherAllData();
    EXPECT_TRUE(mStore->IsRestoreAllowed());
    // One frame: both entries hold it.
    auto one = Restore(0);
    EXPECT_EQ(one.first, ExpectedRecord(0, 1, 24));
    EXPECT_EQ(one.second, ExpectedRecord(0, 1, 24));
    for (int i = 0; i < 9; ++i) mStore->GatherAllData();  // frames 0 to 9
    struct Case {
        uint32_t asked, entry0, entry1;
    };
    const Case cases[] = {{9, 8, 7}, {10, 9, 8}, {1000, 9, 8}, {5, 5, 4}, {0, 0, 0}};
    for (const Case& c : cases) {
        auto got = Restore(c.asked);
        EXPECT_EQ(got.first, ExpectedRecord(c.entry0, 1, 24)) << c.asked;
        EXPECT_EQ(got.second, ExpectedRecord(c.entry1, 1, 24)) << c.asked;
    }
}

TEST_F(DataManTest, ResetEmptiesTheStoreAndRestartsTheNumbering) {
    for (int i = 0; i < 5; ++i) mStore->GatherAllData();
    ASSERT_GE(mStore->RequestPin(1, 3, 0), 0);
    mStore->Reset();
    EXPECT_FALSE(mStore->IsRestoreAllowed());
    EXPECT_EQ(mStore->GetNumActivePins(), 0);
    mStore->GatherAllData();
    EXPECT_EQ(mStore->GetLastFrameNumberWritten(), 0u);
    EXPECT_EQ(mStore->GetOldestFrameNumberWritten(), 0u);
}

TEST_F(DataManTest, TheNoFrameNumberIsNeverHandedOut) {
    mStore->GatherAllData();
    mStore->GetDataTracker()->GetHeadFrameHeader().SetFrameNumber(kInvalidFrameNumber - 2);
    mStore->GatherAllData();
    EXPECT_EQ(mStore->GetLastFrameNumberWritten(), kInvalidFrameNumber - 2);
    EXPECT_EQ(mStore->GetDataTracker()->GetHeadFrameHeader().GetFrameNumber(), kInvalidFrameNumber - 1);
    // The last number there is: once stored, the store starts over.
    mStore->GatherAllData();
    EXPECT_FALSE(mStore->IsRestoreAllowed());
    EXPECT_EQ(mStore->GetDataTracker()->GetHeadFrameHeader().GetFrameNumber(), 0u);
    mStore->GatherAllData();
    EXPECT_EQ(mStore->GetLastFrameNumberWritten(), 0u);
    EXPECT_STREQ(mStore->GetDataTracker()->CheckChain(), "");
}

TEST_F(DataManTest, RestoringIsNotAllowedWhileAReplayIsRead) {
    for (int i = 0; i < 3; ++i) mStore->GatherAllData();
    {
        Serialization::Deserializer reader(mStore.get());
        EXPECT_FALSE(mStore->IsRestoreAllowed());
    }
    EXPECT_TRUE(mStore->IsRestoreAllowed());  // nothing was read: the store is as it was
    EXPECT_EQ(mStore->GetLastFrameNumberWritten(), 2u);
}

// A replay tells which recorded frames it shows: the numbers reported are those of the records
// handed to the restoreables, the newest frame's request answered by the two before it.
TEST_F(DataManTest, TheRestoredFrameNumbersNameTheRecordsHandedOver) {
    EXPECT_EQ(mStore->GetRestoredFrameNumber(0), 0u);
    EXPECT_EQ(mStore->GetRestoredFrameNumber(1), 0u);
    for (int i = 0; i < 10; ++i) mStore->GatherAllData();  // frames 0 to 9, record i in frame i
    const struct {
        uint32_t asked, newer, older;
    } cases[] = {{5, 5, 4}, {1, 1, 0}, {0, 0, 0}, {9, 8, 7}, {40, 9, 8}};
    for (const auto& c : cases) {
        const auto entries = Restore(c.asked);
        EXPECT_EQ(mStore->GetRestoredFrameNumber(0), c.newer) << c.asked;
        EXPECT_EQ(mStore->GetRestoredFrameNumber(1), c.older) << c.asked;
        EXPECT_EQ(entries.first, ExpectedRecord(c.newer, 1, 24)) << c.asked;
        EXPECT_EQ(entries.second, ExpectedRecord(c.older, 1, 24)) << c.asked;
    }
    EXPECT_EQ(mStore->GetRestoredFrameNumber(2), 0u) << "there are two entries";
}

TEST_F(DataManTest, ASubframeLargerThanItsProviderIsNotRestored) {
    // A frame whose record claims more than provider 1 can hold, as a damaged replay could bring.
    for (int i = 0; i < 3; ++i) mStore->GatherAllData();
    DataTracker& t = *mStore->GetDataTracker();
    const uint32_t slot = t.GetClosestIndexToFrameNumber(1, false);
    mStore->DeleteProvider(mProvider->mProvider);
    mProvider.reset();
    DataProvider* tiny = mStore->RequestProvider(1, nullptr, 8);
    ASSERT_NE(tiny, nullptr);
    mStore->RegisterIRestoreable(1, &mRestoreable);
    mRestoreable.mCalls.clear();
    mStore->RestoreData(t.Header(slot).GetFrameNumber(), 1.0f, 1.0f, false);
    EXPECT_TRUE(mRestoreable.mCalls.empty());
}

TEST_F(DataManTest, TheCacheStoreKeepsPlainCopiesOfTheNewestFrames) {
    DataManInitialization init = GameSettings();
    init.cacheallowed = kDataManCacheAllowed_true;
    init.compressionallowed = kDataManCompressionAllowed_true;
    mStore = std::make_unique<DataMan>(init);
    mStore->Ready();
    SizedProvideable p(*mStore, 1, 200);
    RecordingRestoreable r;
    mStore->RegisterIRestoreable(1, &r);
    for (int i = 0; i < 40; ++i) mStore->GatherAllData();
    const DataTracker& cache = *mStore->GetCacheDataTracker();
    EXPECT_EQ(cache.GetLastFrameNumberInBuffer(), 39u);
    EXPECT_EQ(cache.GetState().mMaxFramesTracked, 16u);
    for (uint32_t f : {5u, 37u}) {
        r.mCalls.clear();
        mStore->RestoreData(f, 1.0f, 1.0f, false);
        ASSERT_EQ(r.mCalls.size(), 1u);
        EXPECT_EQ(r.mCalls[0].entries[0], ExpectedRecord(f, 1, 200)) << f;
        EXPECT_EQ(r.mCalls[0].entries[1], ExpectedRecord(f - 1, 1, 200)) << f;
    }
}

}  // namespace

}  // namespace DataSystem::test
