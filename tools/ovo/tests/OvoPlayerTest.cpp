// `ovo play`: a movie written to a folder is played frame by frame and its host calls traced.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/ovo/OvoAssembler.h"
#include "tools/ovo/OvoInputScript.h"
#include "tools/ovo/OvoPlayer.h"

namespace {

using namespace corvalo::tools::ovo;

void Write(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::filesystem::path Folder(const char* name) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / name;
    std::filesystem::create_directories(dir);
    return dir;
}

TEST(OvoPlayerTest, EachFrameTracesTheHostCallsOfItsUpdateAndRender) {
    const std::filesystem::path dir = Folder("ovo_play_trace");
    OvoFiles files;
    BuildError error;
    ASSERT_TRUE(OvoAssembler::Build("movie m version 7 frametime 33 stage 1280 720\n"
                                    "shape box\n  bounds 0 0 10 10\n  solid 1 0 0 1\n    vertex 0 0\n    vertex 10 0\n"
                                    "    vertex 10 10\n  end\nend\n"
                                    "frame\n  place depth 1 char box matrix 1 0 0 1 5 6\nend\n"
                                    "frame\n  remove 1\nend\n",
                                    files, error))
        << error.message;
    Write(dir / "m.ovo", files.ovo);
    Write(dir / "m.const", files.constants);
    const PlayResult r = PlayMovie(dir.string(), "m", 4);
    EXPECT_EQ(r.error, "");
    auto at = [&](const std::string& line) { return std::find(r.trace.begin(), r.trace.end(), line) - r.trace.begin(); };
    for (const char* line : {"frame 1", "frame 2", "frame 3", "frame 4", "load m"})
        EXPECT_LT(at(line), std::ptrdiff_t(r.trace.size())) << line;
    const long draws = std::count_if(r.trace.begin(), r.trace.end(), [](const std::string& l) {
        return l.rfind("draw-unit 0x7D000001 level 0 mask 0 none at 5 6 0 ", 0) == 0;
    });
    EXPECT_GE(draws, 1) << "the box drawn where it was placed";
}

TEST(OvoPlayerTest, AMissingMovieOrAnUnsafeNameStopsWithAReason) {
    const std::filesystem::path dir = Folder("ovo_play_missing");
    EXPECT_EQ(PlayMovie(dir.string(), "absent", 3).error, "the movie never showed");
    EXPECT_NE(PlayMovie(dir.string(), "../absent", 3).error, "");
}

std::string ReadFixture(const char* name) {
    std::ifstream in(std::string(CORVALO_OVO_FIXTURES) + "/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Builds `source` and writes its files into `dir` as NAME.ovo, .const and .geo.
::testing::AssertionResult WriteMovie(const std::filesystem::path& dir, const std::string& name, const std::string& source) {
    OvoFiles files;
    BuildError error;
    if (!OvoAssembler::Build(source, files, error))
        return ::testing::AssertionFailure() << name << " line " << error.line << ": " << error.message;
    Write(dir / (name + ".ovo"), files.ovo);
    Write(dir / (name + ".const"), files.constants);
    Write(dir / (name + ".geo"), files.geo);
    return ::testing::AssertionSuccess();
}

// Classes as scripts use them: `new MovieClip()` is a movie-clip object (typeof ""), a method of
// a class on the root reached by `super.who()` from a subclass method of the clip "kid" names
// "kid" (the call runs it as the clip's own), an object literal's method sees its object.
TEST(OvoPlayerTest, ClassesTraceAsTheirGolden) {
    const std::filesystem::path dir = Folder("ovo_play_classes");
    ASSERT_TRUE(WriteMovie(dir, "classes", ReadFixture("classes.ovs")));
    const PlayResult r = PlayMovie(dir.string(), "classes", 3, 33);
    EXPECT_EQ(r.error, "");
    std::vector<std::string> golden;
    std::istringstream lines(ReadFixture("classes.trace"));
    for (std::string line; std::getline(lines, line);) golden.push_back(line);
    EXPECT_EQ(r.trace, golden);
    std::vector<std::string> printed;
    for (const std::string& l : r.trace)
        if (l.rfind("print ", 0) == 0) printed.push_back(l);
    EXPECT_EQ(printed, (std::vector<std::string>{"print OvoTrace: ", "print OvoTrace: literal", "print OvoTrace: object",
                                                 "print OvoTrace: kid"}));
}

// Legacy drawing: each draw line gives the context its element was added under. The static text's
// glyphs carry the item's matrix times the text's own (scale 2, at 50 60 plus 10 20) and the
// record's colour (red halved); the dot drawn after it has the context as before the text.
TEST(OvoPlayerTest, LegacyDrawLinesCarryTheContextAndTheStaticTextAddsItsMatrixAndRecordColour) {
    const std::filesystem::path dir = Folder("ovo_play_classes_legacy");
    ASSERT_TRUE(WriteMovie(dir, "classes", ReadFixture("classes.ovs")));
    const PlayResult r = PlayMovie(dir.string(), "classes", 3, 33, nullptr, true);
    EXPECT_EQ(r.error, "");
    const auto frame3 = std::find(r.trace.begin(), r.trace.end(), "frame 3");
    ASSERT_NE(frame3, r.trace.end());
    const std::vector<std::string> drawn(frame3 + 1, r.trace.end());
    const std::string base = " 0 x-axis 1 0 0 mul ";
    EXPECT_EQ(drawn, (std::vector<std::string>{
                         "draw-unit 0x7D000001 level 0 mask 0 none at 100 100" + base +
                             "0xFFFFFFFF add 0x00000000 context 1 0 0 1 100 100 mul 0xFFFFFFFF add 0x00000000",
                         "draw-unit 0x7D000002 level 0 mask 0 none at 50 72" + base +
                             "0x7FFFFFFF add 0x00000000 context 2 0 0 2 60 80 mul 0x7FFFFFFF add 0x00000000",
                         "draw-unit 0x7D000002 level 0 mask 0 none at 58 72" + base +
                             "0x7FFFFFFF add 0x00000000 context 2 0 0 2 60 80 mul 0x7FFFFFFF add 0x00000000",
                         "draw-unit 0x7D000001 level 0 mask 0 none at 200 200" + base +
                             "0xFFFFFFFF add 0x00000000 context 1 0 0 1 200 200 mul 0xFFFFFFFF add 0x00000000"}));
}

// The menu fixture under its input script: the highlight follows the pointer, the press calls
// the global function, whose result shows in the bound field; the whole trace is golden.
TEST(OvoPlayerTest, TheMenuUnderItsInputScriptMatchesItsGoldenTrace) {
    const std::filesystem::path dir = Folder("ovo_play_menu");
    ASSERT_TRUE(WriteMovie(dir, "menu", ReadFixture("menu.ovs")));
    InputScript script;
    std::string why;
    ASSERT_TRUE(ParseInputScript(ReadFixture("menu.input"), script, why)) << why;
    const PlayResult r = PlayMovie(dir.string(), "menu", 14, 33, &script);
    EXPECT_EQ(r.error, "");
    std::vector<std::string> golden;
    std::istringstream lines(ReadFixture("menu.trace"));
    for (std::string line; std::getline(lines, line);) golden.push_back(line);
    EXPECT_EQ(r.trace, golden);

    // The same, read as the behaviour it shows: the lit unit by frame.
    auto frameOf = [&](const std::string& line) {
        int frame = 0;
        for (const std::string& l : r.trace) {
            if (l.rfind("frame ", 0) == 0) frame = std::stoi(l.substr(6));
            if (l.rfind(line, 0) == 0) return frame;
        }
        return -1;
    };
    EXPECT_EQ(frameOf("draw-unit 0x7D000002 level 0 mask 0 none at 100 100"), 3) << "lit under the pointer";
    EXPECT_EQ(frameOf("draw-unit 0x7D000002 level 0 mask 0 none at 100 160"), 5) << "the light moved on";
    EXPECT_EQ(frameOf("print OvoTrace: an Item is made"), 2) << "the registered class ran for the placed clip";
    EXPECT_EQ(frameOf("print OvoTrace: chose 2"), 8) << "the press called the function";
    EXPECT_EQ(frameOf("allocate-string \"chose 2\""), 8) << "the bound field shows the new text";
    int litAfterLeaving = 0;
    int frame = 0;
    for (const std::string& l : r.trace) {
        if (l.rfind("frame ", 0) == 0) frame = std::stoi(l.substr(6));
        if (frame >= 11 && l.find("0x7D000002") != std::string::npos) ++litAfterLeaving;
    }
    EXPECT_EQ(litAfterLeaving, 0) << "nothing lit once the pointer left";
}

// Without the clip-stack option the pushes keep the legacy rendering context as well; what the
// host is asked to draw is the same.
TEST(OvoPlayerTest, EverythingPlaysAlikeInTheLegacyMode) {
    const std::filesystem::path dir = Folder("ovo_play_legacy");
    ASSERT_TRUE(WriteMovie(dir, "everything", ReadFixture("everything.ovs")));
    // the movie everything imports its logo from
    ASSERT_TRUE(WriteMovie(dir, "common", "movie common version 7 frametime 33 stage 1280 720\nbitmap logo\nexport \"Logo\" logo\nframe\nend\n"));
    const PlayResult clip = PlayMovie(dir.string(), "everything", 12);
    const PlayResult legacy = PlayMovie(dir.string(), "everything", 12, 33, nullptr, true);
    EXPECT_EQ(clip.error, "");
    EXPECT_EQ(legacy.error, "");
    EXPECT_GT(std::count_if(clip.trace.begin(), clip.trace.end(), [](const std::string& l) { return l.rfind("draw-unit ", 0) == 0; }), 0);
    // The legacy lines add the context to each draw; without it they are the clip-stack lines.
    std::vector<std::string> stripped;
    for (const std::string& l : legacy.trace) {
        const size_t at = l.find(" context ");
        if (l.rfind("draw-", 0) == 0) { EXPECT_NE(at, std::string::npos) << l; }
        stripped.push_back(at == std::string::npos ? l : l.substr(0, at));
    }
    EXPECT_EQ(stripped, clip.trace);
}

TEST(OvoPlayerTest, InputScriptsGiveTheirCommandsAndRefuseWhatTheyDoNotKnow) {
    InputScript script;
    std::string why;
    ASSERT_TRUE(ParseInputScript("# a comment\nat 2 move -5 7\nat 1 press pointer 3  # trailing\n"
                                 "at 3 wheel down 4\nat 4 key 302 up controller 2\n\n",
                                 script, why))
        << why;
    ASSERT_EQ(script.commands.size(), 4u);
    EXPECT_TRUE(script.commands[0].position);
    EXPECT_EQ(script.commands[0].x, -5);
    EXPECT_EQ(script.commands[0].controller, 10u);
    EXPECT_EQ(script.commands[1].frame, 1);
    EXPECT_EQ(script.commands[1].controller, 13u);
    EXPECT_EQ(script.commands[2].state, 4u);
    EXPECT_EQ(script.commands[2].type, 4u);
    EXPECT_EQ(script.commands[3].type, 302u);
    EXPECT_EQ(script.commands[3].state, 1u);
    EXPECT_EQ(script.commands[3].controller, 2u);
    struct Case {
        const char* text;
        const char* why;
    } bad[] = {
        {"move 1 2", "line 1: expected: at FRAME COMMAND ..."},
        {"at 0 press", "line 1: expected: at FRAME COMMAND ..."},
        {"\nat 1 move 1024 0", "line 2: move X Y: X from -1024 to 1023, Y from 0 to 2047"},
        {"at 1 move 0 -1", "line 1: move X Y: X from -1024 to 1023, Y from 0 to 2047"},
        {"at 1 press pointer 4", "line 1: expected: pointer 0-3"},
        {"at 1 wheel sideways 2", "line 1: wheel up|down AMOUNT (1 to 32767)"},
        {"at 1 key 65 down controller 12", "line 1: controller from 0 to 9"},
        {"at 1 key 65 down twice", "line 1: unexpected words after the key"},
        {"at 1 jump", "line 1: unknown command 'jump'"},
    };
    for (const Case& c : bad) {
        EXPECT_FALSE(ParseInputScript(c.text, script, why)) << c.text;
        EXPECT_EQ(why, c.why) << c.text;
    }
}

}  // namespace
