#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/audio/AudioSingletons.h"
#include "code/audio/AudioSystem.h"
#include "code/audio/tests/DemoSoundMaps.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/be/tests/TrickBookFixture.h"
#include "physout/PhysOut.h"
#include "spch/tests/SpchPostRecorder.h"
#include "vykgenerated/eventsys/Messages.h"

namespace {

using namespace Vyk::BE;
using Vyk::Score::HoM::EDamageLevel;

// A crash record of our own: scoring and collision sections.
struct Crash {
    Crash() {
        phys.mScoring2 = &scoring;
        phys.mCollision = &collision;
    }
    void Set(int32_t part, EDamageLevel d) {
        scoring.mHoM_BoneData.mBones[part - 1].mDamageLevel = d;
        scoring.mHoM_IncrementingBoneData.mBones[part - 1].mDamageLevel = d;
    }
    Vyk::Physics::PhysOut_Scoring2 scoring;
    Vyk::Physics::PhysOut_Collision collision;
    Vyk::Physics::PhysOut phys;
};

uint32_t gDraws[4];
uint32_t gDrawn = 0;
uint32_t Draw() { return gDraws[gDrawn++ % 4]; }

class WipeoutBackEndTest : public betest::TrickBookTest {
protected:
    spchtest::PostRecorder mPosts;
    void SetUp() override {
        TrickBookTest::SetUp();
        Wipeout().SetCrashSource(&mCrash.phys);
        Wipeout().SetRandomSource(&Draw);
        gDrawn = 0;
        for (uint32_t& d : gDraws) d = 99;
        mPosts.Clear();
        M<ProfileBackEnd>().SetHeroRank(eProgressionRank(0));  // slam lines carry progression bits 17
    }
    // A post as "EVENT P1 P2 ..." in hexadecimal.
    std::string Text(size_t i) const {
        std::string out = std::to_string(mPosts.Get(i).event);
        for (uint32_t p : mPosts.Get(i).parms) {
            char hex[16];
            std::snprintf(hex, sizeof hex, " %x", p);
            out += hex;
        }
        return out;
    }
    std::string Speech() const {
        std::string out;
        for (size_t i = 0; i < mPosts.Count(); ++i) out += (out.empty() ? "" : "; ") + Text(i);
        return out;
    }
    // The line one evaluation posts.
    std::string EvaluatedLine() {
        mPosts.Clear();
        Evaluate();
        return mPosts.Count() ? Text(mPosts.Count() - 1) : "";
    }
    void Over(int32_t score = 1200) {
        cMsgWipeoutOver m(0, score);
        mChallenges->EventBroadcaster.Post(m);
        mChallenges->PostUpdate();
    }
    void Evaluate() {
        cMsgEvaluateWipeoutNow m;
        mChallenges->EventBroadcaster.Post(m);
        mChallenges->PostUpdate();
    }
    Crash mCrash;
};

TEST_F(WipeoutBackEndTest, HeadScrapeBooksNoInjuryButTheCountsRunWithZero) {
    mCrash.Set(1, Vyk::Score::HoM::eDamageLevel_Scrape);
    Over();
    EXPECT_TRUE(Wipeout().mHeadDamage);
    EXPECT_FALSE(Wipeout().mAtLeastOneBoneBroke);
    EXPECT_EQ(Stats().GetInjuryCount(1, eDAMAGELEVEL_BRUISED), 0u);
    EXPECT_EQ(Stats().GetHOMStatsData(eHOMStats_Number_of_Wipeout), 1u);
    EXPECT_EQ(Stats().GetHOMStatsData(eHOMStats_Total_Broken_Bones), 0u);
    EXPECT_EQ(Wipeout().mLastWipeoutScore, 1200);
    EXPECT_EQ(Wipeout().GetSkeletonGroupInjuryLevel(eSkeletonGroup_HEAD), Vyk::Score::HoM::eDamageLevel_Scrape);
    EXPECT_EQ(Wipeout().GetSkeletonGroupInjuryLevel(15), Vyk::Score::HoM::eDamageLevel_Invalid);
    EXPECT_EQ(Wipeout().GetSkeletonGroupInjuryLevel(-1), Vyk::Score::HoM::eDamageLevel_Invalid);
}

TEST_F(WipeoutBackEndTest, TwoBrokenUpperLegsBookTwoBreaks) {
    mCrash.Set(18, Vyk::Score::HoM::eDamageLevel_BreakPart);
    mCrash.Set(22, Vyk::Score::HoM::eDamageLevel_BreakAll);
    Over();
    EXPECT_EQ(Stats().GetInjuryCount(18, eDAMAGELEVEL_BROKEN), 1u);
    EXPECT_EQ(Stats().GetInjuryCount(22, eDAMAGELEVEL_BROKEN), 1u);
    EXPECT_EQ(Stats().GetHOMStatsData(8), 1u);
    EXPECT_EQ(Stats().GetHOMStatsData(9), 1u);
    EXPECT_EQ(Stats().GetHOMStatsData(14), 2u);
    EXPECT_EQ(Stats().GetHOMStatsData(eHOMStats_Total_Broken_Bones), 2u);
    EXPECT_EQ(Stats().GetHOMStatsData(eHOMStats_Max_Broken_Bones_In_Single_Crash), 2u);
    EXPECT_EQ(Stats().GetStatistic(eStatistic_Injury_Total_Bones_Broken), 2.0f);
    EXPECT_EQ(Wipeout().GetSkeletonGroupInjuryLevel(eSkeletonGroup_UPPERLEGS), Vyk::Score::HoM::eDamageLevel_BreakAll);
}

// The profile's first and second broken bones play events 38 and 39; later ones the line.
TEST_F(WipeoutBackEndTest, BrokenBoneLinesInTurn) {
    M<ProfileBackEnd>().ResetProfile();
    mCrash.Set(18, Vyk::Score::HoM::eDamageLevel_BreakPart);
    gDraws[0] = gDraws[1] = gDraws[2] = gDraws[3] = 0;  // every chance hits
    Over();
    EXPECT_EQ(mPosts.Get(0).event, 38);
    EXPECT_EQ(M<ProfileBackEnd>().mProgressionData.mbFirstBrokenBone, 0);
    Over();
    EXPECT_EQ(mPosts.Get(1).event, 39);
    Over();
    ASSERT_EQ(mPosts.Count(), 3u) << "then the hall-of-meat line, event 42";
    EXPECT_EQ(mPosts.Get(2).event, 42);
}

TEST_F(WipeoutBackEndTest, QuickPlayAndBlockedCrashesHaveNoSpecialLine) {
    M<ProfileBackEnd>().ResetProfile();
    mCrash.Set(18, Vyk::Score::HoM::eDamageLevel_BreakPart);
    GameBackEnd::sGameInfo.gameMode = GM_QuickPlay;
    Over();
    EXPECT_EQ(mPosts.Count(), 0u);
    EXPECT_EQ(M<ProfileBackEnd>().mProgressionData.mbFirstBrokenBone, 1) << "the flag is not spent";
    GameBackEnd::sGameInfo.gameMode = GM_Career;
    Wipeout().mChallengeRequestedBlock = true;
    Over();
    EXPECT_EQ(mPosts.Count(), 0u);
    // A line chosen while tumbling stays pending through a blocked end of the crash.
    Evaluate();
    EXPECT_TRUE(Wipeout().mSpecialHoMSpeech);
    EXPECT_EQ(Wipeout().mBrokenBoneOccurence, 1);
    Over();
    EXPECT_TRUE(Wipeout().mSpecialHoMSpeech);
    Wipeout().mChallengeRequestedBlock = false;
    mPosts.Clear();  // the evaluation posted its slam line
    Over();
    ASSERT_EQ(mPosts.Count(), 1u);
    EXPECT_EQ(mPosts.Get(0).event, 38);
    EXPECT_FALSE(Wipeout().mSpecialHoMSpeech);
}

// Slam intensity from the draws and the configuration (missing: every value 0).
TEST_F(WipeoutBackEndTest, EvaluationPlaysTheSlamLine) {
    // The mentor's slam line: event 10 (1, trick bits, intensity, progression 17 for rank 0, 0x1000).
    mCrash.scoring.mHoM_IncrementingScore = 5;
    Evaluate();  // above every threshold of 0, draw 99 is not below a chance of 0: no intensity
    EXPECT_NE(Speech().find("10 1 2000 0 11 1000"), std::string::npos) << Speech();
    mCrash.Set(2, Vyk::Score::HoM::eDamageLevel_Sprain);
    Evaluate();  // the head makes it intense
    EXPECT_NE(Speech().find("10 1 3000 c 11 1000"), std::string::npos) << Speech();
}

// The speech configuration by its field names: thresholds pick the intensity, and the slam
// counter wraps on the crash after SlamCounterLimit of them.
class SlamConfiguration : public WipeoutBackEndTest {
protected:
    static void SetUpTestSuite() {
        LoadVault("collection aud_speech default\n  SlamSpecialSpeechChance = 20\n  SlamHighThreshold = 3000\n"
                  "  SlamHighChance = 60\n  SlamMediumThreshold = 1500\n  SlamMediumChance = 50\n"
                  "  SlamLowThreshold = 500\n  SlamLowChance = 40\n  SlamCounterLimit = 2\nend\n");
    }
};

TEST_F(SlamConfiguration, ThresholdsPickTheIntensityAndTheCounterWraps) {
    struct Case {
        uint32_t score, draw;
        int32_t intensity;
    };
    const Case cases[] = {
        {3001, 59, 12}, {3001, 60, 0}, {3000, 49, 10}, {1501, 49, 10}, {1501, 50, 0},
        {1500, 39, 9},  {501, 39, 9},  {501, 40, 0},   {500, 0, 0},
    };
    for (const Case& c : cases) {
        for (uint32_t& d : gDraws) d = c.draw;
        mCrash.scoring.mHoM_IncrementingScore = c.score;
        Wipeout().mWipeoutCounter = 0;
        char line[40];
        std::snprintf(line, sizeof line, "10 1 2000 %x 11 1000", unsigned(c.intensity));
        EXPECT_EQ(EvaluatedLine(), line) << c.score << " " << c.draw;
    }
    Wipeout().mWipeoutCounter = 0;
    mCrash.scoring.mHoM_IncrementingScore = 0;
    std::string wraps;
    for (int i = 0; i < 6; ++i) {
        Evaluate();
        wraps += Wipeout().mWipeoutCounter == 0 ? "w" : ".";
    }
    EXPECT_EQ(wraps, "..w..w") << "the third crash passes a limit of 2";
}

TEST_F(WipeoutBackEndTest, DamageStringsAndTheMedicalBillSound) {
    EXPECT_STREQ(Wipeout().GetDamageString(Vyk::Score::HoM::eDamageLevel_Dislocate), "SPRAINED (dislocated)");
    EXPECT_STREQ(Wipeout().GetDamageString(EDamageLevel(7)), "SPRAINED (dislocated)") << "keeps the previous text";
    EXPECT_STREQ(Wipeout().GetDamageString(Vyk::Score::HoM::eDamageLevel_Invalid), "FINE");
    Vyk::Audio::AudioSystem* audio = dizov::SingletonHolder<Vyk::Audio::AudioSystem>::Instance();
    corvalo::test::LoadDemoSoundMaps(audio);
    Vyk::Audio::cFeSingleSoundMap& sounds = *audio->GetFESingleSoundMap();
    sounds.ClearKept();
    Wipeout().mPreviousWipeoutScore = 0;
    Wipeout().PlayHoMSound(1500);
    Wipeout().PlayHoMSound(2000);
    Wipeout().PlayHoMSound(-1);
    ASSERT_EQ(sounds.GetPlayCount(), 2u);
    EXPECT_STREQ(sounds.GetKept(0), "ui_medical_bill_high");
    EXPECT_STREQ(sounds.GetKept(1), "ui_medical_bill_low");
    EXPECT_EQ(Wipeout().mPreviousWipeoutScore, 2000);
    EXPECT_EQ(WipeoutBackEnd::ConvertDamageLevel(Vyk::Score::HoM::eDamageLevel_Max), eDAMAGELEVEL_FINE);
}

}  // namespace
