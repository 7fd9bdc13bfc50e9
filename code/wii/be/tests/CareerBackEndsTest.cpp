// The career's back ends: unlockables (list, saved block, names), the log book over the
// progression manager's records, and the movables' saved block.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "code/wii/be/LogBookBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/be/UnlockablesBackEnd.h"
#include "code/wii/be/tests/BackEndFixture.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "scaffold/ByteStream.h"
#include "tests/support/ProgressionTable.h"
#include "tools/progression/ProgressionTool.h"

namespace {

using namespace Vyk::BE;

std::vector<uint8_t> Table(const std::string& source) { return corvalo::test::ProgressionTable(source); }

class CareerBackEndsTest : public betest::BackEndTest {
protected:
    void SetUp() override {
        BackEndTest::SetUp();
        progression = dizov::SingletonHolder<cProgressionManager>::Create(dizov::kMemCategory_System);
    }
    void TearDown() override {
        dizov::SingletonHolder<cProgressionManager>::Destroy();
        BackEndTest::TearDown();
    }
    // Career records of the given types (the database has none of them, so the types are set here).
    void Career(const std::vector<int32_t>& types) {
        std::string source = "table career\n";
        for (size_t i = 0; i < types.size(); ++i) source += "record\n  name = \"rec" + std::to_string(i) + "\"\nend\n";
        progression->LoadFromBytes(Table(source), {});
        for (size_t i = 0; i < types.size(); ++i) progression->GetChallengeInfos()[i].icw->mType = types[i];
    }
    cProgressionManager* progression = nullptr;
};

// ---- Unlockables -------------------------------------------------------------------------------

TEST_F(CareerBackEndsTest, UnlockablesStartWithTheDefaultUnlocksNoneNew) {
    UnlockablesBackEnd& u = M<UnlockablesBackEnd>();
    EXPECT_EQ(UnlockablesBackEnd::kAllProModelUnlockID, uint32_t(UnlockablesBackEndCore::GetStringHash("AllProSponsorBoards")));
    const UnlockableItem* model = u.FindUnlockable(eUNLOCK_CLOTHING, uint64_t(UnlockablesBackEnd::kAllProModelUnlockID));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->mIsNew, 0);
    EXPECT_TRUE(u.IsUnlocked(eUNLOCK_PACKAGES, "reward_default"));
    EXPECT_FALSE(u.HasNewItems());
    EXPECT_EQ(UnlockablesBackEndCore::GetStringHash("Reward_DEFAULT"), UnlockablesBackEndCore::GetStringHash("reward_default"));
    EXPECT_EQ(UnlockablesBackEndCore::GetStringHash(""), ~uint64_t(0));
    EXPECT_EQ(UnlockablesBackEndCore::GetStringHash("a"), ~uint64_t(0) * 33 + 'a');
}

TEST_F(CareerBackEndsTest, AnUnlockCountsItsStatisticOnceAndLockKeepsTheOrder) {
    struct Counting : UnlockablesBackEndCore {
        int32_t stats = 0;
        void UpdateUnlockStats(eUNLOCK_CATEGORY, uint64_t) override { ++stats; }
    } u;
    u.Unlock(eUNLOCK_LOCATIONS, 1);
    u.Unlock(eUNLOCK_LOCATIONS, 1);
    EXPECT_EQ(u.stats, 1);
    u.Unlock(eUNLOCK_PACKAGES, 2);
    u.Unlock(eUNLOCK_FMV, 3);
    u.Unlock(eUNLOCK_PACKAGES, 4);
    u.Unlock(eUNLOCK_CLOTHING, 5);
    EXPECT_TRUE(u.Lock(eUNLOCK_PACKAGES, 0));
    ASSERT_EQ(u.GetUnlockableCount(), 3);
    EXPECT_EQ(uint64_t(u.GetItem(0).mId), 1u);
    EXPECT_EQ(uint64_t(u.GetItem(1).mId), 3u);
    EXPECT_EQ(uint64_t(u.GetItem(2).mId), 5u);
    EXPECT_FALSE(u.Lock(eUNLOCK_PACKAGES, 9));
    EXPECT_EQ(u.GetUnlockableCount(), 3);
}

TEST_F(CareerBackEndsTest, UnlockablesListIsBoundedAndSavesByteForByte) {
    UnlockablesBackEnd& u = M<UnlockablesBackEnd>();
    u.ClearUnlockables();
    EXPECT_TRUE(u.Unlock(eUNLOCK_LOCATIONS, 5));
    EXPECT_TRUE(u.Unlock(eUNLOCK_LOCATIONS, 5));
    EXPECT_EQ(u.GetUnlockableCount(), 1) << "one item for two unlocks";
    for (uint64_t id = 100; u.GetUnlockableCount() < UnlockablesBackEndCore::kMaxUnlockables; ++id) u.Unlock(eUNLOCK_FMV, id);
    EXPECT_FALSE(u.Unlock(eUNLOCK_FMV, 7)) << "the 1001st is refused";
    EXPECT_TRUE(u.IsUnlocked(eUNLOCK_LOCATIONS, uint64_t(5))) << "the items listed stay";
    EXPECT_TRUE(u.Lock(eUNLOCK_LOCATIONS, 5));
    EXPECT_FALSE(u.Lock(eUNLOCK_LOCATIONS, 5));
    EXPECT_TRUE(u.Unlock(eUNLOCK_FMV, 7)) << "room again";

    std::vector<uint8_t> block(UnlockablesBackEndCore::kSaveBlockSize);
    Vyk::ByteStream out;
    out.Attach(block.data(), uint32_t(block.size()));
    ASSERT_TRUE(u.SaveData(out));
    EXPECT_EQ(block[0] << 24 | block[1] << 16 | block[2] << 8 | block[3], 1000) << "a big-endian count";
    EXPECT_EQ(block[4 + 999 * 24 + 3], uint8_t(eUNLOCK_FMV)) << "the last record's category";
    EXPECT_EQ(block[4 + 999 * 24 + 16], 1) << "new";
    u.ClearUnlockables();
    Vyk::ByteStream in;
    in.Attach(static_cast<const void*>(block.data()), uint32_t(block.size()));
    ASSERT_TRUE(u.LoadData(in));
    EXPECT_EQ(u.GetUnlockableCount(), 1000);
    EXPECT_TRUE(u.IsUnlocked(eUNLOCK_FMV, uint64_t(7)));

    struct Case {
        int32_t stored;
        int32_t loaded;
    };
    for (const Case& c : {Case{-5, 0}, Case{5000, 1000}, Case{3, 3}}) {
        const uint32_t v = uint32_t(c.stored);
        block[0] = uint8_t(v >> 24), block[1] = uint8_t(v >> 16), block[2] = uint8_t(v >> 8), block[3] = uint8_t(v);
        in.Attach(static_cast<const void*>(block.data()), uint32_t(block.size()));
        ASSERT_TRUE(u.LoadData(in));
        EXPECT_EQ(u.GetUnlockableCount(), c.loaded) << c.stored;
    }
    in.Attach(static_cast<const void*>(block.data()), uint32_t(block.size() - 1));
    EXPECT_FALSE(u.LoadData(in)) << "a short block";
    EXPECT_EQ(u.GetUnlockableCount(), 3) << "unchanged";
}

TEST_F(CareerBackEndsTest, UnlockableNamesByCategory) {
    Career({3});
    UnlockablesBackEnd& u = M<UnlockablesBackEnd>();
    struct Case {
        eUNLOCK_CATEGORY category;
        const char* name;  // hashed for the id
        const char* text;
    };
    const Case cases[] = {
        {eUNLOCK_CLOTHING, "cl_crew_hoodie", "ID_UNLOCKABLE_CL_CREW_HOODIE"},
        {eUNLOCK_CLOTHING, "rec0_band", "ID_UNLOCKABLE_BAND"},
        {eUNLOCK_CLOTHING, "rec0_mag", "ID_UNLOCKABLE_MAG"},
        {eUNLOCK_CLOTHING, "r_firstunlock", "ID_UNLOCKABLE_R"},
        {eUNLOCK_CLOTHING, "s_shoes", "ID_UNLOCKABLE_S"},
        {eUNLOCK_CLOTHING, "nothing", "#Unknown Unlock - this isn't really that bad."},
        {eUNLOCK_COVERAGE, "x", "#Unknown Unlock Type - this is bad."},
        {eUNLOCK_LOCATIONS, "x", "#Unknown Unlock - this isn't really that bad."},
        {eUNLOCK_MOVABLEOBJECTS, "bench", "#Unknown Unlock - this isn't really that bad."},
        {eUNLOCK_SPEECH, "x", "#Unknown Unlock Type - this is bad."},
    };
    for (const Case& c : cases) {
        char text[64];
        u.GetUnlockableName(c.category, UnlockablesBackEndCore::GetStringHash(c.name), text);
        EXPECT_STREQ(text, c.text) << c.name;
    }
    char text[64];
    u.GetUnlockableName(eUNLOCK_CLOTHING, uint64_t(UnlockablesBackEnd::kAllProModelUnlockID), text);
    EXPECT_STREQ(text, "ID_UNLOCKABLE_ALLBOARDS");
    u.Unlock(eUNLOCK_PACKAGES, 9);
    u.Unlock(eUNLOCK_SPONSORSHIP, 9);
    u.Unlock(eUNLOCK_FMV, 9);
    u.ResetCareerUnlocks();
    EXPECT_FALSE(u.IsUnlocked(eUNLOCK_PACKAGES, uint64_t(9)));
    EXPECT_FALSE(u.IsUnlocked(eUNLOCK_SPONSORSHIP, uint64_t(9)));
    EXPECT_TRUE(u.IsUnlocked(eUNLOCK_FMV, uint64_t(9)));
    u.mUnlockAllInFinal = true;
    EXPECT_TRUE(u.IsUnlocked(eUNLOCK_SPEECH, uint64_t(12345))) << "the debug switch opens everything";
}

// ---- Log book ----------------------------------------------------------------------------------

TEST_F(CareerBackEndsTest, LogBookListsCompletedRecordsWithTheirScores) {
    Career({40, 41, 22, 18, 13, 40, 33});
    ProfileBackEnd& profile = M<ProfileBackEnd>();
    const float best[] = {10.0f, 20.0f, 1234.9f, 3.0f, 50.0f, 0.0f, 12.5f};
    for (int32_t i = 0; i < 7; ++i) {
        profile.MarkChallengeCompleted(i, i == 5 ? 3 : (i % 2 ? 4 : 2));
        profile.SetBestScores(i, best[i]);
    }
    LogBookBackend& log = M<LogBookBackend>();
    EXPECT_EQ(log.mPastMissionType, LogBookBackend::kNoType);
    EXPECT_EQ(log.GetPastMissionCount(40), 2) << "type 40 then 41; record 5 is not completed";
    EXPECT_EQ(log.mPastMissionList[0], progression->GetChallengeInfos()[0].icw);
    EXPECT_EQ(log.mPastMissionList[1], progression->GetChallengeInfos()[1].icw);
    EXPECT_EQ(log.mCompletedMissionStartIndex, -1) << "left as it was";
    struct Case {
        int32_t type, index;
        const char* text;
    };
    const Case cases[] = {{22, 0, "#Score: 1234"},
                          {18, 0, "ID_LEADERBOARD_DOZOZ_3LETTER"},
                          {13, 0, "ID_LOGBOOK_SCORE_NA"},
                          {22, 1, "ID_LOGBOOK_SCORE_NA"},
                          {22, -1, "ID_LOGBOOK_SCORE_NA"},
                          {33, 0, "#Best Time: 12.500000"}};
    for (const Case& c : cases) EXPECT_STREQ(log.GetMissionBestScore(c.type, c.index), c.text) << c.type << " " << c.index;
    EXPECT_EQ(log.mCompletedMissionStartIndex, 0);
    EXPECT_EQ(log.mPastMissionType, 33);
    EXPECT_TRUE(log.GetMissionStatus(22, 0));
    EXPECT_FALSE(log.GetMissionStatus(22, 1));
    EXPECT_EQ(log.GetMissionTitle(22, 5), nullptr) << "past the count";

    struct Coverage {
        int32_t index;
        eCoverageStatus status;
    };
    for (const Coverage& c : {Coverage{0, eCoverageStatus_NoCoverage}, Coverage{-1, eCoverageStatus_OnlyMazzo},
                              Coverage{2, eCoverageStatus_OnlyMazzo}, Coverage{1, eCoverageStatus_NoCoverage}}) {
        profile.mProgressionData.mCoverageIndex = c.index;
        EXPECT_EQ(log.GetCoverageStatus(), c.status) << c.index;
    }
}

// ---- Movables ----------------------------------------------------------------------------------

std::vector<uint8_t> MovablesBlock(const std::vector<int32_t>& counts) {
    std::vector<uint8_t> block(21 * (4 + 32 * 56), 0xAB);
    for (size_t level = 0; level < 21; ++level) {
        const uint32_t c = uint32_t(level < counts.size() ? counts[level] : 0);
        uint8_t* at = block.data() + level * (4 + 32 * 56);
        at[0] = uint8_t(c >> 24), at[1] = uint8_t(c >> 16), at[2] = uint8_t(c >> 8), at[3] = uint8_t(c);
        for (uint32_t i = 0; i < 32; ++i) at[4 + i * 56 + 7] = uint8_t(i + 1);  // ids 0xABAB...01, ...
    }
    return block;
}

TEST_F(CareerBackEndsTest, MovablesLoadWithinTheirBuffersAndSaveTheSameBlock) {
    MovableBackEnd& m = M<MovableBackEnd>();
    ASSERT_EQ(m.numMovableObjectsPerMap, 32);
    EXPECT_EQ(m.GetSaveBlockSize(), 37716u);
    struct Case {
        const char* what;
        int32_t stored;
        int32_t loaded;
    };
    const Case cases[] = {{"three", 3, 3}, {"none", 0, 0}, {"above 32", 40, 32}, {"negative", -7, 0}};
    for (const Case& c : cases) {
        std::vector<uint8_t> block = MovablesBlock({c.stored, 1});
        Vyk::ByteStream in;
        in.Attach(static_cast<const void*>(block.data()), uint32_t(block.size()));
        ASSERT_TRUE(m.LoadData(in)) << c.what;
        EXPECT_EQ(in.GetPos(), 37716u) << c.what << ": never read past its block";
        EXPECT_EQ(m.GetValidCount(0), c.loaded) << c.what;
        EXPECT_EQ(m.GetValidCount(1), 1) << c.what;
        const Vyk::MovableObjectData* level0 = m.GetLevelData(0);
        if (c.loaded > 0) {
            EXPECT_EQ(level0[0].mGUID, 0xABABABABABABAB01ull) << c.what;
        }
        if (c.loaded < 32) {
            EXPECT_EQ(level0[c.loaded].mGUID, 0u) << c.what << ": the rest zeroed";
        }
    }
    std::vector<uint8_t> block = MovablesBlock({2, 0, 5});
    Vyk::ByteStream in;
    in.Attach(static_cast<const void*>(block.data()), uint32_t(block.size()));
    ASSERT_TRUE(m.LoadData(in));
    std::vector<uint8_t> saved(m.GetSaveBlockSize());
    Vyk::ByteStream out;
    out.Attach(saved.data(), uint32_t(saved.size()));
    ASSERT_TRUE(m.SaveData(out));
    Vyk::ByteStream again;
    again.Attach(static_cast<const void*>(saved.data()), uint32_t(saved.size()));
    ASSERT_TRUE(m.LoadData(again));
    EXPECT_EQ(m.GetValidCount(2), 5);
    EXPECT_EQ(std::memcmp(saved.data() + 4, block.data() + 4, 56 * 2), 0) << "valid records byte for byte";
    in.Attach(static_cast<const void*>(block.data()), uint32_t(block.size() - 1));
    EXPECT_FALSE(m.LoadData(in)) << "a short block";
    EXPECT_EQ(m.GetValidCount(2), 5) << "unchanged";

    m.DefaultData();
    for (int32_t level = 0; level < 21; ++level) EXPECT_EQ(m.GetValidCount(level), 0);
    GameBackEnd::sGameInfo.gameLevel = 25;
    const uint32_t commits = m.GetCommits();
    m.CommitMOData(nullptr);
    m.OnLevelStart(nullptr);
    EXPECT_EQ(m.GetCommits(), commits + 1);
    EXPECT_EQ(m.GetValidCount(0), 0) << "a level outside 0-20 changes nothing";
}

}  // namespace
