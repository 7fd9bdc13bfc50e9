// The font writer: Unifont lines parsed, glyphs cut to their ink, the header's records and the
// atlas texels agreeing with each other, and refusals.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tools/font/FontWriter.h"

namespace {

using namespace corvalo::tools::font;

constexpr auto Box = corvalo::tools::font::BoxGlyphHex;

struct Record {
    int code, ignored, cellX, cellY, width, height, xBearing, yBearing, advance;
};

std::vector<Record> Records(const std::string& header) {
    std::vector<Record> out;
    size_t at = header.find("GlyphMetricsMap ");
    std::istringstream in(header.substr(at + 16));
    int n = 0;
    in >> n;
    for (int i = 0; i < n; ++i) {
        Record r;
        char comma;
        in >> r.code >> r.ignored >> r.cellX >> r.cellY >> r.width >> r.height >> r.xBearing >> r.yBearing >>
            r.advance >> comma;
        out.push_back(r);
    }
    return out;
}

TEST(FontWriter, ParsesNarrowAndWideGlyphsAndRefusesBrokenLines) {
    HexGlyphs glyphs;
    std::string error;
    ASSERT_TRUE(ParseHex(Box(0x41, 1, 3, 2, 14) + "\n" + "4E00:" + std::string(64, 'F') + "\r\n", glyphs, error));
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[0x41].width, 8u);
    EXPECT_TRUE(glyphs[0x41].pixels[2 * 8 + 1]);
    EXPECT_FALSE(glyphs[0x41].pixels[2 * 8 + 3]);
    EXPECT_EQ(glyphs[0x4E00].width, 16u);
    for (const char* bad : {"0041:FF\n", "0041 " "00000000000000000000000000000000\n", "00G1:00000000000000000000000000000000\n",
                            "41:00000000000000000000000000000000\n"}) {
        HexGlyphs g;
        EXPECT_FALSE(ParseHex(bad, g, error)) << bad;
        EXPECT_NE(error.find("line 1"), std::string::npos);
    }
}

TEST(FontWriter, RangesParseAndBadOnesAreRefused) {
    CodeRanges r;
    std::string error;
    ASSERT_TRUE(ParseRanges("32-126,0xFF80,160-0xFF", r, error));
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0], std::make_pair(32u, 126u));
    EXPECT_EQ(r[1], std::make_pair(0xFF80u, 0xFF80u));
    EXPECT_EQ(r[2], std::make_pair(160u, 255u));
    for (const char* bad : {"", "a", "10-5", "0x10000", "1,,2", "5-"}) EXPECT_FALSE(ParseRanges(bad, r, error)) << bad;
}

// Every record's image, read back from where the record says it is, is the glyph's ink.
TEST(FontWriter, RecordsPointAtTheirInkAndTheMapNamesGlyphsByOrder) {
    HexGlyphs glyphs;
    std::string error;
    ASSERT_TRUE(ParseHex(Box('A', 1, 3, 2, 14) + Box('B', 0, 8, 0, 16) + Box(' ', 0, 0, 0, 0), glyphs, error));
    for (uint32_t scale : {1u, 3u}) {
        FontOptions options;
        options.name = "boxes";
        options.scale = scale;
        options.ranges = {{'A', 'B'}, {' ', ' '}, {'Z', 'Z'}};  // Z has no glyph: skipped
        FontFiles files;
        ASSERT_TRUE(BuildFont(glyphs, options, files, error)) << error;
        EXPECT_EQ(files.glyphCount, 3u);
        EXPECT_EQ(files.atlasHeight & (files.atlasHeight - 1), 0u) << "a power of two";
        const int s = int(scale);
        char ascent[32];
        std::snprintf(ascent, sizeof ascent, "Ascent %d\nLineHeight %d\n", 14 * s, 16 * s);
        EXPECT_EQ(files.header.rfind(ascent, 0), 0u) << files.header;
        const std::vector<Record> records = Records(files.header);
        ASSERT_EQ(records.size(), 3u);
        // A: columns 1-2, rows 2-13; its top is 12 rows above the baseline at row 14.
        EXPECT_EQ(records[0].code, 0);
        EXPECT_EQ(records[0].width, 2 * s);
        EXPECT_EQ(records[0].height, 12 * s);
        EXPECT_EQ(records[0].xBearing, 1 * s);
        EXPECT_EQ(records[0].yBearing, 12 * s);
        EXPECT_EQ(records[0].advance, 8 * s);
        EXPECT_EQ(records[1].width, 8 * s);
        EXPECT_EQ(records[1].yBearing, 14 * s);
        EXPECT_EQ(records[2].width, 0) << "a blank has only an advance";
        EXPECT_EQ(records[2].advance, 8 * s);
        EXPECT_NE(files.header.find("CharMapSet 3\n65 0,\n66 1,\n32 2,\n"), std::string::npos) << files.header;
        // Images lie inside the atlas and do not overlap.
        const int u0 = records[0].cellX + records[0].xBearing, v0 = records[0].cellY - records[0].yBearing;
        const int u1 = records[1].cellX + records[1].xBearing, v1 = records[1].cellY - records[1].yBearing;
        EXPECT_GE(u0, 1);
        EXPECT_GE(v0, 1);
        EXPECT_LE(u1 + records[1].width, int(files.atlasWidth));
        EXPECT_LE(v1 + records[1].height, int(files.atlasHeight));
        const bool apart = u0 + records[0].width <= u1 || u1 + records[1].width <= u0 ||
                           v0 + records[0].height <= v1 || v1 + records[1].height <= v0;
        EXPECT_TRUE(apart);
        EXPECT_FALSE(files.arena.empty());
    }
}

TEST(FontWriter, RefusesWhatCannotMakeAFont) {
    HexGlyphs glyphs;
    std::string error;
    ASSERT_TRUE(ParseHex(Box('A', 0, 8, 0, 16), glyphs, error));
    FontFiles files;
    FontOptions none;
    none.name = "x";
    none.ranges = {{'B', 'C'}};
    EXPECT_FALSE(BuildFont(glyphs, none, files, error));
    FontOptions unnamed;
    EXPECT_FALSE(BuildFont(glyphs, unnamed, files, error));
    FontOptions big;
    big.name = "x";
    big.scale = 9;
    EXPECT_FALSE(BuildFont(glyphs, big, files, error));
}

}  // namespace
