// The career end to end on the demo disc: the controller-scheme screen over the game when the
// Nunchuk is pulled mid-ride, and a new career from the main menu (the career ride): the
// schoolyard's tutorial with its introduction screens, won by an ollie, then the career proper:
// the schoolyard's contest lost and won, its unlocks, the mentor's call, the Nunchuk pulled, the
// map's travel to the Matrix and its race; and the map's travel on its own.
// Frames are told apart by what they show, never by when they came.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "code/main/tests/RunSupport.h"
#include "code/main/tests/SavedProfiles.h"
#include "tests/support/AudioBands.h"
#include "tests/support/TestPlatform.h"
#include "tools/audio/SampleWriter.h"
#include "tools/progression/ProgressionTool.h"
#include "tools/tpl/TplWriter.h"

namespace {

namespace fs = std::filesystem;
using corvalo::tools::tpl::Image;

using corvalo::test::At;
using corvalo::test::DarkBlue;
using corvalo::test::Orange;

size_t Find(const std::string& log, const std::string& what, size_t from = 0) { return log.find(what, from); }

// The controller-scheme panel over the game: its inside dark blue, its heading's bar orange and the
// world around it.
bool SchemePanelShown(const Image& f) {
    return DarkBlue(At(f, 146, 300)) && DarkBlue(At(f, 486, 300)) && Orange(At(f, 136, 140)) && !DarkBlue(At(f, 60, 420));
}

// A new profile's first ride starts with the Nunchuk in: the game takes that scheme once its pads
// hold a sample (read before, they name no extension, and the screen would open at the start).
// Pulled well after the intro's call, the scheme screen opens over the game, and A rides on.
TEST(CorvaloCareer, APulledNunchukOpensTheSchemeScreenAndANewProfileStartsWithoutIt) {
    const fs::path dir = corvalo::test::DiscPath() / "career-scheme";
    std::string log;
    std::vector<Image> shown;
    // Drawn from frame 1800 on: the panel opens after the pull at 1900.
    corvalo::test::RunFresh(dir, "--start-game --pictures-from 1800",
                            "0ms 0 connect nunchuk\n1900f 0 extension none\n2300f 0 press a\n+100ms 0 release a\n", 2500,
                            log, shown);
    if (HasFatalFailure()) return;
    const size_t taken = Find(log, "FrontEnd: control scheme ");
    ASSERT_NE(taken, std::string::npos) << log;
    EXPECT_EQ(log.compare(taken, 26, "FrontEnd: control scheme 1"), 0) << "the Nunchuk's scheme, not the Remote's";
    const size_t rang = Find(log, "IncomingCallManager: call 0 (\"kelvo_1_1\") rings");
    ASSERT_NE(rang, std::string::npos) << "the scheme screen held the ride before the intro's call\n" << log;
    const std::string opens = "FrontEnd: in-game screen \"fe/main/G44_ControllerScheme\" opens, the game paused";
    const size_t opened = Find(log, opens);
    ASSERT_NE(opened, std::string::npos) << log;
    EXPECT_GT(opened, rang) << "opened before the Nunchuk was pulled";
    EXPECT_EQ(Find(log, opens, opened + 1), std::string::npos) << "opened twice";
    EXPECT_EQ(Find(log, "has no in-game screen"), std::string::npos) << log;
    ASSERT_FALSE(shown.empty());
    size_t panel = shown.size();
    for (size_t i = 0; i < shown.size() && panel == shown.size(); ++i)
        if (SchemePanelShown(shown[i])) panel = i;
    ASSERT_LT(panel, shown.size()) << "no frame shows the scheme panel";
    EXPECT_FALSE(SchemePanelShown(shown.back())) << "A did not close it";
}

constexpr const char* kScore = "HUD: CentralHUD shows the complete message \"Score ";
constexpr const char* kTime = "HUD: CentralHUD shows the complete message \"Time ";

// The career ride's milestones, in the order they must come; each line's start, as logged.
constexpr const char* kCareerSteps[] = {
    "Game: LoadModule(true) with GameInfo GM_CareerTutorial, level 16 \"DIST_Corvalo_Schoolyard\"",
    "cActivityManager: challenge ",  // the tutorial, as the main challenge
    "FrontEnd: in-game screen \"fe/career/G25_Generic101\" opens, the game paused",
    "Scene: schoolyard_tutorial_intro play at retrace",
    "NISManager: cutscene complete",
    "TrickDisplay: new trick \"Ollie\"",
    "HUD: CentralHUD shows the killed message",
    "FrontEnd: in-game screen \"fe/career/G25_Generic101\" opens, the game paused",
    "ChallengeFlow: the tutorials are over; the career starts on level 16",
    // Back at the spawn, inside the contest's sign-up: signed up, left standing and lost.
    "cLocationTeleportDebugMenu: teleport to \"freeskate_spawn_locator\"",
    "cActivityManager: challenge 519641D2BAF18C04 starts as the main one",
    "HUD: CentralHUD shows the failed message",
    // Signed up again and won by the ollie off the kicker.
    "cActivityManager: challenge 519641D2BAF18C04 starts as the main one",
    "TrickDisplay: new trick \"Ollie\"",
    kScore,
    "IncomingCallManager: call 2 (\"kelvo_1_2\") released",
    "FrontEnd: in-game screen \"fe/challenges/Scoreboard\" opens",
    "FrontEnd: in-game screen \"fe/career/G23_Unlock\" opens, the game paused",
    // The mentor's call on the phone, then the Nunchuk pulled.
    "IncomingCallManager: call 2 (\"kelvo_1_2\") rings",
    "FrontEnd: in-game screen \"fe/backpack/G11_Cellmo\" opens",
    "IncomingCallManager: call 2 (\"kelvo_1_2\") heard",
    "FrontEnd: in-game screen \"fe/main/G44_ControllerScheme\" opens, the game paused",
    // The map's travel to the Matrix, opened by the contest's win, and its race taken on the
    // poster and won; the career status, and the mentor's next call on the phone.
    "FrontEnd: in-game screen \"fe/career/G51_OwnTheLot\" opens, the game paused",
    "GameBackEnd: leaving for level 11 (DIST_Corvalo_Matrix), challenge key 0",
    "Sprites: level 11 places ",
    "FrontEnd: in-game screen \"fe/challenges/ChallengeSignUp\" opens",
    "cActivityManager: challenge 4751E1641370E551 starts as the main one",
    kTime,
    "IncomingCallManager: call 13 (\"kelvo_2_1\") released",
    "FrontEnd: in-game screen \"fe/career/G69_CareerStatus\" opens, the game paused",
    "IncomingCallManager: call 13 (\"kelvo_2_1\") rings",
    "FrontEnd: in-game screen \"fe/backpack/G11_Cellmo\" opens",
    "IncomingCallManager: call 13 (\"kelvo_2_1\") heard",
};

// The phone calls' lines in the run's audio (`wav`, its sound frames traced to `trace`), in the
// order they were played: the n-th line's tone `tones[n]` clear, 20 dB over each of the others
// and over each of `others`.
void ExpectCallLineTones(const fs::path& wav, const fs::path& trace, const std::vector<double>& tones,
                         std::initializer_list<double> others) {
    corvalo::tools::audio::SampleSource played;
    std::string reason;
    ASSERT_TRUE(corvalo::tools::audio::ReadWav(corvalo::test::ReadBytes(wav), &played, &reason)) << reason;
    const std::vector<float> mono = corvalo::test::MonoOfStereo(played.interleaved);
    std::vector<size_t> spoken;
    std::ifstream lines(trace);
    for (std::string line; std::getline(lines, line) && spoken.size() < tones.size();) {
        size_t sample = 0;
        if (line.find(" speech=9") != std::string::npos && std::sscanf(line.c_str(), "frame %*u sample %zu", &sample) == 1)
            spoken.push_back(sample);
    }
    ASSERT_EQ(spoken.size(), tones.size()) << "calls' lines played";
    const uint32_t rate = played.sampleRate;
    for (size_t call = 0; call < tones.size(); ++call) {
        SCOPED_TRACE("call line " + std::to_string(call));
        const size_t at = spoken[call] + rate * 3 / 100, n = rate / 5;
        const double line = corvalo::test::ToneLevel(mono, at, n, rate, tones[call]);
        EXPECT_GT(line, -20.0) << "the call's line at " << tones[call] << " Hz";
        std::vector<double> rest(others);
        for (size_t other = 0; other < tones.size(); ++other)
            if (tones[other] != tones[call]) rest.push_back(tones[other]);
        for (double other : rest)
            EXPECT_LE(corvalo::test::ToneLevel(mono, at, n, rate, other), line - 20.0) << other << " Hz in the line at " << tones[call] << " Hz";
    }
}

// The first phone call's line alone.
void ExpectCallLineTone(const fs::path& wav, const fs::path& trace, double hz, std::initializer_list<double> others) {
    ExpectCallLineTones(wav, trace, {hz}, others);
}

// The milestones' lines as found in order (each searched from the end of the one before); an empty
// entry where one is missing.
template <size_t N>
std::vector<std::string> StepSequence(const std::string& log, const char* const (&steps)[N]) {
    std::vector<std::string> found;
    size_t from = 0;
    for (const char* step : steps) {
        const size_t at = Find(log, step, from);
        if (at == std::string::npos) {
            found.emplace_back();
            continue;
        }
        const size_t end = log.find('\n', at);
        std::string line = log.substr(at, end - at);
        // The frame a step came at follows the menus' and the load's pace on the host: left out.
        for (const char* when : {" at retrace ", " at step "})
            if (const size_t cut = line.find(when); cut != std::string::npos) line.erase(cut);
        // So does the score, by where the ride's inputs meet the skater: the target reached is
        // what counts.
        if (line.compare(0, std::strlen(kScore), kScore) == 0) {
            EXPECT_GE(std::atoi(line.c_str() + std::strlen(kScore)), 100) << line;
            line.erase(std::strlen(kScore));
        }
        // And the race's time: inside its fifteen seconds is what counts.
        if (line.compare(0, std::strlen(kTime), kTime) == 0) {
            const double taken = std::atof(line.c_str() + std::strlen(kTime));
            EXPECT_GT(taken, 0.5) << line;
            EXPECT_LT(taken, 15.0) << line;
            line.erase(std::strlen(kTime));
        }
        found.push_back(line);
        from = end;
    }
    return found;
}

std::vector<std::string> CareerSequence(const std::string& log) { return StepSequence(log, kCareerSteps); }

// The ride's log follows the milestones in order, twice the same; the contest is lost once before
// it is won, the map travels once, and the mentor's call speaks its own line (call 2's tone,
// 1120 Hz, not the intro call's 494 Hz nor its neighbours').
TEST(CorvaloCareer, CareerFromTheMainMenuRidesTheTutorialTheSchoolyardChapterAndTheMatrixRaceTheSameTwice) {
    const std::string ride = corvalo::test::ReadHostFile(fs::path(CORVALO_RIDES) / "career.txt");
    ASSERT_FALSE(ride.empty());
    std::vector<std::string> runs[2];
    // The ride goes on to the end game; its first 8,530 frames end past the race's call, before
    // the places menu takes the skater back to the Matrix's spawn.
    for (int run = 0; run < 2; ++run) {
        const fs::path dir = corvalo::test::DiscPath() / ("career-ride-" + std::to_string(run));
        const fs::path wav = dir / "run.wav", trace = dir / "run.trace";
        std::string log;
        std::vector<Image> shown;
        // Only the first run's last frame is looked at: it alone draws, from frame 8400 on.
        fs::remove_all(dir);
        corvalo::test::RunOnDemoDisc(dir, dir / "nand",
                                     "--dump-audio " + wav.string() + " --trace-audio " + trace.string() + " --frames 8530" +
                                         (run == 0 ? " --pictures-from 8400" : ""),
                                     ride, log, run == 0 ? &shown : nullptr);
        if (HasFatalFailure()) return;
        runs[run] = CareerSequence(log);
        for (size_t i = 0; i < runs[run].size(); ++i) EXPECT_FALSE(runs[run][i].empty()) << "missing: " << kCareerSteps[i] << "\n" << log;
        EXPECT_EQ(Find(log, "has no in-game screen"), std::string::npos) << log;
        EXPECT_EQ(Find(log, "ChallengeFlow: the tutorials are over"), log.rfind("ChallengeFlow: the tutorials are over")) << "twice";
        const size_t career = Find(log, "ChallengeFlow: the tutorials are over");
        const size_t lost = Find(log, "HUD: CentralHUD shows the failed message", career);
        EXPECT_EQ(lost, log.rfind("HUD: CentralHUD shows the failed message")) << "the contest lost more than once";
        EXPECT_EQ(Find(log, "GameBackEnd: leaving for level "), log.rfind("GameBackEnd: leaving for level ")) << "travelled twice";
        if (run == 0) {
            ASSERT_FALSE(shown.empty());
            // The career goes on over the Matrix, nothing in front of it.
            EXPECT_FALSE(DarkBlue(At(shown.back(), 146, 300)) && DarkBlue(At(shown.back(), 486, 300)));
            ExpectCallLineTone(wav, trace, 1120.0, {494.0, 1110.0, 1140.0});
        }
    }
    EXPECT_EQ(runs[0], runs[1]) << "the two runs logged another sequence";
}

// A chapter-7 player from the save builder: chapters 1 to 5 and the ferro yard's pro challenge
// that leads chapter 7 won (career rows 7 to 14), 804 hero points and the pro's rank that win
// gives, the board sponsor picked and the sponsor's last call received, not yet heard. The level intro's call brings the phone icon;
// on the phone the sponsor's call is the second row. Heard and closed, its comment is the final
// one: the end game fades, plays its movie and loads the photo challenge before the final on
// level 11. The call is heard in its own line.
TEST(CorvaloCareer, AChapterSevenProfileHearsTheLastCallAndTheEndGameLoadsLevelEleven) {
    const fs::path dir = corvalo::test::DiscPath() / "career-chapter-seven";
    fs::remove_all(dir);
    corvalo::test::WriteProfilesIn(dir / "nand",
                                   "profiles\nslot 0 name \"SEVEN\" fresh hero 804 rank 2 sponsor board alder call 86 2 "
                                   "status 7 2 status 8 2 status 9 2 status 10 2 status 11 2 status 12 2 status 13 2 status 14 2\n");
    if (HasFatalFailure()) return;
    std::string log;
    const fs::path wav = dir / "run.wav", trace = dir / "run.trace";
    corvalo::test::RunOnDemoDisc(dir, dir / "nand",
                                 "--start-game --frames 4000 --dump-audio " + wav.string() + " --trace-audio " + trace.string(),
                                 "0ms 0 connect nunchuk\n1800f 0 press a\n+100ms 0 release a\n2200f 0 press 1\n+100ms 0 release 1\n"
                                 "2300f 0 press down\n+100ms 0 release down\n2400f 0 press a\n+100ms 0 release a\n"
                                 "2550f 0 press a\n+100ms 0 release a\n",
                                 log, nullptr);
    if (HasFatalFailure()) return;
    size_t from = 0;
    for (const char* step : {"FrontEnd: in-game screen \"fe/backpack/G11_Cellmo\" opens",
                             "IncomingCallManager: call 86 (\"kelvo_7_3_alder\") heard, status 1", "Speech: event 14 (64, 512,",
                             "Endgame: state 0 to 1", "Endgame: movie ", "Endgame: loading level 11 for \"matrix_spotphoto02\"",
                             "Sprites: level 11 places "}) {
        const size_t at = Find(log, step, from);
        ASSERT_NE(at, std::string::npos) << "missing, or out of order: " << step << "\n" << log;
        from = at;
    }
    // The sponsor's call speaks its own line: call 86's tone (1960 Hz), not the intro call's 494 Hz
    // nor the line of call 74, whose selectors it once shared (1840 Hz).
    ExpectCallLineTone(wav, trace, 1960.0, {494.0, 1840.0, 2030.0});
}

// The same player with four calls heard before the sponsor's last one, which counts down from the
// level's start: it is answered automatically and the phone opens by itself on its first row. The
// last call is the fifth, below the four rows the phone shows at once: four downs scroll to it, A
// plays it and A closes the phone, and its comment starts the end game. (A phone that kept to
// its first four rows left the fourth call chosen, and played that.)
TEST(CorvaloCareer, TheAutoAnsweredLastCallIsReachedOnThePhoneBelowItsFourthRow) {
    const fs::path dir = corvalo::test::DiscPath() / "career-phone-fifth-row";
    fs::remove_all(dir);
    corvalo::test::WriteProfilesIn(dir / "nand",
                                   "profiles\nslot 0 name \"FIVE\" fresh hero 804 rank 2 sponsor board alder call 0 1 call 2 1 "
                                   "call 13 1 call 15 1 call 86 -5 status 7 2 status 8 2 status 9 2 status 10 2 status 11 2 status 12 2 "
                                   "status 13 2 status 14 2\n");
    if (HasFatalFailure()) return;
    // A closes the unlock screen of the sponsor's deck; the phone opens five seconds of play later.
    std::string script = "0ms 0 connect nunchuk\n1600f 0 press a\n+100ms 0 release a\n";
    for (int frame = 2000; frame <= 2090; frame += 30) script += std::to_string(frame) + "f 0 press down\n+100ms 0 release down\n";
    script += "2150f 0 press a\n+100ms 0 release a\n2300f 0 press a\n+100ms 0 release a\n";
    std::string log;
    corvalo::test::RunOnDemoDisc(dir, dir / "nand", "--start-game --frames 2450", script, log, nullptr);
    if (HasFatalFailure()) return;
    size_t from = 0;
    for (const char* step : {"IncomingCallManager: call 86 (\"kelvo_7_3_alder\") answered automatically",
                             "FrontEnd: in-game screen \"fe/backpack/G11_Cellmo\" opens",
                             "IncomingCallManager: call 86 (\"kelvo_7_3_alder\") heard, status 1", "Endgame: state 0 to 1"}) {
        const size_t at = Find(log, step, from);
        ASSERT_NE(at, std::string::npos) << "missing, or out of order: " << step << "\n" << log;
        from = at;
    }
    EXPECT_EQ(Find(log, "\") heard"), Find(log, "call 86 (\"kelvo_7_3_alder\") heard") + std::strlen("call 86 (\"kelvo_7_3_alder"))
        << "another call was played first\n" << log;
}

// The career map over the game: its dark blue inside and the orange heading band, the band's top
// higher and its foot above the blue at 135 (the unlock screen, alike otherwise, has its band
// lower).
bool MapShown(const Image& f) {
    return DarkBlue(At(f, 146, 300)) && DarkBlue(At(f, 486, 300)) && Orange(At(f, 136, 100)) && Orange(At(f, 136, 90)) &&
           DarkBlue(At(f, 146, 135));
}

// The map of the level being ridden (button two at 700), then left or right from 800 (a press
// every 50 frames, one level each) and select 100 frames after the last. Once the career has
// opened the Matrix (chapter 2, after the schoolyard's contest), either way round leads from the
// schoolyard to it and select travels there: the schoolyard is left for level 11, which loads
// with no challenge to start (free skate at its spawn, where the race's sign-up is). Once the
// Matrix's two steps are won, the step reached opens London too: five to the left (past the
// playground, Paris, the mega park and the Matrix, the ferro yard not yet open) is London, and
// select travels there. Before all that the schoolyard is the only level the map shows: the side
// inputs stay on it, and select, with nothing listed there to start, only closes the map.
TEST(CorvaloCareer, TheMapTravelsToAnotherLevelOnlyOnceTheCareerHasOpenedIt) {
    struct Case {
        const char* name;
        const char* profile;
        const char* side;
        int presses;
        const char* leaving;  // the travel logged, or null for none
        int frames;
    };
    const char* const kToMatrix = "GameBackEnd: leaving for level 11 (DIST_Corvalo_Matrix), challenge key 0\n";
    const Case cases[] = {
        {"chapter-two-right", "status 7 2 hero 104", "right", 1, kToMatrix, 1600},
        {"chapter-two-left", "status 7 2 hero 104", "left", 1, kToMatrix, 1600},
        {"chapter-three-left", "status 7 2 status 8 2 status 9 2 hero 304", "left", 5,
         "GameBackEnd: leaving for level 10 (DIST_corvalo_London), challenge key 0\n", 1900},
        {"chapter-one-right", "hero 4", "right", 1, nullptr, 1600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = corvalo::test::DiscPath() / (std::string("career-map-") + c.name);
        fs::remove_all(dir);
        corvalo::test::WriteProfilesIn(dir / "nand", std::string("profiles\nslot 0 name \"MAP\" fresh ") + c.profile + "\n");
        if (HasFatalFailure()) return;
        const std::string side(c.side);
        std::string script = "0ms 0 connect nunchuk\n100f 0 press a\n+100ms 0 release a\n700f 0 press 2\n+100ms 0 release 2\n";
        for (int i = 0; i < c.presses; ++i)
            script += std::to_string(800 + 50 * i) + "f 0 press " + side + "\n+100ms 0 release " + side + "\n";
        script += std::to_string(800 + 50 * (c.presses - 1) + 100) + "f 0 press a\n+100ms 0 release a\n";
        std::string log;
        std::vector<Image> shown;
        // Drawn from frame 600 on, before button two opens the map.
        corvalo::test::RunOnDemoDisc(dir, dir / "nand", "--start-game --level 16 --pictures-from 600 --frames " + std::to_string(c.frames),
                                     script, log, &shown);
        if (HasFatalFailure()) return;
        const size_t map = Find(log, "FrontEnd: in-game screen \"fe/career/G51_OwnTheLot\" opens");
        ASSERT_NE(map, std::string::npos) << log;
        bool mapShown = false;
        for (const Image& f : shown) mapShown = mapShown || MapShown(f);
        EXPECT_TRUE(mapShown) << "no frame shows the map";
        ASSERT_FALSE(shown.empty());
        EXPECT_FALSE(MapShown(shown.back())) << "the map stayed open";
        const size_t left = Find(log, "GameBackEnd: leaving for level ", map);
        EXPECT_EQ(Find(log, "has no in-game screen"), std::string::npos) << log;
        if (!c.leaving) {
            EXPECT_EQ(left, std::string::npos) << log;
            EXPECT_EQ(Find(log, "Sprites: level 11 places "), std::string::npos) << "the Matrix loaded";
            EXPECT_EQ(Find(log, "cActivityManager: challenge "), std::string::npos) << "select started a challenge";
            continue;
        }
        ASSERT_NE(left, std::string::npos) << log;
        const std::string leaving = c.leaving;
        EXPECT_EQ(log.compare(left, leaving.size(), leaving), 0) << log.substr(left, 100);
        const std::string level = leaving.substr(std::strlen("GameBackEnd: leaving for level "), 2);
        const size_t arrived = Find(log, "Sprites: level " + level + " places ", left);
        ASSERT_NE(arrived, std::string::npos) << log;
        EXPECT_NE(Find(log, "HUD: SignUpHUD screen state 1", arrived), std::string::npos) << "a sign-up at the spawn";
        EXPECT_EQ(Find(log, "cActivityManager: challenge ", left), std::string::npos) << "a challenge started on arrival";
    }
}

// The Remote's flick that ollies (as push_ollie.txt), for a line at frame `frame`.
std::string Flick(int frame) {
    return std::to_string(frame) +
           "f 0 acc 0 0 1.67  0 0 2.30  0 0 2.88  0 0 3.38  0 0 3.40  0 0 3.40  0 0 3.40  0 0 3.40  0 0 3.40  0 0 3.40  "
           "0 0 3.38  0 0 2.88  0 0 2.30  0 0 1.67  0 0 1.00  0 0 0.33  0 0 -0.30  0 0 -0.88  0 0 -1.38  0 0 -1.77  "
           "0 0 -2.04  0 0 -2.18  0 0 -2.18  0 0 -2.04  0 0 -1.77  0 0 -1.38  0 0 -0.88  0 0 -0.30  0 0 0.33  0 0 1\n";
}

// The credits' roll: its dark blue backdrop on both sides, not the world's sky nor a fade's black.
bool CreditsShown(const Image& f) {
    const auto backdrop = [](const corvalo::test::Rgb& c) { return c.r < 20 && c.g < 30 && c.b > 15 && c.b < 50; };
    return backdrop(At(f, 60, 100)) && backdrop(At(f, 580, 100));
}

// The front end's main menu: its orange bar on the first item, its own blue around the panel.
bool FrontEndMenuShown(const Image& f) { return Orange(At(f, 200, 190)) && DarkBlue(At(f, 60, 420)) && DarkBlue(At(f, 60, 60)); }

// The same player past the photo challenge before the final one (won, career row 15): the end
// game's own place is not saved, so the last call starts it again; the won photo is not asked for,
// the second movie plays and the final film loads on level 14 and starts at once. Ollies from
// before it starts win it wherever the level's load ends; the credits roll, and A leaves them for
// the front end's main menu.
TEST(CorvaloCareer, PastThePhotoChallengeTheEndGameLoadsTheFinalFilmWhoseWinRollsTheCreditsThenTheMainMenu) {
    const fs::path dir = corvalo::test::DiscPath() / "career-end-game";
    fs::remove_all(dir);
    corvalo::test::WriteProfilesIn(dir / "nand",
                                   "profiles\nslot 0 name \"EIGHT\" fresh hero 904 rank 2 sponsor board alder call 86 2 "
                                   "status 7 2 status 8 2 status 9 2 status 10 2 status 11 2 status 12 2 status 13 2 status 14 2 "
                                   "status 15 2\n");
    if (HasFatalFailure()) return;
    std::string script = "0ms 0 connect nunchuk\n1800f 0 press a\n+100ms 0 release a\n2200f 0 press 1\n+100ms 0 release 1\n"
                         "2300f 0 press down\n+100ms 0 release down\n2400f 0 press a\n+100ms 0 release a\n"
                         "2550f 0 press a\n+100ms 0 release a\n";
    for (int frame = 3900; frame <= 6100; frame += 240) script += Flick(frame);
    script += "6400f 0 press a\n+100ms 0 release a\n";
    std::string log;
    std::vector<Image> shown;
    // Drawn from frame 5700 on: the credits and the main menu come later.
    corvalo::test::RunOnDemoDisc(dir, dir / "nand", "--start-game --pictures-from 5700 --frames 7400", script, log, &shown);
    if (HasFatalFailure()) return;
    size_t from = 0;
    for (const char* step : {"IncomingCallManager: call 86 (\"kelvo_7_3_alder\") heard", "Endgame: state 0 to 1",
                             "Endgame: movie Vyk_Credits", "Endgame: \"matrix_spotphoto02\" is won already",
                             "Endgame: movie Vyk_Ending", "Endgame: loading level 14 for \"ferro_spotfilm01\"",
                             "Sprites: level 14 places ", "cActivityManager: challenge F6AD855E4C6BFD57 starts as the main one",
                             "TrickDisplay: new trick \"Ollie\"", "HUD: CentralHUD shows the killed message", "Endgame: state 8 to 9",
                             "Endgame: state 9 to 10", "FrontEnd: in-game screen \"fe/main/G10_Credits\" opens",
                             "Endgame: state 10 to 0", "OvoIntegration: loading the root movie \"main\"",
                             "reading data/fe/wii_source/vyk/fe/main/F01_MainMenu.ovo"}) {
        const size_t at = Find(log, step, from);
        ASSERT_NE(at, std::string::npos) << "missing, or out of order: " << step << "\n" << log;
        from = at;
    }
    EXPECT_EQ(Find(log, "Endgame: loading level 11"), std::string::npos) << "the won photo was asked for again";
    EXPECT_EQ(Find(log, "has no in-game screen"), std::string::npos) << log;
    ASSERT_FALSE(shown.empty());
    size_t credits = shown.size();
    for (size_t i = 0; i < shown.size() && credits == shown.size(); ++i)
        if (CreditsShown(shown[i])) credits = i;
    ASSERT_LT(credits, shown.size()) << "no frame shows the credits";
    EXPECT_TRUE(FrontEndMenuShown(shown.back())) << "the run does not end on the front end's main menu";
    EXPECT_FALSE(FrontEndMenuShown(shown[credits])) << "the credits came before the main menu";
}

// The career on from the Matrix race (career_london.txt, from a profile the save builder writes
// as the race's win leaves it): the Matrix's line photo won, its career status and the mentor's
// call; the map's travel to London, which the photo's step opened; the pro's call there; London's
// street contest won where the places menu puts the skater, its scoreboard and career status;
// then the movable-object mode, open since the step past 23, at the corner where objects may be
// moved: its tutorial screen, the mode opened and closed. Nothing is lost and every screen the
// career asks for exists.
TEST(CorvaloCareer, FromTheMatrixRaceTheLinePhotoOpensLondonWhoseStreetContestIsWonThenTheMovableObjectModeOpens) {
    const fs::path dir = corvalo::test::DiscPath() / "career-london";
    fs::remove_all(dir);
    corvalo::test::WriteProfilesIn(dir / "nand", "profiles\nslot 0 name \"LONDON\" fresh hero 204 unlock 10 demo_bench call 2 1 call 13 1 "
                                                 "status 7 2 status 8 2\n");
    if (HasFatalFailure()) return;
    const std::string ride = corvalo::test::ReadHostFile(fs::path(CORVALO_RIDES) / "career_london.txt");
    ASSERT_FALSE(ride.empty());
    std::string log;
    std::vector<Image> shown;
    // Drawn from frame 3500 on, before the map opens.
    corvalo::test::RunOnDemoDisc(dir, dir / "nand", "--start-game --level 11 --pictures-from 3500 --frames 7800", ride, log, &shown);
    if (HasFatalFailure()) return;
    size_t from = 0;
    for (const char* step : {"matrix_linephoto01: photo 1 kept", kScore, "IncomingCallManager: call 15 (\"kelvo_2_2\") released",
                             "FrontEnd: in-game screen \"fe/career/G69_CareerStatus\" opens",
                             "IncomingCallManager: call 15 (\"kelvo_2_2\") heard",
                             "FrontEnd: in-game screen \"fe/career/G51_OwnTheLot\" opens",
                             "GameBackEnd: leaving for level 10 (DIST_corvalo_London), challenge key 0",
                             "IncomingCallManager: call 0 (\"kelvo_1_1\") heard",
                             "cLocationTeleportDebugMenu: teleport to \"london_contest_start\"",
                             "FrontEnd: HUD group \"london_contest01\" loaded", kScore,
                             "FrontEnd: in-game screen \"fe/challenges/Scoreboard\" opens",
                             "FrontEnd: in-game screen \"fe/career/G69_CareerStatus\" opens", "profiles: slot 0 saved",
                             "cLocationTeleportDebugMenu: teleport to \"demo_bench_corner\"", "HUD: MOIconHUD screen state 1",
                             "FrontEnd: in-game screen \"fe/career/G25_Generic101\" opens", "MovableObjects: the mode opens",
                             "Camera: the view follows the movable-object camera", "MovableObjects: the mode closes",
                             "Camera: the view follows the game camera"}) {
        const size_t at = Find(log, step, from);
        ASSERT_NE(at, std::string::npos) << "missing, or out of order: " << step << "\n" << log;
        if (std::strcmp(step, kScore) == 0) {
            EXPECT_GE(std::atoi(log.c_str() + at + std::strlen(kScore)), 100) << "the target reached";
        }
        from = at;
    }
    EXPECT_EQ(Find(log, "HUD: CentralHUD shows the failed message"), std::string::npos) << log;
    EXPECT_EQ(Find(log, "has no in-game screen"), std::string::npos) << log;
    EXPECT_EQ(Find(log, "GameBackEnd: leaving for level "), log.rfind("GameBackEnd: leaving for level ")) << "travelled twice";
    bool mapShown = false;
    for (const Image& f : shown) mapShown = mapShown || MapShown(f);
    EXPECT_TRUE(mapShown) << "no frame shows the map";
}

// White text in the unlock screen's row whose top is at `top` (its names' rows stand 40 pixels
// apart from 160 down, left-aligned from 150 on the panel's dark blue, inside its white frame).
size_t UnlockRowText(const Image& f, uint32_t top) {
    size_t white = 0;
    for (uint32_t y = top; y < top + 28; ++y)
        for (uint32_t x = 140; x < 430; ++x) {
            const corvalo::test::Rgb c = At(f, x, y);
            white += c.r > 200 && c.g > 200 && c.b > 200;
        }
    return white;
}

// Alder's reward package on the unlock screen, from a disc copy whose points table grants it at 100
// hero points (for the demo's own package), so that a player past them sees it when the level
// starts. The package unlocks both halves of Alder's deck, the display deck and the in-play one the
// board wears; the player got one deck, and the screen names it once: its first row, and no second.
TEST(CorvaloCareer, AldersPackageOnTheUnlockScreenNamesItsDeckOnce) {
    const fs::path dir = corvalo::test::DiscPath() / "career-alder-unlocks";
    fs::remove_all(dir);
    const fs::path disc = dir / "disc";
    fs::create_directories(dir);
    fs::copy(CORVALO_DEMO_DISC, disc, fs::copy_options::recursive);
    std::string table = corvalo::test::ReadHostFile(fs::path(CORVALO_DISC_SOURCES) / "progression" / "wii_unlocks.txt");
    const std::string demo = "package = \"reward_demo\"";
    const size_t at = table.find(demo);
    ASSERT_NE(at, std::string::npos) << "the points table no longer grants the demo's package";
    table.replace(at, demo.size(), "package = \"reward_board_alder\"");
    std::vector<uint8_t> bytes;
    std::vector<std::string> warnings;
    std::string error;
    ASSERT_TRUE(corvalo::tools::progression::Build(table, bytes, warnings, error)) << error;
    std::ofstream(disc / "data" / "progression" / "wii_unlocks.sp", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    corvalo::test::WriteProfilesIn(dir / "nand", "profiles\nslot 0 name \"ALDER\" fresh hero 404 call 0 1 status 7 2 status 8 2\n");
    if (HasFatalFailure()) return;
    std::ofstream(dir / "in.txt") << "0ms 0 connect nunchuk\n100f 0 press a\n+100ms 0 release a\n";
    fs::create_directories(dir / "frames");
    const std::string command = corvalo::test::CorvaloCommand(dir / "nand", disc.string()) + " --start-game --frames 480 --input " +
                                (dir / "in.txt").string() + " --log " + (dir / "log.txt").string() + " --dump-frames " +
                                (dir / "frames").string() + " >/dev/null 2>" + (dir / "err.txt").string();
    ASSERT_TRUE(corvalo::test::RunsClean(command, dir / "err.txt"));
    const std::string log = corvalo::test::ReadHostFile(dir / "log.txt");
    ASSERT_NE(Find(log, "FrontEnd: in-game screen \"fe/career/G23_Unlock\" opens"), std::string::npos) << log;
    std::vector<Image> shown;
    corvalo::test::ReadFrames(dir / "frames", shown);
    if (HasFatalFailure()) return;
    ASSERT_FALSE(shown.empty());
    const Image& f = shown.back();
    ASSERT_TRUE(DarkBlue(At(f, 146, 300)) && DarkBlue(At(f, 486, 300))) << "the unlock screen is not shown at the end";
    EXPECT_GT(UnlockRowText(f, 164), 40u) << "the deck is not named";
    EXPECT_EQ(UnlockRowText(f, 204), 0u) << "a second row";
}

// The whole career ride, on from the Matrix race's call: the Nunchuk plugged in again, the Matrix's
// line photo and street contest, the pause menu's quit to the main menu, the sponsors screen of the
// editor where the board sponsor is picked, free skate back into the career on London (the
// sponsor's deck unlocked there), the pro's call, London's street contest, the movable-object mode,
// own-the-spot, London's lot (its three manuals ridden before and after the call and after the
// contest, its metres met on the way to the film's sign-up), the line film and the hall of meat's
// ten bails; the map to the ferro yard, whose pro challenge (with its song) opens chapter 7 and
// releases the sponsor's last call, which is answered automatically (the phone opens by itself)
// and heard on the phone's fifth row; that call's comment starts the end game: both movies, the
// photo on level 11 and the film on level 14, the credits and the main menu. Every call's line
// speaks its own tone in the run's audio.
constexpr const char* kWholeCareerSteps[] = {
    "FrontEnd: in-game screen \"fe/main/G44_ControllerScheme\" opens, the game paused",
    "cLocationTeleportDebugMenu: teleport to \"freeskate_spawn_locator\"",
    "matrix_linephoto01: photo 1 kept",
    kScore,
    "IncomingCallManager: call 15 (\"kelvo_2_2\") released",
    "FrontEnd: in-game screen \"fe/career/G69_CareerStatus\" opens, the game paused",
    "IncomingCallManager: call 15 (\"kelvo_2_2\") heard",
    "cLocationTeleportDebugMenu: teleport to \"matrix_contest_start\"",
    "cActivityManager: challenge C2C530F65A69D822 starts as the main one",
    kScore,
    "FrontEnd: in-game screen \"fe/challenges/Scoreboard\" opens",
    "FrontEnd: in-game screen \"fe/pausemenu/G50A_FreeskatePauseMenu\" opens, the game paused",
    "reading data/fe/wii_source/vyk/fe/main/F01_MainMenu.ovo",
    "reading data/fe/wii_source/vyk/fe/createaskater/F02_CreateASkater.ovo",
    "profiles: sponsor type 0 picked, brand 0; the next game's career is told",
    "Game: LoadModule(true) with GameInfo GM_Career, level 10 \"DIST_corvalo_London\"",
    "FrontEnd: in-game screen \"fe/career/G23_Unlock\" opens, the game paused",
    "IncomingCallManager: call 0 (\"kelvo_1_1\") heard",
    "cLocationTeleportDebugMenu: teleport to \"london_contest_start\"",
    "FrontEnd: HUD group \"london_contest01\" loaded",
    kScore,
    "HUD: CentralHUD shows the milestone message \"Ride 3 manuals\"",
    "cLocationTeleportDebugMenu: teleport to \"demo_bench_corner\"",
    "FrontEnd: in-game screen \"fe/career/G25_Generic101\" opens, the game paused",
    "MovableObjects: the mode opens",
    "MovableObjects: the mode closes",
    "cLocationTeleportDebugMenu: teleport to \"freeskate_spawn_locator\"",
    "FrontEnd: HUD group \"london_ownthespot01\" loaded",
    kScore,
    "cLocationTeleportDebugMenu: teleport to \"freeskate_spawn_locator\"",
    "HUD: CentralHUD shows the milestone message \"Ride 60 metres\"",
    "challenge: level 10's \"london_ownthelot01\" is complete; the career closes it",
    "FrontEnd: HUD group \"london_linefilm01\" loaded",
    "HUD: CentralHUD shows the killed message",
    "challenge: level 10's \"london_hallofmeat01\" is complete; the career closes it",
    "HUD: CentralHUD shows the hall-of-meat message \"Bail 10 times\" (1)",
    "FrontEnd: in-game screen \"fe/career/G51_OwnTheLot\" opens, the game paused",
    "GameBackEnd: leaving for level 14 (DIST_Corvalo_Ferro), challenge key 0",
    "FrontEnd: HUD group \"ferro_pro01\" loaded",
    "MusicSystem: song ",
    "IncomingCallManager: call 86 (\"kelvo_7_3_alder\") answered automatically",
    "FrontEnd: in-game screen \"fe/backpack/G11_Cellmo\" opens, the game paused",
    "IncomingCallManager: call 86 (\"kelvo_7_3_alder\") heard",
    "Endgame: state 0 to 1",
    "Endgame: movie Vyk_Credits",
    "Endgame: loading level 11 for \"matrix_spotphoto02\"",
    "matrix_spotphoto02: photo 1 kept",
    "Endgame: movie Vyk_Ending",
    "Endgame: loading level 14 for \"ferro_spotfilm01\"",
    "cActivityManager: challenge F6AD855E4C6BFD57 starts as the main one",
    "HUD: CentralHUD shows the killed message",
    "FrontEnd: in-game screen \"fe/main/G10_Credits\" opens",
    "Endgame: state 10 to 0",
    "reading data/fe/wii_source/vyk/fe/main/F01_MainMenu.ovo",
};

constexpr int kWholeCareerFrames = 29900;

TEST(CorvaloCareer, TheCareerRideGoesFromTheBootThroughEveryStepToTheCreditsAndTheMainMenuTheSameTwice) {
    const std::string ride = corvalo::test::ReadHostFile(fs::path(CORVALO_RIDES) / "career.txt");
    ASSERT_FALSE(ride.empty());
    // The two runs are alike and independent (each its own folder and flash): side by side.
    // Frames are not kept (some 22,000 a run): the log tells the steps, the end-game test above
    // looks at the credits and the main menu.
    std::string logs[2];
    std::thread runners[2];
    for (int run = 0; run < 2; ++run)
        runners[run] = std::thread([&, run] {
            const fs::path dir = corvalo::test::DiscPath() / ("career-whole-" + std::to_string(run));
            fs::remove_all(dir);
            corvalo::test::RunOnDemoDisc(dir, dir / "nand",
                                         "--frames " + std::to_string(kWholeCareerFrames) + " --dump-audio " + (dir / "run.wav").string() +
                                             " --trace-audio " + (dir / "run.trace").string(),
                                         ride, logs[run], nullptr);
        });
    for (std::thread& runner : runners) runner.join();
    if (HasFatalFailure()) return;
    std::vector<std::string> runs[2];
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string& log = logs[run];
        const size_t past = Find(log, "IncomingCallManager: call 13 (\"kelvo_2_1\") heard");
        ASSERT_NE(past, std::string::npos) << log;
        runs[run] = CareerSequence(log);
        const std::vector<std::string> rest = StepSequence(log.substr(past), kWholeCareerSteps);
        runs[run].insert(runs[run].end(), rest.begin(), rest.end());
        for (size_t i = 0; i < rest.size(); ++i) EXPECT_FALSE(rest[i].empty()) << "missing: " << kWholeCareerSteps[i] << "\n" << log;
        EXPECT_EQ(Find(log, "has no in-game screen"), std::string::npos) << log;
        EXPECT_EQ(Find(log, "Endgame: state 0 to 1"), log.rfind("Endgame: state 0 to 1")) << "the end game started twice";
        EXPECT_EQ(Find(log, "HUD: CentralHUD shows the failed message", past), std::string::npos) << "a step lost past the schoolyard";
        const size_t over = log.rfind("Endgame: state 10 to 0");
        if (over != std::string::npos) {
            EXPECT_EQ(Find(log, "Game: LoadModule", over), std::string::npos) << "a game started from the main menu after the credits";
        }
    }
    EXPECT_EQ(runs[0], runs[1]) << "the two runs logged another sequence";
    // The calls as heard: 2 and 13 in the schoolyard and on the Matrix, 15 after the line photo, 0
    // in London, 86 on the ferro yard (call 0 at 494 Hz, call n at 1100 + 10 n Hz).
    const fs::path first = corvalo::test::DiscPath() / "career-whole-0";
    ExpectCallLineTones(first / "run.wav", first / "run.trace", {1120.0, 1230.0, 1250.0, 494.0, 1960.0}, {1840.0});
}

}  // namespace
