// The executable on the demo disc with a controller script and --trace-input: what a Remote with a
// Nunchuk does reaches the named actions of the disc's input map as the game's input records read
// them, frame by frame, and what the Nunchuk gave stops once it is pulled out.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "code/main/tests/RunSupport.h"
#include "tests/support/TestPlatform.h"

namespace {

namespace fs = std::filesystem;

struct Traced {
    uint32_t frame;
    int player;
    std::string action;
    float value;
};

// Runs the executable with `script` for `frames` and reads back the trace of player 0's `actions`.
std::vector<Traced> RunAndTrace(const fs::path& dir, const std::string& script, uint32_t frames,
                                const std::set<std::string>& actions) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path input = dir / "script.txt", trace = dir / "trace.txt";
    std::ofstream(input) << script;
    EXPECT_TRUE(corvalo::test::RunsClean(corvalo::test::CorvaloCommand(dir / "nand") + " --frames " + std::to_string(frames) +
                                             " --input " + input.string() + " --trace-input " + trace.string() + " >/dev/null 2>" +
                                             (dir / "err.txt").string(),
                                         dir / "err.txt"));
    std::vector<Traced> out;
    std::istringstream lines(corvalo::test::ReadHostFile(trace));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string frameWord, playerWord;
        Traced t{};
        if (!(words >> frameWord >> t.frame >> playerWord)) {
            ADD_FAILURE() << "unreadable trace line: " << line;
            continue;
        }
        if (playerWord != "player") continue;  // the board's popups
        if (!(words >> t.player >> t.action >> t.value)) {
            ADD_FAILURE() << "unreadable trace line: " << line;
            continue;
        }
        if (t.player == 0 && actions.count(t.action)) out.push_back(t);
    }
    return out;
}

TEST(CorvaloInputTrace, ARemoteWithNunchukDrivesTheActionsOfTheInputMap) {
    // From frame 150 the front end takes a row every frame; each line below is 3 frames apart.
    const std::string script =
        "0ms 0 connect nunchuk\n"
        "100f 0 press a\n+100ms 0 release a\n"  // past the health-and-safety screen
        "150f 0 stick 1 0\n"
        "+50ms 0 stick -0.5 0\n"
        "+50ms 0 stick 0 0\n"
        "+50ms 0 press z\n+50ms 0 release z\n"
        "+50ms 0 press b\n+50ms 0 release b\n"
        "+50ms 0 acc 2 0 1\n"
        "+50ms 0 acc 0.7 -0.7 0\n"
        "+50ms 0 acc 0 0 1\n"
        "+50ms 0 press down\n+50ms 0 release down\n"
        "+50ms 0 extension none\n"  // the Nunchuk pulled out: its stick and Z read nothing
        "+50ms 0 stick 1 0\n"
        "+50ms 0 press z\n";
    const std::set<std::string> actions = {"NunchuckTurn", "Grab",       "FeetPressed",          "FeetHeld",
                                           "FeetReleased", "WiimoteTurn", "RemoteAccelerometerX", "RemoteAccelerometerY",
                                           "Manual"};
    const std::vector<Traced> got = RunAndTrace(corvalo::test::DiscPath() / "input-trace", script, 210, actions);
    struct Want {
        uint32_t frame;  // the script line's frame
        const char* action;
        float value;
    };
    // docs/input-map.md: the stick past its 0.15 dead zone, Z held, B pressed / held / let go, the
    // Remote's roll as the turn, its acceleration in g, D-pad down held for a manual.
    const std::vector<Want> want = {
        {150, "NunchuckTurn", 0.85f},  {153, "NunchuckTurn", -0.35f},  {156, "NunchuckTurn", 0.0f},
        {159, "Grab", 1.0f},           {162, "Grab", 0.0f},            {165, "FeetPressed", 1.0f},
        {165, "FeetHeld", 1.0f},       {165, "FeetPressed", 0.0f},     {168, "FeetHeld", 0.0f},
        {168, "FeetReleased", 1.0f},   {168, "FeetReleased", 0.0f},    {171, "WiimoteTurn", 1.0f},
        {171, "RemoteAccelerometerX", 2.0f}, {174, "WiimoteTurn", 0.7f}, {174, "RemoteAccelerometerX", 0.7f},
        {174, "RemoteAccelerometerY", -0.7f}, {177, "WiimoteTurn", 0.0f}, {177, "RemoteAccelerometerX", 0.0f},
        {177, "RemoteAccelerometerY", 0.0f}, {180, "Manual", 1.0f},    {183, "Manual", 0.0f},
    };
    ASSERT_EQ(got.size(), want.size()) << "the trace holds other changes of these actions than the script's";
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].action, want[i].action) << "change " << i;
        EXPECT_NEAR(got[i].value, want[i].value, 1e-4f) << got[i].action;
        // The line's report is read on the frame it falls in or the next few.
        EXPECT_GE(got[i].frame, want[i].frame) << got[i].action;
        EXPECT_LE(got[i].frame, want[i].frame + 4) << got[i].action;
    }
}

TEST(CorvaloInputTrace, WithoutTheOptionNoTraceIsWritten) {
    const fs::path dir = corvalo::test::DiscPath() / "input-no-trace";
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "script.txt") << "0ms 0 connect nunchuk\n10f 0 press z\n";
    const std::string command =
        corvalo::test::CorvaloCommand(dir / "nand") + " --frames 20 --input " + (dir / "script.txt").string() + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    size_t files = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u) << "only the script";
}

}  // namespace
