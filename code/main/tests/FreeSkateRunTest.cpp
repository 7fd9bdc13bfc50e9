// The menus end to end on the demo disc: the boot screen's A, the main menu's FREE SKATE starts
// the same free skate as --start-game (one loading module that loads the game, the same game
// record), plus opens the free-skate pause menu over the game with the control scheme's caption,
// and QUIT leaves for the front end's main menu; RESUME closes the menu and the game goes on.
// Frames are told apart by what they show, never by when they came.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "code/main/tests/RunSupport.h"
#include "tests/support/Golden.h"
#include "tests/support/TestPlatform.h"
#include "tools/tpl/TplWriter.h"

namespace {

namespace fs = std::filesystem;
using corvalo::tools::tpl::Image;

using corvalo::test::At;
using corvalo::test::Count;
using corvalo::test::DarkBlue;
using corvalo::test::Orange;
using corvalo::test::Rgb;

// The pause menu's panel out of a frame: the world around it moves on its own (its flocks fly
// while the game is paused), the menu does not.
Image PanelOf(const Image& f) { return corvalo::test::Crop(f, 186, 134, 268, 210); }

// Runs the executable on the demo disc with the script; the log and every frame, in order.
void RunMenus(const fs::path& dir, const std::string& script, int frames, std::string& log, std::vector<Image>& shown,
              int picturesFrom = 0) {
    corvalo::test::RunFresh(dir, picturesFrom ? "--pictures-from " + std::to_string(picturesFrom) : "", script, frames, log, shown);
}

// The pause menu as shown: its panel's inside dark blue and the bar behind one of its items, with
// the world around it (the front end's menus have their dark blue stage there).
bool IsPauseMenu(const Image& f) {
    return DarkBlue(At(f, 195, 300)) && DarkBlue(At(f, 445, 300)) && !DarkBlue(At(f, 60, 420)) &&
           !DarkBlue(At(f, 600, 60)) && (Orange(At(f, 370, 235)) || Orange(At(f, 270, 190)));
}

// The game starts inside the sign-up film's spot, where plus signs up for the challenge (and a
// started challenge holds the pause menu back): half a second of pushing from frame 800 rolls the
// skater some 8 m on, out of the spot, before plus is pressed.
const char kBootAndFreeSkate[] =
    "0ms 0 connect nunchuk\n100f 0 press a\n+100ms 0 release a\n400f 0 press a\n+100ms 0 release a\n"
    "500f 0 press a\n+100ms 0 release a\n800f 0 press b\n+500ms 0 release b\n";

TEST(CorvaloMenus, FreeSkateFromTheMainMenuPausesAndQuitsBackToTheMainMenu) {
    const fs::path dir = corvalo::test::DiscPath() / "menus-free-skate-quit";
    std::string log;
    std::vector<Image> shown;
    RunMenus(dir,
        std::string(kBootAndFreeSkate) +
            "1100f 0 press plus\n+100ms 0 release plus\n1300f 0 press down\n+50ms 0 release down\n1400f 0 press a\n+100ms 0 release a\n",
        1900, log, shown, 1000);  // drawn from 1000 on, before plus
    if (HasFatalFailure()) return;
    // The menu's start is --start-game's: one loading module, the same game record.
    EXPECT_EQ(Count(log, "Game: LoadModule(true) with GameInfo GM_Career, level 10 \"DIST_corvalo_London\", challenge key 0"), 1u)
        << log;
    const size_t paused = log.find("FrontEnd: in-game screen \"fe/pausemenu/G50A_FreeskatePauseMenu\" opens, the game paused");
    ASSERT_NE(paused, std::string::npos) << log;
    const std::string menu = "reading data/fe/wii_source/vyk/fe/main/F01_MainMenu.ovo";
    EXPECT_EQ(Count(log, menu), 2u) << "the main menu again after QUIT";
    EXPECT_NE(log.find(menu, paused), std::string::npos);
    EXPECT_EQ(log.find("a module switch is already pending"), std::string::npos) << "QUIT leaves once";
    // The front end's banks, loaded again after QUIT, are all given back at the exit.
    EXPECT_EQ(log.find("not let go"), std::string::npos) << log;
    // The pause menu over the game, with the Remote-and-Nunchuk caption; then the main menu.
    const Image* pause = nullptr;
    for (const Image& f : shown)
        if (IsPauseMenu(f) && Orange(At(f, 370, 235))) pause = &f;  // QUIT chosen: the last such frame
    ASSERT_NE(pause, nullptr) << "no frame shows the pause menu";
    corvalo::test::ExpectGolden(CORVALO_MAIN_GOLDEN_DIR, "fe_pause_freeskate", PanelOf(*pause), 2);
    ASSERT_FALSE(shown.empty());
    corvalo::test::ExpectGolden(CORVALO_MAIN_GOLDEN_DIR, "fe_mainmenu", shown.back(), 2);
}

TEST(CorvaloMenus, ResumeClosesThePauseMenuAndPlayGoesOn) {
    const fs::path dir = corvalo::test::DiscPath() / "menus-free-skate-resume";
    std::string log;
    std::vector<Image> shown;
    RunMenus(dir, std::string(kBootAndFreeSkate) + "1100f 0 press plus\n+100ms 0 release plus\n1300f 0 press a\n+100ms 0 release a\n", 1500,
        log, shown, 900);  // drawn from 900 on, before plus
    if (HasFatalFailure()) return;
    ASSERT_NE(log.find("in-game screen \"fe/pausemenu/G50A_FreeskatePauseMenu\" opens"), std::string::npos) << log;
    EXPECT_EQ(Count(log, "reading data/fe/wii_source/vyk/fe/main/F01_MainMenu.ovo"), 1u) << "no way back to the front end";
    // The menu showed, and the frames after it no longer show it: the game runs again.
    size_t last = shown.size();
    for (size_t i = 0; i < shown.size(); ++i)
        if (IsPauseMenu(shown[i])) last = i;
    ASSERT_LT(last, shown.size()) << "no frame shows the pause menu";
    ASSERT_LT(last + 1, shown.size()) << "the run ends with the menu up";
    EXPECT_FALSE(IsPauseMenu(shown.back()));
    EXPECT_NE(shown.back().rgba, shown[last + 1].rgba) << "the world moves on after the menu";
}

// Pausing again after the menu closed, then QUIT: every visit's screen goes, the game's purge
// finds nothing freed twice and the run ends clean back in the main menu. Between two visits
// the menu is left with RESUME, or first takes a COVER (the bar then goes back up to RESUME).
enum class Between { Resume, Cover };

struct PauseVisits {
    const char* name;
    std::vector<Between> before;  // how each visit before the last ends; the last one quits
};

void PrintTo(const PauseVisits& visits, std::ostream* out) { *out << visits.name; }

class CorvaloPauseVisits : public ::testing::TestWithParam<PauseVisits> {};

// The controller script for the visits, from the boot on; `frames` gets the run's length.
std::string VisitsScript(const std::vector<Between>& before, int& frames) {
    std::string script = kBootAndFreeSkate;
    const auto at = [&script](int frame, const char* what) {
        script += std::to_string(frame) + "f 0 press " + what + "\n+50ms 0 release " + what + "\n";
    };
    int t = 1100;
    for (Between b : before) {
        at(t, "plus");
        if (b == Between::Cover) {
            at(t + 200, "down"), at(t + 250, "down"), at(t + 300, "a");
            at(t + 500, "up"), at(t + 550, "up"), at(t + 600, "a");
            t += 800;
        } else {
            at(t + 200, "a");
            t += 400;
        }
    }
    at(t, "plus");
    at(t + 200, "down"), at(t + 300, "a");
    frames = t + 800;
    return script;
}

TEST_P(CorvaloPauseVisits, EndInTheMainMenuWithACleanExit) {
    const PauseVisits& visits = GetParam();
    const fs::path dir = corvalo::test::DiscPath() / (std::string("menus-visits-") + visits.name);
    fs::remove_all(dir);
    int frames = 0;
    const std::string script = VisitsScript(visits.before, frames);
    std::string log;
    corvalo::test::RunOnDemoDisc(dir, dir / "nand", "--frames " + std::to_string(frames), script, log, nullptr);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(log, "in-game screen \"fe/pausemenu/G50A_FreeskatePauseMenu\" opens"), visits.before.size() + 1) << log;
    const size_t covers = size_t(std::count(visits.before.begin(), visits.before.end(), Between::Cover));
    EXPECT_EQ(Count(log, "ScreenshotBackEnd: picture 40 \"cover\" asked for"), covers);
    EXPECT_EQ(Count(log, "reading data/fe/wii_source/vyk/fe/main/F01_MainMenu.ovo"), 2u) << "the main menu again after QUIT";
}

INSTANTIATE_TEST_SUITE_P(Menus, CorvaloPauseVisits,
    ::testing::Values(PauseVisits{"one", {}}, PauseVisits{"resume", {Between::Resume}}, PauseVisits{"cover", {Between::Cover}},
                      PauseVisits{"resume_resume", {Between::Resume, Between::Resume}},
                      PauseVisits{"cover_resume", {Between::Cover, Between::Resume}}),
    [](const ::testing::TestParamInfo<PauseVisits>& info) { return std::string(info.param.name); });

// The game starts inside the sign-up film's spot. Plus there is the pause menu and signs up for
// nothing; the sign-up is D-pad up, which there starts the film challenge.
TEST(CorvaloMenus, PlusAtTheSpawnPausesAndUpThereSignsUp) {
    const std::string boot = "0ms 0 connect nunchuk\n100f 0 press a\n+100ms 0 release a\n400f 0 press a\n+100ms 0 release a\n"
                             "500f 0 press a\n+100ms 0 release a\n";
    const std::string started = "cActivityManager: challenge ";
    std::string log;
    const fs::path paused = corvalo::test::DiscPath() / "menus-spawn-plus";
    fs::remove_all(paused);
    corvalo::test::RunOnDemoDisc(paused, paused / "nand", "--frames 1300", boot + "1000f 0 press plus\n+100ms 0 release plus\n", log, nullptr);
    if (HasFatalFailure()) return;
    EXPECT_NE(log.find("in-game screen \"fe/pausemenu/G50A_FreeskatePauseMenu\" opens"), std::string::npos) << log;
    EXPECT_EQ(log.find(started), std::string::npos) << "plus signed up for a challenge";
    const fs::path signedUp = corvalo::test::DiscPath() / "menus-spawn-up";
    fs::remove_all(signedUp);
    corvalo::test::RunOnDemoDisc(signedUp, signedUp / "nand", "--frames 1300", boot + "1000f 0 press up\n+100ms 0 release up\n", log, nullptr);
    if (HasFatalFailure()) return;
    EXPECT_NE(log.find(started), std::string::npos) << log;
    EXPECT_EQ(log.find("in-game screen \"fe/pausemenu/"), std::string::npos);
}

// The main menu's cursor drawn where the pointer points: the pointer at (0.5, 0) from the
// screen's centre reports the pixel (trunc(0.75 x 640), trunc(0.5 x 480)) = (480, 240) on the
// 640 x 480 picture, and the cursor's tip goes there. A run without the pointer gives the same
// menu without the cursor; inside the menu's panel (nothing else moves there) the brightening of
// the red channel over the panel's dark blue is the cursor's coverage, and its centre of mass
// lies the arrow's own centroid past the tip: (7.12, 16.74) stage units, half a pixel across
// and two thirds down per unit.
TEST(CorvaloMenus, TheMainMenuCursorSitsWhereThePointerPoints) {
    const std::string toMainMenu = "0ms 0 connect nunchuk\n100f 0 press a\n+100ms 0 release a\n400f 0 press a\n+100ms 0 release a\n";
    std::string plainLog, pointedLog;
    std::vector<Image> plain, pointed;
    RunMenus(corvalo::test::DiscPath() / "menus-no-pointer", toMainMenu, 700, plainLog, plain);
    if (HasFatalFailure()) return;
    RunMenus(corvalo::test::DiscPath() / "menus-pointer", toMainMenu + "500f 0 pointer 0.5 0\n", 700, pointedLog, pointed);
    if (HasFatalFailure()) return;
    const std::string menu = "reading data/fe/wii_source/vyk/fe/main/F01_MainMenu.ovo";
    ASSERT_NE(plainLog.find(menu), std::string::npos) << plainLog;
    ASSERT_NE(pointedLog.find(menu), std::string::npos) << pointedLog;
    ASSERT_FALSE(plain.empty());
    ASSERT_FALSE(pointed.empty());
    const Image& without = plain.back();
    const Image& with = pointed.back();
    ASSERT_EQ(without.width, 640u);
    ASSERT_EQ(with.width, 640u);
    ASSERT_TRUE(Orange(At(without, 320, 200)) && Orange(At(with, 320, 200))) << "both runs end on the main menu, FREE SKATE chosen";
    constexpr double kBackgroundRed = 15, kCursorRed = 255;
    double mass = 0, sumX = 0, sumY = 0;
    for (uint32_t y = 145; y < 415; ++y)
        for (uint32_t x = 140; x < 500; ++x) {
            const double w = std::max(0, At(with, x, y).r - At(without, x, y).r) / (kCursorRed - kBackgroundRed);
            mass += w, sumX += w * (x + 0.5), sumY += w * (y + 0.5);
        }
    // The arrow covers 304 square units, 101 pixels on the screen.
    ASSERT_GT(mass, 80.0) << "no cursor inside the panel";
    EXPECT_LT(mass, 125.0);
    EXPECT_NEAR(sumX / mass, 480 + 7.12 * 0.5, 2.0);
    EXPECT_NEAR(sumY / mass, 240 + 16.74 * 2.0 / 3.0, 2.0);
}

}  // namespace
