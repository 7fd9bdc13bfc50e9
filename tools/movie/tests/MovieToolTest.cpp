#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TestPlatform.h"
#include "tools/cli/HostFiles.h"
#include "tools/cli/Subcommands.h"
#include "tools/cli/tests/ToolRun.h"
#include "tools/movie/MovieWriter.h"
#include "tools/movie/Vp6Encoder.h"
#include "tools/tpl/TplWriter.h"

namespace {

namespace fs = std::filesystem;
namespace mv = corvalo::tools::movie;

using Result = corvalo::test::ToolRun;

Result RunMovieTool(const std::vector<const char*>& args) {
    std::vector<std::string> words = {"movie"};
    words.insert(words.end(), args.begin(), args.end());
    return corvalo::test::Tool(words);
}

// PSNR of two RGB images over their three colour channels.
double RgbPsnr(const corvalo::tools::tpl::Image& a, const corvalo::tools::tpl::Image& b) {
    std::vector<uint8_t> x, y;
    for (size_t i = 0; i < a.rgba.size(); ++i)
        for (int c = 0; c < 3; ++c) {
            x.push_back(uint8_t(a.rgba[i] >> (24 - 8 * c)));
            y.push_back(uint8_t(b.rgba[i] >> (24 - 8 * c)));
        }
    return mv::Psnr(x.data(), y.data(), x.size());
}

// Frames 0 and 30 are key frames, 29 and 45 inter frames at the end of a run and inside one.
TEST(MovieTool, FramesOfTheDemoDiscsMovieMatchTheirSources) {
    const fs::path out = fs::path(testing::TempDir()) / "movie-frames";
    fs::create_directories(out);
    const std::string outDir = out.string();
    for (const char* variant : {"PAL_16x9", "NTSC_4x3"}) {
        const std::string movie = std::string("data/movieplayer/data/Vyk_GameIntro_") + variant + ".vp6";
        const Result r = RunMovieTool({"frames", "--disc", CORVALO_DEMO_DISC, "--frame", "0", "--frame", "29",
                                       "--frame", "30", "--frame", "45", movie.c_str(), outDir.c_str()});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find("320x240 at 30.000 fps, 60 frames in the header, 60 decoded, with audio"), std::string::npos)
            << r.out;
        for (uint32_t frame : {0u, 29u, 30u, 45u}) {
            corvalo::tools::tpl::Image got;
            std::string error;
            char name[32];
            std::snprintf(name, sizeof name, "frame_%04u.png", frame);
            ASSERT_TRUE(corvalo::tools::tpl::ReadPng((out / name).string(), got, error)) << error;
            EXPECT_GE(RgbPsnr(got, mv::MoviePicture("bars", 320, 240, frame)), 36.0) << variant << " frame " << frame;
        }
    }
    const std::string subtitles = std::string(CORVALO_DEMO_DISC) + "/data/movieplayer/data/Subtitle/Vyk_GameIntro_PAL_4x3en.sub";
    const Result sub = RunMovieTool({"info", subtitles.c_str()});
    EXPECT_NE(sub.out.find("2 subtitles"), std::string::npos) << sub.out;
}

TEST(MovieTool, AGradientMovieComesOutTheRightWayUp) {
    const fs::path disc = fs::path(testing::TempDir()) / "movie-disc";
    fs::create_directories(disc / "out");
    const std::string movie = (disc / "g.vp6").string();
    ASSERT_EQ(RunMovieTool({"write", "--size", "328x244", "--fps", "30000/1001", "--seconds", "1", "--pattern",
                            "gradient", "--keyint", "10", movie.c_str()})
                  .code,
              0);
    const Result info = RunMovieTool({"info", movie.c_str()});
    EXPECT_NE(info.out.find("video VP60 328x244, 30 frames at 30000/1001 fps"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("3 key frames, 27 other frames"), std::string::npos) << info.out;
    const std::string outDir = (disc / "out").string();
    const Result r = RunMovieTool({"frames", "--disc", disc.c_str(), "--frame", "29", "g.vp6", outDir.c_str()});
    ASSERT_EQ(r.code, 0) << r.err;
    corvalo::tools::tpl::Image got;
    std::string error;
    ASSERT_TRUE(corvalo::tools::tpl::ReadPng((disc / "out/frame_0029.png").string(), got, error)) << error;
    const corvalo::tools::tpl::Image source = mv::MoviePicture("gradient", 328, 244, 29);
    EXPECT_GE(RgbPsnr(got, source), 36.0);
    corvalo::tools::tpl::Image flipped = source;
    for (uint32_t y = 0; y < 244; ++y)
        std::copy_n(&source.rgba[size_t(243 - y) * 328], 328, &flipped.rgba[size_t(y) * 328]);
    EXPECT_LT(RgbPsnr(got, flipped), 30.0) << "not upside down";
}

// The variants the player's tests play: a larger size, a silent movie, a second movie that goes on
// where the first one stopped (to stitch), subtitles at another y position.
TEST(MovieTool, VariantsForThePlayer) {
    const fs::path disc = fs::path(testing::TempDir()) / "movie-variants";
    fs::create_directories(disc / "out");
    const std::string big = (disc / "big.vp6").string(), next = (disc / "next.vp6").string();
    ASSERT_EQ(RunMovieTool({"write", "--size", "800x600", "--seconds", "1", big.c_str()}).code, 0);
    const Result info = RunMovieTool({"info", big.c_str()});
    EXPECT_NE(info.out.find("video VP60 800x600, 30 frames"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("0 audio headers, 0 audio chunks"), std::string::npos) << "silent: " << info.out;
    ASSERT_EQ(RunMovieTool({"write", "--seconds", "1", "--first-frame", "60", "--tone", "440", next.c_str()}).code, 0);
    const std::string outDir = (disc / "out").string();
    ASSERT_EQ(RunMovieTool({"frames", "--disc", disc.c_str(), "--frame", "0", "next.vp6", outDir.c_str()}).code, 0);
    corvalo::tools::tpl::Image got;
    std::string error;
    ASSERT_TRUE(corvalo::tools::tpl::ReadPng((disc / "out/frame_0000.png").string(), got, error)) << error;
    EXPECT_GE(RgbPsnr(got, mv::MoviePicture("bars", 320, 240, 60)), 36.0) << "its frame 0 is the pattern's 60th";
    EXPECT_LT(RgbPsnr(got, mv::MoviePicture("bars", 320, 240, 0)), 30.0);
    const std::string sub = (disc / "high.sub").string();
    ASSERT_EQ(RunMovieTool({"write", "--y-position", "1", "--entry", "0 30 Hi", sub.c_str()}).code, 0);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(corvalo::tools::ReadHostFile(sub, bytes));
    // The entry's y position: the 32-bit word after the two frame numbers and x, past the chunk's
    // 8-byte head.
    ASSERT_GE(bytes.size(), 8u + 16u);
    EXPECT_EQ(bytes[8 + 12] | bytes[8 + 13] << 8, 1);
}

// A second audio track under its code and data chunks of one tag, as `info` reads them back.
TEST(MovieTool, ASecondCodedTrackAndDataChunks) {
    const fs::path dir = fs::path(testing::TempDir()) / "movie-tracks";
    fs::create_directories(dir);
    const std::string movie = (dir / "t.vp6").string(), avi = (dir / "t.avi").string();
    ASSERT_EQ(RunMovieTool({"write", "--seconds", "1", "--tone", "440", "--track2", "01:880", "--data-tag", "CUEs",
                            "--data", "0 start", "--data", "15 middle", movie.c_str()})
                  .code,
              0);
    const Result info = RunMovieTool({"info", movie.c_str()});
    ASSERT_EQ(info.code, 0) << info.err;
    EXPECT_NE(info.out.find("2 audio headers"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("audio tracks: (uncoded) 01"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("2 CUEs chunks"), std::string::npos) << info.out;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(corvalo::tools::ReadHostFile(movie, bytes));
    const std::string text(bytes.begin(), bytes.end());
    // The second track's data chunks carry its code; a data chunk sits before its frame.
    EXPECT_NE(text.find("SD01"), std::string::npos);
    EXPECT_NE(text.find("SH01"), std::string::npos);
    const size_t middle = text.find("middle");
    ASSERT_NE(middle, std::string::npos);
    size_t frames = 0;
    for (size_t at = text.find("MV0"); at != std::string::npos && at < middle; at = text.find("MV0", at + 1)) ++frames;
    EXPECT_EQ(frames, 15u) << "the chunk before frame 15";
    struct Refused {
        std::vector<const char*> args;
    } refused[] = {
        {{"--track2", "01", movie.c_str()}},            // no tone
        {{"--track2", "01:0", movie.c_str()}},          // a silent track
        {{"--data-tag", "MVxx", movie.c_str()}},        // read as a frame
        {{"--data-tag", "SDxx", movie.c_str()}},        // read as audio
        {{"--data-tag", "LONGER", movie.c_str()}},
        {{"--data", "x text", movie.c_str()}},
        {{"--avi", "--data", "0 a", avi.c_str()}},      // the AVI writer has no data chunks
        {{"--avi", "--track2", "01:440", avi.c_str()}},
    };
    for (const Refused& r : refused) {
        std::vector<const char*> args = {"write"};
        args.insert(args.end(), r.args.begin(), r.args.end());
        EXPECT_EQ(RunMovieTool(args).code, 2) << r.args[0] << " " << r.args[1];
    }
}

TEST(MovieTool, AviAndSubtitleFilesAndRefusals) {
    const fs::path dir = fs::path(testing::TempDir()) / "movie-write";
    fs::create_directories(dir);
    const std::string avi = (dir / "a.avi").string(), sub = (dir / "a.sub").string(), bad = (dir / "bad.vp6").string();
    ASSERT_EQ(RunMovieTool({"write", "--avi", "--seconds", "1", "--tone", "440", avi.c_str()}).code, 0);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(corvalo::tools::ReadHostFile(avi, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), "AVI ");
    EXPECT_EQ(RunMovieTool({"write", "--entry", "0 30 Hi", sub.c_str()}).code, 0);
    EXPECT_EQ(RunMovieTool({"write", "--size", "0x240", bad.c_str()}).code, 2);
    EXPECT_EQ(RunMovieTool({"write", "--fps", "30/0", bad.c_str()}).code, 2);
    EXPECT_EQ(RunMovieTool({"write", "--entry", "nospaces", sub.c_str()}).code, 2);
    EXPECT_EQ(RunMovieTool({"write", "--entry", "0 x Hi", sub.c_str()}).code, 2);
    EXPECT_EQ(RunMovieTool({"write", "--entry", "5 -1 to the end", sub.c_str()}).code, 0);
    // A file whose chunk runs past its end.
    std::vector<uint8_t> broken = mv::WriteChunk("MV0K", {1, 2, 3});
    broken.pop_back();
    {
        std::ofstream f(bad, std::ios::binary);
        f.write(reinterpret_cast<const char*>(broken.data()), std::streamsize(broken.size()));
    }
    const Result r = RunMovieTool({"info", bad.c_str()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("runs past the end"), std::string::npos);
    EXPECT_EQ(RunMovieTool({"frames", "--disc", dir.c_str(), "bad.vp6", dir.c_str()}).code, 1);
}

// `info` on an AVI (a ".vp6" name may hold one) lists its own headers and chunks instead of
// refusing it as a broken chunked movie; a cut or headless AVI is refused for what it lacks.
TEST(MovieTool, InfoReadsAnAvisHeadersAndStreams) {
    const fs::path dir = fs::path(testing::TempDir()) / "movie-avi-info";
    fs::create_directories(dir);
    mv::AviLayout withAudio;
    withAudio.width = 64, withAudio.height = 48, withAudio.rate = 25;
    withAudio.frames.assign(10, std::vector<uint8_t>(33, 7));  // odd sizes: the walk keeps to padded chunks
    withAudio.audioChannels = 2, withAudio.audioRate = 32000;
    withAudio.pcm.assign(2 * 32000 / 25 * 10, 100);
    mv::AviLayout silent = withAudio;
    silent.audioChannels = 0, silent.pcm.clear(), silent.index = false;
    std::vector<uint8_t> cut = mv::WriteAvi(withAudio);
    cut.resize(cut.size() / 2);
    std::vector<uint8_t> headless = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '};
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int code;
        std::vector<std::string> out;  // lines, or the error's words
    } cases[] = {
        {"with audio", mv::WriteAvi(withAudio), 0,
         {"AVI: video VP60 64x48, 10 frames at 25/1 fps, 10 video chunks, indexed\n",
          "audio format 1, 2 channel(s) at 32000 Hz, 16 bits, 10 audio chunks\n"}},
        {"silent, no index", mv::WriteAvi(silent), 0, {"AVI: video VP60 64x48, 10 frames at 25/1 fps, 10 video chunks\n"}},
        {"cut short", cut, 1, {"runs past the end"}},
        {"no main header", headless, 1, {"no main AVI header"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = (dir / (std::string(c.name) + ".vp6")).string();
        {
            std::ofstream f(file, std::ios::binary);
            f.write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        }
        const Result r = RunMovieTool({"info", file.c_str()});
        EXPECT_EQ(r.code, c.code) << r.out << r.err;
        for (const std::string& want : c.out) EXPECT_NE((c.code ? r.err : r.out).find(want), std::string::npos) << r.out << r.err;
        if (c.code == 0 && c.out.size() == 1) { EXPECT_EQ(r.out.find("audio format"), std::string::npos) << "no audio stream"; }
    }
}

}  // namespace
