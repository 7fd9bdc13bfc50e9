// A run without pictures (--no-pictures) plays the same game as a drawn one: the same log, input
// and skater traces, mixed sound and flash folder, for a free-skate ride with its ollie and for the
// front end's create-a-skater screens, which save a skater. The run tests that look at no frame
// rely on this (RunSupport's WithoutPictures). A run drawn only from a late frame on
// (--pictures-from) plays the same game too and, past its first two frames, shows the drawn run's
// frames; the run tests that look only at a ride's last frames rely on that.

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
    int late;     // the frame the late run's pictures start at
};

enum class Pictures { Drawn, None, Late };

// Every file under `root`, by its path below it, with its bytes.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files(const fs::path& root) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    if (!fs::exists(root)) return files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) files.emplace_back(fs::relative(e.path(), root).string(), corvalo::test::ReadBytes(e.path()));
    std::sort(files.begin(), files.end());
    return files;
}

// A dumped frame: the retrace it was first shown at, its file's name and the bytes of its pixels
// (the PNG from its first image data on).
struct Shown {
    uint32_t retrace;
    std::string name, pixels;
};

// The frames dumped to `folder`, in the order shown.
std::vector<Shown> ShownFrames(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::vector<Shown> frames;
    for (const fs::path& f : files) {
        const std::string bytes = corvalo::test::ReadHostFile(f);
        const int64_t retrace = corvalo::test::RetraceOf(bytes);
        const size_t idat = bytes.find("IDAT");
        if (retrace >= 0 && idat != std::string::npos) frames.push_back({uint32_t(retrace), f.filename().string(), bytes.substr(idat)});
    }
    return frames;
}

// Runs the ride in dir/<mode>; called directly, not through RunsClean, which would leave the drawn
// run's pictures out too. The drawn and late runs dump their frames to dir/frames.
void RunRide(const fs::path& dir, const Ride& ride, Pictures pictures) {
    fs::remove_all(dir);
    fs::create_directories(dir / "frames");
    std::string command = corvalo::test::CorvaloCommand(dir / "nand") + " " + ride.options + " --log " + (dir / "log.txt").string() +
                          " --trace-input " + (dir / "input.txt").string() + " --dump-audio " + (dir / "mix.wav").string();
    if (pictures == Pictures::None) command += " --no-pictures";
    else command += " --dump-frames " + (dir / "frames").string();
    if (pictures == Pictures::Late) command += " --pictures-from " + std::to_string(ride.late);
    if (ride.skater) command += " --trace-skater " + (dir / "skater.txt").string();
    const int status = std::system((command + " >/dev/null 2>" + (dir / "err.txt").string()).c_str());
    ASSERT_EQ(corvalo::test::ExitCode(status), 0) << command << "\n" << corvalo::test::ReadHostFile(dir / "err.txt");
}

TEST(CorvaloNoPictures, RunsWithoutPicturesOrWithThemLateLogTraceSoundAndSaveWhatADrawnRunDoes) {
    const std::string rides = CORVALO_RIDES;
    const Ride cases[] = {
        {"ollie", "--start-game --input " + rides + "/push_ollie.txt --frames 1200", true, 900},
        {"create-a-skater", "--input " + rides + "/cas.txt --frames 1500", false, 1000},
    };
    for (const Ride& ride : cases) {
        SCOPED_TRACE(ride.name);
        const fs::path base = corvalo::test::DiscPath() / "no-pictures" / ride.name;
        RunRide(base / "drawn", ride, Pictures::Drawn);
        RunRide(base / "unseen", ride, Pictures::None);
        RunRide(base / "late", ride, Pictures::Late);
        if (HasFatalFailure()) return;
        const std::string log = corvalo::test::ReadHostFile(base / "drawn" / "log.txt");
        ASSERT_FALSE(log.empty());
        const std::vector<uint8_t> mix = corvalo::test::ReadBytes(base / "drawn" / "mix.wav");
        EXPECT_GT(mix.size(), 44u);
        const auto saved = Files(base / "drawn" / "nand");
        EXPECT_FALSE(saved.empty());
        for (const char* other : {"unseen", "late"}) {
            SCOPED_TRACE(other);
            EXPECT_EQ(corvalo::test::ReadHostFile(base / other / "log.txt"), log);
            EXPECT_EQ(corvalo::test::ReadHostFile(base / other / "input.txt"), corvalo::test::ReadHostFile(base / "drawn" / "input.txt"));
            if (ride.skater) {
                const std::string skater = corvalo::test::ReadHostFile(base / "drawn" / "skater.txt");
                EXPECT_FALSE(skater.empty());
                EXPECT_EQ(corvalo::test::ReadHostFile(base / other / "skater.txt"), skater);
            }
            EXPECT_TRUE(corvalo::test::ReadBytes(base / other / "mix.wav") == mix) << "the mixed sound differs";
            EXPECT_TRUE(Files(base / other / "nand") == saved) << "the flash folders differ";
        }
        // The late run's frames: none before its first frame, each in the file the drawn run gave
        // the frame of its retrace; from its third on, the drawn run's pictures.
        const std::vector<Shown> drawn = ShownFrames(base / "drawn" / "frames"), late = ShownFrames(base / "late" / "frames");
        ASSERT_GT(late.size(), 100u);
        EXPECT_GE(late.front().retrace, uint32_t(ride.late));
        size_t same = 0;
        for (size_t i = 0; i < late.size(); ++i) {
            const auto at = std::find_if(drawn.begin(), drawn.end(), [&](const Shown& f) { return f.retrace == late[i].retrace; });
            ASSERT_NE(at, drawn.end()) << "the drawn run showed no new frame at retrace " << late[i].retrace;
            EXPECT_EQ(at->name, late[i].name);
            if (i < 2) continue;
            EXPECT_TRUE(at->pixels == late[i].pixels) << "retrace " << late[i].retrace;
            same += at->pixels == late[i].pixels;
        }
        EXPECT_EQ(same, late.size() - 2);
    }
}

}  // namespace
