// The movable-object mode in the running game: a profile past the step that opens it, with the demo
// bench unlocked, is put down in the demo level's corner painted for movable objects, opens the
// mode there (tools/disc/rides/movable_bench.txt), drags the bench with the pointer and closes the
// mode; the next boot on the same flash folder finds the bench where it was left. Frames are told
// apart by what they show, never by when they came.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "code/main/tests/RunSupport.h"
#include "code/main/tests/SavedProfiles.h"
#include "tools/tpl/TplWriter.h"

namespace {

namespace fs = std::filesystem;
using corvalo::test::At;
using corvalo::tools::tpl::Image;

// Past chapter 2 with London's first step won (career rows 7 to 10), the bench unlocked as the
// second chapter's win unlocks it, and the level's first call heard (its icon would hide the
// mode's).
constexpr const char* kProfile =
    "profiles\nslot 0 name \"MOVER\" fresh hero 404 unlock 10 demo_bench call 0 1 status 7 2 status 8 2 status 9 2 "
    "status 10 2\n";

// The game camera's sky over the upper left; the mode's camera looks down on the ground there.
bool Sky(const Image& f) {
    const corvalo::test::Rgb c = At(f, 100, 60);
    return c.b > c.r + 30;
}

// The bench's light blue against the pale grey ground, away from the skater in the middle and the
// mode's dark panel along the bottom (the game view's sky is as blue: frames with sky are not
// searched). The mode's camera centres on the skater, the bench beyond it on the left; the
// sign-up's indicator arrows, whose colours change, show at the top right, past x = 480.
bool BenchPixel(const Image& f, uint32_t x, uint32_t y) {
    if (y >= 380 || x >= 480 || (x >= 280 && x < 360 && y >= 170 && y < 270)) return false;
    const corvalo::test::Rgb c = At(f, x, y);
    return c.b > c.r + 25 && c.b >= 150;
}

struct Blob {
    size_t count = 0;
    double x = 0, y = 0;  // the centroid
};
Blob BenchBlob(const Image& f, uint32_t left = 0, uint32_t top = 0, uint32_t right = 640, uint32_t bottom = 480) {
    Blob b;
    for (uint32_t y = top; y < bottom && y < f.height; ++y)
        for (uint32_t x = left; x < right && x < f.width; ++x)
            if (BenchPixel(f, x, y)) ++b.count, b.x += x, b.y += y;
    if (b.count) b.x /= double(b.count), b.y /= double(b.count);
    return b;
}

// The box of 80 x 30 pixels about a centroid, in the frame.
Blob Around(const Image& f, const Blob& at) {
    const uint32_t x = uint32_t(at.x > 40 ? at.x - 40 : 0), y = uint32_t(at.y > 15 ? at.y - 15 : 0);
    return BenchBlob(f, x, y, x + 80, y + 30);
}

// The bench seen whole: enough of its blue, nearly all of it in one box.
bool Compact(const Image& f) {
    const Blob all = BenchBlob(f);
    return all.count > 40 && double(Around(f, all).count) > 0.8 * double(all.count);
}

bool ReadPosition(const std::string& log, const std::string& line, float p[3]) {
    const size_t at = log.find(line);
    return at != std::string::npos && std::sscanf(log.c_str() + at + line.size(), "(%f %f %f)", &p[0], &p[1], &p[2]) == 3;
}

TEST(CorvaloMovableObjects, TheBenchDraggedInTheModeIsDrawnWhereItWasLeftAndTheNextBootFindsItThere) {
    const fs::path dir = corvalo::test::DiscPath() / "movable-bench";
    fs::remove_all(dir);
    corvalo::test::WriteProfilesIn(dir / "nand", kProfile);
    if (HasFatalFailure()) return;
    const std::string ride = corvalo::test::ReadHostFile(fs::path(CORVALO_RIDES) / "movable_bench.txt");
    std::string log;
    std::vector<Image> shown;
    corvalo::test::RunOnDemoDisc(dir / "first", dir / "nand", "--start-game --frames 1040", ride, log, &shown);
    if (HasFatalFailure()) return;
    // The icon shows only on the corner's ground: not before the skater is put down there.
    const size_t corner = log.find("cLocationTeleportDebugMenu: teleport to \"demo_bench_corner\"");
    ASSERT_NE(corner, std::string::npos) << log;
    EXPECT_EQ(log.rfind("HUD: MOIconHUD screen state 1", corner), std::string::npos) << log;
    size_t from = corner;
    for (const char* step : {"HUD: MOIconHUD screen state 1", "in-game screen \"fe/career/G25_Generic101\" opens",
                             "MovableObjects: the mode opens", "Camera: the view follows the movable-object camera",
                             "MovableObjects: object 17D1ED2EC0E0A3A6 picked up at (-25.00 0.22 20.00)",
                             "MovableObjects: object 17D1ED2EC0E0A3A6 put down at", "MovableObjects: the mode closes",
                             "profiles: slot 0 saved", "Camera: the view follows the game camera"}) {
        const size_t at = log.find(step, from);
        ASSERT_NE(at, std::string::npos) << "missing, or out of order: " << step << "\n" << log;
        from = at;
    }
    // D-pad right opens the mode alone: the debug camera never takes the view.
    EXPECT_EQ(log.find("Camera: the view follows the debug camera"), std::string::npos) << log;
    float left[3] = {};
    ASSERT_TRUE(ReadPosition(log, "put down at ", left));
    EXPECT_GT(left[0], -23.0f) << "the pointer carried the bench to the right";
    EXPECT_NEAR(left[1], 0.225f, 0.01f) << "the bench slides on the ground";
    // Its box stays on the corner's painted ground, x from -32 to -16 and z from 16 to 32.
    EXPECT_LT(left[0] + 1.25f, -16.0f);
    EXPECT_GT(left[2] - 0.25f, 16.0f);

    // The game's camera, behind the skater, shows sky (and not the bench, off its view at the
    // spawn and behind the skater in the corner); the first frame after it that shows the bench
    // comes from the mode's camera, looking down on the ground.
    size_t game = shown.size();
    for (size_t i = 0; i < shown.size() && game == shown.size(); ++i)
        if (Sky(shown[i])) game = i;
    ASSERT_LT(game, shown.size()) << "no frame from the game's camera";
    size_t opened = shown.size();
    for (size_t i = game; i < shown.size() && opened == shown.size(); ++i)
        if (!Sky(shown[i]) && Compact(shown[i])) opened = i;
    ASSERT_LT(opened, shown.size()) << "no frame after the game's camera shows the bench from above";

    // The next boot: the same flash folder, the mode opened the same way and left open. The
    // profile has seen the mode's tutorial now: the A meant for it finds none.
    std::string head;
    for (const std::string& line : corvalo::test::Lines(ride)) {
        head += line + "\n";
        if (line.rfind("+100ms 0 release right", 0) == 0) break;
    }
    std::string again;
    std::vector<Image> reopened;
    // No intro movie on a boot after the first: the movie asked for keeps the HOME menu shut
    // while home goes down.
    corvalo::test::RunOnDemoDisc(dir / "second", dir / "nand", "--start-game --movie Vyk_GameIntro --frames 960", head,
                                 again, &reopened);
    if (HasFatalFailure()) return;
    char restored[128];
    std::snprintf(restored, sizeof restored, "MovableBackEnd: level 10's object 17D1ED2EC0E0A3A6 back at (%.2f %.2f %.2f)",
                  left[0], left[1], left[2]);
    const size_t back = again.find(restored);
    ASSERT_NE(back, std::string::npos) << restored << "\n" << again;
    ASSERT_NE(again.find("MovableObjects: the mode opens", back), std::string::npos) << again;
    EXPECT_EQ(again.find("G25_Generic101"), std::string::npos) << "the tutorial again\n" << again;
    ASSERT_FALSE(reopened.empty());
    const Image& before = shown[opened];
    const Image& after = reopened.back();
    EXPECT_FALSE(Sky(after)) << "the second boot's last frame is not the mode camera's";
    ASSERT_TRUE(Compact(after)) << "the second boot does not draw the bench whole";
    const Blob was = BenchBlob(before), now = BenchBlob(after);
    EXPECT_GT(now.x, was.x + 60.0) << "the bench is not drawn further right; first frame " << opened << " of " << shown.size();
    // Each place compared between the two frames: the bench left its first place for the new one.
    EXPECT_GT(Around(before, was).count, 40u);
    EXPECT_LT(Around(after, was).count, 10u) << "the bench is still drawn at its first place";
    EXPECT_GT(Around(after, now).count, 40u);
    EXPECT_LT(Around(before, now).count, 10u) << "the new place showed the bench before it was dragged";
}

// After a cutscene that played the skater itself (tools/disc/rides/movable_after_cutscene.txt):
// the mode's camera takes the view and centres on the skater where it now stands, the bench is
// where the level placed it (nothing of the scene's staging is left), it is dragged, then turned
// with D-pad down held by twice the Remote's roll (B would close the mode), and the reset popup's
// "Yes" puts it back. The mode opens and closes once.
TEST(CorvaloMovableObjects, AfterACharacterCutsceneTheModeViewsFromItsCameraTurnsTheBenchAndItsResetPutsItBack) {
    const fs::path dir = corvalo::test::DiscPath() / "movable-after-cutscene";
    fs::remove_all(dir);
    corvalo::test::WriteProfilesIn(dir / "nand", kProfile);
    if (HasFatalFailure()) return;
    const std::string ride = corvalo::test::ReadHostFile(fs::path(CORVALO_RIDES) / "movable_after_cutscene.txt");
    std::string log;
    // The frames are read from the folder by the retrace they were drawn at, not all loaded.
    corvalo::test::RunOnDemoDisc(dir, dir / "nand",
                                 "--start-game --cutscene demo_race_decline_nis --pictures-from 1200 --frames 1780 --dump-frames " +
                                     (dir / "frames").string(),
                                 ride, log, nullptr);
    if (HasFatalFailure()) return;
    size_t from = 0;
    for (const char* step : {"Scene: demo_race_decline_nis play at retrace ", "SkaterRestoreable: a character cutscene plays",
                             "Scene: demo_race_decline_nis done at retrace ", "SkaterRestoreable: restoring again after ",
                             "cLocationTeleportDebugMenu: teleport to \"demo_bench_corner\"", "MovableObjects: the mode opens",
                             "Camera: the view follows the movable-object camera, eye ",
                             "MovableObjects: object 17D1ED2EC0E0A3A6 picked up at (-25.00 0.22 20.00)",
                             "MovableObjects: object 17D1ED2EC0E0A3A6 put down at ", "MovableObjects: object 17D1ED2EC0E0A3A6 turned by ",
                             "FrontEnd: popup answered with button 0 \"Yes\"",
                             "MovableObjects: object 17D1ED2EC0E0A3A6 reset to (-25.00 0.22 20.00)", "MovableObjects: the mode closes",
                             "Camera: the view follows the game camera"}) {
        const size_t at = log.find(step, from);
        ASSERT_NE(at, std::string::npos) << "missing, or out of order: " << step << "\n" << log;
        from = at;
    }
    EXPECT_EQ(corvalo::test::Count(log, "MovableObjects: the mode opens"), 1u) << "turning the bench closed the mode";
    EXPECT_EQ(corvalo::test::Count(log, "MovableObjects: the mode closes"), 1u);
    EXPECT_EQ(log.find("Camera: the view follows the debug camera"), std::string::npos) << log;

    // The mode's camera looks down at 60 degrees from 14 m on the skater, put down at the corner's
    // place (-20, 0, 24): its eye 7 m behind it and 12.1 m above (the skater's root a little higher).
    float eye[3] = {};
    ASSERT_TRUE(ReadPosition(log, "Camera: the view follows the movable-object camera, eye ", eye));
    EXPECT_NEAR(eye[0], -20.0f, 0.1f);
    EXPECT_NEAR(eye[1], 14.0f * 0.866f, 0.25f);
    EXPECT_NEAR(eye[2], 24.0f + 7.0f, 0.1f);

    // Rolled 45 degrees to the right, the Remote turns the bench about twice that (the place test may
    // hold back its last steps), clockwise seen from above.
    const std::string turnedKey = "MovableObjects: object 17D1ED2EC0E0A3A6 turned by ";
    const double turned = std::atof(log.c_str() + log.find(turnedKey) + turnedKey.size());
    EXPECT_LT(turned, -60.0) << "less than the roll's double";
    EXPECT_GT(turned, -95.0);

    // The frames of the mode after the cutscene are its camera's: the game view's sky is gone and
    // the bench shows whole at its place before the drag.
    const std::string openKey = "Scene: demo_race_decline_nis done at retrace ";
    const uint32_t done = uint32_t(std::atol(log.c_str() + log.find(openKey) + openKey.size()));
    int modeFrames = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(dir / "frames")) {
        const uint32_t drawn = corvalo::test::DrawnAt(e.path());
        // From the mode's first step to the pointer's pick (the ride's 1500 to 1520).
        if (drawn <= done || drawn < 1505 || drawn > 1520) continue;
        Image f;
        std::string error;
        ASSERT_TRUE(corvalo::tools::tpl::ReadPng(e.path().string(), f, error)) << error;
        EXPECT_FALSE(Sky(f)) << "retrace " << drawn << " shows the game camera's sky";
        EXPECT_TRUE(Compact(f)) << "retrace " << drawn << " does not show the bench whole";
        ++modeFrames;
    }
    EXPECT_GT(modeFrames, 3) << "no frames of the mode's first steps";
}

// Pixels of a frame that pass a test, in a rectangle: how many, and the box they fill.
struct Marks {
    size_t count = 0;
    uint32_t left = UINT32_MAX, top = UINT32_MAX, right = 0, bottom = 0;  // inclusive
    uint32_t Width() const { return count ? right - left + 1 : 0; }
    uint32_t Height() const { return count ? bottom - top + 1 : 0; }
};
template <typename Test> Marks MarksIn(const Image& f, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom, Test test) {
    Marks m;
    for (uint32_t y = top; y < bottom && y < f.height; ++y)
        for (uint32_t x = left; x < right && x < f.width; ++x) {
            if (!test(At(f, x, y))) continue;
            ++m.count;
            m.left = std::min(m.left, x), m.right = std::max(m.right, x);
            m.top = std::min(m.top, y), m.bottom = std::max(m.bottom, y);
        }
    return m;
}

// The line of text among them: the band of rows holding the most of them, a row without any
// between two rows with some counted in (an 'i' and its dot), the rest of the rectangle left out.
template <typename Test> Marks LineIn(const Image& f, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom, Test test) {
    Marks best;
    for (uint32_t y = top; y < bottom;) {
        if (MarksIn(f, left, y, right, y + 1, test).count == 0) {
            ++y;
            continue;
        }
        uint32_t end = y + 1;
        while (end < bottom && (MarksIn(f, left, end, right, end + 1, test).count > 0 ||
                                (end + 1 < bottom && MarksIn(f, left, end + 1, right, end + 2, test).count > 0)))
            ++end;
        const Marks band = MarksIn(f, left, y, right, end, test);
        if (band.count > best.count) best = band;
        y = end;
    }
    return best;
}

// The debug menus' focused text (orange, on the focused row's light grey), their other text (light
// grey on a dark grey row) and the focused row's box.
bool FocusedText(const corvalo::test::Rgb& c) { return c.r > 175 && c.r - c.g > 40 && c.r - c.b > 50; }
bool RowText(const corvalo::test::Rgb& c) { return c.g > 135 && c.g < 190 && std::abs(c.r - c.b) < 25; }
bool FocusedBox(const corvalo::test::Rgb& c) { return c.r > 170 && c.g > 170 && std::abs(c.r - c.b) < 30; }

// The places menu over the game, opened as movable_bench.txt opens it and left open: its column
// stands in the middle, the first place ("demo_bench_corner") focused under the title. The place's
// name is one line of text a debug-font line high (capitals and descenders at least 10 pixels
// apart), wide as its 17 letters, inside a row of its own: the row's box shows above and below the
// text, and the title's text stands on the row above. (The rows were once 9 pixels high with their
// text a pixel high, and later the text was drawn behind the screen's camera, where none showed.)
// The column keeps below the HUD's top band.
TEST(CorvaloMovableObjects, ThePlacesMenuShowsEachRowsTextALineHighInsideItsOwnRow) {
    const fs::path dir = corvalo::test::DiscPath() / "movable-places-menu";
    fs::remove_all(dir);
    corvalo::test::WriteProfilesIn(dir / "nand", kProfile);
    if (HasFatalFailure()) return;
    const std::string ride = corvalo::test::ReadHostFile(fs::path(CORVALO_RIDES) / "movable_bench.txt");
    std::string log;
    std::vector<Image> shown;
    // Up to the A that would take the first place: the menu is open from 600 on, home let go at 630.
    corvalo::test::RunOnDemoDisc(dir, dir / "nand", "--start-game --frames 645", corvalo::test::RideBefore(ride, 650), log, &shown);
    if (HasFatalFailure()) return;
    ASSERT_NE(log.find("GameModule: debug menu \"TELEPORT\" opens"), std::string::npos) << log;
    ASSERT_FALSE(shown.empty());
    const Image& f = shown.back();
    // The column's middle, above the arrow that marks the rows below the window.
    const Marks name = LineIn(f, 170, 40, 470, 420, FocusedText);
    ASSERT_GT(name.count, 150u) << "no focused name drawn";
    EXPECT_GE(name.Width(), 120u) << "the name is narrower than its letters";
    EXPECT_GE(name.Height(), 10u) << "the name is too small to read";
    EXPECT_LE(name.Height(), 18u) << "the name runs over more than a line";
    // The focused row's box just above and below the text, over the text's width.
    const Marks above = MarksIn(f, name.left, name.top - 4, name.right + 1, name.top - 2, FocusedBox);
    const Marks below = MarksIn(f, name.left, name.bottom + 2, name.right + 1, name.bottom + 3, FocusedBox);
    EXPECT_GT(above.count, name.Width()) << "the text touches the top of its row";
    EXPECT_GT(below.count, name.Width() / 2) << "the text touches the bottom of its row";
    // The title on the row above, a line of capitals, and nothing of the focused name there.
    const Marks title = MarksIn(f, name.left, name.top - 28, name.right + 1, name.top - 6, RowText);
    EXPECT_GT(title.count, 60u) << "no title on the row above";
    EXPECT_GE(title.Height(), 8u) << "the title is too small to read";
    EXPECT_EQ(MarksIn(f, name.left, name.top - 28, name.right + 1, name.top - 6, FocusedText).count, 0u);
    // The column starts below the HUD's top band, down to y 74, where the career's comment panel,
    // drawn over the menus, would hide the title.
    EXPECT_GT(title.top, 76u) << "the title stands in the HUD's top band";
}

}  // namespace
