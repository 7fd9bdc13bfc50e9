// The sign-up film's highlight reel on the demo disc (tools/disc/rides/film_reel.txt): an ollie
// wins the film, and before it closes as won its last two seconds replay as the replay scene
// "demo_film_reel" under the film viewfinder. Every replayed frame's skater root, as the log gives
// it, is held against the skater trace of the steps whose records it restores: the replay shows
// the run the frame store recorded, where it was, not just something moving.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "code/main/tests/RunSupport.h"

namespace {

namespace fs = std::filesystem;
using corvalo::test::At;
using corvalo::test::Image;
using corvalo::test::Lines;
using corvalo::test::Rgb;

struct Vec {
    double x = 0, y = 0, z = 0;
};

// The recorded skeleton root of each traced step ("root X Y Z" of the first skater's record).
std::map<int, Vec> TracedRoots(const std::string& trace) {
    std::map<int, Vec> roots;
    for (const std::string& line : Lines(trace)) {
        int step = 0;
        if (std::sscanf(line.c_str(), "step %d player 0 ", &step) != 1) continue;
        const size_t at = line.find(" root ");
        Vec v;
        if (at != std::string::npos && std::sscanf(line.c_str() + at, " root %lf %lf %lf", &v.x, &v.y, &v.z) == 3) roots[step] = v;
    }
    return roots;
}

struct Replayed {
    unsigned frame = 0, older = 0, newer = 0;
    double delta = 0;
    Vec root;
};

std::vector<Replayed> ReplayedFrames(const std::string& log) {
    std::vector<Replayed> out;
    for (const std::string& line : Lines(log)) {
        Replayed r;
        if (std::sscanf(line.c_str(), "Replay: frame %u + %lf restores frames %u to %u, skater root (%lf %lf %lf)", &r.frame,
                        &r.delta, &r.older, &r.newer, &r.root.x, &r.root.y, &r.root.z) == 7)
            out.push_back(r);
    }
    return out;
}

// A thin line through (x, y): the pixel there stands out from the two four pixels to either side
// of it (across the line), which are alike. The viewfinder's grey line shows so over the sky, the
// floor's white and its black.
int Apart(const Rgb& a, const Rgb& b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }
bool OnThinLine(const Image& f, uint32_t x, uint32_t y, bool vertical) {
    const Rgb c = At(f, x, y);
    const Rgb a = vertical ? At(f, x - 4, y) : At(f, x, y - 4), b = vertical ? At(f, x + 4, y) : At(f, x, y + 4);
    return Apart(c, a) > 24 && Apart(c, b) > 24 && Apart(a, b) < 24;
}

// The viewfinder of a 4:3 picture: its frame's edges on columns 63 and 575 and rows 126 and 354
// (x 64 to 576, y 126 to 354), and the cross at the middle. Most of each edge must show the line:
// where the scene behind is grey itself the line cannot be told from it.
bool ShowsViewfinder(const Image& f) {
    if (f.width != 640 || f.height != 480) return false;
    int seen = 0, looked = 0;
    for (uint32_t y = 140; y <= 340; y += 20, looked += 2) seen += OnThinLine(f, 63, y, true) + OnThinLine(f, 575, y, true);
    for (uint32_t x = 100; x <= 540; x += 40, looked += 2) seen += OnThinLine(f, x, 126, false) + OnThinLine(f, x, 354, false);
    return seen * 10 >= looked * 8;
}

TEST(CorvaloFilmReel, TheWonFilmReplaysItsRecordedRunUnderTheViewfinderThenClosesAsWon) {
    const fs::path dir = corvalo::test::DiscPath() / "film-reel";
    fs::remove_all(dir);
    fs::create_directories(dir / "frames");
    const fs::path trace = dir / "trace.txt", log = dir / "log.txt", err = dir / "err.txt";
    ASSERT_TRUE(corvalo::test::RunsClean(corvalo::test::CorvaloCommand(dir / "nand") + " --input " + CORVALO_RIDES +
                                             "/film_reel.txt --frames 1650 --log " + log.string() + " --trace-skater " +
                                             trace.string() + " --dump-frames " + (dir / "frames").string() +
                                             " >/dev/null 2>" + err.string(),
                                         err));
    const std::string text = corvalo::test::ReadHostFile(log);

    // The film marked its last two seconds: which frames, and the step its newest frame is.
    const size_t pinned = text.find("HighlightReel: \"demo_film_reel\" pin ");
    ASSERT_NE(pinned, std::string::npos) << text;
    int pin = -1;
    unsigned first = 0, last = 0, newest = 0, step = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + pinned,
                          "HighlightReel: \"demo_film_reel\" pin %d holds frames %u to %u; the newest, frame %u, is step %u",
                          &pin, &first, &last, &newest, &step),
              5)
        << text.substr(pinned, 160);
    EXPECT_GE(pin, 0);
    EXPECT_EQ(last, newest) << "the stretch ends at the newest frame";
    EXPECT_NEAR(double(last - first), 120.0, 2.0) << "two seconds of frames";
    const long toStep = long(step) - long(newest);

    // The scene plays through, and only then is the film won.
    const size_t load = text.find("Scene: demo_film_reel load"), play = text.find("Scene: demo_film_reel play"),
                 done = text.find("Scene: demo_film_reel done");
    ASSERT_TRUE(load != std::string::npos && play != std::string::npos && done != std::string::npos) << text;
    EXPECT_TRUE(pinned < load && load < play && play < done);
    EXPECT_EQ(text.find("VAZ ERROR", load), std::string::npos) << "the reel has its camera take";
    const size_t won = text.find("HUD: CentralHUD shows the killed message");
    ASSERT_NE(won, std::string::npos) << text;
    EXPECT_GT(won, done) << "won once the reel has played";
    EXPECT_NE(text.find("in-game screen \"fe/career/G69_CareerStatus\" opens", won), std::string::npos);

    // Each replayed frame's root is the recorded root of the steps it restores, blended as the
    // frame's fraction says.
    const std::map<int, Vec> roots = TracedRoots(corvalo::test::ReadHostFile(trace));
    const std::vector<Replayed> replayed = ReplayedFrames(text);
    ASSERT_FALSE(replayed.empty()) << text;
    unsigned lowest = replayed.front().frame, highest = 0;
    for (const Replayed& r : replayed) {
        lowest = std::min(lowest, r.frame), highest = std::max(highest, r.frame);
        // At the start the frame before the first is blended from (with nothing of it shown).
        EXPECT_TRUE(first <= r.older + 1 && r.older <= r.newer && r.newer <= last)
            << "frame " << r.frame << " restores " << r.older << " to " << r.newer << ", outside the highlight";
        const auto older = roots.find(int(r.older + toStep)), newer = roots.find(int(r.newer + toStep));
        ASSERT_TRUE(older != roots.end() && newer != roots.end()) << "no traced record for frame " << r.frame;
        const Vec& a = older->second;
        const Vec& b = newer->second;
        const double t = r.delta;
        EXPECT_NEAR(r.root.x, a.x + t * (b.x - a.x), 0.01) << "frame " << r.frame;
        EXPECT_NEAR(r.root.y, a.y + t * (b.y - a.y), 0.01) << "frame " << r.frame;
        EXPECT_NEAR(r.root.z, a.z + t * (b.z - a.z), 0.01) << "frame " << r.frame;
    }
    EXPECT_LE(lowest, first + 2) << "the replay starts at the highlight's start";
    EXPECT_EQ(highest, last) << "and runs to its end";
    // The run covered ground: a replay standing still would match a still skater as well.
    const Vec &from = roots.at(int(first + toStep)), &to = roots.at(int(last + toStep));
    EXPECT_GT(std::hypot(to.x - from.x, to.z - from.z), 3.0);

    // The viewfinder over the replay.
    std::vector<Image> shown;
    corvalo::test::ReadFrames(dir / "frames", shown);
    bool viewfinder = false, without = false;
    for (const Image& f : shown) (ShowsViewfinder(f) ? viewfinder : without) = true;
    EXPECT_TRUE(viewfinder) << "no frame shows the film viewfinder";
    EXPECT_TRUE(without) << "the viewfinder is the reel's alone";
}

}  // namespace
