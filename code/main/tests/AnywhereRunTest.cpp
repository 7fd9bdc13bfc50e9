// The anywhere challenges end to end on the demo disc: in free skate the level's open anywhere
// photo challenge shows the toggle once the skater has left the sign-up film's spot; button one
// opens the browser with the challenge's texts and its target raised past the profile's best
// score, with the challenge simulation paused; B closes it and the simulation goes on. The game's
// start depends on the host's load time, so the script repeats push, one and B every 200 frames,
// and frames are told apart by what they show.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "code/main/tests/RunSupport.h"
#include "code/main/tests/SavedProfiles.h"
#include "tests/support/Golden.h"
#include "tests/support/TestPlatform.h"
#include "tools/tpl/TplWriter.h"

namespace {

namespace fs = std::filesystem;
using corvalo::tools::tpl::Image;

using corvalo::test::At;
using corvalo::test::Crop;
using corvalo::test::Rgb;
bool Near(const Rgb& c, int r, int g, int b) { return std::abs(c.r - r) < 12 && std::abs(c.g - g) < 12 && std::abs(c.b - b) < 12; }

// The HUD's stage shows at half its width and two thirds of its height, from 53 pixels in. The
// browser's panel (stage 240,160 to 1040,560: the frame's 173,107 to 573,373) is a dark blue inside
// a near-black frame; the toggle (stage 960,300 to 1160,400) is yellow.
bool ShowsBrowser(const Image& f) { return Near(At(f, 124, 113), 31, 45, 97) && Near(At(f, 514, 367), 31, 45, 97); }
bool ShowsToggle(const Image& f) { return Near(At(f, 537, 261), 243, 219, 60) && Near(At(f, 629, 205), 243, 219, 60); }

std::string Script() {
    std::string s = "0ms 0 connect nunchuk\n";
    for (int t = 500; t <= 1700; t += 200)
        s += std::to_string(t) + "f 0 press b\n+200ms 0 release b\n" + std::to_string(t + 140) + "f 0 press 1\n+100ms 0 release 1\n" +
             std::to_string(t + 185) + "f 0 press b\n+100ms 0 release b\n";
    return s;
}

TEST(CorvaloAnywhere, ButtonOneOpensTheBrowserOfThePhotoChallengeAndBClosesIt) {
    const fs::path dir = corvalo::test::DiscPath() / "anywhere-browser";
    fs::remove_all(dir);
    fs::create_directories(dir / "frames");
    // Profile 0's best score on the anywhere photo challenge's row (the career table's seventh).
    corvalo::test::WriteProfilesIn(dir / "nand", "profiles\nslot 0 name \"PLAYER\" fresh best 6 650\n");
    if (HasFatalFailure()) return;
    std::ofstream(dir / "in.txt") << Script();
    // Drawn from frame 1500 on, before the toggle shows.
    const std::string options = " --start-game --pictures-from 1500 --frames 2000";
    ASSERT_TRUE(corvalo::test::RunsClean(corvalo::test::CorvaloCommand(dir / "nand") + options + " --input " + (dir / "in.txt").string() +
                                             " --log " + (dir / "log.txt").string() + " --dump-frames " + (dir / "frames").string() +
                                             " >/dev/null 2>" + (dir / "err.txt").string(),
                                         dir / "err.txt"));
    const std::string log = corvalo::test::ReadHostFile(dir / "log.txt");
    corvalo::test::ExpectPicturesWhole(options, log);
    const size_t opened = log.find("AnywhereHUD: the browser shows challenge 0 of 1, the challenge simulation paused");
    ASSERT_NE(opened, std::string::npos) << log;
    EXPECT_NE(log.find("AnywhereHUD: the browser closed, the challenge simulation unpaused", opened), std::string::npos) << log;

    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(dir / "frames")) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    // The last frame of the first showing after a toggle: the single challenge's arrows have gone
    // by then (the update after the browser opens takes them away).
    bool toggle = false, browserShown = false, browserClosed = false;
    Image browser, last;
    for (const fs::path& f : files) {
        std::string error;
        ASSERT_TRUE(corvalo::tools::tpl::ReadPng(f.string(), last, error)) << error;
        const bool shows = ShowsBrowser(last);
        if (!browserShown && ShowsToggle(last)) toggle = true;
        if (toggle && shows && !browserClosed) {
            browser = last;
            browserShown = true;
        }
        if (browserShown && !shows) browserClosed = true;
    }
    EXPECT_TRUE(toggle) << "the toggle before the browser";
    ASSERT_TRUE(browserShown) << "no frame shows the browser";
    // The panel's inside alone: the world around it moves on its own.
    corvalo::test::ExpectGolden(CORVALO_MAIN_GOLDEN_DIR, "hud_anywhere", Crop(browser, 122, 111, 394, 258), 2);
    EXPECT_FALSE(ShowsBrowser(last)) << "B closed it";
}

}  // namespace
