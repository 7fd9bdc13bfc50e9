// `corvalo-tool render`: a texture arena from a PNG, dumped back.

#include <gtest/gtest.h>

#include "tests/support/TestPlatform.h"
#include "tools/cli/tests/ToolRun.h"
#include "tools/tpl/TplWriter.h"

namespace {

TEST(RenderTool, TextureArenaFromAPngDumpsItsLevelsAndTableOfContents) {
    corvalo::tools::tpl::Image img;
    img.width = 16, img.height = 8;
    for (uint32_t i = 0; i < 16 * 8; ++i) img.rgba.push_back(0x20406080u + i * 0x01000000u);
    const std::string png = (corvalo::test::DiscPath() / "card.png").string();
    const std::string rg2 = (corvalo::test::DiscPath() / "card.rg2").string();
    std::string error;
    ASSERT_TRUE(corvalo::tools::tpl::WritePng(png, img, error)) << error;
    auto made = corvalo::test::Tool({"render", "texture", png, rg2, "--name", "card", "--format", "RGB565", "--mips"});
    ASSERT_EQ(made.code, 0) << made.err;
    auto dump = corvalo::test::Tool({"render", "dump", rg2});
    ASSERT_EQ(dump.code, 0) << dump.err;
    EXPECT_NE(dump.out.find("Texture format 0x1004 16x8 levels 5 flags 0"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("card type 0x200e8 -> 0"), std::string::npos) << dump.out;

    struct Case {
        std::vector<std::string> args;
        int code;
    } bad[] = {
        {{"render", "texture", png, rg2, "--name", "card", "--format", "RGB9"}, 2},
        {{"render", "texture", png, rg2, "--format", "I8"}, 2},
        {{"render", "texture", png, rg2, "--name", "x", "--format", "C8", "--mips"}, 2},  // an indexed texture has no mips
        {{"render", "dump", png}, 1},
        {{"render", "dump"}, 2},
    };
    for (const Case& c : bad) EXPECT_EQ(corvalo::test::Tool(c.args).code, c.code) << c.args.back();
}

}  // namespace
