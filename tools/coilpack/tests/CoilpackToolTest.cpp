#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/TestPlatform.h"
#include "tools/cli/Subcommands.h"
#include "tools/cli/tests/ToolRun.h"
#include "tools/coilpack/CoilpackCorpus.h"
#include "tools/coilpack/CoilpackWriter.h"
#include "ztcodec/CoilpackBuf.h"

namespace {

using corvalo::test::DiscPath;
using corvalo::test::ReadHostFile;
using corvalo::test::WriteDiscFile;
using Bytes = std::vector<uint8_t>;

using corvalo::test::Tool;
using corvalo::test::ToolRun;

std::string PathOf(const char* name) { return (DiscPath() / "tool" / name).string(); }

Bytes AsBytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(CoilpackTool, CompressThenDecompressGivesTheFileBack) {
    std::string text;
    for (int i = 0; i < 4000; ++i) text += "ramp " + std::to_string(i % 37) + (i % 9 ? " " : "\n");
    WriteDiscFile("tool/plain.txt", text);
    for (std::vector<std::string> level : {std::vector<std::string>{}, {"--level", "0"}, {"--level", "5"}}) {
        std::vector<std::string> args = {"coilpack", "compress"};
        args.insert(args.end(), level.begin(), level.end());
        args.insert(args.end(), {PathOf("plain.txt"), PathOf("plain.cpk")});
        ASSERT_EQ(Tool(args).code, 0);
        const std::string stream = ReadHostFile(PathOf("plain.cpk"));
        const uint32_t lvl = level.empty() ? 9 : uint32_t(level[1][0] - '0');
        EXPECT_EQ(AsBytes(stream), corvalo::tools::coilpack::Compress(AsBytes(text), lvl));
        ASSERT_EQ(Tool({"coilpack", "decompress", PathOf("plain.cpk"), PathOf("plain.out")}).code, 0);
        EXPECT_EQ(ReadHostFile(PathOf("plain.out")), text);
    }
}

TEST(CoilpackTool, BigFilesDecodeInPiecesAndARefusalOnTheWayLeavesNoFile) {
    // Several input and output pieces; the cut stream fails only after output has been written.
    Bytes raw;
    for (auto& sample : corvalo::tools::coilpack::Corpus(1 << 20)) raw.insert(raw.end(), sample.bytes.begin(), sample.bytes.end());
    const Bytes stream = corvalo::tools::coilpack::Compress(raw, 1);
    ASSERT_GT(stream.size(), 300u * 1024);
    WriteDiscFile("tool/big.cpk", stream);
    WriteDiscFile("tool/bigcut.cpk", std::span(stream.data(), stream.size() - 1000));
    ASSERT_EQ(Tool({"coilpack", "decompress", PathOf("big.cpk"), PathOf("big.out")}).code, 0);
    EXPECT_TRUE(AsBytes(ReadHostFile(PathOf("big.out"))) == raw);

    ToolRun r = Tool({"coilpack", "decompress", PathOf("bigcut.cpk"), PathOf("big.out")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("truncated"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(PathOf("big.out")));
}

TEST(CoilpackTool, FailuresExitWithOneLine) {
    const Bytes good = corvalo::tools::coilpack::Compress(AsBytes("some bytes to pack, some bytes to pack"), 9);
    WriteDiscFile("tool/good.cpk", good);
    WriteDiscFile("tool/truncated.cpk", std::span(good.data(), good.size() - 3));
    WriteDiscFile("tool/notcoilpack.cpk", "plain text, not a stream");
    WriteDiscFile("tool/huge.cpk", Bytes{0x90, 0xFB, 0xFF, 0xFF, 0xFF, 0xF0, 0xFC});
    WriteDiscFile("tool/before.cpk", Bytes{0x10, 0xFB, 0, 0, 10, 0x1C, 0x05, 0xFC});
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* says;
    };
    const Case cases[] = {
        {{"coilpack"}, 2, "missing"},
        {{"coilpack", "squash", "a", "b"}, 2, "unknown action"},
        {{"coilpack", "compress", "--level", "10", PathOf("good.cpk"), PathOf("x")}, 2, "level"},
        {{"coilpack", "compress", "--level"}, 2, "level"},
        {{"coilpack", "compress", PathOf("good.cpk")}, 2, "input and an output"},
        {{"coilpack", "decompress", PathOf("good.cpk")}, 2, "input and an output"},
        {{"coilpack", "compress", PathOf("missing"), PathOf("x")}, 1, "cannot be read"},
        {{"coilpack", "decompress", PathOf("missing"), PathOf("x")}, 1, "cannot be read"},
        {{"coilpack", "decompress", PathOf("truncated.cpk"), PathOf("x")}, 1, "truncated"},
        {{"coilpack", "decompress", PathOf("notcoilpack.cpk"), PathOf("x")}, 1, "bad signature"},
        {{"coilpack", "decompress", PathOf("huge.cpk"), PathOf("x")}, 1, "declares more"},
        {{"coilpack", "decompress", PathOf("before.cpk"), PathOf("x")}, 1, "before the start"},
        {{"coilpack", "decompress", PathOf("good.cpk"), (DiscPath() / "no/such/dir/x").string()}, 1, "cannot be written"},
    };
    for (const Case& c : cases) {
        ToolRun r = Tool(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.back();
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        if (c.code == 1) {
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
    }
    EXPECT_TRUE(ReadHostFile(PathOf("x")).empty());  // nothing written for a refused input
}

}  // namespace
