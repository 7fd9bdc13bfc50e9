// London's own-the-spot, own-the-lot and hall of meat on the demo level (level 10), each ridden in
// the game on a copy of the demo disc whose career table has them open from the start. The lot
// and the hall of meat count the level's statistics from a profile built part way to their goals.
// Frames are told apart by what they show, never by when they came.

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
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/memcard/FileProfiles.h"
#include "tools/mkdisc/MkDisc.h"
#include "tests/support/TestPlatform.h"

namespace {

namespace fs = std::filesystem;
using corvalo::test::At;
using corvalo::test::RideBefore;
using corvalo::test::DarkBlue;
using corvalo::test::Count;
using corvalo::test::Image;

struct LondonRun {
    std::string log;
    std::vector<Image> shown;
};

const std::vector<std::string> kOwnChallenges = {"london_ownthespot01", "london_ownthelot01", "london_hallofmeat01"};

// What a run's frames are dumped of: from its frame `from` on (0: all of them), or none.
constexpr int kNoFrames = -1;

// `script` for `frames` frames of --start-game on the demo level, on the copied disc with `open`
// open, with the profiles `profiles` describes (none: a fresh memory), in a fresh folder of its own.
LondonRun RunLondon(const char* name, int frames, int from, const std::string& script, const std::string& profiles = "",
                    const std::vector<std::string>& open = kOwnChallenges) {
    LondonRun r;
    const fs::path dir = corvalo::test::DiscPath() / (std::string("career-own-") + name);
    fs::remove_all(dir);
    fs::create_directories(dir / "frames");
    const fs::path disc = corvalo::test::DiscWithCareerChallengesOpen(dir, open);
    if (disc.empty()) return r;
    if (!profiles.empty()) {
        corvalo::test::WriteProfilesIn(dir / "nand", profiles);
        if (::testing::Test::HasFatalFailure()) return r;
    }
    std::ofstream(dir / "in.txt") << script;
    std::string options = " --start-game --frames " + std::to_string(frames);
    if (from > 0) options += " --pictures-from " + std::to_string(from);
    if (from != kNoFrames) options += " --dump-frames " + (dir / "frames").string();
    const std::string command = corvalo::test::CorvaloCommand(dir / "nand", disc.string()) + options + " --input " +
                                (dir / "in.txt").string() + " --log " + (dir / "log.txt").string() + " >/dev/null 2>" +
                                (dir / "err.txt").string();
    EXPECT_TRUE(corvalo::test::RunsClean(command, dir / "err.txt"));
    r.log = corvalo::test::ReadHostFile(dir / "log.txt");
    corvalo::test::ExpectPicturesWhole(options, r.log);
    if (from != kNoFrames) corvalo::test::ReadFrames(dir / "frames", r.shown);
    return r;
}

std::string Ride(const char* file) { return corvalo::test::ReadHostFile(fs::path(CORVALO_RIDES) / file); }

using corvalo::test::Press;

// The log from the first `line` on; empty without it.
std::string After(const std::string& log, const std::string& line) {
    const size_t at = log.find(line);
    return at == std::string::npos ? std::string() : log.substr(at);
}

bool NearWhite(const corvalo::test::Rgb& c) { return c.r > 215 && c.g > 215 && c.b > 215; }

// A challenge's timer at the top right: its light panel on both sides of the digits.
bool IsTimer(const Image& f) { return f.width == 640 && NearWhite(At(f, 531, 50)) && NearWhite(At(f, 596, 50)); }

// The central message's near-white panel across the middle of the screen.
bool IsCentralPanel(const Image& f) {
    return f.width == 640 && NearWhite(At(f, 181, 160)) && NearWhite(At(f, 316, 154)) && NearWhite(At(f, 456, 160));
}

const std::string kSpotStarts = "cActivityManager: challenge D2F5A34EB5FB06F7 starts as the main one";
const std::string kSpotHUD = "FrontEnd: HUD group \"london_ownthespot01\" loaded";
const std::string kScore = "HUD: CentralHUD shows the complete message \"Score ";
const std::string kFailed = "HUD: CentralHUD shows the failed message";
const std::string kChallengeMenu = "in-game screen \"fe/pausemenu/G50_ChallengePauseMenu\" opens";

// The spot off the line film's start, where a push turned a quarter to the left comes to rest:
// taken on there, the ollie off the push on along +x banks its 100 points inside the thirty
// seconds and owns the spot (the score shown); taken on and left standing, paused by plus and
// resumed once, the clock runs out short of them (lost, no score). The line film is open too: its
// start is not the spot's, so the spot's D-pad up takes on the spot alone.
TEST(CorvaloCareerOwnChallenges, TheLondonSpotIsOwnedByAnOllieAndLostStanding) {
    struct Case {
        const char* name;
        std::string script;
        int frames;
        bool won;
    };
    const std::string won = Ride("london_ownthespot.txt");
    ASSERT_NE(won.find("1100f 0 press up"), std::string::npos) << won;
    const Case cases[] = {
        {"spot-won", won, 2000, true},
        {"spot-lost", RideBefore(won, 1300) + Press(1300, "plus") + Press(1400, "a"), 3400, false},
    };
    std::vector<std::string> open = kOwnChallenges;
    open.push_back("london_linefilm01");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drawn from frame 1100 on, where the ride turns to the spot.
        const LondonRun r = RunLondon(c.name, c.frames, 1100, c.script, "", open);
        if (HasFailure()) return;
        EXPECT_NE(r.log.find("starting free skate on level 10 (DIST_corvalo_London)"), std::string::npos) << r.log;
        EXPECT_EQ(r.log.find("HUD group \"london_linefilm01\" loaded"), std::string::npos) << "the line film is not met there";
        const std::string started = After(r.log, kSpotStarts);
        ASSERT_FALSE(started.empty()) << "the spot was never taken on:\n" << r.log;
        EXPECT_NE(started.find(kSpotHUD), std::string::npos);
        const size_t score = started.find(kScore);
        EXPECT_EQ(score != std::string::npos, c.won) << started;
        if (score != std::string::npos) {
            EXPECT_GE(std::atoi(started.c_str() + score + kScore.size()), 100) << "the target reached";
        }
        EXPECT_EQ(started.find(kFailed) != std::string::npos, !c.won) << started;
        if (!c.won) { EXPECT_NE(started.find(kChallengeMenu), std::string::npos) << "plus paused the running challenge"; }
        EXPECT_EQ(Count(r.log, "has no in-game screen"), 0u) << r.log;
        bool timer = false, told = false;
        for (const Image& f : r.shown) timer = timer || IsTimer(f), told = told || IsCentralPanel(f);
        EXPECT_TRUE(timer) << "no frame shows the spot's clock";
        if (!c.won) { EXPECT_TRUE(told) << "no frame shows the failed message's panel"; }
    }
}

// The saved completion of the career row named `name` in profile 0 (its row counted in the career
// table's source), or -1000 when the file or the row is missing.
int32_t SavedCompletion(const fs::path& nand, const std::string& name) {
    const std::string table = corvalo::test::ReadHostFile(fs::path(CORVALO_DISC_SOURCES) / "progression" / "wii_progress.txt");
    const size_t at = table.find("  name = \"" + name + "\"\n");
    if (at == std::string::npos) return -1000;
    // Rows of the career table (its first table) before this one.
    size_t row = 0;
    for (size_t p = table.find("\nrecord\n"); p != std::string::npos && p < at; p = table.find("\nrecord\n", p + 1)) ++row;
    if (row == 0) return -1000;
    --row;
    using FP = Vyk::MemCard::FileProfiles;
    const std::string file = corvalo::test::ReadHostFile(corvalo::test::ProfilesFileIn(nand));
    const size_t word = FP::BlockOffset(0) + FP::kProgressionOffset + offsetof(Vyk::BE::tProgressionData, mCompletedChallenges) + 4 * row;
    if (file.size() < word + 4) return -1000;
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = v << 8 | uint8_t(file[word + i]);
    return int32_t(v);
}

// The career map over the game: its dark blue inside and the orange heading band.
bool IsMap(const Image& f) {
    return f.width == 640 && DarkBlue(At(f, 146, 300)) && DarkBlue(At(f, 486, 300)) && corvalo::test::Orange(At(f, 136, 100));
}

// The map's own-the-lot goals, bright yellow text at the panel's foot, one in each of the two
// goal rows (the band of each, so that a short goal counts as well as a long one), and its orange
// mark on the first challenge listed.
bool MapShowsGoalsAndMark(const Image& f) {
    if (!IsMap(f) || !corvalo::test::Orange(At(f, 140, 190))) return false;
    for (const uint32_t top : {349u, 375u}) {
        size_t lit = 0;
        for (uint32_t y = top; y < top + 12; ++y)
            for (uint32_t x = 150; x < 420; ++x) {
                const corvalo::test::Rgb c = At(f, x, y);
                lit += c.r > 200 && c.g > 160 && c.b < 140;
            }
        if (lit <= 30) return false;
    }
    return true;
}

const std::string kMap = "FrontEnd: in-game screen \"fe/career/G51_OwnTheLot\" opens";
const std::string kUnlocks = "FrontEnd: in-game screen \"fe/career/G23_Unlock\" opens";

// London's lot from a profile 10 m and one manual short of its two goals: the map lists them, a
// push and a manual meet both, the lot is owned (the career closes it as owned and shows its
// unlocks) and the map shows the goals again; the profile is saved with it owned.
TEST(CorvaloCareerOwnChallenges, TheLondonLotShownOnTheMapIsOwnedByRidingItsGoals) {
    const LondonRun r = RunLondon("lot", 1800, 1200, Ride("london_ownthelot.txt"),
                                  "profiles\nslot 0 name LOT fresh lot 10 0 50 lot 10 1 2\n");
    if (HasFailure()) return;
    const size_t map = r.log.find(kMap);
    ASSERT_NE(map, std::string::npos) << r.log;
    const size_t owned = r.log.find("challenge: level 10's \"london_ownthelot01\" is complete; the career closes it", map);
    ASSERT_NE(owned, std::string::npos) << "the lot was not owned after the map:\n" << r.log;
    const size_t manual = r.log.find("TrickDisplay: new trick \"Nosemanual\"", map);
    ASSERT_NE(manual, std::string::npos) << r.log;
    EXPECT_GT(owned, manual) << "owned by the third manual";
    const size_t unlocks = r.log.find(kUnlocks, owned);
    ASSERT_NE(unlocks, std::string::npos) << r.log;
    EXPECT_NE(r.log.find(kMap, unlocks), std::string::npos) << "the map again";
    EXPECT_EQ(r.log.find("cActivityManager: challenge"), std::string::npos) << "no main challenge ran";
    EXPECT_EQ(Count(r.log, "has no in-game screen"), 0u) << r.log;
    size_t maps = 0;
    for (const Image& f : r.shown) maps += MapShowsGoalsAndMark(f);
    EXPECT_GT(maps, 0u) << "no frame shows the map with its goals";
    ASSERT_FALSE(r.shown.empty());
    EXPECT_TRUE(MapShowsGoalsAndMark(r.shown.back()));
    EXPECT_EQ(SavedCompletion(fs::path(corvalo::test::DiscPath()) / "career-own-lot" / "nand", "london_ownthelot01"), 4)
        << "saved as owned";
}

// London's hall of meat from a profile one bail short of its ten: the bail off the kicker is the
// tenth, the career closes it as owned and shows its unlocks, and once they close the hall of
// meat's message names the goal met; the profile is saved with it owned.
TEST(CorvaloCareerOwnChallenges, TheLondonHallOfMeatIsMetByItsTenthBail) {
    const LondonRun r = RunLondon("meat", 2600, kNoFrames, Ride("london_hallofmeat.txt"), "profiles\nslot 0 name MEAT fresh meat 10 0 9\n");
    if (HasFailure()) return;
    const size_t bail = r.log.find("Camera: shot wipeout at step");
    ASSERT_NE(bail, std::string::npos) << r.log;
    const size_t met = r.log.find("challenge: level 10's \"london_hallofmeat01\" is complete; the career closes it", bail);
    ASSERT_NE(met, std::string::npos) << "not met by the bail:\n" << r.log;
    const size_t unlocks = r.log.find(kUnlocks, met);
    ASSERT_NE(unlocks, std::string::npos) << r.log;
    const size_t told = r.log.find("HUD: CentralHUD shows the hall-of-meat message \"Bail 10 times\" (1)", unlocks);
    EXPECT_NE(told, std::string::npos) << r.log;
    EXPECT_EQ(r.log.find("london_ownthelot01\" is complete"), std::string::npos) << "the lot is not owned by a bail";
    EXPECT_EQ(Count(r.log, "has no in-game screen"), 0u) << r.log;
    EXPECT_EQ(SavedCompletion(fs::path(corvalo::test::DiscPath()) / "career-own-meat" / "nand", "london_hallofmeat01"), 4)
        << "saved as owned";
}

// The wipeout screen over the paused game: its red heading band over the dark blue panel, and the
// first group's injury bar lit in its level's colour.
bool Red(const corvalo::test::Rgb& c) { return c.r > 150 && c.g < 70 && c.b < 70; }
bool IsWipeoutScreen(const Image& f) {
    return f.width == 640 && Red(At(f, 200, 112)) && Red(At(f, 440, 112)) && DarkBlue(At(f, 146, 300)) &&
           DarkBlue(At(f, 486, 300)) && !DarkBlue(At(f, 163, 193));
}

// The same tenth bail on a disc whose bail damage is ten times a bone's velocity change (the demo
// disc's hundredth of it stays under the damage floor in every bail we ride, so no bone of its
// breaks; the bail lying still on its board once down, the whole change gives no more than a
// sprain): the bail breaks bones, the wipeout screen opens over the paused game with the injuries,
// and A (the ride's first) closes it, which marks the hall of meat met: the career closes it then.
TEST(CorvaloCareerOwnChallenges, ABoneBrokenInTheHallOfMeatShowsTheWipeoutScreenWhoseCloseMeetsIt) {
    const fs::path dir = corvalo::test::DiscPath() / "career-own-skeleton";
    fs::remove_all(dir);
    fs::create_directories(dir / "frames");
    const fs::path disc = corvalo::test::DiscWithCareerChallengesOpen(dir, kOwnChallenges);
    ASSERT_FALSE(disc.empty());
    // The database again from a copy of its sources with the harder damage.
    const fs::path source = dir / "source";
    fs::create_directories(source / "db");
    fs::copy(fs::path(CORVALO_DISC_SOURCES) / "db", source / "db", fs::copy_options::recursive);
    std::string skater = corvalo::test::ReadHostFile(source / "db" / "skater.txt");
    const std::string from = "  DamagePerAcceleration = 0.01\n";
    const size_t at = skater.find(from);
    ASSERT_NE(at, std::string::npos) << "the demo disc's bail damage changed";
    skater.replace(at, from.size(), "  DamagePerAcceleration = 10.0\n");
    std::ofstream(source / "db" / "skater.txt", std::ios::binary | std::ios::trunc) << skater;
    std::string error;
    ASSERT_TRUE(corvalo::tools::mkdisc::MakeDatabase(source.string(), disc.string(), CORVALO_SCHEMA, error)) << error;
    corvalo::test::WriteProfilesIn(dir / "nand", "profiles\nslot 0 name MEAT fresh meat 10 0 9\n");
    if (HasFatalFailure()) return;
    std::ofstream(dir / "in.txt") << Ride("london_hallofmeat.txt");
    // Drawn from frame 1800 on, before the bail's screen opens.
    const std::string options = " --start-game --pictures-from 1800 --frames 2500";
    const std::string command = corvalo::test::CorvaloCommand(dir / "nand", disc.string()) + options + " --input " +
                                (dir / "in.txt").string() + " --log " + (dir / "log.txt").string() + " --dump-frames " +
                                (dir / "frames").string() + " >/dev/null 2>" + (dir / "err.txt").string();
    ASSERT_TRUE(corvalo::test::RunsClean(command, dir / "err.txt"));
    const std::string log = corvalo::test::ReadHostFile(dir / "log.txt");
    corvalo::test::ExpectPicturesWhole(options, log);
    std::vector<Image> shown;
    corvalo::test::ReadFrames(dir / "frames", shown);
    const size_t bail = log.find("Camera: shot wipeout at step");
    ASSERT_NE(bail, std::string::npos) << log;
    const size_t broke = log.find("; a bone broken", bail);
    ASSERT_NE(broke, std::string::npos) << log;
    const size_t screen = log.find("FrontEnd: in-game screen \"fe/common/G15_Skeleton\" opens", broke);
    ASSERT_NE(screen, std::string::npos) << log;
    EXPECT_NE(log.find("challenge: level 10's \"london_hallofmeat01\" is complete; the career closes it", screen),
              std::string::npos)
        << "not met once the screen closed:\n" << log;
    EXPECT_EQ(log.find("london_hallofmeat01\" is complete"), log.find("london_hallofmeat01\" is complete", screen))
        << "met before the screen closed";
    bool skeleton = false;
    for (const Image& f : shown) skeleton = skeleton || IsWipeoutScreen(f);
    EXPECT_TRUE(skeleton) << "no frame shows the wipeout screen";
    ASSERT_FALSE(shown.empty());
    EXPECT_FALSE(IsWipeoutScreen(shown.back())) << "the screen closed";
}

// The map's mark picks one of the level's challenges to start from where the player stands: down
// moves it to the second row (the sign-up film) and A starts that one as the main challenge; on
// back the map only closes and nothing starts.
TEST(CorvaloCareerOwnChallenges, TheMapStartsTheMarkedChallengeOnAAndBackOnlyCloses) {
    const std::string film = "cActivityManager: challenge 99EF0EC17C3D95C4 starts as the main one";
    struct Case {
        const char* name;
        const char* button;
        bool starts;
    };
    for (const Case& c : {Case{"map-start", "a", true}, Case{"map-back", "b", false}}) {
        SCOPED_TRACE(c.name);
        const LondonRun r = RunLondon(c.name, 1100, 900,  // the last frame alone is looked at
                                      "0ms 0 connect nunchuk\n" + Press(100, "a") + Press(600, "2") + Press(700, "down") +
                                          Press(800, c.button));
        if (HasFailure()) return;
        const size_t map = r.log.find(kMap);
        ASSERT_NE(map, std::string::npos) << r.log;
        EXPECT_EQ(r.log.find(film, map) != std::string::npos, c.starts) << r.log;
        EXPECT_EQ(r.log.find("cActivityManager: challenge") != std::string::npos, c.starts) << "no other challenge starts";
        ASSERT_FALSE(r.shown.empty());
        EXPECT_FALSE(IsMap(r.shown.back())) << "the map closed";
    }
}

}  // namespace

