// The player overlays end to end on the demo disc: the bail indicator over the kicker's bail of
// grind_bail.txt, and the level intro's spoken lines on the subtitle line for a player who has
// subtitles on. Frames are told apart by what they show, never by when they came.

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
using corvalo::test::Count;
using corvalo::test::Crop;
using corvalo::test::Rgb;
bool White(const Rgb& c) { return c.r > 235 && c.g > 235 && c.b > 235; }
bool Red(const Rgb& c) { return c.r > 170 && c.g < 50 && c.b < 50; }

struct RunOutput {
    std::string log;
    std::vector<Image> frames;  // in the order shown
};

// The executable on the demo disc with `options`, its flash folder in `dir` (kept when asked:
// a test may have put a profile there); the log and every frame.
void RunCorvalo(const fs::path& dir, const std::string& options, RunOutput& run, bool keepNand = false) {
    if (!keepNand) fs::remove_all(dir);
    corvalo::test::RunOnDemoDisc(dir, dir / "nand", options, "", run.log, &run.frames);
}

// The bail indicator's banner, in frame pixels: a white frame around red, across the upper middle.
constexpr uint32_t kBannerLeft = 190, kBannerTop = 101, kBannerWidth = 259, kBannerHeight = 54;
bool ShowsBanner(const Image& f) {
    return White(At(f, 191, 101)) && White(At(f, 448, 154)) && Red(At(f, 196, 106)) && Red(At(f, 444, 150));
}

// The subtitle line's dark band along the bottom, in frame pixels, with white text in its middle.
constexpr uint32_t kBandLeft = 136, kBandTop = 400, kBandWidth = 474, kBandHeight = 46;
bool ShowsSubtitle(const Image& f) {
    // The band's own colour (5, 5, 15) at its four corners.
    const auto band = [](const Rgb& c) { return c.r <= 12 && c.g <= 12 && c.b >= 8 && c.b <= 24; };
    if (!band(At(f, 138, 400)) || !band(At(f, 608, 400)) || !band(At(f, 138, 445)) || !band(At(f, 608, 445))) return false;
    uint32_t white = 0;
    for (uint32_t y = 404; y < 446; ++y)
        for (uint32_t x = 180; x < 570; ++x) white += White(At(f, x, y));
    return white > 100;
}

TEST(CorvaloOverlays, TheBailIndicatorShowsOverTheBailOffTheKicker) {
    const fs::path dir = corvalo::test::DiscPath() / "overlay-bail";
    RunOutput run;
    // Drawn from frame 1700 on, well before the bail (near 2000).
    RunCorvalo(dir, "--start-game --input " + std::string(CORVALO_RIDES) + "/grind_bail.txt --pictures-from 1700 --frames 2500", run);
    if (HasFatalFailure()) return;
    // The indicator goes up with the bail and down when the skater is back on his board, once each.
    const size_t shown = run.log.find("HUD: the wipeout indicator shows");
    ASSERT_NE(shown, std::string::npos) << run.log;
    EXPECT_EQ(Count(run.log, "HUD: the wipeout indicator shows"), 1u) << run.log;
    EXPECT_NE(run.log.find("HUD: the wipeout indicator hides", shown), std::string::npos) << run.log;
    EXPECT_LT(run.log.find("Camera: shot wipeout at step"), shown) << "the bail comes first";
    // The skater's wipeout flag is up from the fall to the respawn (the bail's clip keeps it up
    // while the ragdoll has the body), so the banner stays over the whole bail, not a few frames
    // of the fall, and goes once the skater is back; the last frame showing it is the golden.
    size_t first = run.frames.size(), last = 0;
    for (size_t i = 0; i < run.frames.size(); ++i)
        if (ShowsBanner(run.frames[i])) first = std::min(first, i), last = i;
    ASSERT_LT(first, run.frames.size()) << "no frame shows the banner";
    EXPECT_GT(last - first, 60u) << "up for more than a second of the bail";
    EXPECT_LT(last + 60, run.frames.size()) << "down again after the respawn";
    corvalo::test::ExpectGolden(CORVALO_MAIN_GOLDEN_DIR, "hud_wipeout", Crop(run.frames[last], kBannerLeft, kBannerTop, kBannerWidth,
                                                                             kBannerHeight), 2);
}

TEST(CorvaloOverlays, TheLevelIntrosLinesShowOnTheSubtitleLine) {
    const fs::path dir = corvalo::test::DiscPath() / "overlay-subtitles";
    fs::remove_all(dir);
    corvalo::test::WriteProfilesIn(dir / "nand", "profiles\nslot 0 name \"SUBS\" fresh subtitles 1\n");
    if (HasFatalFailure()) return;
    RunOutput run;
    RunCorvalo(dir, "--start-game --cutscene london_intro_nis --frames 1000", run, true);
    if (HasFatalFailure()) return;
    EXPECT_NE(run.log.find("Scene: london_intro_nis subtitles start, 3 key frames, shown"), std::string::npos) << run.log;
    const size_t line = run.log.find("HUD: subtitle \"Ride the park, land the tricks\"");
    ASSERT_NE(line, std::string::npos) << run.log;
    EXPECT_NE(run.log.find("HUD: subtitle \"Time to beat\"", line), std::string::npos) << run.log;
    const Image* shown = nullptr;
    for (const Image& f : run.frames)
        if (ShowsSubtitle(f) && !shown) shown = &f;
    ASSERT_NE(shown, nullptr) << "no frame shows a subtitle";
    corvalo::test::ExpectGolden(CORVALO_MAIN_GOLDEN_DIR, "hud_subtitle", Crop(*shown, kBandLeft, kBandTop, kBandWidth, kBandHeight), 2);
}

}  // namespace
