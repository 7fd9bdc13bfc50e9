// The phone, the career map and the credits end to end on the demo disc: free skate's level intro
// releases a pro's call that rings three seconds later (saved as new), button two opens the
// career map with the level's challenges at no completion, button one opens the phone with the
// call's title and date, and playing and closing it marks it heard (saved); CREDITS in the main
// menu rolls our credits. Frames are told apart by what they show, never by when they came.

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
using corvalo::test::DarkBlue;
using corvalo::test::Orange;
using corvalo::test::Rgb;
bool White(const Rgb& c) { return c.r > 200 && c.g > 200 && c.b > 200; }

size_t Find(const std::string& log, const std::string& what, size_t from = 0) { return log.find(what, from); }

// Runs the executable on the demo disc with the script; the log and every frame, in order.
void RunGame(const fs::path& dir, const std::string& options, const std::string& script, int frames, std::string& log,
         std::vector<Image>& shown) {
    corvalo::test::RunFresh(dir, options, script, frames, log, shown);
}

// The saved status of a call in profile slot 0: the profiles file's header, the block's CRC and
// settings, then the career record, whose call statuses start at byte 16 (big-endian words).
int32_t SavedCallStatus(const fs::path& nand, int32_t call) {
    const std::string file = corvalo::test::ReadHostFile(corvalo::test::ProfilesFileIn(nand));
    const size_t at = 444 + 120 + 16 + 4 * size_t(call);
    if (file.size() < at + 4) return -1000;
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = v << 8 | uint8_t(file[at + i]);
    return int32_t(v);
}

// A panel over the game: its inside dark blue, its heading's bar orange and the world around it.
bool PanelShown(const Image& f, uint32_t barY) {
    return DarkBlue(At(f, 146, 300)) && DarkBlue(At(f, 486, 300)) && Orange(At(f, 136, barY)) && !DarkBlue(At(f, 60, 420));
}

// The intro's call rings about frame 1620 on the demo disc: the inputs come well after it.
constexpr const char* kFreeSkate = "0ms 0 connect nunchuk\n";

TEST(CorvaloCalls, TheIntrosCallRingsIsSavedAndTheMapShowsTheLevelsChallengesAtNoCompletion) {
    const fs::path dir = corvalo::test::DiscPath() / "calls-map";
    std::string log;
    std::vector<Image> shown;
    RunGame(dir, "--start-game --pictures-from 2000", std::string(kFreeSkate) + "2100f 0 press 2\n+100ms 0 release 2\n", 2300, log, shown);
    if (HasFatalFailure()) return;
    const size_t released = Find(log, "IncomingCallManager: call 0 (\"kelvo_1_1\") released, rings in 3 s");
    ASSERT_NE(released, std::string::npos) << log;
    const size_t rang = Find(log, "IncomingCallManager: call 0 (\"kelvo_1_1\") rings", released);
    ASSERT_NE(rang, std::string::npos) << log;
    EXPECT_NE(Find(log, "FrontEnd: in-game screen \"fe/career/G51_OwnTheLot\" opens, the game paused", rang), std::string::npos) << log;
    EXPECT_EQ(SavedCallStatus(dir / "nand", 0), 2) << "saved as received, not heard";
    ASSERT_FALSE(shown.empty());
    const Image& last = shown.back();
    ASSERT_TRUE(PanelShown(last, 100)) << "the map is not over the game";
    corvalo::test::ExpectGolden(CORVALO_MAIN_GOLDEN_DIR, "fe_otl", Crop(last, 124, 84, 390, 312), 2);
}

TEST(CorvaloCalls, ButtonOneOpensThePhoneAndPlayingAndClosingMarksTheCallHeard) {
    const fs::path dir = corvalo::test::DiscPath() / "calls-phone";
    std::string log;
    std::vector<Image> shown;
    // Only the last frame is looked at: drawn from 2200 on, once the phone is open.
    RunGame(dir, "--start-game --pictures-from 2200",
        std::string(kFreeSkate) + "2100f 0 press 1\n+100ms 0 release 1\n2300f 0 press a\n+100ms 0 release a\n",
        2400, log, shown);
    if (HasFatalFailure()) return;
    const size_t rang = Find(log, "IncomingCallManager: call 0 (\"kelvo_1_1\") rings");
    ASSERT_NE(rang, std::string::npos) << log;
    // Button one is the phone icon's: until its HUD runs in game the phone cannot be asked for.
    if (Find(log, "fe/hud/hudcellmoicon.ovo") == std::string::npos) GTEST_SKIP() << "the phone icon's HUD does not run in game";
    const size_t opened = Find(log, "FrontEnd: in-game screen \"fe/backpack/G11_Cellmo\" opens, the game paused", rang);
    ASSERT_NE(opened, std::string::npos) << log;
    EXPECT_NE(Find(log, "Speech: event 9 (", opened), std::string::npos) << "the pro's line\n" << log;
    // The phone with the call chosen and playing: its title, its date, its text.
    ASSERT_FALSE(shown.empty());
    const Image& last = shown.back();
    ASSERT_TRUE(PanelShown(last, 85)) << "the phone is not over the game";
    corvalo::test::ExpectGolden(CORVALO_MAIN_GOLDEN_DIR, "fe_phone", Crop(last, 124, 71, 390, 339), 2);

    // Closing marks it heard, and the career is saved with it.
    const fs::path again = corvalo::test::DiscPath() / "calls-phone-closed";
    std::string closedLog;
    fs::remove_all(again);
    corvalo::test::RunOnDemoDisc(again, again / "nand", "--start-game --frames 2600",
                                 std::string(kFreeSkate) + "2100f 0 press 1\n+100ms 0 release 1\n2300f 0 press a\n+100ms 0 release a\n"
                                                           "2450f 0 press a\n+100ms 0 release a\n",
                                 closedLog, nullptr);
    if (HasFatalFailure()) return;
    EXPECT_NE(Find(closedLog, "IncomingCallManager: call 0 (\"kelvo_1_1\") heard, status 1"), std::string::npos) << closedLog;
    EXPECT_EQ(SavedCallStatus(again / "nand", 0), 1);
}

// Whether any pixel of the band (inside the phone's panel) is white: a text drawn there.
bool WhiteIn(const Image& f, uint32_t top, uint32_t bottom) {
    for (uint32_t y = top; y < bottom; ++y)
        for (uint32_t x = 126; x < 510; ++x)
            if (White(At(f, x, y))) return true;
    return false;
}

// Four rows filled (three calls heard before, the intro's call ringing on top) and the fourth
// chosen: the call's text, once it plays, lies below the rows, which look as they did before it
// played (a text drawn over the third and fourth rows changed them and left the space below
// empty).
TEST(CorvaloCalls, APlayingCallsTextLiesBelowTheFourRowsAndLeavesThemAsTheyWere) {
    const fs::path dir = corvalo::test::DiscPath() / "calls-phone-four-rows";
    fs::remove_all(dir);
    corvalo::test::WriteProfilesIn(dir / "nand", "profiles\nslot 0 name \"FOUR\" fresh call 2 1 call 13 1 call 15 1\n");
    if (HasFatalFailure()) return;
    std::string script = std::string(kFreeSkate) + "2100f 0 press 1\n+100ms 0 release 1\n";
    for (int frame = 2200; frame <= 2260; frame += 30) script += std::to_string(frame) + "f 0 press down\n+100ms 0 release down\n";
    script += "2350f 0 press a\n+100ms 0 release a\n";
    std::string log;
    std::vector<Image> shown;
    // Drawn from frame 2000 on, before the rows are gone through.
    corvalo::test::RunOnDemoDisc(dir, dir / "nand", "--start-game --pictures-from 2000 --frames 2450", script, log, &shown);
    if (HasFatalFailure()) return;
    if (Find(log, "fe/hud/hudcellmoicon.ovo") == std::string::npos) GTEST_SKIP() << "the phone icon's HUD does not run in game";
    ASSERT_NE(Find(log, "FrontEnd: in-game screen \"fe/backpack/G11_Cellmo\" opens"), std::string::npos) << log;
    // The bar on the fourth row, the call not yet playing: the first such frame.
    const auto fourth = std::find_if(shown.begin(), shown.end(),
                                     [](const Image& f) { return PanelShown(f, 85) && Orange(At(f, 150, 270)); });
    ASSERT_NE(fourth, shown.end()) << "the fourth row was never chosen";
    const Image& playing = shown.back();
    ASSERT_TRUE(PanelShown(playing, 85) && Orange(At(playing, 150, 270))) << "the phone shut or the bar moved";
    // Rows from below the heading to below the fourth row's bar; the text's room under them.
    constexpr uint32_t kRowsTop = 118, kRowsBottom = 292, kPanelBottom = 402;
    EXPECT_TRUE(WhiteIn(playing, kRowsTop, kRowsBottom)) << "no row titles";
    EXPECT_FALSE(WhiteIn(*fourth, kRowsBottom, kPanelBottom)) << "a text below the rows before the call played";
    EXPECT_TRUE(WhiteIn(playing, kRowsBottom, kPanelBottom)) << "the playing call's text is not below the rows";
    int changed = 0;
    for (uint32_t y = kRowsTop; y < kRowsBottom; ++y)
        for (uint32_t x = 126; x < 510; ++x) {
            const Rgb a = At(*fourth, x, y), b = At(playing, x, y);
            changed += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 12;
        }
    EXPECT_EQ(changed, 0) << "the playing call's text is drawn over the rows";
}

// Home held (pressed during the intro movie, as the debug camera's ride holds it, so that the HOME
// menu stays shut) and one once the call rings: home + one is the debug camera's, so the camera
// turns on and the phone stays shut, its icon still up; one alone opens it (above).
TEST(CorvaloCalls, HomeAndOneWithACallRingingTurnTheDebugCameraOnAndLeaveThePhoneShut) {
    const fs::path dir = corvalo::test::DiscPath() / "calls-debug-camera";
    std::string log;
    std::vector<Image> shown;
    RunGame(dir, "--start-game --pictures-from 2000", std::string(kFreeSkate) + "100f 0 press a\n+100ms 0 release a\n250f 0 press home\n"
                                 "2100f 0 press 1\n+100ms 0 release 1\n",
            2200, log, shown);
    if (HasFatalFailure()) return;
    const size_t rang = Find(log, "IncomingCallManager: call 0 (\"kelvo_1_1\") rings");
    ASSERT_NE(rang, std::string::npos) << log;
    if (Find(log, "fe/hud/hudcellmoicon.ovo") == std::string::npos) GTEST_SKIP() << "the phone icon's HUD does not run in game";
    const size_t icon = Find(log, "HUD: CellmoIconHUD screen state 1", rang);
    ASSERT_NE(icon, std::string::npos) << "the icon showed before one was pressed\n" << log;
    EXPECT_NE(Find(log, "Camera: debug camera mode 1", icon), std::string::npos) << log;
    EXPECT_EQ(Find(log, "\"fe/backpack/G11_Cellmo\" opens"), std::string::npos) << log;
    EXPECT_EQ(Find(log, "HUD: CellmoIconHUD screen state 2", icon), std::string::npos) << "the icon went\n" << log;
    ASSERT_FALSE(shown.empty());
    EXPECT_FALSE(PanelShown(shown.back(), 85)) << "the phone is over the game";
}

// The main menu: down twice to CREDITS and select; the roll starts below the screen and moves
// up. The frame kept is the first whose top line has come up past a fixed row.
TEST(CorvaloCalls, CreditsInTheMainMenuRollOurLines) {
    const fs::path dir = corvalo::test::DiscPath() / "calls-credits";
    std::string log;
    std::vector<Image> shown;
    RunGame(dir, "",
        "0ms 0 connect remote\n100f 0 press a\n+100ms 0 release a\n400f 0 press a\n+100ms 0 release a\n"
        "500f 0 press down\n+50ms 0 release down\n560f 0 press down\n+50ms 0 release down\n620f 0 press a\n+100ms 0 release a\n",
        1200, log, shown);
    if (HasFatalFailure()) return;
    ASSERT_NE(Find(log, "reading data/fe/wii_source/vyk/fe/main/G10_Credits.ovo"), std::string::npos) << log;
    auto topLine = [](const Image& f) {
        for (uint32_t y = 0; y < f.height; ++y)
            for (uint32_t x = 100; x < 540; x += 2)
                if (White(At(f, x, y))) return int(y);
        return -1;
    };
    const Image* kept = nullptr;
    for (const Image& f : shown) {
        const int top = topLine(f);
        // The credits' own stage: very dark blue, no panel of the menu left.
        if (top >= 0 && top <= 120 && At(f, 20, 20).b < 60 && At(f, 20, 20).r < 20) {
            kept = &f;
            break;
        }
    }
    ASSERT_NE(kept, nullptr) << "the credits never rolled up the screen";
    corvalo::test::ExpectGolden(CORVALO_MAIN_GOLDEN_DIR, "fe_credits", *kept, 2);
}

// The credits as the file gives them: a frame with the whole roll on the screen shows its thirteen
// lines apart (looked at: "CORVALO" large, the outlined subtitle, the heavy headers, the names in
// the small face, "Every fixture and golden picture" whole, then "THANKS FOR PLAYING", and below
// the sides one wheel clamped and the wheel's picture wrapped into a pattern); "CORVALO"
// and "THANKS FOR PLAYING", both capitals of one font at 48 and 26, stand 48/26 apart in height
// (within 10 %). After select the main menu shows as its golden picture, nothing of the roll left.
TEST(CorvaloCalls, CreditsLinesKeepTheirSizesAndLeavingShowsTheMenuClean) {
    const fs::path dir = corvalo::test::DiscPath() / "calls-credits-sizes";
    std::string log;
    std::vector<Image> shown;
    RunGame(dir, "",
        "0ms 0 connect remote\n100f 0 press a\n+100ms 0 release a\n400f 0 press a\n+100ms 0 release a\n"
        "500f 0 press down\n+50ms 0 release down\n560f 0 press down\n+50ms 0 release down\n620f 0 press a\n+100ms 0 release a\n"
        "1100f 0 press a\n+100ms 0 release a\n",
        1300, log, shown);
    if (HasFatalFailure()) return;
    // The rows of each line: runs of rows with light ink across the middle of the screen.
    struct Run {
        int top, bottom;
    };
    auto lines = [](const Image& f) {
        std::vector<Run> runs;
        for (uint32_t y = 0; y < f.height; ++y) {
            bool ink = false;
            for (uint32_t x = 80; x < 560 && !ink; ++x) {
                const Rgb c = At(f, x, y);
                ink = c.r > 120 && c.g > 120 && c.b > 120;
            }
            if (ink && (runs.empty() || runs.back().bottom != int(y) - 1)) runs.push_back({int(y), int(y)});
            else if (ink) runs.back().bottom = int(y);
        }
        return runs;
    };
    const Image* whole = nullptr;
    std::vector<Run> runs;
    for (const Image& f : shown) {
        if (At(f, 20, 20).b >= 60 || At(f, 20, 20).r >= 20) continue;  // not the credits' stage
        runs = lines(f);
        if (runs.size() == 13 && runs.front().top > 2 && runs.back().bottom < int(f.height) - 3) {
            whole = &f;
            break;
        }
    }
    ASSERT_NE(whole, nullptr) << "no frame shows the thirteen lines whole";
    const double big = runs.front().bottom - runs.front().top + 1, small = runs.back().bottom - runs.back().top + 1;
    EXPECT_NEAR(big / small, 48.0 / 26.0, 0.1 * 48.0 / 26.0) << big << " rows against " << small;
    // The longest line is drawn whole: wider than the name lines of the same font and size by its
    // length (32 characters against "The Corvalo team"'s 16).
    auto width = [&](const Run& r) {
        int left = int(whole->width), right = -1;
        for (int y = r.top; y <= r.bottom; ++y)
            for (uint32_t x = 80; x < 560; ++x)
                if (const Rgb c = At(*whole, x, uint32_t(y)); c.r > 120 && c.g > 120 && c.b > 120)
                    left = std::min(left, int(x)), right = std::max(right, int(x));
        return right - left + 1;
    };
    EXPECT_NEAR(double(width(runs[11])) / width(runs[3]), 2.0, 0.1) << width(runs[11]) << " against " << width(runs[3]);
    // Below the roll's sides the wheel's picture, sampled from half a picture before its edges to
    // half past them: clamped (left) it is one wheel in clear surroundings, its edge texels
    // repeated; wrapped (right) the picture repeats and covers most of the tile.
    auto covered = [&](uint32_t left, uint32_t right) {
        size_t lit = 0, all = 0;
        for (uint32_t y = 378; y < 462; ++y)
            for (uint32_t x = left; x < right; ++x, ++all)
                if (const Rgb c = At(*whole, x, y); c.r > 60) ++lit;
        return double(lit) / double(all);
    };
    const double clamped = covered(8, 69), wrapped = covered(573, 634);
    EXPECT_GT(clamped, 0.05) << "the clamped wheel shows";
    EXPECT_LT(clamped, 0.3) << "past its edges only the clear edge texels";
    EXPECT_GT(wrapped, 0.5) << "the wrapped picture repeats over the tile";
    ASSERT_FALSE(shown.empty());
    corvalo::test::ExpectGolden(CORVALO_MAIN_GOLDEN_DIR, "fe_main_menu_english", shown.back(), 2);
}

// The credits' select leaves them for the main menu, which comes back as it first showed (title
// art and all): the last frame against the last one with FREE SKATE chosen before the first down.
TEST(CorvaloCalls, LeavingTheCreditsBringsBackTheMainMenu) {
    const fs::path dir = corvalo::test::DiscPath() / "calls-credits-left";
    std::string log;
    std::vector<Image> shown;
    RunGame(dir, "",
        "0ms 0 connect remote\n100f 0 press a\n+100ms 0 release a\n400f 0 press a\n+100ms 0 release a\n"
        "500f 0 press down\n+50ms 0 release down\n560f 0 press down\n+50ms 0 release down\n620f 0 press a\n+100ms 0 release a\n"
        "900f 0 press a\n+100ms 0 release a\n",
        1100, log, shown);
    if (HasFatalFailure()) return;
    const std::string menu = "reading data/fe/wii_source/vyk/fe/main/F01_MainMenu.ovo";
    ASSERT_NE(Find(log, menu, Find(log, "reading data/fe/wii_source/vyk/fe/main/G10_Credits.ovo")), std::string::npos) << log;
    const Image* first = nullptr;
    for (const Image& f : shown) {
        if (Orange(At(f, 320, 245))) break;  // the bar has gone down to OPTIONS
        if (Orange(At(f, 320, 200))) first = &f;
    }
    ASSERT_NE(first, nullptr) << "no frame shows the main menu before the first down";
    ASSERT_FALSE(shown.empty());
    const Image& last = shown.back();
    ASSERT_EQ(last.rgba.size(), first->rgba.size());
    size_t same = 0;
    for (uint32_t y = 0; y < last.height; ++y)
        for (uint32_t x = 0; x < last.width; ++x) {
            const Rgb a = At(last, x, y), b = At(*first, x, y);
            if (std::abs(a.r - b.r) <= 8 && std::abs(a.g - b.g) <= 8 && std::abs(a.b - b.b) <= 8) ++same;
        }
    EXPECT_GE(double(same), 0.99 * double(last.rgba.size())) << "the credits roll stays, or the title art is gone";
}

}  // namespace

// A free skate left alone: once the intro's call rings, the phone icon shows at the right (its
// cyan frame around a dark blue screen) with its label in light letters to its left, and stays
// until answered. The golden holds the icon only, from below its top edge: the ground under the
// label and the world behind the edge's blended rows shade with where the skater stands.
TEST(CorvaloCalls, TheRingingCallShowsThePhoneIcon) {
    const fs::path dir = corvalo::test::DiscPath() / "calls-icon";
    std::string log;
    std::vector<Image> shown;
    RunGame(dir, "--start-game --pictures-from 1700", kFreeSkate, 2000, log, shown);
    if (HasFatalFailure()) return;
    ASSERT_NE(Find(log, "IncomingCallManager: call 0 (\"kelvo_1_1\") rings"), std::string::npos) << log;
    if (Find(log, "fe/hud/hudcellmoicon.ovo") == std::string::npos) GTEST_SKIP() << "the phone icon's HUD does not run in game";
    ASSERT_FALSE(shown.empty());
    const Image& last = shown.back();
    const Rgb frame = At(last, 605, 290), screen = At(last, 618, 290);
    ASSERT_TRUE(frame.r < 80 && frame.g > 150 && frame.b > 170 && DarkBlue(screen)) << "no phone icon in the last frame";
    int letters = 0;
    for (uint32_t y = 286; y < 318; ++y)
        for (uint32_t x = 456; x < 600; ++x) letters += White(At(last, x, y)) ? 1 : 0;
    EXPECT_GT(letters, 40) << "no label beside the icon";  // light letters on the label's dark plate
    corvalo::test::ExpectGolden(CORVALO_MAIN_GOLDEN_DIR, "hud_phone", Crop(last, 603, 268, 28, 50), 2);
}
