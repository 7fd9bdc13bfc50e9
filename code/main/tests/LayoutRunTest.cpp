// Where the screens put their text, as a player sees it: each menu's bar sits on the text of its
// item (the middles of the bar's rows and of the text's ink rows within 2 pixels), each panel is
// in the middle of the 4:3 picture (x 320 within 2 pixels), and the phone's "New message" reads
// against what is behind it (a contrast of 4.5:1 or more).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "code/main/tests/RunSupport.h"

namespace {

namespace fs = std::filesystem;
using corvalo::test::At;
using corvalo::test::Image;
using corvalo::test::Rgb;

// Runs the executable with the script and reads back the last frame it dumped at or before
// `upTo` (every frame when `upTo` is 0: the last one).
Image RunAndTakeFrame(const std::string& name, const std::string& options, const std::string& script, int frames,
                      int upTo, std::string* log = nullptr) {
    const fs::path dir = corvalo::test::DiscPath() / ("layout-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir / "frames");
    std::ofstream(dir / "in.txt") << script;
    const std::string command = corvalo::test::CorvaloCommand(dir / "nand") + " " + options + " --frames " +
                                std::to_string(frames) + " --input " + (dir / "in.txt").string() + " --log " +
                                (dir / "log.txt").string() + " --dump-frames " + (dir / "frames").string();
    EXPECT_TRUE(corvalo::test::RunsClean(command + " >/dev/null 2>" + (dir / "err.txt").string(), dir / "err.txt"));
    if (log) *log = corvalo::test::ReadHostFile(dir / "log.txt");
    fs::path chosen;
    for (const fs::directory_entry& e : fs::directory_iterator(dir / "frames")) {
        const int number = std::atoi(e.path().stem().string().c_str() + std::string("frame_").size());
        if ((upTo == 0 || number <= upTo) && (chosen.empty() || e.path() > chosen)) chosen = e.path();
    }
    Image image;
    std::string error;
    EXPECT_FALSE(chosen.empty()) << name << ": no frame";
    if (!chosen.empty()) {
        EXPECT_TRUE(corvalo::tools::tpl::ReadPng(chosen.string(), image, error)) << error;
    }
    return image;
}

bool WhiteFrame(const Rgb& c) { return c.r > 230 && c.g > 230 && c.b > 230; }
bool PopupFrame(const Rgb& c) { return c.r > 200 && c.g > 100 && c.g < 180 && c.b < 70; }
bool PanelInside(const Rgb& c) { return corvalo::test::DarkBlue(c); }
// A chosen item: the menus' orange bar, or a popup's lit button (its orange frame and brown face).
bool Chosen(const Rgb& c) { return c.r > 100 && c.b < 75 && c.r > c.g + 40; }
// Text on the bars, the buttons and the panels: light in all three channels (the bars and the
// faces have next to no blue, the panels little red).
bool Ink(const Rgb& c) { return c.r > 150 && c.g > 140 && c.b > 100; }

struct Screen {
    const char* name;
    const char* options;
    std::string script;
    int frames, upTo;
    std::function<bool(const Rgb&)> panel;  // the pixels whose extent along `panelRow` is the panel
    uint32_t panelRow;
    uint32_t barColumn;                     // 0: no bar; else a column of the bar beside its text
    uint32_t textLeft, textRight;           // the columns of the chosen item's text
};

const char kBoot[] = "0ms 0 connect remote\n100f 0 press a\n+100ms 0 release a\n400f 0 press a\n+100ms 0 release a\n";
// Out of the sign-up film's spot before plus, as the free-skate menu tests do.
const char kFreeSkate[] =
    "0ms 0 connect nunchuk\n100f 0 press a\n+100ms 0 release a\n400f 0 press a\n+100ms 0 release a\n"
    "500f 0 press a\n+100ms 0 release a\n800f 0 press b\n+500ms 0 release b\n1100f 0 press plus\n+100ms 0 release plus\n";
// The Balance Board's stance question, its second button lit.
const char kStance[] = "0ms 0 connect remote\n0ms 3 connect board\n100f 0 press a\n+100ms 0 release a\n"
                       "400f 3 board 20 20 20 20\n500f 0 press right\n+100ms 0 release right\n";

TEST(CorvaloLayout, BarsSitOnTheirTextAndPanelsAreInTheMiddle) {
    const Screen screens[] = {
        {"main-menu", "", kBoot, 500, 495, WhiteFrame, 400, 180, 200, 440},
        {"options", "", std::string(kBoot) + "500f 0 press down\n+50ms 0 release down\n560f 0 press a\n+100ms 0 release a\n",
         700, 690, WhiteFrame, 400, 172, 178, 300},
        {"unplugged-popup", "", std::string(kBoot) + "700f 0 disconnect\n", 800, 795, PopupFrame, 300, 0, 0, 0},
        {"pause-menu", "", kFreeSkate, 1350, 0, PanelInside, 380, 215, 240, 400},
        {"stance-popup", "--start-game", kStance, 700, 0, PopupFrame, 300, 325, 333, 392},
    };
    for (const Screen& s : screens) {
        SCOPED_TRACE(s.name);
        const Image f = RunAndTakeFrame(s.name, s.options, s.script, s.frames, s.upTo);
        if (f.rgba.empty()) continue;
        int left = -1, right = -1;
        for (uint32_t x = 0; x < f.width; ++x)
            if (s.panel(At(f, x, s.panelRow))) right = int(x), left = left < 0 ? int(x) : left;
        ASSERT_GE(left, 0) << "no panel on row " << s.panelRow;
        EXPECT_NEAR((left + right) / 2.0, 319.5, 2.0) << "panel from x " << left << " to " << right;
        if (s.barColumn == 0) continue;
        // The bar: the first run of 10 or more chosen rows at its column below the title strip
        // (a popup's orange frame crosses the column in a few).
        int top = -1, bottom = -1;
        for (uint32_t y = 130, start = 0; y < 440 && bottom < 0; ++y) {
            const bool on = Chosen(At(f, s.barColumn, y));
            if (on && start == 0) start = y;
            if (!on && start != 0) {
                if (y - start >= 10) top = int(start), bottom = int(y) - 1;
                start = 0;
            }
        }
        ASSERT_GE(bottom, top + 10) << "no bar at column " << s.barColumn;
        // The ink of the text in and just around the bar.
        int inkTop = -1, inkBottom = -1;
        for (int y = top - 4; y <= bottom + 4; ++y)
            for (uint32_t x = s.textLeft; x < s.textRight; ++x)
                if (Ink(At(f, x, uint32_t(y)))) {
                    inkBottom = y, inkTop = inkTop < 0 ? y : inkTop;
                    break;
                }
        ASSERT_GE(inkTop, 0) << "no text on the bar";
        EXPECT_GT(inkTop, top) << "the text starts inside the bar";
        EXPECT_LT(inkBottom, bottom) << "and ends inside it";
        EXPECT_NEAR((inkTop + inkBottom) / 2.0, (top + bottom) / 2.0, 2.0)
            << "bar rows " << top << "-" << bottom << ", ink rows " << inkTop << "-" << inkBottom;
    }
}

// The relative luminance of a colour in sRGB, and the contrast of two.
double Luminance(const Rgb& c) {
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}
double Contrast(const Rgb& a, const Rgb& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Once the intro's call rings, "New message" shows left of the phone icon: its brightest ink
// against the most common colour right around it.
TEST(CorvaloLayout, TheNewMessageLabelStandsOutFromWhatIsBehindIt) {
    std::string log;
    const Image f = RunAndTakeFrame("new-message", "--start-game", "0ms 0 connect nunchuk\n", 2000, 0, &log);
    if (f.rgba.empty()) return;
    ASSERT_NE(log.find("IncomingCallManager: call 0 (\"kelvo_1_1\") rings"), std::string::npos);
    if (log.find("fe/hud/hudcellmoicon.ovo") == std::string::npos) GTEST_SKIP() << "the phone icon's HUD does not run in game";
    // The label's box: left of the icon (x 603 on), around its row.
    std::vector<uint32_t> colours;
    Rgb brightest{0, 0, 0};
    for (uint32_t y = 285; y < 303; ++y)
        for (uint32_t x = 476; x < 594; ++x) {
            const Rgb c = At(f, x, y);
            colours.push_back(f.rgba[size_t(y) * f.width + x]);
            if (Luminance(c) > Luminance(brightest)) brightest = c;
        }
    std::sort(colours.begin(), colours.end());
    uint32_t common = colours[0];
    size_t best = 0;
    for (size_t i = 0; i < colours.size();) {
        size_t j = i;
        while (j < colours.size() && colours[j] == colours[i]) ++j;
        if (j - i > best) best = j - i, common = colours[i];
        i = j;
    }
    const Rgb behind{int(common >> 24), int((common >> 16) & 0xFF), int((common >> 8) & 0xFF)};
    EXPECT_GE(Contrast(brightest, behind), 4.5) << "ink " << brightest.r << "," << brightest.g << "," << brightest.b
                                                << " on " << behind.r << "," << behind.g << "," << behind.b;
}

}  // namespace
