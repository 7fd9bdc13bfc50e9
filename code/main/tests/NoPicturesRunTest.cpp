// A run without pictures (--no-pictures) plays the same game as a drawn one: the same log, input
// and skater traces, mixed sound and flash folder, for a free-skate ride with its ollie and for the
// front end's create-a-skater screens, which save a skater. The run tests that look at no frame
// rely on this (RunSupport's WithoutPictures).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "code/main/tests/RunSupport.h"
#include "tests/support/TestPlatform.h"

namespace {

namespace fs = std::filesystem;

struct Ride {
    const char* name;
    std::string options;
    bool skater;  // a game runs, so there is a skater to trace
};

// Every file under `root`, by its path below it, with its bytes.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files(const fs::path& root) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    if (!fs::exists(root)) return files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) files.emplace_back(fs::relative(e.path(), root).string(), corvalo::test::ReadBytes(e.path()));
    std::sort(files.begin(), files.end());
    return files;
}

// Runs the ride in dir/<mode>, drawn or not; called directly, not through RunsClean, which would
// leave the drawn run's pictures out too.
void RunRide(const fs::path& dir, const Ride& ride, bool pictures) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string command = corvalo::test::CorvaloCommand(dir / "nand") + (pictures ? "" : " --no-pictures") + " " + ride.options +
                          " --log " + (dir / "log.txt").string() + " --trace-input " + (dir / "input.txt").string() +
                          " --dump-audio " + (dir / "mix.wav").string();
    if (ride.skater) command += " --trace-skater " + (dir / "skater.txt").string();
    const int status = std::system((command + " >/dev/null 2>" + (dir / "err.txt").string()).c_str());
    ASSERT_EQ(corvalo::test::ExitCode(status), 0) << command << "\n" << corvalo::test::ReadHostFile(dir / "err.txt");
}

TEST(CorvaloNoPictures, ARunWithoutPicturesLogsTracesSoundsAndSavesWhatADrawnRunDoes) {
    const std::string rides = CORVALO_RIDES;
    const Ride cases[] = {
        {"ollie", "--start-game --input " + rides + "/push_ollie.txt --frames 1200", true},
        {"create-a-skater", "--input " + rides + "/cas.txt --frames 1500", false},
    };
    for (const Ride& ride : cases) {
        SCOPED_TRACE(ride.name);
        const fs::path base = corvalo::test::DiscPath() / "no-pictures" / ride.name;
        RunRide(base / "drawn", ride, true);
        RunRide(base / "unseen", ride, false);
        if (HasFatalFailure()) return;
        const std::string log = corvalo::test::ReadHostFile(base / "drawn" / "log.txt");
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(corvalo::test::ReadHostFile(base / "unseen" / "log.txt"), log);
        EXPECT_EQ(corvalo::test::ReadHostFile(base / "unseen" / "input.txt"), corvalo::test::ReadHostFile(base / "drawn" / "input.txt"));
        if (ride.skater) {
            const std::string skater = corvalo::test::ReadHostFile(base / "drawn" / "skater.txt");
            EXPECT_FALSE(skater.empty());
            EXPECT_EQ(corvalo::test::ReadHostFile(base / "unseen" / "skater.txt"), skater);
        }
        const std::vector<uint8_t> mix = corvalo::test::ReadBytes(base / "drawn" / "mix.wav");
        EXPECT_GT(mix.size(), 44u);
        EXPECT_TRUE(corvalo::test::ReadBytes(base / "unseen" / "mix.wav") == mix) << "the mixed sound differs";
        const auto saved = Files(base / "drawn" / "nand");
        EXPECT_FALSE(saved.empty());
        EXPECT_TRUE(Files(base / "unseen" / "nand") == saved) << "the flash folders differ";
    }
}

}  // namespace
