// The director's mentor, pro, tutorial, contest, phone and sponsor lines over a scripted game (its
// current challenge, level, sponsor and shared random numbers), scripted draws of the director's
// own generator and a vault in which every line's collection has its chance: what reaches the
// speech library, and the retry data each challenge keeps.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "AttribSys/runtime/Vault.h"
#include "code/audio/VykSpeechSystem.h"
#include "code/audio/tests/SpeechLineCollections.h"
#include "code/main/vykattribsys/tests/VaultDisc.h"
#include "spch/tests/SpchPostRecorder.h"
#include "tests/support/TestPlatform.h"

namespace {

using namespace Vyk::Audio;
using S = VykSpeechSystem;

struct World : SpeechWorld {
    bool inChallenge = true, clean = true;
    uint64_t challenge = 0x1001;
    int32_t level = 10, sponsor = -1, rank = 0;
    std::vector<uint32_t> shared;  // the shared generator's next numbers; 0 once used up
    size_t nextShared = 0;
    uint32_t GameTick() const override { return 100; }
    int32_t ChallengeType() const override { return inChallenge ? 8 : -1; }
    bool ChallengeBlocksSlamLines() const override { return false; }
    int32_t GameMode() const override { return 0; }
    int32_t HeroRank() const override { return rank; }
    float PersonalBestToBreak(int32_t) const override { return 0.0f; }
    bool OutOfBounds() const override { return false; }
    bool FrontEndActive() const override { return false; }
    bool PauseMenuOrMap() const override { return false; }
    bool ControllerIdle() const override { return false; }
    bool CutscenePlaying() const override { return false; }
    bool EndGameStarted() const override { return false; }
    float DialogueVolume() const override { return 1.0f; }
    void EvaluateWipeoutNow() override {}
    bool CurrentChallenge(uint64_t* id) const override {
        if (inChallenge) *id = challenge;
        return inChallenge;
    }
    bool ChallengeRunClean() const override { return clean; }
    int32_t GameLevel() const override { return level; }
    int32_t BoardSponsor() const override { return sponsor; }
    uint32_t GeneralRandom() override { return nextShared < shared.size() ? shared[nextShared++] : 0; }
};

class SpeechLines : public ::testing::Test {
protected:
    void SetUp() override {
        director.SetWorld(&world);
        posts.Clear();
    }
    void TearDown() override {
        director.SetWorld(nullptr);
        corvalo::test::UnloadVault(mVault);
    }
    // Every line's collection at `chance`, each with `more` (field lines).
    void Load(int chance = 101, const std::string& more = "") {
        corvalo::test::UnloadVault(mVault);
        std::string error;
        mVault = corvalo::test::LoadVaultFromSources(CORVALO_ATTRIB_SCHEMA, corvalo::test::SpeechLinesAtChance(chance, more),
                                                     "speechlines/", error);
        ASSERT_NE(mVault, nullptr) << error;
    }
    // The posts since the last call, "11 4000 0 800; ..." (parameters in hex).
    std::string Said() {
        std::string out;
        for (size_t i = 0; i < posts.Count(); ++i) {
            out += (out.empty() ? "" : "; ") + std::to_string(posts.Get(i).event);
            for (uint32_t p : posts.Get(i).parms) {
                char hex[16];
                std::snprintf(hex, sizeof hex, " %x", p);
                out += hex;
            }
        }
        posts.Clear();
        return out;
    }
    int32_t Retries() const {
        const S::tChallengeRetryData* r = director.GetRetryData();
        return r ? r->nbRetry : -1;
    }

    World world;
    VykSpeechSystem director;
    spchtest::PostRecorder posts;
    Attrib::Vault* mVault = nullptr;
};

// Chances of the repeats 101, the general failure line 0: a loss without a context says its reason.
constexpr char kRetryTiers[] =
    "  LoseRepeatRetries = 1\n  LoseMediumRetries = 2\n  LoseManyRetries = 3\n  WinMediumRetries = 2\n  WinManyRetries = 3\n"
    "  RepeatChance = 101\n  MediumRetriesChance = 101\n  ManyRetriesChance = 101\n";

TEST_F(SpeechLines, LossesOfOneChallengeClimbTheRepeatTiersAndAWinClearsThem) {
    Load(101, kRetryTiers);
    const char* expected[] = {"11 2000 0 0", "11 4000 0 800", "11 4000 0 2000", "11 4000 0 4000", "11 4000 0 4000"};
    for (int i = 0; i < 5; ++i) {
        director.YolnLoseChallengeOOT();
        EXPECT_EQ(Said(), expected[i]) << "loss " << i + 1;
        EXPECT_EQ(Retries(), i + 1);
    }
    world.challenge = 0x2002;  // another challenge keeps its own count
    director.YolnLoseChallengeOOT();
    EXPECT_EQ(Said(), "11 2000 0 0");
    world.challenge = 0x1001;
    director.YolnWinFilmChallengeOwned();
    EXPECT_EQ(Said(), "11 8000 0 4000") << "five losses: the win's top tier";
    EXPECT_EQ(Retries(), 0);
    director.YolnLoseChallengeOOT();
    EXPECT_EQ(Said(), "11 2000 0 0") << "counted from 0 again";
}

TEST_F(SpeechLines, ARepeatThresholdOfZeroUsesTheContextOnTheFirstLoss) {
    Load(101, "  LoseRepeatRetries = 0\n  LoseMediumRetries = 5\n  LoseManyRetries = 6\n  RepeatChance = 101\n");
    director.YolnLoseChallengeBail();
    EXPECT_EQ(Said(), "11 4000 0 800");
}

TEST_F(SpeechLines, EachReasonHasItsOwnLineAndTheGeneralFailureLineComesFirst) {
    Load(101, kRetryTiers);
    struct Case {
        std::function<void(S&)> line;
        const char* said;
    } cases[] = {
        {[](S& s) { s.YolnLoseChallengeBail(); }, "10 1 2000 2 11 1000"},  // the mentor's slam line, rank 0
        {[](S& s) { s.YolnLoseChallengeOOB(); }, "11 4000 0 0"},
        {[](S& s) { s.YolnLoseChallengeOOT(); }, "11 2000 0 0"},
        {[](S& s) { s.YolnLoseTimeTrialOther(); }, "11 4000 400000 0"},
        {[](S& s) { s.YolnLoseTrickTrialOther(); }, "11 4000 800 0"},
    };
    for (const Case& c : cases) {
        ++world.challenge;  // a fresh challenge: no context
        c.line(director);
        EXPECT_EQ(Said(), c.said);
    }
    Load(101, "  LoseRepeatRetries = 9\n  LoseMediumRetries = 9\n  LoseManyRetries = 9\n  GeneralFailureChance = 101\n");
    for (const Case& c : cases) {
        ++world.challenge;
        c.line(director);
        EXPECT_EQ(Said(), "11 4000 0 0") << "the general failure line";
    }
}

TEST_F(SpeechLines, ALineWithNoCurrentChallengeHasNoContextAndKeepsNoRetryData) {
    Load(101, "  LoseRepeatRetries = 0\n  RepeatChance = 101\n  WinMediumRetries = 0\n  MediumRetriesChance = 101\n  OutOfBoundsRepeat = 0\n");
    world.inChallenge = false;
    director.YolnLoseChallengeOOT();
    director.YolnLoseTimeTrialOOT();
    director.YolnOutOfBounds();
    director.YolnOutOfBounds();
    director.YolnWinFilmChallengeKilled();
    director.YolnWinPhotoChallengeMazzoOwned();
    EXPECT_EQ(Said(), "11 2000 0 0; 11 2000 0 0; 11 4000000 0 1; 11 4000000 0 0; 12 20; 11 10000000 0 0");
    EXPECT_EQ(director.GetRetryEntryCount(), 0u);
    EXPECT_EQ(director.GetRetryData(), nullptr);
}

TEST_F(SpeechLines, WinLinesByKind) {
    Load(101);  // no first-time, no context and no plain success chance: each kind's own line
    world.clean = false;
    struct Case {
        std::function<void(S&)> line;
        const char* said;
    } cases[] = {
        {[](S& s) { s.YolnWinPhotoChallengeOwned(); }, "12 1"},
        {[](S& s) { s.YolnWinPhotoChallengeKilled(); }, "12 1"},
        {[](S& s) { s.YolnWinPhotoChallengeMazzoOwned(); }, "11 10000000 0 0"},
        {[](S& s) { s.YolnWinPhotoChallengeMazzoKilled(); }, "11 8000000 0 0"},
        {[](S& s) { s.YolnWinFilmChallengeOwned(); }, "12 20"},
        {[](S& s) { s.YolnWinTimeTrialOwned(); }, "11 10000000 400000 0"},
        {[](S& s) { s.YolnWinTrickTrialKilled(); }, "11 8000000 400000 0"},
    };
    for (const Case& c : cases) {
        ++world.challenge;
        c.line(director);
        EXPECT_EQ(Said(), c.said);
    }
    // A challenge once killed, now only owned: the success line's "succeed".
    director.YolnWinPhotoChallengeMazzoOwned();
    EXPECT_EQ(Said(), "11 8000 0 0");
    EXPECT_TRUE(director.GetRetryData()->hasKilledOnce);
}

TEST_F(SpeechLines, TheFirstWinLineNeedsANeverRetriedCleanRun) {
    Load(101, "  FirstTimeChance = 101\n  WinMediumRetries = 9\n  WinManyRetries = 9\n");
    director.YolnWinFilmChallengeOwned();
    EXPECT_EQ(Said(), "11 8000 0 1");
    director.YolnWinFilmChallengeOwned();
    EXPECT_EQ(Said(), "12 20") << "won once";
    ++world.challenge;
    world.clean = false;  // a bail, a teleport, a restart or a failed objective in it
    director.YolnWinFilmChallengeOwned();
    EXPECT_EQ(Said(), "12 20");
    ++world.challenge;
    world.clean = true;
    director.YolnLoseChallengeOOT();
    Said();
    director.YolnWinFilmChallengeOwned();
    EXPECT_EQ(Said(), "12 20") << "retried once";
}

TEST_F(SpeechLines, TheLoseRaceLineSharesOneDrawInSixtyFourBits) {
    struct Case {
        int32_t general, share;
        uint32_t draw;
        bool trick;
        const char* said;
    } cases[] = {
        {30, 40, 29, false, "11 4000 0 0"},
        {30, 40, 30, false, "11 4000 400000 0"},
        {30, 40, 69, true, "11 4000 800 0"},
        {30, 40, 70, false, "11 2000 0 0"},
        {30, 40, 100 + 101 * 7, false, "11 2000 0 0"},  // draws count modulo 101
        {50, -1, 60, false, "11 4000 400000 0"},       // 50 + 0xFFFFFFFF does not wrap to 49
        {0, 0, 0, false, "11 2000 0 0"},
    };
    for (const Case& c : cases) {
        Load(101, "  GeneralFailureChance = " + std::to_string(c.general) + "\n  ReasonShare = " + std::to_string(c.share) +
                      "\n  LoseRepeatRetries = 9\n  LoseMediumRetries = 9\n  LoseManyRetries = 9\n");
        ++world.challenge;
        director.ScriptDraws({0, 0, c.draw});  // the chance, the context's chance, the share
        if (c.trick) director.YolnLoseTrickTrialOOT();
        else director.YolnLoseTimeTrialOOT();
        EXPECT_EQ(Said(), c.said) << c.general << " " << c.share << " " << c.draw;
        EXPECT_EQ(Retries(), 1);
    }
}

TEST_F(SpeechLines, OutOfBoundsCountsEvenWhenTheChanceMisses) {
    Load(100, "  OutOfBoundsRepeat = 2\n");
    director.ScriptDraws({100, 0, 0, 0});
    director.YolnOutOfBounds();  // 100 misses a chance of 100
    EXPECT_EQ(Said(), "");
    EXPECT_TRUE(director.HasSteppedOOB());
    EXPECT_EQ(director.GetRetryData()->nbOOB, 1);
    director.YolnOutOfBounds();
    EXPECT_EQ(Said(), "11 4000000 0 0") << "not the first time, one before";
    director.YolnOutOfBounds();
    EXPECT_EQ(Said(), "11 4000000 0 800") << "two before: a repeat";
    director.ResetDefaultValues();  // a new gameplay load: the first time again, the counts stay
    director.YolnOutOfBounds();
    EXPECT_EQ(Said(), "11 4000000 0 1");
    EXPECT_EQ(director.GetRetryData()->nbOOB, 4);
    director.YolnWinFilmChallengeOwned();
    EXPECT_EQ(director.GetRetryData()->nbOOB, 0) << "a win clears it";
}

TEST_F(SpeechLines, ObjectiveAndChanceLines) {
    Load(101);
    struct Case {
        std::function<void(S&)> line;
        const char* said;
    } cases[] = {
        {[](S& s) { s.YolnAnywhereFilmObjectiveOwned(); }, "10 40 2000 1 10 1000"},
        {[](S& s) { s.YolnLotFilmObjectiveKilled(); }, "10 40 2000 2 10 1000"},
        {[](S& s) { s.YolnLineFilmObjectiveGroupOwned(2); }, "11 2000400 0 0"},
        {[](S& s) { s.YolnPhotoSeriesObjectiveGroupKilled(1); }, "11 2000800 0 0"},
        {[](S& s) { s.YolnLineFilmObjectiveGroupKilled(3); }, ""},
        {[](S& s) { s.YolnPhotoSeriesObjectiveGroupOwned(0); }, ""},
        {[](S& s) { s.YolnAcceptChallenge(); }, "11 20 0 0"},
        {[](S& s) { s.YolnDeclineChallenge(); }, "11 40 0 0"},
        {[](S& s) { s.YolnTimeWarning(); }, "11 1000 0 0"},
        {[](S& s) { s.YolnKeepFilm(); }, "12 2"},
        {[](S& s) { s.YolnTossFilm(); }, "12 4"},
        {[](S& s) { s.YolnCountdown(); }, "12 10"},
        {[](S& s) { s.YolnPickPhoto(); }, "12 8"},
        {[](S& s) { s.PlayYolnObjectiveFailedSpeech(); }, "11 4000 0 2000"},
    };
    for (const Case& c : cases) {
        c.line(director);
        EXPECT_EQ(Said(), c.said);
    }
    Load(0);
    for (const Case& c : cases) {
        c.line(director);
        EXPECT_EQ(Said(), "") << "a chance of 0 never speaks";
    }
}

// Each line reads its own collection: the instance it switches holds that collection after it.
TEST_F(SpeechLines, EachLineSwitchesItsInstanceToItsCollection) {
    Load(101);
    const std::pair<const char*, std::function<void(S&)>> lines[] = {
        {"YolnLoseChallengeBail", [](S& s) { s.YolnLoseChallengeBail(); }},
        {"YolnLoseChallengeOOB", [](S& s) { s.YolnLoseChallengeOOB(); }},
        {"YolnLoseChallengeOOT", [](S& s) { s.YolnLoseChallengeOOT(); }},
        {"YolnLoseTimeTrialOther", [](S& s) { s.YolnLoseTimeTrialOther(); }},
        {"YolnLoseTrickTrialOther", [](S& s) { s.YolnLoseTrickTrialOther(); }},
        {"YolnLoseTimeTrialOOT", [](S& s) { s.YolnLoseTimeTrialOOT(); }},
        {"YolnLoseTrickTrialOOT", [](S& s) { s.YolnLoseTrickTrialOOT(); }},
        {"YolnWinPhotoChallengeOwned", [](S& s) { s.YolnWinPhotoChallengeOwned(); }},
        {"YolnWinPhotoChallengeKilled", [](S& s) { s.YolnWinPhotoChallengeKilled(); }},
        {"YolnWinPhotoChallengeMazzoOwned", [](S& s) { s.YolnWinPhotoChallengeMazzoOwned(); }},
        {"YolnWinPhotoChallengeMazzoKilled", [](S& s) { s.YolnWinPhotoChallengeMazzoKilled(); }},
        {"YolnWinFilmChallengeOwned", [](S& s) { s.YolnWinFilmChallengeOwned(); }},
        {"YolnWinFilmChallengeKilled", [](S& s) { s.YolnWinFilmChallengeKilled(); }},
        {"YolnWinTimeTrialOwned", [](S& s) { s.YolnWinTimeTrialOwned(); }},
        {"YolnWinTimeTrialKilled", [](S& s) { s.YolnWinTimeTrialKilled(); }},
        {"YolnWinTrickTrialOwned", [](S& s) { s.YolnWinTrickTrialOwned(); }},
        {"YolnWinTrickTrialKilled", [](S& s) { s.YolnWinTrickTrialKilled(); }},
        {"YolnAnywhereFilmObjectiveOwned", [](S& s) { s.YolnAnywhereFilmObjectiveOwned(); }},
        {"YolnAnywhereFilmObjectiveKilled", [](S& s) { s.YolnAnywhereFilmObjectiveKilled(); }},
        {"YolnLotFilmObjectiveOwned", [](S& s) { s.YolnLotFilmObjectiveOwned(); }},
        {"YolnLotFilmObjectiveKilled", [](S& s) { s.YolnLotFilmObjectiveKilled(); }},
        {"YolnLineFilmObjectiveGroupOwned", [](S& s) { s.YolnLineFilmObjectiveGroupOwned(2); }},
        {"YolnLineFilmObjectiveGroupKilled", [](S& s) { s.YolnLineFilmObjectiveGroupKilled(2); }},
        {"YolnPhotoSeriesObjectiveGroupOwned", [](S& s) { s.YolnPhotoSeriesObjectiveGroupOwned(2); }},
        {"YolnPhotoSeriesObjectiveGroupKilled", [](S& s) { s.YolnPhotoSeriesObjectiveGroupKilled(2); }},
        {"YolnAcceptChallenge", [](S& s) { s.YolnAcceptChallenge(); }},
        {"YolnDeclineChallenge", [](S& s) { s.YolnDeclineChallenge(); }},
        {"YolnTimeWarning", [](S& s) { s.YolnTimeWarning(); }},
        {"YolnKeepFilm", [](S& s) { s.YolnKeepFilm(); }},
        {"YolnTossFilm", [](S& s) { s.YolnTossFilm(); }},
        {"YolnCountdown", [](S& s) { s.YolnCountdown(); }},
        {"YolnPickPhoto", [](S& s) { s.YolnPickPhoto(); }},
        {"YolnOutOfBounds", [](S& s) { s.YolnOutOfBounds(); }},
        {"YolnNearFilmChallenge", [](S& s) { s.YolnNearFilmChallenge(); }},
        {"YolnNearPhotoChallenge", [](S& s) { s.YolnNearPhotoChallenge(); }},
        {"YolnNearProChallenge", [](S& s) { s.YolnNearProChallenge(eVykCharacter_Pro2); }},
        {"YolnNearRace", [](S& s) { s.YolnNearRace(); }},
        {"YolnNewMessage", [](S& s) { s.YolnNewMessage(false); }},
        {"YolnNewUnlock", [](S& s) { s.YolnNewUnlock(); }},
        {"ProAcceptChallenge", [](S& s) { s.ProAcceptChallenge(eVykCharacter_Pro1); }},
        {"ProDeclineChallenge", [](S& s) { s.ProDeclineChallenge(eVykCharacter_Pro1); }},
        {"ProObjectiveFailed", [](S& s) { s.ProObjectiveFailed(eVykCharacter_Pro1); }},
        {"ProWinChallengeOwned", [](S& s) { s.ProWinChallengeOwned(eVykCharacter_Pro1); }},
        {"ProWinChallengeKilled", [](S& s) { s.ProWinChallengeKilled(eVykCharacter_Pro1); }},
        {"ProLoseChallenge", [](S& s) { s.ProLoseChallenge(eVykCharacter_Pro1); }},
        {"ProWipeOut", [](S& s) { s.ProWipeOut(eVykCharacter_Pro1, 5); }},
        {"YolnTutorialWipeOut", [](S& s) { s.YolnTutorialWipeOut(); }},
    };
    ASSERT_EQ(std::size(lines), std::size(corvalo::test::kSpeechLineCollections));
    for (size_t i = 0; i < std::size(lines); ++i) {
        const corvalo::test::SpeechLineCollection& want = corvalo::test::kSpeechLineCollections[i];
        ASSERT_STREQ(lines[i].first, want.line);
        lines[i].second(director);
        uint64_t got = 0;
        switch (want.instance) {
        case corvalo::test::SpeechInstance::kMentor: got = director.GetRCCollection(); break;
        case corvalo::test::SpeechInstance::kCommunication: got = director.GetRCOCollection(); break;
        case corvalo::test::SpeechInstance::kPro: got = director.GetPCCollection(); break;
        case corvalo::test::SpeechInstance::kTutorial: got = director.GetRTCollection(); break;
        }
        EXPECT_EQ(got, want.collection) << want.line;
        EXPECT_NE(Said(), "") << want.line << " speaks at its collection's chance of 101";
    }
    EXPECT_EQ(director.TuningInt(0x6DE13B01298C3451ull), 0) << "the director-wide instance stays on \"default\"";
}

TEST_F(SpeechLines, CommunicationLinesChooseByOneDraw) {
    Load(101, "  CommunicationFirstShare = 30\n  CommunicationSecondShare = 40\n");
    struct Case {
        std::function<void(S&)> line;
        uint32_t draw;
        const char* said;
    } cases[] = {
        {[](S& s) { s.YolnNearFilmChallenge(); }, 29, "37 400 0 1000 0 0"},
        {[](S& s) { s.YolnNearFilmChallenge(); }, 30, "37 100 0 1000 0 0"},
        {[](S& s) { s.YolnNearFilmChallenge(); }, 70, "37 80 0 1000 0 0"},
        {[](S& s) { s.YolnNearPhotoChallenge(); }, 100, "37 40 0 1000 0 0"},
        {[](S& s) { s.YolnNearProChallenge(eVykCharacter_Pro4); }, 70, "37 200 8 1000 0 0"},
        {[](S& s) { s.YolnNearProChallenge(eVykCharacters(12)); }, 70, "37 200 0 1000 0 0"},
        {[](S& s) { s.YolnNearRace(); }, 29, "37 400 0 1000 0 0"},
        {[](S& s) { s.YolnNearRace(); }, 30, "37 100 0 1000 0 0"},
        {[](S& s) { s.YolnNearRace(); }, 100, "37 100 0 1000 0 0"},  // never a third choice
        {[](S& s) { s.YolnNewUnlock(); }, 0, "37 1000 0 1000 0 0"},
        {[](S& s) { s.YolnNewMessage(false); }, 0, "37 1 0 1000 0 0"},
    };
    for (const Case& c : cases) {
        director.ScriptDraws({0, c.draw});
        c.line(director);
        EXPECT_EQ(Said(), c.said) << c.draw;
    }
}

TEST_F(SpeechLines, ANewMessageStillNeedsItsChanceWhenForced) {
    Load(100);
    director.ScriptDraws({100, 99});
    director.YolnNewMessage(true);
    EXPECT_EQ(Said(), "");
    director.YolnNewMessage(true);
    EXPECT_EQ(Said(), "37 1 0 1000 0 0");
}

TEST_F(SpeechLines, ProLinesCarryTheCharactersBit) {
    Load(101);
    struct Case {
        std::function<void(S&)> line;
        const char* said;
    } cases[] = {
        {[](S& s) { s.ProAcceptChallenge(eVykCharacter_Pro1); }, "6 20 1000 2000 1 8000 1000"},
        {[](S& s) { s.ProDeclineChallenge(eVykCharacter_Pro8); }, "6 40 1000 2000 80 8000 1000"},
        {[](S& s) { s.ProObjectiveFailed(eVykCharacter_Announcer); }, "6 4000 1000 2000 100 8000 1000"},
        {[](S& s) { s.ProWinChallengeOwned(eVykCharacter_CameraMan); }, "6 8000 1000 2000 200 8000 1000"},
        {[](S& s) { s.ProWinChallengeKilled(eVykCharacter_Unknown); }, "6 8000 1000 2000 0 8000 1000"},
        {[](S& s) { s.ProLoseChallenge(eVykCharacters(11)); }, "6 4000 1000 2000 0 8000 1000"},
        {[](S& s) { s.ProLoseChallenge(eVykCharacters(-1)); }, "6 4000 1000 2000 0 8000 1000"},
    };
    for (const Case& c : cases) {
        c.line(director);
        EXPECT_EQ(Said(), c.said);
    }
}

TEST_F(SpeechLines, AProWipeoutIsLouderForHarderFalls) {
    Load(101, "  ProHardFall = 300\n  ProMediumFall = 200\n  ProLightFall = 100\n"
              "  ProHardChance = 50\n  ProMediumChance = 50\n  ProLightChance = 50\n");
    struct Case {
        int32_t magnitude;
        uint32_t q;
        const char* said;
    } cases[] = {
        {301, 49, "3 4 1 4"}, {301, 50, "3 4 1 0"}, {300, 149, "3 4 1 2"}, {201, 0, "3 4 1 2"},
        {101, 49, "3 4 1 1"}, {100, 0, "3 4 1 0"},  {-5, 0, "3 4 1 0"},
    };
    for (const Case& c : cases) {
        world.shared = {c.q};
        world.nextShared = 0;
        director.ProWipeOut(eVykCharacter_Pro3, c.magnitude);
        EXPECT_EQ(Said(), c.said) << c.magnitude << " " << c.q;
    }
}

TEST_F(SpeechLines, TutorialLines) {
    Load(101);
    struct Case {
        std::function<void(S&)> line;
        const char* said;
    } cases[] = {
        {[](S& s) { s.YolnOneOnOne1(); }, "17 4 1"},           {[](S& s) { s.YolnOneOnOne5(); }, "17 800 1"},
        {[](S& s) { s.YolnOneOnOne7(); }, "17 1000 2"},        {[](S& s) { s.YolnOneOnOne9(); }, "17 10000 2"},
        {[](S& s) { s.YolnOneOnOne10(); }, "17 800000 1"},     {[](S& s) { s.YolnOneOnOne13(); }, "17 20000 4"},
        {[](S& s) { s.YolnOneOnOne14(); }, "17 1000000 4"},    {[](S& s) { s.YolnOneOnOne19(); }, "17 400000 1"},
        {[](S& s) { s.YolnOneOnOne20(); }, "17 100000 8"},     {[](S& s) { s.YolnOneOnOne20_101(); }, "17 100000 1"},
        {[](S& s) { s.PlayTutorialSkip(); }, "17 200000 1"},   {[](S& s) { s.YolnTutorialWipeOut(); }, "18 1"},
        {[](S& s) { s.PlayTutorialSucess(true); }, "19"},      {[](S& s) { s.PlayTutorialSucess(false); }, "18 40"},
    };
    for (const Case& c : cases) {
        c.line(director);
        EXPECT_EQ(Said(), c.said);
    }
}

TEST_F(SpeechLines, ContestBitsOutsideTheirTablesAreZero) {
    const std::pair<int32_t, uint32_t> rounds[] = {{-1, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 8}, {5, 16}, {6, 0}};
    for (const auto& [round, bit] : rounds) EXPECT_EQ(S::ContestRoundBit(round), bit) << round;
    const std::pair<int32_t, uint32_t> sponsors[] = {{-1, 0x2000}, {0, 0x2020}, {1, 0x2040}, {2, 0x2008},
                                                     {3, 0x2010},  {4, 0x2004}, {5, 0x2001}, {6, 0x2000}, {7, 0x2000}};
    for (const auto& [sponsor, bit] : sponsors) EXPECT_EQ(S::BoardSponsorBit(sponsor), bit) << sponsor;
    struct Level {
        int32_t level;
        uint32_t intro, other;
    } levels[] = {{18, 0x10000, 0x10000}, {20, 0x800, 0x800}, {14, 0x80, 0}, {10, 0, 0}, {-1, 0, 0}, {21, 0, 0}};
    for (const Level& l : levels) {
        EXPECT_EQ(S::ContestLocationBit(l.level, true), l.intro) << l.level;
        EXPECT_EQ(S::ContestLocationBit(l.level, false), l.other) << l.level;
    }
}

TEST_F(SpeechLines, ContestLines) {
    struct Case {
        int32_t level, sponsor;
        std::vector<uint32_t> shared, draws;
        std::function<void(S&)> line;
        const char* said;
    } cases[] = {
        {10, -1, {}, {}, [](S& s) { s.PlayContestRoundIntroSpeech(6, false, false); }, "34 0 0 0"},
        {14, -1, {}, {}, [](S& s) { s.PlayContestRoundIntroSpeech(3, true, true); }, "34 4 80 2"},
        {18, -1, {}, {}, [](S& s) { s.PlayContestRoundIntroSpeech(1, false, true); }, "34 1 10000 1"},
        {10, -1, {}, {}, [](S& s) { s.PlayContestMegaRampRollInSpeech(); }, "21 10"},
        {10, -1, {}, {}, [](S& s) { s.PlayContestMegaRampIdleSpeech(); }, "30"},
        {10, -1, {}, {}, [](S& s) { s.PlayContestJumpGapSpeech(); }, "21 1"},
        {10, -1, {}, {}, [](S& s) { s.PlayContestLandGapSpeech(); }, "21 2"},
        {10, -1, {}, {}, [](S& s) { s.PlayContestLandHalfPipeSpeech(); }, "21 4"},
        {10, -1, {}, {}, [](S& s) { s.PlayContestOutofBoundSpeech(); }, "21 8"},
        {10, -1, {}, {}, [](S& s) { s.PlayContestMegaRampSlamSpeech(); }, "21 20"},
        {10, -1, {}, {}, [](S& s) { s.PlayContestCountdownSpeech(); }, "21 40"},
        {10, -1, {}, {}, [](S& s) { s.PlayContestTimesWarningSpeech(); }, "21 100"},
        {10, -1, {33}, {}, [](S& s) { s.PlayContestTimesUpSpeech(2, true); }, "21 80"},
        {10, -1, {34}, {}, [](S& s) { s.PlayContestTimesUpSpeech(2, true); }, "22 2 1"},
        {10, -1, {166}, {}, [](S& s) { s.PlayContestTimesUpSpeech(9, false); }, "22 0 2"},  // 166 mod 100
        {10, -1, {67}, {}, [](S& s) { s.PlayContestTimesUpSpeech(5, false); }, "31 10 2"},
        {10, -1, {}, {}, [](S& s) { s.PlayContestLeaderBoard_1stPlaceSpeech(0x400); }, "25 400"},
        {10, -1, {}, {}, [](S& s) { s.PlayContestLeaderBoard_NewLeaderSpeech(4); }, "32"},
        {10, -1, {}, {}, [](S& s) { s.PlayContestLeaderBoard_NoNewLeaderSpeech(4); }, "33"},
        {18, -1, {}, {}, [](S& s) { s.PlayContestLeaderBoard_FinalScoreSpeech(1, 4); }, "26 10000"},
        {20, -1, {}, {}, [](S& s) { s.PlayContestLeaderBoard_FinalScoreSpeech(1, 4); }, "26 0"},
        {10, -1, {74}, {}, [](S& s) { s.PlayContestLeaderBoard_FinalScoreSpeech(2, 4); }, "24 4"},
        {10, -1, {75}, {}, [](S& s) { s.PlayContestLeaderBoard_FinalScoreSpeech(2, 4); }, "23"},
        {10, -1, {}, {}, [](S& s) { s.PlayContestLeaderBoard_FinalScoreSpeech(7, 8); }, "24 8"},
        {20, 2, {}, {79}, [](S& s) { s.PlayContestPerformanceSpeech(1); }, "27 0"},  // Vuz: 0, not 0x8800
        {18, 2, {}, {79}, [](S& s) { s.PlayContestPerformanceSpeech(1); }, "27 18000"},
        {18, 2, {}, {80}, [](S& s) { s.PlayContestPerformanceSpeech(1); }, "28 18000 2008"},
        {14, 9, {}, {}, [](S& s) { s.PlayContestPerformanceSpeech(2); }, "28 8000 2000"},
        {20, 0, {}, {}, [](S& s) { s.PlayContestPerformanceSpeech(0); }, ""},
        {10, -1, {}, {}, [](S& s) { s.PlayCellmoSpeech(3, 8, -2); }, "9 3 8 fffffffe"},
        {10, -1, {}, {}, [](S& s) { s.PlayCellmoYolnCommentSpeech(1, 2, 3, 4); }, "14 1 2 3 4"},
        {10, -1, {}, {}, [](S& s) { s.PlayTruckSponsorPicked(); }, "37 800 0 1000 0 8000"},
        {10, -1, {}, {}, [](S& s) { s.PlayWheelSponsorPicked(); }, "37 800 0 1000 0 10000"},
    };
    for (const Case& c : cases) {
        world.level = c.level, world.sponsor = c.sponsor;
        world.shared = c.shared;
        world.nextShared = 0;
        if (c.draws.size() == 1) director.ScriptDraws({c.draws[0]});
        c.line(director);
        EXPECT_EQ(Said(), c.said);
    }
}

// The leader-board, final-score and phone lines stop the sample first; the queue is not cleared.
TEST_F(SpeechLines, SomeContestLinesStopTheSampleFirst) {
    const std::pair<const char*, std::function<void(S&)>> stopping[] = {
        {"PlayContestLeaderBoard_1stPlaceSpeech 4", [](S& s) { s.PlayContestLeaderBoard_1stPlaceSpeech(4); }},
        {"PlayContestLeaderBoard_NewLeaderSpeech 4", [](S& s) { s.PlayContestLeaderBoard_NewLeaderSpeech(4); }},
        {"PlayContestLeaderBoard_NoNewLeaderSpeech 4", [](S& s) { s.PlayContestLeaderBoard_NoNewLeaderSpeech(4); }},
        {"PlayContestLeaderBoard_FinalScoreSpeech 1 4", [](S& s) { s.PlayContestLeaderBoard_FinalScoreSpeech(1, 4); }},
        {"PlayCellmoSpeech 1 2 3", [](S& s) { s.PlayCellmoSpeech(1, 2, 3); }},
        {"PlayCellmoYolnCommentSpeech 1 2 3 4", [](S& s) { s.PlayCellmoYolnCommentSpeech(1, 2, 3, 4); }},
    };
    for (const auto& [name, line] : stopping) {
        director.ClearKept();
        line(director);
        EXPECT_EQ(std::string(director.GetKept(0)) + ", " + director.GetKept(1), std::string(name) + ", StopAllSpeech");
        EXPECT_EQ(director.GetQueueClears(), 0u);
    }
    director.ClearKept();
    director.PlayContestJumpGapSpeech();
    EXPECT_STREQ(director.GetKept(1), "") << "the other lines wait for the speech to end";
}

}  // namespace
