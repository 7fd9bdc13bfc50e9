// The in-game HUD end to end on the demo disc: a free skate loads the standing groups' seventeen
// screens and tells the game the HUD is ready; the main menu's CONTEST starts the score contest,
// whose HUD counts three seconds down and then shows its thirty seconds going, a second at a time;
// at time-up the HUD goes and the player is told the contest is lost.
// Frames are told apart by what they show, never by when they came.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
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

using corvalo::test::Count;

// The lines of the log that start with `prefix`, the prefix cut off.
std::vector<std::string> LinesAfter(const std::string& log, const std::string& prefix) {
    std::vector<std::string> out;
    for (size_t at = log.find(prefix); at != std::string::npos; at = log.find(prefix, at + 1)) {
        if (at > 0 && log[at - 1] != '\n') continue;
        const size_t end = log.find('\n', at);
        out.push_back(log.substr(at + prefix.size(), end - at - prefix.size()));
    }
    return out;
}

// Runs the executable on the demo disc; its log, and its frames when asked for.
void RunGame(const fs::path& dir, const std::string& arguments, const std::string& script, std::string& log,
         std::vector<Image>* shown) {
    fs::remove_all(dir);
    corvalo::test::RunOnDemoDisc(dir, dir / "nand", arguments, script, log, shown);
}

uint32_t Pixel(const Image& f, uint32_t x, uint32_t y) { return f.rgba[size_t(y) * f.width + x]; }
bool Orange(uint32_t p) { return (p >> 24) > 200 && ((p >> 16) & 0xFF) > 110 && ((p >> 16) & 0xFF) < 180 && ((p >> 8) & 0xFF) < 80; }

// The insides of the countdown's and the timer's panels side by side: only the HUD, no world.
Image HUDRegion(const Image& f) {
    struct Box {
        uint32_t left, top, width, height;
    };
    const Box boxes[] = {{273, 177, 92, 124}, {525, 31, 81, 38}};
    Image out;
    out.width = boxes[0].width + boxes[1].width;
    out.height = boxes[0].height;
    out.rgba.assign(size_t(out.width) * out.height, 0x000000FFu);
    uint32_t x0 = 0;
    for (const Box& b : boxes) {
        for (uint32_t y = 0; y < b.height; ++y)
            for (uint32_t x = 0; x < b.width; ++x) out.rgba[size_t(y) * out.width + x0 + x] = Pixel(f, b.left + x, b.top + y);
        x0 += b.width;
    }
    return out;
}

TEST(HUDRun, AFreeSkateLoadsTheStandingGroupsScreensAndTheGameHearsTheHUDIsReady) {
    std::string log;
    RunGame(corvalo::test::DiscPath() / "hud-free-skate", "--start-game --frames 500", "", log, nullptr);
    if (HasFatalFailure()) return;
    std::vector<std::string> screens = LinesAfter(log, "OvoLoadingIntegration: ");
    screens.erase(std::remove_if(screens.begin(), screens.end(),
                                 [](const std::string& l) {
                                     return l.find("reading data/fe/wii_source/vyk/fe/hud/") == std::string::npos ||
                                            l.find(".ovo") == std::string::npos;
                                 }),
                  screens.end());
    EXPECT_EQ(screens.size(), 17u) << log;
    // Each group once, in the order their last screens loaded.
    std::vector<std::string> groups = LinesAfter(log, "FrontEnd: HUD group ");
    std::sort(groups.begin(), groups.end());
    EXPECT_EQ(groups, (std::vector<std::string>{"\"MainHUDs\" loaded", "\"MoveableObjects\" loaded", "\"PreloadedHUDElements\" loaded"}))
        << log;
    const size_t ready = log.find("FrontEnd: HUD ready, 3 group(s) loaded");
    ASSERT_NE(ready, std::string::npos) << log;
    EXPECT_NE(log.find("GameModule: ReceiveHUDReadyMsg: the HUD is ready", ready), std::string::npos) << log;
}

// A timer's text ("MM:SS", or "SS" under a minute) in seconds.
int SecondsOf(const std::string& text) {
    const size_t colon = text.find(':');
    return colon == std::string::npos ? std::stoi(text) : std::stoi(text.substr(0, colon)) * 60 + std::stoi(text.substr(colon + 1));
}

// From the boot screen to the main menu, down to CONTEST (the sixth item) and select.
const char kContest[] =
    "0ms 0 connect nunchuk\n100f 0 press a\n+100ms 0 release a\n400f 0 press a\n+100ms 0 release a\n"
    "440f 0 press down\n+50ms 0 release down\n460f 0 press down\n+50ms 0 release down\n"
    "480f 0 press down\n+50ms 0 release down\n500f 0 press down\n+50ms 0 release down\n"
    "520f 0 press down\n+50ms 0 release down\n540f 0 press a\n+100ms 0 release a\n";

TEST(HUDRun, TheContestFromTheMainMenuCountsDownThreeSecondsAndRunsItsTimer) {
    std::string log;
    std::vector<Image> shown;
    RunGame(corvalo::test::DiscPath() / "hud-contest", "--frames 1300", kContest, log, &shown);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(log, "challenge key 0\n"), 0u) << "the contest is chosen";
    // The countdown: state 2 with each value, a sound for each but the first, then zero's.
    std::vector<std::string> countdown = LinesAfter(log, "HUD: CountdownHUD ");
    // Its screen loads after the script has started it: what the start said before is shown again.
    const auto first = std::find(countdown.begin(), countdown.end(), "starts at 3");
    ASSERT_NE(first, countdown.end()) << log;
    const std::vector<std::string> expected = {"starts at 3",    "screen state 2",          "shows 2",
                                               "plays \"ui_countdown\"", "screen state 2",   "shows 1",
                                               "plays \"ui_countdown\"", "screen state 2",   "shows 0",
                                               "screen state 2", "plays \"ui_countdown_zero\""};
    const auto shownFrom = std::search(countdown.begin(), countdown.end(), expected.begin(), expected.end());
    EXPECT_NE(shownFrom, countdown.end()) << log;
    EXPECT_EQ(Count(log, "HUD: CountdownHUD plays \"ui_countdown\""), 2u);
    EXPECT_EQ(Count(log, "HUD: CountdownHUD plays \"ui_countdown_zero\""), 1u);
    // The timer: a new second at a time, each with its state 3.
    const std::vector<std::string> seconds = LinesAfter(log, "HUD: TimerHUD shows ");
    ASSERT_GE(seconds.size(), 8u) << log;
    EXPECT_EQ(seconds[0], "30");
    for (size_t i = 1; i < seconds.size(); ++i)
        EXPECT_EQ(SecondsOf(seconds[i - 1]) - SecondsOf(seconds[i]), 1) << seconds[i - 1] << " then " << seconds[i];
    EXPECT_EQ(Count(log, "HUD: TimerHUD screen state 3"), seconds.size());
    // The HUD as it shows: the countdown's panel at zero in the middle, the timer's at the top right.
    const Image* hud = nullptr;
    for (const Image& f : shown)
        if (f.width == 640 && Orange(Pixel(f, 281, 185))) hud = &f;
    ASSERT_NE(hud, nullptr) << "no frame shows the countdown";
    corvalo::test::ExpectGolden(CORVALO_MAIN_GOLDEN_DIR, "hud_contest", HUDRegion(*hud), 2);
}

// Left alone, the contest runs out: its countdown's panel shows 3, 2, 1 and then 0 for a moment
// only (the game shows the last value and never takes it away; the screen does), the contest's
// clock runs down, its HUD goes, and the player is told it is lost, on the screen and in the log.
// The countdown's frames are counted against the frames up to the message: three and a half
// seconds of a thirty-second contest, where a panel left up would fill them all.
bool CountdownPanel(const Image& f) { return Orange(Pixel(f, 281, 185)) && Orange(Pixel(f, 276, 295)) && Orange(Pixel(f, 356, 295)); }
bool NearWhite(uint32_t p) { return (p >> 24) > 215 && ((p >> 16) & 0xFF) > 215 && ((p >> 8) & 0xFF) > 215; }
// The relative luminance of a pixel in sRGB, and the contrast of two.
double Luminance(uint32_t p) {
    const auto channel = [](uint32_t v) {
        const double c = v / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(p >> 24) + 0.7152 * channel((p >> 16) & 0xFF) + 0.0722 * channel((p >> 8) & 0xFF);
}
double Contrast(uint32_t a, uint32_t b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
bool CentralPanel(const Image& f) { return NearWhite(Pixel(f, 181, 160)) && NearWhite(Pixel(f, 316, 154)) && NearWhite(Pixel(f, 456, 160)); }

TEST(HUDRun, TheContestLeftAloneRunsOutAndSaysItIsLost) {
    std::string log;
    std::vector<Image> shown;
    RunGame(corvalo::test::DiscPath() / "hud-contest-time-up", "--frames 3300", kContest, log, &shown);
    if (HasFatalFailure()) return;
    const std::vector<std::string> seconds = LinesAfter(log, "HUD: TimerHUD shows ");
    ASSERT_FALSE(seconds.empty()) << log;
    EXPECT_LE(SecondsOf(seconds.back()), 1) << "the clock ran down";
    const size_t failed = log.find("HUD: CentralHUD shows the failed message");
    ASSERT_NE(failed, std::string::npos) << log;
    EXPECT_GT(failed, log.rfind("HUD: TimerHUD shows ")) << "told at time-up, not before";
    EXPECT_EQ(log.find("HUD: CentralHUD shows the complete message"), std::string::npos) << "a lost contest shows no score";
    size_t first = shown.size(), last = 0, told = shown.size();
    for (size_t i = 0; i < shown.size(); ++i) {
        if (shown[i].width != 640) continue;
        if (CountdownPanel(shown[i])) first = std::min(first, i), last = i;
        if (told == shown.size() && first < shown.size() && CentralPanel(shown[i])) told = i;
    }
    ASSERT_LT(first, shown.size()) << "no frame shows the countdown";
    ASSERT_LT(told, shown.size()) << "no frame shows the failed message";
    EXPECT_LT(5 * (last - first + 1), told - first) << "the countdown's last value stays up";
    // "Challenge failed" stands out from its near-white panel: the ink farthest from the panel's
    // own colour, over the half second after the panel came up, is 4.5 times as bright or dark.
    double best = 0;
    for (size_t i = told; i < shown.size() && i < told + 30; ++i) {
        if (shown[i].width != 640 || !CentralPanel(shown[i])) continue;
        const uint32_t panel = Pixel(shown[i], 316, 154);
        for (uint32_t y = 153; y < 194; ++y)
            for (uint32_t x = 186; x < 451; ++x) best = std::max(best, Contrast(Pixel(shown[i], x, y), panel));
    }
    EXPECT_GE(best, 4.5) << "the failed message's ink against its panel";
    // The panel holds its message for a few seconds, then goes down and stays down: nothing else
    // is told after the contest.
    size_t down = shown.size();
    for (size_t i = told; i < shown.size() && down == shown.size(); ++i)
        if (shown[i].width == 640 && !CentralPanel(shown[i])) down = i;
    ASSERT_LT(down, shown.size()) << "the failed message's panel never goes down";
    EXPECT_GT(down - told, 60u) << "the message is up long enough to be read";
    size_t upAgain = 0;
    for (size_t i = down; i < shown.size(); ++i) upAgain += shown[i].width == 640 && CentralPanel(shown[i]);
    EXPECT_EQ(upAgain, 0u) << "the panel came back with nothing new to tell";
}

// The contest's objective list at the left: the challenge type's and the contest's titles, the
// grind objective with its count and the points so far against the 1000 asked for.
bool ObjectiveBlue(uint32_t p) {
    return ((p >> 8) & 0xFF) > 180 && (p >> 24) < 80 && ((p >> 16) & 0xFF) > 60 && ((p >> 16) & 0xFF) < 120;
}
Image ObjectiveRegion(const Image& f) {
    constexpr uint32_t kLeft = 27, kTop = 99, kWidth = 142, kHeight = 119;
    Image out;
    out.width = kWidth;
    out.height = kHeight;
    out.rgba.resize(size_t(kWidth) * kHeight);
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) out.rgba[size_t(y) * kWidth + x] = Pixel(f, kLeft + x, kTop + y);
    return out;
}

TEST(HUDRun, TheContestListsItsObjectivesUnderItsTitle) {
    std::string log;
    std::vector<Image> shown;
    RunGame(corvalo::test::DiscPath() / "hud-objectives", "--frames 1300", kContest, log, &shown);
    if (HasFatalFailure()) return;
    // The list is written (3) after its objective came in (4), then the score line (50).
    const std::vector<std::string> states = LinesAfter(log, "HUD: ObjectiveHUD screen state ");
    const std::vector<std::string> expected = {"4", "3"};
    EXPECT_NE(std::search(states.begin(), states.end(), expected.begin(), expected.end()), states.end()) << log;
    EXPECT_NE(std::find(states.begin(), states.end(), "50"), states.end()) << log;
    EXPECT_EQ(std::find(states.begin(), states.end(), "1"), states.end()) << "the list stays while the contest runs";
    // The panel's corners show its blue: the whole panel is inside the picture.
    const Image* hud = nullptr;
    for (const Image& f : shown)
        if (f.width == 640 && ObjectiveBlue(Pixel(f, 28, 100)) && ObjectiveBlue(Pixel(f, 167, 216))) hud = &f;
    ASSERT_NE(hud, nullptr) << "no frame shows the objective list";
    corvalo::test::ExpectGolden(CORVALO_MAIN_GOLDEN_DIR, "hud_objectives", ObjectiveRegion(*hud), 2);
}

}  // namespace
