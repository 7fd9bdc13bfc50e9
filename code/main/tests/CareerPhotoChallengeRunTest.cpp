// The career's photo challenges end to end: the shoot (at the spot, or along the line's frames;
// each trick landed a photo), the photo pick over the paused game (look through the roll, pick,
// keep or toss) and the result a kept photo gives. The standalone runs use a copy of the demo disc
// whose career table has the challenge run open from the start, together with the other sign-up
// challenge of its level (the spot photo beside the line photo, London's own-the-spot beside the
// line film), so that each is met at its own place and the other is not; the end-game run plays a
// chapter-7 profile on the demo disc itself. Frames are told apart by what they show, never by when they
// came.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "code/main/tests/CareerDiscCopy.h"
#include "code/main/tests/RunSupport.h"
#include "code/main/tests/SavedProfiles.h"
#include "tests/support/TestPlatform.h"

namespace {

namespace fs = std::filesystem;
using corvalo::test::At;
using corvalo::test::Count;
using corvalo::test::DarkBlue;
using corvalo::test::Image;
using corvalo::test::Orange;

struct PhotoRun {
    std::string log;
    std::vector<Image> shown;
};

// The career's sign-up challenges of a level whose places lie nearest each other.
std::vector<std::string> SignUpsOfLevel(int level) {
    if (level == 11) return {"matrix_spotphoto02", "matrix_linephoto01"};
    return {"london_linefilm01", "london_ownthespot01"};
}

// `options` and `script` on a disc copy with `open` open, in a fresh folder of its own.
PhotoRun RunOnTheCopy(const std::vector<std::string>& open, const std::string& name, const std::string& options,
                      const std::string& script) {
    PhotoRun r;
    const fs::path dir = corvalo::test::DiscPath() / ("career-photo-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir / "frames");
    const fs::path disc = corvalo::test::DiscWithCareerChallengesOpen(dir, open);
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

// The won ride's lines up to (not including) its first line at `frame`: the way into the spot and
// the shoot, without the won ride's own picks.
std::string RideUntil(const std::string& ride, int frame) {
    std::istringstream in(ride);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#' && line[0] != '+' && std::atoi(line.c_str()) >= frame && line.find('f') != std::string::npos)
            break;
        out += line + "\n";
    }
    return out;
}

// The log from the first `line` on; empty without it.
std::string After(const std::string& log, const std::string& line) {
    const size_t at = log.find(line);
    return at == std::string::npos ? std::string() : log.substr(at);
}

// Where each of `steps` is found in `text`, each after the one before; npos from the first missing.
std::vector<size_t> InOrder(const std::string& text, const std::vector<std::string>& steps) {
    std::vector<size_t> at;
    size_t from = 0;
    for (const std::string& step : steps) {
        from = at.empty() || at.back() != std::string::npos ? text.find(step, from) : std::string::npos;
        at.push_back(from);
    }
    return at;
}

const std::string kPhotoStarts = "cActivityManager: challenge 63B5A7D080D0A78B starts as the main one";
const std::string kPick = "in-game screen \"fe/challenges/PhotoPick\" opens";
const std::string kScore = "HUD: CentralHUD shows the complete message \"Score ";
const std::string kKilled = "HUD: CentralHUD shows the killed message";
const std::string kFailed = "HUD: CentralHUD shows the failed message";
const std::string kChallengeMenu = "in-game screen \"fe/pausemenu/G50_ChallengePauseMenu\" opens";

// The photo pick as shown: the orange heading band over the dark blue panel, and the print's dark
// grey inside its white border below the photo's line.
bool Grey(const corvalo::test::Rgb& c) { return c.r > 35 && c.r < 75 && c.g > 35 && c.g < 80 && c.b > 45 && c.b < 90; }
bool IsPhotoPick(const Image& f) {
    return f.width == 640 && Orange(At(f, 146, 125)) && DarkBlue(At(f, 146, 300)) && Grey(At(f, 320, 257)) &&
           Grey(At(f, 190, 257));
}

// The central message's near-white panel across the middle of the screen.
bool NearWhite(const corvalo::test::Rgb& c) { return c.r > 215 && c.g > 215 && c.b > 215; }
bool IsCentralPanel(const Image& f) {
    return f.width == 640 && NearWhite(At(f, 181, 160)) && NearWhite(At(f, 316, 154)) && NearWhite(At(f, 456, 160));
}

// One run of a photo or line challenge: the challenge opened on the disc copy and its level; the
// script is the won ride under tools/disc/rides/ cut before its first line at frame `cut` (0: the
// whole ride), then `presses`. `steps` come in this order in the log after the challenge's HUD
// group has loaded; `result` is the win's central message, shown exactly when `won`; `picked`
// says whether the photo pick opens.
struct Case {
    const char* name;
    const char* challenge;
    int level;
    const char* ride;
    int cut;
    std::string presses;
    int frames;
    std::vector<std::string> steps;
    std::string result;
    bool won;
    bool picked;
};

const Case kCases[] = {
    // Two ollies land two photos; on the pick the second is picked and tossed and the first picked
    // and kept: worth over the 100 asked, it wins, its worth shown.
    {"SpotPhotoWonByTheFirstPhotoKeptAfterTheSecondIsTossed", "matrix_spotphoto02", 11, "matrix_spotphoto.txt", 0, "", 3000,
     {"matrix_spotphoto02: photo 1 taken", "matrix_spotphoto02: photo 2 taken", kPick, "matrix_spotphoto02: photo 2 picked",
      "matrix_spotphoto02: photo 2 tossed", "matrix_spotphoto02: photo 1 picked", "matrix_spotphoto02: photo 1 kept", kScore},
     kScore, true, true},
    // One photo, picked and tossed: nothing is left to keep.
    {"SpotPhotoLostWithItsOnlyPhotoTossed", "matrix_spotphoto02", 11, "matrix_spotphoto.txt", 1750,
     Press(2500, "a") + Press(2600, "b"), 2900,
     {"matrix_spotphoto02: photo 1 taken", kPick, "matrix_spotphoto02: photo 1 picked", "matrix_spotphoto02: photo 1 tossed",
      kFailed},
     kScore, false, true},
    // No trick landed (paused once by plus and resumed): the clock runs out without a photo.
    {"SpotPhotoLostWithoutAPhoto", "matrix_spotphoto02", 11, "matrix_spotphoto.txt", 1300, Press(1300, "plus") + Press(1400, "a"),
     2800, {kChallengeMenu, kFailed}, kScore, false, false},
    // A photo in the first frame, then one in the second: the pick opens over the two and the
    // first, picked and kept, wins.
    {"LinePhotoWonByAPhotoInEachFrame", "matrix_linephoto01", 11, "matrix_linephoto.txt", 0, "", 2500,
     {"matrix_linephoto01: photo 1 taken in frame 0", "matrix_linephoto01: photo 2 taken in frame 1", kPick,
      "matrix_linephoto01: photo 1 picked", "matrix_linephoto01: photo 1 kept", kScore},
     kScore, true, true},
    // Only the first frame's photo: the clock runs out, and no pick opens over half a line.
    {"LinePhotoLostWithOnlyTheFirstFrame", "matrix_linephoto01", 11, "matrix_linephoto.txt", 1750, "", 3300,
     {"matrix_linephoto01: photo 1 taken in frame 0", kFailed}, kScore, false, false},
    // Air on film inside the line's start frame, then on into its end frame.
    {"LineFilmWonByAirOnTheLine", "london_linefilm01", 10, "london_linefilm.txt", 0, "", 2000,
     {"london_linefilm01: frame 0 entered", "london_linefilm01: the air is on film", "london_linefilm01: frame 1 entered", kKilled},
     kKilled, true, false},
    // Signed up and left standing (paused once and resumed): the clock runs out.
    {"LineFilmLostStanding", "london_linefilm01", 10, "london_linefilm.txt", 1300, Press(1300, "plus") + Press(1400, "a"), 3000,
     {kChallengeMenu, kFailed}, kKilled, false, false},
};

// A case is shown by its name.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class CorvaloCareerPhotoChallenges : public ::testing::TestWithParam<Case> {};

TEST_P(CorvaloCareerPhotoChallenges, RunsToItsResult) {
    const Case& c = GetParam();
    const std::string ride = corvalo::test::ReadHostFile(fs::path(CORVALO_RIDES) / c.ride);
    ASSERT_FALSE(ride.empty());
    const std::string script = (c.cut > 0 ? RideUntil(ride, c.cut) : ride) + c.presses;
    // Drawn from frame 1200 on: every ride's shoot starts at 1300, and the first photo (a copy the
    // game reads back) is taken after it.
    const PhotoRun r = RunOnTheCopy(SignUpsOfLevel(c.level), c.name,
                                    "--start-game --level " + std::to_string(c.level) + " --pictures-from 1200 --frames " +
                                        std::to_string(c.frames),
                                    script);
    if (HasFailure()) return;
    const std::string started = After(r.log, "FrontEnd: HUD group \"" + std::string(c.challenge) + "\" loaded");
    ASSERT_FALSE(started.empty()) << "the challenge never started:\n" << r.log;
    // Its neighbour, open too, is never met on the way to its place.
    for (const std::string& other : SignUpsOfLevel(c.level))
        if (other != c.challenge) {
            EXPECT_EQ(r.log.find("HUD group \"" + other + "\" loaded"), std::string::npos) << r.log;
        }
    const std::vector<size_t> at = InOrder(started, c.steps);
    for (size_t i = 0; i < at.size(); ++i)
        EXPECT_NE(at[i], std::string::npos) << "missing, or out of order: " << c.steps[i] << "\n" << started;
    const size_t result = started.find(c.result);
    EXPECT_EQ(result != std::string::npos, c.won) << started;
    EXPECT_EQ(started.find(kFailed) != std::string::npos, !c.won) << started;
    EXPECT_EQ(started.find(kPick) != std::string::npos, c.picked) << started;
    if (c.won && c.result == kScore && result != std::string::npos) {
        EXPECT_GE(std::atoi(started.c_str() + result + kScore.size()), 100) << "the kept photo is worth the target";
    }
    EXPECT_EQ(Count(r.log, "has no in-game screen"), 0u) << r.log;
    // The pick shows while it is open and goes with the result; the result's panel shows.
    bool pick = false, told = false;
    for (const Image& f : r.shown) pick = pick || IsPhotoPick(f), told = told || IsCentralPanel(f);
    EXPECT_EQ(pick, c.picked) << "a frame shows the pick";
    ASSERT_FALSE(r.shown.empty());
    EXPECT_FALSE(IsPhotoPick(r.shown.back())) << "the pick closed";
    EXPECT_TRUE(told) << "no frame shows the result's panel";
}

INSTANTIATE_TEST_SUITE_P(, CorvaloCareerPhotoChallenges, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A chapter-7 player (as the career's own run: chapters 1 to 5 and the ferro yard's pro won, the
// sponsor's last call waiting) hears the last call; the end game loads level 11 and starts the
// photo challenge where the skater stands. Ollies there fill the roll, the pick opens and A picks
// and keeps the first photo: the win moves the end game on to the film on level 14.
TEST(CorvaloCareerPhotoEndGame, TheEndGamesPhotoWonMovesTheEndGameOnToLevelFourteen) {
    const fs::path dir = corvalo::test::DiscPath() / "career-photo-endgame";
    fs::remove_all(dir);
    corvalo::test::WriteProfilesIn(dir / "nand",
                                   "profiles\nslot 0 name \"SEVEN\" fresh hero 804 rank 2 sponsor board alder call 86 2 "
                                   "status 7 2 status 8 2 status 9 2 status 10 2 status 11 2 status 12 2 status 13 2 status 14 2\n");
    if (HasFatalFailure()) return;
    const std::string won = corvalo::test::ReadHostFile(fs::path(CORVALO_RIDES) / "matrix_spotphoto.txt");
    // The won ride's push and first flick, moved to after level 11 has loaded.
    std::string ollie;
    {
        std::istringstream in(RideUntil(won, 1750));
        bool from = false;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("1300f", 0) == 0) from = true;
            if (!from || line.empty() || line[0] == '#') continue;
            if (line[0] != '+') line = std::to_string(std::atoi(line.c_str()) + 2500) + line.substr(line.find('f'));
            ollie += line + "\n";
        }
    }
    ASSERT_NE(ollie.find("3800f 0 press b"), std::string::npos) << ollie;
    const std::string script = "0ms 0 connect nunchuk\n" + Press(1800, "a") + Press(2200, "1") + Press(2300, "down") +
                               Press(2400, "a") + Press(2550, "a") + ollie + Press(5200, "a") + Press(5300, "a") +
                               Press(5600, "a");
    std::string log;
    corvalo::test::RunOnDemoDisc(dir, dir / "nand", "--start-game --frames 8000", script, log, nullptr);
    if (HasFatalFailure()) return;
    const std::vector<std::string> steps = {"Endgame: loading level 11 for \"matrix_spotphoto02\"",
                                            kPhotoStarts,
                                            "matrix_spotphoto02: photo 1 taken",
                                            kPick,
                                            "matrix_spotphoto02: photo 1 kept",
                                            kScore,
                                            "Endgame: state 4 to 5",
                                            "Endgame: loading level 14 for \"ferro_spotfilm01\""};
    const std::vector<size_t> at = InOrder(log, steps);
    for (size_t i = 0; i < at.size(); ++i) ASSERT_NE(at[i], std::string::npos) << "missing, or out of order: " << steps[i] << "\n" << log;
    EXPECT_EQ(Count(log, "has no in-game screen"), 0u) << log;
}

}  // namespace
