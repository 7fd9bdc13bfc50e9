// The executable opens the create-a-skater editor on the demo disc at the front end's first
// update (--start-editor): the created skater from the demo catalogue's defaults loads, the UI is
// told, the preview is built from its parts and its hips sway with the idle clip; with
// --character 2 the named professional's marquee recipe is shown instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "code/main/tests/RunSupport.h"
#include "tests/support/TestPlatform.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> RunEditor(const std::string& name, const std::string& options) {
    const fs::path dir = corvalo::test::DiscPath() / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path log = dir / "log.txt";
    const std::string command = corvalo::test::CorvaloCommand(dir / "nand") + " " + options + " --log " + log.string() + " >" +
                                (dir / "out.txt").string() + " 2>&1";
    EXPECT_EQ(corvalo::test::ExitCode(std::system(corvalo::test::WithoutPictures(command).c_str())), 0) << command;
    return corvalo::test::Lines(corvalo::test::ReadHostFile(log));
}

std::vector<std::string> Starting(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

TEST(EditorRun, TheCreatedSkaterLoadsAndItsPreviewSwaysWithTheIdle) {
    const std::vector<std::string> log = RunEditor("editor_run", "--start-editor --frames 3000");
    EXPECT_EQ(Starting(log, "start editor: character 1").size(), 1u);
    EXPECT_EQ(Starting(log, "CACManager: loaded (the created skater)").size(), 1u);
    EXPECT_EQ(Starting(log, "CACMessageHandler: calling _global.gblCharacterLoaded").size(), 1u);
    const std::vector<std::string> ready = Starting(log, "CaCSkater: cacplayer_1 ready: LOD 0 ");
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_NE(ready[0], "CaCSkater: cacplayer_1 ready: LOD 0 0 parts");
    // Once a second of front-end time; the idle moves them.
    const std::vector<std::string> hips = Starting(log, "CaCSkater: hips ");
    ASSERT_GE(hips.size(), 2u);
    EXPECT_GT(std::set<std::string>(hips.begin(), hips.end()).size(), 1u) << "the hips move";
}

TEST(EditorRun, CharacterTwoShowsItsMarqueeRecipe) {
    const std::vector<std::string> log = RunEditor("editor_run_2", "--start-editor --character 2 --frames 1500");
    EXPECT_EQ(Starting(log, "CACManager: loaded (pro_skater_02)").size(), 1u);
    EXPECT_EQ(Starting(log, "CaCSkater: pro_skater_02 ready: LOD 0 ").size(), 1u);
}

}  // namespace
