// The executable's --start-game on the demo disc: the front end's boot saves and start request,
// the level stepped before frame 600 with the start ride's A at frame 100, the skater trace the
// same in every run, a level outside the table refused before the boot, and save data that is
// missing or broken on the flash folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "platform/pad/ControllerScript.h"
#include "tests/support/TestPlatform.h"

namespace {

namespace fs = std::filesystem;

struct RunResult {
    int code = -1;
    std::string out, err, trace;
};

// Runs the executable with `options` in a fresh folder (keeping its flash folder when `keepNand`).
RunResult RunCorvalo(const fs::path& dir, const std::string& options, bool keepNand = false) {
    if (!keepNand) fs::remove_all(dir);
    fs::create_directories(dir);
    fs::remove(dir / "trace.txt");
    const std::string command = std::string(CORVALO_EXE) + " --disc " + CORVALO_DEMO_DISC + " --nand " +
                                (dir / "nand").string() + " " + options + " >" + (dir / "out.txt").string() + " 2>" +
                                (dir / "err.txt").string();
    const int status = std::system(command.c_str());
    RunResult r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = corvalo::test::ReadHostFile(dir / "out.txt");
    r.err = corvalo::test::ReadHostFile(dir / "err.txt");
    r.trace = corvalo::test::ReadHostFile(dir / "trace.txt");
    return r;
}

std::string TraceOption(const fs::path& dir) { return " --trace-skater " + (dir / "trace.txt").string(); }

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Empty when the traces are the same; else the line counts and the first line that differs.
std::string TraceDifference(const std::string& a, const std::string& b) {
    if (a == b) return "";
    const std::vector<std::string> x = Lines(a), y = Lines(b);
    size_t i = 0;
    while (i < x.size() && i < y.size() && x[i] == y[i]) ++i;
    return std::to_string(x.size()) + " and " + std::to_string(y.size()) + " lines; line " + std::to_string(i + 1) +
           ": '" + (i < x.size() ? x[i] : "") + "' and '" + (i < y.size() ? y[i] : "") + "'";
}

fs::path ProfilesFile(const fs::path& dir) { return dir / "nand" / "title" / "00010000" / "434f5256" / "data" / "profiles"; }

TEST(CorvaloStartGame, TheStartRideStepsTheLevelBeforeFrame600AndEveryRunTracesTheSame) {
    const fs::path a = corvalo::test::DiscPath() / "start-a", b = corvalo::test::DiscPath() / "start-b";
    const RunResult first = RunCorvalo(a, "--start-game --frames 600" + TraceOption(a));
    ASSERT_EQ(first.code, 0) << first.err;
    const std::vector<std::string> lines = Lines(first.trace);
    ASSERT_FALSE(lines.empty()) << "no simulation step before frame 600\n" << first.out;
    EXPECT_EQ(lines.size(), 600u - 420u) << "the boot's game plays from frame 420, a step a frame";
    // The skater stands on the demo level's spawn point from the first step.
    EXPECT_EQ(lines.front().rfind("step 1 player 0 ", 0), 0u) << lines.front();
    EXPECT_NE(lines.front().find(" pos 0.000 "), std::string::npos) << lines.front();
    EXPECT_NE(lines.front().find(" -10.000 speed "), std::string::npos) << lines.front();
    EXPECT_NE(first.out.find("FrontEnd: starting free skate on level 10 (DIST_corvalo_London), character 0"),
              std::string::npos)
        << first.out;
    EXPECT_EQ(first.out.find("did not load"), std::string::npos) << first.out;

    const RunResult second = RunCorvalo(b, "--start-game --frames 600" + TraceOption(b));
    ASSERT_EQ(second.code, 0) << second.err;
    EXPECT_EQ(TraceDifference(first.trace, second.trace), "");
}

TEST(CorvaloStartGame, ALevelOutsideTheTableExitsTwoBeforeTheBoot) {
    struct Case {
        const char* options;
        const char* message;
    };
    const Case cases[] = {
        {"--start-game --level 21", "--level wants a level of the game's table, 1 to 20, not '21'"},
        {"--start-game --level 0", "--level wants a level of the game's table, 1 to 20, not '0'"},
        {"--start-game --level ten", "not 'ten'"},
        {"--start-game --character 18", "--character wants 0 to 17, not '18'"},
        {"--level 13", "--level needs --start-game"},
    };
    const fs::path dir = corvalo::test::DiscPath() / "start-bad-level";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const RunResult r = RunCorvalo(dir, std::string(c.options) + " --log " + (dir / "log.txt").string() + TraceOption(dir));
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_FALSE(fs::exists(dir / "log.txt"));
        EXPECT_FALSE(fs::exists(dir / "trace.txt"));
        EXPECT_FALSE(fs::exists(dir / "nand"));
    }
}

// A first run makes the default save files; a profile block broken on the flash folder gives the
// defaults and the game still starts, with every other byte of the file kept.
TEST(CorvaloStartGame, AFirstRunMakesTheProfilesAndABrokenProfileKeepsTheRestOfTheFile) {
    const fs::path dir = corvalo::test::DiscPath() / "start-saves";
    const RunResult first = RunCorvalo(dir, "--start-game --frames 360");
    ASSERT_EQ(first.code, 0) << first.err;
    EXPECT_NE(first.out.find("FrontEnd: save data checked"), std::string::npos) << first.out;
    const std::string made = corvalo::test::ReadHostFile(ProfilesFile(dir));
    ASSERT_GT(made.size(), 444u + 1000u) << "no profiles file on the flash folder";

    // Slot 0's block starts after the 444-byte header; its bytes past the checksum are broken.
    std::string broken = made;
    for (size_t i = 444 + 16; i < 444 + 64; ++i) broken[i] = char(broken[i] ^ 0x5A);
    {
        std::ofstream out(ProfilesFile(dir), std::ios::binary | std::ios::trunc);
        out.write(broken.data(), std::streamsize(broken.size()));
    }
    const RunResult second = RunCorvalo(dir, "--start-game --frames 600" + TraceOption(dir), true);
    ASSERT_EQ(second.code, 0) << second.err;
    EXPECT_FALSE(second.trace.empty()) << "the game did not start\n" << second.out;
    const std::string after = corvalo::test::ReadHostFile(ProfilesFile(dir));
    ASSERT_EQ(after.size(), broken.size());
    EXPECT_EQ(after.substr(0, 444), broken.substr(0, 444)) << "the header";
    EXPECT_EQ(after.substr(444 + 103092), broken.substr(444 + 103092)) << "the other slots and the rest";
}

// Every ride script parses and begins with the start ride's lines; each plays the same trace
// twice.
TEST(CorvaloStartGame, EveryRideBeginsWithTheStartLinesAndTracesTheSameTwice) {
    const std::string rides = CORVALO_RIDES;
    std::vector<std::string> startLines;
    for (const std::string& line : Lines(corvalo::test::ReadHostFile(rides + "/start.txt")))
        if (!line.empty() && line[0] != '#') startLines.push_back(line);
    ASSERT_EQ(startLines.size(), 3u);
    for (const char* name : {"start.txt", "push_ollie.txt", "grind_bail.txt"}) {
        SCOPED_TRACE(name);
        const std::string path = rides + "/" + name;
        platform::pad::ControllerScript script;
        std::string error;
        EXPECT_TRUE(platform::pad::LoadControllerScript(path, &script, &error)) << error;
        std::vector<std::string> lines;
        for (const std::string& line : Lines(corvalo::test::ReadHostFile(path)))
            if (!line.empty() && line[0] != '#') lines.push_back(line);
        ASSERT_GE(lines.size(), startLines.size());
        EXPECT_TRUE(std::equal(startLines.begin(), startLines.end(), lines.begin()));
        if (std::string(name) == "start.txt") continue;
        const fs::path a = corvalo::test::DiscPath() / "ride-a", b = corvalo::test::DiscPath() / "ride-b";
        const std::string options = "--start-game --input " + path + " --frames 1300";
        const RunResult first = RunCorvalo(a, options + TraceOption(a)), second = RunCorvalo(b, options + TraceOption(b));
        ASSERT_EQ(first.code, 0) << first.err;
        ASSERT_EQ(second.code, 0) << second.err;
        EXPECT_EQ(Lines(first.trace).size(), 1300u - 420u) << "a line a frame from frame 421 on";
        EXPECT_EQ(TraceDifference(first.trace, second.trace), "");
    }
}

}  // namespace
