// corvalo --window on a virtual display: the window's pixels are the dumped frame's, the picture
// keeps its aspect between bars, keys and the mouse reach the game as the Remote, the speakers get
// the dumped audio's samples in order and at the device's rate, a scripted run is the same with
// or without the window, and a run without it never needs a display.
#include <gtest/gtest.h>

#include <linux/input.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "platform/desktop/tests/VirtualDisplay.h"
#include "tests/support/TestPlatform.h"
#include "tools/tpl/TplWriter.h"
#include "code/main/tests/RunSupport.h"
#include "code/main/tests/WindowClose.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string Corvalo(const fs::path& dir) { return corvalo::test::CorvaloCommand(dir / "nand"); }

fs::path Fresh(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string Read(const fs::path& path) { return corvalo::test::ReadHostFile(path); }

using corvalo::test::ExitCode;

// A corvalo run in the background on the display; its pid and exit code come back through files.
class Background {
public:
    Background(const fs::path& dir, const std::string& display, const std::string& env, const std::string& args) : mDir(dir) {
        const std::string command = "sh -c '" + std::string("DISPLAY=") + display + " " + env + " " + Corvalo(dir) + " " +
                                    args + " >" + (dir / "out.txt").string() + " 2>" + (dir / "err.txt").string() +
                                    " & echo $! >" + (dir / "pid").string() + "; wait $!; echo $? >" +
                                    (dir / "rc.tmp").string() + "; mv " + (dir / "rc.tmp").string() + " " +
                                    (dir / "rc").string() + "' &";
        std::system(command.c_str());
    }
    ~Background() {
        if (!fs::exists(mDir / "rc") && Pid() > 0) kill(Pid(), SIGKILL);
    }
    pid_t Pid() const {
        int pid = 0;
        std::ifstream(mDir / "pid") >> pid;
        return pid;
    }
    // The exit code once it has ended, within `seconds`; -1 otherwise.
    int Wait(double seconds) const {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end) {
            if (fs::exists(mDir / "rc")) {
                int rc = -1;
                std::ifstream(mDir / "rc") >> rc;
                return rc;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    bool Ended() const { return fs::exists(mDir / "rc"); }
    void Interrupt() const {
        while (Pid() == 0 && !Ended()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // SIGTERM, which SDL turns into a quit as it does Ctrl+C's SIGINT (a shell's background
        // job ignores SIGINT, and SDL leaves an ignored signal alone).
        if (!Ended()) kill(Pid(), SIGTERM);
    }

private:
    fs::path mDir;
};

// Environment words that preload the probe into corvalo (platform/desktop/tests/SdlProbe.cpp): it
// notes the first call of SDL's entry points in `log` and, given `pad`, plugs in a virtual game
// controller that the lines added to `pad` move. A sanitizer's runtime is then not the first
// library loaded, which it is told to accept.
std::string Probe(const fs::path& log, const fs::path& pad = {}) {
    return "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 LD_PRELOAD=" + std::string(CORVALO_SDL_PROBE) +
           " CORVALO_SDL_PROBE_LOG=" + log.string() + (pad.empty() ? "" : " CORVALO_SDL_PROBE_PAD=" + pad.string());
}

bool WaitUntil(double seconds, const std::function<bool()>& done) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

std::string Shell(const std::string& display, const std::string& command) {
    const std::string full = "DISPLAY=" + display + " " + command;
    std::FILE* p = popen(full.c_str(), "r");
    if (!p) return {};
    std::string out;
    char buf[256];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
    return out;
}

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

// The window's id and place (xdotool's shell form).
bool FindWindow(const std::string& display, std::string* id, Geometry* g) {
    *id = Shell(display, "xdotool search --sync --name '^Corvalo$' 2>/dev/null | head -n 1");
    while (!id->empty() && (id->back() == '\n' || id->back() == ' ')) id->pop_back();
    if (id->empty()) return false;
    std::istringstream lines(Shell(display, "xdotool getwindowgeometry --shell " + *id));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("X=", 0) == 0) g->x = std::stoi(line.substr(2));
        if (line.rfind("Y=", 0) == 0) g->y = std::stoi(line.substr(2));
        if (line.rfind("WIDTH=", 0) == 0) g->width = std::stoi(line.substr(6));
        if (line.rfind("HEIGHT=", 0) == 0) g->height = std::stoi(line.substr(7));
    }
    return g->width > 0;
}

// An `xwd -root` shot as 0xRRGGBB pixels.
struct Shot {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;
    uint32_t At(int x, int y) const { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
};

bool TakeShot(const std::string& display, const fs::path& file, Shot* shot, std::string* why) {
    if (std::system(("DISPLAY=" + display + " xwd -root -silent -out " + file.string()).c_str()) != 0)
        return *why = "xwd failed", false;
    const std::string d = Read(file);
    auto word = [&](size_t i) {
        const size_t at = i * 4;
        return at + 4 <= d.size() ? uint32_t(uint8_t(d[at])) << 24 | uint32_t(uint8_t(d[at + 1])) << 16 |
                                        uint32_t(uint8_t(d[at + 2])) << 8 | uint32_t(uint8_t(d[at + 3]))
                                  : 0u;
    };
    const uint32_t headerSize = word(0), width = word(4), height = word(5), byteOrder = word(7), bpp = word(11),
                   bytesPerLine = word(12), redMask = word(14), greenMask = word(15), blueMask = word(16), colors = word(19);
    // A screen whose windows use more than one visual is written as 24-bit pixels packed three
    // bytes apart in lines of the screen's stride (the colour map then the identity); else 32-bit.
    const uint32_t bytesPerPixel = bpp / 8;
    if (word(1) != 7 || (bpp != 24 && bpp != 32) || bytesPerLine < width * bytesPerPixel || redMask != 0xFF0000 ||
        greenMask != 0xFF00 || blueMask != 0xFF)
        return *why = "an xwd layout this test does not read: version " + std::to_string(word(1)) + ", " + std::to_string(bpp) +
                      " bits a pixel, masks " + std::to_string(redMask) + " " + std::to_string(greenMask) + " " +
                      std::to_string(blueMask) + ", " + std::to_string(d.size()) + " bytes",
               false;
    const size_t pixels = size_t(headerSize) + size_t(colors) * 12;
    if (pixels + size_t(bytesPerLine) * height > d.size()) return *why = "a short xwd file", false;
    shot->width = int(width);
    shot->height = int(height);
    shot->rgb.resize(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p =
                reinterpret_cast<const uint8_t*>(d.data()) + pixels + size_t(y) * bytesPerLine + size_t(x) * bytesPerPixel;
            const uint32_t v = byteOrder == 0 ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16
                                              : uint32_t(p[bytesPerPixel - 1]) | uint32_t(p[bytesPerPixel - 2]) << 8 |
                                                    uint32_t(p[bytesPerPixel - 3]) << 16;
            shot->rgb[size_t(y) * width + x] = v & 0xFFFFFF;
        }
    return true;
}

size_t CountFiles(const fs::path& dir) {
    std::error_code ec;
    size_t n = 0;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) ++n;
    return n;
}

uint32_t Rgb(const corvalo::tools::tpl::Image& img, uint32_t x, uint32_t y) { return img.rgba[size_t(y) * img.width + x] >> 8; }

// The health-and-safety screen shows the same picture on frames 33 to 332 under the real clock
// (from 32 under the virtual one); a shot of a frame inside that stretch shows that picture.
constexpr size_t kWarningFirst = 33, kWarningLast = 332;

TEST(CorvaloWindow, ShowsTheDumpedFramePixelForPixelAndKeepsItsAspectWhenResized) {
    corvalo::test::VirtualDisplay display;
    CORVALO_NEED_DISPLAY(display);
    if (!corvalo::test::ToolOnPath("xdotool") || !corvalo::test::ToolOnPath("xwd"))
        GTEST_SKIP() << "xdotool or xwd is not installed (scripts/setup installs them)";
    // The shots are taken in host time, so the run keeps the real clock: its identical frames
    // last five seconds whatever the host's speed (under the virtual clock a quick host is past
    // them in half a second). A run still over them before both shots (a host very slow to start
    // the tools) shows nothing and is run again, at most three times.
    fs::path dir, frames;
    std::string id;
    Geometry g;
    Shot first, resized;
    std::string why;
    bool inTime = false;
    for (int attempt = 0; attempt < 3 && !inTime; ++attempt) {
        dir = Fresh("window_pixels");
        frames = dir / "frames";
        fs::create_directories(frames);
        Background run(
            dir, display.Name(), "SDL_AUDIODRIVER=dummy",
            "--window --clock real --frames 420 --dump-frames " + frames.string() + " --log " + (dir / "log.txt").string());
        ASSERT_TRUE(WaitUntil(60, [&] { return CountFiles(frames) > kWarningFirst + 6 || run.Ended(); })) << Read(dir / "err.txt");
        ASSERT_TRUE(FindWindow(display.Name(), &id, &g));
        EXPECT_EQ(g.width, 640);
        EXPECT_EQ(g.height, 480);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the window shows what the retrace just handed it
        ASSERT_TRUE(TakeShot(display.Name(), dir / "first.xwd", &first, &why)) << why;
        Shell(display.Name(), "xdotool windowsize " + id + " 1000 600");
        ASSERT_TRUE(WaitUntil(5, [&] { return FindWindow(display.Name(), &id, &g) && g.width == 1000 && g.height == 600; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(TakeShot(display.Name(), dir / "resized.xwd", &resized, &why)) << why;
        const size_t resizedAt = CountFiles(frames);
        EXPECT_EQ(run.Wait(120), 0) << Read(dir / "err.txt");
        inTime = resizedAt < kWarningLast;
    }
    ASSERT_TRUE(inTime) << "three runs were past the screen's identical frames before the shots";

    corvalo::tools::tpl::Image png;
    ASSERT_TRUE(corvalo::tools::tpl::ReadPng((frames / "frame_000100.png").string(), png, why)) << why;
    ASSERT_EQ(png.width, 640u);
    ASSERT_EQ(png.height, 480u);
    int differing = 0;
    for (uint32_t y = 0; y < 480; ++y)
        for (uint32_t x = 0; x < 640; ++x) differing += first.At(g.x + int(x), g.y + int(y)) != Rgb(png, x, y);
    EXPECT_EQ(differing, 0) << "pixels of the window unlike frame 100's PNG";

    // 1000 x 600 holds a 4:3 picture of 800 x 600 with bars of 100 on either side.
    int inBars = 0, unlike = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 1000; ++x) {
            const uint32_t v = resized.At(g.x + x, g.y + y);
            if (x < 100 || x >= 900) {
                inBars += v != 0;
                continue;
            }
            // Nearest sampling: the source pixel under it, give or take one for the scaler's rounding.
            const int sx = (x - 100) * 640 / 800, sy = y * 480 / 600;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const int px = std::clamp(sx + dx, 0, 639), py = std::clamp(sy + dy, 0, 479);
                    near = v == Rgb(png, uint32_t(px), uint32_t(py));
                }
            unlike += !near;
        }
    EXPECT_EQ(inBars, 0) << "the bars are black";
    EXPECT_EQ(unlike, 0) << "the picture fills 800 x 600 between them";
}

struct TraceLine {
    uint32_t frame;
    std::string rest;
};

std::vector<TraceLine> ReadTrace(const fs::path& file) {
    std::vector<TraceLine> out;
    std::istringstream lines(Read(file));
    std::string line;
    while (std::getline(lines, line)) {
        TraceLine t{};
        char rest[200] = {};
        if (std::sscanf(line.c_str(), "frame %u %199[^\n]", &t.frame, rest) == 2) out.push_back({t.frame, rest});
    }
    return out;
}

// The frame of the first line equal to `what` at or after `from`; -1 when there is none.
int64_t FrameOf(const std::vector<TraceLine>& trace, const std::string& what, uint32_t from = 0) {
    for (const TraceLine& t : trace)
        if (t.frame >= from && t.rest == what) return t.frame;
    return -1;
}

// Presses a key in the window (focused, the pointer over it) and lets it go after `ms`.
void Key(const std::string& display, const std::string& id, const std::string& key, int ms = 60) {
    Shell(display, "xdotool windowfocus --sync " + id + " keydown " + key);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    Shell(display, "xdotool keyup " + key);
}

class CorvaloWindowInput : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALO_NEED_DISPLAY(display);
        if (!corvalo::test::ToolOnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed (scripts/setup installs it)";
    }
    // The frame the program has reached: an unbound key's echo in the input trace carries it, and
    // the key reaches no channel. -1 when the echo does not come.
    int64_t Now(const fs::path& dir, const std::string& id) {
        auto echoes = [&] {
            std::vector<int64_t> frames;
            for (const TraceLine& t : ReadTrace(dir / "trace.txt"))
                if (t.rest == "desktop key F12 up") frames.push_back(t.frame);
            return frames;
        };
        const size_t before = echoes().size();
        Key(display.Name(), id, "F12", 10);
        int64_t now = -1;
        WaitUntil(10, [&] {
            const std::vector<int64_t> frames = echoes();
            if (frames.size() > before) now = frames.back();
            return now >= 0;
        });
        return now;
    }
    // Enter (the Remote's A) until the front end starts loading a root movie: past the
    // health-and-safety screen. A press comes only once the program has run 20 frames past the
    // last one: a busy host that holds the console (loading) must not queue a row of presses that
    // the front end then takes as menu choices.
    void PastTheWarning(const fs::path& dir, const Background& run, std::string* id) {
        Geometry g;
        ASSERT_TRUE(WaitUntil(60, [&] { return FindWindow(display.Name(), id, &g) || run.Ended(); })) << Read(dir / "err.txt");
        ASSERT_FALSE(run.Ended()) << Read(dir / "err.txt");
        Shell(display.Name(), "xdotool mousemove --window " + *id + " 600 20");
        auto past = [&] {
            return Read(dir / "log.txt").find("OvoIntegration: loading the root movie") != std::string::npos || run.Ended();
        };
        int64_t pressedAt = -1000;
        ASSERT_TRUE(WaitUntil(90, [&] {
            if (past()) return true;
            const int64_t now = Now(dir, *id);
            if (now >= pressedAt + 20) {
                Key(display.Name(), *id, "Return");
                pressedAt = now;
            }
            return past();
        })) << Read(dir / "trace.txt");
        ASSERT_FALSE(run.Ended()) << Read(dir / "err.txt");
    }

    // Waits for the front end to settle: a press of the warning's Enter that a busy host let through
    // late moves the boot screen on (a release can even choose in the menu), and an input that
    // arrives while a screen or the game loads waits for the load. Settled is 60 of the program's
    // frames with no new line in its log.
    void Settled(const fs::path& dir, const Background& run, const std::string& id) {
        size_t logged = Read(dir / "log.txt").size();
        int64_t since = Now(dir, id);
        ASSERT_TRUE(WaitUntil(120, [&] {
            const size_t size = Read(dir / "log.txt").size();
            const int64_t now = Now(dir, id);
            if (size != logged || since < 0) logged = size, since = now;
            return (now >= 0 && now - since >= 60) || run.Ended();
        })) << Read(dir / "log.txt");
        ASSERT_FALSE(run.Ended()) << Read(dir / "err.txt");
    }

    // A key held until the input trace shows player 0's `action` on, then let go: a press
    // shorter than the game's look at its controllers would be lost, and one held by the host
    // a set time could last any number of frames on a busy host. The frame the window saw the
    // release in (its echo, `desktop key ECHO up`); -1 when the game did not take the press or
    // the release did not come.
    int64_t PressSeen(const fs::path& dir, const Background& run, const std::string& id, const std::string& key,
                      const std::string& echo, const std::string& action) {
        const std::string on = "player 0 " + action + " 1", up = "desktop key " + echo + " up";
        auto lines = [&](const std::string& what) {
            std::vector<int64_t> frames;
            for (const TraceLine& t : ReadTrace(dir / "trace.txt"))
                if (t.rest == what) frames.push_back(t.frame);
            return frames;
        };
        const size_t taken = lines(on).size(), released = lines(up).size();
        Shell(display.Name(), "xdotool windowfocus --sync " + id + " keydown " + key);
        const bool took = WaitUntil(30, [&] { return lines(on).size() > taken || run.Ended(); });
        Shell(display.Name(), "xdotool keyup " + key);
        int64_t at = -1;
        WaitUntil(30, [&] {
            const std::vector<int64_t> frames = lines(up);
            if (frames.size() > released) at = frames.back();
            return at >= 0 || run.Ended();
        });
        return took ? at : -1;
    }

    corvalo::test::VirtualDisplay display;
};

TEST_F(CorvaloWindowInput, SpaceAndArrowsReachPlayerZerosActionsWithinThreeFramesAndAStopEndsTheRunCleanly) {
    const fs::path dir = Fresh("window_keys");
    // A controls file with a bad line, which keeps its key's default.
    std::ofstream(dir / "controls.txt") << "key Space remote b\r\nkey Spacebar remote a\n";
    // The virtual clock: the frames from the key reaching the program to the player's action are
    // the program's own count, not how fast a busy host runs them (on the real clock a host that
    // falls behind lets retraces pass between the key and the next step).
    Background run(dir, display.Name(), "SDL_AUDIODRIVER=dummy",
                   "--window --clock virtual --controls " + (dir / "controls.txt").string() + " --log " +
                       (dir / "log.txt").string() + " --trace-input " + (dir / "trace.txt").string());
    std::string id;
    PastTheWarning(dir, run, &id);
    if (HasFatalFailure()) return;
    // The count starts once player 0's actions are live: the input manager traces their first
    // values a few frames after the warning ends, and a key before that waits for them.
    ASSERT_TRUE(WaitUntil(60, [&] {
        return Read(dir / "trace.txt").find(" player 0 ") != std::string::npos || run.Ended();
    })) << Read(dir / "trace.txt");
    Settled(dir, run, id);
    if (HasFatalFailure()) return;
    struct Step {
        const char* key;
        const char* echo;
        const char* action;
    };
    // A full stick reads 0.85 through the demo input map, as a script's "stick 1 0" does.
    const Step steps[] = {
        {"space", "desktop key space down", "player 0 FeetPressed 1"},
        {"Right", "desktop key right down", "player 0 NunchuckTurn 0.85"},
        {"Left", "desktop key left down", "player 0 NunchuckTurn -0.85"},
    };
    // Each key is held until the action shows, so that the frame the action shows at is measured
    // from the press, whatever the host's speed.
    uint32_t from = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key);
        Shell(display.Name(), "xdotool windowfocus --sync " + id + " keydown " + s.key);
        int64_t pressed = -1, acted = -1;
        EXPECT_TRUE(WaitUntil(20, [&] {
            const std::vector<TraceLine> trace = ReadTrace(dir / "trace.txt");
            pressed = FrameOf(trace, s.echo, from);
            acted = pressed < 0 ? -1 : FrameOf(trace, s.action, uint32_t(pressed));
            return acted >= 0;
        })) << Read(dir / "trace.txt");
        Shell(display.Name(), std::string("xdotool keyup ") + s.key);
        EXPECT_LE(acted - pressed, 3) << "frames from the key to the action";
        if (acted > 0) from = uint32_t(acted);
    }
    // Down and up at once, between two of the game's reads: the next read still sees the stick out.
    // On a loaded host the two may land a read apart, and that read turns before the up: the turn
    // is looked for from the tap's down.
    const auto rightUps = [&](const std::vector<TraceLine>& trace) {
        std::vector<int64_t> frames;
        for (const TraceLine& t : trace)
            if (t.rest == "desktop key right up") frames.push_back(t.frame);
        return frames;
    };
    const auto downBefore = [&](const std::vector<TraceLine>& trace, int64_t up) {
        int64_t down = up;
        for (const TraceLine& t : trace)
            if (t.rest == "desktop key right down" && t.frame <= up) down = t.frame;
        return down;
    };
    const size_t upsBefore = rightUps(ReadTrace(dir / "trace.txt")).size();
    Shell(display.Name(), "xdotool windowfocus --sync " + id + " keydown --delay 0 Right keyup --delay 0 Right");
    int64_t tapped = -1, turned = -1;
    EXPECT_TRUE(WaitUntil(20, [&] {
        const std::vector<TraceLine> trace = ReadTrace(dir / "trace.txt");
        const std::vector<int64_t> ups = rightUps(trace);
        tapped = ups.size() > upsBefore ? ups[upsBefore] : -1;
        turned = tapped < 0 ? -1 : FrameOf(trace, "player 0 NunchuckTurn 0.85", uint32_t(downBefore(trace, tapped)));
        return turned >= 0;
    })) << Read(dir / "trace.txt");
    EXPECT_LE(turned - tapped, 3) << "frames from the tap to the turn";
    run.Interrupt();
    EXPECT_EQ(run.Wait(60), 0) << "asked to stop, the run ends cleanly: " << Read(dir / "err.txt");
    const std::string log = Read(dir / "log.txt");
    EXPECT_NE(log.find("Desktop: the audio device took"), std::string::npos) << "the log is complete";
    EXPECT_NE(log.find("Desktop: controls.txt:2: unknown key Spacebar\n"), std::string::npos) << log;
}

TEST_F(CorvaloWindowInput, IUnderStartGameIsTheOllieFlick) {
    const fs::path dir = Fresh("window_ollie");
    // An audio driver that is not there: the game plays on, silent, and says so once.
    Background run(dir, display.Name(), "SDL_AUDIODRIVER=no-such-driver",
                   "--window --clock virtual --start-game --log " + (dir / "log.txt").string() + " --trace-input " +
                       (dir / "trace.txt").string());
    std::string id;
    PastTheWarning(dir, run, &id);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitUntil(120, [&] {
        return Read(dir / "log.txt").find("Camera: ready at step") != std::string::npos || run.Ended();
    })) << Read(dir / "err.txt");
    // Flicked until the recogniser reports it (a level's intro may hold the game a while).
    EXPECT_TRUE(WaitUntil(60, [&] {
        Key(display.Name(), id, "i");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return FrameOf(ReadTrace(dir / "trace.txt"), "gesture Ollie") >= 0 || run.Ended();
    }));
    EXPECT_GE(FrameOf(ReadTrace(dir / "trace.txt"), "gesture Ollie"), 0) << Read(dir / "trace.txt");
    run.Interrupt();
    EXPECT_EQ(run.Wait(60), 0) << Read(dir / "err.txt");
    const std::string log = Read(dir / "log.txt");
    const size_t silent = log.find("Desktop: no audio device (");
    EXPECT_NE(silent, std::string::npos) << log;
    EXPECT_EQ(log.find("Desktop: no audio device (", silent + 1), std::string::npos) << "said once";
}

// The 16-bit stereo frames of a WAV file's data, or of a raw device file.
std::vector<uint32_t> Frames(const std::string& bytes, size_t offset) {
    std::vector<uint32_t> out;
    for (size_t i = offset; i + 4 <= bytes.size(); i += 4)
        out.push_back(uint32_t(uint8_t(bytes[i])) | uint32_t(uint8_t(bytes[i + 1])) << 8 |
                      uint32_t(uint8_t(bytes[i + 2])) << 16 | uint32_t(uint8_t(bytes[i + 3])) << 24);
    return out;
}

TEST_F(CorvaloWindowInput, UnderTheRealClockTheDeviceGetsTheDumpedSamplesInOrderAtItsRate) {
    const fs::path dir = Fresh("window_sound");
    // The disk device takes a 512-frame buffer every 10 ms, well faster than the console plays
    // its 16 ms (a device at its nominal rate falls behind by its own overhead, and a loaded host
    // stretches that overhead): it runs short often and plays silence meanwhile.
    Background run(dir, display.Name(),
                   "SDL_AUDIODRIVER=disk SDL_DISKAUDIODELAY=10 SDL_DISKAUDIOFILE=" + (dir / "device.raw").string(),
                   "--window --clock real --dump-audio " + (dir / "dump.wav").string() + " --log " + (dir / "log.txt").string() +
                       " --trace-input " + (dir / "trace.txt").string());
    // Past the warning to the front end, whose chime sounds every second, and 18 s of the
    // program's frames once its root movie is in: a press or an end at set frames of the real
    // clock could come before a busy host has brought the front end up.
    std::string id;
    PastTheWarning(dir, run, &id);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitUntil(300, [&] {
        return Read(dir / "log.txt").find("the root movie \"main\" is loaded") != std::string::npos || run.Ended();
    })) << Read(dir / "log.txt");
    const int64_t loaded = Now(dir, id);
    ASSERT_TRUE(WaitUntil(300, [&] { return Now(dir, id) >= loaded + 1080 || run.Ended(); }));
    run.Interrupt();
    ASSERT_EQ(run.Wait(120), 0) << Read(dir / "err.txt");
    const std::string log = Read(dir / "log.txt");
    ASSERT_NE(log.find("Desktop: audio device \"disk\""), std::string::npos) << log;
    const std::vector<uint32_t> wav = Frames(Read(dir / "dump.wav"), 44), device = Frames(Read(dir / "device.raw"), 0);
    // The device's sound, silence left out, is the dump's in order: stretches of it, each from
    // where the one before ended or later (were frames dropped, had the device fallen behind).
    size_t at = 0, jumps = 0, heard = 0;
    bool lost = false;
    for (size_t i = 0; i < device.size() && !lost; ++i) {
        if (device[i] == 0) continue;
        ++heard;
        while (at < wav.size() && wav[at] == 0) ++at;
        if (at < wav.size() && wav[at] == device[i]) {
            ++at;
            continue;
        }
        // Where this stretch starts: the next place the dump has the device's next 16 frames.
        size_t k = at;
        for (; k + 16 <= wav.size(); ++k)
            if (std::equal(device.begin() + ptrdiff_t(i), device.begin() + ptrdiff_t(std::min(device.size(), i + 16)),
                           wav.begin() + ptrdiff_t(k)))
                break;
        if (k + 16 > wav.size())
            lost = true;
        else
            at = k + 1, ++jumps;
    }
    EXPECT_FALSE(lost) << "a stretch of the device's sound the dump does not have in order";
    // The rate the console hands the device its samples at, in real time (between the blocks the
    // host ran least late near either end, so that a loaded host's lateness does not count); and
    // what the device took is in its file (but for the buffer it may have been filling when closed).
    unsigned long long handed = 0, timed = 0, took = 0, dropped = 0;
    double handedSeconds = 0, tookSeconds = 0;
    const size_t handedLine = log.find("Desktop: the audio interface handed the device ");
    const size_t tookLine = log.find("Desktop: the audio device took ");
    ASSERT_NE(handedLine, std::string::npos) << log;
    ASSERT_NE(tookLine, std::string::npos) << log;
    ASSERT_EQ(std::sscanf(log.c_str() + handedLine,
                          "Desktop: the audio interface handed the device %llu frames, %llu of them in %lf s", &handed, &timed,
                          &handedSeconds),
              3);
    unsigned long long silence = 0, shortReads = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + tookLine,
                          "Desktop: the audio device took %llu frames in %lf s; %llu frames of silence in %llu short reads, "
                          "%llu frames dropped",
                          &took, &tookSeconds, &silence, &shortReads, &dropped),
              5);
    // Only a device the host held up for a quarter of a second (the ring's length) drops the
    // oldest samples; it says so, and the device's sound then jumps on in the dump.
    if (dropped == 0) { EXPECT_EQ(jumps, 0u) << "nothing was dropped"; }
    // SDL's device thread plays silence from the device's opening until the host lets it start
    // (a loaded host takes a while), which no callback counts: the file may hold that much more
    // at its start.
    const size_t opening = size_t(std::find_if(device.begin(), device.end(), [](uint32_t v) { return v != 0; }) - device.begin());
    EXPECT_GE(double(device.size()) + 4096.0, double(took));
    EXPECT_LE(double(device.size()), double(took) + double(opening) + 4096.0);
    // 18 s of the front end's sound or more. A host too busy to run the audio interface for 10 s
    // of them gives too short a stretch to hear the chimes and measure.
    if (handedSeconds <= 10.0) GTEST_SKIP() << "the host was too busy: sound for " << handedSeconds << " s only";
    EXPECT_GT(heard, 16000u) << "the chimes are heard";
    EXPECT_NEAR(double(timed) / handedSeconds, 32000.0, 640.0) << "frames a second";
}

// A dumped frame's pixels by the retrace that first showed it (its "Retrace" text).
std::map<uint32_t, std::vector<uint32_t>> FramesByRetrace(const fs::path& dir) {
    std::map<uint32_t, std::vector<uint32_t>> out;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string bytes = Read(entry.path());
        const int64_t retrace = corvalo::test::RetraceOf(bytes);
        corvalo::tools::tpl::Image img;
        std::string error;
        if (retrace < 0 || !corvalo::tools::tpl::ReadPng(entry.path().string(), img, error)) continue;
        out[uint32_t(retrace)] = img.rgba;
    }
    return out;
}

// A WAV's chime from its first sample on: the right speaker's sound beyond the left's. The front
// end's song, the same on both speakers, keeps its own time (its passes and the front end's banks
// do not start together), so it drops out but for each speaker's rounding to 16 bits.
std::vector<int32_t> ChimeFromFirstSound(const fs::path& wav) {
    std::vector<int32_t> out;
    for (uint32_t v : Frames(Read(wav), 44)) out.push_back(int32_t(int16_t(uint16_t(v >> 16))) - int16_t(uint16_t(v)));
    out.erase(out.begin(), std::find_if(out.begin(), out.end(), [](int32_t v) { return std::abs(v) > 2; }));
    return out;
}

// Two runs without the window first: they are not byte for byte the same everywhere (the boot
// screen's fade, retraces 7 to 37, and a few frames while the front end loads or later follow
// host timing, as they did before the window existed), so the window's run must equal them
// wherever they equal each other, the fade left out, but for a few such frames (one in twenty).
TEST(CorvaloWindowScripted, ARunWithAScriptGivesTheSameFramesTraceAndSoundWithTheWindow) {
    corvalo::test::VirtualDisplay display;
    CORVALO_NEED_DISPLAY(display);
    const fs::path dir = Fresh("window_same");
    std::ofstream(dir / "press.txt") << "0ms 0 connect nunchuk\n100f 0 press a\n+100ms 0 release a\n160f 0 stick 1 0\n"
                                        "+50ms 0 stick 0 0\n+50ms 0 press b\n+50ms 0 release b\n";
    auto args = [&](const std::string& name) {
        fs::create_directories(dir / name);
        return " --clock virtual --frames 240 --input " + (dir / "press.txt").string() + " --dump-frames " +
               (dir / name).string() + " --dump-audio " + (dir / (name + ".wav")).string() + " --trace-input " +
               (dir / (name + ".txt")).string();
    };
    for (const char* name : {"plain", "again"})
        ASSERT_EQ(ExitCode(std::system((Corvalo(dir) + args(name) + " >/dev/null 2>&1").c_str())), 0);
    Background windowed(dir, display.Name(), "SDL_AUDIODRIVER=dummy", "--window" + args("window"));
    ASSERT_EQ(windowed.Wait(120), 0) << Read(dir / "err.txt");

    EXPECT_FALSE(Read(dir / "plain.txt").empty());
    EXPECT_EQ(Read(dir / "plain.txt"), Read(dir / "window.txt")) << "the input trace";
    const std::vector<int32_t> plainSound = ChimeFromFirstSound(dir / "plain.wav"),
                               windowSound = ChimeFromFirstSound(dir / "window.wav");
    const size_t heard = std::min(plainSound.size(), windowSound.size());
    EXPECT_GT(heard, 32000u) << "a second of sound or more";
    EXPECT_TRUE(std::equal(plainSound.begin(), plainSound.begin() + ptrdiff_t(heard), windowSound.begin(),
                           [](int32_t a, int32_t b) { return std::abs(a - b) <= 2; }))
        << "the chime from its first sample on";

    const auto plain = FramesByRetrace(dir / "plain"), again = FramesByRetrace(dir / "again"),
               window = FramesByRetrace(dir / "window");
    constexpr uint32_t kAfterTheFade = 40;
    size_t compared = 0, apart = 0;
    std::string unlike;
    for (const auto& [retrace, pixels] : plain) {
        auto a = again.find(retrace), w = window.find(retrace);
        if (retrace < kAfterTheFade || a == again.end() || a->second != pixels || w == window.end()) continue;
        ++compared;
        if (w->second != pixels) unlike += " " + std::to_string(retrace), ++apart;
    }
    EXPECT_LE(apart, compared / 20) << "retraces whose frames the runs without the window agree on:" << unlike;
    EXPECT_GT(compared, plain.size() * 3 / 4) << compared << " of " << plain.size() << " compared";
}

TEST(CorvaloWindowless, WithoutADisplayTheWindowSaysWhyAndAHeadlessRunMakesNoSdlCallAndNeedsNoDisplay) {
    const fs::path dir = Fresh("window_none");
    const std::string noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 ";
    // Asked for x11, or for nothing: SDL then falls back to a driver that shows nothing, which is
    // no window either. The probe sees the run bring SDL up: it stands where SDL's entry points are called.
    for (const char* env : {"SDL_VIDEODRIVER=x11", "-u SDL_VIDEODRIVER"}) {
        const int window = std::system(("env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(env) + " " +
                                        Probe(dir / "window_probe.txt") + " " + Corvalo(dir) +
                                        " --window --frames 600 >/dev/null 2>" + (dir / "err.txt").string())
                                           .c_str());
        EXPECT_EQ(ExitCode(window), 1) << env;
        EXPECT_NE(Read(dir / "err.txt").find("corvalo: cannot open the window: "), std::string::npos)
            << env << ": " << Read(dir / "err.txt");
        EXPECT_NE(Read(dir / "window_probe.txt").find("\nSDL_Init\n"), std::string::npos) << Read(dir / "window_probe.txt");
    }
    const int headless = std::system((noDisplay + Probe(dir / "probe.txt") + " " + Corvalo(dir) + " --frames 30 --log " +
                                      (dir / "log.txt").string() + " >/dev/null 2>&1")
                                         .c_str());
    EXPECT_EQ(ExitCode(headless), 0);
    EXPECT_EQ(Read(dir / "log.txt").find("Desktop"), std::string::npos) << "nothing of the desktop host runs";
    EXPECT_EQ(Read(dir / "probe.txt"), "loaded\nexit SDL_WasInit 0\n") << "no SDL call, and SDL never brought up";
    EXPECT_EQ(ExitCode(std::system((Corvalo(dir) + " --controls x.txt >/dev/null 2>&1").c_str())), 2)
        << "--controls needs --window";
}

// A dumped frame's bytes by the retrace that first showed it.
std::map<uint32_t, std::string> FrameBytesByRetrace(const fs::path& dir) {
    std::map<uint32_t, std::string> out;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string bytes = Read(entry.path());
        const int64_t retrace = corvalo::test::RetraceOf(bytes);
        if (retrace >= 0) out[uint32_t(retrace)] = std::move(bytes);
    }
    return out;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// `make run`'s command with everything at hand that the window would use: a display, an audio
// driver that writes a file, a controls file with a bad line where the window looks for one, and
// the probe in front of SDL. Its log and frames are byte for byte those of the same command with
// none of it, but for the boot screen's fade (retraces 7 to 37), whose frames follow host timing
// from run to run. 300 frames (`make run RUN_FRAMES=300`) end on the health-and-safety screen,
// before the front end, whose loading follows host timing too.
TEST(CorvaloWindowless, MakeRunsFramesAndLogAreTheSameWithTheWindowsThingsAtHand) {
    corvalo::test::VirtualDisplay display;
    CORVALO_NEED_DISPLAY(display);
    const fs::path dir = Fresh("window_headless_same");
    fs::create_directories(dir / "config/corvalo");
    std::ofstream(dir / "config/corvalo/controls.txt") << "key F remote b\nkey Nope remote a\n";
    const std::string bare = "env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_CONFIG_HOME HOME=" + (dir / "home").string();
    const std::string atHand = "XDG_CONFIG_HOME=" + (dir / "config").string() +
                               " SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + (dir / "device.raw").string() + " " +
                               Probe(dir / "probe.txt");
    struct Run {
        const char* name;
        std::string env, display;
    };
    const Run runs[] = {{"bare", bare, ""}, {"at_hand", atHand, display.Name()}};
    std::vector<std::unique_ptr<Background>> started;
    for (const Run& r : runs) {
        const fs::path d = dir / r.name;
        fs::create_directories(d / "frames");
        // The outputs of the Makefile's run target.
        started.push_back(std::make_unique<Background>(
            d, r.display, r.env, "--frames 300 --dump-frames " + (d / "frames").string() + " --log " + (d / "corvalo.log").string()));
    }
    for (size_t i = 0; i < started.size(); ++i) ASSERT_EQ(started[i]->Wait(300), 0) << runs[i].name << Read(dir / runs[i].name / "err.txt");

    EXPECT_EQ(Read(dir / "probe.txt"), "loaded\nexit SDL_WasInit 0\n") << "no SDL call";
    EXPECT_FALSE(fs::exists(dir / "device.raw")) << "no audio device opened";
    const std::string log = Read(dir / "bare/corvalo.log");
    EXPECT_NE(log.find("controllers: idle Remotes on every channel\n"), std::string::npos) << log;
    EXPECT_EQ(Read(dir / "at_hand/corvalo.log"), log);

    constexpr uint32_t kAfterTheFade = 40;
    auto afterTheFade = [&](const char* name) {
        auto frames = FrameBytesByRetrace(dir / name / "frames");
        frames.erase(frames.begin(), frames.lower_bound(kAfterTheFade));
        return frames;
    };
    const auto plain = afterTheFade("bare"), withThem = afterTheFade("at_hand");
    EXPECT_GT(plain.size(), 250u);
    std::string unlike;
    for (const auto& [retrace, bytes] : plain) {
        const auto mine = withThem.find(retrace);
        if (mine == withThem.end() || mine->second != bytes) unlike += " " + std::to_string(retrace);
    }
    EXPECT_EQ(unlike, "") << "retraces whose frame is not the same";
    EXPECT_EQ(withThem.size(), plain.size());
}

// Plugs the probe's virtual controller's commands in: each line reaches it as it is added.
void PadCommand(const fs::path& pad, const std::string& line) { std::ofstream(pad, std::ios::app) << line << "\n"; }

TEST_F(CorvaloWindowInput, AVirtualGameControllerReachesPlayerZerosActionsAsTheKeysDo) {
    const fs::path dir = Fresh("window_pad");
    const fs::path pad = dir / "pad.txt";
    std::ofstream(pad).flush();
    // A controller SDL makes itself (SDL_JoystickAttachVirtualEx), plugged in by the probe inside
    // corvalo as its game controllers come up.
    Background run(dir, display.Name(), "SDL_AUDIODRIVER=dummy " + Probe(dir / "probe.txt", pad),
                   "--window --clock virtual --log " + (dir / "log.txt").string() + " --trace-input " +
                       (dir / "trace.txt").string());
    std::string id;
    PastTheWarning(dir, run, &id);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitUntil(60, [&] {
        const std::string trace = Read(dir / "trace.txt");
        return (trace.find(" player 0 ") != std::string::npos && trace.find(" desktop pad 0 added\n") != std::string::npos) ||
               run.Ended();
    })) << Read(dir / "trace.txt") << Read(dir / "probe.txt");
    ASSERT_FALSE(run.Ended()) << Read(dir / "err.txt");
    Settled(dir, run, id);
    if (HasFatalFailure()) return;
    struct Step {
        const char* press;
        const char* release;
        const char* echo;  // the host's echo of the press; null for an axis, which has none
        const char* action;
    };
    // South is Space, the left stick the arrows (a full stick reads 0.85 through the demo map).
    const Step steps[] = {
        {"button a 1", "button a 0", "desktop pad 0 a down", "player 0 FeetPressed 1"},
        {"axis leftx 32767", "axis leftx 0", nullptr, "player 0 NunchuckTurn 0.85"},
        {"axis leftx -32768", "axis leftx 0", nullptr, "player 0 NunchuckTurn -0.85"},
    };
    uint32_t from = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.press);
        PadCommand(pad, s.press);
        int64_t pressed = -1, acted = -1;
        EXPECT_TRUE(WaitUntil(30, [&] {
            const std::vector<TraceLine> trace = ReadTrace(dir / "trace.txt");
            pressed = s.echo ? FrameOf(trace, s.echo, from) : int64_t(from);
            acted = pressed < 0 ? -1 : FrameOf(trace, s.action, uint32_t(pressed));
            return acted >= 0 || run.Ended();
        })) << Read(dir / "trace.txt");
        EXPECT_GE(acted, 0) << Read(dir / "trace.txt");
        if (s.echo) {
            EXPECT_LE(acted - pressed, 3) << "frames from the button to the action";
        }
        PadCommand(pad, s.release);
        if (acted > 0) from = uint32_t(acted);
    }
    run.Interrupt();
    EXPECT_EQ(run.Wait(60), 0) << Read(dir / "err.txt");
}


// The probe's rumble notes for one controller, in order: true for a rumble, false for a stop.
std::vector<bool> Rumbles(const std::string& probe, int pad) {
    std::vector<bool> out;
    std::istringstream lines(probe);
    std::string line;
    while (std::getline(lines, line)) {
        int p = -1;
        unsigned low = 0, high = 0, ms = 0;
        if (std::sscanf(line.c_str(), "rumble %d %u %u %u", &p, &low, &high, &ms) == 4 && p == pad)
            out.push_back(low > 0 || high > 0);
    }
    return out;
}

// Four controllers SDL makes itself drive the four channels, and the game's motor rumbles the
// first: on while the motor is, stopped when it is off and when the run ends.
TEST_F(CorvaloWindowInput, FourVirtualControllersTakeFourChannelsAndTheFirstRumblesWithTheMotor) {
    const fs::path dir = Fresh("window_four_pads");
    const fs::path pad = dir / "pad.txt";
    std::ofstream(pad).flush();
    Background run(dir, display.Name(), "SDL_AUDIODRIVER=dummy CORVALO_SDL_PROBE_PADS=4 " + Probe(dir / "probe.txt", pad),
                   "--window --clock virtual --start-game --log " + (dir / "log.txt").string() + " --trace-input " +
                       (dir / "trace.txt").string());
    std::string id;
    PastTheWarning(dir, run, &id);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitUntil(60, [&] {
        return FrameOf(ReadTrace(dir / "trace.txt"), "desktop pad 3 added") >= 0 || run.Ended();
    })) << Read(dir / "trace.txt") << Read(dir / "probe.txt");
    for (int p = 0; p < 4; ++p)
        EXPECT_GE(FrameOf(ReadTrace(dir / "trace.txt"), "desktop pad " + std::to_string(p) + " added"), 0) << p;
    PadCommand(pad, "3 button a 1");
    EXPECT_TRUE(WaitUntil(30, [&] {
        return FrameOf(ReadTrace(dir / "trace.txt"), "desktop pad 3 a down") >= 0 || run.Ended();
    })) << Read(dir / "trace.txt");
    PadCommand(pad, "3 button a 0");
    ASSERT_TRUE(WaitUntil(120, [&] {
        return Read(dir / "log.txt").find("Camera: ready at step") != std::string::npos || run.Ended();
    })) << Read(dir / "err.txt");
    // Pushing (south is B) until the rolling board rumbles, on and off again.
    PadCommand(pad, "button a 1");
    EXPECT_TRUE(WaitUntil(120, [&] {
        const std::vector<TraceLine> trace = ReadTrace(dir / "trace.txt");
        const int64_t on = FrameOf(trace, "motor 0 on");
        return (on >= 0 && FrameOf(trace, "motor 0 off", uint32_t(on)) >= 0) || run.Ended();
    })) << Read(dir / "trace.txt");
    EXPECT_TRUE(WaitUntil(30, [&] {
        const std::vector<bool> r = Rumbles(Read(dir / "probe.txt"), 0);
        return std::find(r.begin(), r.end(), true) != r.end() && !r.back();
    })) << Read(dir / "probe.txt");
    // The host's asks, echoed in the trace at the program's frame: the rumble after the motor's
    // on, its stop after the motor's off. How many frames lie between them is not asked here: the
    // window's thread notices the motor at its own passes on the host, while the virtual clock
    // runs the program's frames as fast as the host allows, so that count measures the host (a
    // fast idle one ran 12 frames in one pass of the window). The real clock's bound, in frames
    // that are the player's time, is TheOllieFlickedOnASensorIsAnOllieAndItsLandingRumblesThePad's.
    {
        const std::vector<TraceLine> trace = ReadTrace(dir / "trace.txt");
        const int64_t on = FrameOf(trace, "motor 0 on");
        const int64_t off = on < 0 ? -1 : FrameOf(trace, "motor 0 off", uint32_t(on));
        const int64_t rumbled = on < 0 ? -1 : FrameOf(trace, "desktop pad 0 rumble on", uint32_t(on));
        const int64_t stopped = off < 0 ? -1 : FrameOf(trace, "desktop pad 0 rumble off", uint32_t(off));
        EXPECT_GE(rumbled, 0) << "a rumble asked after the motor's on\n" << Read(dir / "trace.txt");
        EXPECT_GE(stopped, 0) << "a stop asked after the motor's off\n" << Read(dir / "trace.txt");
    }
    PadCommand(pad, "button a 0");
    run.Interrupt();
    EXPECT_EQ(run.Wait(60), 0) << Read(dir / "err.txt");
    const std::string probe = Read(dir / "probe.txt");
    const std::vector<bool> first = Rumbles(probe, 0);
    ASSERT_FALSE(first.empty()) << probe;
    EXPECT_FALSE(first.back()) << "stopped by the end of the run at the latest";
    for (int p = 1; p < 4; ++p) {
        const std::vector<bool> r = Rumbles(probe, p);
        EXPECT_EQ(std::find(r.begin(), r.end(), true), r.end()) << "controller " << p << " has no motor turned on";
    }
    EXPECT_EQ(probe.find("rumble -1 "), std::string::npos) << "every rumble for one of the probe's controllers";
}

// The newest frame in a frame dump whose retrace is `from` or later, once its writer has finished
// it (a file still being written does not read as a PNG, and the one before it is taken); empty
// while there is none.
std::vector<uint32_t> NewestFrame(const fs::path& dir, int64_t from) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        files.push_back(it->path());
    std::sort(files.rbegin(), files.rend());  // frame_NNNNNN.png: the newest first
    for (size_t i = 0; i < files.size() && i < 3; ++i) {
        corvalo::tools::tpl::Image img;
        std::string error;
        if (!corvalo::tools::tpl::ReadPng(files[i].string(), img, error)) continue;
        if (corvalo::test::RetraceOf(Read(files[i])) < from) break;
        return img.rgba;
    }
    return {};
}

// The main menu's chosen item (0 FREE SKATE to 6 CAREER) in a dumped 640 x 480 frame, from the
// first row of the orange bar behind it (the items 36 pixels apart from 184); -1 without the bar.
int MenuItemChosen(const std::vector<uint32_t>& rgba) {
    if (rgba.size() != size_t(640) * 480) return -1;
    for (uint32_t y = 150; y < 470; ++y) {
        const uint32_t v = rgba[size_t(y) * 640 + 180];
        const uint32_t r = v >> 24, g = v >> 16 & 0xFF, b = v >> 8 & 0xFF;
        if (r > 200 && g > 110 && g < 180 && b < 80) return int(y + 18 - 184) / 36;
    }
    return -1;
}

// The reference for a board on a pad: the main menu's BOARD with a scripted `board 27 27 9 9` (the
// board connected at the start, empty until its zero point is taken), its last frame.
corvalo::tools::tpl::Image ScriptedBoardScreen(const fs::path& dir) {
    fs::create_directories(dir / "frames");
    std::ofstream(dir / "board.txt") << "0ms 0 connect remote\n0ms 3 connect board\n100f 0 press a\n+100ms 0 release a\n"
                                        "400f 0 press a\n+100ms 0 release a\n450f 3 board 27 27 9 9\n500f 0 press down\n"
                                        "+50ms 0 release down\n530f 0 press down\n+50ms 0 release down\n560f 0 press down\n"
                                        "+50ms 0 release down\n700f 0 press a\n+100ms 0 release a\n";
    corvalo::tools::tpl::Image img;
    if (ExitCode(std::system((Corvalo(dir) + " --frames 900 --input " + (dir / "board.txt").string() + " --dump-frames " +
                              (dir / "frames").string() + " >/dev/null 2>&1")
                                 .c_str())) != 0)
        return img;
    const auto frames = FramesByRetrace(dir / "frames");
    if (!frames.empty()) img.rgba = frames.rbegin()->second;
    return img;
}

// A FIFO in place of an event device's node in the folder --event-devices names, held open for
// writing (O_RDWR opens a FIFO without waiting for its reader).
struct FakeEventDevice {
    int fd = -1;
    explicit FakeEventDevice(const fs::path& path) {
        if (::mkfifo(path.c_str(), 0600) == 0) fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
    }
    ~FakeEventDevice() {
        if (fd >= 0) ::close(fd);
    }
    // One report of the given axes at `us` on the device's own clock.
    bool Report(uint64_t us, const std::vector<std::pair<uint16_t, int32_t>>& axes) {
        std::vector<input_event> events;
        for (auto [code, value] : axes) {
            input_event e{};
            e.input_event_sec = time_t(us / 1000000);
            e.input_event_usec = suseconds_t(us % 1000000);
            e.type = EV_ABS, e.code = code, e.value = value;
            events.push_back(e);
        }
        input_event syn{};
        syn.input_event_sec = time_t(us / 1000000);
        syn.input_event_usec = suseconds_t(us % 1000000);
        syn.type = EV_SYN, syn.code = SYN_REPORT;
        events.push_back(syn);
        const ssize_t bytes = ssize_t(events.size() * sizeof(input_event));
        return fd >= 0 && ::write(fd, events.data(), size_t(bytes)) == bytes;
    }
};

// The board's four sensors as a board's event device gives them, in counts of 10 g: front right,
// rear right, front left, rear left.
std::vector<std::pair<uint16_t, int32_t>> BoardAxes(int32_t fr, int32_t rr, int32_t fl, int32_t rl) {
    return {{ABS_HAT0X, fr}, {ABS_HAT0Y, rr}, {ABS_HAT1X, fl}, {ABS_HAT1Y, rl}};
}

// A board in a window, from a pad or from an event device: plugged once the front end is up (a
// bound button, or the device's node appearing), stepped on after the game took its zero point,
// with 72 kg at a lean of (0.5, 0): the pad's stick, or the device's own weights. The main menu's
// BOARD then shows what the script's board 27 27 9 9 shows, pixel for pixel (the screen holds
// still once it is up).
TEST_F(CorvaloWindowInput, ABoardFromAPadOrAnEventDeviceShowsTheBoardScreenAScriptedBoardDoes) {
    const fs::path base = Fresh("window_board");
    const corvalo::tools::tpl::Image scripted = ScriptedBoardScreen(base / "scripted");
    ASSERT_FALSE(scripted.rgba.empty()) << "the scripted run's frames";
    for (const char* source : {"pad", "event device"}) {
        SCOPED_TRACE(source);
        const bool fromPad = std::string(source) == "pad";
        const fs::path dir = base / (fromPad ? "pad" : "device");
        fs::create_directories(dir / "frames");
        fs::create_directories(dir / "input");
        const fs::path pad = dir / "pad.txt";
        std::ofstream(pad).flush();
        std::ofstream(dir / "controls.txt") << "pad x board plug\npad y board step\npad leftx board lean-x\npad lefty board lean-y\n";
        Background run(dir, display.Name(), "SDL_AUDIODRIVER=dummy " + (fromPad ? Probe(dir / "probe.txt", pad) : std::string()),
                       "--window --clock virtual --controls " + (dir / "controls.txt").string() + " --event-devices " +
                           (dir / "input").string() + " --dump-frames " + (dir / "frames").string() + " --log " +
                           (dir / "log.txt").string() + " --trace-input " + (dir / "trace.txt").string());
        std::string id;
        PastTheWarning(dir, run, &id);
        if (HasFatalFailure()) return;
        if (fromPad) {
            ASSERT_TRUE(WaitUntil(60, [&] {
                return FrameOf(ReadTrace(dir / "trace.txt"), "desktop pad 0 added") >= 0 || run.Ended();
            })) << Read(dir / "trace.txt") << Read(dir / "probe.txt");
        }
        Settled(dir, run, id);
        if (HasFatalFailure()) return;
        // Waits until the program has gone `frames` frames past `from`.
        auto until = [&](int64_t from, int64_t frames) {
            return WaitUntil(120, [&] { return Now(dir, id) >= from + frames || run.Ended(); });
        };
        auto press = [&](const std::string& button) {
            PadCommand(pad, "button " + button + " 1");
            int64_t at = -1;
            EXPECT_TRUE(WaitUntil(30, [&] {
                at = FrameOf(ReadTrace(dir / "trace.txt"), "desktop pad 0 " + button + " down");
                return at >= 0 || run.Ended();
            })) << button;
            PadCommand(pad, "button " + button + " 0");
            return at;
        };
        auto shown = [&](const char* screen) { return Read(dir / "log.txt").find(screen) != std::string::npos; };
        auto pressSeen = [&](const std::string& key, const std::string& echo, const std::string& action) {
            return PressSeen(dir, run, id, key, echo, action);
        };
        // The board plugged in on the boot screen, as the script's is there from the start; an
        // event device's board comes empty.
        std::unique_ptr<FakeEventDevice> device;
        int64_t plugged = -1;
        if (fromPad) {
            plugged = press("x");
        } else {
            device = std::make_unique<FakeEventDevice>(dir / "input" / "event0");
            ASSERT_TRUE(device->Report(1000000, BoardAxes(0, 0, 0, 0)));
            ASSERT_TRUE(WaitUntil(30, [&] {
                plugged = FrameOf(ReadTrace(dir / "trace.txt"), "desktop board added");
                return plugged >= 0 || run.Ended();
            })) << Read(dir / "trace.txt") << Read(dir / "log.txt");
        }
        ASSERT_GE(plugged, 0);
        // Past the boot screen to the main menu. A late Enter of the warning may have left the
        // boot screen already, which then takes a while to bring the menu up: the menu is waited
        // for first, and only then is the boot screen's A given, again if the screen let it pass
        // (each after as long a wait, so that no second A reaches the menu).
        auto menuWithin = [&](int64_t frames) {
            const int64_t from = Now(dir, id);
            WaitUntil(120, [&] { return shown("main/F01_MainMenu.ovo") || Now(dir, id) >= from + frames || run.Ended(); });
            return shown("main/F01_MainMenu.ovo");
        };
        for (int press = 0; press < 4 && !menuWithin(300) && !run.Ended(); ++press)
            EXPECT_GE(pressSeen("Return", "enter", "OvoSelect"), 0) << "the boot screen's A";
        ASSERT_TRUE(shown("main/F01_MainMenu.ovo")) << Read(dir / "log.txt");
        Settled(dir, run, id);
        if (HasFatalFailure()) return;
        // The game takes the zero point of an empty board once its temperature has been read a
        // quarter of a second and 240 samples after that: well within 600 frames of the plug.
        ASSERT_TRUE(until(plugged, 600));
        if (fromPad) {
            PadCommand(pad, "axis leftx 16384");
            ASSERT_GE(press("y"), 0);
        } else {
            ASSERT_TRUE(device->Report(2000000, BoardAxes(2700, 2700, 900, 900)));
        }
        Settled(dir, run, id);
        if (HasFatalFailure()) return;
        // Down the menu to BOARD (the fourth item), each press's outcome read off the bar in the
        // frames 30 after its release, when any repeat is over: a press the menu heard before it
        // took keys moves nothing, and one whose release a busy host let through past the pad's
        // repeat delay moves the bar on and on (to CAREER, the last item, at worst). Either is
        // mended by the next press, up or down, rather than a count of presses being trusted.
        auto chosen = [&](int64_t from) {
            std::vector<uint32_t> frame;
            EXPECT_TRUE(until(from, 30));
            EXPECT_TRUE(WaitUntil(60, [&] { return !(frame = NewestFrame(dir / "frames", from + 30)).empty() || run.Ended(); }));
            return MenuItemChosen(frame);
        };
        constexpr int kBoardItem = 3;
        int item = chosen(Now(dir, id));
        for (int press = 0; press < 12 && item >= 0 && item != kBoardItem; ++press) {
            // The Remote's cross: S down, W up.
            const bool down = item < kBoardItem;
            const int64_t released = pressSeen(down ? "s" : "w", down ? "S" : "W", down ? "OvoDown" : "OvoUp");
            EXPECT_GE(released, 0) << (down ? "down" : "up") << "\n" << Read(dir / "trace.txt");
            item = chosen(released >= 0 ? released : Now(dir, id));
        }
        ASSERT_EQ(item, kBoardItem) << "the menu's bar behind BOARD\n" << Read(dir / "trace.txt");
        ASSERT_GE(pressSeen("Return", "enter", "OvoSelect"), 0) << Read(dir / "trace.txt");
        ASSERT_TRUE(WaitUntil(60, [&] { return shown("main/F03_BalanceBoard.ovo") || run.Ended(); })) << Read(dir / "log.txt");
        Settled(dir, run, id);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(until(Now(dir, id), 60));
        run.Interrupt();
        EXPECT_EQ(run.Wait(60), 0) << Read(dir / "err.txt");
        const std::vector<uint32_t> last = NewestFrame(dir / "frames", 0);
        ASSERT_EQ(last.size(), scripted.rgba.size());
        size_t unlike = 0;
        for (size_t i = 0; i < last.size(); ++i) unlike += last[i] != scripted.rgba[i];
        EXPECT_EQ(unlike, 0u) << "pixels unlike the scripted board's BOARD screen";
    }
}

// The first sample at or after `from` in a WAV that a run is still writing whose left or right
// speaker is not silent; -1 while there is none. Only the part from `from` on is read.
int64_t SoundFrom(const fs::path& wav, size_t from) {
    std::ifstream in(wav, std::ios::binary);
    if (!in.seekg(std::streamoff(44 + from * 4))) return -1;
    const std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<uint32_t> frames = Frames(rest, 0);
    const auto at = std::find_if(frames.begin(), frames.end(), [](uint32_t v) { return v != 0; });
    return at == frames.end() ? -1 : int64_t(from) + (at - frames.begin());
}

// The HOME menu's speaker sounds in a window: SDL's disk driver's file holds the TV's sound with
// them mixed in (each 16-bit sample the sum of the two dumps', clamped), at each press, in order.
// The presses are the HOME menu ride's (tools/disc/rides/home_menu.txt), given once the boot
// screen has settled, each held until its sound is in the speaker dump: the real clock runs on
// while a busy host loads, so a press at a set frame can land before the screen takes it. The
// device runs short on a loaded host and plays silence meanwhile, so each sound is looked for as
// a short stretch at a few places along it.
TEST_F(CorvaloWindowInput, TheHomeMenusSpeakerSoundsReachTheDevicesFileMixedIntoTheTvs) {
    const fs::path dir = Fresh("window_speaker");
    Background run(dir, display.Name(),
                   "SDL_AUDIODRIVER=disk SDL_DISKAUDIODELAY=10 SDL_DISKAUDIOFILE=" + (dir / "device.raw").string(),
                   "--window --clock real --dump-audio " + (dir / "tv.wav").string() + " --dump-speaker " +
                       (dir / "speaker.wav").string() + " --log " + (dir / "log.txt").string() + " --trace-input " +
                       (dir / "trace.txt").string());
    std::string id;
    PastTheWarning(dir, run, &id);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitUntil(300, [&] {
        return Read(dir / "log.txt").find("fe/main/BootScreen.geo") != std::string::npos || run.Ended();
    })) << Read(dir / "log.txt");
    Settled(dir, run, id);
    if (HasFatalFailure()) return;
    constexpr size_t kRate = 32000;
    auto lines = [&](const std::string& what) {
        std::vector<int64_t> frames;
        for (const TraceLine& t : ReadTrace(dir / "trace.txt"))
            if (t.rest == what) frames.push_back(t.frame);
        return frames;
    };
    // A key held until the speaker dump has a sound from the frame the window saw it on, then let
    // go; given again, 60 frames after a release that brought none (a screen between two loads
    // may not take it), at most four times. The sound's first sample; -1 without one.
    auto press = [&](const std::string& key, const std::string& echo) {
        int64_t onset = -1;
        for (int attempt = 0; attempt < 4 && onset < 0 && !run.Ended(); ++attempt) {
            const size_t downs = lines("desktop key " + echo + " down").size(), ups = lines("desktop key " + echo + " up").size();
            int64_t down = -1;
            Shell(display.Name(), "xdotool windowfocus --sync " + id + " keydown " + key);
            WaitUntil(30, [&] {
                const std::vector<int64_t> frames = lines("desktop key " + echo + " down");
                if (frames.size() > downs) down = frames.back();
                if (down >= 0) onset = SoundFrom(dir / "speaker.wav", size_t(down) * kRate / 60);
                return onset >= 0 || run.Ended();
            });
            Shell(display.Name(), "xdotool keyup " + key);
            EXPECT_TRUE(WaitUntil(30, [&] { return lines("desktop key " + echo + " up").size() > ups || run.Ended(); })) << key;
            if (onset >= 0 || down < 0) continue;
            const int64_t released = Now(dir, id);
            WaitUntil(120, [&] { return Now(dir, id) >= released + 60 || run.Ended(); });
            onset = SoundFrom(dir / "speaker.wav", size_t(down) * kRate / 60);
        }
        return onset;
    };
    // HOME opens the menu (its focus on "close"), the cross's down moves the focus to the item
    // below and its up back to "close", and A chooses it, which closes the menu. The next press
    // waits for the sound before it to have ended: 40 frames on.
    struct Step {
        const char* key;
        const char* echo;
        const char* what;
    };
    const Step steps[] = {
        {"Escape", "escape", "HOME opens the menu"},
        {"s", "S", "down moves the focus"},
        {"w", "W", "up moves it back"},
        {"Return", "enter", "A chooses close, with the closing"},
    };
    std::vector<size_t> onsets;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const int64_t onset = press(s.key, s.echo);
        ASSERT_GE(onset, 0) << "a speaker sound for the press\n" << Read(dir / "trace.txt");
        onsets.push_back(size_t(onset));
        const int64_t now = Now(dir, id);
        ASSERT_TRUE(WaitUntil(120, [&] { return Now(dir, id) >= now + 40 || run.Ended(); }));
    }
    run.Interrupt();
    ASSERT_EQ(run.Wait(120), 0) << Read(dir / "err.txt");
    ASSERT_NE(Read(dir / "log.txt").find("Desktop: audio device \"disk\""), std::string::npos) << Read(dir / "log.txt");
    const std::vector<uint32_t> tv = Frames(Read(dir / "tv.wav"), 44), speaker = Frames(Read(dir / "speaker.wav"), 44),
                                device = Frames(Read(dir / "device.raw"), 0);
    ASSERT_FALSE(speaker.empty());
    ASSERT_GE(speaker.size(), tv.size());
    // Both dumps run to the end of the run; the speaker's from its first frame, the TV's from when
    // the audio interface starts, which the real clock puts a while into the boot.
    const size_t tvFrom = speaker.size() - tv.size();
    auto half = [](uint32_t v, int side) { return int32_t(int16_t(uint16_t(v >> (16 * side)))); };
    std::vector<uint32_t> mixed(speaker.size());
    for (size_t i = 0; i < mixed.size(); ++i) {
        const uint32_t t = i >= tvFrom ? tv[i - tvFrom] : 0;
        uint32_t v = 0;
        for (int side = 0; side < 2; ++side)
            v |= uint32_t(uint16_t(int16_t(std::clamp(half(t, side) + half(speaker[i], side), -32768, 32767)))) << (16 * side);
        mixed[i] = v;
    }
    constexpr size_t kStretch = 32;
    auto next = device.begin();
    for (size_t s = 0; s < onsets.size(); ++s) {
        SCOPED_TRACE(steps[s].what);
        const size_t onset = onsets[s];
        ASSERT_LT(onset + 2048, mixed.size()) << "the whole sound is in the speaker dump";
        bool found = false;
        for (size_t at = onset; at < onset + 2048 && !found; at += 256) {
            const auto where = std::search(next, device.end(), mixed.begin() + ptrdiff_t(at), mixed.begin() + ptrdiff_t(at + kStretch));
            if (where != device.end()) found = true, next = where + ptrdiff_t(kStretch);
        }
        EXPECT_TRUE(found) << "the device's file holds the sound mixed into the TV's, after the sound before it";
    }
}

// The ollie's flick as a motion sensor feels it: one sine period of 0.15 s at 3.2 g over 1 g along
// the Remote's z, `seconds` after the flick's start (1 g at rest either side).
double FlickG(double seconds) {
    const double u = seconds / 0.15;
    return u < 0 || u > 1 ? 1.0 : 1.0 + 3.2 * std::sin(2 * 3.14159265358979 * u);
}

// The ollie flicked on a sensor under --start-game: a game controller's accelerometer (the probe's
// sensor lines, in m/s² along the controller's y, which is the Remote's z) and a Remote's
// accelerometer as an event device (a FIFO, 100 counts to 1 g). Each gives "gesture Ollie" as the
// I key does; the landing turns motor 0 on, and the pad rumbles within 3 frames of it and stops
// within 100 ms of its off. A sensor is a real-time device: its 250 Hz samples are written at
// their own pace on the real clock, so a host that stalls a sample stream may make a flick
// unreadable, and the flick is tried again until the recogniser reports it.
TEST_F(CorvaloWindowInput, TheOllieFlickedOnASensorIsAnOllieAndItsLandingRumblesThePad) {
    const fs::path base = Fresh("window_sensor");
    for (const char* source : {"controller", "event device"}) {
        SCOPED_TRACE(source);
        const bool fromPad = std::string(source) == "controller";
        const fs::path dir = base / (fromPad ? "pad" : "device");
        fs::create_directories(dir / "input");
        const fs::path pad = dir / "pad.txt";
        std::ofstream(pad).flush();
        Background run(dir, display.Name(), "SDL_AUDIODRIVER=dummy " + Probe(dir / "probe.txt", pad),
                       "--window --clock real --start-game --event-devices " + (dir / "input").string() + " --log " +
                           (dir / "log.txt").string() + " --trace-input " + (dir / "trace.txt").string());
        std::string id;
        PastTheWarning(dir, run, &id);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(WaitUntil(120, [&] {
            return Read(dir / "log.txt").find("Camera: ready at step") != std::string::npos || run.Ended();
        })) << Read(dir / "err.txt");
        std::unique_ptr<FakeEventDevice> device;
        if (!fromPad) device = std::make_unique<FakeEventDevice>(dir / "input" / "event0");
        uint64_t stamp = 1000000;  // the sensor's own clock, in microseconds
        auto sample = [&](double g) {
            if (fromPad) {
                char line[96];
                std::snprintf(line, sizeof line, "sensor accel 0 %.4f 0 %llu", g * 9.80665, static_cast<unsigned long long>(stamp));
                PadCommand(pad, line);
            } else {
                device->Report(stamp, {{ABS_RX, 0}, {ABS_RY, 0}, {ABS_RZ, int32_t(std::lround(g * 100))}});
            }
        };
        // 0.3 s at rest, the flick, 0.3 s at rest, each 4 ms sample written at its time.
        auto flick = [&] {
            const auto start = Clock::now();
            for (int k = 0; k * 4000 < 750000; ++k) {
                std::this_thread::sleep_until(start + std::chrono::microseconds(k * 4000));
                sample(FlickG(k * 0.004 - 0.3));
                stamp += 4000;
            }
        };
        EXPECT_TRUE(WaitUntil(90, [&] {
            flick();
            return FrameOf(ReadTrace(dir / "trace.txt"), "gesture Ollie") >= 0 || run.Ended();
        })) << Read(dir / "trace.txt");
        const int64_t ollie = FrameOf(ReadTrace(dir / "trace.txt"), "gesture Ollie");
        ASSERT_GE(ollie, 0);
        // The landing: the motor on after the ollie, then off again.
        ASSERT_TRUE(WaitUntil(60, [&] {
            const std::vector<TraceLine> trace = ReadTrace(dir / "trace.txt");
            const int64_t on = FrameOf(trace, "motor 0 on", uint32_t(ollie));
            return (on >= 0 && FrameOf(trace, "motor 0 off", uint32_t(on)) >= 0) || run.Ended();
        })) << Read(dir / "trace.txt");
        if (fromPad) {
            ASSERT_TRUE(WaitUntil(10, [&] {
                const std::vector<TraceLine> trace = ReadTrace(dir / "trace.txt");
                const int64_t off = FrameOf(trace, "motor 0 off", uint32_t(FrameOf(trace, "motor 0 on", uint32_t(ollie))));
                return FrameOf(trace, "desktop pad 0 rumble off", uint32_t(off)) >= 0 || run.Ended();
            })) << Read(dir / "trace.txt");
            const std::vector<TraceLine> trace = ReadTrace(dir / "trace.txt");
            const int64_t on = FrameOf(trace, "motor 0 on", uint32_t(ollie));
            const int64_t off = FrameOf(trace, "motor 0 off", uint32_t(on));
            const int64_t rumbled = FrameOf(trace, "desktop pad 0 rumble on", uint32_t(on));
            const int64_t stopped = FrameOf(trace, "desktop pad 0 rumble off", uint32_t(off));
            EXPECT_LE(rumbled - on, 3) << "frames from the landing's motor to the rumble";
            EXPECT_LE(stopped - off, 6) << "frames from the motor's off to the rumble's stop";
            const std::vector<bool> r = Rumbles(Read(dir / "probe.txt"), 0);
            EXPECT_NE(std::find(r.begin(), r.end(), true), r.end()) << "a rumble above 0 reached SDL";
        }
        run.Interrupt();
        EXPECT_EQ(run.Wait(60), 0) << Read(dir / "err.txt");
    }
}

// A WAV file whose header counts what it holds: written to its end.
bool CompleteWav(const fs::path& file) {
    const std::string d = Read(file);
    auto word = [&](size_t at) {
        return uint32_t(uint8_t(d[at])) | uint32_t(uint8_t(d[at + 1])) << 8 | uint32_t(uint8_t(d[at + 2])) << 16 |
               uint32_t(uint8_t(d[at + 3])) << 24;
    };
    return d.size() > 44 && d.compare(0, 4, "RIFF") == 0 && word(4) == d.size() - 8 && word(40) == d.size() - 44;
}

// Asked to stop by the window's close (as a window manager closes it, also with SDL told not to
// quit on its last window's close) or by Ctrl+C, the run ends with 0 and every output whole: the
// desktop host's account in the log, the WAV's header, each dumped frame and the trace's lines.
TEST(CorvaloWindowStop, ClosingTheWindowOrCtrlCEndsTheRunCleanly) {
    corvalo::test::VirtualDisplay display;
    CORVALO_NEED_DISPLAY(display);
    if (!corvalo::test::ToolOnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed (scripts/setup installs it)";
    enum class How { Close, Interrupt };
    struct Case {
        const char* name;
        const char* env;
        How how;
    };
    // A background job of a shell ignores SIGINT, and SDL leaves an ignored signal alone: env
    // gives corvalo the default back, as a terminal's Ctrl+C finds it.
    const Case cases[] = {
        {"closed", "", How::Close},
        {"closed, SDL not quitting on its last window", "SDL_QUIT_ON_LAST_WINDOW_CLOSE=0", How::Close},
        {"Ctrl+C", "env --default-signal=INT", How::Interrupt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.how == How::Close && !corvalo::test::CanCloseWindows()) {
            std::printf("skipped \"%s\": built without the X11 library to send the close\n", c.name);
            continue;
        }
        const fs::path dir = Fresh("window_stop");
        fs::create_directories(dir / "frames");
        // A past the health-and-safety screen, then the stick and B: the front end's sound and the
        // players' trace lines are under way when the stop comes.
        std::ofstream(dir / "press.txt") << "0ms 0 connect nunchuk\n100f 0 press a\n+100ms 0 release a\n160f 0 stick 1 0\n"
                                            "+50ms 0 stick 0 0\n+50ms 0 press b\n+50ms 0 release b\n";
        Background run(dir, display.Name(), std::string("SDL_AUDIODRIVER=dummy ") + c.env,
                       "--window --clock virtual --input " + (dir / "press.txt").string() + " --dump-frames " +
                           (dir / "frames").string() + " --dump-audio " + (dir / "sound.wav").string() + " --trace-input " +
                           (dir / "trace.txt").string() + " --log " + (dir / "log.txt").string());
        std::string id;
        Geometry g;
        ASSERT_TRUE(WaitUntil(60, [&] { return FindWindow(display.Name(), &id, &g) || run.Ended(); })) << Read(dir / "err.txt");
        ASSERT_TRUE(WaitUntil(120, [&] {
            std::error_code ec;
            return (fs::file_size(dir / "sound.wav", ec) > 64 * 1024 && !Read(dir / "trace.txt").empty()) || run.Ended();
        }));
        ASSERT_FALSE(run.Ended()) << Read(dir / "err.txt");
        if (c.how == How::Interrupt) {
            ASSERT_EQ(kill(run.Pid(), SIGINT), 0);
        } else {
            ASSERT_TRUE(corvalo::test::CloseWindow(display.Name(), id));
        }
        ASSERT_EQ(run.Wait(60), 0) << Read(dir / "err.txt");
        EXPECT_NE(Read(dir / "log.txt").find("Desktop: the audio device took"), std::string::npos) << "the log is complete";
        EXPECT_TRUE(CompleteWav(dir / "sound.wav"));
        size_t frames = 0, whole = 0;
        for (const auto& entry : fs::directory_iterator(dir / "frames")) {
            corvalo::tools::tpl::Image img;
            std::string error;
            ++frames;
            whole += corvalo::tools::tpl::ReadPng(entry.path().string(), img, error);
        }
        EXPECT_GT(frames, 100u);
        EXPECT_EQ(whole, frames) << "every dumped frame reads";
        const std::string trace = Read(dir / "trace.txt");
        EXPECT_TRUE(!trace.empty() && trace.back() == '\n') << "the trace ends with a whole line";
    }
}

// A window manager of its own on the display (evilwm: small, and it does full screen), ended with
// the object.
class WindowManager {
public:
    explicit WindowManager(const std::string& display) {
        mPid = fork();
        if (mPid == 0) {
            setenv("DISPLAY", display.c_str(), 1);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            // Xvfb's own fonts are all there is: the window manager's default one is not among them.
            execlp("evilwm", "evilwm", "-fn", "fixed", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~WindowManager() {
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            waitpid(mPid, nullptr, 0);
        }
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

private:
    pid_t mPid = -1;
};

bool FullScreenState(const std::string& display, const std::string& id) {
    return Shell(display, "xprop -id " + id + " _NET_WM_STATE").find("_NET_WM_STATE_FULLSCREEN") != std::string::npos;
}

TEST(CorvaloWindowFullScreen, AltEnterSwitchesToFullScreenAndBack) {
    corvalo::test::VirtualDisplay display;
    CORVALO_NEED_DISPLAY(display);
    for (const char* tool : {"xdotool", "xprop", "evilwm"})
        if (!corvalo::test::ToolOnPath(tool)) GTEST_SKIP() << tool << " is not installed (scripts/setup installs it)";
    WindowManager manager(display.Name());
    // SDL looks for the window manager's full-screen support when it starts: the manager first.
    ASSERT_TRUE(WaitUntil(30, [&] {
        return Shell(display.Name(), "xprop -root _NET_SUPPORTED 2>/dev/null").find("_NET_WM_STATE_FULLSCREEN") != std::string::npos;
    })) << "the window manager did not start";
    const fs::path dir = Fresh("window_fullscreen");
    Background run(dir, display.Name(), "SDL_AUDIODRIVER=dummy",
                   "--window --clock virtual --log " + (dir / "log.txt").string() + " --trace-input " +
                       (dir / "trace.txt").string());
    std::string id;
    Geometry g;
    ASSERT_TRUE(WaitUntil(60, [&] { return FindWindow(display.Name(), &id, &g) || run.Ended(); })) << Read(dir / "err.txt");
    EXPECT_EQ(g.width, 640);
    EXPECT_EQ(g.height, 480);
    struct Step {
        const char* name;
        bool full;
        int width, height;
    };
    const Step steps[] = {{"to full screen", true, 1280, 1024}, {"back", false, 640, 480}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        Shell(display.Name(), "xdotool windowfocus --sync " + id + " key alt+Return");
        EXPECT_TRUE(WaitUntil(30, [&] {
            return (FindWindow(display.Name(), &id, &g) && g.width == s.width && g.height == s.height &&
                    FullScreenState(display.Name(), id) == s.full) ||
                   run.Ended();
        })) << g.width << " x " << g.height;
        ASSERT_FALSE(run.Ended()) << Read(dir / "err.txt");
    }
    EXPECT_EQ(Read(dir / "trace.txt").find("desktop key enter down"), std::string::npos) << "Alt+Enter is no press of A";
    run.Interrupt();
    EXPECT_EQ(run.Wait(60), 0) << Read(dir / "err.txt");
}

// Without --controls the window reads $XDG_CONFIG_HOME/corvalo/controls.txt, or
// ~/.config/corvalo/controls.txt where XDG_CONFIG_HOME is unset or empty; each bad line is
// reported by the file's name and line. --controls reads its file instead; no file, no word.
TEST(CorvaloWindowControls, WithoutControlsTheConfigFoldersFileIsReadAndItsBadLinesReported) {
    corvalo::test::VirtualDisplay display;
    CORVALO_NEED_DISPLAY(display);
    const fs::path base = Fresh("window_controls");
    const fs::path xdg = base / "xdg", home = base / "home";
    fs::create_directories(xdg / "corvalo");
    fs::create_directories(home / ".config/corvalo");
    std::ofstream(xdg / "corvalo/controls.txt") << "key F remote b\nkey Nope remote a\n";
    std::ofstream(home / ".config/corvalo/controls.txt") << "key G remote b\nmouse right nunchuk z\nkey H remote q\n";
    std::ofstream(base / "given.txt") << "key J remote b\n";
    struct Case {
        const char* name;
        std::string env, args;
        std::string from;     // the file read; empty: none
        int applied;
        std::string problem;  // empty: none
    };
    const std::string xdgFile = (xdg / "corvalo/controls.txt").string(), homeFile = (home / ".config/corvalo/controls.txt").string();
    const Case cases[] = {
        {"XDG_CONFIG_HOME", "XDG_CONFIG_HOME=" + xdg.string() + " HOME=" + home.string(), "", xdgFile, 1,
         "controls.txt:2: unknown key Nope"},
        {"HOME, XDG_CONFIG_HOME unset", "env -u XDG_CONFIG_HOME HOME=" + home.string(), "", homeFile, 2,
         "controls.txt:3: unknown target remote q"},
        {"HOME, XDG_CONFIG_HOME empty", "XDG_CONFIG_HOME= HOME=" + home.string(), "", homeFile, 2,
         "controls.txt:3: unknown target remote q"},
        {"--controls", "XDG_CONFIG_HOME=" + xdg.string(), "--controls " + (base / "given.txt").string(),
         (base / "given.txt").string(), 1, ""},
        {"no file", "XDG_CONFIG_HOME=" + (base / "none").string() + " HOME=" + (base / "none").string(), "", "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = Fresh("window_controls_run");
        Background run(dir, display.Name(), "SDL_AUDIODRIVER=dummy " + c.env,
                       "--window --clock virtual --frames 10 " + c.args + " --log " + (dir / "log.txt").string());
        ASSERT_EQ(run.Wait(120), 0) << Read(dir / "err.txt");
        std::string said;  // the log's lines about controls files
        for (const std::string& line : Lines(Read(dir / "log.txt")))
            if (line.find("controls") != std::string::npos && line.rfind("Desktop: ", 0) == 0) said += line + "\n";
        std::string expected;
        if (!c.problem.empty()) expected += "Desktop: " + c.problem + "\n";
        if (c.applied > 0) expected += "Desktop: " + std::to_string(c.applied) + " controls from " + c.from + "\n";
        EXPECT_EQ(said, expected);
    }
}

}  // namespace
