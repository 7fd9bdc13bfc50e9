// The trick display in a started game: the demo ride's ollie (tools/disc/rides/push_ollie.txt)
// reaches the trick display manager through the tricks back end, its name is composed and the
// HUD's trick display screen shows it with the sequence's score. The frame after the ollie is a
// golden, and two runs of the same ride give the same frames.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "code/main/tests/RunSupport.h"
#include "tests/support/Golden.h"
#include "tests/support/TestPlatform.h"
#include "tools/tpl/TplWriter.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 1000;
constexpr uint32_t kRideStarts = 600;
constexpr uint32_t kAfterTheOllie = 947;  // drawn for this retrace: the skater rolls on, the ollie's name shown, the bench ahead

int RunRide(const fs::path& dir) {
    fs::remove_all(dir);
    fs::create_directories(dir / "frames");
    const std::string command = corvalo::test::CorvaloCommand(dir / "nand") + " --start-game --input " + CORVALO_RIDES +
                                "/push_ollie.txt --frames " + std::to_string(kFrames) + " --dump-frames " +
                                (dir / "frames").string() + " --log " + (dir / "log.txt").string() + " >" +
                                (dir / "out.txt").string() + " 2>" + (dir / "err.txt").string();
    return corvalo::test::ExitCode(std::system(command.c_str()));
}

// The retrace a dumped frame was drawn for (the "drawn" line of its PNG's note); 0 when it has
// none. A loaded host may show a frame a retrace or two late, so frames are matched by this.
uint32_t DrawnAt(const fs::path& file) {
    const std::string bytes = corvalo::test::ReadHostFile(file);
    for (size_t at = 8; at + 12 <= bytes.size();) {
        const auto byte = [&](size_t i) { return uint32_t(uint8_t(bytes[at + i])); };
        const uint32_t length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
        const std::string type = bytes.substr(at + 4, 4);
        if (type == "IDAT" || at + 12 + length > bytes.size()) break;
        const std::string body = bytes.substr(at + 8, length);
        if (type == "tEXt" && body.rfind(std::string("Note\0", 5), 0) == 0) {
            const size_t drawn = body.find("drawn ");
            if (drawn != std::string::npos) return uint32_t(std::stoul(body.substr(drawn + 6)));
        }
        at += 12 + length;
    }
    return 0;
}

// The frames of a run by the retrace they were drawn for.
std::map<uint32_t, fs::path> ByDrawn(const fs::path& dir) {
    std::map<uint32_t, fs::path> frames;
    for (const fs::directory_entry& e : fs::directory_iterator(dir / "frames"))
        if (const uint32_t drawn = DrawnAt(e.path())) frames[drawn] = e.path();
    return frames;
}

TEST(CorvaloTrickDisplay, TheOlliesNameAndScoreShowTheSameInTwoRuns) {
    const fs::path first = corvalo::test::DiscPath() / "trick-display-1";
    const fs::path second = corvalo::test::DiscPath() / "trick-display-2";
    ASSERT_EQ(RunRide(first), 0) << corvalo::test::ReadHostFile(first / "err.txt");
    const std::string log = corvalo::test::ReadHostFile(first / "log.txt");
    EXPECT_NE(log.find("TrickDisplay: new trick \"Ollie\""), std::string::npos) << log;
    ASSERT_EQ(RunRide(second), 0) << corvalo::test::ReadHostFile(second / "err.txt");

    const std::map<uint32_t, fs::path> a = ByDrawn(first), b = ByDrawn(second);
    uint32_t compared = 0;
    // The ride's frames: from the ride's first push (the boot and the level's load before it take
    // the host's time, and the game's first frames may come a retrace earlier or later).
    for (const auto& [drawn, file] : a) {
        const auto other = b.find(drawn);
        if (drawn < kRideStarts || other == b.end()) continue;
        ++compared;
        EXPECT_TRUE(corvalo::test::ReadHostFile(file) == corvalo::test::ReadHostFile(other->second)) << "drawn at " << drawn;
    }
    EXPECT_GT(compared, 150u) << "the ride's frames of both runs";
    const auto shown = a.upper_bound(kAfterTheOllie);
    ASSERT_NE(shown, a.begin());
    const fs::path golden = std::prev(shown)->second;
    corvalo::tools::tpl::Image image;
    std::string error;
    ASSERT_TRUE(corvalo::tools::tpl::ReadPng(golden.string(), image, error)) << error;
    corvalo::test::ExpectGolden(CORVALO_MAIN_GOLDEN_DIR, "hud_trickdisplay", image, 3);
}

}  // namespace
