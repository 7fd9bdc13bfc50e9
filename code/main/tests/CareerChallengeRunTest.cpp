// The career's challenges end to end, each started with --start-game on its level inside its
// sign-up spot: won by riding (its ride under tools/disc/rides/) and lost, each result shown by
// the HUD's central message and in the log. The career's table lists these challenges; until it
// does on this disc, the runs use a copy of the demo disc whose career table has them added (the
// table built from the disc's own source by the progression writer). Frames are told apart by
// what they show, never by when they came.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "code/main/tests/CareerDiscCopy.h"
#include "code/main/tests/RunSupport.h"
#include "tests/support/TestPlatform.h"

namespace {

namespace fs = std::filesystem;
using corvalo::test::At;
using corvalo::test::RideBefore;
using corvalo::test::Count;
using corvalo::test::DarkBlue;
using corvalo::test::Image;
using corvalo::test::Orange;

struct ChallengeRun {
    std::string log;
    std::vector<Image> shown;
};

// `options` and `script` on the copied disc, in a fresh folder of their own.
ChallengeRun RunChallenge(const char* name, const std::string& options, const std::string& script) {
    ChallengeRun r;
    const fs::path dir = corvalo::test::DiscPath() / (std::string("career-challenge-") + name);
    fs::remove_all(dir);
    fs::create_directories(dir / "frames");
    const fs::path disc = corvalo::test::DiscWithCareerChallengesOpen(
        dir, {"schoolyard_contest01", "matrix_race01", "ferro_pro01", "ferro_spotfilm01"});
    if (disc.empty()) return r;
    std::ofstream(dir / "in.txt") << script;
    const std::string command = corvalo::test::CorvaloCommand(dir / "nand", disc.string()) + " " + options + " --input " +
                                (dir / "in.txt").string() + " --log " + (dir / "log.txt").string() + " --dump-frames " +
                                (dir / "frames").string() + " >/dev/null 2>" + (dir / "err.txt").string();
    EXPECT_TRUE(corvalo::test::RunsClean(command, dir / "err.txt"));
    r.log = corvalo::test::ReadHostFile(dir / "log.txt");
    corvalo::test::ExpectPicturesWhole(options, r.log);
    corvalo::test::ReadFrames(dir / "frames", r.shown);
    return r;
}

using corvalo::test::Press;

// The log from the first `line` on; empty without it.
std::string After(const std::string& log, const std::string& line) {
    const size_t at = log.find(line);
    return at == std::string::npos ? std::string() : log.substr(at);
}

const std::string kContestStarts = "cActivityManager: challenge 519641D2BAF18C04 starts as the main one";
const std::string kContestHUD = "FrontEnd: HUD group \"schoolyard_contest01\" loaded";
const std::string kScore = "HUD: CentralHUD shows the complete message \"Score ";
const std::string kFailed = "HUD: CentralHUD shows the failed message";
const std::string kScoreboard = "in-game screen \"fe/challenges/Scoreboard\" opens";
const std::string kChallengeMenu = "in-game screen \"fe/pausemenu/G50_ChallengePauseMenu\" opens";

// The scoreboard or the poster as shown: its orange heading band over the dark blue panel.
bool IsScoreboard(const Image& f) {
    return f.width == 640 && Orange(At(f, 146, 125)) && Orange(At(f, 486, 125)) && DarkBlue(At(f, 146, 300)) &&
           DarkBlue(At(f, 486, 300));
}

// The central message's near-white panel across the middle of the screen.
bool NearWhite(const corvalo::test::Rgb& c) { return c.r > 215 && c.g > 215 && c.b > 215; }
bool IsCentralPanel(const Image& f) {
    return f.width == 640 && NearWhite(At(f, 181, 160)) && NearWhite(At(f, 316, 154)) && NearWhite(At(f, 456, 160));
}

// A challenge's timer at the top right: its light panel on both sides of the digits.
bool IsTimer(const Image& f) {
    return f.width == 640 && NearWhite(At(f, 531, 50)) && NearWhite(At(f, 596, 50));
}

// The ollie off the park kicker banks an ollie's points, over the contest's 100: the score is
// shown, the scoreboard opens over the game with the contest and the result, and A closes it.
TEST(CorvaloCareerChallenges, TheSchoolyardContestIsWonByAnOllieAndItsScoreboardClosesOnA) {
    const ChallengeRun r = RunChallenge("contest-won", "--start-game --level 16 --pictures-from 1500 --frames 2100",
                               corvalo::test::ReadHostFile(fs::path(CORVALO_RIDES) / "schoolyard_contest.txt"));
    if (HasFailure()) return;
    EXPECT_NE(r.log.find("starting free skate on level 16 (DIST_Corvalo_Schoolyard)"), std::string::npos) << r.log;
    const std::string started = After(r.log, kContestStarts);
    ASSERT_FALSE(started.empty()) << "the contest never started:\n" << r.log;
    EXPECT_NE(started.find(kContestHUD), std::string::npos);
    const size_t score = started.find(kScore);
    ASSERT_NE(score, std::string::npos) << started;
    EXPECT_GE(std::atoi(started.c_str() + score + kScore.size()), 100) << "the target reached";
    EXPECT_EQ(started.find(kFailed), std::string::npos) << "won, not lost";
    EXPECT_GT(started.find(kScoreboard), score) << "the scoreboard after the score";
    EXPECT_EQ(Count(r.log, "has no in-game screen"), 0u) << r.log;
    // The scoreboard shows and goes: A closes it and the game is back.
    size_t board = r.shown.size();
    for (size_t i = 0; i < r.shown.size() && board == r.shown.size(); ++i)
        if (IsScoreboard(r.shown[i])) board = i;
    ASSERT_LT(board, r.shown.size()) << "no frame shows the scoreboard";
    ASSERT_FALSE(r.shown.empty());
    EXPECT_FALSE(IsScoreboard(r.shown.back())) << "A closed it";
}

// Signed up, paused by plus (the challenge's own pause menu: the contest allows pausing once it
// runs), resumed and then left alone: the clock runs out short of the target and it is lost.
TEST(CorvaloCareerChallenges, TheSchoolyardContestPausesAndLeftAloneIsLost) {
    const std::string script = "0ms 0 connect nunchuk\n" + Press(100, "a") + Press(650, "up") + Press(900, "plus") + Press(1000, "a");
    const ChallengeRun r = RunChallenge("contest-lost", "--start-game --level 16 --pictures-from 1800 --frames 3000", script);
    if (HasFailure()) return;
    const std::string started = After(r.log, kContestStarts);
    ASSERT_FALSE(started.empty()) << "the contest never started:\n" << r.log;
    EXPECT_NE(started.find(kChallengeMenu), std::string::npos) << "plus paused the running contest";
    const size_t failed = started.find(kFailed);
    ASSERT_NE(failed, std::string::npos) << started;
    EXPECT_GT(failed, started.find(kChallengeMenu));
    EXPECT_EQ(started.find(kScore), std::string::npos) << "a lost contest shows no score";
    EXPECT_EQ(started.find(kScoreboard), std::string::npos) << "nor its scoreboard";
    EXPECT_EQ(Count(r.log, "has no in-game screen"), 0u) << r.log;
    bool board = false, told = false;
    for (const Image& f : r.shown) board = board || IsScoreboard(f), told = told || IsCentralPanel(f);
    EXPECT_FALSE(board) << "no frame shows a scoreboard";
    EXPECT_TRUE(told) << "no frame shows the failed message's panel";
}

const std::string kPoster = "in-game screen \"fe/challenges/ChallengeSignUp\" opens";
const std::string kRaceStarts = "cActivityManager: challenge 4751E1641370E551 starts as the main one";
const std::string kRaceHUD = "FrontEnd: HUD group \"matrix_race01\" loaded";
const std::string kTime = "HUD: CentralHUD shows the complete message \"Time ";

// The poster offers the race, A takes it, and two seconds of pushing straight ahead take the
// skater through its four gates in order inside the fifteen seconds: the time taken is shown.
TEST(CorvaloCareerChallenges, TheMatrixRaceIsTakenOnItsPosterAndWonThroughItsGates) {
    const ChallengeRun r = RunChallenge("race-won", "--start-game --level 11 --frames 1600",
                                        corvalo::test::ReadHostFile(fs::path(CORVALO_RIDES) / "matrix_race.txt"));
    if (HasFailure()) return;
    const std::string offered = After(r.log, kPoster);
    ASSERT_FALSE(offered.empty()) << "no poster:\n" << r.log;
    const std::string started = After(offered, kRaceStarts);
    ASSERT_FALSE(started.empty()) << "the race never started after its poster:\n" << offered;
    EXPECT_NE(started.find(kRaceHUD), std::string::npos);
    const size_t time = started.find(kTime);
    ASSERT_NE(time, std::string::npos) << started;
    const double taken = std::atof(started.c_str() + time + kTime.size());
    EXPECT_GT(taken, 0.5) << "a time was taken";
    EXPECT_LT(taken, 15.0) << "inside the clock";
    EXPECT_EQ(started.find(kFailed), std::string::npos) << "won, not lost";
    EXPECT_EQ(Count(r.log, "has no in-game screen"), 0u) << r.log;
    // The poster shows, then the race's clock without it.
    size_t poster = r.shown.size();
    for (size_t i = 0; i < r.shown.size() && poster == r.shown.size(); ++i)
        if (IsScoreboard(r.shown[i])) poster = i;
    ASSERT_LT(poster, r.shown.size()) << "no frame shows the poster";
    bool racing = false;
    for (size_t i = poster; i < r.shown.size() && !racing; ++i) racing = IsTimer(r.shown[i]) && !IsScoreboard(r.shown[i]);
    EXPECT_TRUE(racing) << "no frame after the poster shows the race's clock";
}

// Taken, paused by plus and resumed, then left standing: the clock runs out before the start
// line is even crossed and the race is lost.
TEST(CorvaloCareerChallenges, TheMatrixRaceLeftStandingIsLost) {
    const std::string script = "0ms 0 connect nunchuk\n" + Press(100, "a") + Press(650, "up") + Press(800, "a") +
                               Press(1100, "plus") + Press(1200, "a");
    const ChallengeRun r = RunChallenge("race-lost", "--start-game --level 11 --pictures-from 1300 --frames 2400", script);
    if (HasFailure()) return;
    const std::string started = After(r.log, kRaceStarts);
    ASSERT_FALSE(started.empty()) << "the race never started:\n" << r.log;
    EXPECT_NE(started.find(kChallengeMenu), std::string::npos) << "plus paused the running race";
    ASSERT_NE(started.find(kFailed), std::string::npos) << started;
    EXPECT_EQ(started.find(kTime), std::string::npos) << "a lost race shows no time";
    EXPECT_EQ(Count(r.log, "has no in-game screen"), 0u) << r.log;
    bool told = false;
    for (const Image& f : r.shown) told = told || IsCentralPanel(f);
    EXPECT_TRUE(told) << "no frame shows the failed message's panel";
}

const std::string kProStarts = "cActivityManager: challenge 805558EFF55AB86D starts as the main one";
const std::string kProHUD = "FrontEnd: HUD group \"ferro_pro01\" loaded";
const std::string kKilled = "HUD: CentralHUD shows the killed message";

// The pro's challenge opens with the pro's cutscene, after which the pro's song plays; a push and
// an ollie get the air the pro asks for inside the twenty seconds: won.
TEST(CorvaloCareerChallenges, TheFerroProChallengePlaysTheProsCutsceneAndAnOllieWinsIt) {
    const ChallengeRun r = RunChallenge("pro-won", "--start-game --level 14 --frames 1800",
                                        corvalo::test::ReadHostFile(fs::path(CORVALO_RIDES) / "ferro_pro.txt"));
    if (HasFailure()) return;
    const std::string started = After(r.log, kProStarts);
    ASSERT_FALSE(started.empty()) << "the pro challenge never started:\n" << r.log;
    EXPECT_NE(started.find(kProHUD), std::string::npos);
    const size_t scene = started.find("Scene: pro_nis_01 play at retrace");
    ASSERT_NE(scene, std::string::npos) << "the pro's cutscene";
    const size_t won = started.find(kKilled);
    ASSERT_NE(won, std::string::npos) << started;
    const size_t complete = started.find("NISManager: cutscene complete");
    EXPECT_GT(won, complete) << "won after the cutscene";
    // Ferro has crowds, so the contest's music logic runs: the cutscene's end plays the pro's own song.
    const size_t proSong = started.find("ContestMusicLogic: state 10 -> 11");
    ASSERT_NE(proSong, std::string::npos) << "the music did not take the pro's cutscene\n" << started;
    EXPECT_LT(started.find(" -> 9\n"), proSong) << "the cutscene's begin event first";
    EXPECT_EQ(started.find("MusicSystem: song ", proSong), started.find("MusicSystem: song 1 \"Front End Demo\"", proSong))
        << "the challenge's song (1) first after the cutscene";
    EXPECT_NE(started.find("MusicSystem: song 1 \"Front End Demo\"", proSong), std::string::npos);
    EXPECT_EQ(started.find(kFailed), std::string::npos) << "won, not lost";
    EXPECT_EQ(Count(r.log, "has no in-game screen"), 0u) << r.log;
    bool told = false;
    for (const Image& f : r.shown) told = told || IsCentralPanel(f);
    EXPECT_TRUE(told) << "no frame shows the win's panel";
}

// Left standing after the cutscene (paused once by plus and resumed) the clock runs out: lost.
TEST(CorvaloCareerChallenges, TheFerroProChallengeLeftStandingIsLost) {
    const std::string script = "0ms 0 connect nunchuk\n" + Press(100, "a") + Press(650, "up") + Press(1300, "plus") + Press(1400, "a");
    const ChallengeRun r = RunChallenge("pro-lost", "--start-game --level 14 --pictures-from 1800 --frames 2800", script);
    if (HasFailure()) return;
    const std::string started = After(r.log, kProStarts);
    ASSERT_FALSE(started.empty()) << "the pro challenge never started:\n" << r.log;
    EXPECT_NE(started.find(kChallengeMenu), std::string::npos) << "plus paused the running challenge";
    ASSERT_NE(started.find(kFailed), std::string::npos) << started;
    EXPECT_EQ(started.find(kKilled), std::string::npos) << "lost, not won";
    EXPECT_EQ(Count(r.log, "has no in-game screen"), 0u) << r.log;
}

const std::string kFilmStarts = "cActivityManager: challenge F6AD855E4C6BFD57 starts as the main one";

// Ferro's spot film, 7 m ahead of the spawn where a short push comes to rest: signed up there,
// then a push and an ollie put air in front of the camera (won); signed up and left standing,
// paused and resumed once, the clock runs out (lost).
TEST(CorvaloCareerChallenges, TheFerroSpotFilmIsWonByAnOllieAndLostStanding) {
    struct Case {
        const char* name;
        std::string script;
        int frames;
        bool won;
    };
    const std::string won = corvalo::test::ReadHostFile(fs::path(CORVALO_RIDES) / "ferro_spotfilm.txt");
    ASSERT_NE(won.find("1100f 0 press up"), std::string::npos) << won;
    const std::string toTheSpot = RideBefore(won, 1300);
    const Case cases[] = {
        {"film-won", won, 2000, true},
        {"film-lost", toTheSpot + Press(1300, "plus") + Press(1400, "a"), 2800, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChallengeRun r = RunChallenge(c.name, "--start-game --level 14 --pictures-from 1100 --frames " + std::to_string(c.frames), c.script);
        if (HasFailure()) return;
        const std::string started = After(r.log, kFilmStarts);
        ASSERT_FALSE(started.empty()) << "the film never started:\n" << r.log;
        EXPECT_NE(started.find("FrontEnd: HUD group \"ferro_spotfilm01\" loaded"), std::string::npos);
        EXPECT_EQ(started.find(kKilled) != std::string::npos, c.won) << started;
        EXPECT_EQ(started.find(kFailed) != std::string::npos, !c.won) << started;
        if (!c.won) { EXPECT_NE(started.find(kChallengeMenu), std::string::npos) << "plus paused the running film"; }
        EXPECT_EQ(Count(r.log, "has no in-game screen"), 0u) << r.log;
        bool told = false;
        for (const Image& f : r.shown) told = told || IsCentralPanel(f);
        EXPECT_TRUE(told) << "no frame shows the result's panel";
    }
}

}  // namespace
