// The same input gives the same output on the virtual clock: three runs of one command at once, on
// two processor cores that busy loops keep loaded, show the same frames pixel for pixel, play the
// same samples, write the same log and trace the same skater. Host work (reading the disc, decompressing, building
// characters, decoding movies) runs at whatever speed the loaded host manages, so any result that
// followed the host's speed instead of the console's time would differ between the three. The
// rides: a started game, the front end into a free skate and back, the create-a-skater editor and a
// cutscene; and the first once more on one core against eight.

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "code/main/tests/RunSupport.h"

namespace {

namespace fs = std::filesystem;

struct Outputs {
    std::vector<std::string> frameNames;
    std::vector<std::vector<uint8_t>> frames;  // each dumped frame's file; the encoder is exact
    std::vector<uint8_t> wav;
    std::string trace;
    std::string log;
    int status = -1;
    std::string errors;
};

// The first two processor cores this process may use; one when it has only one.
std::vector<int> TwoCores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    std::vector<int> cores;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return cores;
    for (int c = 0; c < CPU_SETSIZE && cores.size() < 2; ++c)
        if (CPU_ISSET(c, &allowed)) cores.push_back(c);
    return cores;
}

void PinCallingThread(const std::vector<int>& cores) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : cores) CPU_SET(c, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

Outputs Collect(const fs::path& dir, int status) {
    Outputs out;
    out.status = status;
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(dir / "frames")) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        out.frameNames.push_back(f.filename().string());
        out.frames.push_back(corvalo::test::ReadBytes(f));
    }
    out.wav = corvalo::test::ReadBytes(dir / "audio.wav");
    out.trace = corvalo::test::ReadHostFile(dir / "trace.txt");
    out.log = corvalo::test::ReadHostFile(dir / "log.txt");
    out.errors = corvalo::test::ReadHostFile(dir / "err.txt");
    return out;
}

struct Ride {
    const char* name;
    const char* options;
    const char* script;  // a controller script's text; empty for a ride file's
    const char* rideFile;
    int frames;
    bool skates = true;  // a skater rides, so the trace has lines
};

// The front end from the boot through the main menu into a free skate, its pause menu and QUIT
// back to the main menu.
const char kMenusAndBack[] =
    "0ms 0 connect nunchuk\n100f 0 press a\n+100ms 0 release a\n400f 0 press a\n+100ms 0 release a\n"
    "500f 0 press a\n+100ms 0 release a\n800f 0 press b\n+500ms 0 release b\n"
    "1100f 0 press plus\n+100ms 0 release plus\n1300f 0 press down\n+50ms 0 release down\n1400f 0 press a\n"
    "+100ms 0 release a\n";

const Ride kRides[] = {
    {"PushSlide", "--start-game", "", "push_slide.txt", 1100},
    {"MenusIntoFreeSkateAndBack", "", kMenusAndBack, "", 1700},
    {"Editor", "--start-editor", "", "", 3000, false},
    {"Cutscene", "--start-game --cutscene london_intro_nis", "", "", 1100},
};

class Reproducible : public ::testing::TestWithParam<Ride> {};

// The command of one run of the ride into its own folder (frames, audio, trace, log, errors). A
// script of the ride's own is written once beside the runs' folders: every run reads the same
// file, so the log's line naming it is the same in each.
std::string CommandFor(const Ride& ride, const fs::path& dir, const std::string& more) {
    fs::create_directories(dir / "frames");
    std::string input;
    if (*ride.script) {
        const fs::path script = dir.parent_path() / "in.txt";
        if (!fs::exists(script)) std::ofstream(script) << ride.script;
        input = " --input " + script.string();
    } else if (*ride.rideFile) {
        input = " --input " + std::string(CORVALO_RIDES) + "/" + ride.rideFile;
    }
    return corvalo::test::CorvaloCommand(dir / "nand") + " " + ride.options + more + " --frames " +
           std::to_string(ride.frames) + input + " --dump-frames " + (dir / "frames").string() + " --dump-audio " +
           (dir / "audio.wav").string() + " --trace-skater " + (dir / "trace.txt").string() + " --log " +
           (dir / "log.txt").string() + " >/dev/null 2>" +
           (dir / "err.txt").string();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// Where two logs part: the first line that differs, with a few lines of each around it, so that a
// line the host moved shows where it went.
std::string WhereLogsPart(const std::string& first, const std::string& other) {
    const std::vector<std::string> a = Lines(first), b = Lines(other);
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    std::string out = "the logs part at line " + std::to_string(at + 1) + " (" + std::to_string(a.size()) + " against " +
                      std::to_string(b.size()) + " lines)";
    const size_t from = at >= 3 ? at - 3 : 0;
    for (const auto& [name, lines] : {std::pair{"first", &a}, std::pair{"this", &b}}) {
        out += std::string("\n-- ") + name + "'s run:";
        for (size_t i = from; i < std::min(lines->size(), at + 6); ++i)
            out += "\n" + std::string(i == at ? "> " : "  ") + (*lines)[i];
    }
    return out;
}

// A later run's outputs against the first's: the same trace, log, samples and every frame's pixels.
void ExpectTheSame(const Outputs& first, const Outputs& other, const std::string& which) {
    EXPECT_EQ(other.trace, first.trace) << which << ": the skater's trace";
    EXPECT_TRUE(other.log == first.log) << which << ": " << WhereLogsPart(first.log, other.log);
    EXPECT_TRUE(other.wav == first.wav) << which << ": the samples (" << other.wav.size() << " against "
                                        << first.wav.size() << " bytes)";
    ASSERT_EQ(other.frameNames, first.frameNames) << which << ": the frames shown";
    size_t differing = 0, firstDiffering = first.frames.size();
    for (size_t f = 0; f < first.frames.size(); ++f)
        if (other.frames[f] != first.frames[f]) {
            if (differing++ == 0) firstDiffering = f;
        }
    EXPECT_EQ(differing, 0u) << which << ": frames whose pixels differ, the first "
                             << (firstDiffering < first.frameNames.size() ? first.frameNames[firstDiffering] : "");
}

// Every run ended cleanly and said nothing of the clock leaving a thread behind; the first showed
// and played something.
void ExpectCleanRuns(const Ride& ride, const std::vector<Outputs>& outputs) {
    for (size_t i = 0; i < outputs.size(); ++i) {
        ASSERT_EQ(corvalo::test::ExitCode(outputs[i].status), 0) << "run " << i << ": " << outputs[i].errors;
        EXPECT_EQ(outputs[i].errors.find("no longer reproducible"), std::string::npos)
            << "run " << i << ": " << outputs[i].errors;
    }
    const Outputs& first = outputs[0];
    ASSERT_GT(first.frames.size(), size_t(ride.frames) / 2) << "the run showed frames";
    ASSERT_GT(first.wav.size(), 44u) << "the run played sound";
    if (ride.skates) { EXPECT_FALSE(first.trace.empty()) << "the free skate traced its skater"; }
}

TEST_P(Reproducible, ThreeRunsAtOnceOnBusyCoresGiveTheSameFramesSamplesAndTrace) {
    const Ride& ride = GetParam();
    const fs::path root = corvalo::test::DiscPath() / (std::string("reproducible-") + ride.name);
    fs::remove_all(root);
    constexpr int kRuns = 3;
    std::vector<std::string> commands;
    for (int i = 0; i < kRuns; ++i) commands.push_back(CommandFor(ride, root / std::to_string(i), ""));
    // Every run and a busy loop per core share the same two cores: a loaded two-core machine.
    const std::vector<int> cores = TwoCores();
    ASSERT_FALSE(cores.empty());
    std::atomic<bool> stop{false};
    std::vector<std::thread> busy;
    for (size_t c = 0; c < cores.size(); ++c)
        busy.emplace_back([&stop, &cores] {
            PinCallingThread(cores);
            volatile uint64_t spins = 0;
            while (!stop.load(std::memory_order_relaxed)) spins = spins + 1;
        });
    std::vector<int> statuses(kRuns, -1);
    std::vector<std::thread> runs;
    for (int i = 0; i < kRuns; ++i)
        runs.emplace_back([&, i] {
            PinCallingThread(cores);  // the child inherits the launching thread's cores
            statuses[size_t(i)] = std::system(commands[size_t(i)].c_str());
        });
    for (std::thread& t : runs) t.join();
    stop = true;
    for (std::thread& t : busy) t.join();

    std::vector<Outputs> outputs;
    for (int i = 0; i < kRuns; ++i) outputs.push_back(Collect(root / std::to_string(i), statuses[size_t(i)]));
    ExpectCleanRuns(ride, outputs);
    if (HasFatalFailure()) return;
    for (int i = 1; i < kRuns; ++i) ExpectTheSame(outputs[0], outputs[size_t(i)], "run " + std::to_string(i));
}

// The ride on one core with one drawing thread, then with eight cores free and eight drawing
// threads: the host's parallelism changes nothing the game shows, plays or traces.
TEST(ReproducibleOnAnyHost, OneCoreAloneAndEightFreeCoresGiveTheSameFramesSamplesAndTrace) {
    const Ride& ride = kRides[0];
    const fs::path root = corvalo::test::DiscPath() / "reproducible-cores";
    fs::remove_all(root);
    std::vector<int> all;
    {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
        for (int c = 0; c < CPU_SETSIZE && all.size() < 8; ++c)
            if (CPU_ISSET(c, &allowed)) all.push_back(c);
    }
    ASSERT_FALSE(all.empty());
    const std::vector<std::pair<std::vector<int>, std::string>> hosts = {{{all[0]}, " --gx-threads 1"},
                                                                         {all, " --gx-threads 8"}};
    std::vector<Outputs> outputs;
    for (size_t h = 0; h < hosts.size(); ++h) {
        const fs::path dir = root / std::to_string(h);
        const std::string command = CommandFor(ride, dir, hosts[h].second);
        int status = -1;
        std::thread run([&] {
            PinCallingThread(hosts[h].first);  // the child inherits the launching thread's cores
            status = std::system(command.c_str());
        });
        run.join();
        outputs.push_back(Collect(dir, status));
    }
    ExpectCleanRuns(ride, outputs);
    if (HasFatalFailure()) return;
    ExpectTheSame(outputs[0], outputs[1], "eight cores against one");
}

INSTANTIATE_TEST_SUITE_P(Rides, Reproducible, ::testing::ValuesIn(kRides),
                         [](const ::testing::TestParamInfo<Ride>& info) { return std::string(info.param.name); });

}  // namespace
