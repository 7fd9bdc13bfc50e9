// Short runs of the executable on the demo disc: it boots, shows the screen's fade-in and warning
// A in the frames it writes, and exits cleanly at the frame limit; with A pressed it leaves the
// screen for the game boot, whose graphics manager shows one cleared frame; HOME then opens the
// menu and a disc taken out shows the error box until it is back.

#include <gtest/gtest.h>

#include <cstring>

#include <algorithm>
#include <utility>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

#include "platform/hbm/HBMHost.h"
#include "tests/support/Golden.h"
#include "code/main/tests/RunSupport.h"
#include "tests/support/TestPlatform.h"
#include "tools/ovo/OvoAssembler.h"
#include "tools/tpl/TplWriter.h"

namespace {

namespace fs = std::filesystem;

using corvalo::test::At;
using corvalo::test::Rgb;

// Runs the executable on the demo disc with `args`, checks that it exits cleanly and reads back
// every frame it dumped, in order.
void RunOnDemoDisc(const fs::path& dir, const std::string& args, std::vector<corvalo::tools::tpl::Image>* shown,
                   const std::string& disc = CORVALO_DEMO_DISC, std::vector<int>* numbers = nullptr) {
    const fs::path frames = dir / "frames";
    fs::create_directories(frames);
    ASSERT_TRUE(corvalo::test::RunsClean(corvalo::test::CorvaloCommand(dir / "nand", disc) + " " + args + " --dump-frames " +
                                             frames.string() + " >/dev/null 2>" + (dir / "err.txt").string(),
                                         dir / "err.txt"));
    const size_t first = shown->size();
    corvalo::test::ReadFrames(frames, *shown, numbers);
    for (size_t i = first; i < shown->size(); ++i) ASSERT_EQ((*shown)[i].width, 640u);
}

TEST(CorvaloBoot, NinetyFramesOnTheDemoDiscShowTheFadeInAndWarningA) {
    fs::path dir = corvalo::test::DiscPath() / "boot-run";
    fs::path log = dir / "run.log";
    fs::create_directories(dir);
    std::vector<corvalo::tools::tpl::Image> shown;
    RunOnDemoDisc(dir, "--frames 90 --log " + log.string(), &shown);
    if (HasFatalFailure()) return;
    // The vault loaded: nothing fell back to defaults.
    EXPECT_EQ(corvalo::test::ReadHostFile(log).find("no attribute vault"), std::string::npos);

    // Loading the pre-boot files takes console time that depends on the host's speed (the loader
    // thread reads at host speed while the clock waits for it), so the screen may start a little
    // later than the first retraces; the 90 frames still hold the ramp and warning A.
    ASSERT_GT(shown.size(), 36u);
    // A corner of the warning quad, away from its text: warning A's dark blue background
    // (0x18, 0x2C, 0x5A), faded in from black.
    std::vector<Rgb> corner;
    for (const corvalo::tools::tpl::Image& image : shown) corner.push_back(At(image, 40, 40));
    auto sum = [](const Rgb& c) { return c.r + c.g + c.b; };
    size_t first = 0;
    while (first < corner.size() && sum(corner[first]) == 0) ++first;  // black until the screen starts
    // The ramp: 500 ms of rising colour (30 frames, fewer when a slow host makes the clock pass a
    // retrace while a frame is still being drawn), then steady at warning A's.
    size_t full = first;
    while (full < corner.size() && sum(corner[full]) < sum(corner.back())) ++full;
    EXPECT_GE(full - first, 10u);
    EXPECT_LE(full - first, 31u);
    ASSERT_LE(full + 5, corner.size()) << "warning A shows for a few frames";
    for (size_t i = first + 1; i <= full && i < corner.size(); ++i) EXPECT_GE(sum(corner[i]), sum(corner[i - 1])) << i;
    for (size_t i = full; i < corner.size(); ++i) {
        EXPECT_NEAR(corner[i].r, 0x18, 6) << i;
        EXPECT_NEAR(corner[i].g, 0x2C, 6) << i;
        EXPECT_NEAR(corner[i].b, 0x5A, 6) << i;
    }
}

// A pressed after the screen's first second ends it: the screen fades out, the game boot starts
// the graphics manager, which shows cleared (black) frames, and the front end starts the UI
// runtime with its root movie "main" from the demo disc. Its three files are read one step of the
// binding apart; the front end's frames show the movie's title art (looked at: a dark blue stage,
// an orange title bar with three light stripes over a blue panel framed in white, on the panel's
// right an octagon cut from red, green and yellow diagonal bands by the movie's mask, right of the
// panel the wheel from the movie's texture arena, its corners see-through, and on the panel's
// left the movie's "Flood Std" text field in white, "Ride the park," over "land the tricks" (the
// English text of its label FE_WELCOME from the loaded language pack), wrapped by the host's text
// layout). The root's script registers the screen templates and opens the first screen, the boot
// screen, whose movie follows a few steps later: from its first frame on, an orange strip with
// "PRESS A" in dark blue across the foot of the panel, every frame is the same.
// Runs that end while the front end's root movie loads (its files read, the movie not yet
// loaded) end like any other: exit 0, and under the sanitizers nothing leaked. When the load
// starts depends on the host's speed, so the runs end at a range of frames around it, and at
// least one of them lands inside the load.
TEST(CorvaloBoot, RunsEndedWhileTheRootMovieLoadsExitClean) {
    const fs::path dir = corvalo::test::DiscPath() / "boot-run-mid-root";
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "press.txt") << "0ms 0 connect remote\n100f 0 press a\n+100ms 0 release a\n";
    int inside = 0;
    for (int frames = 126; frames <= 176; frames += 2) {
        const fs::path log = dir / ("run" + std::to_string(frames) + ".log");
        const std::string command = corvalo::test::CorvaloCommand(dir / ("nand" + std::to_string(frames))) + " --frames " +
                                    std::to_string(frames) + " --input " + (dir / "press.txt").string() + " --log " +
                                    log.string() + " >/dev/null 2>" + (dir / "err.txt").string();
        EXPECT_TRUE(corvalo::test::RunsClean(command, dir / "err.txt")) << frames << " frames";
        const std::string text = corvalo::test::ReadHostFile(log);
        inside += text.find("reading data/fe/wii_source/vyk/main.ovo") != std::string::npos &&
                  text.find("the root movie \"main\" is loaded") == std::string::npos;
    }
    EXPECT_GT(inside, 0) << "no run ended inside the root movie's load";
}

TEST(CorvaloBoot, PressingALeavesTheScreenForTheFrontEndsRootMovie) {
    fs::path dir = corvalo::test::DiscPath() / "boot-run-press";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path script = dir / "press.txt", log = dir / "run.log";
    // A script's Remotes are only those it connects.
    std::ofstream(script) << "0ms 0 connect remote\n100f 0 press a\n+100ms 0 release a\n";
    std::vector<corvalo::tools::tpl::Image> shown;
    RunOnDemoDisc(dir, "--frames 300 --input " + script.string() + " --log " + log.string(), &shown);
    if (HasFatalFailure()) return;
    ASSERT_GT(shown.size(), 200u);

    // The reads, each on a later step of the binding than the one before, then the load.
    const std::string text = corvalo::test::ReadHostFile(log);
    std::vector<int> steps;
    for (const char* file : {"main.ovo", "main.const", "main.geo", "main.rg2"}) {
        const size_t at = text.find(std::string("reading data/fe/wii_source/vyk/") + file);
        ASSERT_NE(at, std::string::npos) << file;
        const size_t line = text.rfind("step ", at);
        steps.push_back(std::atoi(text.c_str() + line + 5));
    }
    EXPECT_LT(steps[0], steps[1]);
    EXPECT_LT(steps[1], steps[2]);
    EXPECT_LT(steps[2], steps[3]);
    const size_t loaded = text.find("the root movie \"main\" is loaded");
    ASSERT_NE(loaded, std::string::npos);
    EXPECT_GT(std::atoi(text.c_str() + text.rfind("step ", loaded) + 5), steps[3]);
    EXPECT_EQ(text.find("shows no textures"), std::string::npos);

    std::vector<bool> black;
    for (const corvalo::tools::tpl::Image& image : shown) {
        uint32_t brightest = 0;
        for (uint32_t p : image.rgba)
            for (int sh = 8; sh < 32; sh += 8) brightest = std::max(brightest, (p >> sh) & 255u);
        black.push_back(brightest <= 2);
    }
    // After the warning: black frames while the front end loads, then the movie to the end.
    const auto lastBlack = std::find(black.rbegin(), black.rend(), true);
    ASSERT_NE(lastBlack, black.rend()) << "the cleared frames between the screen and the movie";
    const size_t first = black.size() - size_t(lastBlack - black.rbegin());
    ASSERT_LT(first + 30, shown.size()) << "the movie shows for the rest of the run";
    size_t boot = shown.size() - 1;
    while (boot > first && shown[boot - 1].rgba == shown.back().rgba) --boot;
    EXPECT_LT(boot, first + 30) << "the boot screen follows the root within half a second";
    EXPECT_LT(boot + 30, shown.size()) << "and stays to the end";
    corvalo::test::ExpectGolden(CORVALO_MAIN_GOLDEN_DIR, "fe_main", shown[boot], 2);
    const size_t opened = text.find("reading data/fe/wii_source/vyk/fe/main/BootScreen.ovo");
    ASSERT_NE(opened, std::string::npos) << "the first screen's movie";
    EXPECT_GT(opened, loaded);
    // The language the disc's archives chose, its three string categories and the subtitles.
    EXPECT_NE(text.find("LanguageManager: language ENGLISH"), std::string::npos);
    EXPECT_NE(text.find("LanguageManager: ENGLISH loaded with 3 string categories"), std::string::npos);
    EXPECT_NE(text.find("SubtitleManager: 3 cutscenes with subtitles"), std::string::npos);
}

// The UI runtime's messages reach the log: a copy of the demo disc whose boot screen traces once
// as it opens, traces the same line every frame after, and throws what nobody catches. The line
// said every frame is written once and counted.
TEST(CorvaloBoot, TheBootScreenTracesAndScriptErrorsGoToTheLog) {
    fs::path dir = corvalo::test::DiscPath() / "boot-run-traces";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path disc = dir / "disc", log = dir / "run.log";
    fs::copy(CORVALO_DEMO_DISC, disc, fs::copy_options::recursive);
    const char kTracingBoot[] =
        "movie BootScreen version 7 frametime 33 stage 1280 720\n"
        "frame\n"
        "  action\n"
        "    PushString \"the boot screen opens\"\n"
        "    Trace\n"
        "    PushString \"this\"\n"
        "    GetVariable\n"
        "    PushString \"onEnterFrame\"\n"
        "    DefineFunction \"\"\n"
        "      PushString \"a frame of the boot screen\"\n"
        "      Trace\n"
        "    end\n"
        "    SetMember\n"
        "    PushString \"nobody catches this\"\n"
        "    Throw\n"
        "  end\n"
        "end\n";
    corvalo::tools::ovo::OvoFiles files;
    corvalo::tools::ovo::BuildError error;
    ASSERT_TRUE(corvalo::tools::ovo::OvoAssembler::Build(kTracingBoot, files, error)) << error.message;
    const fs::path screens = disc / "data" / "fe" / "wii_source" / "vyk" / "fe" / "main";
    const std::pair<const char*, const std::vector<uint8_t>*> parts[] = {
        {"BootScreen.ovo", &files.ovo}, {"BootScreen.const", &files.constants}, {"BootScreen.geo", &files.geo}};
    for (const auto& [name, bytes] : parts) {
        ASSERT_TRUE(fs::exists(screens / name)) << name;
        std::ofstream(screens / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
    }
    const fs::path script = dir / "press.txt";
    std::ofstream(script) << "0ms 0 connect remote\n100f 0 press a\n+100ms 0 release a\n";
    std::vector<corvalo::tools::tpl::Image> shown;
    RunOnDemoDisc(dir, "--frames 300 --input " + script.string() + " --log " + log.string(), &shown, disc.string());
    if (HasFatalFailure()) return;
    const std::string text = corvalo::test::ReadHostFile(log);
    EXPECT_NE(text.find("OvoTrace: the boot screen opens\n"), std::string::npos) << text;
    EXPECT_NE(text.find("OvoScriptError: uncaught exception \"nobody catches this\""), std::string::npos) << text;
    const size_t each = text.find("OvoTrace: a frame of the boot screen\n");
    ASSERT_NE(each, std::string::npos) << text;
    EXPECT_EQ(text.find("OvoTrace: a frame of the boot screen", each + 1), std::string::npos) << "repeats are counted, not written";
    EXPECT_NE(text.find("Ovo: the message above ", each), std::string::npos) << text;
}

// A copy of the demo disc without data/big/english.big is a French disc: the title screen's text
// field shows the French text of its label (looked at: "Roule dans le parc," over "réussis les
// figures" on three lines, the accent drawn) and the boot screen its "APPUIE SUR A".
TEST(CorvaloBoot, ADiscWithoutTheEnglishArchiveShowsTheFrenchTitleText) {
    fs::path dir = corvalo::test::DiscPath() / "boot-run-french";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path disc = dir / "disc", script = dir / "press.txt", log = dir / "run.log";
    fs::copy(CORVALO_DEMO_DISC, disc, fs::copy_options::recursive);
    ASSERT_TRUE(fs::remove(disc / "data" / "big" / "english.big"));
    std::ofstream(script) << "0ms 0 connect remote\n100f 0 press a\n+100ms 0 release a\n";
    std::vector<corvalo::tools::tpl::Image> shown;
    RunOnDemoDisc(dir, "--frames 300 --input " + script.string() + " --log " + log.string(), &shown, disc.string());
    if (HasFatalFailure()) return;
    ASSERT_FALSE(shown.empty());
    const std::string text = corvalo::test::ReadHostFile(log);
    EXPECT_NE(text.find("LanguageManager: FRENCH loaded with 3 string categories"), std::string::npos);
    corvalo::test::ExpectGolden(CORVALO_MAIN_GOLDEN_DIR, "fe_main_french", shown.back(), 2);
}

// The front end's screens driven by a Remote: after the health-and-safety screen the boot screen
// ("PRESS A" on its orange strip); A goes on to the main menu (looked at: a dark blue panel framed
// in white over the title art, its six items in white, an orange bar
// behind "Free Skate"); down, down and up move the bar to "Options"; with the Remote disconnected
// the English controller-unplugged popup shows over the menu (an orange-framed dark box, its
// message in white on three lines) and goes once the Remote is back, the menu as it was.
TEST(CorvaloBoot, TheRemoteTakesTheBootScreenToTheMainMenuAndItsUnplugShowsThePopup) {
    fs::path dir = corvalo::test::DiscPath() / "boot-run-menu";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path script = dir / "menu.txt", log = dir / "run.log";
    std::ofstream(script) << "0ms 0 connect remote\n100f 0 press a\n+100ms 0 release a\n"
                             "400f 0 press a\n+100ms 0 release a\n"
                             "500f 0 press down\n+50ms 0 release down\n560f 0 press down\n+50ms 0 release down\n"
                             "620f 0 press up\n+50ms 0 release up\n"
                             "700f 0 disconnect\n800f 0 connect remote\n";
    std::vector<corvalo::tools::tpl::Image> shown;
    std::vector<int> numbers;
    RunOnDemoDisc(dir, "--frames 900 --input " + script.string() + " --log " + log.string(), &shown, CORVALO_DEMO_DISC,
                  &numbers);
    if (HasFatalFailure()) return;
    // The last frame dumped at or before retrace n.
    auto at = [&](int n) -> const corvalo::tools::tpl::Image* {
        const corvalo::tools::tpl::Image* found = nullptr;
        for (size_t i = 0; i < numbers.size(); ++i)
            if (numbers[i] <= n) found = &shown[i];
        return found;
    };
    const corvalo::tools::tpl::Image *boot = at(390), *menu = at(495), *moved = at(690), *popup = at(790), *back = at(895);
    ASSERT_TRUE(boot && menu && moved && popup && back);
    corvalo::test::ExpectGolden(CORVALO_MAIN_GOLDEN_DIR, "fe_boot", *boot, 2);
    corvalo::test::ExpectGolden(CORVALO_MAIN_GOLDEN_DIR, "fe_mainmenu", *menu, 2);
    corvalo::test::ExpectGolden(CORVALO_MAIN_GOLDEN_DIR, "fe_unplugged", *popup, 2);
    // The bar: behind "Free Skate" at first, behind "Options" after the moves.
    auto orange = [](const Rgb& c) { return c.r > 200 && c.g > 110 && c.g < 180 && c.b < 80; };
    EXPECT_TRUE(orange(At(*menu, 200, 201)));
    EXPECT_FALSE(orange(At(*menu, 200, 237)));
    EXPECT_FALSE(orange(At(*moved, 200, 201)));
    EXPECT_TRUE(orange(At(*moved, 200, 237)));
    EXPECT_EQ(back->rgba, moved->rgba) << "the popup is gone and the menu is as it was";
    const std::string text = corvalo::test::ReadHostFile(log);
    EXPECT_NE(text.find("reading data/fe/wii_source/vyk/fe/main/F01_MainMenu.ovo"), std::string::npos);
}

// The main menu's bar under a held D-pad down: a short tap moves it one item however long the
// press lasts within the pad's repeat delay; a long hold moves it once at once, then, after a
// pause longer than any later step, again and again at a steady pace.
TEST(CorvaloBoot, TheMenuBarMovesOnceATapAndRepeatsOnlyAfterAHoldsDelay) {
    struct Case {
        const char* name;
        int holdMs;
        bool repeats;  // false: exactly one move
    };
    const Case cases[] = {{"tap-50ms", 50, false}, {"tap-100ms", 100, false}, {"tap-250ms", 250, false},
                          {"hold-1s", 1000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = corvalo::test::DiscPath() / (std::string("boot-run-hold-") + c.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path script = dir / "menu.txt";
        std::ofstream(script) << "0ms 0 connect remote\n100f 0 press a\n+100ms 0 release a\n"
                                 "400f 0 press a\n+100ms 0 release a\n"
                                 "500f 0 press down\n+" << c.holdMs << "ms 0 release down\n";
        std::vector<corvalo::tools::tpl::Image> shown;
        std::vector<int> numbers;
        RunOnDemoDisc(dir, "--frames 700 --input " + script.string(), &shown, CORVALO_DEMO_DISC, &numbers);
        if (HasFatalFailure()) return;
        // The bar's item: its first orange row in the panel (items are 36 pixels apart from 184).
        auto orange = [](const Rgb& k) { return k.r > 200 && k.g > 110 && k.g < 180 && k.b < 80; };
        auto item = [&](const corvalo::tools::tpl::Image& image) {
            for (uint32_t y = 150; y < 470; ++y)
                if (orange(At(image, 180, y))) return int(y + 18 - 184) / 36;
            return -1;
        };
        std::vector<std::pair<int, int>> moves;  // (retrace, item) at each change after the press
        int last = -2;
        for (size_t i = 0; i < shown.size(); ++i) {
            if (numbers[i] < 480) continue;
            const int now = item(shown[i]);
            if (last != -2 && now != last) moves.emplace_back(numbers[i], now);
            last = now;
        }
        ASSERT_FALSE(moves.empty()) << "the bar moved";
        EXPECT_LE(moves[0].first, 510) << "the first move follows the press";
        for (size_t m = 0; m < moves.size(); ++m) EXPECT_EQ(moves[m].second, int(m) + 1) << "one item down each time";
        if (!c.repeats) {
            EXPECT_EQ(moves.size(), 1u);
            continue;
        }
        ASSERT_GE(moves.size(), 3u) << "held, it repeats";
        const int delay = moves[1].first - moves[0].first;
        EXPECT_GE(delay, 18) << "the first repeat waits (about 300 ms or more)";
        for (size_t m = 2; m < moves.size(); ++m) {
            EXPECT_LT(moves[m].first - moves[m - 1].first, delay) << "later repeats come faster";
            EXPECT_GE(moves[m].first - moves[m - 1].first, 6) << "but not every few frames";
        }
        EXPECT_LE(moves.back().first, 500 + 60 + 6) << "nothing moves after the release";
    }
}

// What the user sees of a HOME press and a disc taken out after the boot: frames of the open menu
// (its "close" item lit), then, once the menu is closed and the drive reports no disc, the error
// box over the game's last frame, and the run going on to its frame limit once the disc is back.
TEST(CorvaloBoot, HomeOpensTheMenuAndATakenOutDiscShowsTheErrorBox) {
    fs::path dir = corvalo::test::DiscPath() / "boot-run-home";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path script = dir / "home.txt";
    std::ofstream(script) << "0ms 0 connect remote\n100f 0 press a\n+100ms 0 release a\n"
                             "300f 0 press home\n+100ms 0 release home\n"
                             "400f 0 press home\n+100ms 0 release home\n";
    std::vector<corvalo::tools::tpl::Image> shown;
    // No disc from frame 500, for 200 checks of the drive (the error loop checks every 15 ms).
    RunOnDemoDisc(dir, "--frames 700 --drive-fault 500,4,200 --input " + script.string(), &shown);
    if (HasFatalFailure()) return;
    ASSERT_GT(shown.size(), 100u);

    // The menu's view is 608 units wide over 640 pixels and 456 x s units high over 480 pixels
    // (s = 480 / 456): a point of an item's face in pixels, beside its centred label. The open
    // menu shows "return to the menu" and "reset" as one blue and one red panel; nothing else in
    // the run looks like that.
    auto centre = [](platform::hbm::Item item) {
        const platform::hbm::Bounds b = platform::hbm::ItemBounds(item);
        return std::pair<uint32_t, uint32_t>(uint32_t((b.x0 + 6.0f + 304.0f) * 640.0f / 608.0f),
                                             uint32_t(240.0f - (b.y0 + b.y1) / 2));
    };
    const auto menuAt = centre(platform::hbm::Item::ReturnToMenu), resetAt = centre(platform::hbm::Item::Reset);
    const uint32_t menuX = menuAt.first, menuY = menuAt.second, resetX = resetAt.first, resetY = resetAt.second;
    auto blue = [](const Rgb& c) { return c.b > c.r + 60 && c.b > c.g + 40; };
    auto red = [](const Rgb& c) { return c.r > c.b + 60 && c.r > c.g + 60; };
    auto menu = [&](const corvalo::tools::tpl::Image& image) {
        const Rgb a = At(image, menuX, menuY), b = At(image, resetX, resetY);
        return (blue(a) && red(b)) || (red(a) && blue(b));
    };
    // The box: its white rim and its red inner panel, away from the text.
    auto box = [](const corvalo::tools::tpl::Image& image) {
        const Rgb rim = At(image, 83, 240), inner = At(image, 115, 165);
        return rim.r > 230 && rim.g > 230 && rim.b > 230 && inner.r > 140 && inner.g < 60 && inner.b < 80;
    };
    size_t firstMenu = shown.size(), firstBox = shown.size();
    for (size_t i = 0; i < shown.size(); ++i) {
        if (firstMenu == shown.size() && menu(shown[i])) firstMenu = i;
        if (firstBox == shown.size() && box(shown[i])) firstBox = i;
    }
    ASSERT_LT(firstMenu, shown.size()) << "the menu showed";
    ASSERT_LT(firstBox, shown.size()) << "the error box showed";
    EXPECT_LT(firstMenu, firstBox) << "the menu first, then the box";
    // The box has text: the middle of its inner panel is not all one colour.
    int textPixels = 0;
    for (uint32_t x = 150; x < 490; ++x)
        for (uint32_t y = 200; y < 280; ++y) {
            const Rgb c = At(shown[firstBox], x, y);
            textPixels += c.g > 90 && c.b > 90;
        }
    EXPECT_GT(textPixels, 60) << "the message is written in the box";
    // The disc came back: the run reached its frame limit (RunOnDemoDisc checked the clean exit)
    // with frames after the box.
    EXPECT_GT(shown.size(), firstBox + 1);
}

// A disc copy whose menus' root movie is cut in half: after the warning screen the player sees the
// console's box for a disc that cannot be read, in place of a black screen, and it stays until the
// run's frame limit ends the program (cleanly).
TEST(CorvaloBoot, ACutRootMovieShowsTheReadErrorBoxInsteadOfABlackScreen) {
    fs::path dir = corvalo::test::DiscPath() / "boot-run-cut-root";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path disc = dir / "disc";
    fs::copy(CORVALO_DEMO_DISC, disc, fs::copy_options::recursive);
    const fs::path movie = disc / "data" / "fe" / "wii_source" / "vyk" / "main.ovo";
    fs::resize_file(movie, fs::file_size(movie) / 2);
    const fs::path script = dir / "press.txt", log = dir / "run.log";
    std::ofstream(script) << "0ms 0 connect remote\n100f 0 press a\n+100ms 0 release a\n";
    std::vector<corvalo::tools::tpl::Image> shown;
    RunOnDemoDisc(dir, "--frames 400 --input " + script.string() + " --log " + log.string(), &shown, disc.string());
    if (HasFatalFailure()) return;
    const std::string text = corvalo::test::ReadHostFile(log);
    EXPECT_NE(text.find("FrontEnd: the root movie \"main\" cannot be used"), std::string::npos) << text;
    ASSERT_FALSE(shown.empty());
    // The last frame shown: the box's white rim and red inner panel, with text in it.
    const corvalo::tools::tpl::Image& last = shown.back();
    const Rgb rim = At(last, 83, 240), inner = At(last, 115, 165);
    EXPECT_TRUE(rim.r > 230 && rim.g > 230 && rim.b > 230) << "rim " << int(rim.r) << "," << int(rim.g) << "," << int(rim.b);
    EXPECT_TRUE(inner.r > 140 && inner.g < 60 && inner.b < 80) << "inner " << int(inner.r) << "," << int(inner.g) << "," << int(inner.b);
    int textPixels = 0;
    for (uint32_t x = 150; x < 490; ++x)
        for (uint32_t y = 200; y < 280; ++y) {
            const Rgb c = At(last, x, y);
            textPixels += c.g > 90 && c.b > 90;
        }
    EXPECT_GT(textPixels, 60) << "the message is written in the box";
}

// The HOME menu's items carry the labels of the console language's layout archive: white text
// inside each item's rectangle, other text in French than in English; the run's log does not
// complain of a layout without labels.
TEST(CorvaloBoot, TheHomeMenuLabelsItsItemsInTheConsoleLanguage) {
    struct Run {
        const char* language;
        std::vector<corvalo::tools::tpl::Image> shown;
        std::vector<int> numbers;
        std::string log;
    };
    Run runs[] = {{"english", {}, {}, {}}, {"french", {}, {}, {}}};
    for (Run& r : runs) {
        fs::path dir = corvalo::test::DiscPath() / (std::string("boot-run-home-labels-") + r.language);
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path script = dir / "home.txt", log = dir / "run.log";
        std::ofstream(script) << "0ms 0 connect remote\n100f 0 press a\n+100ms 0 release a\n"
                                 "300f 0 press home\n+100ms 0 release home\n"
                                 "400f 0 press home\n+100ms 0 release home\n";
        RunOnDemoDisc(dir, "--frames 450 --language " + std::string(r.language) + " --input " + script.string() +
                               " --log " + log.string(),
                      &r.shown, CORVALO_DEMO_DISC, &r.numbers);
        if (HasFatalFailure()) return;
        r.log = corvalo::test::ReadHostFile(log);
    }
    // An item's rectangle in pixels, 3 pixels inside its edge: 608 menu units over 640 pixels
    // across, one unit a pixel down (y up from the middle).
    struct Rect {
        uint32_t x0, y0, x1, y1;
    };
    auto rect = [](platform::hbm::Item item) {
        const platform::hbm::Bounds b = platform::hbm::ItemBounds(item);
        return Rect{uint32_t((b.x0 + 304.0f) * 640.0f / 608.0f) + 3, uint32_t(240.0f - b.y1) + 3,
                    uint32_t((b.x1 + 304.0f) * 640.0f / 608.0f) - 3, uint32_t(240.0f - b.y0) - 3};
    };
    auto white = [](const Rgb& c) { return c.r > 230 && c.g > 230 && c.b > 230; };
    // The frame shown at retrace 360, the menu fully open.
    auto open = [](const Run& r) -> const corvalo::tools::tpl::Image* {
        const corvalo::tools::tpl::Image* found = nullptr;
        for (size_t i = 0; i < r.numbers.size(); ++i)
            if (r.numbers[i] <= 360) found = &r.shown[i];
        return found;
    };
    const corvalo::tools::tpl::Image *english = open(runs[0]), *french = open(runs[1]);
    ASSERT_TRUE(english && french);
    for (platform::hbm::Item item : {platform::hbm::Item::Close, platform::hbm::Item::ReturnToMenu, platform::hbm::Item::Reset}) {
        SCOPED_TRACE(int(item));
        const Rect r = rect(item);
        int ink[2] = {0, 0}, differ = 0;
        for (uint32_t y = r.y0; y < r.y1; ++y)
            for (uint32_t x = r.x0; x < r.x1; ++x) {
                const bool e = white(At(*english, x, y)), f = white(At(*french, x, y));
                ink[0] += e, ink[1] += f, differ += e != f;
            }
        EXPECT_GT(ink[0], 100) << "an English label";
        EXPECT_GT(ink[1], 100) << "a French label";
        EXPECT_GT(differ, 100) << "the labels differ";
    }
    for (const Run& r : runs) EXPECT_EQ(r.log.find("holds no labels"), std::string::npos) << r.language;
}

// "Return to the menu" chosen in the HOME menu ends the run there: the timer thread is stopped and
// joined, the frames and the log are complete, and the process exits with 0 long before its frame
// limit.
TEST(CorvaloBoot, ReturningToTheConsoleMenuFromTheHomeMenuEndsTheRunCleanly) {
    fs::path dir = corvalo::test::DiscPath() / "boot-run-return-to-menu";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path script = dir / "menu.txt", log = dir / "run.log";
    // HOME as in the test above; in the menu the first down lands on "close", the second on the
    // item below it, "return to the menu", and A chooses it.
    std::ofstream(script) << "0ms 0 connect remote\n100f 0 press a\n+100ms 0 release a\n"
                             "300f 0 press home\n+100ms 0 release home\n"
                             "360f 0 press down\n+100ms 0 release down\n"
                             "390f 0 press down\n+100ms 0 release down\n"
                             "420f 0 press a\n+100ms 0 release a\n";
    std::vector<corvalo::tools::tpl::Image> shown;
    std::vector<int> numbers;
    RunOnDemoDisc(dir, "--frames 3000 --input " + script.string() + " --log " + log.string(), &shown,
                  CORVALO_DEMO_DISC, &numbers);
    if (HasFatalFailure()) return;
    const std::string text = corvalo::test::ReadHostFile(log);
    const size_t asked = text.find("corvalo: return to the console menu\n");
    const size_t purged = text.find("WiiExecutionMan: the timer thread has ended\n");
    ASSERT_NE(asked, std::string::npos) << text.substr(text.size() > 2000 ? text.size() - 2000 : 0);
    ASSERT_NE(purged, std::string::npos);
    EXPECT_LT(asked, purged);
    EXPECT_EQ(text.find('\n', purged) + 1, text.size()) << "the purge is the log's last line";
    ASSERT_FALSE(numbers.empty());
    EXPECT_LT(numbers.back(), 1000) << "the run ended at the choice, not at its frame limit";
}

}  // namespace
