#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "tools/cli/tests/ToolRun.h"
#include "tools/ovo/OvoActions.h"
#include "tools/ovo/OvoAssembler.h"
#include "tools/ovo/tests/OvoTestBytes.h"

namespace corvalo::tools::ovo {
namespace {

using test::MustBuild;
using test::Word;

// A folder of its own under the system's temporary folder, removed at the end.
struct TempDir {
    std::filesystem::path path;
    explicit TempDir(const std::string& name) : path(std::filesystem::temp_directory_path() / ("ovo_tool_" + name)) {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string Write(const std::string& file, const std::string& text) const {
        std::ofstream(path / file, std::ios::binary) << text;
        return (path / file).string();
    }
    size_t Files() const {
        size_t n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(path)) ++n;
        return n;
    }
};

std::string InAction(const std::string& code) { return "movie m\nframe\n  action\n" + code + "  end\nend\n"; }

TEST(OvoAssembler, BadSourcesNameTheirLine) {
    struct Case {
        std::string source;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {InAction("    Jump\n"), 4, "unknown mnemonic \"Jump\""},
        {InAction("    BranchAlways nowhere\n"), 4, "undefined label nowhere"},
        {InAction("  here:\n    Pop\n  here:\n"), 6, "duplicate label here"},
        {InAction("  out:\n    DefineFunction \"f\"\n      BranchAlways out\n    end\n"), 6,
         "label out lies outside the branch's function or try block"},
        {InAction("    BranchAlways in\n    Try\n    in:\n      Pop\n    end\n"), 4,
         "label in lies outside the branch's function or try block"},
        {InAction("    Try\n      BranchIfTrue c\n    catch\n    c:\n    end\n"), 5,
         "label c lies outside the branch's function or try block"},
        {"movie m\nframe\n  place depth 1 char ghost\nend\n", 3, "undefined character ghost"},
        {"movie m\nsprite s\n  frame\n    initaction nobody\n    end\n  end\nend\n", 4, "undefined character nobody"},
        {InAction("    PushByte 128\n"), 4, "128 does not fit a signed byte (-128 to 127)"},
        {InAction("    PushRegister 256\n"), 4, "256 does not fit the operand byte"},
        {InAction("    PushWord -40000\n"), 4, "does not fit a signed word"},
        {InAction("    GotoFrame 0x100000000\n"), 4, "does not fit a 32-bit operand"},
        {"movie m\nshape s\n  flags 0x8000\nend\n", 3, "does not fit the shape flags"},
        {"movie m\nbutton b\n  condition 1 key 128\n  end\nend\n", 3, "does not fit the key code"},
        {"movie m\nframe\n  label \"open\nend\n", 3, "string without end"},
        {"movie m\nbitmap t\nshape s\n  clamped 1 1 1 1 texture t\n    vertex 0 0 1 0 1 1\n    vertex 0 0 1 1\n  end\nend\n",
         4, "a textured element needs exactly 6 vertices, not 5"},
        {"movie m\nshape s\n  solid 1 1 1 1\n    vertex 0 0 1 0\n  end\nend\n", 3, "whole triangles"},
        {"movie m\nshape s\nend\nbitmap s\n", 4, "duplicate character name s"},
        {"movie m\nframe\n  action\n    Pop\n", 3, "\"action\" has no \"end\""},
        {"movie m\nframe\n  event 1\n  end\nend\n", 3, "a clip event must follow a place line"},
        {InAction("    Push 1 bogus\n"), 4, "\"bogus\" is not a constant"},
        {"movie ../up\n", 1, "cannot be a file name"},
        {"movie a:b\n", 1, "cannot be a file name"},
        {"movie a\\b\n", 1, "cannot be a file name"},
        {"movie m version 10\n", 1, "does not fit the version digit"},
        {"frame\nend\n", 0, "names no movie"},
    };
    TempDir dir("bad");
    for (const Case& c : cases) {
        Movie movie;
        BuildError error;
        OvoFiles files;
        EXPECT_FALSE(OvoAssembler::Build(c.source, files, error)) << c.source;
        EXPECT_EQ(error.line, c.line) << c.source;
        EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;

        const std::string path = dir.Write("bad.ovs", c.source);
        const auto run = corvalo::test::Tool({"ovo", "build", path, dir.path.string()});
        EXPECT_EQ(run.code, 2) << c.source;
        const std::string where = c.line ? path + ":" + std::to_string(c.line) + ": " : path + ": ";
        EXPECT_EQ(run.err.rfind(where, 0), 0u) << run.err;
        EXPECT_EQ(dir.Files(), 1u) << "nothing but the source is written";
    }
}

TEST(OvoAssembler, LabelsAtTheEndOfTheirBlockAreInside) {
    const OvoFiles files = MustBuild(InAction("    DefineFunction \"f\"\n      BranchAlways last\n    last:\n    end\n"
                                              "    BranchIfFalse after\n  after:\n"));
    const Bytes& b = files.ovo;
    size_t at = 0;
    while (at < b.size() && b[at] != kActionDefineFunction) ++at;  // the first 0x9B is the opcode
    ASSERT_LT(at, b.size());
    const uint32_t rec = uint32_t(at + 4) & ~3u;
    EXPECT_EQ(Word(b, rec + 12), 8u) << "body: a branch with its padding";
    const uint32_t branch = rec + 24;
    EXPECT_EQ(b[branch], kActionBranchAlways);
    EXPECT_EQ(Word(b, ((branch + 4) & ~3u)), 0u) << "to the end of the body";
}

// Unchecked forms for damaged fixtures: every one written exactly as given.
TEST(OvoAssembler, UncheckedFormsAreWrittenAsGiven) {
    const OvoFiles files = MustBuild(R"(movie raw
frame
  place depth 1 char 99 flags 0x80
  action
    .byte 0x01 0xFF
    BranchAlways -100
    DefineFunction "f" size 999
    Try sizes 1 2 3
    With distance 77
    TraceStart distance 3
    Push kind 9 0x1234 index 42 kind 1 0xFFFF
    noend
  end
end
)");
    const Bytes& b = files.ovo;
    const uint32_t frames = Word(b, 16 + 20);
    const uint32_t controls = Word(b, frames + 4);
    const uint32_t place = Word(b, controls);
    EXPECT_EQ(Word(b, place + 4), 0x80u);
    EXPECT_EQ(Word(b, place + 12), 99u);
    EXPECT_EQ(Word(b, place + 60), 0u) << "flags alone make no event set";
    const uint32_t s = Word(b, Word(b, controls + 4) + 4);
    EXPECT_EQ(b[s], 0x01);
    EXPECT_EQ(b[s + 1], 0xFF);
    EXPECT_EQ(b[s + 2], kActionBranchAlways);
    EXPECT_EQ(Word(b, s + 4), uint32_t(-100));
    EXPECT_EQ(b[s + 8], kActionDefineFunction);
    EXPECT_EQ(Word(b, s + 12 + 12), 999u);
    EXPECT_EQ(b[s + 36], kActionTry);
    EXPECT_EQ(Word(b, s + 40), 1u);
    EXPECT_EQ(Word(b, s + 48), 3u);
    EXPECT_EQ(b[s + 60], kActionWith);
    EXPECT_EQ(Word(b, s + 64), 77u);
    EXPECT_EQ(b[s + 68], 0x77);
    EXPECT_EQ(Word(b, s + 69), 3u);
    EXPECT_EQ(b[s + 73], kActionPush);
    EXPECT_EQ(Word(b, s + 76), 3u);
    const uint32_t entries = Word(b, s + 80);
    EXPECT_EQ(test::CString(b, s + 84), "f") << "no End before the function's name";
    EXPECT_EQ(entries, s + 88);
    EXPECT_EQ(Word(b, entries), 0u);
    EXPECT_EQ(Word(b, entries + 4), 42u);
    EXPECT_EQ(Word(b, entries + 8), 1u);
    const Bytes& c = files.constants;
    ASSERT_EQ(Word(c, 24), 2u);
    EXPECT_EQ(Word(c, 32), 9u);
    EXPECT_EQ(Word(c, 36), 0x1234u);
    EXPECT_EQ(Word(c, 40), 1u);
    EXPECT_EQ(Word(c, 44), 0xFFFFu) << "a raw string kind keeps its word";
}

TEST(OvoAssembler, ConstantsKeepTheirType) {
    const OvoFiles files = MustBuild(InAction(R"(    Push "s" 3 -4 0x10 1.5 -0.0 float 2 true false undefined register 3 lookup 7
)"));
    struct Want {
        uint32_t kind, value;
    };
    const Want want[] = {{1, 0}, {7, 3}, {7, uint32_t(-4)}, {7, 16}, {6, 0x3FC00000}, {6, 0x80000000}, {6, 0x40000000},
                         {5, 1}, {5, 0}, {3, 0}, {4, 3}, {8, 7}};
    const Bytes& c = files.constants;
    ASSERT_EQ(Word(c, 24), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(Word(c, 32 + 8 * i), want[i].kind) << i;
        if (i) {
            EXPECT_EQ(Word(c, 36 + 8 * i), want[i].value) << i;
        }
    }
    EXPECT_EQ(test::CString(c, Word(c, 36)), "s");
}

// Included sources splice their lines in place, at any level and nested; the same bytes come out
// as from one source, and an error in an included source names it and its own line.
TEST(OvoAssembler, IncludedSourcesSpliceInPlaceAndNameTheirErrors) {
    const std::map<std::string, std::string> sources = {
        {"shapes.ovsi", "shape box\n  bounds 0 0 10 10\nend\n"},
        {"code.ovsi", "    Push 1\n    include \"more.ovsi\"\n"},
        {"more.ovsi", "    Pop\n"},
        {"bad.ovsi", "    Push 1\n    NoSuchOp\n"},
        {"loop.ovsi", "include \"loop.ovsi\"\n"},
    };
    const IncludeReader reader = [&](const std::string&, const std::string& name, std::string& resolved, std::string& text) {
        auto it = sources.find(name);
        if (it == sources.end()) return false;
        resolved = name;
        text = it->second;
        return true;
    };
    OvoFiles joined, whole;
    BuildError error;
    ASSERT_TRUE(OvoAssembler::Build("movie m\ninclude \"shapes.ovsi\"\nframe\n  action\n    include \"code.ovsi\"\n  end\nend\n",
                                    joined, error, reader))
        << error.message;
    ASSERT_TRUE(OvoAssembler::Build("movie m\nshape box\n  bounds 0 0 10 10\nend\nframe\n  action\n    Push 1\n    Pop\n  end\nend\n",
                                    whole, error))
        << error.message;
    EXPECT_EQ(joined.ovo, whole.ovo);
    EXPECT_EQ(joined.constants, whole.constants);
    struct Case {
        std::string source;
        bool withReader;
        std::string formatted;
    };
    const Case cases[] = {
        {InAction("    include \"bad.ovsi\"\n"), true, "bad.ovsi:2: unknown mnemonic \"NoSuchOp\""},
        {"movie m\ninclude \"missing.ovsi\"\n", true, "main.ovs:2: cannot read included \"missing.ovsi\""},
        {"movie m\ninclude \"loop.ovsi\"\n", true, "loop.ovsi:1: include nested deeper than 16"},
        {"movie m\ninclude shapes.ovsi\n", true, "main.ovs:2: include takes one quoted file name"},
        {"movie m\ninclude \"shapes.ovsi\"\n", false, "main.ovs:2: include \"shapes.ovsi\": no included sources here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        OvoFiles out;
        EXPECT_FALSE(OvoAssembler::Build(c.source, out, error, c.withReader ? reader : IncludeReader{}));
        EXPECT_EQ(FormatError("main.ovs", error), c.formatted);
    }
}

TEST(OvoTool, BuildReadsIncludesBesideTheSource) {
    TempDir dir("include");
    std::filesystem::create_directories(dir.path / "shared");
    dir.Write("shared/code.ovsi", "    Push 1\n    include \"../pop.ovsi\"\n");
    dir.Write("pop.ovsi", "    Pop\n");
    const std::string source = dir.Write("m.ovs", InAction("    include \"shared/code.ovsi\"\n"));
    std::filesystem::create_directories(dir.path / "out");
    const corvalo::test::ToolRun run = corvalo::test::Tool({"ovo", "build", source, (dir.path / "out").string()});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(std::filesystem::exists(dir.path / "out" / "m.ovo"));
}

TEST(OvoTool, ExitCodes) {
    TempDir dir("exit");
    const std::string good = dir.Write("good.ovs", "movie good\nframe\n  action\n    Stop\n  end\nend\n");
    const std::string out = (dir.path / "out").string();
    std::filesystem::create_directories(out);
    struct Case {
        std::vector<std::string> args;
        int code;
    };
    const Case cases[] = {
        {{"ovo"}, 2},
        {{"ovo", "build", good}, 2},
        {{"ovo", "frobnicate", good}, 2},
        {{"ovo", "build", (dir.path / "missing.ovs").string(), out}, 1},
        {{"ovo", "build", good, (dir.path / "no-such-folder").string()}, 1},
        {{"ovo", "build", good, out}, 0},
        {{"ovo", "dump", out + "/good.ovo"}, 0},
        {{"ovo", "dump", out + "/good.geo"}, 0},
        {{"ovo", "dump", (dir.path / "missing.ovo").string()}, 1},
    };
    for (const Case& c : cases) {
        const auto run = corvalo::test::Tool(c.args);
        EXPECT_EQ(run.code, c.code) << c.args.size() << " " << c.args.back() << ": " << run.err;
    }
    EXPECT_TRUE(std::filesystem::exists(out + "/good.const"));
    std::filesystem::remove(out + "/good.const");
    EXPECT_EQ(corvalo::test::Tool({"ovo", "dump", out + "/good.ovo"}).code, 1) << "the image without its constants";
    const auto dump = corvalo::test::Tool({"ovo", "dump", out + "/good.geo"});
    EXPECT_EQ(dump.out, "geo good\n");
}

}  // namespace
}  // namespace corvalo::tools::ovo
