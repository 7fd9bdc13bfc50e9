// The create-a-skater editor end to end on the demo disc: the ride tools/disc/rides/cas.txt opens
// every screen of the editor from the main menu on a profile with a board sponsorship, makes one
// change on each and saves; each screen's panel matches its golden and the preview skater (or
// board) stays inside its frame on every frame it is drawn; then the saved skater starts a game
// in the green trousers the ride chose.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "code/main/tests/RunSupport.h"
#include "code/main/tests/SavedProfiles.h"
#include "tests/support/Golden.h"
#include "tests/support/TestPlatform.h"
#include "tools/tpl/TplWriter.h"

namespace {

namespace fs = std::filesystem;
using corvalo::test::At;
using corvalo::test::Crop;
using corvalo::test::Rgb;
using corvalo::tools::tpl::Image;

// The editor's screens in the ride's order: the golden's name and the frame the screen opens at
// (A on the first screen's row), each 170 frames after the last; B leaves it 140 frames later.
// Belts, glasses and wristbands are on the accessories' page, the first screen's last row: the
// page opens at the belts' step and the belts 20 frames on; B goes back to the page, and the
// glasses and wristbands open from there at their steps.
// The dumped frames' numbers run a frame or two off the script's, so the looks keep 10 frames
// clear of both ends.
constexpr int kFirstScreen = 1600, kScreenStep = 170, kScreenShown = 140, kClear = 10;
const char* const kScreens[] = {"body", "head", "hair", "tops", "bottoms", "shoes", "hats",
                                "deck", "trucks", "wheels", "tuning", "sponsors", "save", "belts",
                                "glasses", "wristbands"};

// Where the movie puts its pieces on the 640 x 480 frame (stage units halved, 107 to the right):
// the panel, and the preview's frame with its white edge.
struct Box {
    int left, top, right, bottom;  // right and bottom excluded
    bool Holds(int x, int y, int margin) const {
        return x >= left - margin && x < right + margin && y >= top - margin && y < bottom + margin;
    }
};
constexpr Box kPanel{63, 73, 344, 460}, kFrame{363, 73, 634, 460};
// The backdrop's colour everywhere else, and the frame's inside.
constexpr Rgb kBackdrop{12, 22, 47}, kFrameInside{27, 31, 43};

bool Near(const Rgb& a, const Rgb& b, int within) {
    return std::abs(a.r - b.r) <= within && std::abs(a.g - b.g) <= within && std::abs(a.b - b.b) <= within;
}

// Pixels of the preview: inside the frame's edge, other than its inside colour.
int PreviewPixels(const Image& f) {
    int n = 0;
    for (int y = kFrame.top + 8; y < kFrame.bottom - 8; ++y)
        for (int x = kFrame.left + 8; x < kFrame.right - 8; ++x) n += Near(At(f, uint32_t(x), uint32_t(y)), kFrameInside, 6) ? 0 : 1;
    return n;
}

// Pixels outside the panel and the frame (a pixel's margin for the copy filter's softening) that
// are not the backdrop: where a preview past its frame would show.
int StrayPixels(const Image& f) {
    int n = 0;
    for (int y = 0; y < int(f.height); ++y)
        for (int x = 0; x < int(f.width); ++x)
            if (!kPanel.Holds(x, y, 2) && !kFrame.Holds(x, y, 2)) n += Near(At(f, uint32_t(x), uint32_t(y)), kBackdrop, 6) ? 0 : 1;
    return n;
}

bool ReadFrame(const fs::path& frames, int number, Image& image) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d.png", number);
    std::string error;
    return corvalo::tools::tpl::ReadPng((frames / name).string(), image, error);
}

// The profile the ride runs on: its board sponsorship (the brand CAS_CHALK) and the items it wears.
constexpr const char* kProfile =
    "profiles\nslot 0 name CAS fresh unlock 5 CAS_CHALK unlock 0 top_aspen_yellow_m2 unlock 0 trousers_green_2 unlock 0 shoe_low_elm_white "
    "unlock 0 hat_peak_pine_green unlock 0 belt_strap_holly_white unlock 0 glasses_frame_linden_white unlock 0 wristband_terry_maple_red unlock 1 deck_chalk_purple_show unlock 1 truck_forged_spruce_black unlock 1 wheel_cone_yew_red\n";

TEST(CorvaloCreateASkater, TheRideChangesEveryScreenKeepsThePreviewInItsFrameAndTheSavedSkaterPlays) {
    const fs::path dir = corvalo::test::DiscPath() / "cas-ride";
    fs::remove_all(dir);
    corvalo::test::WriteProfilesIn(dir / "nand", kProfile);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    fs::create_directories(dir / "frames");
    const int last = kFirstScreen + kScreenStep * int(std::size(kScreens)) + 40;
    std::string log;
    // Drawn from frame 1500 on, before the first screen opens (the files keep a whole run's numbers).
    corvalo::test::RunOnDemoDisc(dir, dir / "nand",
                                 "--frames " + std::to_string(last) + " --input " + std::string(CORVALO_RIDES) +
                                     "/cas.txt --pictures-from 1500 --dump-frames " + (dir / "frames").string(),
                                 "", log, nullptr);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    // The screens' changes reach the editor only once it has loaded, well before the first.
    ASSERT_NE(log.find("CACManager: loaded (the created skater)"), std::string::npos) << log;
    const size_t saved = log.find("CACBackEnd: skater saved: recipe ");
    unsigned recipe = 0;
    for (size_t at = saved; at != std::string::npos; at = log.find("CACBackEnd: skater saved: recipe ", at + 1))
        if (std::sscanf(log.c_str() + at, "CACBackEnd: skater saved: recipe %u", &recipe) == 1 && recipe > 0) break;
    EXPECT_GT(recipe, 0u) << "SAVE wrote no recipe\n" << log;

    for (size_t s = 0; s < std::size(kScreens); ++s) {
        SCOPED_TRACE(kScreens[s]);
        const int opens = kFirstScreen + kScreenStep * int(s);
        // The panel once the change is made, just before B. Its rows come from the editor's
        // record, which each change writes at once.
        Image panel;
        ASSERT_TRUE(ReadFrame(dir / "frames", opens + kScreenShown - kClear, panel));
        corvalo::test::ExpectGolden(CORVALO_MAIN_GOLDEN_DIR, std::string("fe_cas_") + kScreens[s],
                                    Crop(panel, uint32_t(kPanel.left), uint32_t(kPanel.top), uint32_t(kPanel.right - kPanel.left),
                                         uint32_t(kPanel.bottom - kPanel.top)),
                                    2);
        // The preview is drawn only while no part of it is being rebuilt, which takes the
        // character thread its own time: every frame of the screen that shows it counts.
        int drawn = 0;
        for (int n = opens + kClear; n < opens + kScreenShown - kClear; ++n) {
            Image f;
            ASSERT_TRUE(ReadFrame(dir / "frames", n, f)) << n;
            if (PreviewPixels(f) < 400) continue;
            ++drawn;
            EXPECT_EQ(StrayPixels(f), 0) << "the preview leaves its frame in frame " << n;
        }
        EXPECT_GT(drawn, 0) << "no frame of the screen shows the preview";
    }

    // The saved skater in a game: its block is valid, and its green trousers are in the frame.
    std::string game;
    std::vector<Image> shown;
    corvalo::test::RunOnDemoDisc(dir / "game", dir / "nand", "--start-game --character 1 --pictures-from 600 --frames 700", "", game,
                                 &shown);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    EXPECT_NE(game.find("FrontEnd: the created skater is valid"), std::string::npos) << game;
    ASSERT_FALSE(shown.empty());
    int green = 0;
    const Image& f = shown.back();
    for (uint32_t y = 0; y < f.height; ++y)
        for (uint32_t x = 0; x < f.width; ++x) {
            const Rgb c = At(f, x, y);
            green += c.g > c.r + 50 && c.g > c.b + 50 ? 1 : 0;
        }
    EXPECT_GT(green, 150) << "no green trousers in the game's last frame";
}

}  // namespace
