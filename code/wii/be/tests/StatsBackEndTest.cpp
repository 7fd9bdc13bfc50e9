#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Localizer/LocalizerManager.h"
#include "code/audio/AudioSingletons.h"
#include "code/fe/FrontEndManager.h"
#include "spch/tests/SpchPostRecorder.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/be/StatsBackEnd.h"
#include "code/wii/be/tests/BackEndFixture.h"
#include "scaffold/ByteStream.h"
#include "vykovoint/OvoIntegration.h"
#include "tests/support/TestLabels.h"

namespace {

using namespace Vyk::BE;

class StatsBackEndTest : public betest::BackEndTest {
protected:
    spchtest::PostRecorder mPosts;
    void SetUp() override {
        BackEndTest::SetUp();
        dizov::SingletonHolder<Vyk::Audio::VykSpeechSystem>::Instance()->ClearKept();
        dizov::SingletonHolder<Vyk::FE::OvoIntegration>::Instance();
        M<GameBackEnd>().mGameState = eGameState_None;  // a game has loaded: recording runs
    }
    void TearDown() override {
        dizov::SingletonHolder<Vyk::FE::OvoIntegration>::Destroy();
        BackEndTest::TearDown();
    }
    StatsBackEnd& S() { return M<StatsBackEnd>(); }
    std::vector<uint8_t> Bytes() {
        std::vector<uint8_t> b(sizeof(tStatsData));
        std::memcpy(b.data(), &S().GetBlock(), b.size());
        return b;
    }
};

std::string Text(const std::vector<uint8_t>& b, size_t at) {
    std::string s;
    for (size_t i = at; i < at + kStatsNameSize && b[i]; ++i) s += char(b[i]);
    return s;
}
uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
float BeF(const std::vector<uint8_t>& b, size_t at) {
    const uint32_t v = Be32(b, at);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

// The built-in block, read back at its offsets: every byte is either a listed field or zero.
TEST_F(StatsBackEndTest, InitialBlockHoldsTheBuiltInNamesThresholdsAndSpeech) {
    S().Init();
    const std::vector<uint8_t> b = Bytes();
    std::vector<bool> listed(b.size(), false);
    const auto mark = [&](size_t at, size_t n) {
        for (size_t i = 0; i < n; ++i) listed[at + i] = true;
    };
    const char* milestones[] = {"01", "06", "07", "08", "09", "10", "11", "12", "13", "15", "16", "19", "44", "45",
                                "21", "22", "23", "24", "25", "26", "42", "43", "33", "34", "35", "36", "37"};
    for (size_t m = 0; m < 27; ++m) {
        EXPECT_EQ(Text(b, m * 40), std::string("ID_RECORD_MILESTONES_") + milestones[m]) << m;
        mark(m * 40, 35);
    }
    struct Best {
        const char* name;
        float threshold;
        int hud, speech;
    } bests[] = {{"01", 500, 0, 929}, {"02", 9, 0, 929},  {"03", 6, 0, 929},  {"05", 2000, 1, 943}, {"06", 35, 0, 934},
                 {"07", 4, 1, 943},   {"10", 2, 1, 943},  {"11", 4, 0, 943},  {"12", 15, 1, 943},   {"13", 5, 1, 933},
                 {"14", 2, 0, 932},   {"15", 2, 0, 928},  {"16", 2, 0, 830}};
    for (size_t i = 0; i < 13; ++i) {
        const size_t at = 1080 + i * 52;
        EXPECT_EQ(BeF(b, at), bests[i].threshold) << "value starts at its threshold " << i;
        EXPECT_EQ(BeF(b, at + 4), bests[i].threshold) << i;
        EXPECT_EQ(Text(b, at + 8), std::string("BKP_RECORD_BESTS_") + bests[i].name) << i;
        EXPECT_EQ(b[at + 43], bests[i].hud) << i;
        EXPECT_EQ(Be32(b, at + 44), uint32_t(bests[i].speech)) << i;
        mark(at, 8 + 35 + 1 + 4);
    }
    struct Stat {
        int index;
        const char* digits;
        int visible;
    } stats[] = {{252, "45", 0}, {253, "08", 1}, {261, "20", 1}, {276, "37", 1}, {277, "36", 0}, {280, "41", 0},
                 {282, "43", 0}, {287, "74", 0}, {307, "77", 0}, {311, "81", 0}, {320, "05", 1}, {328, "21", 1}};
    for (const Stat& s : stats) {
        const size_t at = 1756 + size_t(s.index) * 40;
        EXPECT_EQ(b[at], s.visible) << s.index;
        EXPECT_EQ(Text(b, at + 1), std::string("BKP_RECORD_STATS_") + s.digits) << s.index;
    }
    int named = 0;
    for (int s = 0; s < 330; ++s) {
        const size_t at = 1756 + size_t(s) * 40;
        const std::string name = Text(b, at + 1);
        if (s < 252) {
            EXPECT_EQ(name, "NULL") << s;
        }
        if (s >= 252 && !name.empty()) ++named;
        if (s == 281 || s == 288 || s == 329) {
            EXPECT_EQ(name, "") << s;
        }
        mark(at, 36);
    }
    EXPECT_EQ(named, 43);
    EXPECT_EQ(S().GetStatsCount(), 29);
    EXPECT_EQ(Text(b, 14956), "ID_SKELETON_SKATEBOARD_ROOT");
    EXPECT_EQ(Text(b, 14956 + 18 * 48), "ID_SKELETON_PART_LEFTUPLEG");
    EXPECT_EQ(Text(b, 14956 + 23 * 48), "ID_SKELETON_PART_HIPS");
    for (size_t p = 0; p < 24; ++p) mark(14956 + p * 48, 35);
    for (size_t h = 0; h < 24; ++h) {
        EXPECT_EQ(Text(b, 16108 + h * 44), h < 20 ? "NULL" : "") << h;
        mark(16108 + h * 44, 35);
    }
    for (size_t level = 0; level < 21; ++level)
        for (size_t r = 0; r < 10; ++r) {
            EXPECT_EQ(Be32(b, 17164 + (level * 10 + r) * 12), r) << "name reference";
            mark(17164 + (level * 10 + r) * 12, 4);
            EXPECT_EQ(Text(b, 19684 + (level * 10 + r) * 44), "NULL") << "copied hall-of-meat name";
            mark(19684 + (level * 10 + r) * 44, 35);
        }
    for (size_t i = 0; i < b.size(); ++i)
        if (!listed[i]) {
            ASSERT_EQ(b[i], 0) << "byte " << i << " should be zero";
        }
}

TEST_F(StatsBackEndTest, UpdateRulesKeepTheBestReplaceThePointLineAndAddTheRest) {
    S().UpdateStats(eStatistic_Best_Sequence_Score, 500, false);
    S().UpdateStats(eStatistic_Best_Sequence_Score, 300, false);
    EXPECT_EQ(S().GetStatistic(eStatistic_Best_Sequence_Score), 500);
    S().UpdateStats(eStatistic_Point_Line, 300, false);
    S().UpdateStats(eStatistic_Point_Line, 200, false);
    EXPECT_EQ(S().GetStatistic(eStatistic_Point_Line), 200);
    S().UpdateStats(eStatistic_Number_of_Pushes, 2, false);
    S().UpdateStats(eStatistic_Number_of_Pushes, 3, false);
    EXPECT_EQ(S().GetStatistic(eStatistic_Number_of_Pushes), 5);
}

// Nothing is recorded outside career, before the first game load, or while a profile loads;
// force writes anyway.
TEST_F(StatsBackEndTest, RecordingGates) {
    struct Case {
        const char* what;
        GameMode mode;
        eGameState state;
        bool loading;
        bool force;
        float expected;
    } cases[] = {
        {"career after a load", GM_Career, eGameState_None, false, false, 1},
        {"quick play", GM_QuickPlay, eGameState_None, false, false, 0},
        {"before the first load", GM_Career, eGameState_Unset, false, false, 0},
        {"while loading", GM_Career, eGameState_None, true, false, 0},
        {"forced in quick play", GM_QuickPlay, eGameState_Unset, false, true, 1},
    };
    for (const Case& c : cases) {
        S().Init();
        GameBackEnd::sGameInfo.gameMode = c.mode;
        M<GameBackEnd>().mGameState = c.state;
        S().mLoading = c.loading;
        S().UpdateStats(eStatistic_Number_of_Pushes, 1, c.force);
        S().UpdatePersonalBests(0, 900);
        S().UpdateHallOfMeatStats(eHOMStats_Number_of_Wipeout, 1, true);
        EXPECT_EQ(S().GetStatistic(eStatistic_Number_of_Pushes), c.expected) << c.what;
        const bool recording = c.mode == GM_Career && c.state == eGameState_None && !c.loading;
        EXPECT_EQ(S().GetPersonalBestsRawValue(0), recording ? 900.0f : 500.0f) << c.what;
        EXPECT_EQ(S().GetHOMStatsData(0), recording ? 1u : 0u) << c.what;
    }
}

TEST_F(StatsBackEndTest, MilestoneTwoIsAchievedAtFiveOnce) {
    S().UpdateMilestone(2, 4);
    EXPECT_FALSE(S().IsMilestoneAchieved(2));
    S().UpdateMilestone(2, 5);
    EXPECT_TRUE(S().IsMilestoneAchieved(2));
    EXPECT_EQ(S().GetMilestoneRunningValue(2), 5);
    EXPECT_EQ(S().GetStatistic(eStatistic_Milestone_Completed), 1);
    S().UpdateMilestone(2, 9);
    EXPECT_EQ(S().GetMilestoneRunningValue(2), 5);
    EXPECT_EQ(S().GetStatistic(eStatistic_Milestone_Completed), 1);
    EXPECT_STREQ(S().GetMilestoneValue(2), "5.00");
    // Milestones 13, 17 and 18 are never achieved; feeding chases reaches 1 at once.
    S().UpdateMilestone(13, 1e9f);
    EXPECT_FALSE(S().IsMilestoneAchieved(13));
    S().UpdateStats(eStatistic_Chase_Number_of_Chases_Caused, 1, false);
    EXPECT_TRUE(S().IsMilestoneAchieved(1));
    EXPECT_FALSE(S().IsMilestoneAchieved(3));
}

TEST_F(StatsBackEndTest, PersonalBestsBreakAboveValueAndThresholdAndTellTheHUDOnce) {
    S().UpdatePersonalBests(0, 400);
    EXPECT_EQ(S().GetPersonalBestsRawValue(0), 500);
    EXPECT_FALSE(S().IsPersonalBestBroken(0));
    Vyk::FE::OvoIntegration* ui = dizov::SingletonHolder<Vyk::FE::OvoIntegration>::Get();
    const uint32_t calls = ui->GetCallCount();
    S().UpdatePersonalBests(3, 2500);  // shown on the HUD
    EXPECT_TRUE(S().IsPersonalBestBroken(3));
    EXPECT_TRUE(S().HasPersonalBestBeenTaggedForUI(3));
    EXPECT_EQ(ui->GetCallCount(), calls + 1);
    EXPECT_EQ(ui->GetLastCallIndex(), 15);
    S().UpdatePersonalBests(3, 2600);  // still unread: no second call
    EXPECT_EQ(ui->GetCallCount(), calls + 1);
    EXPECT_EQ(S().GetPersonalBestsValueToBreak(3), 2600);
    S().UpdatePersonalBests(0, 800);  // not shown on the HUD
    EXPECT_FALSE(S().HasPersonalBestBeenTaggedForUI(0));
    EXPECT_EQ(mPosts.Count(), 0u) << "the mentor speaks of grinds (9) and manuals (8) only";
    S().UpdatePersonalBests(9, 1.0e6f);
    S().UpdatePersonalBests(8, 1.0e6f);
    ASSERT_EQ(mPosts.Count(), 2u);
    EXPECT_EQ(mPosts.Get(0).event, 10);
    EXPECT_EQ(mPosts.Get(0).parms, (std::vector<uint32_t>{0x1000, 0x100, 8, 16, 0x1000}));
    EXPECT_EQ(mPosts.Get(1).parms, (std::vector<uint32_t>{0x1000, 8, 8, 16, 0x1000}));
}

TEST_F(StatsBackEndTest, HallOfMeatSeventeenKeepsTheLargerEighteenTheLast) {
    S().UpdateHallOfMeatStats(17, 5, false);
    S().UpdateHallOfMeatStats(17, 3, false);
    EXPECT_EQ(S().GetHOMStatsData(17), 5u);
    S().UpdateHallOfMeatStats(18, 5, false);
    S().UpdateHallOfMeatStats(18, 3, false);
    EXPECT_EQ(S().GetHOMStatsData(18), 3u);
    S().UpdateHallOfMeatStats(0, -4, true);  // a negative count adds nothing
    EXPECT_EQ(S().GetHOMStatsData(0), 0u);
}

TEST_F(StatsBackEndTest, UnitsTimesAndTexts) {
    M<ProfileBackEnd>().mSettingsData.mUnits = eUnitsType_Imperial;
    EXPECT_EQ(S().ConvertUnits(10.0f), 30.0f);
    EXPECT_EQ(S().ConvertUnits(7), 21);
    M<ProfileBackEnd>().mSettingsData.mUnits = eUnitsType_Metric;
    EXPECT_EQ(S().ConvertUnits(10.0f), 10.0f);
    struct TimeCase {
        float seconds;
        int h, m, s, hh;
    } times[] = {{3725.5f, 1, 2, 5, 50},
                 {59.25f, 0, 0, 59, 25},
                 {-3.0f, 0, 0, 0, 0},
                 {std::numeric_limits<float>::quiet_NaN(), 0, 0, 0, 0}};
    for (const TimeCase& t : times) {
        const auto f = StatsBackEndCore::secondsToFormattedTime(t.seconds);
        EXPECT_EQ(f.mHours, t.h) << t.seconds;
        EXPECT_EQ(f.mMinutes, t.m) << t.seconds;
        EXPECT_EQ(f.mSeconds, t.s) << t.seconds;
        EXPECT_EQ(f.mHundredths, t.hh) << t.seconds;
    }
    const auto huge = StatsBackEndCore::secondsToFormattedTime(std::numeric_limits<float>::infinity());
    EXPECT_EQ(huge.mHours, std::numeric_limits<int32_t>::max());

    corvalo::test::SetLabel("BKP_RECORD_UNIT_METRES", "{0:s} m");
    corvalo::test::SetLabel("BKP_RECORD_UNIT_FEET", "{0:s} ft");
    corvalo::test::SetLabel("BKP_RECORD_NOT_SET", "-");
    corvalo::test::SetLabel("BKP_RECORD_PERCENT", "{0:d}%");
    EXPECT_STREQ(S().GetPersonalBestsValue(9), "5 m") << "at its threshold a best shows";
    corvalo::test::SetLabel("BKP_RECORD_SECONDS", "s");
    S().UpdatePersonalBests(1, 3725.5f);
    EXPECT_STREQ(S().GetPersonalBestsValue(1), "01:02:05 s") << "the hours hide the hundredths";
    M<ProfileBackEnd>().mSettingsData.mUnits = eUnitsType_Imperial;
    EXPECT_STREQ(S().GetMilestoneName(26), "3,000 ft");
    EXPECT_STREQ(S().GetMilestoneName(0), "ID_RECORD_MILESTONES_01");
    S().GetBlockForTest().PersonalBestsInfoTable[9].mStatisticValue = 1.0f;
    EXPECT_STREQ(S().GetPersonalBestsValue(9), "-");
    S().UpdateStats(eStatistic_Attempted_Late_Flips, 4, false);
    S().UpdateStats(eStatistic_Successful_Late_Flips, 3, false);
    EXPECT_STREQ(S().GetStatsValue(eStatistic_Percentage_Successful_Late_Flip), "75%");
    EXPECT_STREQ(S().GetStatsValue(eStatistic_Chase_Perc_Chases_Escaped), "0%") << "no chases: 0";
    corvalo::test::ClearLabels();
}

TEST_F(StatsBackEndTest, ProgressPercentInSixtyFourBits) {
    EXPECT_EQ(StatsBackEnd::ProgressPercent(3, 4, false), 75);
    EXPECT_EQ(StatsBackEnd::ProgressPercent(3, 0, false), 100) << "a threshold of 0 from data";
    EXPECT_EQ(StatsBackEnd::ProgressPercent(0, 4, true), 100);
    EXPECT_EQ(StatsBackEnd::ProgressPercent(4000000000u, 2000000000, false), 200) << "no 32-bit overflow";
}

TEST_F(StatsBackEndTest, InjuriesAndGroups) {
    S().UpdateInjury(18, eDAMAGELEVEL_BROKEN, 1.0f);
    S().UpdateInjury(18, eDAMAGELEVEL_BROKEN, 2.9f);
    S().UpdateInjury(17, eDAMAGELEVEL_BRUISED, -1.0f);
    S().UpdateInjury(17, eDAMAGELEVEL_FINE, 5.0f);
    EXPECT_EQ(S().GetInjuryCount(18, eDAMAGELEVEL_BROKEN), 3u);
    EXPECT_EQ(S().GetInjuryCount(17, eDAMAGELEVEL_BRUISED), 0u);
    EXPECT_EQ(S().GetInjuryCount(17, eDAMAGELEVEL_FINE), 0u);
    EXPECT_EQ(StatsBackEndCore::GetSkeletonGroupFromPartIndex(0), eSkeletonGroup_Undefined);
    EXPECT_EQ(StatsBackEndCore::GetSkeletonGroupFromPartIndex(18), eSkeletonGroup_UPPERLEG_LEFT);
    EXPECT_EQ(StatsBackEndCore::GetSkeletonGroupFromPartIndex(24), eSkeletonGroup_Undefined);
    corvalo::test::SetLabel("BKP_RECORD_BREAKS", "{0:d} breaks");
    S().UpdateInjury(16, eDAMAGELEVEL_BROKEN, 2.0f);
    EXPECT_STREQ(S().GetInjuryGroupTextValue(eSkeletonGroup_LOWERLEG_LEFT, eDAMAGELEVEL_BROKEN), "2 breaks");
    corvalo::test::ClearLabels();
}

// Indices outside their tables are refused, and readers answer the reset value.
TEST_F(StatsBackEndTest, BadIndicesAreRefused) {
    const std::vector<uint8_t> before = Bytes();
    S().UpdateStats(eStatistic(330), 1, true);
    S().UpdateStats(eStatistic(-1), 1, true);
    S().UpdateMilestone(27, 1e9f);
    S().UpdatePersonalBests(13, 1e9f);
    S().UpdateHallOfMeatStats(20, 1, true);
    S().UpdateInjury(24, eDAMAGELEVEL_BROKEN, 1);
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(S().GetStatistic(eStatistic(400)), 0.0f);
    EXPECT_FALSE(S().IsOwnTheLotRequirementComplete(21, 0));
    EXPECT_FALSE(S().IsHallOfMeatRequirementComplete(0, 10));
    EXPECT_STREQ(S().GetStatsName(eStatistic(330)), "");
}

TEST_F(StatsBackEndTest, StreamMovesTheWholeBlockAndBoundsItsTexts) {
    S().UpdateStats(eStatistic_Number_of_Pushes, 7, false);
    std::vector<uint8_t> saved(sizeof(tStatsData));
    Vyk::ByteStream out;
    out.Attach(saved.data(), uint32_t(saved.size()));
    ASSERT_TRUE(S().SaveData(out));
    EXPECT_EQ(out.GetPos(), 28924u);

    // A save whose names fill their fields and whose name references are garbage.
    saved[0 + 34] = 'X';
    std::memset(saved.data() + 1080 + 8, 'Q', 35);
    std::memset(saved.data() + 17164, 0xEE, 4);
    S().Init();
    Vyk::ByteStream in;
    in.Attach(static_cast<const void*>(saved.data()), uint32_t(saved.size()));
    ASSERT_TRUE(S().LoadData(in));
    EXPECT_EQ(S().GetStatistic(eStatistic_Number_of_Pushes), 7);
    EXPECT_EQ(S().GetBlock().MilestoneInfoTable[0].mName[34], '\0');
    EXPECT_EQ(std::strlen(S().GetPersonalBestsName(0)), 34u);
    EXPECT_EQ(uint32_t(S().GetBlock().OwnTheLotStatsInfoTable[0][0].mNameHAL), 0u);

    // A short save changes nothing and fails the stream.
    S().UpdateStats(eStatistic_Number_of_Pushes, 1, false);
    Vyk::ByteStream shortIn;
    shortIn.Attach(static_cast<const void*>(saved.data()), uint32_t(saved.size() - 1));
    EXPECT_FALSE(S().LoadData(shortIn));
    EXPECT_TRUE(shortIn.GetError());
    EXPECT_EQ(S().GetStatistic(eStatistic_Number_of_Pushes), 8);
}

}  // namespace
