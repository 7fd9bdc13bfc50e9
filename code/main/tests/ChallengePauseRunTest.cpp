// The sign-up film end to end on the demo disc. The game starts inside its spot, and D-pad up
// there starts it: twenty seconds on the clock to get air in front of the camera. Left alone its
// clock runs out and it is lost; an ollie wins it. While it runs, plus opens the challenge pause
// menu (RESUME, RETRY, LEAVE, QUIT) in the middle of the screen: RETRY starts the film over,
// LEAVE ends it without a result, QUIT ends it and leaves for the main menu. Once it has ended,
// by itself or left, plus opens the free-skate pause menu again. Frames are told apart by what
// they show, never by when they came.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "code/main/tests/RunSupport.h"
#include "tests/support/TestPlatform.h"
#include "tools/tpl/TplWriter.h"

namespace {

namespace fs = std::filesystem;
using corvalo::test::At;
using corvalo::test::Count;
using corvalo::test::DarkBlue;
using corvalo::test::Image;
using corvalo::test::Orange;
using corvalo::test::Rgb;

const std::string kChallengeMenu = "in-game screen \"fe/pausemenu/G50_ChallengePauseMenu\" opens";
const std::string kFreeSkateMenu = "in-game screen \"fe/pausemenu/G50A_FreeskatePauseMenu\" opens";
const std::string kFilmStarts = "cActivityManager: challenge 99EF0EC17C3D95C4 starts as the main one";
const std::string kFilmHUD = "FrontEnd: HUD group \"demo_film\" loaded";
const std::string kFailed = "HUD: CentralHUD shows the failed message";
const std::string kWon = "HUD: CentralHUD shows the killed message";

// From the boot screen to the game (the skater stands in the film's spot), then up: the film.
const std::string kBootAndSignUp = "0ms 0 connect nunchuk\n100f 0 press a\n+100ms 0 release a\n400f 0 press a\n+100ms 0 release a\n"
                                   "500f 0 press a\n+100ms 0 release a\n1000f 0 press up\n+100ms 0 release up\n";

using corvalo::test::Press;

// Pushing for a second, then the Remote's flick up: an ollie (as tools/disc/rides/push_ollie.txt).
std::string PushAndOllie(int frame) {
    return std::to_string(frame) + "f 0 press b\n+1000ms 0 release b\n" + std::to_string(frame + 150) +
           "f 0 acc 0 0 1\n+205ms 0 acc 0 0 1.67  0 0 2.30  0 0 2.88  0 0 3.38  0 0 3.40  0 0 3.40  0 0 3.40  0 0 3.40  0 0 3.40"
           "  0 0 3.40  0 0 3.38  0 0 2.88  0 0 2.30  0 0 1.67  0 0 1.00  0 0 0.33  0 0 -0.30  0 0 -0.88  0 0 -1.38"
           "  0 0 -1.77  0 0 -2.04  0 0 -2.18  0 0 -2.18  0 0 -2.04  0 0 -1.77  0 0 -1.38  0 0 -0.88  0 0 -0.30  0 0 0.33"
           "  0 0 1\n+1s 0 acc 0 0 1\n";
}

void RunFilm(const char* name, const std::string& script, int frames, std::string& log, std::vector<Image>* shown,
             int picturesFrom = 0) {
    const fs::path dir = corvalo::test::DiscPath() / (std::string("challenge-pause-") + name);
    fs::remove_all(dir);
    std::string options = "--frames " + std::to_string(frames);
    if (picturesFrom) options += " --pictures-from " + std::to_string(picturesFrom);
    corvalo::test::RunOnDemoDisc(dir, dir / "nand", options, script, log, shown);
}

// The challenge pause menu as shown: a dark blue panel with its white frame, the bar behind one
// of its four items; its first and last items are 180 pixels apart.
bool IsChallengeMenu(const Image& f) {
    return f.width == 640 && DarkBlue(At(f, 200, 250)) && DarkBlue(At(f, 440, 250)) && DarkBlue(At(f, 320, 400)) &&
           (Orange(At(f, 220, 148)) || Orange(At(f, 220, 208)) || Orange(At(f, 220, 268)) || Orange(At(f, 220, 328)));
}
bool White(const Rgb& c) { return c.r > 230 && c.g > 230 && c.b > 230; }

// The log from `from` on.
std::string After(const std::string& log, const std::string& line) {
    const size_t at = log.find(line);
    return at == std::string::npos ? std::string() : log.substr(at);
}

TEST(CorvaloChallengePause, TheFilmLeftAloneRunsOutAndThenPlusPausesFreeSkate) {
    std::string log;
    RunFilm("time-up", kBootAndSignUp + Press(2500, "plus"), 2700, log, nullptr);
    if (HasFatalFailure()) return;
    ASSERT_NE(log.find(kFilmStarts), std::string::npos) << log;
    const std::string film = After(log, kFilmStarts);
    EXPECT_NE(film.find("HUD: TimerHUD shows 20"), std::string::npos) << "its clock starts at twenty seconds";
    const size_t failed = film.find(kFailed);
    ASSERT_NE(failed, std::string::npos) << film;
    EXPECT_GT(failed, film.rfind("HUD: TimerHUD shows ")) << "told at time-up";
    EXPECT_EQ(film.find(kWon), std::string::npos);
    // Ended, the film no longer holds the pause menu back, and plus is free skate's again.
    EXPECT_NE(film.find(kFreeSkateMenu, failed), std::string::npos) << film;
    EXPECT_EQ(film.find(kChallengeMenu), std::string::npos);
}

TEST(CorvaloChallengePause, PlusPausesTheFilmAndRetryStartsItOverUntilAnOllieWinsIt) {
    std::string log;
    std::vector<Image> shown;
    RunFilm("retry-win", kBootAndSignUp + Press(1200, "plus") + Press(1350, "down") + Press(1450, "a") + PushAndOllie(1600) +
                         Press(2200, "a") + Press(2300, "plus"),
        2500, log, &shown, 900);  // drawn from 900 on, before plus pauses the film
    if (HasFatalFailure()) return;
    const std::string film = After(log, kFilmStarts);
    ASSERT_FALSE(film.empty()) << log;
    const size_t paused = film.find(kChallengeMenu);
    ASSERT_NE(paused, std::string::npos) << film;
    // RETRY: the film's HUD again, its clock back at twenty seconds.
    EXPECT_EQ(Count(film, kFilmHUD), 2u) << film;
    EXPECT_NE(film.find(kFilmHUD, paused), std::string::npos);
    EXPECT_NE(film.find("HUD: TimerHUD shows 20", paused), std::string::npos);
    EXPECT_EQ(Count(film, kFilmStarts), 1u) << "started over by its own states, not signed up again";
    // The ollie wins it; the career status follows, A closes it, and then plus is free skate's
    // pause menu.
    const size_t won = film.find(kWon, paused);
    ASSERT_NE(won, std::string::npos) << film;
    EXPECT_GT(won, film.find("TrickDisplay: new trick \"Ollie\""));
    EXPECT_EQ(film.find(kFailed), std::string::npos);
    const size_t status = film.find("in-game screen \"fe/career/G69_CareerStatus\" opens", won);
    EXPECT_NE(status, std::string::npos) << film;
    EXPECT_NE(film.find(kFreeSkateMenu, status == std::string::npos ? won : status), std::string::npos) << film;
    EXPECT_EQ(Count(film, kChallengeMenu), 1u);
    // The menu as shown: in the middle of the screen, RETRY chosen in the last frame of it.
    const Image* menu = nullptr;
    for (const Image& f : shown)
        if (IsChallengeMenu(f)) menu = &f;
    ASSERT_NE(menu, nullptr) << "no frame shows the challenge pause menu";
    EXPECT_TRUE(Orange(At(*menu, 220, 208))) << "RETRY chosen";
    // The panel's white frame, found from the middle out (the floor beside it may be white too).
    int left = 320, right = 320;
    while (left > 0 && !White(At(*menu, uint32_t(left), 250))) --left;
    while (right < 639 && !White(At(*menu, uint32_t(right), 250))) ++right;
    ASSERT_TRUE(left > 0 && right < 639) << "no panel frame";
    EXPECT_NEAR((left + right) / 2.0, 320.0, 2.0) << "frame columns " << left << "-" << right;
}

TEST(CorvaloChallengePause, LeaveEndsTheFilmWithoutAResultAndPlusPausesFreeSkate) {
    std::string log;
    RunFilm("leave", kBootAndSignUp + Press(1200, "plus") + Press(1350, "down") + Press(1400, "down") + Press(1500, "a") +
                     Press(1700, "plus"),
        1900, log, nullptr);
    if (HasFatalFailure()) return;
    const std::string film = After(log, kFilmStarts);
    ASSERT_FALSE(film.empty()) << log;
    const size_t paused = film.find(kChallengeMenu);
    ASSERT_NE(paused, std::string::npos) << film;
    EXPECT_EQ(Count(film, kFilmHUD), 1u) << "left, not started over";
    EXPECT_EQ(film.find(kFailed), std::string::npos) << "leaving is no loss";
    EXPECT_EQ(film.find(kWon), std::string::npos);
    EXPECT_NE(film.find(kFreeSkateMenu, paused), std::string::npos) << film;
    EXPECT_EQ(Count(film, "reading data/fe/wii_source/vyk/fe/main/F01_MainMenu.ovo"), 0u) << "still in the game";
}

// QUIT ends the film first (the game waits for it) and then leaves for the main menu.
TEST(CorvaloChallengePause, QuitEndsTheFilmAndLeavesForTheMainMenu) {
    std::string log;
    RunFilm("quit", kBootAndSignUp + Press(1200, "plus") + Press(1300, "down") + Press(1350, "down") + Press(1400, "down") +
                        Press(1500, "a"),
            1800, log, nullptr);
    if (HasFatalFailure()) return;
    const std::string film = After(log, kFilmStarts);
    ASSERT_FALSE(film.empty()) << log;
    const size_t paused = film.find(kChallengeMenu);
    ASSERT_NE(paused, std::string::npos) << film;
    EXPECT_NE(film.find("reading data/fe/wii_source/vyk/fe/main/F01_MainMenu.ovo", paused), std::string::npos) << film;
    EXPECT_EQ(film.find(kFailed), std::string::npos);
}

// Out of bounds: tools/disc/rides/out_of_bounds.txt signs up and rides out of the camera's frame.
// The out-of-bounds clock shows, the warning sound starts with the proximity 0 and rises towards
// 10,000 as the three seconds run out, never falling; then the film is lost and the warning ends.
TEST(CorvaloChallengePause, RiddenOutOfTheFrameTheWarningRisesUntilTheFilmIsLost) {
    const fs::path dir = corvalo::test::DiscPath() / "challenge-pause-out-of-bounds";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path trace = dir / "audio.trace";
    std::string log;
    corvalo::test::RunOnDemoDisc(dir, dir / "nand", "--frames 2200 --trace-audio " + trace.string(),
                                 corvalo::test::ReadHostFile(fs::path(CORVALO_RIDES) / "out_of_bounds.txt"), log, nullptr);
    if (HasFatalFailure()) return;
    const std::string film = After(log, kFilmStarts);
    ASSERT_FALSE(film.empty()) << log;
    const size_t shown = film.find("HUD: OutOfBoundTimerHUD screen state 1");
    ASSERT_NE(shown, std::string::npos) << film;
    EXPECT_NE(film.find(kFailed, shown), std::string::npos) << film;
    EXPECT_EQ(film.find(kWon), std::string::npos);

    const std::string words = corvalo::test::ReadHostFile(trace);
    const size_t started = words.find(" +Class_Out_of_Bounds");
    ASSERT_NE(started, std::string::npos);
    const size_t ended = words.find(" -Class_Out_of_Bounds", started);
    ASSERT_NE(ended, std::string::npos) << "the warning ends with the film";
    std::vector<int> proximity;
    for (size_t at = words.find(" oob="); at != std::string::npos && at < ended; at = words.find(" oob=", at + 1))
        if (words[at + 5] != '-') proximity.push_back(std::atoi(words.c_str() + at + 5));
    ASSERT_GE(proximity.size(), 10u);
    EXPECT_EQ(proximity.front(), 0);
    for (size_t i = 1; i < proximity.size(); ++i) EXPECT_GE(proximity[i], proximity[i - 1]) << i;
    EXPECT_GE(proximity.back(), 9800) << "close to 10,000 as the clock runs out";
    EXPECT_LE(proximity.back(), 10000);
    EXPECT_NE(words.find(" oob=-", started), std::string::npos) << "and its proximity with it";
}

}  // namespace
