#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AttribSys/runtime/Key.h"
#include "ChallengeTestSupport.h"
#include "activitymanager/ActivityManager.h"
#include "Localizer/LocalizerManager.h"
#include "code/fe/FrontEndManager.h"
#include "vykovoint/OvoIntegration.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/be/StatsBackEnd.h"
#include "code/wii/be/WipeoutBackEnd.h"
#include "physout/PhysOut.h"
#include "scaffold/CallTrace.h"
#include "scaffold/GameModule.h"
#include "spch/tests/SpchPostRecorder.h"
#include "vykgenerated/eventsys/Messages.h"
#include "code/pres/PresentationSingletons.h"
#include "code/wii/challenge/ChallengeAudioManager.h"
#include "code/wii/challenge/ChallengeSpriteManager.h"
#include "code/wii/challenge/LevelChallengeManagers.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "speechsystem/AudioInterface.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "tests/support/TestLabels.h"

namespace {

using namespace Vyk::Challenge;
using Vyk::Audio::eVykCharacters;

// A challenge record `name` with its own global data; `extra` lines go into the challenge.
std::string Challenge(const std::string& name, int32_t type, int32_t map, const std::string& extra = "") {
    return "collection challenge_global_data " + name + "\n  ChallengeType = " + std::to_string(type) +
           "\n  ChallengeMap = " + std::to_string(map) + "\nend\ncollection challenges " + name +
           "\n  ChallengeName = \"" + name + "\"\n  GlobalData = ref challenge_global_data " + name +
           "\n  StateNodes = [ref challenge_states demo_score_done]\n" + extra + "end\n";
}

// ---- spoken lines

struct Speech : Vyk::Audio::IAudioInterface {
    std::vector<std::string> lines;
    void ProDeclineChallenge(eVykCharacters c) override { lines.push_back("ProDecline " + std::to_string(c)); }
    void YolnDeclineChallenge() override { lines.push_back("Decline"); }
    void YolnNearFilmChallenge() override { lines.push_back("NearFilm"); }
    void YolnNearPhotoChallenge() override { lines.push_back("NearPhoto"); }
    void YolnNearProChallenge(eVykCharacters c) override { lines.push_back("NearPro " + std::to_string(c)); }
    void YolnNearRace() override { lines.push_back("NearRace"); }
};

struct LineCase {
    const char* name;
    int32_t type;      // -1: the record has no global data
    int32_t speaker;
    const char* approach;  // "" for no line
    const char* decline;
};
const LineCase kLines[] = {
    {"line_photo", 3, 0, "NearPhoto", "Decline"},     {"anywhere_photo", 5, 0, "NearPhoto", "Decline"},
    {"spot_photo", 7, 0, "NearPhoto", "Decline"},     {"photo_51", 51, 0, "NearPhoto", "Decline"},
    {"line_film", 4, 0, "NearFilm", "Decline"},       {"anywhere_film", 6, 0, "NearFilm", "Decline"},
    {"spot_film", 8, 0, "NearFilm", "Decline"},       {"lot_film", 9, 0, "NearFilm", "Decline"},
    {"pro", 10, 3, "NearPro 3", "ProDecline 3"},      {"pro_silent", 10, 0, "", "ProDecline 0"},
    {"race_time", 13, 0, "NearRace", "Decline"},      {"race_trick", 14, 0, "NearRace", "Decline"},
    {"goto", 44, 5, "", "ProDecline 5"},              {"contest", 15, 2, "", "Decline"},
    {"intro", 0, 0, "", "Decline"},                   {"no_global", -1, 4, "", "Decline"},
};

std::string LineSources() {
    std::string text;
    for (const LineCase& c : kLines) {
        const std::string name = std::string("audio_") + c.name;
        const std::string speaker = "  SpeechCharacter = " + std::to_string(c.speaker) + "\n";
        if (c.type < 0) {
            text += "collection challenges " + name + "\n  ChallengeName = \"" + name + "\"\n" + speaker + "end\n";
        } else {
            text += Challenge(name, c.type, 10, speaker);
        }
    }
    return text;
}

class ChallengeLinesTest : public challenge_test::ChallengeSimTest {
protected:
    std::string ExtraSources() override { return LineSources(); }
};

TEST_F(ChallengeLinesTest, ApproachAndDeclineLinesFollowTheChallengeType) {
    for (const LineCase& c : kLines) {
        Speech speech;
        ChallengeAudioManager audio(speech);
        const Attrib::Gen::challenges record(Attrib::StringToKey((std::string("audio_") + c.name).c_str()), 0);
        audio.ProcessChallengeApproachedData(record);
        EXPECT_EQ(speech.lines, std::string(c.approach).empty() ? std::vector<std::string>{}
                                                                 : std::vector<std::string>{c.approach})
            << c.name;
        speech.lines.clear();
        audio.ProcessChallengeRejectedData(record);
        EXPECT_EQ(speech.lines, std::vector<std::string>{c.decline}) << c.name;
    }
}

// ---- the level's own-the-lot and hall-of-meat challenges

const std::string kLongName = "own_the_lot_with_a_name_longer_than_the_record_keeps";

class LevelChallengesTest : public challenge_test::ChallengeSimTest {
protected:
    std::string ExtraSources() override {
        return Challenge("otl_a", 1, 10) + Challenge("otl_b", 1, 10) + Challenge("otl_velmar", 1, 5) +
               Challenge("hom_london", 47, 10) + Challenge("race_london", 13, 10) + Challenge(kLongName, 1, 3);
    }
    void SetUp() override {
        ChallengeSimTest::SetUp();
        if (HasFatalFailure()) return;
        mSavedLevel = Vyk::BE::GameBackEnd::sGameInfo.gameLevel;
    }
    void TearDown() override {
        Vyk::BE::GameBackEnd::sGameInfo.gameLevel = mSavedLevel;
        ChallengeSimTest::TearDown();
    }
    cProgressionManager& Progression() { return Challenges().GetProgressionManager(); }
    void List(const std::vector<std::string>& names) {
        std::vector<uint64_t> keys;
        for (const std::string& n : names) keys.push_back(Attrib::StringToKey(n.c_str()));
        Progression().SetAllChallenges(keys);
    }
    int32_t mSavedLevel = 0;
};

TEST_F(LevelChallengesTest, TheFirstListedChallengeOfTheLevelIsFoundAndWonOrKilledCountsAsCompleted) {
    struct Case {
        int32_t gameLevel;
        std::vector<std::string> list;
        int32_t status;
        const char* found;  // "" for none
        int32_t level;
        bool completed;
    };
    const Case cases[] = {
        {Vyk::BE::eLevel_Invalid, {"race_london", "otl_a", "otl_b"}, 0, "otl_a", 10, false},
        {10, {"otl_b", "otl_a"}, 2, "otl_b", 10, true},
        {10, {"otl_a"}, 4, "otl_a", 10, true},
        {10, {"otl_a"}, 1, "otl_a", 10, false},
        {5, {"otl_a", "otl_velmar"}, 0, "otl_velmar", 5, false},
        {7, {"otl_a", "otl_b", "hom_london"}, 0, "", 7, false},
        {-3, {"otl_a"}, 0, "otl_a", 10, false},
        {21, {"otl_b"}, 0, "otl_b", 10, false},
        {10, {"not_a_challenge", "otl_a"}, 0, "otl_a", 10, false},
    };
    for (const Case& c : cases) {
        cOwnTheLotManager otl(*Challenges().ActivityManager, Progression());
        Vyk::BE::GameBackEnd::sGameInfo.gameLevel = c.gameLevel;
        List(c.list);
        if (*c.found) Progression().SetChallengeCompletionStatus(Attrib::StringToKey(c.found), c.status);
        otl.GameLoad(0);
        const std::string what = std::to_string(c.gameLevel) + " " + c.found;
        EXPECT_EQ(otl.GetCurrentLevel(), c.level) << what;
        EXPECT_EQ(otl.GetChallengeKey(), *c.found ? Attrib::StringToKey(c.found) : LevelChallengeState::kNoKey) << what;
        EXPECT_STREQ(otl.GetCurrentLevelName(), c.found) << what;
        EXPECT_EQ(otl.IsRunning(), *c.found != 0) << what;
        EXPECT_EQ(otl.IsCompleted(c.level), c.completed) << what;
        if (*c.found) Progression().SetChallengeCompletionStatus(Attrib::StringToKey(c.found), 0);
    }
}

TEST_F(LevelChallengesTest, MainChallengesPauseOwnTheLotButNotHallOfMeat) {
    Vyk::BE::GameBackEnd::sGameInfo.gameLevel = 10;
    List({"otl_a", "hom_london"});
    cOwnTheLotManager otl(*Challenges().ActivityManager, Progression());
    cHallOfMeatManager hom(*Challenges().ActivityManager, Progression());
    otl.GameLoad(0);
    hom.GameLoad(0);
    EXPECT_EQ(hom.GetChallengeKey(), Attrib::StringToKey("hom_london"));
    otl.RunMainActivity(nullptr);
    hom.RunMainActivity(nullptr);
    EXPECT_FALSE(otl.IsRunning());
    EXPECT_TRUE(hom.IsRunning());
    otl.CompleteChallenge(nullptr, true);
    hom.CompleteChallenge(nullptr, true);
    EXPECT_TRUE(otl.IsRunning());
    EXPECT_TRUE(hom.IsRunning());
    // Without an own-the-lot challenge in the level nothing starts it.
    Vyk::BE::GameBackEnd::sGameInfo.gameLevel = 7;
    otl.GameLoad(0);
    otl.CompleteChallenge(nullptr, true);
    EXPECT_FALSE(otl.IsRunning());
}

TEST_F(LevelChallengesTest, MarkingCompleteSetsTheLevelAndClosesTheChallengeAsKilled) {
    Vyk::BE::GameBackEnd::sGameInfo.gameLevel = 10;
    List({"otl_a", "hom_london"});
    cOwnTheLotManager otl(*Challenges().ActivityManager, Progression());
    cHallOfMeatManager hom(*Challenges().ActivityManager, Progression());
    otl.GameLoad(0);
    hom.GameLoad(0);
    const size_t closes = Progression().GetCloses().size();
    otl.MarkOTLChallengeComplete();
    hom.MarkHOMChallengeComplete();
    EXPECT_TRUE(otl.IsCompleted(10));
    EXPECT_TRUE(hom.IsCompleted(10));
    ASSERT_EQ(Progression().GetCloses().size(), closes + 2);
    EXPECT_EQ(Progression().GetCloses()[closes].mKey, Attrib::StringToKey("otl_a"));
    EXPECT_EQ(Progression().GetCloses()[closes].mFlow, 4);
    EXPECT_EQ(Progression().GetCloses()[closes + 1].mKey, Attrib::StringToKey("hom_london"));
    // Another level keeps the flags of this one; one without a challenge closes nothing.
    Vyk::BE::GameBackEnd::sGameInfo.gameLevel = 7;
    otl.GameLoad(0);
    otl.MarkOTLChallengeComplete();
    EXPECT_TRUE(otl.IsCompleted(10));
    EXPECT_TRUE(otl.IsCompleted(7));
    EXPECT_EQ(Progression().GetCloses().size(), closes + 2);
}

// The statistics that feed the level's requirements: met requirements show on the central HUD,
// and the last one closes the own-the-lot challenge through its manager.
class LevelRequirementsTest : public LevelChallengesTest {
protected:
    std::string ExtraSources() override {
        // Requirement records {statistic, threshold, text, arguments}: 300 Do_A_Trick twice, 269
        // bones broken once; hall of meat 16 total broken bones twice.
        return Challenge("otl_req", 1, 10, "  OwnTheLotRequirements = [words 300 2 0 0, words 269 1 0 0]\n") +
               Challenge("hom_req", 47, 10, "  HallOfMeatRequirements = [words 16 2 0 0]\n");
    }
};

TEST_F(LevelRequirementsTest, MetRequirementsShowAndTheLastClosesTheLevel) {
    using namespace Vyk::BE;
    GameBackEnd::sGameInfo.gameLevel = 10;
    List({"otl_req", "hom_req"});
    Challenges().OwnTheLotManager->GameLoad(0);
    Challenges().HallOfMeatManager->GameLoad(0);
    ASSERT_TRUE(Challenges().OwnTheLotManager->IsRunning());
    BackEndManager::Get<GameBackEnd>()->mGameState = eGameState_None;
    StatsBackEnd& stats = *BackEndManager::Get<StatsBackEnd>();
    stats.Init();
    Vyk::HUD::CentralHUD& central = *static_cast<Vyk::HUD::CentralHUD*>(
        dizov::SingletonHolder<Vyk::FE::FrontEndManager>::Get()->GetHUDManager()->GetComponent("CentralHUD"));
    const Vyk::FE::OvoIntegration& ui = *dizov::SingletonHolder<Vyk::FE::OvoIntegration>::Get();
    const size_t closes = Progression().GetCloses().size();

    stats.UpdateStats(eStatistic_Do_A_Trick, 1, false);
    EXPECT_FALSE(stats.IsOwnTheLotRequirementComplete(10, 0));
    EXPECT_EQ(stats.GetOwnTheLotRequirementValue(10, 0), 1u);
    stats.UpdateStats(eStatistic_Do_A_Trick, 1, false);
    EXPECT_TRUE(stats.IsOwnTheLotRequirementComplete(10, 0));
    EXPECT_EQ(ui.GetLastCallIndex(), Vyk::FE::eASCall_CentralHUD_ShowMilestone);
    EXPECT_EQ(ui.GetLastArgumentCount(), 2u) << "the count and one title";
    EXPECT_STREQ(ui.GetLastArgument(0), "1");
    EXPECT_EQ(central.mNBNormalMilestones, 2);
    EXPECT_FALSE(Challenges().OwnTheLotManager->IsCompleted(10));
    stats.UpdateStats(eStatistic_Injury_Total_Bones_Broken, 1, false);
    EXPECT_TRUE(Challenges().OwnTheLotManager->IsCompleted(10));
    ASSERT_EQ(Progression().GetCloses().size(), closes + 1);
    EXPECT_EQ(Progression().GetCloses()[closes].mKey, Attrib::StringToKey("otl_req"));

    corvalo::test::SetLabel("BKP_RECORD_PROGRESS", "{0:d}%");
    EXPECT_STREQ(stats.GetOwnTheLotCompletionString(Attrib::StringToKey("otl_req"), 10, 1), "100% ");
    StatsBackEnd::mHallOfMeatComplete = false;
    stats.UpdateHallOfMeatStats(eHOMStats_Total_Broken_Bones, 1, true);
    EXPECT_STREQ(stats.GetHallOfMeatCompletionString(Attrib::StringToKey("hom_req"), 10, 0), "50% ");
    EXPECT_FALSE(StatsBackEnd::mHallOfMeatComplete);
    stats.UpdateHallOfMeatStats(eHOMStats_Total_Broken_Bones, 1, true);
    EXPECT_TRUE(stats.IsHallOfMeatRequirementComplete(10, 0));
    EXPECT_TRUE(StatsBackEnd::mHallOfMeatComplete) << "the wipeout screen closes the challenge";
    EXPECT_EQ(central.mNBHOMMilestones, 1) << "one title waits";
    EXPECT_TRUE(central.mShowNewHOMMilestone);
    StatsBackEnd::mHallOfMeatComplete = false;
    corvalo::test::ClearLabels();
}

// The wipeout module's choices by the running main challenge's type, through the real activity
// manager and queue: which crashes get a special line and which open the wipeout screen.
class WipeoutChallengesTest : public LevelChallengesTest {
protected:
    std::string ExtraSources() override {
        std::string out;
        for (const auto& [name, type] : kTypes)
            out += "collection challenge_global_data " + std::string(name) + "\n  ChallengeType = " + std::to_string(type) +
                   "\nend\ncollection challenges " + name + "\n  ChallengeName = \"" + name +
                   "\"\n  GlobalData = ref challenge_global_data " + name +
                   "\n  StateNodes = [ref challenge_states demo_score_initial]\nend\n";
        return out;
    }
    static constexpr std::pair<const char*, int32_t> kTypes[] = {
        {"wo_pro", 42}, {"wo_besttrick_mp", 48}, {"wo_hom_mp", 45}, {"wo_contest_vert", 12}};
};

TEST_F(WipeoutChallengesTest, SpecialLinesAndTheScreenFollowTheMainChallenge) {
    using namespace Vyk::BE;
    struct Case {
        const char* challenge;  // "" for free skating
        bool broken;
        bool specialLine;
        bool screen;
    } cases[] = {
        {"", true, true, true},
        {"wo_pro", true, true, true},
        {"wo_besttrick_mp", true, false, false},
        {"wo_hom_mp", false, false, true},
        {"wo_hom_mp", true, false, true},
        {"wo_contest_vert", true, false, true},
        {"wo_pro", false, false, false},
    };
    Vyk::Physics::PhysOut_Scoring2 scoring;
    Vyk::Physics::PhysOut_Collision collision;
    Vyk::Physics::PhysOut phys;
    phys.mScoring2 = &scoring;
    phys.mCollision = &collision;
    WipeoutBackEnd& wipeout = *BackEndManager::Get<WipeoutBackEnd>();
    spchtest::PostRecorder posts;
    wipeout.InitHandlers(&Challenges());
    wipeout.SetCrashSource(&phys);
    wipeout.SetRandomSource([]() -> uint32_t { return 0; });  // every chance hits
    BackEndManager::Get<GameBackEnd>()->mGameState = eGameState_None;
    Vyk::GameModule game;
    Vyk::GameModule::sRunning = &game;
    for (const Case& c : cases) {
        if (*c.challenge) Challenges().ActivityManager->StartMainChallenge(Attrib::StringToKey(c.challenge));
        ASSERT_EQ(Challenges().ActivityManager->GetMainChallenge() != nullptr, *c.challenge != 0) << c.challenge;
        scoring.mHoM_BoneData.mBones[17].mDamageLevel =
            c.broken ? Vyk::Score::HoM::eDamageLevel_BreakPart : Vyk::Score::HoM::eDamageLevel_Bruise;
        BackEndManager::Get<ProfileBackEnd>()->ResetProfile();  // the first broken bone is still to come
        posts.Clear();
        game.mWipeoutScreenActive = false;
        cMsgWipeoutOver over(0, 100);
        Challenges().EventBroadcaster.Post(over);
        Step();
        const std::string what = std::string(c.challenge) + (c.broken ? " broken" : " bruised");
        EXPECT_EQ(posts.Count(), c.specialLine ? 1u : 0u) << what;
        EXPECT_EQ(game.mWipeoutScreenActive, c.screen) << what;
        if (ChallengeRuntime::cActivity* main = Challenges().ActivityManager->GetMainChallenge())
            Challenges().ActivityManager->CompleteChallenge(main);
    }
    Vyk::GameModule::sRunning = nullptr;
    wipeout.SetCrashSource(nullptr);
}

// A crash's screen effects go to the presentation, its end's statistics notice to "Challenge".
struct CrashEffects {
    std::vector<std::string> log;
    void On(const cMsgWipeoutEffect&) { log.push_back("WipeoutEffect"); }
    void On(const cMsgMotionBlurEffect&) { log.push_back("MotionBlurEffect"); }
    void On(const cMsgWipeoutEffectOver&) { log.push_back("WipeoutEffectOver"); }
    void On(const cMsgMotionBlurEffectOver&) { log.push_back("MotionBlurEffectOver"); }
    void On(const cMsgHoMStatsUpdated&) { log.push_back("HoMStatsUpdated"); }
};

TEST_F(WipeoutChallengesTest, ACrashStartsAndEndsTheScreenEffects) {
    using namespace Vyk::BE;
    WipeoutBackEnd& wipeout = *BackEndManager::Get<WipeoutBackEnd>();
    wipeout.InitHandlers(&Challenges());
    Vyk::Physics::PhysOut_Scoring2 scoring;
    Vyk::Physics::PhysOut phys;
    phys.mScoring2 = &scoring;
    wipeout.SetCrashSource(&phys);
    ::Events::Queues::ThreadSafeSinglePortBroadcaster& pres = *Challenges().GetPresentationBroadcaster();
    CrashEffects effects;
    Postrel::SmartHandle handles[5];
    handles[0].Set(pres.AddHandler<cMsgWipeoutEffect, CrashEffects, CrashEffects>(&effects, &CrashEffects::On, 0));
    handles[1].Set(pres.AddHandler<cMsgMotionBlurEffect, CrashEffects, CrashEffects>(&effects, &CrashEffects::On, 0));
    handles[2].Set(pres.AddHandler<cMsgWipeoutEffectOver, CrashEffects, CrashEffects>(&effects, &CrashEffects::On, 0));
    handles[3].Set(pres.AddHandler<cMsgMotionBlurEffectOver, CrashEffects, CrashEffects>(&effects, &CrashEffects::On, 0));
    handles[4].Set(Challenges().EventBroadcaster.AddHandler<cMsgHoMStatsUpdated, CrashEffects, CrashEffects>(
        &effects, &CrashEffects::On, 0));
    cMsgWipeout start(0, false);
    Challenges().EventBroadcaster.Post(start);
    Challenges().EventBroadcaster.Dispatch();
    pres.Dispatch();
    cMsgWipeoutOver over(0, 10);
    Challenges().EventBroadcaster.Post(over);
    Challenges().EventBroadcaster.Dispatch();
    pres.Dispatch();
    EXPECT_EQ(effects.log, (std::vector<std::string>{"WipeoutEffect", "MotionBlurEffect", "HoMStatsUpdated",
                                                     "WipeoutEffectOver", "MotionBlurEffectOver"}));
    wipeout.SetCrashSource(nullptr);
}

TEST_F(LevelChallengesTest, ALongRecordNameIsCutToThirtyOneCharacters) {
    Vyk::BE::GameBackEnd::sGameInfo.gameLevel = 3;
    List({kLongName});
    cOwnTheLotManager otl(*Challenges().ActivityManager, Progression());
    otl.GameLoad(0);
    ASSERT_TRUE(otl.IsRunning());
    EXPECT_EQ(std::strlen(otl.GetCurrentLevelName()), 31u);
    EXPECT_EQ(std::string(otl.GetCurrentLevelName()), kLongName.substr(0, 31));
}

// ---- a main challenge's sprites

class ChallengeSpritesTest : public challenge_test::ChallengeSimTest {
protected:
    std::string ExtraSources() override {
        const std::string flocks = "  SpriteFlocks = [ref flock_one, ref flock_two]\n";
        return "collection presentation_sprites sprite_set\nend\n"
               "collection presentation_spriteflocks flock_one\nend\n"
               "collection presentation_spriteflocks flock_two\nend\n" +
               Challenge("sprite_full", 15, 10, "  Sprites = ref sprite_set\n" + flocks) +
               Challenge("sprite_flocks_only", 15, 10, flocks) +
               "collection challenges sprite_bad_name\n  ChallengeName = \"../sprite_bad\"\n"
               "  Sprites = ref sprite_set\nend\n";
    }
    void SetUp() override {
        ChallengeSimTest::SetUp();
        if (HasFatalFailure()) return;
        sprites = dizov::SingletonHolder<Vyk::cSpriteManager>::Instance();
        splines = dizov::SingletonHolder<Vyk::cSplineManager>::Instance();
        Traced().clear();
        Vyk::SetCallTrace(&Trace);
    }
    void TearDown() override {
        Vyk::SetCallTrace(nullptr);
        dizov::SingletonHolder<Vyk::cSplineManager>::Destroy();
        dizov::SingletonHolder<Vyk::cSpriteManager>::Destroy();
        ChallengeSimTest::TearDown();
    }
    static std::vector<std::string>& Traced() {
        static std::vector<std::string> calls;
        return calls;
    }
    static void Trace(const char* call) {
        if (std::strncmp(call, "cSpriteManager::", 16) == 0) Traced().push_back(call + 16);
    }
    cActivity* Named(const char* name) { return Challenges().ActivityManager->GetChallenge(Attrib::StringToKey(name)); }
    std::string Calls() {
        std::string all;
        for (const std::string& c : Traced()) all += (all.empty() ? "" : ", ") + c;
        return all;
    }
    Vyk::cSpriteManager* sprites = nullptr;
    Vyk::cSplineManager* splines = nullptr;
};

TEST_F(ChallengeSpritesTest, AMainChallengeLoadsItsSpritesAndFlocksAndCompletingClearsThem) {
    cActivity* full = Named("sprite_full");
    ASSERT_NE(full, nullptr);
    Challenges().SpriteManager->RunMainActivity(full);
    EXPECT_EQ(Calls(), "LoadSpriteTexture, AddCollectionSprites");
    EXPECT_EQ(splines->GetRequestedFlocks(),
              (std::vector<uint64_t>{Attrib::StringToKey("flock_one"), Attrib::StringToKey("flock_two")}));
    Challenges().SpriteManager->CompleteChallenge(full, true);
    // The arena does not exist here, so there is nothing to unload.
    EXPECT_EQ(Calls(), "LoadSpriteTexture, AddCollectionSprites, ClearCategory");
    EXPECT_TRUE(sprites->GetSprites(Vyk::SC_CHALLENGE).empty());
}

TEST_F(ChallengeSpritesTest, FlocksWithoutSpritesOnlyClearTheCategoryAtTheEnd) {
    cActivity* flocks = Named("sprite_flocks_only");
    ASSERT_NE(flocks, nullptr);
    Challenges().SpriteManager->RunMainActivity(flocks);
    EXPECT_EQ(Calls(), "");
    EXPECT_EQ(splines->GetRequestedFlocks().size(), 2u);
    Challenges().SpriteManager->CompleteChallenge(flocks, true);
    EXPECT_EQ(Calls(), "ClearCategory");
}

TEST_F(ChallengeSpritesTest, ANameThatIsNoPlainFileNameLoadsNoTexture) {
    cActivity* bad = Named("sprite_bad_name");
    ASSERT_NE(bad, nullptr);
    Challenges().SpriteManager->RunMainActivity(bad);
    Challenges().SpriteManager->CompleteChallenge(bad, true);
    EXPECT_EQ(Calls(), "AddCollectionSprites, ClearCategory");
    struct Case {
        const char* name;
        const char* texture;  // "" when refused
    };
    const std::string longName(60, 'x');
    const Case cases[] = {{"plain", "plain.rg2"}, {"", ""}, {"a/b", ""}, {"a\\b", ""}, {"dev:x", ""}, {"..", ""},
                          {"x..y", ""}, {longName.c_str(), ""}, {"y", "y.rg2"}};
    for (const Case& c : cases) {
        char out[cChallengeSpriteManager::kMaxTextureName];
        EXPECT_EQ(cChallengeSpriteManager::TextureName(c.name, out), *c.texture != 0) << c.name;
        EXPECT_STREQ(out, c.texture) << c.name;
    }
    char out[cChallengeSpriteManager::kMaxTextureName];
    EXPECT_FALSE(cChallengeSpriteManager::TextureName(nullptr, out));
    EXPECT_TRUE(cChallengeSpriteManager::TextureName(std::string(59, 'x').c_str(), out)) << "63 characters fit";
}

}  // namespace
