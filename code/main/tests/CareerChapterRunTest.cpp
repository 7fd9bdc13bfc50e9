// The career's challenges that have no sign-up of their own on the way, ridden on the demo disc
// itself from profiles the save builder writes as the career stands at their step: London's
// own-the-lot (chapter 3) and hall of meat (chapter 5), and the schoolyard's street contest
// (chapter 6). Each run checks the log: the challenge taken on (or counting), played by riding,
// and closed by the career with its result. Two more stand at chapter 7's door: the step the pro
// challenge's win leaves the career at, and a board sponsor picked after that win.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "code/main/tests/RunSupport.h"
#include "code/main/tests/SavedProfiles.h"
#include "tests/support/TestPlatform.h"

namespace {

namespace fs = std::filesystem;
using corvalo::test::Count;
using corvalo::test::RideBefore;

// Career rows won, as the save builder counts them: the schoolyard's contest (7), the Matrix's race
// and line photo (8, 9), the Matrix's street contest (17), London's own-the-spot (10), own-the-lot
// (11), street contest (18), line film (12) and hall of meat (13). Each win is worth 100 hero
// points over the career's first 4, the board sponsor was picked in chapter 1 and the calls of the
// first chapters are heard.
constexpr const char* kChapterThreeLot = "hero 504 sponsor board alder call 0 1 call 2 1 call 13 1 call 15 1 "
                                         "status 7 2 status 8 2 status 9 2 status 17 2 status 10 2";
constexpr const char* kChapterFiveMeat = "hero 804 sponsor board alder call 0 1 call 2 1 call 13 1 call 15 1 "
                                         "status 7 2 status 8 2 status 9 2 status 17 2 status 10 2 status 11 2 "
                                         "status 18 2 status 12 2";
constexpr const char* kChapterSixStreet = "hero 904 sponsor board alder call 0 1 call 2 1 call 13 1 call 15 1 "
                                          "status 7 2 status 8 2 status 9 2 status 17 2 status 10 2 status 11 2 "
                                          "status 18 2 status 12 2 status 13 2";

// The same step reached by another way: the Matrix's and London's street contests left, so chapter
// 6 opens with the ferro yard's pro challenge at 704 points, and the schoolyard's win brings the
// 804 that chapter 7's photo asks for.
constexpr const char* kChapterSixFirst = "hero 704 sponsor board alder call 0 1 call 2 1 call 13 1 call 15 1 "
                                         "status 7 2 status 8 2 status 9 2 status 10 2 status 11 2 status 12 2 "
                                         "status 13 2";

// The ferro yard's pro challenge won, the career's rows of chapters 1 to 6 that kChapterSixFirst
// has (row 14); a pro (hero rank 2) who holds no board sponsor yet but has been offered Alder.
constexpr const char* kProWonNoBoard = "hero 804 rank 2 unlock 5 CAS_alder call 0 1 call 2 1 call 13 1 call 15 1 "
                                       "status 7 2 status 8 2 status 9 2 status 10 2 status 11 2 status 12 2 "
                                       "status 13 2 status 14 2";

// `script` for `frames` frames of `options` on the demo disc (--start-game unless `boot`), from the
// profile `profile` describes, in a fresh folder of its own; the run's log.
std::string RunFromProfile(const char* name, const std::string& profile, const std::string& options, int frames,
                           const std::string& script, bool boot = false) {
    const fs::path dir = corvalo::test::DiscPath() / (std::string("career-chapter-") + name);
    fs::remove_all(dir);
    corvalo::test::WriteProfilesIn(dir / "nand", "profiles\nslot 0 name \"CHAPTER\" fresh " + profile + "\n");
    if (::testing::Test::HasFatalFailure()) return {};
    std::string log;
    corvalo::test::RunOnDemoDisc(dir, dir / "nand", (boot ? "" : "--start-game ") + options + " --frames " + std::to_string(frames),
                                 script, log, nullptr);
    return log;
}

std::string Ride(const char* file) { return corvalo::test::ReadHostFile(fs::path(CORVALO_RIDES) / file); }

using corvalo::test::Press;

const std::string kScore = "HUD: CentralHUD shows the complete message \"Score ";
const std::string kFailed = "HUD: CentralHUD shows the failed message";
const std::string kSaved = "profiles: slot 0 saved";
const std::string kMap = "FrontEnd: in-game screen \"fe/career/G51_OwnTheLot\" opens";

// The schoolyard's street contest, put down at its start by the places menu: signed up, a push and
// an ollie bank its 100 points (won: the score, its scoreboard and the profile saved with it);
// signed up, paused by plus and resumed, then left standing, its clock runs out (lost: no score,
// no scoreboard).
TEST(CorvaloCareerChapters, TheSchoolyardStreetContestOfChapterSixIsWonByAnOllieAndLostStanding) {
    struct Case {
        const char* name;
        std::string script;
        int frames;
        bool won;
    };
    const std::string won = Ride("career_schoolyard_street.txt");
    ASSERT_NE(won.find("1050f 0 press up"), std::string::npos) << won;
    const Case cases[] = {
        {"street-won", won, 2400, true},
        {"street-lost", RideBefore(won, 1300) + Press(1300, "plus") + Press(1400, "a"), 3400, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string log = RunFromProfile(c.name, kChapterSixStreet, "--level 16", c.frames, c.script);
        if (HasFailure()) return;
        const size_t put = log.find("cLocationTeleportDebugMenu: teleport to \"schoolyard_street_start\"");
        ASSERT_NE(put, std::string::npos) << log;
        const size_t started = log.find("cActivityManager: challenge 4F1C057C6B66E413 starts as the main one", put);
        ASSERT_NE(started, std::string::npos) << "the street contest never started:\n" << log;
        EXPECT_NE(log.find("FrontEnd: HUD group \"schoolyard_contest02\" loaded", started), std::string::npos);
        const size_t score = log.find(kScore, started);
        EXPECT_EQ(score != std::string::npos, c.won) << log;
        EXPECT_EQ(log.find(kFailed, started) != std::string::npos, !c.won) << log;
        const size_t board = log.find("FrontEnd: in-game screen \"fe/challenges/Scoreboard\" opens", started);
        if (c.won) {
            EXPECT_GE(std::atoi(log.c_str() + score + kScore.size()), 100) << "the target reached";
            EXPECT_NE(log.find("TrickDisplay: new trick \"Ollie\"", started), std::string::npos);
            ASSERT_NE(board, std::string::npos) << log;
            EXPECT_GT(board, score);
            EXPECT_NE(log.find(kSaved, score), std::string::npos) << "the win not saved";
        } else {
            EXPECT_EQ(board, std::string::npos) << "a lost contest has no scoreboard";
            EXPECT_NE(log.find("in-game screen \"fe/pausemenu/G50_ChallengePauseMenu\" opens", started), std::string::npos)
                << "plus paused the running contest";
        }
        EXPECT_EQ(Count(log, "cActivityManager: challenge "), 1u) << "another challenge taken on";
        EXPECT_EQ(Count(log, "has no in-game screen"), 0u) << log;
    }
}

// The schoolyard's street contest won before the pro challenge: its win rings the board
// sponsor's call of chapter 6, and nothing of chapter 7's: not the sponsor's last call, which
// answers itself and whose comment starts the end game. That call waits for the pro challenge's
// win (the whole career ride hears it there).
TEST(CorvaloCareerChapters, TheSchoolyardStreetContestWonBeforeTheProChallengeRingsChapterSixsCallNotTheLastOne) {
    const std::string log = RunFromProfile("street-before-pro", kChapterSixFirst, "--level 16", 3000,
                                           Ride("career_schoolyard_street.txt"));
    if (HasFailure()) return;
    const size_t score = log.find(kScore);
    ASSERT_NE(score, std::string::npos) << "the contest was not won:\n" << log;
    EXPECT_EQ(log.find("IncomingCallManager: call 86 "), std::string::npos) << "the last call was released:\n" << log;
    EXPECT_EQ(log.find("Endgame: state 0 to 1"), std::string::npos) << log;
    const size_t released = log.find("IncomingCallManager: call 60 (\"kelvo_6_2_alder\") released", score);
    ASSERT_NE(released, std::string::npos) << log;
    EXPECT_NE(log.find("IncomingCallManager: call 60 (\"kelvo_6_2_alder\") rings", released), std::string::npos) << log;
    EXPECT_EQ(Count(log, "IncomingCallManager: call "), 2u) << "another call than chapter 6's:\n" << log;
}

// The pro challenge won from chapter 6 (an amateur since the board sponsor's pick): its actions
// make the player a pro and then open chapter 7's photo and film, so once they have run (the
// unlock screen and the career status closed by A) the career stands at the film's step, 76, not
// at the pro's own 74 as worked out before the actions.
TEST(CorvaloCareerChapters, TheProChallengesWinLeavesTheCareerAtChapterSevensLastStep) {
    const std::string log = RunFromProfile("pro-step", std::string(kChapterSixFirst) + " rank 1", "--level 14", 1900,
                                           Ride("ferro_pro.txt") + Press(1500, "a") + Press(1650, "a"));
    if (HasFailure()) return;
    const size_t released = log.find("IncomingCallManager: call 86 (\"kelvo_7_3_alder\") released");
    ASSERT_NE(released, std::string::npos) << "the pro challenge was not won:\n" << log;
    const size_t status = log.find("FrontEnd: in-game screen \"fe/career/G69_CareerStatus\" opens", released);
    ASSERT_NE(status, std::string::npos) << log;
    const std::string over = "progression: the actions of \"ferro_pro01\" are over; the career is at step ";
    const size_t at = log.find(over, status);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(std::atoi(log.c_str() + at + over.size()), 76) << log;
}

// A pro who picks the board sponsor only then (main menu, CREATE A SKATER, the sponsors screen:
// Alder; back and FREE SKATE): the pick's rank, an amateur's, does not take the pro's away, so
// chapter 7 stays open and the career, in London, is still at its last step.
TEST(CorvaloCareerChapters, ABoardSponsorPickedAfterTheProChallengeLeavesThePlayerAPro) {
    std::string script = "0ms 0 connect remote\n" + Press(100, "a") + Press(400, "a");
    for (int i = 0; i < 4; ++i) script += Press(500 + 30 * i, "down");
    script += Press(700, "a");  // CREATE A SKATER; the editor has loaded by 1600
    for (int i = 0; i < 11; ++i) script += Press(1600 + 15 * i, "down");
    script += Press(1800, "a") + Press(1820, "right") + Press(1950, "b") + Press(2000, "b");
    for (int i = 0; i < 4; ++i) script += Press(2200 + 30 * i, "up");
    script += Press(2350, "a") + Press(3000, "a") + Press(3150, "a");  // FREE SKATE, the two unlock screens
    const std::string log = RunFromProfile("pro-picks-board", kProWonNoBoard, "", 3500, script, true);
    if (HasFailure()) return;
    const size_t picked = log.find("profiles: sponsor type 0 picked, brand 0");
    ASSERT_NE(picked, std::string::npos) << "no board sponsor picked:\n" << log;
    const size_t told = log.find("progression: a sponsor of type 0 picked; hero rank ", picked);
    ASSERT_NE(told, std::string::npos) << log;
    const std::string kept = "progression: a sponsor of type 0 picked; hero rank 2 (the pick's 1)\n";
    EXPECT_EQ(log.substr(told, kept.size()), kept);
    const std::string over = "are over; the career is at step ";
    const size_t at = log.find(over, told);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(std::atoi(log.c_str() + at + over.size()), 76) << "chapter 7 shut again:\n" << log;
}

// London's lot, counting as the level loads: the map lists its goals, a push and a manual meet
// both, and the career closes it as owned (saved with the profile) with no main challenge run;
// the map opens again after.
TEST(CorvaloCareerChapters, TheLondonLotOfChapterThreeIsOwnedByRidingTheGoalsItsMapLists) {
    const std::string log = RunFromProfile("lot", std::string(kChapterThreeLot) + " lot 10 0 45 lot 10 1 2", "", 1900,
                                           Ride("career_london_lot.txt"));
    if (HasFailure()) return;
    const size_t map = log.find(kMap);
    ASSERT_NE(map, std::string::npos) << log;
    const size_t manual = log.find("TrickDisplay: new trick \"Nosemanual\"", map);
    ASSERT_NE(manual, std::string::npos) << log;
    const size_t owned = log.find("challenge: level 10's \"london_ownthelot01\" is complete; the career closes it", map);
    ASSERT_NE(owned, std::string::npos) << "the lot was not owned after the map:\n" << log;
    EXPECT_GT(owned, manual) << "owned by the third manual";
    EXPECT_NE(log.find(kSaved, owned), std::string::npos) << "the lot owned but not saved";
    EXPECT_NE(log.find(kMap, owned), std::string::npos) << "the map again";
    EXPECT_EQ(log.find("cActivityManager: challenge"), std::string::npos) << "a main challenge ran";
    EXPECT_EQ(Count(log, "has no in-game screen"), 0u) << log;
}

// London's hall of meat from no bail counted: ten bails ridden, none inside a sign-up. The tenth
// bail's end meets the goal (not the ninth): the career closes it, saves it and its message names
// the goal; no challenge was taken on.
TEST(CorvaloCareerChapters, TheLondonHallOfMeatOfChapterFiveIsMetByTheTenthBailRidden) {
    const std::string log = RunFromProfile("meat", kChapterFiveMeat, "", 4100, Ride("career_london_meat.txt"));
    if (HasFailure()) return;
    const size_t met = log.find("challenge: level 10's \"london_hallofmeat01\" is complete; the career closes it");
    ASSERT_NE(met, std::string::npos) << "not met:\n" << log;
    EXPECT_EQ(Count(log.substr(0, met), "Wipeout: injuries by group"), 10u) << "met by another bail than the tenth:\n" << log;
    EXPECT_EQ(Count(log.substr(0, met), "Camera: shot wipeout at step"), 10u) << log;
    EXPECT_NE(log.find(kSaved, met), std::string::npos) << "met but not saved";
    EXPECT_NE(log.find("HUD: CentralHUD shows the hall-of-meat message \"Bail 10 times\" (1)", met), std::string::npos) << log;
    EXPECT_EQ(log.find("cActivityManager: challenge"), std::string::npos) << "a bail's D-pad up took a challenge on";
    EXPECT_EQ(log.find("london_ownthelot01\" is complete"), std::string::npos) << "the lot owned by bails";
    EXPECT_EQ(Count(log, "has no in-game screen"), 0u) << log;
}

}  // namespace
