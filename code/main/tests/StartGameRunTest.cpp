// The executable's --start-game on the demo disc: the front end's boot saves and start request,
// the level stepped before frame 600 with the start ride's A at frame 100, the skater trace the
// same in every run, a level outside the table refused before the boot, and save data that is
// missing or broken on the flash folder; the push-and-ollie ride, the rail grind and bail ride and a
// bail asked for on the pad through the whole road of one input (pad, input map, gesture
// recogniser, listener, graphs).

#include <gtest/gtest.h>

#include <cstdio>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <map>
#include <set>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "platform/pad/ControllerScript.h"
#include "tools/character/CharacterBuilder.h"
#include "tools/level/SkateTestLevel.h"
#include "code/main/tests/RunSupport.h"
#include "code/main/tests/SavedProfiles.h"
#include "tools/save/SaveBuilder.h"
#include "tests/support/TestPlatform.h"
#include "tests/support/Golden.h"
#include "tools/tpl/TplWriter.h"
#include "tools/render/EffectMasks.h"
#include "platform/vi/VIHost.h"
#include "scaffold/FEModule.h"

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
    const std::string command = corvalo::test::CorvaloCommand(dir / "nand") + " " + options + " >" + (dir / "out.txt").string() +
                                " 2>" + (dir / "err.txt").string();
    RunResult r;
    r.code = corvalo::test::ExitCode(std::system(corvalo::test::WithoutPictures(command).c_str()));
    r.out = corvalo::test::ReadHostFile(dir / "out.txt");
    r.err = corvalo::test::ReadHostFile(dir / "err.txt");
    r.trace = corvalo::test::ReadHostFile(dir / "trace.txt");
    return r;
}

std::string TraceOption(const fs::path& dir) { return " --trace-skater " + (dir / "trace.txt").string(); }

// A game started on one of the demo disc's ride scripts, run for `frames` frames.
std::string RideOptions(const std::string& ride, int frames) {
    return "--start-game --input " + std::string(CORVALO_RIDES) + "/" + ride + " --frames " + std::to_string(frames);
}

using corvalo::test::Lines;

// Empty when the traces are the same; else the line counts and the first line that differs.
std::string TraceDifference(const std::string& a, const std::string& b) {
    if (a == b) return "";
    const std::vector<std::string> x = Lines(a), y = Lines(b);
    size_t i = 0;
    while (i < x.size() && i < y.size() && x[i] == y[i]) ++i;
    return std::to_string(x.size()) + " and " + std::to_string(y.size()) + " lines; line " + std::to_string(i + 1) +
           ": '" + (i < x.size() ? x[i] : "") + "' and '" + (i < y.size() ? y[i] : "") + "'";
}

fs::path ProfilesFile(const fs::path& dir) { return corvalo::test::ProfilesFileIn(dir / "nand"); }

// A fresh flash folder under `dir` whose profiles file is built from the save builder's text.
void WriteProfiles(const fs::path& dir, const std::string& text, std::vector<uint8_t>* built = nullptr) {
    fs::remove_all(dir);
    corvalo::test::WriteProfilesIn(dir / "nand", text, built);
}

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
    // The game camera is ready at its 31st step; the debug camera is stepped too, and stays off.
    EXPECT_NE(first.out.find("Camera: ready at step 31, "), std::string::npos) << first.out;
    // Over its anchor the camera lies at the slow ground shot's elevation (14 degrees) plus the
    // drop predictor's offset times its elevation curve at 0 (the demo curve's 0): a standing
    // skater has no drop ahead. It stands behind the skater, who faces +z, from the start. The
    // movable-object camera took the demo level's tuning.
    float c[3] = {}, anchor[3] = {};
    const size_t ready = first.out.find("Camera: ready at step 31, ");
    ASSERT_NE(ready, std::string::npos);
    ASSERT_EQ(std::sscanf(first.out.c_str() + ready, "Camera: ready at step 31, camera (%f %f %f), anchor (%f %f %f)", &c[0],
                          &c[1], &c[2], &anchor[0], &anchor[1], &anchor[2]),
              6);
    EXPECT_NEAR(std::atan2(c[1] - anchor[1], std::hypot(c[0] - anchor[0], c[2] - anchor[2])), 14.0f * 3.14159265f / 180.0f,
                0.01f);
    EXPECT_LE(c[2], anchor[2] - 1.5f) << "behind the skater";
    EXPECT_NE(first.out.find("Camera: movable-object camera on \"DIST_corvalo_London\", pitch 60.0, distance 14.00"),
              std::string::npos)
        << first.out;
    EXPECT_NE(first.out.find("Camera: debug camera stepped, mode 0"), std::string::npos) << first.out;
    EXPECT_EQ(first.out.find("Camera: debug camera mode "), std::string::npos) << first.out;

    const RunResult second = RunCorvalo(b, "--start-game --frames 600" + TraceOption(b));
    ASSERT_EQ(second.code, 0) << second.err;
    EXPECT_EQ(TraceDifference(first.trace, second.trace), "");
}

// A dumped frame: its picture, the retrace that first showed it, the retrace it was drawn at and
// the presentation's screen boxes (the "drawn N" and "NAME left top right bottom" lines of the
// file's "Note" text).
struct DumpedFrame {
    corvalo::tools::tpl::Image image;
    uint32_t retrace = 0;
    uint32_t drawn = 0;
    std::map<std::string, std::array<float, 4>> boxes;
};

// The text chunks of a PNG file, by key.
std::map<std::string, std::string> PngTexts(const fs::path& file) {
    const std::string bytes = corvalo::test::ReadHostFile(file);
    std::map<std::string, std::string> texts;
    for (size_t at = 8; at + 12 <= bytes.size();) {
        const auto byte = [&](size_t i) { return uint32_t(uint8_t(bytes[at + i])); };
        const uint32_t length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
        const std::string type = bytes.substr(at + 4, 4);
        if (type == "IDAT" || at + 12 + length > bytes.size()) break;
        if (type == "tEXt") {
            const std::string body = bytes.substr(at + 8, length);
            const size_t nul = body.find('\0');
            if (nul != std::string::npos) texts[body.substr(0, nul)] = body.substr(nul + 1);
        }
        at += 12 + length;
    }
    return texts;
}

// Every dumped frame of a folder, in order, with its retrace and boxes.
std::vector<DumpedFrame> ReadFrames(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::vector<DumpedFrame> frames;
    for (const fs::path& file : files) {
        DumpedFrame f;
        std::string error;
        EXPECT_TRUE(corvalo::tools::tpl::ReadPng(file.string(), f.image, error)) << error;
        const std::map<std::string, std::string> texts = PngTexts(file);
        if (auto r = texts.find("Retrace"); r != texts.end()) f.retrace = uint32_t(std::stoul(r->second));
        if (auto n = texts.find("Note"); n != texts.end()) {
            std::istringstream lines(n->second);
            for (std::string line; std::getline(lines, line);) {
                std::istringstream fields(line);
                std::string name;
                std::array<float, 4> box{};
                if (!(fields >> name)) continue;
                if (name == "drawn") fields >> f.drawn;
                else if (fields >> box[0] >> box[1] >> box[2] >> box[3]) f.boxes[name] = box;
            }
        }
        frames.push_back(std::move(f));
    }
    return frames;
}

// The frame on screen at a retrace: the last one first shown at or before it.
const DumpedFrame* FrameAt(const std::vector<DumpedFrame>& frames, uint32_t retrace) {
    const DumpedFrame* at = nullptr;
    for (const DumpedFrame& f : frames)
        if (f.retrace && f.retrace <= retrace) at = &f;
    return at;
}

// The frame of a moment: the last one drawn at or before the retrace. What moves with time is
// compared on these: a loaded host may show a frame a retrace or two late.
const DumpedFrame* FrameDrawnAt(const std::vector<DumpedFrame>& frames, uint32_t retrace) {
    const DumpedFrame* at = nullptr;
    for (const DumpedFrame& f : frames)
        if (f.drawn && f.drawn <= retrace) at = &f;
    return at;
}

struct Rgb {
    int r, g, b;
};
Rgb At(const corvalo::tools::tpl::Image& image, uint32_t x, uint32_t y) {
    const uint32_t p = image.rgba[size_t(y) * image.width + x];
    return {int(p >> 24), int((p >> 16) & 0xFF), int((p >> 8) & 0xFF)};
}
// The demo skater's board (sienna) and shirt (blue).
bool Board(const Rgb& c) { return c.r > 150 && c.g > 60 && c.g < c.r - 40 && c.b < c.g - 20; }
// The shirt's blue (about 23, 66, 155), not the day sky's darkest under the vignette (87, 118, 162).
bool Shirt(const Rgb& c) { return c.b > 140 && c.r < 60 && c.g < c.b - 40; }

// A frame of the ride: the skater, as far as board and shirt show, within its projected box. The
// top 24 rows are the HUD's (the sign-up label is the board's orange) and not looked at, nor the
// swarm's members' boxes (their colours include the board's).
struct SkaterPixels {
    uint32_t count = 0, outside = 0, left = UINT32_MAX, right = 0, bottom = 0;
    double sumX = 0;
};
SkaterPixels FindSkater(const DumpedFrame& f) {
    SkaterPixels s;
    const auto box = f.boxes.count("skater") ? f.boxes.at("skater") : std::array<float, 4>{0, 0, -1, -1};
    for (uint32_t y = 24; y < f.image.height; ++y)
        for (uint32_t x = 0; x < f.image.width; ++x) {
            const Rgb c = At(f.image, x, y);
            if (!Board(c) && !Shirt(c)) continue;
            const bool inSwarm = std::any_of(f.boxes.begin(), f.boxes.end(), [&](const auto& b) {
                return b.first.rfind("swarm", 0) == 0 && float(x) >= b.second[0] && float(x) <= b.second[2] &&
                       float(y) >= b.second[1] && float(y) <= b.second[3];
            });
            if (inSwarm) continue;
            ++s.count, s.sumX += x;
            s.left = std::min(s.left, x), s.right = std::max(s.right, x), s.bottom = std::max(s.bottom, y);
            if (float(x) < box[0] - 2 || float(x) > box[2] + 2 || float(y) < box[1] - 2 || float(y) > box[3] + 2) ++s.outside;
        }
    return s;
}

// The share of pixels of two frames that differ by more than 48 in a channel.
double ChangedShare(const corvalo::tools::tpl::Image& a, const corvalo::tools::tpl::Image& b) {
    if (a.rgba.size() != b.rgba.size() || a.rgba.empty()) return 1.0;
    size_t changed = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i)
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(a.rgba[i] >> (24 - 8 * c) & 255) - int(b.rgba[i] >> (24 - 8 * c) & 255)) > 48) {
                ++changed;
                break;
            }
    return double(changed) / double(a.rgba.size());
}

// Home held from the intro movie on, then one: the view leaves the game camera for the debug
// camera, which the stick turns; with the stick at rest the view stands.
TEST(CorvaloStartGame, HomeAndOneHandTheViewToTheDebugCameraWhichTheStickTurns) {
    const fs::path dir = corvalo::test::DiscPath() / "debug-camera";
    const fs::path frames = dir / "frames", log = dir / "log.txt";
    fs::remove_all(dir);
    fs::create_directories(frames);
    const RunResult r = RunCorvalo(dir, RideOptions("debug_camera.txt", 660) + " --dump-frames " + frames.string() +
                                            " --log " + log.string(),
                                   true);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string text = corvalo::test::ReadHostFile(log);
    const size_t on = text.find("Camera: debug camera mode 1");
    ASSERT_NE(on, std::string::npos) << text;
    EXPECT_NE(text.find("Camera: the view follows the debug camera", on), std::string::npos) << text;
    const std::vector<DumpedFrame> shown = ReadFrames(frames);
    const DumpedFrame *before = FrameDrawnAt(shown, 470), *after = FrameDrawnAt(shown, 520);
    const DumpedFrame *turnStart = FrameDrawnAt(shown, 545), *turnEnd = FrameDrawnAt(shown, 598);
    const DumpedFrame *restA = FrameDrawnAt(shown, 620), *restB = FrameDrawnAt(shown, 650);
    for (const DumpedFrame* f : {before, after, turnStart, turnEnd, restA, restB}) ASSERT_NE(f, nullptr);
    EXPECT_GT(ChangedShare(before->image, after->image), 0.2) << "the view moved to the debug camera";
    EXPECT_GT(ChangedShare(turnStart->image, turnEnd->image), 0.1) << "the stick turned it";
    EXPECT_LT(ChangedShare(restA->image, restB->image), 0.05) << "at rest it stands";
}

// The level's sprites and spline paths in the game's frames, from a second after the first frame
// that notes them (so that an intro before the level moves nothing): the sprite at
// "demo_sprite_right" shows the sheet's plain colours, changing 8 times a second; the model riding
// the loop (2 s a round) is back at its place on the loop's box 2 s later, half a round away at
// 1 s; the swarm's sprites fly within the loop's box grown by their reach.
void ExpectSpritesAndSplines(const std::vector<DumpedFrame>& frames) {
    uint32_t first = 0;
    for (const DumpedFrame& f : frames)
        if (f.drawn && f.boxes.count("sprite_demo_sprite_right") && f.boxes.count("path0")) {
            first = f.drawn;
            break;
        }
    ASSERT_NE(first, 0u) << "no frame notes the level's sprites and paths";
    const uint32_t start = first + 60;
    ASSERT_LE(start + 120, 900u) << "the level starts too late in the run: " << first;
    const auto centre = [](const std::array<float, 4>& b) { return std::array<float, 2>{(b[0] + b[2]) / 2, (b[1] + b[3]) / 2}; };
    static const Rgb kSheet[8] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0},
                                  {255, 0, 255}, {0, 255, 255}, {255, 255, 255}, {255, 128, 0}};
    int last = -1, changes = 0;
    for (uint32_t r = start; r < start + 120; r += 2) {
        const DumpedFrame* f = FrameDrawnAt(frames, r);
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(f->boxes.count("sprite_demo_sprite_right")) << r;
        const std::array<float, 2> c = centre(f->boxes.at("sprite_demo_sprite_right"));
        const Rgb px = At(f->image, uint32_t(c[0]), uint32_t(c[1]));
        int colour = -1;
        for (int k = 0; k < 8; ++k)
            if (std::abs(px.r - kSheet[k].r) <= 12 && std::abs(px.g - kSheet[k].g) <= 12 && std::abs(px.b - kSheet[k].b) <= 12)
                colour = k;
        ASSERT_NE(colour, -1) << "retrace " << r << ": (" << px.r << " " << px.g << " " << px.b << ") is no colour of the sheet";
        if (last != -1 && colour != last) {
            ++changes;
            EXPECT_EQ(colour, (last + 1) % 8) << "the frames in order, retrace " << r;
        }
        last = colour;
    }
    EXPECT_GE(changes, 15) << "8 colour changes a second over 2 s";
    EXPECT_LE(changes, 16) << "8 colour changes a second over 2 s";

    const auto onLoop = [&](uint32_t r) {
        const DumpedFrame* f = FrameDrawnAt(frames, r);
        EXPECT_TRUE(f && f->boxes.count("splined_demo_mover") && f->boxes.count("path0")) << r;
        if (!f || !f->boxes.count("splined_demo_mover") || !f->boxes.count("path0")) return std::array<float, 2>{0, 0};
        const std::array<float, 2> m = centre(f->boxes.at("splined_demo_mover")), p = centre(f->boxes.at("path0"));
        return std::array<float, 2>{m[0] - p[0], m[1] - p[1]};
    };
    const std::array<float, 2> at0 = onLoop(start), at1 = onLoop(start + 60), at2 = onLoop(start + 120);
    EXPECT_NEAR(at2[0], at0[0], 2.0f) << "back on its place 2 s later";
    EXPECT_NEAR(at2[1], at0[1], 2.0f) << "back on its place 2 s later";
    EXPECT_GT(std::abs(at1[0] - at0[0]), 20.0f) << "half a round away after 1 s";

    for (uint32_t r : {start, start + 60, start + 120}) {
        const DumpedFrame* f = FrameDrawnAt(frames, r);
        ASSERT_NE(f, nullptr);
        const std::array<float, 4> loop = f->boxes.at("path0");
        int swarm = 0;
        for (const auto& [name, box] : f->boxes) {
            if (name.rfind("swarm0_", 0) != 0) continue;
            ++swarm;
            const std::array<float, 2> c = centre(box);
            EXPECT_GE(c[0], loop[0] - 40) << name << " at retrace " << r;
            EXPECT_LE(c[0], loop[2] + 40) << name << " at retrace " << r;
            EXPECT_GE(c[1], loop[1] - 40) << name << " at retrace " << r;
            EXPECT_LE(c[1], loop[3] + 40) << name << " at retrace " << r;
        }
        EXPECT_EQ(swarm, 8) << "the swarm of 8 at retrace " << r;
    }
}

// The game's load brings the in-game UI up through the front-end manager: the overlay's root movie
// loads, its script registers the screen templates, which makes the three standing HUD groups, and
// the load goes on once all three have reported, before the level draws.
TEST(CorvaloStartGame, TheLoadWaitsForTheOverlaysThreeHUDGroups) {
    const fs::path dir = corvalo::test::DiscPath() / "start-overlay";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const RunResult run = RunCorvalo(dir, "--start-game --frames 600 --log " + (dir / "log.txt").string(), true);
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string log = corvalo::test::ReadHostFile(dir / "log.txt");
    size_t at = 0;
    for (const char* line : {"OvoIntegration: loading the root movie \"mainoverlay\"", "FrontEnd: HUD ready, 3 group(s) loaded",
                             "FrontEnd: the overlay's HUD is ready after", "Presentation: first world frame: "}) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << log;
        at = found;
    }
    EXPECT_EQ(log.find("HUD groups not loaded"), std::string::npos);
}

// The presentation draws the game: the level's ground under the horizon and the skater, posed,
// in the middle third of the picture inside the box projected from its recorded root, with its
// shadow on the floor beside its feet. The frame at retrace 600 is the committed golden.
TEST(CorvaloStartGame, TheGameFramesShowTheLevelAndTheSkaterInTheMiddle) {
    const fs::path dir = corvalo::test::DiscPath() / "start-frames";
    fs::remove_all(dir);
    fs::create_directories(dir / "frames");
    const RunResult run =
        RunCorvalo(dir, "--start-game --frames 900 --log " + (dir / "log.txt").string() + " --dump-frames " + (dir / "frames").string(), true);
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string log = corvalo::test::ReadHostFile(dir / "log.txt");
    EXPECT_NE(log.find("Presentation: first world frame: "), std::string::npos) << log;
    EXPECT_NE(log.find("Presentation: first skater frame: 15 meshes"), std::string::npos) << log;
    EXPECT_NE(log.find("SkaterRestoreable: the pose replays over 44 bones"), std::string::npos) << log;
    const std::vector<DumpedFrame> frames = ReadFrames(dir / "frames");
    for (uint32_t retrace : {600u, 900u}) {
        SCOPED_TRACE(retrace);
        const DumpedFrame* f = FrameAt(frames, retrace);
        ASSERT_NE(f, nullptr) << "no frame shown by retrace " << retrace;
        ASSERT_EQ(f->image.width, 640u);
        ASSERT_TRUE(f->boxes.count("skater")) << "the skater drawn";
        const SkaterPixels s = FindSkater(*f);
        ASSERT_GT(s.count, 200u);
        EXPECT_EQ(s.outside, 0u) << "board and shirt inside the box projected from the root";
        const double middle = s.sumX / s.count;
        EXPECT_GT(middle, 640.0 / 3) << "the skater in the middle third";
        EXPECT_LT(middle, 640.0 * 2 / 3) << "the skater in the middle third";
        uint32_t ground = 0, shadow = 0;
        for (uint32_t y = 0; y < f->image.height; ++y)
            for (uint32_t x = 0; x < f->image.width; ++x) {
                const Rgb c = At(f->image, x, y);
                if (y > f->image.height / 2 && c.r > 200 && c.g > 200 && c.b > 200) ++ground;
                // Dark neutral floor in the 20 rows under the board and shirt (the clothes are
                // coloured), across the skater's projected box (whatever the arms do): the cast
                // shadow, which keeps a quarter to a half of the white concrete's light. The
                // level's own shading there stays lighter: the concrete's darkest, its joints,
                // are about 130.
                const bool dark = std::abs(c.r - c.g) <= 3 && std::abs(c.g - c.b) <= 3 && c.g < 110;
                const std::array<float, 4>& box = f->boxes.at("skater");
                if (dark && y > s.bottom && y <= s.bottom + 20 && float(x) >= box[0] && float(x) <= box[2]) ++shadow;
            }
        EXPECT_GT(ground, 640u * 10) << "the lit ground below the horizon";
        if (retrace == 600) { EXPECT_GT(shadow, 100u) << "the skater's shadow on the floor under its feet"; }
        // A day sky over the park (the sky layer's box, pale blue to blue), not the black of no
        // sky: the top 80 rows are light on average. The ground near the camera on the left is
        // textured (the concrete's mottling and joints), not one flat shade.
        const auto luminance = [&](uint32_t x, uint32_t y) {
            const Rgb c = At(f->image, x, y);
            return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
        };
        double sky = 0;
        for (uint32_t y = 0; y < 80; ++y)
            for (uint32_t x = 0; x < 640; ++x) sky += luminance(x, y);
        EXPECT_GE(sky / (80 * 640), 60.0) << "the sky";
        double sum = 0, squares = 0, n = 0;
        for (uint32_t y = 300; y <= 390; ++y)
            for (uint32_t x = 0; x <= 200; ++x) {
                const double l = luminance(x, y);
                sum += l, squares += l * l, n += 1;
            }
        EXPECT_GE(std::sqrt(std::max(0.0, squares / n - (sum / n) * (sum / n))), 15.0) << "the ground's texture";
    }
    // The sign-up points' arrows, 2 units over their locations: the race's "arrow0" (listed first,
    // its key the lower) ahead on the right and the score contest's "arrow1" on the left. Both lie
    // in view from the start: each screen box holds the second sign-up kind's dark red (100, 0, 0
    // at alpha 199, faded with distance, over the blue sky: red above green and not below blue,
    // where the sky is greener and bluer than it is red) in every frame from retrace 600. The
    // film's "arrow2" stands over the start itself, above the camera's view.
    EXPECT_NE(log.find("Presentation: first indicators drawn: 3 arrows, 0 boxes, 3 meshes, the first arrow at "
                       "(-10.00 2.00 16.00)"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Presentation: compass textures found: needle 32x32, dial 32x32"), std::string::npos) << log;
    uint32_t shown = 0;
    std::map<std::string, uint32_t> arrowFrames;
    for (const DumpedFrame& f : frames) {
        if (f.retrace < 600) continue;
        ++shown;
        for (const auto& [name, box] : f.boxes) {
            if (name != "arrow0" && name != "arrow1") continue;
            EXPECT_TRUE(box[0] >= 0 && box[1] >= 0 && box[2] < 640 && box[3] < 480)
                << "retrace " << f.retrace << " " << name << " on screen";
            if (box[0] < 0 || box[1] < 0 || box[2] >= 640 || box[3] >= 480) continue;
            uint32_t red = 0;
            for (uint32_t y = uint32_t(box[1]); y <= uint32_t(box[3]); ++y)
                for (uint32_t x = uint32_t(box[0]); x <= uint32_t(box[2]); ++x) {
                    const Rgb c = At(f.image, x, y);
                    red += c.r > c.g + 8 && c.r + 4 >= c.b && c.r < 130;
                }
            EXPECT_GT(red, 20u) << "retrace " << f.retrace << " " << name;
            ++arrowFrames[name];
        }
    }
    ASSERT_GT(shown, 10u);
    EXPECT_EQ(arrowFrames["arrow0"], shown) << "the race's arrow in view in every frame";
    EXPECT_EQ(arrowFrames["arrow1"], shown) << "the contest's arrow in view in every frame";
    ExpectSpritesAndSplines(frames);
    EXPECT_NE(log.find("Sprites: level 10 places 14 sprites from \"dist_corvalo_london_sprites\""), std::string::npos) << log;
    EXPECT_NE(log.find("Presentation: first models on spline paths drawn: 1 meshes"), std::string::npos) << log;
    const DumpedFrame* golden = FrameAt(frames, 600);
    ASSERT_NE(golden, nullptr);
    corvalo::test::ExpectGolden(CORVALO_PRES_GOLDEN_DIR, "game_start", golden->image, 3);
}

// Pushing off, the skater rides past the level: from retrace 600 to 900 the bench's screen box
// moves 64 pixels or more, the skater still drawn inside its own.
TEST(CorvaloStartGame, PushingTheSkaterRidesPastTheBench) {
    const fs::path ride = corvalo::test::DiscPath() / "ride-frames";
    fs::remove_all(ride);
    fs::create_directories(ride / "frames");
    const RunResult run = RunCorvalo(ride, RideOptions("push_ollie.txt", 900) + " --dump-frames " + (ride / "frames").string(), true);
    ASSERT_EQ(run.code, 0) << run.err;
    const std::vector<DumpedFrame> frames = ReadFrames(ride / "frames");
    const DumpedFrame *from = FrameAt(frames, 600), *to = FrameAt(frames, 900);
    ASSERT_TRUE(from && to);
    ASSERT_TRUE(from->boxes.count("skate_bench") && to->boxes.count("skate_bench"));
    const auto centre = [](const std::array<float, 4>& b) { return std::array<float, 2>{(b[0] + b[2]) / 2, (b[1] + b[3]) / 2}; };
    const auto moved = [&](const std::array<float, 4>& a, const std::array<float, 4>& b) {
        const auto p = centre(a), q = centre(b);
        return std::hypot(p[0] - q[0], p[1] - q[1]);
    };
    EXPECT_GE(moved(from->boxes.at("skate_bench"), to->boxes.at("skate_bench")), 64.0f);
    const SkaterPixels s = FindSkater(*to);
    EXPECT_GT(s.count, 200u) << "the skater still drawn";
    EXPECT_EQ(s.outside, 0u);
    // The camera frames the whole skater, board to head and arms' reach, from the game's 60th
    // step (retrace 480) on: the box lies on the screen, 150 to 400 pixels tall.
    uint32_t framed = 0;
    for (const DumpedFrame& f : frames) {
        if (f.retrace < 480 || !f.boxes.count("skater")) continue;
        const std::array<float, 4>& b = f.boxes.at("skater");
        EXPECT_TRUE(b[0] >= 0.0f && b[1] >= 0.0f && b[2] < 640.0f && b[3] < 480.0f)
            << "retrace " << f.retrace << ": " << b[0] << " " << b[1] << " " << b[2] << " " << b[3];
        EXPECT_GE(b[3] - b[1], 150.0f) << "retrace " << f.retrace;
        EXPECT_LE(b[3] - b[1], 400.0f) << "retrace " << f.retrace;
        ++framed;
    }
    EXPECT_GT(framed, 100u);
}

// Push, then power-slide: the flash zone the level places ahead hands its flashes to the
// presentation, which draws them as white quads inside the zone's projected box (and nowhere in
// the night sky above it), at most 12 at a time; while the board slides, warm grey dust rises
// round the rear wheels' projected boxes, and none before. The slide's frame is a golden.
TEST(CorvaloStartGame, PushSlideRideFlashesInTheZoneAndRaisesDustAtTheRearWheels) {
    const fs::path dir = corvalo::test::DiscPath() / "slide-frames";
    fs::remove_all(dir);
    fs::create_directories(dir / "frames");
    const RunResult run = RunCorvalo(dir, RideOptions("push_slide.txt", 900) + " --log " + (dir / "log.txt").string() +
                                              " --dump-frames " + (dir / "frames").string(), true);
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string log = corvalo::test::ReadHostFile(dir / "log.txt");
    for (const char* line : {"Presentation: 1 flash zones registered", "Particles: 7 effect descriptions read",
                             "Flashes: first flashes drawn: 3", "Particles: first power-slide dust, wheel "})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    const std::vector<DumpedFrame> frames = ReadFrames(dir / "frames");
    const auto count = [](const DumpedFrame& f, float x0, float y0, float x1, float y1, auto&& test) {
        uint32_t n = 0;
        for (int y = std::max(0, int(y0)); y <= std::min(int(f.image.height) - 1, int(y1)); ++y)
            for (int x = std::max(0, int(x0)); x <= std::min(int(f.image.width) - 1, int(x1)); ++x) n += test(At(f.image, x, y), x, y);
        return n;
    };
    const auto white = [](const Rgb& c, int, int) { return c.r >= 230 && c.g >= 230 && c.b >= 230; };
    // Lit dust over the light ground: red highest, blue lowest, green near red (the board's
    // sienna has green far below red).
    const auto dust = [](const Rgb& c, int, int) { return c.r >= 110 && c.r <= 245 && c.r - c.b >= 6 && c.r - c.g < 40 && c.g - c.b >= -10; };
    uint32_t flashFrames = 0, maxDust = 0, maxDustBefore = 0;
    for (const DumpedFrame& f : frames) {
        if (f.retrace < 600) continue;
        SCOPED_TRACE(f.retrace);
        ASSERT_TRUE(f.boxes.count("flashzone0") && f.boxes.count("wheel2") && f.boxes.count("wheel3"));
        const std::array<float, 4> z = f.boxes.at("flashzone0");
        constexpr float kReach = 8;  // half a flash's quad, and a little
        const uint32_t inside = count(f, z[0] - kReach, z[1] - kReach, z[2] + kReach, z[3] + kReach, white);
        // The skater's hands may hang there and catch the light: not a flash.
        const auto nearHand = [&](int x, int y) {
            if (!f.boxes.count("hands")) return false;
            const std::array<float, 4> h = f.boxes.at("hands");
            return std::hypot(float(x) - h[0], float(y) - h[1]) < 30.0f || std::hypot(float(x) - h[2], float(y) - h[3]) < 30.0f;
        };
        const auto sky = [&](const Rgb& c, int x, int y) { return white(c, x, y) && !nearHand(x, y); };
        EXPECT_EQ(count(f, z[0] - 30, 0, z[2] + 30, z[1] - kReach - 1, sky), 0u) << "no flash in the sky above its zone";
        // Flashes as separate white blobs (overlapping ones join): at most 12.
        std::set<std::pair<int, int>> seen;
        uint32_t blobs = 0;
        count(f, z[0] - kReach, z[1] - kReach, z[2] + kReach, z[3] + kReach, [&](const Rgb& c, int x, int y) {
            if (!white(c, x, y) || seen.count({x, y})) return false;
            ++blobs;
            std::vector<std::pair<int, int>> stack{{x, y}};
            seen.insert({x, y});
            while (!stack.empty()) {
                const auto [px, py] = stack.back();
                stack.pop_back();
                for (const auto& [qx, qy] : {std::pair{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}}) {
                    if (qx < z[0] - kReach || qx > z[2] + kReach || qy < z[1] - kReach || qy > z[3] + kReach) continue;
                    if (qx < 0 || qy < 0 || qx >= int(f.image.width) || qy >= int(f.image.height) || seen.count({qx, qy})) continue;
                    if (!white(At(f.image, qx, qy), qx, qy)) continue;
                    seen.insert({qx, qy});
                    stack.push_back({qx, qy});
                }
            }
            return true;
        });
        EXPECT_LE(blobs, 12u);
        const bool onScreen = z[0] >= 0 && z[2] < 640 && z[1] >= 0 && z[3] < 480;
        if (onScreen && f.retrace < 720) { EXPECT_GT(inside, 20u) << "flashes in view while the skater pushes"; }
        flashFrames += inside > 0;
        // Dust within 60 pixels of the rear wheels: none while pushing (the spawn's landing dust
        // is long gone by then), a cloud while the board slides across its travel.
        const std::array<float, 4> a = f.boxes.at("wheel2"), b = f.boxes.at("wheel3");
        const uint32_t d = count(f, std::min(a[0], b[0]) - 60, std::min(a[1], b[1]) - 60, std::max(a[2], b[2]) + 60,
                                 std::max(a[3], b[3]) + 60, dust);
        if (f.retrace < 720) maxDustBefore = std::max(maxDustBefore, d);
        if (f.retrace >= 720 && f.retrace < 800) maxDust = std::max(maxDust, d);
    }
    EXPECT_GT(flashFrames, 60u);
    EXPECT_LT(maxDustBefore, 100u);
    EXPECT_GT(maxDust, 2000u);
    // The frame drawn by retrace 745, whenever a loaded host showed it.
    const DumpedFrame* golden = FrameDrawnAt(frames, 745);
    ASSERT_NE(golden, nullptr);
    corvalo::test::ExpectGolden(CORVALO_PRES_GOLDEN_DIR, "push_slide_dust", golden->image, 3);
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

// --profile picks the slot the front end loads; a slot numbered for another one and a volume
// that is not a number load repaired, and the log says so.
TEST(CorvaloStartGame, TheChosenProfileLoadsAndItsRepairsAreLogged) {
    const fs::path dir = corvalo::test::DiscPath() / "start-profile";
    std::vector<uint8_t> bytes;
    WriteProfiles(dir, "profiles\nslot 2 name \"TWO\" number 3 music nan\n", &bytes);
    ASSERT_FALSE(bytes.empty());
    const fs::path log = dir / "log.txt";
    const RunResult r = RunCorvalo(dir, "--start-game --profile 2 --frames 600 --log " + log.string() + TraceOption(dir), true);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(r.trace.empty()) << "the game did not start\n" << r.out;
    const std::string text = corvalo::test::ReadHostFile(log);
    for (const char* line : {"profiles: slot 2 holds profile number 3; it loads as slot 2", "profiles: the saved music volume",
                             "profiles: slot 2 loaded", "FrontEnd: profile 2's load posted"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    const std::string after = corvalo::test::ReadHostFile(ProfilesFile(dir));
    ASSERT_GE(after.size(), bytes.size());
    EXPECT_EQ(after.substr(0, bytes.size()), std::string(bytes.begin(), bytes.end())) << "a load writes nothing";
}

// The chosen skater is built from its recipe: --character 1 the created skater of profile 0,
// whose block is read again and whose packed recipe (the demo disc's preset5, cut from the master
// "big_cac_wii_5") is unpacked and loaded; a block with a value out of range is refused and the
// game starts without a skater; --character 10 the tutorial skater's recipe file, parsed on the
// recipe thread and drawn.
TEST(CorvaloStartGame, TheChosenSkaterIsBuiltFromItsRecipeAndADamagedCreatedSkaterIsRefused) {
    corvalo::tools::character::CharacterFiles preset;
    std::string error;
    const std::string sources = std::string(CORVALO_DISC_SOURCES) + "/character";
    ASSERT_TRUE(corvalo::tools::character::BuildCharacter(corvalo::test::ReadHostFile(sources + "/preset5.xml"), sources, preset, error))
        << error;
    const fs::path recipe = corvalo::test::DiscPath() / "preset5.packed";
    {
        std::ofstream out(recipe, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(preset.packed.data()), std::streamsize(preset.packed.size()));
    }
    const std::string skater = "profiles\nslot 0 name CAC cac " + recipe.string() +
                               " part 8 0x5000000000000300 0x5000000000000200 part 12 0x5000000000000302 0x5000000000000202";
    const struct {
        const char* name;
        int character;
        const char* profile;  // after the created skater's words; null: no profiles file
        std::vector<std::string> lines;
    } cases[] = {
        {"saved",
         1,
         "",
         {"CACBackEnd: saved skater read: recipe " + std::to_string(preset.packed.size()) + " bytes", "FrontEnd: the created skater is valid",
          "CharacterAssetManager: big_cac_wii_5 unpacked", "CharacterAssetManager: big_cac_wii_5 ready: LOD 0 4 parts",
          "Presentation: first skater frame: 15 meshes"}},
        {"damaged",
         1,
         " shape 4",
         {"CACBackEnd: the saved skater is refused: its body shape is unknown", "FrontEnd: the created skater is not valid",
          "GameModule: the skater did not load; playing without one"}},
        {"marquee",
         10,
         nullptr,
         {"CharacterAssetManager: tutorial_skater parsed on CharacterAssetManager_thread",
          "CharacterAssetManager: tutorial_skater ready: LOD 0 4 parts", "Presentation: first skater frame: 15 meshes"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = corvalo::test::DiscPath() / (std::string("start-skater-") + c.name);
        fs::remove_all(dir);
        if (c.profile) WriteProfiles(dir, skater + c.profile + "\n");
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        const fs::path log = dir / "log.txt";
        const RunResult r = RunCorvalo(dir, "--start-game --character " + std::to_string(c.character) + " --frames 600 --log " + log.string() +
                                                TraceOption(dir),
                                       true);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_FALSE(r.trace.empty()) << "the game did not start\n" << r.out;
        const std::string text = corvalo::test::ReadHostFile(log);
        for (const std::string& line : c.lines) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
    fs::remove(recipe);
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

// One line of the skater trace, by its words.
struct TraceRow {
    int step = 0, state = 0, wheels = 0;
    float x = 0, y = 0, z = 0, speed = 0;
    std::string mg, messages;
    // The frame store's record of the step ("rec" columns): bones, pose CRC, hand tokens.
    bool recorded = false;
    uint32_t rotated = 0, translated = 0, leftTokens = 0, rightTokens = 0;
    std::string poseCrc;
};

std::vector<TraceRow> Rows(const std::string& trace) {
    std::vector<TraceRow> rows;
    for (const std::string& line : Lines(trace)) {
        std::istringstream in(line);
        std::string w[13];
        TraceRow r;
        for (std::string& word : w) in >> word;
        r.step = std::atoi(w[1].c_str());
        r.state = std::atoi(w[5].c_str());
        r.x = std::strtof(w[7].c_str(), nullptr), r.y = std::strtof(w[8].c_str(), nullptr);
        r.z = std::strtof(w[9].c_str(), nullptr);
        r.speed = std::strtof(w[11].c_str(), nullptr);
        in >> r.wheels;  // w[12] is "wheels"
        std::string mgWord;
        in >> mgWord >> r.mg;
        std::getline(in, r.messages);
        std::istringstream rec(r.messages);
        std::string word, hips, bones, crc, hands;
        float x, y, z;
        if (rec >> word && word == "rec" && rec >> hips >> x >> y >> z >> bones >> r.rotated >> r.translated >> crc >>
                                               r.poseCrc >> hands >> r.leftTokens >> r.rightTokens)
            r.recorded = bones == "bones" && crc == "crc" && hands == "hands";
        rows.push_back(r);
    }
    return rows;
}

// Heading of travel between two rows, radians about y.
float Travel(const TraceRow& a, const TraceRow& b) { return std::atan2(b.x - a.x, b.z - a.z); }

// A ride script run with --start-game for `frames` frames in `dir`, its trace read into rows.
// The listener of each line of an audio trace ("listener=(x y z)"), in order.
std::vector<std::array<float, 3>> Listeners(const std::string& audio) {
    std::vector<std::array<float, 3>> out;
    for (const std::string& line : Lines(audio)) {
        const size_t at = line.find("listener=(");
        std::array<float, 3> p{};
        if (at != std::string::npos && std::sscanf(line.c_str() + at, "listener=(%f %f %f)", &p[0], &p[1], &p[2]) == 3)
            out.push_back(p);
    }
    return out;
}

struct Ride {
    RunResult run;
    std::vector<TraceRow> rows;
    std::vector<std::array<float, 3>> listeners;  // one a sound frame, 30 a second
};
Ride RunRide(const fs::path& dir, const std::string& script, int frames, bool keepNand = false) {
    Ride r;
    const std::string audio = (dir / "audio.txt").string();
    r.run = RunCorvalo(dir, "--start-game --input " + script + " --frames " + std::to_string(frames) + TraceOption(dir) +
                                " --trace-audio " + audio,
                       keepNand);
    r.rows = Rows(r.run.trace);
    r.listeners = Listeners(corvalo::test::ReadHostFile(audio));
    return r;
}

// The camera (the listener) behind a board standing at `at` facing +z: at least 1.5 m back along
// -z, within 1.5 m of its line.
bool BehindFacingPlusZ(const std::array<float, 3>& listener, float x, float z) {
    return listener[2] <= z - 1.5f && std::fabs(listener[0] - x) <= 1.5f;
}

// From the first game frame the listener stands behind the skater at the spawn (0, 0, -10),
// facing +z: the first sound frame placed in the level and the 60 after it (two seconds, before
// the ride's first push).
void ExpectTheListenerBehindTheSpawn(const Ride& ride) {
    size_t first = 0;
    while (first < ride.listeners.size() && ride.listeners[first] == std::array<float, 3>{}) ++first;
    ASSERT_LT(first + 60, ride.listeners.size()) << "no listener in the level";
    for (size_t i = first; i <= first + 60; ++i)
        EXPECT_TRUE(BehindFacingPlusZ(ride.listeners[i], 0.0f, -10.0f))
            << "sound frame " << i << ": " << ride.listeners[i][0] << " " << ride.listeners[i][2];
}

// The first row from `from` whose messages name `message`; rows.size() for none.
size_t FirstWith(const std::vector<TraceRow>& rows, size_t from, const char* message) {
    while (from < rows.size() && rows[from].messages.find(message) == std::string::npos) ++from;
    return from;
}

// After the wipeout at row `wipe`, the teleport completes and the next step is on the ground at
// the spawn's breadcrumb.
// The respawn after the wipeout at row `wipe` stands on the ground at a breadcrumb of the ride
// within 5 m of the bail, not back at the spawn. Its row.
size_t ExpectTheRespawnNearTheBail(const std::vector<TraceRow>& rows, size_t wipe) {
    const size_t back = FirstWith(rows, wipe, "cMsgSkaterTeleportComplete");
    EXPECT_LT(back + 1, rows.size()) << "never respawned";
    if (back + 1 >= rows.size()) return rows.size();
    const TraceRow& r = rows[back + 1];
    EXPECT_EQ(r.state, 100);
    EXPECT_LE(std::hypot(r.x - rows[wipe].x, r.z - rows[wipe].z), 5.0f) << "at " << r.x << " " << r.z;
    EXPECT_GT(std::hypot(r.x, r.z + 10.0f), 1.0f) << "not the spawn";
    return back + 1;
}

// A second run of the ride in `dir` traces the same as `first`.
void ExpectTheSameSecondRun(const fs::path& dir, const std::string& script, int frames, const Ride& first) {
    const Ride second = RunRide(dir, script, frames);
    ASSERT_EQ(second.run.code, 0) << second.run.err;
    EXPECT_EQ(TraceDifference(first.run.trace, second.run.trace), "");
}

TEST(CorvaloStartGame, PushOllieRidePushesTurnsOlliesAndLandsOnFourWheels) {
    const fs::path a = corvalo::test::DiscPath() / "ollie-a", b = corvalo::test::DiscPath() / "ollie-b";
    const std::string path = std::string(CORVALO_RIDES) + "/push_ollie.txt";
    const Ride first = RunRide(a, path, 1800);
    ASSERT_EQ(first.run.code, 0) << first.run.err;
    const std::vector<TraceRow>& rows = first.rows;
    ASSERT_EQ(rows.size(), 1800u - 420u);

    // Pushing: B held from frame 600 (step 181); above 3 m/s within 2 s of the first push.
    size_t push = 0;
    while (push < rows.size() && rows[push].mg != "Push") ++push;
    ASSERT_LT(push, rows.size()) << "never pushed";
    EXPECT_NEAR(rows[push].step, 600 - 420, 1) << "the push starts on the press";
    float top = 0.0f;
    for (size_t i = push; i < rows.size() && i <= push + 120; ++i) top = std::max(top, rows[i].speed);
    EXPECT_GT(top, 3.0f) << "speed within 2 s of the first push";

    // The stick turns the skater: the travel before the stick (frames 690-700) and after its
    // second (frames 790-800) differ by more than 20 degrees.
    const auto at = [&](int frame) -> const TraceRow& { return rows[size_t(frame - 420)]; };
    float turned = std::fabs(Travel(at(690), at(700)) - Travel(at(790), at(800)));
    if (turned > 3.14159265f) turned = 2.0f * 3.14159265f - turned;
    EXPECT_GT(turned, 20.0f * 3.14159265f / 180.0f);

    // The ollie: airborne steps (no wheel down, then an air state within 8 steps, known air), then
    // a landing on four wheels, and one cMsgTrickComplete for it.
    size_t airFrom = 0;
    while (airFrom < rows.size() && !(rows[airFrom].wheels == 0 && rows[airFrom].mg == "Ollie")) ++airFrom;
    ASSERT_LT(airFrom, rows.size()) << "the ollie never left the ground";
    size_t air = airFrom;
    while (air < rows.size() && rows[air].state != 200 && rows[air].state != 201) ++air;
    ASSERT_LT(air, rows.size()) << "never in the air";
    EXPECT_LE(air - airFrom, 8u) << "in an air state within 8 steps of leaving the ground";
    size_t land = air;
    int known = 0;
    while (land < rows.size() && rows[land].state != 100) known += rows[land++].state == 201;
    ASSERT_LT(land, rows.size()) << "never landed";
    EXPECT_GE(land - airFrom, 10u) << "airborne steps";
    EXPECT_GT(known, 0) << "in known air";
    EXPECT_EQ(rows[land].wheels, 4) << "on four wheels at the landing, step " << rows[land].step;
    float peak = 0.0f;
    for (size_t i = airFrom; i < land; ++i) peak = std::max(peak, rows[i].y);
    EXPECT_GT(peak, rows[push].y + 0.2f) << "the deck rose";
    int tricks = 0;
    for (const TraceRow& r : rows) tricks += r.messages.find("cMsgTrickComplete(OLLIE)") != std::string::npos;
    EXPECT_EQ(tricks, 1);
    // The flick's gesture reached the skater's input listener as a pattern, once, by the step
    // the ollie began.
    size_t pattern = 0;
    int patterns = 0;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].messages.find("cMsgInputPattern(") != std::string::npos) {
            pattern = i;
            ++patterns;
        }
    EXPECT_EQ(patterns, 1);
    EXPECT_NE(rows[pattern].messages.find("cMsgInputPattern(Ollie)"), std::string::npos) << rows[pattern].messages;
    EXPECT_LE(rows[pattern].step, rows[airFrom].step);
    for (const TraceRow& r : rows) EXPECT_EQ(r.messages.find("cMsgWipeout"), std::string::npos) << r.step;

    // The record: the databases' bones found on every step; while pushing the pose moves (its CRC
    // changes on at least 9 of 10 step pairs) and the push clip's hand keys fill both hands.
    for (const TraceRow& r : rows) {
        ASSERT_TRUE(r.recorded) << "step " << r.step << ": " << r.messages;
        EXPECT_GT(r.rotated, 0u) << r.step;
        EXPECT_GT(r.translated, 0u) << r.step;
    }
    int changed = 0, pairs = 0;
    for (size_t i = push + 1; i < rows.size() && rows[i].mg == "Push" && rows[i - 1].mg == "Push"; ++i, ++pairs)
        changed += rows[i].poseCrc != rows[i - 1].poseCrc;
    EXPECT_GE(pairs, 10);
    EXPECT_GE(changed * 10, pairs * 9) << changed << " of " << pairs;
    for (size_t i = push; i < rows.size() && rows[i].mg == "Push"; ++i) {
        EXPECT_GT(rows[i].leftTokens, 0u) << rows[i].step;
        EXPECT_GT(rows[i].rightTokens, 0u) << rows[i].step;
    }

    ExpectTheListenerBehindTheSpawn(first);

    ExpectTheSameSecondRun(b, path, 1800, first);
}

// edge.txt: 20 s of pushing four ways into the park's walls; the skater stays on the park, the
// board never below the plane nor past its walls.
TEST(CorvaloStartGame, TheEdgeRideStaysInsideThePark) {
    const fs::path dir = corvalo::test::DiscPath() / "edge";
    const Ride ride = RunRide(dir, std::string(CORVALO_RIDES) + "/edge.txt", 2200);
    ASSERT_EQ(ride.run.code, 0) << ride.run.err;
    ASSERT_EQ(ride.rows.size(), 2200u - 420u);
    float reach = 0.0f;
    for (const TraceRow& r : ride.rows) {
        ASSERT_GE(r.y, 0.0f) << "step " << r.step;
        ASSERT_LT(std::fabs(r.x), 29.5f) << "step " << r.step;
        ASSERT_LT(std::fabs(r.z), 29.5f) << "step " << r.step;
        reach = std::max({reach, std::fabs(r.x), std::fabs(r.z)});
    }
    EXPECT_GT(reach, 27.0f) << "rode up to a wall";
    fs::remove_all(dir);
}

// park_kicker.txt: turned right from the spawn into the park kicker's lane and pushed to the cap,
// the board rolls onto the curved foot without a knock (under 0.5 m/s lost over its first metre),
// is still above 1.5 m/s when the ollie pops before the lip, flies off the lip, and lands past the
// kicker's back on four wheels: one trick and one landing for the one air.
TEST(CorvaloStartGame, TheParkKickerRideRollsUpTheCurvedFootAndOlliesOffTheLip) {
    namespace lv = corvalo::tools::level;
    const fs::path dir = corvalo::test::DiscPath() / "park-kicker";
    const Ride ride = RunRide(dir, std::string(CORVALO_RIDES) + "/park_kicker.txt", 1150);
    ASSERT_EQ(ride.run.code, 0) << ride.run.err;
    const std::vector<TraceRow>& rows = ride.rows;
    ASSERT_EQ(rows.size(), 1150u - 420u);
    const auto past = [&](float x) {
        size_t i = 0;
        while (i < rows.size() && rows[i].x > x) ++i;
        return i;
    };
    const size_t before = past(lv::kParkKickerFootX + 0.5f), onFoot = past(lv::kParkKickerFootX - 0.5f);
    ASSERT_LT(onFoot, rows.size()) << "never reached the kicker";
    EXPECT_GT(rows[before].speed, 4.8f) << "near the push cap";
    EXPECT_GT(rows[onFoot].speed, rows[before].speed - 0.5f) << "over the foot, step " << rows[onFoot].step;
    for (size_t i = before; i <= onFoot; ++i)
        EXPECT_NEAR(rows[i].z, lv::kParkLaneKickerZ, 0.7f) << "in the kicker's lane at step " << rows[i].step;
    size_t pop = onFoot;
    while (pop < rows.size() && rows[pop].mg != "Ollie") ++pop;
    ASSERT_LT(pop, rows.size()) << "never ollied";
    EXPECT_GT(rows[pop].x, lv::kParkKickerLipX) << "before the lip";
    EXPECT_GE(rows[pop - 1].speed, 1.5f) << "rolling up to the lip";
    size_t land = pop;
    float peak = 0.0f;
    while (land < rows.size() && !(rows[land].state == 100 && rows[land].x < lv::kParkKickerLipX)) peak = std::max(peak, rows[land++].y);
    ASSERT_LT(land, rows.size()) << "never landed";
    EXPECT_GT(peak, lv::kParkKickerHeight + 0.3f) << "off the lip";
    EXPECT_EQ(rows[land].wheels, 4) << "on four wheels at the landing, step " << rows[land].step;
    EXPECT_LT(rows[land].y, 0.2f) << "on the ground past the kicker's back";
    int tricks = 0, landings = 0;
    for (const TraceRow& r : rows) {
        EXPECT_NE(r.state, 300) << "no wipeout, step " << r.step;
        tricks += r.messages.find("cMsgTrickComplete(OLLIE)") != std::string::npos;
        landings += r.messages.find("cMsgAirCompleted(landed)") != std::string::npos;
    }
    EXPECT_EQ(tricks, 1);
    EXPECT_EQ(landings, 1) << "one landing for the one air";
    fs::remove_all(dir);
}

// The first row at or after `from` whose board has passed `x` going -x; rows.size() for none.
size_t RowPastX(const std::vector<TraceRow>& rows, size_t from, float x) {
    while (from < rows.size() && rows[from].x > x) ++from;
    return from;
}

// The first row back on the ground (100) after the first air state (200, 201) at or after
// `from`; rows.size() for none. A pop rides a step or two on the ground before it leaves it.
size_t LandingAfter(const std::vector<TraceRow>& rows, size_t from) {
    while (from < rows.size() && rows[from].state != 200 && rows[from].state != 201) ++from;
    while (from < rows.size() && rows[from].state != 100) ++from;
    return from;
}

// On four wheels within four steps of `land`.
bool FourWheelsBy(const std::vector<TraceRow>& rows, size_t land) {
    for (size_t i = land; i < rows.size() && i <= land + 4; ++i)
        if (rows[i].wheels == 4) return true;
    return false;
}

int MessagesIn(const std::vector<TraceRow>& rows, const char* message) {
    int n = 0;
    for (const TraceRow& r : rows) n += r.messages.find(message) != std::string::npos;
    return n;
}

// park_gap.txt: turned onto the gap's lane and pushed up its launch ramp, the board ollies off
// the lip, clears the open metre and lands on the landing's slope on four wheels.
TEST(CorvaloStartGame, TheParkGapRideOlliesOverTheGapAndLandsOnFourWheels) {
    namespace lv = corvalo::tools::level;
    const fs::path dir = corvalo::test::DiscPath() / "park-gap";
    const Ride ride = RunRide(dir, std::string(CORVALO_RIDES) + "/park_gap.txt", 1150);
    ASSERT_EQ(ride.run.code, 0) << ride.run.err;
    const std::vector<TraceRow>& rows = ride.rows;
    ASSERT_EQ(rows.size(), 1150u - 420u);
    const size_t approach = RowPastX(rows, 0, lv::kParkGapLipX + 2.5f);
    size_t pop = approach;
    while (pop < rows.size() && rows[pop].mg != "Ollie") ++pop;
    ASSERT_LT(pop, rows.size()) << "never ollied";
    for (size_t i = approach; i <= pop; ++i)
        EXPECT_NEAR(rows[i].z, lv::kParkLaneGapZ, 0.7f) << "in the gap's lane at step " << rows[i].step;
    EXPECT_GT(rows[approach].speed, 4.0f) << "pushed up to the launch ramp";
    EXPECT_GT(rows[pop].x, lv::kParkGapLipX) << "before the lip";
    EXPECT_LT(rows[pop].x, lv::kParkGapLipX + 1.5f) << "on the launch ramp";
    const size_t land = LandingAfter(rows, pop);
    ASSERT_LT(land, rows.size()) << "never landed";
    EXPECT_LT(rows[land].x, lv::kParkGapLipX - 1.0f) << "past the gap, step " << rows[land].step;
    EXPECT_GT(rows[land].x, lv::kParkGapLandingEndX) << "on the landing";
    EXPECT_GT(rows[land].y, 0.25f) << "on the landing, not down in the gap";
    EXPECT_TRUE(FourWheelsBy(rows, land)) << "on four wheels, step " << rows[land].step;
    for (const TraceRow& r : rows) EXPECT_NE(r.state, 300) << "no wipeout, step " << r.step;
    EXPECT_EQ(MessagesIn(rows, "cMsgTrickComplete(OLLIE)"), 1);
    EXPECT_EQ(MessagesIn(rows, "cMsgAirCompleted(landed)"), 1) << "one landing for the one air";
    fs::remove_all(dir);
}

// park_manual_pad.txt: turned onto the pad's lane, the board ollies onto the manual pad and D-pad
// down rides a manual along its top for more than a second, then off its far end and on.
TEST(CorvaloStartGame, TheParkManualPadRideManualsAlongThePad) {
    namespace lv = corvalo::tools::level;
    const fs::path dir = corvalo::test::DiscPath() / "park-pad";
    const Ride ride = RunRide(dir, std::string(CORVALO_RIDES) + "/park_manual_pad.txt", 1250);
    ASSERT_EQ(ride.run.code, 0) << ride.run.err;
    const std::vector<TraceRow>& rows = ride.rows;
    ASSERT_EQ(rows.size(), 1250u - 420u);
    size_t pop = RowPastX(rows, 0, -9.0f);
    while (pop < rows.size() && rows[pop].mg != "Ollie") ++pop;
    ASSERT_LT(pop, rows.size()) << "never ollied";
    EXPECT_GT(rows[pop].x, lv::kParkPadStartX) << "before the pad";
    const size_t land = LandingAfter(rows, pop);
    ASSERT_LT(land, rows.size()) << "never landed";
    EXPECT_LT(rows[land].x, lv::kParkPadStartX) << "onto the pad, step " << rows[land].step;
    EXPECT_GT(rows[land].y, lv::kParkPadHeight + 0.03f) << "on the pad's top";
    EXPECT_TRUE(FourWheelsBy(rows, land)) << "on four wheels, step " << rows[land].step;
    uint32_t manual = 0;
    size_t off = land;
    for (size_t i = land; i < rows.size(); ++i) {
        const TraceRow& r = rows[i];
        const bool onPad = r.x < lv::kParkPadStartX && r.x > lv::kParkPadEndX && r.y > lv::kParkPadHeight + 0.03f;
        if (onPad) { EXPECT_NEAR(r.z, lv::kParkLanePadZ, 0.5f) << "along the pad at step " << r.step; }
        manual += onPad && r.mg.find("Manual") != std::string::npos;
        if (off == land && r.x < lv::kParkPadEndX) off = i;
    }
    EXPECT_GE(manual, 60u) << "steps in a manual on the pad's top: a second or more";
    ASSERT_GT(off, land) << "never off the pad's far end";
    ASSERT_LT(off + 30, rows.size());
    EXPECT_LT(rows[off + 30].y, 0.1f) << "back on the ground past the pad";
    EXPECT_EQ(rows[off + 30].wheels, 4);
    for (const TraceRow& r : rows) EXPECT_NE(r.state, 300) << "no wipeout, step " << r.step;
    EXPECT_EQ(MessagesIn(rows, "cMsgTrickComplete(OLLIE)"), 1);
    fs::remove_all(dir);
}

// park_stairs.txt: turned onto the stairs' lane, the board is pushed up the bank and along the
// platform, ollies before its edge onto the handrail and holds the 50-50 (401) on it for 1.5 m or
// more down the stairs, then leaves it onto the ground past the last riser on four wheels.
TEST(CorvaloStartGame, TheParkStairsRideGrindsTheHandrailDownTheStairs) {
    namespace lv = corvalo::tools::level;
    const fs::path dir = corvalo::test::DiscPath() / "park-stairs";
    const Ride ride = RunRide(dir, std::string(CORVALO_RIDES) + "/park_stairs.txt", 1300);
    ASSERT_EQ(ride.run.code, 0) << ride.run.err;
    const std::vector<TraceRow>& rows = ride.rows;
    ASSERT_EQ(rows.size(), 1300u - 420u);
    const auto& rail = lv::kParkHandrail;
    const size_t top = RowPastX(rows, 0, lv::kParkStairsTopX - 0.3f);
    ASSERT_LT(top, rows.size()) << "never onto the platform";
    EXPECT_GT(rows[top].y, lv::kParkStairsHeight + 0.03f) << "up the bank on the platform, step " << rows[top].step;
    size_t pop = top;
    while (pop < rows.size() && rows[pop].mg != "Ollie") ++pop;
    ASSERT_LT(pop, rows.size()) << "never ollied";
    for (size_t i = RowPastX(rows, 0, -13.0f); i <= pop; ++i)
        EXPECT_NEAR(rows[i].z, lv::kParkLaneStairsZ, 0.2f) << "on the handrail's line at step " << rows[i].step;
    EXPECT_GT(rows[pop].x, lv::kParkStairsEdgeX) << "on the platform";
    size_t first = pop;
    while (first < rows.size() && rows[first].state != 401) ++first;
    ASSERT_LT(first, rows.size()) << "never in the 50-50";
    size_t last = first;
    while (last + 1 < rows.size() && rows[last + 1].state == 401) ++last;
    const float dx = rows[last].x - rows[first].x, dy = rows[last].y - rows[first].y, dz = rows[last].z - rows[first].z;
    EXPECT_GE(std::sqrt(dx * dx + dy * dy + dz * dz), 1.5f) << "held along the handrail";
    const float drop = (rail[1][1] - rail[0][1]) / (rail[1][0] - rail[0][0]);
    for (size_t i = first; i <= last; ++i) {
        EXPECT_NEAR(rows[i].z, rail[0][2], 0.1f) << "on the handrail's line at step " << rows[i].step;
        const float railTop = rail[0][1] + drop * (rows[i].x - rail[0][0]);
        EXPECT_NEAR(rows[i].y, railTop + 0.08f, 0.05f) << "the deck over the handrail's top at step " << rows[i].step;
    }
    const size_t land = LandingAfter(rows, last);
    ASSERT_LT(land, rows.size()) << "never back on the ground";
    EXPECT_LT(rows[land].x, lv::kParkStairsBottomX) << "past the last riser";
    EXPECT_LT(rows[land].y, 0.15f) << "on the ground";
    EXPECT_TRUE(FourWheelsBy(rows, land)) << "on four wheels, step " << rows[land].step;
    for (const TraceRow& r : rows) EXPECT_NE(r.state, 300) << "no wipeout, step " << r.step;
    EXPECT_EQ(MessagesIn(rows, "cMsgTrickComplete(FS_50_50)") + MessagesIn(rows, "cMsgTrickComplete(BS_50_50)"), 1)
        << "one trick for the handrail";
    fs::remove_all(dir);
}

// quarter_pipe.txt: turned right from the spawn and pushed along between the park kicker's and
// the gap's lanes, touching neither, the board rolls up the quarter pipe on the west wall and
// back down out of it on its wheels, with no wipeout.
TEST(CorvaloStartGame, TheQuarterPipeRideRollsUpItsCurveAndBackOut) {
    namespace lv = corvalo::tools::level;
    const fs::path dir = corvalo::test::DiscPath() / "quarter-pipe";
    const Ride ride = RunRide(dir, std::string(CORVALO_RIDES) + "/quarter_pipe.txt", 1400);
    ASSERT_EQ(ride.run.code, 0) << ride.run.err;
    const std::vector<TraceRow>& rows = ride.rows;
    ASSERT_EQ(rows.size(), 1400u - 420u);
    size_t top = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const TraceRow& r = rows[i];
        ASSERT_GE(r.y, 0.0f) << "step " << r.step;
        ASSERT_NE(r.state, 300) << "no wipeout, step " << r.step;
        if (r.x < -13.0f && r.x > -19.0f) {
            EXPECT_TRUE(r.z < -10.1f && r.z > -12.7f) << "between the lanes at step " << r.step << ": " << r.z;
        }
        if (r.y > rows[top].y) top = i;
    }
    EXPECT_GT(rows[top].y, 0.4f) << "up the curve";
    EXPECT_LT(rows[top].x, lv::kParkQuarterPipeFootX - 1.0f);
    EXPECT_GT(rows[top].z, lv::kParkQuarterPipeMinZ);
    EXPECT_LT(rows[top].z, lv::kParkQuarterPipeMaxZ);
    // Back out past its foot within 3 s of the top (the body's mass sets how fast it rolls down).
    size_t out = top;
    while (out + 1 < rows.size() && out < top + 180 && rows[out].x <= lv::kParkQuarterPipeFootX + 0.5f) ++out;
    EXPECT_GT(rows[out].x, lv::kParkQuarterPipeFootX + 0.5f) << "back out of it within 3 s of its top";
    EXPECT_LT(rows[out].y, 0.15f);
    EXPECT_EQ(rows[out].wheels, 4);
    fs::remove_all(dir);
}

// grind_bail.txt: round onto the rail's line, an ollie 1.5 m before its start, the 50-50 to the
// rail's end, then across the level and a bail on the kicker's slope. The grind's five states come
// in order: the ollie's known air (201), the 50-50 (401) on the rail's line, the 5-0 (403) over
// its end, letting go (601) and back on the ground (100).
TEST(CorvaloStartGame, GrindBailRideGrindsTheRailAndBailsOffTheKicker) {
    const std::string path = std::string(CORVALO_RIDES) + "/grind_bail.txt";
    const fs::path a = corvalo::test::DiscPath() / "grind-a", b = corvalo::test::DiscPath() / "grind-b";
    const Ride first = RunRide(a, path, 2400);
    ASSERT_EQ(first.run.code, 0) << first.run.err;
    const std::vector<TraceRow>& rows = first.rows;
    // A step a frame, but for the bail's fall, which the wipeout's slow motion stretches over more
    // frames than steps.
    ASSERT_LT(rows.size(), 2400u - 420u) << "the bail in slow motion";
    ASSERT_GT(rows.size(), 2400u - 420u - 120u);

    size_t ollie = 0;
    while (ollie < rows.size() && rows[ollie].mg != "Ollie") ++ollie;
    ASSERT_LT(ollie, rows.size()) << "never ollied";
    EXPECT_EQ(rows[ollie].state, 103) << "the pop on the animated board";
    EXPECT_LT(rows[ollie].x, -4.0f) << "at least 1 m before the rail's start";
    EXPECT_NEAR(rows[ollie].z, -25.0f, 0.1f) << "on the rail's line";
    EXPECT_GT(rows[ollie].speed, 3.5f);
    size_t grind = ollie;
    while (grind < rows.size() && (rows[grind].state < 400 || rows[grind].state > 404)) ++grind;
    ASSERT_LT(grind, rows.size()) << "never grinds";
    EXPECT_EQ(rows[grind].state, 401) << "the 50-50 first, at step " << rows[grind].step;
    EXPECT_EQ(rows[grind - 1].state, 201) << "from known air";
    size_t held = grind;
    while (held < rows.size() && rows[held].state == 401) {
        EXPECT_NEAR(rows[held].z, -25.0f, 0.1f) << "on the rail's line at step " << rows[held].step;
        EXPECT_NEAR(rows[held].y, 0.35f + 0.07f, 0.05f) << "the deck over the rail's top at step " << rows[held].step;
        ++held;
    }
    EXPECT_GE(held - grind, 60u) << "held along the rail";
    ASSERT_LT(held, rows.size());
    EXPECT_GT(rows[held - 1].x, 2.0f) << "to near the rail's end";
    // The states after the 50-50, each run once: the 5-0, 601, the air and the ground.
    std::vector<int> after;
    for (size_t i = held; i < rows.size() && rows[i].state != 300; ++i)
        if (after.empty() || after.back() != rows[i].state) after.push_back(rows[i].state);
    ASSERT_GE(after.size(), 3u);
    EXPECT_EQ(after[0], 403) << "the 5-0 over the rail's end";
    EXPECT_EQ(after[1], 601) << "letting go of the rail";
    EXPECT_EQ(after.back(), 100) << "riding on";
    EXPECT_EQ(std::count(after.begin(), after.end(), 100), 1) << "on the ground once, until the bail";
    int grinding = 0, grindTricks = 0, completed = 0, ollies = 0;
    for (const TraceRow& r : rows) {
        grinding += r.messages.find("cMsgGrinding") != std::string::npos;
        // The ride meets the rail along its line, a few centimetres to one side of it; that side
        // names the 50-50 frontside or backside.
        grindTricks += r.messages.find("cMsgTrickComplete(FS_50_50)") != std::string::npos ||
                       r.messages.find("cMsgTrickComplete(BS_50_50)") != std::string::npos;
        completed += r.messages.find("cMsgGrindCompleted") != std::string::npos;
        ollies += r.messages.find("cMsgTrickComplete(OLLIE)") != std::string::npos;
    }
    EXPECT_GE(grinding, 60);
    EXPECT_EQ(grindTricks, 1) << "one trick for the rail";
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(ollies, 1);

    const size_t wipe = FirstWith(rows, held, "cMsgWipeout");
    ASSERT_LT(wipe, rows.size()) << "no wipeout";
    EXPECT_EQ(rows[wipe].state, 300);
    EXPECT_GT(rows[wipe].z, 5.0f) << "on the kicker";
    EXPECT_LT(std::fabs(rows[wipe].x), 1.0f) << "on the kicker";
    const size_t back = ExpectTheRespawnNearTheBail(rows, wipe);
    ExpectTheListenerBehindTheSpawn(first);
    // The respawn's crumb faces the ride's way to the kicker, +z; the camera is cut to behind it
    // and stays there (the last 60 sound frames, all after the respawn, the skater standing).
    ASSERT_LT(back, rows.size());
    ASSERT_GT(rows.size() - back, 90u) << "two seconds after the respawn";
    ASSERT_GT(first.listeners.size(), 60u);
    for (size_t i = first.listeners.size() - 60; i < first.listeners.size(); ++i)
        EXPECT_TRUE(BehindFacingPlusZ(first.listeners[i], rows[back].x, rows[back].z))
            << "sound frame " << i << ": " << first.listeners[i][0] << " " << first.listeners[i][2];
    // And from the cut itself: the respawn's first sound frame already hears it from behind,
    // not from in front with the camera swinging round. The cut is the listener's one long jump
    // in the sound frames after the bail (two steps a sound frame).
    const size_t since = (rows.size() - back) / 2;
    ASSERT_GT(first.listeners.size(), since + 40);
    size_t cut = first.listeners.size() - since - 30;
    float jump = 0.0f;
    for (size_t i = cut; i + 1 < first.listeners.size() - since + 30; ++i) {
        const float d = std::hypot(first.listeners[i + 1][0] - first.listeners[i][0], first.listeners[i + 1][2] - first.listeners[i][2]);
        if (d > jump) jump = d, cut = i + 1;
    }
    EXPECT_GT(jump, 1.0f) << "the respawn cuts the camera";
    for (size_t i = cut; i < first.listeners.size(); ++i)
        EXPECT_TRUE(BehindFacingPlusZ(first.listeners[i], rows[back].x, rows[back].z))
            << "sound frame " << i << " of the cut at " << cut << ": " << first.listeners[i][0] << " " << first.listeners[i][2];

    ExpectTheSameSecondRun(b, path, 2400, first);
    fs::remove_all(a);
    fs::remove_all(b);
}

// Under the real clock the host's timing decides where the game's timer falls within the video
// frame and how late each thread runs; the ride's input still reaches the same steps, so the trace
// up to past the ollie's landing is the virtual clock's (16 s of real time). A host too busy to
// keep up with 60 steps a second takes two controller samples in one step: that run has fewer
// lines than frames, and is run again (a third time at most, then skipped as a host too busy to
// tell). A run with every step that differs is a fault.
TEST(CorvaloStartGame, PushOllieRideTracesTheSameUnderTheRealClock) {
    const fs::path v = corvalo::test::DiscPath() / "ollie-virtual", r = corvalo::test::DiscPath() / "ollie-real";
    const std::string options = RideOptions("push_ollie.txt", 960);
    const RunResult virtualRun = RunCorvalo(v, options + TraceOption(v));
    ASSERT_EQ(virtualRun.code, 0) << virtualRun.err;
    ASSERT_NE(virtualRun.trace.find("cMsgAirCompleted(landed)"), std::string::npos) << "the trace ends past the landing";
    const size_t steps = Lines(virtualRun.trace).size();
    ASSERT_EQ(steps, 960u - 420u);
    std::string fellBehind;
    for (int run = 0; run < 3; ++run) {
        const RunResult realRun = RunCorvalo(r, options + " --clock real" + TraceOption(r));
        ASSERT_EQ(realRun.code, 0) << realRun.err;
        EXPECT_NE(realRun.out.find("clock real"), std::string::npos);
        const size_t realSteps = Lines(realRun.trace).size();
        if (realSteps < steps) {
            fellBehind += " " + std::to_string(steps - realSteps);
            continue;
        }
        EXPECT_EQ(TraceDifference(virtualRun.trace, realRun.trace), "");
        return;
    }
    GTEST_SKIP() << "the host fell behind the real clock in every run (steps lost:" << fellBehind << ")";
}

// Z with D-pad up is the pad's bail request: pushing up the kicker and asking in the air over its
// top gives a wipeout, and the respawn puts the skater back at a breadcrumb of the push.
TEST(CorvaloStartGame, ABailAskedOnThePadOffTheKickerRespawnsAtABreadcrumb) {
    const fs::path dir = corvalo::test::DiscPath() / "bail";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path script = dir / "bail.txt";
    std::ofstream(script) << "0ms  0 connect nunchuk\n100f 0 press a\n+100ms 0 release a\n"
                             "600f 0 press b\n+3s 0 release b\n+700ms 0 press z up\n+300ms 0 release z up\n";
    const Ride ride = RunRide(dir, script.string(), 1200, true);
    ASSERT_EQ(ride.run.code, 0) << ride.run.err;
    const std::vector<TraceRow>& rows = ride.rows;
    const size_t wipe = FirstWith(rows, 0, "cMsgWipeout");
    ASSERT_LT(wipe, rows.size()) << "no wipeout";
    EXPECT_GE(rows[wipe].step, 600 - 419 + 180) << "not while pushing";
    EXPECT_GT(rows[wipe].z, 5.0f) << "on the kicker";
    EXPECT_EQ(rows[wipe].state, 300);
    ExpectTheRespawnNearTheBail(rows, wipe);
    fs::remove_all(dir);
}

}  // namespace

// A scene asked for on the command line, for the tutorial skater (who plays the scene's character
// itself) and for the created skater's preset (swapped for the scene's character and back): the
// scene loads, plays with its character on the player's model, unloads, and the player's skater is
// drawn again at the end. Each step's line in order; only the swap rebuilds the skater's model.
TEST(CorvaloStartGame, AnAskedSceneSwapsInItsCharacterAndGivesThePlayersSkaterBack) {
    struct Case {
        int character;
        std::vector<std::string> lines;
    };
    const std::string played = "Scene: playing ViewScene for 2.00 s with 1 of its 1 characters";
    const std::string posed = "Scene: ViewScene character 0 (Trickbook_Ollie_A01_0, the player's model) ends at";
    const std::string back = "Scene: ViewScene unloaded, the player's skater is back";
    const Case cases[] = {
        {10, {"Scene: loading ViewScene", played, posed, "Scene: ViewScene ended after", back}},
        {0,
         {"Scene: loading ViewScene", "Presentation: skater model recreated from tutorial_skater", played, posed,
          "Scene: ViewScene ended after", "CharacterAssetManager: preset5 ready", "Presentation: skater model recreated from big_cac_wii_5",
          back}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.character);
        const fs::path dir = corvalo::test::DiscPath() / ("start-scene-" + std::to_string(c.character));
        fs::remove_all(dir);
        fs::create_directories(dir / "frames");
        const RunResult run = RunCorvalo(dir,
                                         "--start-game --character " + std::to_string(c.character) + " --scene ViewScene --frames 1000 --log " +
                                             (dir / "log.txt").string() + " --dump-frames " + (dir / "frames").string(),
                                         true);
        ASSERT_EQ(run.code, 0) << run.err;
        const std::string log = corvalo::test::ReadHostFile(dir / "log.txt");
        size_t at = 0;
        for (const std::string& line : c.lines) {
            at = log.find(line, at);
            ASSERT_NE(at, std::string::npos) << "'" << line << "' missing or out of order in\n" << log;
        }
        EXPECT_EQ(log.find("no description of recipe"), std::string::npos) << log;
        if (c.character == 10) { EXPECT_EQ(log.find("skater model recreated"), std::string::npos) << "nothing swapped"; }
        const std::vector<DumpedFrame> frames = ReadFrames(dir / "frames");
        ASSERT_FALSE(frames.empty());
        EXPECT_TRUE(frames.back().boxes.count("skater")) << "the player's skater drawn after the scene, retrace " << frames.back().retrace;
    }
}

// The demo's intro seen through its camera take: a second after "play" the picture is the
// committed one; the take's freeze at 2 s holds it half a second, so "stop" comes 6.5 s after
// "play"; the largest change between two frames is the take's hard cut, half-way through its 6 s
// (3.5 s after "play" with the freeze).
void IntroThroughItsTake(const std::string& log, size_t play, size_t stop, const std::vector<DumpedFrame>& frames) {
    const auto retraceAfter = [&](size_t from) {
        const size_t at = log.find(" at retrace ", from);
        return at == std::string::npos ? 0u : uint32_t(std::atoi(log.c_str() + at + 12));
    };
    const uint32_t played = retraceAfter(play), stopped = retraceAfter(stop);
    ASSERT_GT(played, 0u);
    EXPECT_NEAR(double(stopped - played) / 60.0, 6.5, 0.1) << "6 s of take and the 15-frame freeze";
    // The frame drawn by then: a loaded host may show it a retrace or two late, or show an
    // earlier one at that retrace.
    const DumpedFrame* second = FrameDrawnAt(frames, played + 60);
    ASSERT_NE(second, nullptr);
    EXPECT_GE(second->drawn, played + 56);
    corvalo::test::ExpectGolden(CORVALO_PRES_GOLDEN_DIR, "nis_london_intro", second->image, 3);
    uint32_t cutAt = 0;
    double largest = 0.0;
    for (size_t i = 1; i < frames.size(); ++i) {
        const DumpedFrame& a = frames[i - 1];
        const DumpedFrame& b = frames[i];
        // Past the scene's fade in from black (its first quarter second), which over the light
        // sky and ground changes the picture more from frame to frame than the cut.
        if (a.retrace <= played + 20 || b.retrace >= stopped || a.image.rgba.size() != b.image.rgba.size()) continue;
        double change = 0.0;
        for (size_t p = 0; p < b.image.rgba.size(); ++p)
            for (int sh = 8; sh < 32; sh += 8) change += std::abs(int((a.image.rgba[p] >> sh) & 255) - int((b.image.rgba[p] >> sh) & 255));
        if (change > largest) largest = change, cutAt = b.retrace;
    }
    EXPECT_NEAR(double(cutAt - played) / 60.0, 3.5, 0.1) << "the hard cut, at retrace " << cutAt;
}

// A cutscene asked for on the command line goes the whole road: the NIS manager asks for it at
// the first step and pauses the simulation, the scene manager loads, plays, stops and unloads it
// around the fades, and the completion comes back at the same step (no step ran in between). The
// flythrough plays its 6 s; a name the directory lacks plays the fallback "TestFlythrough1"; the
// decline scene's character (the tutorial skater, red-shirted) is drawn as the skater inside the
// box projected from its own root while the scene plays; the intro plays through its camera take.
TEST(CorvaloStartGame, ACutsceneAskedOnTheCommandLinePlaysAndTheGameWaitsForIt) {
    struct Case {
        const char* asked;
        const char* plays;
        const char* played;  // the stop line's time
        bool frames;
        const char* keyFrames;  // of its subtitles on the disc
    };
    const Case cases[] = {
        {"london_intro_nis", "london_intro_nis", "stop (6.0", true, "3"},
        {"nosuch", "TestFlythrough1", "stop (4.0", false, "0"},
        {"demo_race_decline_nis", "demo_race_decline_nis", "stop (5.0", true, "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        const fs::path dir = corvalo::test::DiscPath() / (std::string("start-cutscene-") + c.asked);
        fs::remove_all(dir);
        fs::create_directories(dir / "frames");
        std::string options = std::string("--start-game --cutscene ") + c.asked + " --frames 1300 --log " + (dir / "log.txt").string();
        if (c.frames) options += " --dump-frames " + (dir / "frames").string();
        const RunResult run = RunCorvalo(dir, options, true);
        ASSERT_EQ(run.code, 0) << run.err;
        const std::string log = corvalo::test::ReadHostFile(dir / "log.txt");
        const std::string name = c.plays;
        const std::vector<std::string> lines = {std::string("NISManager: the cutscene ") + c.asked + " asked for on the command line at step ",
                                                "Scene: " + name + " load", "Scene: " + name + " play",
                                                "Scene: " + name + " " + c.played, "Scene: " + name + " done",
                                                "NISManager: cutscene complete at step "};
        size_t at = 0;
        std::vector<size_t> where;
        for (const std::string& line : lines) {
            at = log.find(line, at);
            ASSERT_NE(at, std::string::npos) << "'" << line << "' missing or out of order in\n" << log;
            where.push_back(at + line.size());
        }
        const auto stepAt = [&](size_t i) { return std::atoi(log.c_str() + where[i]); };
        EXPECT_EQ(stepAt(0), stepAt(5)) << "no simulation step from the request to the completion";
        // The scene's subtitles start as it is made and end as it stops; the English profile has
        // them off, so no line is posted.
        const std::vector<std::string> subtitles = {"Scene: " + name + " load",
                                                    "Scene: " + name + " subtitles start, " + c.keyFrames + " key frames, not shown",
                                                    "Scene: " + name + " play", "Scene: " + name + " subtitles end at ",
                                                    "Scene: " + name + " stop ("};
        at = 0;
        for (const std::string& line : subtitles) {
            at = log.find(line, at);
            ASSERT_NE(at, std::string::npos) << "'" << line << "' missing or out of order in\n" << log;
        }
        EXPECT_EQ(log.find("Scene: " + name + " subtitle 0x"), std::string::npos);
        if (!c.frames) continue;
        if (name == "london_intro_nis") {
            IntroThroughItsTake(log, where[2], where[3], ReadFrames(dir / "frames"));
            continue;
        }
        const auto shirt = [](const Rgb& p) { return p.r > 120 && p.g < 60 && p.b < 60; };
        uint32_t shown = 0;
        for (const DumpedFrame& f : ReadFrames(dir / "frames")) {
            if (!f.boxes.count("skater")) continue;
            const auto box = f.boxes.at("skater");
            uint32_t inside = 0, outside = 0, blue = 0;
            for (uint32_t y = 0; y < f.image.height; ++y)
                for (uint32_t x = 0; x < f.image.width; ++x) {
                    const bool boxed = float(x) >= box[0] && float(x) <= box[2] && float(y) >= box[1] && float(y) <= box[3];
                    blue += boxed && Shirt(At(f.image, x, y));
                    if (!shirt(At(f.image, x, y))) continue;
                    // Red level pieces further off (a block 80 px to the right after the scene,
                    // seen from the higher ground shot) are not the character.
                    const bool near = float(x) >= box[0] - 40 && float(x) <= box[2] + 40 && float(y) >= box[1] - 40 &&
                                      float(y) <= box[3] + 40;
                    if (!near) continue;
                    const bool in = float(x) >= box[0] - 2 && float(x) <= box[2] + 2 && float(y) >= box[1] - 2 && float(y) <= box[3] + 2;
                    ++(in ? inside : outside);
                }
            // The player's own skater (blue-shirted) after the scene, whose box the red level
            // pieces may cross.
            if (inside < 200 || blue >= 200) continue;
            ++shown;
            EXPECT_EQ(outside, 0u) << "the character inside its projected box at retrace " << f.retrace;
        }
        EXPECT_GT(shown, 60u) << "the scene character drawn through the scene's 3 s";
    }
}


namespace {

// The inverse of the frame dump's gamma table: the frame-buffer byte a dumped byte came from.
int UndoGamma(const uint8_t table[256], int shown) {
    int best = 0;
    for (int k = 1; k < 256; ++k)
        if (std::abs(int(table[k]) - shown) < std::abs(int(table[best]) - shown)) best = k;
    return best;
}

}  // namespace

// Low battery on the demo level (rides/battery.txt): the level's post effects darken the corners
// by the disc's vignette mask, and the warning icon blinks at the level-10 tuning's place, 64 units
// square, its alpha running up and down by the tuned rate of 2 a second (1/15 a presented frame).
// Frames are told apart by the retrace they were drawn at, so a loaded host changes nothing.
TEST(CorvaloStartGame, TheLowBatteryRideShowsTheVignetteAndTheBlinkingBatteryIcon) {
    const fs::path dir = corvalo::test::DiscPath() / "battery-frames";
    fs::remove_all(dir);
    fs::create_directories(dir / "frames");
    const RunResult run = RunCorvalo(dir, RideOptions("battery.txt", 900) + " --log " + (dir / "log.txt").string() +
                                              " --dump-frames " + (dir / "frames").string(), true);
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string log = corvalo::test::ReadHostFile(dir / "log.txt");
    EXPECT_NE(log.find("Presentation: first post-effect packet"), std::string::npos) << log;
    EXPECT_NE(log.find("Presentation: low-battery warning at (548 40)"), std::string::npos) << log;
    const std::vector<DumpedFrame> frames = ReadFrames(dir / "frames");
    // The profile's brightness of 0.5 sets the video gamma the dump applies.
    uint32_t gammaIndex = 0;
    ASSERT_TRUE(Vyk::FEModule::GammaForBrightness(0.5f, &gammaIndex));
    uint8_t gamma[256];
    platform::vi::FrameGammaTable(gammaIndex, gamma);

    // The vignette: the ground under the bottom-right corner is white (255) without it, so the
    // corner shows the mask's full darkness there; the bottom row brightens towards the middle.
    // The corner is the brightest of its last 4 x 4 pixels, so a joint of the concrete passing
    // under the very corner does not count as the mask.
    const DumpedFrame* last = FrameDrawnAt(frames, 900);
    ASSERT_NE(last, nullptr);
    int corner = 0;
    for (uint32_t y = 476; y < 480; ++y)
        for (uint32_t x = 636; x < 640; ++x) corner = std::max(corner, int(At(last->image, x, y).r));
    const int middle = At(last->image, 320, 479).r;
    const double expected = gamma[int(std::lround(255.0 * (1.0 - corvalo::tools::render::kVignetteCornerDarkness)))];
    EXPECT_NEAR(corner / expected, 1.0, 0.05) << "corner " << corner << ", the mask's " << expected;
    EXPECT_GT(middle, corner + 20) << "the bottom row lighter towards its middle";

    // The icon: over the sky, its red body shows the blink's alpha, the red it adds to the sky's
    // over what full red would add, on average over the body's inside (the sky's there in the
    // game's first frame, before the warning shows; the camera stands still under it). The sky
    // varies over the icon, so the frame's colour steps do not all fall alike and the average
    // keeps the alpha finer than one pixel's red does.
    constexpr int kX = 548, kY = 40, kSize = 64;
    const DumpedFrame* unwarned = nullptr;
    for (const DumpedFrame& f : frames)
        if (f.drawn && f.boxes.count("skater")) {
            unwarned = &f;
            break;
        }
    ASSERT_NE(unwarned, nullptr) << "no game frame";
    std::vector<std::array<int, 3>> inside;  // x, y, the sky's red there
    for (uint32_t y = kY + 8; y < kY + kSize - 8; y += 2)
        for (uint32_t x = kX + 8; x < kX + kSize - 8; x += 2) {
            const Rgb c = At(unwarned->image, x, y);
            ASSERT_LT(c.r, c.g) << "the sky behind the icon, not the icon, at " << x << " " << y;
            inside.push_back({int(x), int(y), UndoGamma(gamma, c.r)});
        }
    const auto alphaOf = [&](const DumpedFrame& f) {
        double sum = 0;
        for (const auto& [x, y, red] : inside)
            sum += double(UndoGamma(gamma, At(f.image, uint32_t(x), uint32_t(y)).r) - red) / double(std::max(1, 255 - red));
        return sum / double(inside.size());
    };
    std::vector<std::pair<uint32_t, double>> alphas;  // drawn retrace, alpha
    const DumpedFrame* brightest = nullptr;
    double most = -1.0;
    for (const DumpedFrame& f : frames) {
        if (!f.drawn || (!alphas.empty() && f.drawn == alphas.back().first)) continue;
        const double a = alphaOf(f);
        if (alphas.empty() && a < 0.02) continue;  // not shown yet
        alphas.push_back({f.drawn, a});
        if (a > most) most = a, brightest = &f;
    }
    ASSERT_GT(alphas.size(), 40u) << "the warning shows for more than a second";
    ASSERT_NE(brightest, nullptr);
    ASSERT_GT(most, 0.8);
    uint32_t left = 640, top = 480, right = 0, bottom = 0;
    for (uint32_t y = kY - 16; y < kY + kSize + 16; ++y)
        for (uint32_t x = kX - 16; x < std::min<uint32_t>(kX + kSize + 16, 640); ++x)
            // The icon's red body and white rim, not the sky (bluer than it is red).
            if (const Rgb c = At(brightest->image, x, y); c.r > c.b + 10 || (c.r > 235 && c.g > 235 && c.b > 235))
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    // The copy to the video frame filters lines vertically: the edge rows bleed by one.
    EXPECT_EQ(left, uint32_t(kX));
    EXPECT_NEAR(top, kY, 1);
    EXPECT_EQ(right, uint32_t(kX + kSize - 1));
    EXPECT_NEAR(bottom, kY + kSize - 1, 1);
    constexpr double kStep = 2.0 / 30.0;  // a presented frame is two retraces
    uint32_t rising = 0, falling = 0;
    for (size_t i = 1; i < alphas.size(); ++i) {
        const uint32_t frames2 = alphas[i].first - alphas[i - 1].first;
        const double step = (alphas[i].second - alphas[i - 1].second) / (frames2 / 2.0);
        // Away from the turns at 0 and 1 each presented frame moves the alpha one step.
        const double lo = std::min(alphas[i].second, alphas[i - 1].second), hi = std::max(alphas[i].second, alphas[i - 1].second);
        if (lo < 0.08 || hi > 0.92 || frames2 != 2) continue;
        EXPECT_NEAR(std::fabs(step), kStep, 0.015) << "retrace " << alphas[i].first;
        (step > 0 ? rising : falling) += 1;
    }
    EXPECT_GT(rising, 10u);
    EXPECT_GT(falling, 10u);

    // The HUD's low-battery label under the icon: its screen is shown (state 0), and its cream
    // text is in the last frame, not in the game's first one (before the warning).
    EXPECT_NE(log.find("HUD: LowBatteryHUD screen state 0"), std::string::npos) << log;
    auto cream = [](const DumpedFrame& f) {
        int n = 0;
        for (uint32_t y = 130; y < 170; ++y)
            for (uint32_t x = 440; x < 610; ++x) {
                const auto c = At(f.image, x, y);
                // Cream, warmer than the sky behind the thin letters blends them to.
                n += c.r > 200 && c.g > 185 && c.r - c.b >= 8 && c.r - c.g < 30 && c.b < 232;
            }
        return n;
    };
    const DumpedFrame* before = nullptr;
    for (const DumpedFrame& f : frames)
        if (!before && f.drawn) before = &f;
    ASSERT_NE(before, nullptr);
    EXPECT_GT(cream(*last), 40) << "the label's text";
    EXPECT_LT(cream(*before), 10) << "no label before the warning";
}
