#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestPlatform.h"
#include "tools/big/BigWriter.h"
#include "tools/cli/Subcommands.h"
#include "tools/cli/tests/ToolRun.h"
#include "ztcore/ZtHash.h"

namespace {

namespace fs = std::filesystem;
using corvalo::test::DiscPath;
using corvalo::test::ReadHostFile;
using corvalo::test::WriteDiscFile;
using Bytes = std::vector<uint8_t>;

using corvalo::test::Tool;
using corvalo::test::ToolRun;

// Runs in the tool folder so that member names are the relative paths given.
class BigTool : public ::testing::Test {
protected:
    void SetUp() override {
        mOld = fs::current_path();
        WriteDiscFile("bigtool/data/ramp.txt", Text());
        WriteDiscFile("bigtool/data/noise.bin", Noise());
        WriteDiscFile("bigtool/top.txt", "top");
        fs::current_path(DiscPath() / "bigtool");
    }
    void TearDown() override { fs::current_path(mOld); }
    static std::string Text() {
        std::string s;
        for (int i = 0; i < 5000; ++i) s += "pop shove-it " + std::to_string(i % 17) + "\n";
        return s;
    }
    static std::string Noise() {
        std::string s;
        uint32_t x = 12345;
        for (int i = 0; i < 3000; ++i) {
            x = x * 1103515245u + 12345u;
            s += char(x >> 24);
        }
        return s;
    }
    fs::path mOld;
};

TEST_F(BigTool, CreateListExtractEveryKind) {
    for (const char* kind : {"big4", "bigf", "c0fb", "viv4"}) {
        for (bool compress : {false, true}) {
            std::vector<std::string> args = {"big", "create", "--kind", kind};
            if (compress) args.push_back("--compress");
            args.insert(args.end(), {"out.big", "data/ramp.txt", "data/noise.bin", "top.txt"});
            ToolRun run = Tool(args);
            ASSERT_EQ(run.code, 0) << kind << run.err;

            Bytes archive;
            {
                std::string s = ReadHostFile("out.big");
                archive.assign(s.begin(), s.end());
            }
            std::string kindTag = std::string(kind) == "c0fb" ? "\xC0\xFB" : std::string(kind) == "viv4" ? "Viv4" : std::string(kind) == "big4" ? "BIG4" : "BIGF";
            EXPECT_EQ(std::string(archive.begin(), archive.begin() + std::ptrdiff_t(kindTag.size())), kindTag);
            auto entries = corvalo::tools::big::List(archive, nullptr);
            ASSERT_TRUE(entries.has_value());
            ASSERT_EQ(entries->size(), 3u);

            ToolRun list = Tool({"big", "list", "out.big"});
            ASSERT_EQ(list.code, 0) << list.err;
            std::string expected = "member\toffset\tstored\tunpacked\n";
            const char* names[] = {"data/ramp.txt", "data/noise.bin", "top.txt"};
            const size_t sizes[] = {Text().size(), Noise().size(), 3};
            for (size_t i = 0; i < 3; ++i) {
                const auto& e = (*entries)[i];
                char hash[16];
                std::snprintf(hash, sizeof hash, "0x%08X", zt::GetDJB2HashBigEndian(names[i], 5381));
                expected += (std::string(kind) == "viv4" ? std::string(hash) : std::string(names[i])) + "\t" +
                            std::to_string(e.offset) + "\t" + std::to_string(e.stored) + "\t" + std::to_string(sizes[i]) + "\n";
                EXPECT_EQ(e.compressed, compress && i == 0) << kind << " " << names[i] << ": only the text shrinks";
            }
            EXPECT_EQ(list.out, expected + "3 members\n") << kind;

            ASSERT_EQ(Tool({"big", "extract", "out.big", "data/ramp.txt", "ramp.out"}).code, 0) << kind;
            EXPECT_EQ(ReadHostFile("ramp.out"), Text());
            ASSERT_EQ(Tool({"big", "extract", "out.big", "data/noise.bin", "noise.out"}).code, 0) << kind;
            EXPECT_EQ(ReadHostFile("noise.out"), Noise());
            ToolRun missing = Tool({"big", "extract", "out.big", "nothing.bin", "x.out"});
            EXPECT_EQ(missing.code, 1);
            EXPECT_NE(missing.err.find("has no member nothing.bin"), std::string::npos);
        }
    }
    // A hashed member may be named by the hash list prints.
    ASSERT_EQ(Tool({"big", "create", "--kind", "viv4", "h.big", "top.txt"}).code, 0);
    char hash[16];
    std::snprintf(hash, sizeof hash, "0x%08X", zt::GetDJB2HashBigEndian("top.txt", 5381));
    ASSERT_EQ(Tool({"big", "extract", "h.big", hash, "top.out"}).code, 0);
    EXPECT_EQ(ReadHostFile("top.out"), "top");
}

TEST_F(BigTool, SideHeaderIsTheArchivesHeader) {
    ASSERT_EQ(Tool({"big", "create", "--kind", "bigf", "--bh", "side.big", "top.txt"}).code, 0);
    std::string archive = ReadHostFile("side.big");
    std::string header = ReadHostFile("side.bh");
    ASSERT_FALSE(header.empty());
    EXPECT_EQ(archive.substr(0, header.size()), header);
    EXPECT_EQ(Tool({"big", "create", "--kind", "bigf", "--bh", "noext", "top.txt"}).code, 2);
}

TEST_F(BigTool, ExtractIntoAFolderStaysInside) {
    ASSERT_EQ(Tool({"big", "create", "--kind", "bigf", "in.big", "data/ramp.txt"}).code, 0);
    fs::create_directories("outdir");
    ASSERT_EQ(Tool({"big", "extract", "in.big", "data/ramp.txt", "outdir"}).code, 0);
    EXPECT_EQ(ReadHostFile("outdir/data/ramp.txt"), Text());

    // Names that would leave the folder, written by the library since the tool takes file paths.
    std::vector<corvalo::tools::big::Member> evil = {
        {"../escaped.txt", {'x'}}, {"/abs.txt", {'x'}}, {"a/../../up.txt", {'x'}}, {"..\\back.txt", {'x'}}, {"c:x.txt", {'x'}}};
    auto archive = corvalo::tools::big::Build({}, evil, nullptr);
    ASSERT_TRUE(archive.has_value());
    WriteDiscFile("bigtool/evil.big", archive->bytes);
    fs::create_directories("jail");
    for (const auto& m : evil) {
        ToolRun run = Tool({"big", "extract", "evil.big", m.name, "jail"});
        EXPECT_EQ(run.code, 1) << m.name;
        EXPECT_NE(run.err.find("outside the output folder"), std::string::npos) << m.name;
    }
    EXPECT_FALSE(fs::exists("escaped.txt"));
    EXPECT_FALSE(fs::exists("up.txt"));
    EXPECT_TRUE(fs::is_empty("jail"));
}

TEST_F(BigTool, BadInputAndArguments) {
    WriteDiscFile("bigtool/broken.big", std::string_view("BIGF\0\0\0\0\0\0\0\1\0\0\x10\0", 16));
    struct Case {
        std::vector<std::string> args;
        int code;
    };
    const Case cases[] = {
        {{"big"}, 2},
        {{"big", "create", "out.big", "top.txt"}, 2},
        {{"big", "create", "--kind", "zip", "out.big", "top.txt"}, 2},
        {{"big", "create", "--kind", "bigf"}, 2},
        {{"big", "create", "--kind", "bigf", "out.big", "missing.txt"}, 1},
        {{"big", "list"}, 2},
        {{"big", "list", "missing.big"}, 1},
        {{"big", "list", "broken.big"}, 1},
        {{"big", "list", "top.txt"}, 1},
        {{"big", "extract", "broken.big", "x", "y"}, 1},
        {{"big", "frobnicate"}, 2},
    };
    for (const Case& c : cases) {
        ToolRun run = Tool(c.args);
        EXPECT_EQ(run.code, c.code) << c.args.back();
        if (c.code == 1) {
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        }
    }
}

TEST(BigSideHeader, TheExtensionComesFromTheFileName) {
    struct Case {
        const char* archive;
        const char* side;  // empty: refused
    };
    const Case cases[] = {
        {"side.big", "side.bh"},         {"dir/a.big", "dir/a.bh"},   {"out.d/archive", ""},
        {"../x", ""},                    {"..", ""},                  {"dir.v2/a.big", "dir.v2/a.bh"},
        {"a\\b.c\\d", ""},              {"dvd:x.y/z", ""},           {"noext", ""},
        {"dir/.big", ""},                {"a.b.big", "a.b.bh"},
    };
    for (const Case& c : cases) EXPECT_EQ(corvalo::tools::big::SideHeaderPath(c.archive), c.side) << c.archive;
}

TEST_F(BigTool, SideHeaderOfAnArchiveWithoutExtensionIsRefused) {
    fs::create_directories("out.d");
    EXPECT_EQ(Tool({"big", "create", "--kind", "bigf", "--bh", "out.d/archive", "top.txt"}).code, 2);
    EXPECT_FALSE(fs::exists("out.bh"));
    EXPECT_FALSE(fs::exists("out.d/archive"));
}

TEST_F(BigTool, ListEscapesControlCharactersInNames) {
    std::vector<corvalo::tools::big::Member> members = {
        {"forged\n0x00000000\t0\t0\t0", {'x'}}, {"tab\there", {'x'}}, {"back\\slash", {'x'}}, {"bell\x07\x7F", {'x'}}};
    auto archive = corvalo::tools::big::Build({}, members, nullptr);
    ASSERT_TRUE(archive.has_value());
    WriteDiscFile("bigtool/names.big", archive->bytes);
    ToolRun run = Tool({"big", "list", "names.big"});
    ASSERT_EQ(run.code, 0) << run.err;
    const char* expected[] = {"forged\\n0x00000000\\t0\\t0\\t0\t", "tab\\there\t", "back\\\\slash\t", "bell\\x07\\x7F\t"};
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(run.out.substr(at, end - at));
    ASSERT_EQ(lines.size(), std::size(expected) + 2) << run.out;
    EXPECT_EQ(lines.front(), "member\toffset\tstored\tunpacked");
    EXPECT_EQ(lines.back(), "4 members");
    for (size_t i = 0; i < std::size(expected); ++i) EXPECT_TRUE(lines[i + 1].starts_with(expected[i])) << lines[i + 1];
}

TEST_F(BigTool, ListSaysAnEmptyArchiveHoldsNoMembers) {
    for (const char* kind : {"big4", "bigf", "c0fb", "viv4"}) {
        ASSERT_EQ(Tool({"big", "create", "--kind", kind, "empty.big"}).code, 0) << kind;
        ToolRun run = Tool({"big", "list", "empty.big"});
        EXPECT_EQ(run.code, 0) << kind << run.err;
        EXPECT_EQ(run.out, "member\toffset\tstored\tunpacked\n0 members\n") << kind;
    }
}

TEST_F(BigTool, CreateRefusesNamesThatLeaveTheFolder) {
    const std::string absolute = (DiscPath() / "bigtool" / "top.txt").string();
    for (const std::string& name : {std::string("../bigtool/top.txt"), absolute, std::string("data/../top.txt"),
                                    std::string("./top.txt"), std::string("data\\..\\top.txt")}) {
        ToolRun run = Tool({"big", "create", "--kind", "bigf", "leave.big", name});
        EXPECT_EQ(run.code, 1) << name;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find("not a relative path inside the current folder"), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists("leave.big")) << name;
    }
}

TEST_F(BigTool, ExtractWritesThroughNoSymlink) {
    ASSERT_EQ(Tool({"big", "create", "--kind", "bigf", "links.big", "data/ramp.txt", "top.txt"}).code, 0);
    fs::create_directories("elsewhere");
    WriteDiscFile("bigtool/victim.txt", "keep");
    struct Case {
        const char* folder;
        const char* link;    // below the folder
        const char* target;  // relative to the link's folder
        const char* member;
    };
    const Case cases[] = {
        {"linkdir", "data", "../elsewhere", "data/ramp.txt"},
        {"linkfile", "top.txt", "../victim.txt", "top.txt"},
    };
    for (const Case& c : cases) {
        fs::create_directories(c.folder);
        fs::create_symlink(c.target, fs::path(c.folder) / c.link);
        ToolRun run = Tool({"big", "extract", "links.big", c.member, c.folder});
        EXPECT_EQ(run.code, 1) << c.member;
        EXPECT_NE(run.err.find("symlink"), std::string::npos) << run.err;
    }
    EXPECT_TRUE(fs::is_empty("elsewhere"));
    EXPECT_EQ(ReadHostFile("victim.txt"), "keep");
}

TEST_F(BigTool, ACountBelowTheEntriesIsRefused) {
    ASSERT_EQ(Tool({"big", "create", "--kind", "bigf", "four.big", "data/ramp.txt", "data/noise.bin", "top.txt",
                    "data/ramp.txt"}).code, 0);
    std::string bytes = ReadHostFile("four.big");
    bytes[8] = bytes[9] = bytes[10] = bytes[11] = 0;
    WriteDiscFile("bigtool/zero.big", bytes);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"big", "list", "zero.big"},
                                                  std::vector<std::string>{"big", "extract", "zero.big", "top.txt", "z.out"}}) {
        ToolRun run = Tool(args);
        EXPECT_EQ(run.code, 1) << args[1];
        EXPECT_EQ(run.out, "") << args[1];
        EXPECT_NE(run.err.find("more entries than its entry count"), std::string::npos) << run.err;
    }
}

// A hashed entry whose unpacked size disagrees with its stream.
TEST_F(BigTool, ExtractSaysWhyAStreamDoesNotFitItsEntry) {
    ASSERT_EQ(Tool({"big", "create", "--kind", "viv4", "--compress", "sizes.big", "data/ramp.txt"}).code, 0);
    std::string bytes = ReadHostFile("sizes.big");
    const size_t unpacked = 16 + 8;
    const uint32_t size = uint32_t(Text().size()) + 1;
    for (int i = 0; i < 4; ++i) bytes[unpacked + i] = char(size >> (24 - 8 * i));
    WriteDiscFile("bigtool/sizes.big", bytes);
    ToolRun run = Tool({"big", "extract", "sizes.big", "data/ramp.txt", "sizes.out"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err.find("no error"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("holds " + std::to_string(Text().size()) + " bytes but the entry says " +
                           std::to_string(size)),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists("sizes.out"));
}

}  // namespace
