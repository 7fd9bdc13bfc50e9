// The skater's opacity in a cutscene is the cutscene manager's: three runs of the race decline
// scene (which plays the player's own skater) at opacity 255, 128 and 0 show the same world, so
// wherever their frames differ it is the skater and its shadow. Hidden, neither is drawn; at
// half opacity the skater stands out from the world by half as much.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "code/main/tests/RunSupport.h"
#include "tests/support/TestPlatform.h"
#include "tools/tpl/TplWriter.h"

namespace {

namespace fs = std::filesystem;
using corvalo::test::Image;

constexpr int kFrames = 800;

fs::path RunAt(int alpha) {
    const fs::path dir = corvalo::test::DiscPath() / ("cutscene-alpha-" + std::to_string(alpha));
    fs::remove_all(dir);
    fs::create_directories(dir / "frames");
    EXPECT_TRUE(corvalo::test::RunsClean(corvalo::test::CorvaloCommand(dir / "nand") +
                                             " --start-game --cutscene demo_race_decline_nis --cutscene-alpha " + std::to_string(alpha) +
                                             " --frames " + std::to_string(kFrames) + " --dump-frames " + (dir / "frames").string() +
                                             " --log " + (dir / "log.txt").string() + " >/dev/null 2>" + (dir / "err.txt").string(),
                                         dir / "err.txt"));
    return dir;
}

// A run's frames by the retraces from its scene's start to their drawing, so that the three runs
// are compared at the same moments of the scene even when a loaded host shifts them.
std::map<long, fs::path> FramesOfTheScene(const fs::path& dir) {
    const std::string log = corvalo::test::ReadHostFile(dir / "log.txt");
    const std::string key = "Scene: demo_race_decline_nis play at retrace ";
    const size_t at = log.find(key);
    std::map<long, fs::path> out;
    if (at == std::string::npos) return out;
    const long play = std::strtol(log.c_str() + at + key.size(), nullptr, 10);
    for (const fs::directory_entry& e : fs::directory_iterator(dir / "frames"))
        if (const uint32_t drawn = corvalo::test::DrawnAt(e.path()); drawn >= uint32_t(play)) out.emplace(long(drawn) - play, e.path());
    return out;
}

// The demo skater's skin, shirt and hair are warm (red above green above blue); the park is grey,
// black, white, sky blue and magenta.
bool SkaterColoured(const corvalo::test::Rgb& c) { return c.r > c.g + 20 && c.g >= c.b && c.r > 60; }
bool Grey(const corvalo::test::Rgb& c) { return std::abs(c.r - c.g) < 8 && std::abs(c.g - c.b) < 8; }

TEST(CorvaloCutsceneSkater, HiddenTheSkaterAndItsShadowAreGoneAndAtHalfOpacityItStandsOutHalfAsMuch) {
    const fs::path full = RunAt(255), half = RunAt(128), hidden = RunAt(0);
    if (HasFailure()) return;
    for (const fs::path& dir : {full, half, hidden}) {
        // The scene's character is the skater: the recorded one is not restored while it plays.
        const std::string log = corvalo::test::ReadHostFile(dir / "log.txt");
        const size_t play = log.find("Scene: demo_race_decline_nis play at retrace ");
        ASSERT_NE(play, std::string::npos) << log;
        const size_t alone = log.find("SkaterRestoreable: a character cutscene plays; the recorded skater is left alone");
        EXPECT_NE(alone, std::string::npos) << log;
        if (alone != std::string::npos) {
            EXPECT_GT(alone, play) << "from the scene's start";
        }
    }
    int sceneFrames = 0;
    long skaterPixels = 0, shadowPixels = 0, leftInHidden = 0;
    double fullContrast = 0.0, halfContrast = 0.0;
    const std::map<long, fs::path> fullFrames = FramesOfTheScene(full), halfFrames = FramesOfTheScene(half),
                                     hiddenFrames = FramesOfTheScene(hidden);
    // Every third moment the three runs all drew; after the scene they show the same picture again.
    int taken = 0;
    for (const auto& [moment, fullFile] : fullFrames) {
        if (!halfFrames.count(moment) || !hiddenFrames.count(moment) || taken++ % 3) continue;
        Image f, h, z;
        std::string error;
        ASSERT_TRUE(corvalo::tools::tpl::ReadPng(fullFile.string(), f, error)) << error;
        ASSERT_TRUE(corvalo::tools::tpl::ReadPng(halfFrames.at(moment).string(), h, error)) << error;
        ASSERT_TRUE(corvalo::tools::tpl::ReadPng(hiddenFrames.at(moment).string(), z, error)) << error;
        ASSERT_EQ(f.rgba.size(), z.rgba.size());
        ASSERT_EQ(h.rgba.size(), z.rgba.size());
        bool differs = false;
        for (uint32_t y = 0; y < z.height; ++y)
            for (uint32_t x = 0; x < z.width; ++x) {
                const corvalo::test::Rgb a = corvalo::test::At(f, x, y), b = corvalo::test::At(h, x, y), c = corvalo::test::At(z, x, y);
                const int dFull = std::abs(a.r - c.r) + std::abs(a.g - c.g) + std::abs(a.b - c.b);
                if (!dFull) continue;
                differs = true;
                fullContrast += dFull;
                halfContrast += std::abs(b.r - c.r) + std::abs(b.g - c.g) + std::abs(b.b - c.b);
                if (SkaterColoured(a)) ++skaterPixels;
                if (SkaterColoured(c)) ++leftInHidden;
                // The shadow: grey ground darker in the full run than in the hidden one.
                if (Grey(a) && Grey(c) && a.r + 20 < c.r) ++shadowPixels;
            }
        sceneFrames += differs;
    }
    ASSERT_GE(sceneFrames, 30) << "the scene's frames, where the skater's opacity is the cutscene's";
    EXPECT_GT(skaterPixels, 500 * sceneFrames) << "the skater in the full run";
    EXPECT_GT(shadowPixels, 20 * sceneFrames) << "and its shadow";
    EXPECT_EQ(leftInHidden, 0) << "no skater left where it was, hidden";
    EXPECT_NEAR(halfContrast / fullContrast, 0.5, 0.05) << "half the difference from the world";
}

}  // namespace
