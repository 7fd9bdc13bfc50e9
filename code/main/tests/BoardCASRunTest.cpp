// The Balance Board and the create-a-skater screens end to end on the demo disc: the main menu's
// BOARD shows the weight a board line puts on the board, CREATE A SKATER's HATS lists the hats with
// the no-hat entry first beside the preview skater, and a free skate with a Remote and a board on channel 3 draws the board's
// gauge under the HUD, its point where the lean puts it and moving right under a right-leaning
// line. Frames are told apart by what they show, never by when they came.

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

using corvalo::test::At;
using corvalo::test::Crop;
using corvalo::test::Rgb;

// Runs the executable on the demo disc with the script; the log and every frame, in order.
void RunCorvalo(const fs::path& dir, const std::string& options, const std::string& script, int frames, std::string& log,
         std::vector<Image>& shown) {
    corvalo::test::RunFresh(dir, options, script, frames, log, shown);
}

// A Remote on channel 0 and a board on channel 3, empty until its zero point is taken (some 250
// frames), then the `board` line; A past the health-and-safety screen and the boot screen, then
// `downs` presses of down in the main menu and A on that item.
std::string MenuScript(const std::string& board, int downs) {
    std::string s = "0ms 0 connect remote\n0ms 3 connect board\n100f 0 press a\n+100ms 0 release a\n400f 0 press a\n"
                    "+100ms 0 release a\n450f 3 " + board + "\n";
    for (int i = 0; i < downs; ++i) s += std::to_string(500 + 30 * i) + "f 0 press down\n+50ms 0 release down\n";
    return s + "700f 0 press a\n+100ms 0 release a\n";
}

TEST(CorvaloBoardScreen, BoardShowsTheWeightOfTheBoardLine) {
    const fs::path dir = corvalo::test::DiscPath() / "board-screen";
    std::string log;
    std::vector<Image> shown;
    RunCorvalo(dir, "", MenuScript("board 18 20 17.5 19", 3), 900, log, shown);
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(log.find("reading data/fe/wii_source/vyk/fe/main/F03_BalanceBoard.ovo"), std::string::npos) << log;
    // 18 + 20 + 17.5 + 19 kg: "74.5 kg" on the screen.
    corvalo::test::ExpectGolden(CORVALO_MAIN_GOLDEN_DIR, "fe_board", shown.back(), 2);
}

TEST(CorvaloCreateASkater, TheHatListStartsWithNoHat) {
    const fs::path dir = corvalo::test::DiscPath() / "create-a-skater";
    std::string log;
    std::vector<Image> shown;
    // The editor loads its catalogue and skater over the frames after the screen opens; then
    // HATS, the seventh of its screens.
    std::string script = MenuScript("board 0 0 0 0", 4);
    for (int i = 0; i < 6; ++i) script += std::to_string(1600 + 30 * i) + "f 0 press down\n+50ms 0 release down\n";
    script += "1800f 0 press a\n+100ms 0 release a\n";
    RunCorvalo(dir, "--pictures-from 1500", script, 2000, log, shown);  // the last frame alone is looked at
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(log.find("reading data/fe/wii_source/vyk/fe/createaskater/F02_CreateASkater.ovo"), std::string::npos) << log;
    ASSERT_NE(log.find("CACManager: loaded (the created skater)"), std::string::npos) << log;
    ASSERT_NE(log.find("CaCSkater: cacplayer_1 ready: LOD 0 "), std::string::npos) << log;
    // The preview skater in its frame on the screen's right: its shirt's blue about the middle.
    const Image& last = shown.back();
    int shirt = 0;
    for (uint32_t y = 140; y < 240; ++y)
        for (uint32_t x = 400; x < 560; ++x) {
            const Rgb c = At(last, x, y);
            shirt += c.b > 120 && c.r < 40 && c.g < 80 ? 1 : 0;
        }
    EXPECT_GT(shirt, 1000) << "no preview skater";
    // The panel: "No hat" first, then the hats of the brand the list opens on: the first brand
    // the new skater has a hat of (the starting wardrobe's green cap, beside a locked orange one),
    // not the first brand listed, whose two hats are both locked.
    // The preview's idle starts when the editor has loaded on the character assets' thread, so
    // its pose in a given frame is no golden's.
    corvalo::test::ExpectGolden(CORVALO_MAIN_GOLDEN_DIR, "fe_cas", Crop(last, 63, 73, 281, 387), 2);
}

// The gauge's two pictures in a frame: the ellipse's cyan outline and the point's magenta disc.
// The frame's copy filter softens edges by about a pixel, so a pixel counts as outline where it is
// at least half cyan over the grey-to-white background (red under a quarter of green plus blue).
struct Gauge {
    int ellipseLeft = 10000, ellipseRight = -1, ellipseTop = 10000, ellipseBottom = -1;
    double pointX = 0, pointY = 0;
    int pointPixels = 0;
};
Gauge Measure(const Image& f) {
    Gauge g;
    double sx = 0, sy = 0;
    for (uint32_t y = 300; y < 400 && y < f.height; ++y)
        for (uint32_t x = 200; x < 440 && x < f.width; ++x) {
            const Rgb c = At(f, x, y);
            if (c.g > 200 && c.b > 200 && 4 * c.r < c.g + c.b) {
                g.ellipseLeft = std::min(g.ellipseLeft, int(x)), g.ellipseRight = std::max(g.ellipseRight, int(x));
                g.ellipseTop = std::min(g.ellipseTop, int(y)), g.ellipseBottom = std::max(g.ellipseBottom, int(y));
            } else if (c.r > 200 && c.g < 60 && c.b > 200) {
                sx += x + 0.5, sy += y + 0.5;
                ++g.pointPixels;
            }
        }
    if (g.pointPixels) g.pointX = sx / g.pointPixels, g.pointY = sy / g.pointPixels;
    return g;
}

TEST(CorvaloBoardGauge, TheGaugeShowsWhereTheLeanPutsItsPoint) {
    struct Case {
        const char* name;
        const char* board;  // front right, rear right, front left, rear left
        bool leansRight;
    };
    const Case cases[] = {{"board-gauge-still", "board 20 20 20 20", false}, {"board-gauge-right", "board 32 32 8 8", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The board empty until its zero point is taken, then someone on it standing still; as the
        // game begins the board's popups ask for the stance (A: the first answer) and for the
        // centre point (right: start), which the board then takes, and the gauge shows.
        const std::string script = std::string("0ms 0 connect remote\n0ms 3 connect board\n100f 0 press a\n+100ms 0 release a\n") +
                                   "400f 3 board 20 20 20 20\n500f 0 press a\n+100ms 0 release a\n600f 0 press right\n"
                                   "+100ms 0 release right\n900f 3 " + c.board + "\n";
        std::string log;
        std::vector<Image> shown;
        RunCorvalo(corvalo::test::DiscPath() / c.name, "--start-game --pictures-from 900", script, 1100, log, shown);  // the last frame
        EXPECT_NE(log.find("FrontEnd: control scheme 0"), std::string::npos) << "the board's scheme";
        ASSERT_FALSE(shown.empty());
        const Gauge g = Measure(shown.back());
        // The ellipse's outline covers columns 1-126 and rows 3-28 of its picture, drawn from
        // (320 - 64, 340): pixel for pixel at x 257-382 and y 343-368.
        ASSERT_GE(g.ellipseRight, 0) << "no ellipse in the last frame";
        EXPECT_NEAR(g.ellipseLeft, 257, 1);
        EXPECT_NEAR(g.ellipseRight, 382, 1);
        EXPECT_NEAR(g.ellipseTop, 343, 1);
        EXPECT_NEAR(g.ellipseBottom, 368, 1);
        // The point: a disc at (64, 8) of its picture, drawn from (x - 64, y).
        ASSERT_GT(g.pointPixels, 50) << "no point in the last frame";
        if (!c.leansRight) {
            EXPECT_NEAR(g.pointX, 320.0, 1.0);
            EXPECT_NEAR(g.pointY, 330.0 + 8.0, 1.0);
            continue;
        }
        EXPECT_GT(g.pointX, 330.0) << "a right lean moves the point right";
        // On the parabola: t = (x - 320) / 62, y = 354 - 24 (1 - t^2).
        const double t = (g.pointX - 320.0) / 62.0;
        EXPECT_NEAR(g.pointY, 354.0 - 24.0 * (1.0 - t * t) + 8.0, 1.0);
    }
}

// The popups' buttons in free skate: the board's stance question opens with Goofy lit (the
// player's stance is not regular), right lights Regular and A answers it; the log names the
// answer by its button's text and the board's stance is regular, and the next popup, the centre
// point's request, shows no buttons. The frames show the popup's English texts, never a label.
TEST(CorvaloBoardPopup, RightAndAChooseTheStanceQuestionsSecondButton) {
    const std::string script = "0ms 0 connect remote\n0ms 3 connect board\n100f 0 press a\n+100ms 0 release a\n"
                               "400f 3 board 20 20 20 20\n500f 0 press right\n+100ms 0 release right\n"
                               "560f 0 press a\n+100ms 0 release a\n";
    std::string log;
    std::vector<Image> shown;
    RunCorvalo(corvalo::test::DiscPath() / "board-popup", "--start-game", script, 700, log, shown);
    const size_t answered = log.find("FrontEnd: popup answered with button 1 \"Regular\"");
    ASSERT_NE(answered, std::string::npos) << log;
    EXPECT_NE(log.find("InputManager: the Balance Board's stance is regular", answered), std::string::npos);
    EXPECT_EQ(log.find("FrontEnd: popup answered with button 0"), std::string::npos) << "one answer, the second button";

    // Each frame by what its popup's button row shows: 0 or 1 the lit button, -1 no row.
    auto count = [](const Image& f, uint32_t left, uint32_t right, auto&& is) {
        int n = 0;
        for (uint32_t y = 286; y < 326; ++y)
            for (uint32_t x = left; x < right; ++x) n += is(At(f, x, y)) ? 1 : 0;
        return n;
    };
    auto orange = [](const Rgb& c) { return c.r > 200 && c.g > 100 && c.g < 180 && c.b < 70; };
    auto grey = [](const Rgb& c) { return c.r > 100 && c.r < 130 && c.g > 100 && c.g < 130 && c.b > 115 && c.b < 145; };
    std::vector<int> lit;
    const Image* regular = nullptr;
    // The popup's box: its orange left edge.
    auto popup = [&](const Image& f) {
        int n = 0;
        for (uint32_t y = 150; y < 330; ++y) n += orange(At(f, 161, y)) ? 1 : 0;
        return n > 170;
    };
    for (const Image& f : shown) {
        int row = -1;
        if (popup(f) && count(f, 236, 402, grey) > 50) {
            const int first = count(f, 236, 320, orange), second = count(f, 320, 402, orange);
            row = first > 200 && second < 50 ? 0 : second > 200 && first < 50 ? 1 : 2;
        }
        if (row == 1) regular = &f;
        if (lit.empty() || lit.back() != row) lit.push_back(row);
    }
    // Before the popup no row; Goofy lit, then Regular, then the request without buttons.
    EXPECT_EQ(lit, (std::vector<int>{-1, 0, 1, -1}));
    ASSERT_NE(regular, nullptr);
    // The question's box: the title, the English question and the two buttons, Regular lit.
    corvalo::test::ExpectGolden(CORVALO_MAIN_GOLDEN_DIR, "fe_popup_stance", Crop(*regular, 161, 148, 318, 184), 2);
}

}  // namespace
