#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gx/Texels.h"
#include "platform/tpl/TPL.h"
#include "tests/support/TestPlatform.h"
#include "tools/cli/Subcommands.h"
#include "tools/cli/tests/ToolRun.h"
#include "tools/tpl/TplWriter.h"

namespace {

using corvalo::tools::tpl::Image;
using platform::gx::PackRgba;

int RunTpl(std::vector<std::string> args) {
    std::vector<const char*> argv{"corvalo-tool", "tpl"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    testing::internal::CaptureStderr();
    int code = corvalo::tools::RunTool(int(argv.size()), argv.data());
    testing::internal::GetCapturedStderr();
    return code;
}

class TplTool : public testing::Test {
protected:
    void SetUp() override {
        dir = corvalo::test::DiscPath() / "tpltool";
        std::filesystem::create_directories(dir);
        image = Image{12, 10, std::vector<uint32_t>(120)};
        for (uint32_t i = 0; i < 120; ++i)
            image.rgba[i] = i % 3 == 0 ? PackRgba(255, 0, 0, 255) : i % 3 == 1 ? PackRgba(0, 0, 255, 255) : PackRgba(0x22, 0x44, 0x66, 0x92);
        std::string error;
        ASSERT_TRUE(corvalo::tools::tpl::WritePng(Path("in.png"), image, error)) << error;
    }
    std::string Path(const char* name) { return (dir / name).string(); }
    std::filesystem::path dir;
    Image image;
};

TEST_F(TplTool, MakeThenShowGivesThePictureBack) {
    for (const char* format : {"RGB5A3", "RGBA8", "C8"}) {
        ASSERT_EQ(RunTpl({"make", Path("in.png"), Path("out.tpl"), "--format", format}), 0) << format;
        ASSERT_EQ(RunTpl({"show", Path("out.tpl"), Path("back.png")}), 0) << format;
        Image back;
        std::string error;
        ASSERT_TRUE(corvalo::tools::tpl::ReadPng(Path("back.png"), back, error)) << error;
        EXPECT_EQ(back.width, image.width);
        EXPECT_EQ(back.rgba, image.rgba) << format;
    }
}

TEST_F(TplTool, BadArgumentsAndBadFilesFail) {
    ASSERT_EQ(RunTpl({"make", Path("in.png"), Path("out.tpl"), "--format", "RGB565"}), 0);
    std::ifstream in(Path("out.tpl"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(Path("cut.tpl"), std::ios::binary).write(bytes.data(), std::streamsize(bytes.size() / 2));
    struct Case {
        std::vector<std::string> args;
        int code;
    };
    const Case cases[] = {
        {{}, 2},
        {{"make", Path("in.png")}, 2},
        {{"make", Path("in.png"), Path("x.tpl"), "--format", "RGB9"}, 1},
        {{"make", Path("missing.png"), Path("x.tpl"), "--format", "I8"}, 1},
        {{"show", Path("cut.tpl"), Path("x.png")}, 1},
        {{"show", Path("out.tpl"), Path("x.png"), "--image", "1"}, 1},
        {{"show", Path("out.tpl"), Path("x.png"), "--image", "x"}, 2},
        {{"show", Path("missing.tpl"), Path("x.png")}, 1},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        EXPECT_EQ(RunTpl(c.args), c.code) << joined;
    }
}

uint32_t Crc32(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

// Sizes the file cannot hold are refused with one line before the pixels are decoded: real
// pictures too wide or too tall, and a tiny PNG whose header claims a huge picture.
TEST_F(TplTool, MakeRefusesSizesTheFormatCannotHold) {
    struct Case {
        const char* name;
        uint32_t width, height;
        bool claimOnly;  // the header says so; the pixels are those of a 1x1 picture
    };
    const Case cases[] = {
        {"wide.png", kTPLMaxSide + 1, 1, false},
        {"tall.png", 1, kTPLMaxSide + 1, false},
        {"over16bits.png", 70000, 1, false},
        {"claim.png", 30000, 30000, true},
    };
    for (const Case& c : cases) {
        std::string error;
        if (c.claimOnly) {
            ASSERT_TRUE(corvalo::tools::tpl::WritePng(Path(c.name), Image{1, 1, {0xFF0000FFu}}, error)) << error;
            std::ifstream in(Path(c.name), std::ios::binary);
            std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            in.close();
            ASSERT_GT(png.size(), 33u);
            // IHDR: length at 8, type at 12, width and height at 16, CRC of type and data at 29.
            for (int i = 0; i < 4; ++i) {
                png[16 + i] = uint8_t(c.width >> (24 - 8 * i));
                png[20 + i] = uint8_t(c.height >> (24 - 8 * i));
            }
            const uint32_t crc = Crc32(png.data() + 12, 17);
            for (int i = 0; i < 4; ++i) png[29 + i] = uint8_t(crc >> (24 - 8 * i));
            std::ofstream(Path(c.name), std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                                 std::streamsize(png.size()));
        } else {
            ASSERT_TRUE(corvalo::tools::tpl::WritePng(
                Path(c.name), Image{c.width, c.height, std::vector<uint32_t>(size_t(c.width) * c.height, 0xFFu)}, error))
                << error;
        }
        std::filesystem::remove(Path("big.tpl"));
        corvalo::test::ToolRun run = corvalo::test::Tool({"tpl", "make", Path(c.name), Path("big.tpl"), "--format", "I8"});
        EXPECT_EQ(run.code, 1) << c.name;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height) + " pixels";
        EXPECT_NE(run.err.find(size + "; a texture is at most 1024x1024"), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(Path("big.tpl"))) << c.name;
    }
    // The writer refuses them too, whoever calls it.
    std::string error;
    const Image wide{kTPLMaxSide + 1, 1, std::vector<uint32_t>(kTPLMaxSide + 1)};
    EXPECT_TRUE(corvalo::tools::tpl::WriteTpl({wide}, {{}}, error).empty());
    EXPECT_NE(error.find("at most 1024x1024"), std::string::npos) << error;
    const Image largest{kTPLMaxSide, 1, std::vector<uint32_t>(kTPLMaxSide)};
    EXPECT_FALSE(corvalo::tools::tpl::WriteTpl({largest}, {{}}, error).empty()) << error;
}

}  // namespace
