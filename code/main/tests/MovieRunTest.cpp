// The executable plays the demo disc's game-intro movie through the game movie player, asked for
// on the command line before the front end goes on, and as the demo level's intro when a game
// starts (the level's intro challenge names it; the HUD's readiness, which the front end reports
// once its groups have loaded, starts it): every dumped movie frame is the written source
// picture, centred in the 640 x 480 frame, frames in order from the first to the last, its
// subtitles sit on their baseline, its 440 Hz tone starts in the run's sound with its first frame
// and lasts its two seconds, the log names the variant, and the level plays after it.

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <numbers>
#include <ostream>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "code/main/tests/RunSupport.h"
#include "tests/support/TestPlatform.h"
#include "tools/movie/MovieWriter.h"
#include "tools/movie/Vp6Encoder.h"
#include "tools/tpl/TplWriter.h"

namespace {

namespace fs = std::filesystem;
namespace tm = corvalo::tools::movie;

constexpr uint32_t kMovieWidth = 320, kMovieHeight = 240, kMovieFrames = 60;
constexpr uint32_t kLeft = 160, kTop = 120;
// The two-line subtitle reaches a few rows into the picture; the comparison stops above it.
constexpr uint32_t kComparedRows = kMovieHeight - 24;
constexpr double kBaseline = 0.86 * 480;  // subtitle entries not at y position 1, NTSC, 4:3

uint8_t Channel(uint32_t rgba, int c) { return uint8_t(rgba >> (24 - 8 * c)); }

// Peak signal to noise of the frame's movie rectangle against the source picture, over RGB.
double RectPsnr(const corvalo::tools::tpl::Image& frame, const corvalo::tools::tpl::Image& source) {
    double sum = 0;
    for (uint32_t y = 0; y < kComparedRows; ++y)
        for (uint32_t x = 0; x < kMovieWidth; ++x)
            for (int c = 0; c < 3; ++c) {
                const double d = double(Channel(frame.rgba[(kTop + y) * frame.width + kLeft + x], c)) -
                                 Channel(source.rgba[y * kMovieWidth + x], c);
                sum += d * d;
            }
    const double mse = sum / (double(kMovieWidth) * kComparedRows * 3);
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// What the renderer's conversion makes of source frame n: the written picture's YUV through the
// full-range formula of the texture combiner.
corvalo::tools::tpl::Image Expected(uint32_t n) {
    const tm::YuvPicture yuv = tm::RgbToYuv(tm::MoviePicture("bars", kMovieWidth, kMovieHeight, n));
    corvalo::tools::tpl::Image out;
    out.width = kMovieWidth;
    out.height = kMovieHeight;
    out.rgba.resize(size_t(kMovieWidth) * kMovieHeight);
    auto clamp = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 255.0))); };
    for (uint32_t y = 0; y < kMovieHeight; ++y)
        for (uint32_t x = 0; x < kMovieWidth; ++x) {
            const double Y = yuv.y[y * kMovieWidth + x];
            const double U = yuv.u[(y / 2) * yuv.ChromaWidth() + x / 2] - 128.0;
            const double V = yuv.v[(y / 2) * yuv.ChromaWidth() + x / 2] - 128.0;
            out.rgba[y * kMovieWidth + x] = clamp(Y + 1.402 * V) << 24 | clamp(Y - 0.344 * U - 0.714 * V) << 16 |
                                            clamp(Y + 1.772 * U) << 8 | 0xFF;
        }
    return out;
}

bool BlackOutside(const corvalo::tools::tpl::Image& frame) {
    const uint32_t probes[][2] = {{kLeft - 8, kTop + 100}, {kLeft + kMovieWidth + 8, kTop + 100}, {kLeft + 100, kTop - 8},
                                  {kLeft - 8, kTop + kMovieHeight + 8}};
    for (const auto& p : probes) {
        const uint32_t v = frame.rgba[p[1] * frame.width + p[0]];
        if (Channel(v, 0) > 8 || Channel(v, 1) > 8 || Channel(v, 2) > 8) return false;
    }
    return true;
}

// The rows below the picture holding subtitle text (white, as the renderer draws it).
std::vector<uint32_t> TextRows(const corvalo::tools::tpl::Image& frame) {
    std::vector<uint32_t> rows;
    for (uint32_t y = kTop + kMovieHeight + 2; y < frame.height; ++y)
        for (uint32_t x = 0; x < frame.width; ++x) {
            const uint32_t v = frame.rgba[y * frame.width + x];
            if (Channel(v, 0) > 200 && Channel(v, 1) > 200 && Channel(v, 2) > 200) {
                rows.push_back(y);
                break;
            }
        }
    return rows;
}

// The left channel of a 16-bit stereo WAV the executable dumped.
std::vector<double> LeftChannel(const fs::path& wav) {
    std::ifstream in(wav, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<double> out;
    for (size_t i = 44; i + 4 <= bytes.size(); i += 4) out.push_back(int16_t(uint16_t(bytes[i] | bytes[i + 1] << 8)));
    return out;
}

// The amplitude of `hz` over [from, from + n).
double ToneLevel(const std::vector<double>& x, size_t from, size_t n, double hz) {
    double re = 0, im = 0;
    for (size_t i = from; i < from + n && i < x.size(); ++i) {
        const double phase = 2 * std::numbers::pi * hz * double(i) / 32000.0;
        re += x[i] * std::cos(phase);
        im += x[i] * std::sin(phase);
    }
    return 2 * std::hypot(re, im) / double(n);
}

// The retrace number a log line ends with ("..., retrace N"); -1 when the line is missing.
int LoggedRetrace(const std::string& log, const std::string& key) {
    const size_t at = log.find(key);
    if (at == std::string::npos) return -1;
    const size_t r = log.find("retrace ", at);
    const size_t eol = log.find('\n', at);
    if (r == std::string::npos || r > eol) return -1;
    return std::atoi(log.c_str() + r + 8);
}

struct MovieRunCase {
    const char* name;
    const char* options;  // besides the disc, flash, frames, dumps and log; RIDES/ the ride scripts' folder
    int frames;
    bool toldToPresentation;  // the in-game front end tells the presentation the movie ended
    bool levelAfter;          // the level is drawn after the movie and steps once it plays
};

void PrintTo(const MovieRunCase& c, std::ostream* os) { *os << c.name; }

class MovieRun : public testing::TestWithParam<MovieRunCase> {};

TEST_P(MovieRun, TheGameIntroMoviePlaysCentredFrameByFrameThenTheGameGoesOn) {
    const MovieRunCase& c = GetParam();
    const fs::path dir = corvalo::test::DiscPath() / (std::string("movie-run-") + c.name);
    fs::remove_all(dir);
    fs::create_directories(dir / "frames");
    std::string options = c.options;
    if (const size_t rides = options.find("RIDES/"); rides != std::string::npos)
        options.replace(rides, 5, std::string(CORVALO_RIDES));
    const std::string command = corvalo::test::CorvaloCommand(dir / "nand") + " " + options + " --aspect 4:3 --frames " +
                                std::to_string(c.frames) + " --dump-frames " + (dir / "frames").string() +
                                " --dump-audio " + (dir / "run.wav").string() + " --log " + (dir / "log.txt").string() +
                                " --trace-skater " + (dir / "trace.txt").string() + " >" + (dir / "out.txt").string() + " 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << corvalo::test::ReadHostFile(dir / "out.txt");
    const std::string log = corvalo::test::ReadHostFile(dir / "log.txt");
    EXPECT_NE(log.find("GameMoviePlayer: playing data\\movieplayer\\data\\Vyk_GameIntro_NTSC_4x3.vp6 with subtitles"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("GameMoviePlayer: movie ended at frame 59"), std::string::npos) << "played to its last frame";
    EXPECT_EQ(log.find("told to the presentation") != std::string::npos, c.toldToPresentation) << log;

    // Each dumped movie frame is one source picture; they come in order, from 0 to the last.
    std::vector<corvalo::tools::tpl::Image> expected;
    for (uint32_t n = 0; n < kMovieFrames; ++n) expected.push_back(Expected(n));
    int32_t last = -1;
    uint32_t movieFrames = 0, firstShown = kMovieFrames;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir / "frames")) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        corvalo::tools::tpl::Image frame;
        std::string error;
        ASSERT_TRUE(corvalo::tools::tpl::ReadPng(f.string(), frame, error)) << error;
        ASSERT_EQ(frame.width, 640u);
        if (!BlackOutside(frame)) continue;
        const uint32_t centre = frame.rgba[(kTop + 120) * frame.width + kLeft + 160];
        if (Channel(centre, 0) + Channel(centre, 1) + Channel(centre, 2) < 30) continue;  // not a movie frame
        // The next source frames after the last one matched (a frame may show twice or be skipped).
        bool matched = false;
        for (uint32_t n = uint32_t(std::max(last, 0)); n < kMovieFrames && n <= uint32_t(last + 6) && !matched; ++n) {
            if (RectPsnr(frame, expected[n]) >= 30.0) {
                matched = true;
                last = int32_t(n);
                firstShown = std::min(firstShown, n);
            }
        }
        double best = 0;
        for (uint32_t n = 0; n < kMovieFrames && !matched; ++n)
            best = std::max(best, RectPsnr(frame, expected[n]));
        EXPECT_TRUE(matched) << f << " after source frame " << last << ", best " << best;
        ++movieFrames;
        // "Corvalo" on frames 0 to 29 sits on the baseline; frames 30 to 59 hold two lines
        // centred on it.
        const std::vector<uint32_t> rows = TextRows(frame);
        ASSERT_FALSE(rows.empty()) << f << ": no subtitle";
        if (last < 29) {
            EXPECT_NEAR(double(rows.back()), kBaseline, 16.0) << f;
            EXPECT_GT(double(rows.front()), kBaseline - 40.0) << f << ": one line";
        } else if (last > 30) {
            EXPECT_LT(double(rows.front()), kBaseline - 20.0) << f << ": the first of two lines";
            EXPECT_GT(double(rows.back()), kBaseline + 20.0) << f << ": the second";
        }
    }
    EXPECT_EQ(firstShown, 0u);
    EXPECT_EQ(last, int32_t(kMovieFrames - 1));
    EXPECT_GE(movieFrames, kMovieFrames) << "a 2 s movie at 30 fps is on screen for at least 60 presented frames";

    // The sound: the movie's tone starts where the log says its first frame was shown (an output
    // sample count) and plays its two seconds.
    const std::string key = "GameMoviePlayer: first frame shown at output sample ";
    const size_t at = log.find(key);
    ASSERT_NE(at, std::string::npos) << log;
    const size_t first = std::stoul(log.substr(at + key.size()));
    const std::vector<double> left = LeftChannel(dir / "run.wav");
    const size_t window = 320;  // 10 ms
    ASSERT_GT(left.size(), first + 3 * 32000) << "the run's sound goes on past the movie";
    const double steady = ToneLevel(left, first + 32000, 3200, 440.0);
    EXPECT_GT(steady, 2000.0) << "the tone is heard";
    // On a loaded host the stream may bring the audio late and the tone pause (the pictures
    // go on by the clock); what is heard adds up to the two seconds all the same.
    // A song that starts after the movie (the front end's has a 440 Hz part too): what comes from
    // its start on is not the movie's.
    size_t limit = first + 3 * 32000;
    const std::string song = "MusicSystem: song ", sample = " at output sample ";
    for (size_t s = log.find(song); s != std::string::npos; s = log.find(song, s + 1))
        if (const size_t o = log.find(sample, s); o != std::string::npos && o < log.find('\n', s))
            if (const size_t at = size_t(std::stoull(log.substr(o + sample.size()))); at > first) {
                limit = std::min(limit, at);
                break;
            }
    // A song stopped before the movie (the front end's, when a game starts) is silent a tenth of a
    // second after its stop event at the latest: the look for an early tone starts after it.
    size_t start = first > 6400 ? first - 6400 : 0;
    for (const char* stop : {"Music: event 0x146409c", "Music: event 0x1a6208f"})
        for (size_t s = log.find(stop); s != std::string::npos; s = log.find(stop, s + 1))
            if (const size_t o = log.find(sample, s); o != std::string::npos && o < log.find('\n', s))
                if (const size_t at = size_t(std::stoull(log.substr(o + sample.size()))); at < first)
                    start = std::max(start, std::min(first, at + 3200));
    size_t onset = 0, end = 0, heard = 0;
    const size_t step = window / 4;
    for (size_t from = start; from + window < limit; from += step) {
        const bool on = ToneLevel(left, from, window, 440.0) > steady / 2;
        if (on && !onset) onset = from + window / 2;
        if (on) end = from + window / 2, heard += step;
    }
    EXPECT_NEAR(double(onset), double(first), 0.03 * 32000) << "the tone starts with the first frame";
    EXPECT_NEAR(double(heard), 2.0 * 32000, 0.05 * 32000) << "and is heard for the movie's two seconds";
    EXPECT_LT(double(end - onset), 2.5 * 32000) << "and ends with it";

    // Then the game: the front end's trace is empty; a started game draws its level once the
    // movie has ended and steps it from its first step on.
    const std::string trace = corvalo::test::ReadHostFile(dir / "trace.txt");
    if (!c.levelAfter) {
        EXPECT_TRUE(trace.empty()) << "no game runs";
        return;
    }
    EXPECT_EQ(trace.rfind("step 1 player 0 ", 0), 0u) << "the level steps after the movie";
    EXPECT_GT(LoggedRetrace(log, "GameMoviePlayer: movie ended at frame 59"),
              LoggedRetrace(log, "GameMoviePlayer: first frame shown"));
    corvalo::tools::tpl::Image level;
    std::string error;
    ASSERT_FALSE(files.empty());
    ASSERT_TRUE(corvalo::tools::tpl::ReadPng(files.back().string(), level, error)) << error;
    EXPECT_FALSE(BlackOutside(level)) << "the level, not a black border, fills the frame after the movie";
}

// Skip (A) held from about a second into a movie ends it early: the demo level's intro under
// --start-game (its first frame near retrace 210, once the HUD's screens have loaded) and the
// front end's movie (near retrace 148); tapped and let go within the first 30 frames it does
// nothing; a protected movie (the opening's name) plays to its end however long skip is held.
// Under --start-game the level plays from frame 420 either way, as without an intro. When the
// first frame shows depends on how long the level's loads take, so each case is measured from the
// logged first frame: a held skip ends the movie within a few retraces of the press, at the movie
// frame the press fell on (30 a second).
TEST(MovieRun, HoldingSkipFromOneSecondEndsAMovieEarlyUnlessItIsProtected) {
    constexpr int kSkipIgnoredFor = 30;  // presented frames from a movie's start
    struct SkipCase {
        const char* name;
        const char* options;
        int pressAt;  // the script's frame, a retrace
        int holdMs;
        enum { kEndsEarly, kTapped, kProtected } what;  // the last two play to the last frame, 59
    };
    const SkipCase cases[] = {
        {"level intro, held from 1 s", "--start-game", 261, 1000, SkipCase::kEndsEarly},
        {"level intro, tapped before the 30th frame", "--start-game", 203, 150, SkipCase::kTapped},
        {"front end, held from 1 s", "--movie Vyk_GameIntro", 205, 1000, SkipCase::kEndsEarly},
        {"protected, held from 1 s", "--movie Vyk_Intro", 205, 1000, SkipCase::kProtected},
    };
    for (const SkipCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = corvalo::test::DiscPath() / "movie-skip";
        fs::remove_all(dir);
        fs::create_directories(dir);
        {
            std::ofstream script(dir / "skip.txt");
            script << corvalo::test::ReadHostFile(std::string(CORVALO_RIDES) + "/start.txt") << c.pressAt << "f 0 press a\n+"
                   << c.holdMs << "ms 0 release a\n";
        }
        const std::string command = corvalo::test::CorvaloCommand(dir / "nand") + " " + c.options + " --input " + (dir / "skip.txt").string() +
                                    " --frames 480 --log " + (dir / "log.txt").string() + " --trace-skater " +
                                    (dir / "trace.txt").string() + " >" + (dir / "out.txt").string() + " 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << corvalo::test::ReadHostFile(dir / "out.txt");
        const std::string log = corvalo::test::ReadHostFile(dir / "log.txt");
        const std::string key = "GameMoviePlayer: movie ended at frame ";
        const size_t at = log.find(key);
        ASSERT_NE(at, std::string::npos) << log;
        const int ended = std::atoi(log.c_str() + at + key.size());
        const int first = LoggedRetrace(log, "GameMoviePlayer: first frame shown"), endedAt = LoggedRetrace(log, key);
        ASSERT_GT(first, 0) << log;
        const int holdRetraces = c.holdMs * 60 / 1000;
        if (c.what == SkipCase::kEndsEarly) {
            // The case is what it says: the press comes after the 30 frames that ignore skip.
            ASSERT_GE(c.pressAt - first, kSkipIgnoredFor) << log;
            EXPECT_GE(endedAt, c.pressAt) << log;
            EXPECT_LE(endedAt, c.pressAt + 8) << "ended at the press, not at the release" << log;
            const int pressedFrame = (c.pressAt - first) / 2;
            EXPECT_GE(ended, pressedFrame - 3) << log;
            EXPECT_LE(ended, pressedFrame + 5) << log;
        } else {
            if (c.what == SkipCase::kTapped) {
                ASSERT_LT(c.pressAt + holdRetraces, first + kSkipIgnoredFor) << "let go within the first 30 frames" << log;
            }
            EXPECT_EQ(ended, 59) << log;
        }
        if (std::string(c.options) != "--start-game") continue;
        const std::string trace = corvalo::test::ReadHostFile(dir / "trace.txt");
        EXPECT_EQ(size_t(std::count(trace.begin(), trace.end(), '\n')), 480u - 420u) << "the level plays from frame 420";
    }
}

// A disc copy without the intro's files: the player's open fails, the log names the file, and the
// level still starts as it does after a movie.
TEST(CorvaloMovie, ADiscCopyWithoutTheIntroLogsItsFailedOpenAndTheLevelGoesOn) {
    const fs::path dir = corvalo::test::DiscPath() / "movie-run-missing";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path disc = dir / "disc";
    fs::copy(CORVALO_DEMO_DISC, disc, fs::copy_options::recursive);
    size_t removed = 0;
    for (const auto& entry : fs::directory_iterator(disc / "data" / "movieplayer" / "data"))
        if (entry.path().filename().string().starts_with("Vyk_GameIntro_")) removed += fs::remove(entry.path());
    ASSERT_GT(removed, 0u);
    const std::string command = corvalo::test::CorvaloCommand(dir / "nand", disc.string()) +
                                " --start-game --aspect 4:3 --frames 480 --log " + (dir / "log.txt").string() +
                                " --trace-skater " + (dir / "trace.txt").string() + " >" + (dir / "out.txt").string() + " 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << corvalo::test::ReadHostFile(dir / "out.txt");
    const std::string log = corvalo::test::ReadHostFile(dir / "log.txt");
    EXPECT_NE(log.find("GameMoviePlayer: cannot open data\\movieplayer\\data\\Vyk_GameIntro_NTSC_4x3.vp6: not on the disc"),
              std::string::npos)
        << log;
    EXPECT_NE(corvalo::test::ReadHostFile(dir / "trace.txt").find("step 1 player 0 "), std::string::npos)
        << "the level steps after the missing movie";
}

// An AVI copied over the intro under its chunked name: its first bytes send it to the AVI
// parser, its pictures play to the last and its wave audio is heard from the first frame on.
TEST(CorvaloMovie, AnAviCopiedOverTheIntroPlaysItsFramesAndTone) {
    const fs::path dir = corvalo::test::DiscPath() / "movie-run-avi";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path disc = dir / "disc";
    fs::copy(CORVALO_DEMO_DISC, disc, fs::copy_options::recursive);
    tm::AviLayout avi;
    avi.width = kMovieWidth, avi.height = kMovieHeight;
    std::vector<tm::YuvPicture> pictures;
    for (uint32_t n = 0; n < kMovieFrames; ++n)
        pictures.push_back(tm::RgbToYuv(tm::MoviePicture("square", kMovieWidth, kMovieHeight, n)));
    avi.frames = tm::EncodeVp6Movie(pictures, tm::kDefaultQuantiser, 30).frames;
    avi.audioChannels = 1;
    avi.audioRate = 32000;
    for (uint32_t i = 0; i < 2 * 32000; ++i)
        avi.pcm.push_back(int16_t(std::lround(16000 * std::sin(2 * std::numbers::pi * 440.0 * i / 32000.0))));
    const std::vector<uint8_t> bytes = tm::WriteAvi(avi);
    size_t replaced = 0;
    for (const auto& entry : fs::directory_iterator(disc / "data" / "movieplayer" / "data"))
        if (entry.path().filename().string().starts_with("Vyk_GameIntro_")) {
            std::ofstream(entry.path(), std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            ++replaced;
        }
    ASSERT_GT(replaced, 0u);
    const std::string command = corvalo::test::CorvaloCommand(dir / "nand", disc.string()) +
                                " --start-game --aspect 4:3 --frames 480 --dump-audio " + (dir / "run.wav").string() +
                                " --log " + (dir / "log.txt").string() + " >" + (dir / "out.txt").string() + " 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << corvalo::test::ReadHostFile(dir / "out.txt");
    const std::string log = corvalo::test::ReadHostFile(dir / "log.txt");
    EXPECT_NE(log.find("GameMoviePlayer: movie ended at frame 59"), std::string::npos) << log;
    const std::string key = "GameMoviePlayer: first frame shown at output sample ";
    const size_t at = log.find(key);
    ASSERT_NE(at, std::string::npos) << log;
    const size_t first = size_t(std::atoll(log.c_str() + at + key.size()));
    const std::vector<double> left = LeftChannel(dir / "run.wav");
    ASSERT_GT(left.size(), first + 2 * 32000);
    // The tone through its two seconds, and not before the first frame.
    for (size_t from = first + 1600; from + 3200 < first + 2 * 32000 - 1600; from += 16000)
        EXPECT_GT(ToneLevel(left, from, 3200, 440.0), 1000.0) << "at output sample " << from;
    if (first > 3200) { EXPECT_LT(ToneLevel(left, first - 3200, 3200, 440.0), 100.0); }
}

const MovieRunCase kMovieRuns[] = {
    {"FrontEnd", "--movie Vyk_GameIntro --input RIDES/start.txt", 330, false, false},
    {"LevelIntro", "--start-game", 480, true, true},
};
INSTANTIATE_TEST_SUITE_P(Runs, MovieRun, testing::ValuesIn(kMovieRuns),
                         [](const testing::TestParamInfo<MovieRunCase>& info) { return std::string(info.param.name); });

}  // namespace
