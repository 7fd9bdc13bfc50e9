// Colour-indexed textures from RGBA images: the indices decode through their palette to the
// image's colours, images of more colours than the format indexes are refused, and `render
// texture --format C8` lists the palette under "<name>.Palette" beside the texture.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gx/Texels.h"
#include "tools/cli/HostFiles.h"
#include "tools/cli/tests/ToolRun.h"
#include "tools/render/RenderResourceWriter.h"
#include "tools/tpl/TplWriter.h"

namespace {

namespace fs = std::filesystem;
namespace rd = corvalo::tools::render;

// An image of `colours` distinct colours in vertical stripes, 16 x 8.
std::vector<uint32_t> Stripes(uint32_t colours, uint8_t alpha = 255) {
    std::vector<uint32_t> rgba(16 * 8);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 16; ++x) {
            const uint32_t c = (y * 16 + x) % colours;
            // Red and green in steps of 8, so that every colour stays apart in five bits.
            rgba[y * 16 + x] = (c & 31) << 27 | ((c >> 5) & 31) << 19 | 0x40u << 8 | alpha;
        }
    return rgba;
}

TEST(IndexedTexture, IndicesDecodeThroughThePaletteToTheImage) {
    struct Case {
        const char* name;
        uint32_t format;
        uint32_t colours;
        uint8_t alpha;
        bool encodes;
    } cases[] = {
        {"C8, 8 colours", renderengine::PIXELFORMAT_C8, 8, 255, true},
        {"C8, 128 colours", renderengine::PIXELFORMAT_C8, 128, 255, true},
        {"C4, 16 colours", renderengine::PIXELFORMAT_C4, 16, 255, true},
        {"C4, translucent", renderengine::PIXELFORMAT_C4, 4, 0x80, true},
        {"C4, 17 colours", renderengine::PIXELFORMAT_C4, 17, 255, false},
        {"a direct format", renderengine::PIXELFORMAT_RGB565, 4, 255, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint32_t> image = Stripes(c.colours, c.alpha);
        rd::TextureRecord t;
        std::vector<uint16_t> palette;
        std::string error;
        ASSERT_EQ(rd::EncodeIndexedTexture(c.format, 16, 8, image, t, palette, error), c.encodes) << error;
        if (!c.encodes) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(palette.size(), size_t(c.colours));
        ASSERT_EQ(t.levels.size(), 1u);
        std::vector<uint8_t> tlut;
        for (uint16_t e : palette) tlut.push_back(uint8_t(e >> 8)), tlut.push_back(uint8_t(e));
        std::vector<uint32_t> decoded(image.size());
        // The GP's own numbers: the texture format's low byte, and 2 for an RGB5A3 palette.
        ASSERT_TRUE(platform::gx::DecodeTexture(c.format & 0xFF, t.levels[0], 16, 8, tlut, 2, decoded));
        for (size_t i = 0; i < image.size(); ++i)
            for (int ch = 0; ch < 4; ++ch) {
                const int want = int(image[i] >> (24 - 8 * ch) & 255), got = int(decoded[i] >> (24 - 8 * ch) & 255);
                // Opaque entries keep five bits a channel, translucent ones four and three of alpha.
                EXPECT_NEAR(got, want, c.alpha == 255 ? 8 : 32) << "pixel " << i << " channel " << ch;
            }
    }
    rd::TextureRecord t;
    std::vector<uint16_t> palette;
    std::string error;
    std::vector<uint32_t> many(32 * 16);
    for (uint32_t i = 0; i < many.size(); ++i) many[i] = i << 8 | 255;
    EXPECT_FALSE(rd::EncodeIndexedTexture(renderengine::PIXELFORMAT_C8, 32, 16, many, t, palette, error))
        << "512 colours in an 8-bit index";
}

TEST(IndexedTexture, TheToolListsThePaletteUnderTheTexturesName) {
    const fs::path dir = fs::path(testing::TempDir()) / "render-c8";
    fs::create_directories(dir);
    corvalo::tools::tpl::Image image;
    image.width = 16, image.height = 8;
    image.rgba = Stripes(8);
    std::string error;
    ASSERT_TRUE(corvalo::tools::tpl::WritePng((dir / "sheet.png").string(), image, error)) << error;
    const std::string png = (dir / "sheet.png").string(), out = (dir / "sheet.rg2").string();
    ASSERT_EQ(corvalo::test::Tool({"render", "texture", png, out, "--name", "sheet", "--format", "C8"}).code, 0);
    const corvalo::test::ToolRun dump = corvalo::test::Tool({"render", "dump", out});
    ASSERT_EQ(dump.code, 0) << dump.err;
    EXPECT_NE(dump.out.find("Texture format 0x10809 16x8"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("Palette format 0x1005 length 8"), std::string::npos) << dump.out;
    char key[32];
    std::snprintf(key, sizeof key, "%016" PRIx64 " sheet", rd::PaletteKey("sheet"));
    EXPECT_NE(dump.out.find(key), std::string::npos) << dump.out;
    EXPECT_EQ(corvalo::test::Tool({"render", "texture", png, out, "--name", "sheet", "--format", "C8", "--mips"}).code, 2)
        << "no mip chain for an indexed texture";
}

}  // namespace
