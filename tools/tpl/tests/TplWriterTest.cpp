#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gx/Texels.h"
#include "tests/support/TestPlatform.h"
#include "tools/cli/Subcommands.h"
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

}  // namespace
