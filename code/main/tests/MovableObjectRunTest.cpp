// The movable-object mode in the running game: a profile past the step that opens it, with the demo
// bench unlocked, is put down in the demo level's corner painted for movable objects, opens the
// mode there (tools/disc/rides/movable_bench.txt), drags the bench with the pointer and closes the
// mode; the next boot on the same flash folder finds the bench where it was left. Frames are told
// apart by what they show, never by when they came.

#include <gtest/gtest.h>

#include <cstdio>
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

// Past chapter 2 with the third step won (career rows 7 to 10), the bench unlocked as the second
// chapter's win unlocks it, and the level's first call heard (its icon would hide the mode's).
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

}  // namespace
