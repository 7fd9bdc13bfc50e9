// The font writer: Unifont lines parsed, glyphs cut to their ink, the header's records and the
// atlas texels agreeing with each other, and refusals; the font a program carries (the characters
// of its texts, the texture file and the C++ source the build compiles).

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/gx/GX.h"
#include "platform/gx/Texels.h"
#include "platform/tpl/TPL.h"
#include "tools/cli/HostFiles.h"
#include "tools/font/FontWriter.h"
#include "tools/lang/LangTool.h"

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

// Each game font is written at the scale that makes its ascent about one unit at the base scale
// the font manager gives it; a bold font's "I" (one column in the glyph source) is two wide.
TEST(FontWriter, GameFontsMatchTheirBaseScaleAndBoldThickensStrokes) {
    struct Case {
        float baseScale;
        uint32_t scale;
    };
    for (const Case& c : {Case{0.03625f, 2}, Case{0.03635f, 2}, Case{0.06525f, 1}, Case{0.0736f, 1}, Case{0.0745f, 1},
                          Case{0.0f, 1}, Case{0.001f, 8}}) {
        SCOPED_TRACE(c.baseScale);
        EXPECT_EQ(GameFontScale(c.baseScale), c.scale);
    }
    HexGlyphs glyphs;
    std::string error;
    ASSERT_TRUE(ParseHex(BoxGlyphHex('I', 3, 4, 2, 14), glyphs, error)) << error;
    for (bool bold : {false, true}) {
        FontOptions options;
        options.name = "t";
        options.ranges = {{'I', 'I'}};
        options.bold = bold;
        FontAtlas atlas;
        ASSERT_TRUE(LayOutFont(glyphs, options, atlas, error)) << error;
        // The glyph record's width (the fifth number of its line).
        const size_t at = atlas.header.find("\n0 0 ");
        ASSERT_NE(at, std::string::npos) << atlas.header;
        int index = 0, zero = 0, x = 0, y = 0, width = 0;
        ASSERT_EQ(std::sscanf(atlas.header.c_str() + at + 1, "%d %d %d %d %d", &index, &zero, &x, &y, &width), 5);
        EXPECT_EQ(width, bold ? 2 : 1);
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


TEST(FontEmbed, TextsAddTheirCharactersOnceAndBrokenUtf8IsRefused) {
    const struct {
        const char* text;
        CodeRanges added;  // beyond the printable ASCII the ranges start with
    } kCases[] = {
        {"plain ASCII, tabs\tand line feeds\r\n", {}},
        {"caf\xC3\xA9 \xC3\xA9t\xC3\xA9", {{0xE9, 0xE9}}},                                      // once, however often
        {"\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF", {{0x30C7, 0x30C7}, {0x30A3, 0x30A3}, {0x30B9, 0x30B9}, {0x30AF, 0x30AF}}},
        {"beyond 16 bits: \xF0\x9F\x98\x80", {}},                                             // no 16-bit code for it
        {"\xC2\x85 \x7F", {}},  // control characters: C1's 0x85 and DEL as well as C0
    };
    for (const auto& c : kCases) {
        CodeRanges ranges = kDefaultRanges;
        std::string error;
        ASSERT_TRUE(AddTextCodes(c.text, ranges, error)) << c.text << ": " << error;
        CodeRanges want = kDefaultRanges;
        want.insert(want.end(), c.added.begin(), c.added.end());
        EXPECT_EQ(ranges, want) << c.text;
    }
    for (const char* broken : {"\xC3", "ok \x80", "\xFF", "\xE3\x83", "\xE3\x83z"}) {
        CodeRanges ranges = kDefaultRanges;
        std::string error;
        EXPECT_FALSE(AddTextCodes(broken, ranges, error)) << broken;
        EXPECT_NE(error.find("UTF-8"), std::string::npos) << error;
    }
}

// The carried font is the same layout as the written one, its atlas an IA8 image that the
// console's texture reader accepts and whose texels are the atlas.
TEST(FontEmbed, TheTextureFileHoldsTheAtlasAndTheHeaderIsTheLayouts) {
    HexGlyphs glyphs;
    std::string error;
    ASSERT_TRUE(ParseHex(Box('A', 1, 3, 2, 14) + Box('B', 0, 8, 0, 16), glyphs, error));
    FontOptions options;
    options.name = "carried";
    options.ranges = {{'A', 'B'}};
    FontAtlas atlas;
    ASSERT_TRUE(LayOutFont(glyphs, options, atlas, error)) << error;
    EmbeddedFont font;
    ASSERT_TRUE(BuildEmbeddedFont(glyphs, options, font, error)) << error;
    EXPECT_EQ(font.header, atlas.header);
    EXPECT_EQ(font.glyphCount, 2u);

    const auto* file = reinterpret_cast<const TPLPalette*>(font.tpl.data());
    const uint32_t size = uint32_t(font.tpl.size());
    ASSERT_TRUE(TPLBind(file, size));
    TPLDescriptor image{};
    ASSERT_TRUE(TPLGet(file, size, 0, &image));
    EXPECT_EQ(uint32_t(image.textureHeader->format), uint32_t(GX_TF_IA8));
    ASSERT_EQ(uint32_t(image.textureHeader->width), atlas.width);
    ASSERT_EQ(uint32_t(image.textureHeader->height), atlas.height);
    std::vector<uint32_t> texels(size_t(atlas.width) * atlas.height);
    ASSERT_TRUE(platform::gx::DecodeTexture(GX_TF_IA8, {image.image, image.imageSize}, atlas.width, atlas.height, {}, 0,
                                            texels));
    size_t set = 0;
    for (size_t i = 0; i < texels.size(); ++i) {
        EXPECT_EQ(texels[i] & 0xFF, atlas.rgba[i] & 0xFF) << "alpha of texel " << i;
        set += (atlas.rgba[i] & 0xFF) != 0;
    }
    EXPECT_EQ(set, 2u * 12 + 8u * 16) << "the ink of both glyphs";
}

// The bytes of `name` in a generated source, read back.
std::vector<uint8_t> ArrayOf(const std::string& source, const std::string& name) {
    std::vector<uint8_t> out;
    const size_t at = source.find(name + "[] = {");
    if (at == std::string::npos) return out;
    const size_t end = source.find("};", at);
    std::istringstream in(source.substr(at + name.size() + 6, end - at - name.size() - 6));
    unsigned v = 0;
    char comma = 0;
    while (in >> v >> comma) out.push_back(uint8_t(v));
    return out;
}

TEST(FontEmbed, TheSourceCarriesBothFilesByteForByte) {
    EmbeddedFont font;
    font.header = "Ascent 14\nLineHeight 16\n";
    for (int i = 0; i < 100; ++i) font.tpl.push_back(uint8_t(i * 37));
    font.glyphCount = 3;
    const std::string source = EmbeddedFontSource(font, "Game::CarriedFont");
    EXPECT_NE(source.find("namespace Game::CarriedFont {"), std::string::npos);
    EXPECT_NE(source.find("alignas(32) extern const uint8_t kTexture[]"), std::string::npos);
    EXPECT_EQ(ArrayOf(source, "kTexture"), font.tpl);
    const std::vector<uint8_t> header = ArrayOf(source, "kHeader");
    EXPECT_EQ(std::string(header.begin(), header.end()), font.header);
    EXPECT_NE(source.find("kTextureSize = 100;"), std::string::npos);
    EXPECT_NE(source.find("kHeaderSize = 24;"), std::string::npos);
    EXPECT_NE(source.find("kGlyphCount = 3;"), std::string::npos);
}

// The command the build runs: the characters come from the texts, and a refusal leaves no source
// behind (a half-written one would be compiled by the next build).
TEST(FontEmbed, TheCommandWritesTheSourceOrNothing) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(::testing::TempDir()) / "font_embed";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string hex = (dir / "glyphs.hex").string(), text = (dir / "text.txt").string(),
                      broken = (dir / "broken.txt").string(), out = (dir / "Font.cpp").string();
    std::ofstream(hex) << Box('A', 0, 8, 0, 16) << Box(0xE9, 0, 4, 0, 8);
    std::ofstream(text) << "caf\xC3\xA9";
    std::ofstream(broken) << "caf\xC3";
    const struct {
        std::vector<std::string> args;
        int code;
    } kCases[] = {
        {{"embed", hex, "--namespace", "A::B", "--text", text, out}, 0},
        {{"embed", hex, "--namespace", "A::", "--text", text, out}, 2},
        {{"embed", hex, "--namespace", "1A", out}, 2},
        {{"embed", hex, "--namespace", "A", "--text", broken, out}, 1},
        {{"embed", hex, "--namespace", "A", "--text", (dir / "missing.txt").string(), out}, 1},
        {{"embed", (dir / "missing.hex").string(), "--namespace", "A", out}, 1},
        {{"embed", hex, "--namespace", "A", "--bogus", out}, 2},
    };
    for (const auto& c : kCases) {
        fs::remove(out);
        std::vector<const char*> argv;
        for (const std::string& a : c.args) argv.push_back(a.c_str());
        EXPECT_EQ(RunFontEmbed(int(argv.size()), argv.data()), c.code) << c.args[3] << " " << c.args.back();
        EXPECT_EQ(fs::exists(out), c.code == 0) << c.args[3];
        EXPECT_FALSE(fs::exists(out + ".part"));
    }
    // The successful run's font holds 'A' and the text's é (and no other glyph: the hex has none).
    EXPECT_EQ(RunFontEmbed(7, std::vector<const char*>{"embed", hex.c_str(), "--namespace", "A::B", "--text", text.c_str(),
                                                        out.c_str()}
                                   .data()),
              0);
    std::string source;
    ASSERT_TRUE(corvalo::tools::ReadHostFile(out, source));
    EXPECT_NE(source.find("kGlyphCount = 2;"), std::string::npos);
}

}  // namespace

namespace {

// The codes of a UTF-8 text from the space up (line ends and other controls have no glyph).
std::set<uint32_t> TextCodes(const std::string& text) {
    std::set<uint32_t> out;
    for (size_t i = 0; i < text.size();) {
        const uint8_t b = uint8_t(text[i]);
        const int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        uint32_t code = extra == 0 ? b : b & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < text.size(); ++k) code = code << 6 | (uint8_t(text[i + k]) & 0x3F);
        i += size_t(extra) + 1;
        if (code >= 0x20 && (code < 0x7F || code >= 0xA0)) out.insert(code);
    }
    return out;
}

// The character codes a .bmpFont header maps to glyphs.
std::set<uint32_t> MappedCodes(const std::string& header) {
    std::set<uint32_t> out;
    const size_t at = header.find("CharMapSet ");
    if (at == std::string::npos) return out;
    std::istringstream in(header.substr(at + 11));
    int n = 0;
    in >> n;
    for (int i = 0; i < n; ++i) {
        uint32_t code = 0, glyph = 0;
        char comma = 0;
        if (!(in >> code >> glyph >> comma)) break;
        out.insert(code);
    }
    return out;
}

}  // namespace

// The five game fonts written for all seven packs hold every character the packs use, so that no
// text of any language falls to the missing glyph; a text whose character the glyph source lacks
// makes no fonts, naming the character.
TEST(FontWriter, GameFontsHoldEveryCharacterOfTheLanguagePacks) {
    std::string texts, error;
    for (const char* language : {"english", "french", "german", "italian", "spanish", "dutch", "japanese"}) {
        std::array<std::string, 3> lists;
        ASSERT_TRUE(corvalo::tools::lang::ReadSources(std::string(CORVALO_DISC_SOURCES) + "/fe/languages/" + language, lists,
                                                      error))
            << error;
        for (const std::string& list : lists) texts += list + "\n";
    }
    const std::set<uint32_t> wanted = TextCodes(texts);
    ASSERT_TRUE(wanted.count(0x8A9E)) << "the Japanese pack's 語 is among the texts";
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "pack-fonts";
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(WriteGameFonts(kUnifontHex, dir.string(), texts, error)) << error;
    int fonts = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        if (e.path().extension() != ".bmpFont") continue;
        ++fonts;
        std::string header;
        ASSERT_TRUE(corvalo::tools::ReadHostFile(e.path().string(), header));
        const std::set<uint32_t> mapped = MappedCodes(header);
        std::string missing;
        for (uint32_t code : wanted)
            if (!mapped.count(code)) {
                char name[16];
                std::snprintf(name, sizeof name, " U+%04X", unsigned(code));
                missing += name;
            }
        EXPECT_TRUE(missing.empty()) << e.path().filename() << " lacks" << missing;
    }
    EXPECT_EQ(fonts, 5);

    HexGlyphs boxes;
    ASSERT_TRUE(ParseHex(Box('A', 0, 8, 0, 16) + Box('B', 0, 8, 0, 16), boxes, error));
    EXPECT_TRUE(WriteGameFonts(boxes, (dir / "boxes").string(), "AB", error)) << error;
    EXPECT_FALSE(WriteGameFonts(boxes, (dir / "euro").string(), "A \xe2\x82\xac", error));
    EXPECT_NE(error.find("U+20AC"), std::string::npos) << error;
}

// The faces the credits tell apart, on a one-pixel stroke (column 3, rows 2 to 13): bold one pixel
// wider, solid two wider and one taller, outline the hollow ring around the bold stroke, its
// middle clear; the game fonts named outline and solid take those faces.
TEST(FontWriter, OutlineAndSolidFacesAreDrawnFromTheStrokes) {
    HexGlyphs glyphs;
    std::string error;
    ASSERT_TRUE(ParseHex(Box('I', 3, 4, 2, 14), glyphs, error)) << error;
    const struct {
        const char* name;
        bool bold;
        FontFace face;
        int width, height;
        bool hollow;  // the stroke's own texel is clear
    } faces[] = {
        {"regular", false, FontFace::Regular, 1, 12, false},
        {"bold", true, FontFace::Regular, 2, 12, false},
        {"solid", false, FontFace::Solid, 3, 13, false},
        {"outline", false, FontFace::Outline, 4, 14, true},
    };
    for (const auto& f : faces) {
        SCOPED_TRACE(f.name);
        FontOptions options;
        options.name = f.name;
        options.ranges = {{'I', 'I'}};
        options.bold = f.bold;
        options.face = f.face;
        FontAtlas atlas;
        ASSERT_TRUE(LayOutFont(glyphs, options, atlas, error)) << error;
        const std::vector<Record> records = Records(atlas.header);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].width, f.width);
        EXPECT_EQ(records[0].height, f.height);
        // The texel of the source stroke at row 8: column 3 of the glyph, inside the image.
        const int u = records[0].cellX + 3, v = records[0].cellY - (14 - 8);
        const uint32_t texel = atlas.rgba[size_t(v) * atlas.width + size_t(u)];
        EXPECT_EQ(texel == 0, f.hollow) << std::hex << texel;
    }
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "faces";
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(WriteGameFonts(glyphs, dir.string(), error)) << error;
    std::string outline, solid, tempo;
    ASSERT_TRUE(corvalo::tools::ReadHostFile((dir / "CopalStd-Outline.bmpFont").string(), outline));
    ASSERT_TRUE(corvalo::tools::ReadHostFile((dir / "CopalStd-Solid.bmpFont").string(), solid));
    ASSERT_TRUE(corvalo::tools::ReadHostFile((dir / "TempoStd-HeavyCondensed.bmpFont").string(), tempo));
    EXPECT_EQ(Records(outline).at(0).width, 4);
    EXPECT_EQ(Records(solid).at(0).width, 3);
    EXPECT_EQ(Records(tempo).at(0).width, 2);
}
