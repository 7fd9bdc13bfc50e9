// The speech director over a scripted game (SpeechWorld) and a tuning vault our writer builds: the
// gates, the commentary, slams and personal bests, the mentor's idle lines and the welcome back,
// cutscene lines, the wipeout timer and the speech volume. Posts are what the library receives.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AttribSys/runtime/Vault.h"
#include "code/audio/VykSpeechSystem.h"
#include "code/fe/LanguageManager.h"
#include "code/main/vykattribsys/tests/VaultDisc.h"
#include "code/wii/be/GameBackEnd.h"
#include "spch/tests/SpchPostRecorder.h"
#include "tests/support/TestPlatform.h"
#include "vykscore/ScorableID.h"

namespace {

using namespace Vyk::Audio;
using Posts = std::vector<spchtest::PostedEvent>;

struct World : SpeechWorld {
    uint32_t tick = 0;
    int32_t challenge = -1, mode = int32_t(Vyk::BE::GM_Career), rank = 0;
    bool idle = true, frontEnd = false, pauseMenu = false, cutscene = false, outOfBounds = false, blocksSlams = false;
    float bestAir = 100.0f, bestGrind = 100.0f;
    int evaluations = 0;
    uint32_t GameTick() const override { return tick; }
    int32_t ChallengeType() const override { return challenge; }
    bool ChallengeBlocksSlamLines() const override { return blocksSlams; }
    int32_t GameMode() const override { return mode; }
    int32_t HeroRank() const override { return rank; }
    float PersonalBestToBreak(int32_t statistic) const override { return statistic == 6 ? bestAir : bestGrind; }
    bool OutOfBounds() const override { return outOfBounds; }
    bool FrontEndActive() const override { return frontEnd; }
    bool PauseMenuOrMap() const override { return pauseMenu; }
    bool ControllerIdle() const override { return idle; }
    bool CutscenePlaying() const override { return cutscene; }
    bool EndGameStarted() const override { return false; }
    float DialogueVolume() const override { return 1.0f; }
    void EvaluateWipeoutNow() override { ++evaluations; }
};

// The game's schema with the commentary's keys added to aud_speech, so a test vault can hold them.
std::string SchemaWithCommentaryKeys() {
    std::ifstream in(CORVALO_ATTRIB_SCHEMA);
    std::string schema((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const char* const kKeys[][2] = {
        {"0xc88cc871fe5c1fda", "Int32"}, {"0xdf9373d5909d93d2", "Int32"}, {"0x8cf42efe478f5296", "Int32"},
        {"0x9c96a8d4c20f9486", "Int32"}, {"0xea05294fea60c564", "Int32"}, {"0xc375a668953f1566", "Int32"},
        {"0x53d44160a86608cc", "Float"}, {"0xf8d431821f1c7e24", "Float"}, {"0x5eeddfeb607cbd0e", "Float"},
        {"0xd302de961879d991", "Float"}, {"0x371763d2de6b705c", "Float"}, {"0x62aacc6d1df8c7d1", "Float"},
        {"0xc243cf2a2b4ee2c2", "Int32"}, {"0x77cc4b56d62f6fa0", "Int32"},
    };
    std::string fields;
    for (const auto& k : kKeys) fields += std::string("  field ") + k[0] + " Qe::Reflection::" + k[1] + "\n";
    const size_t at = schema.find("class aud_speech\n");
    if (at != std::string::npos) schema.insert(at + std::string("class aud_speech\n").size(), fields);
    // In this process's own disc folder: the suite's binaries run at once and must not share it.
    const std::string path = (corvalo::test::DiscPath() / "speech.schema").string();
    std::ofstream(path) << schema;
    return path;
}

class SpeechDirector : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        sVault = corvalo::test::LoadVaultFromSources(SchemaWithCommentaryKeys().c_str(),
                                                     "collection aud_speech default\n"
                                                     "  IdleLowTime = 2.0\n  IdleMediumTime = 4.0\n  IdleHighTime = 6.0\n"
                                                     "  IdleLowChance = 100\n  IdleMediumChance = 100\n  IdleHighChance = 100\n"
                                                     "  IdlePeriod = 1.0\n  LongPauseTime = 5.0\n  WipeoutSpeechDelay = 1.5\n"
                                                     "  SameTrickRepeatCount = 3\n"
                                                     "  0xc88cc871fe5c1fda = 100\n  0xdf9373d5909d93d2 = 100\n  0x8cf42efe478f5296 = 100\n"
                                                     "  0x9c96a8d4c20f9486 = 5000\n  0xea05294fea60c564 = 2000\n  0xc375a668953f1566 = 500\n"
                                                     "  0x53d44160a86608cc = 2.0\n  0xf8d431821f1c7e24 = 1.0\n  0x5eeddfeb607cbd0e = 0.5\n"
                                                     "  0xd302de961879d991 = 20.0\n  0x371763d2de6b705c = 10.0\n  0x62aacc6d1df8c7d1 = 5.0\n"
                                                     "  0xc243cf2a2b4ee2c2 = 0\n  0x77cc4b56d62f6fa0 = 101\n"
                                                     "end\n",
                                                     "speechdirector/", error);
        ASSERT_NE(sVault, nullptr) << error;
    }
    static void TearDownTestSuite() { corvalo::test::UnloadVault(sVault); }
    void SetUp() override {
        director.SetWorld(&world);
        posts.Clear();
    }
    void TearDown() override { director.SetWorld(nullptr); }

    // Updates for `seconds` at the game's 1/30 s, the tick moving at 60 a second.
    void Run(float seconds) {
        for (int i = 0; i < int(seconds * 30.0f + 0.5f); ++i) {
            world.tick += 2;
            director.Update(1.0f / 30.0f);
        }
    }
    std::string Text(size_t i) const {
        std::string out = std::to_string(posts.Get(i).event);
        for (uint32_t p : posts.Get(i).parms) {
            char hex[16];
            std::snprintf(hex, sizeof hex, " %x", p);
            out += hex;
        }
        return out;
    }
    std::string All() const {
        std::string out;
        for (size_t i = 0; i < posts.Count(); ++i) out += (out.empty() ? "" : "; ") + Text(i);
        return out;
    }

    static inline Attrib::Vault* sVault = nullptr;
    World world;
    VykSpeechSystem director;  // before the recorder, whose observer replaces the director's report
    spchtest::PostRecorder posts;
};

TEST_F(SpeechDirector, AnIdleCareerPlayerHearsTheIntroductionThenTheStory) {
    Run(1.9f);
    EXPECT_EQ(posts.Count(), 0u) << All();
    Run(0.2f);
    ASSERT_EQ(posts.Count(), 1u) << "past 2 s idle, the period of 1 s long passed";
    EXPECT_EQ(Text(0), "13 2 11") << "kind 2, progression 17";
    Run(1.1f);
    ASSERT_EQ(posts.Count(), 2u);
    EXPECT_EQ(Text(1), "13 4 11") << "the story must follow";
    world.rank = 3;
    Run(1.1f);
    ASSERT_EQ(posts.Count(), 3u);
    EXPECT_EQ(Text(2), "13 4 14") << "the chance of 100 plays the story again, rank 3 is 20";
    // Moving again resets the introduction: the next idle period starts from nothing.
    world.idle = false;
    Run(0.1f);
    world.idle = true;
    Run(2.1f);
    ASSERT_EQ(posts.Count(), 4u) << All();
    EXPECT_EQ(Text(3), "13 2 14");
}

TEST_F(SpeechDirector, NoIdleLineOutsideCareerInCutscenesOrChallengesThatSilenceTheMentor) {
    struct Case {
        const char* what;
        int32_t mode, challenge;
        bool cutscene, pauseMenu;
    } cases[] = {
        {"quick play", int32_t(Vyk::BE::GM_QuickPlay), -1, false, false},
        {"cutscene", int32_t(Vyk::BE::GM_Career), -1, true, false},
        {"pause menu", int32_t(Vyk::BE::GM_Career), -1, false, true},
        {"tutorial", int32_t(Vyk::BE::GM_Career), 2, false, false},
        {"street contest", int32_t(Vyk::BE::GM_Career), 11, false, false},
    };
    for (const Case& c : cases) {
        world = World{};
        world.mode = c.mode, world.challenge = c.challenge, world.cutscene = c.cutscene, world.pauseMenu = c.pauseMenu;
        director.ResetDefaultValues();
        posts.Clear();
        Run(8.0f);
        EXPECT_EQ(posts.Count(), 0u) << c.what << ": " << All();
    }
}

TEST_F(SpeechDirector, GatesByChallengeType) {
    struct Case {
        int32_t type;
        bool mentor, slams, announcer;
    } cases[] = {
        {-1, true, true, false}, {1, true, true, false},    {2, false, true, false},   {10, false, false, false},
        {11, false, false, true}, {12, false, false, true}, {13, false, true, false},  {45, false, false, false},
        {48, false, false, false}, {51, false, true, false}, {44, true, true, false},
    };
    for (const Case& c : cases) {
        world.challenge = c.type;
        EXPECT_EQ(director.IsYolnAllowedToSpeak(), c.mentor) << c.type;
        EXPECT_EQ(director.IsYolnAllowedToSpeakAboutSlams(), c.slams) << c.type;
        EXPECT_EQ(director.IsAnnouncerAllowedToSpeak(), c.announcer) << c.type;
    }
    world.challenge = 1;
    world.blocksSlams = true;
    EXPECT_FALSE(director.IsYolnAllowedToSpeakAboutSlams()) << "the challenge data's flag";
}

TEST_F(SpeechDirector, SlamsByWhoMaySpeak) {
    world.challenge = 10;  // a pro challenge: nobody comments
    director.PlaySlamSpeech(false, false, 4, true, false);
    EXPECT_EQ(posts.Count(), 0u);
    world.challenge = 11;  // a street contest: the announcer
    director.PlaySlamSpeech(false, false, 4, true, false);
    world.challenge = -1;
    director.PlaySlamSpeech(false, false, 2, true, true);
    world.rank = 2;
    director.PlaySlamSpeech(false, true, 2, false, false);  // flag 2 at rank 2: the general line
    EXPECT_EQ(All(), "20 1 4 0 0; 10 1 3800 2 11 1000; 10 1 2000 8 12 800");
}

TEST_F(SpeechDirector, TheAnnouncerCommentsEachBasicFlipOnceUntilTheMarkersReset) {
    world.challenge = 11;
    for (int i = 0; i < 5; ++i) {
        director.OnTrickComplete(Vyk::Score::eScorableID_kickflip, 100);
        director.OnTrickComplete(Vyk::Score::eScorableID_hardflip, 100);  // another trick between: no repeats
    }
    size_t kickflips = 0;
    for (size_t i = 0; i < posts.Count(); ++i) kickflips += Text(i) == "20 40 0 10000 20";
    EXPECT_EQ(kickflips, 1u) << All();
    director.ResetTrickMarker();
    director.OnTrickComplete(Vyk::Score::eScorableID_kickflip, 100);
    EXPECT_EQ(Text(posts.Count() - 1), "20 40 0 10000 20");
    posts.Clear();
    director.OnTrickComplete(Vyk::Score::eScorableID_bunnyhop, 100);
    EXPECT_EQ(posts.Count(), 0u) << "not in the vocabulary";
    uint32_t tricks = 0, addendum = 0;
    EXPECT_TRUE(VykSpeechSystem::FindTrickSpeech(Vyk::Score::eScorableID_bs_nosegrind, &tricks, &addendum));
    EXPECT_EQ(tricks, 0x100100u);
    EXPECT_EQ(addendum, 0x40000u);
}

TEST_F(SpeechDirector, TheMentorsSequenceCommentByTheHighestLevel) {
    // Air high (3.0 > 2.0) and grind medium (12 > 10): the air sets the level and its bit alone.
    director.OnAirComplete(3.0f);
    director.OnGrindComplete(12.0f);
    director.OnSequenceComplete(100);
    EXPECT_EQ(All(), "10 40 a000 c 10 1000");
    // A sequence beating the personal best to break says nothing in career, and is commented in quick play.
    posts.Clear();
    world.bestAir = 2.5f;
    director.OnAirComplete(3.0f);
    director.OnSequenceComplete(100);
    EXPECT_EQ(posts.Count(), 0u);
    world.mode = int32_t(Vyk::BE::GM_QuickPlay);
    director.OnAirComplete(3.0f);
    director.OnSequenceComplete(100);
    EXPECT_EQ(All(), "10 40 a000 c 10 1000");
    // The statistics are reset after every sequence: nothing reached gives bits 0.
    posts.Clear();
    director.OnSequenceComplete(100);
    EXPECT_EQ(All(), "10 40 0 0 10 1000");
}

TEST_F(SpeechDirector, AWelcomeBackAfterALongPauseOnce) {
    world.idle = false;
    world.frontEnd = true;
    world.pauseMenu = true;
    Run(6.0f);  // past the 5 s of a long pause
    world.frontEnd = world.pauseMenu = false;
    Run(0.1f);
    EXPECT_EQ(All(), "10 10 0 8 10 1000");
    Run(1.0f);
    EXPECT_EQ(posts.Count(), 1u);
}

TEST_F(SpeechDirector, CutsceneLinesByID) {
    struct Case {
        int32_t id;
        const char* text;
    } cases[] = {
        {9, ""},
        {10, "5 1"},
        {22, "5 1000"},
        {23, "5 4000"},
        {29, "5 0"},
        {30, "15 1 0 0"},
        {51, "15 0 1 0"},
        {75, "15 0 1000000 0"},
        {76, "15 0 1000000 0"},
        {78, "15 200000 0 0"},
        {81, "15 0 2000000 0"},
        {86, "15 1000000 0 0"},
        {100, "15 0 0 8"},
        {103, "15 0 0 4"},
        {150, "15 0 0 0"},
        {200, "35 1"},
        {208, "35 0"},
        {216, "35 10000"},
        {300, "35 0"},
    };
    for (const Case& c : cases) {
        posts.Clear();
        director.PlayNISSpeech(c.id);
        EXPECT_EQ(All(), c.text) << c.id;
    }
}

TEST_F(SpeechDirector, TheWipeoutIsJudgedOnceAtTheDelayOrAtItsEnd) {
    director.OnWipeout(cMsgWipeout(0, false));
    Run(1.0f);
    EXPECT_EQ(world.evaluations, 0);
    director.OnWipeout(cMsgWipeout(0, false));  // a second wipeout restarts the timer
    Run(1.0f);
    EXPECT_EQ(world.evaluations, 0);
    Run(0.6f);
    EXPECT_EQ(world.evaluations, 1) << "1.5 s after the second wipeout";
    Run(2.0f);
    EXPECT_EQ(world.evaluations, 1);
    director.OnWipeout(cMsgWipeout(0, false));
    director.OnWipeoutOver(cMsgWipeoutOver(0, 0));
    Run(0.1f);
    EXPECT_EQ(world.evaluations, 2) << "at the wipeout's end";
}

TEST_F(SpeechDirector, TheSpeechVolumeIsClampedAndReachesLaterVoices) {
    director.SetSpeechVolume(1.5f);
    EXPECT_EQ(director.GetSpeechVolume(), 1.0f);
    director.SetSpeechVolume(0.25f);
    auto* voice = static_cast<VykSpeechVoice*>(director.CreateVoice());
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->GetVolume(), 0.25f);
    director.Pause(true);
    EXPECT_TRUE(voice->IsPaused());
    voice->Release();
}

TEST(SpeechFolders, EnglishFrenchAndGermanHaveTheirOwnOthersSpeakLanguageZeros) {
    using Vyk::FE::LanguageManager;
    const std::string english = LanguageManager::GetLanguageName(LanguageManager::eLanguages(0));
    ASSERT_EQ(english, "ENGLISH");
    struct Case {
        long language;
        std::string folder;
    } cases[] = {
        {0, "ENGLISH/Main/"},
        {1, "FRENCH/Main/"},
        {2, "GERMAN/Main/"},
        {3, "ENGLISH/Main/"},  // Italian
        {9, "ENGLISH/Main/"},
    };
    for (const Case& c : cases) {
        char prefix[64];
        VykSpeechSystem::FolderPrefix(c.language, "Main", prefix, sizeof prefix);
        EXPECT_EQ(std::string(prefix), c.folder) << c.language;
    }
}

TEST(SpeechChances, ATunedChanceComparesTheDrawModulo101) {
    struct Case {
        uint32_t draw;
        int32_t percent;
        bool passes;
    } cases[] = {
        {0, 0, false}, {0, 1, true}, {99, 100, true}, {100, 100, false}, {201, 100, false},
        {100, 101, true}, {0xFFFFFFFFu, 101, true}, {5, -1, true},  // -1 compares as unsigned
    };
    for (const Case& c : cases) EXPECT_EQ(VykSpeechSystem::TunedChancePasses(c.draw, c.percent), c.passes) << c.draw << " " << c.percent;
}

}  // namespace
