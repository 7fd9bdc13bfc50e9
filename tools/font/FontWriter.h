#pragma once
// Bitmap fonts from GNU Unifont ".hex" glyphs: a ".bmpFont" text header (ascent, line height,
// glyph metrics, character map) and a texture arena (".rg2") whose table of contents lists one
// IA8 atlas as "<name>.Texture". The glyph images are white with full alpha where a pixel is set
// and clear elsewhere. Used by the demo disc and by any code that needs a font of its own.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace corvalo::tools::font {

// One Unifont glyph: 16 rows of `width` (8 or 16) pixels, row-major, true where set.
struct HexGlyph {
    uint32_t width = 0;
    std::vector<bool> pixels;
};
using HexGlyphs = std::map<uint32_t, HexGlyph>;

// Parses "CODE:BITS" lines (32 hex digits for 8 x 16 glyphs, 64 for 16 x 16). False, with the line
// number in `error`, at the first malformed line; empty lines are skipped.
bool ParseHex(const std::string& text, HexGlyphs& out, std::string& error);

// One "CODE:BITS" line of an 8 x 16 glyph with one filled rectangle (columns x0 to x1 - 1, rows
// y0 to y1 - 1): the shape of small test fonts.
std::string BoxGlyphHex(uint32_t code, int x0, int x1, int y0, int y1);

// Inclusive code ranges; "32-126,160-255,0x2026" style.
using CodeRanges = std::vector<std::pair<uint32_t, uint32_t>>;
bool ParseRanges(const std::string& text, CodeRanges& out, std::string& error);
inline const CodeRanges kDefaultRanges = {{0x20, 0x7E}};

// A face drawn from the source's glyphs: its own strokes, their outline (hollow letters around
// the bold strokes) or a solid heavy face (strokes two pixels wider and one taller).
enum class FontFace { Regular, Outline, Solid };

struct FontOptions {
    std::string name;          // the font name: "<name>.Texture" in the arena's table
    CodeRanges ranges = kDefaultRanges;  // codes missing from the glyphs are skipped
    uint32_t scale = 1;        // each Unifont pixel becomes scale x scale texels
    bool bold = false;         // each set pixel sets its right neighbour too (within the glyph)
    FontFace face = FontFace::Regular;  // other than Regular, `bold` does not apply
};

struct FontFiles {
    std::string header;            // the .bmpFont text
    std::vector<uint8_t> arena;    // the .rg2 bytes
    uint32_t glyphCount = 0;
    uint32_t atlasWidth = 0, atlasHeight = 0;
};

// A code from "65", "0x41" style text, at most 0xFFFF.
bool ParseCode(const std::string& text, uint32_t& out);

// A font laid out: its .bmpFont text and the atlas (white and opaque where a glyph pixel is set).
struct FontAtlas {
    std::string header;
    uint32_t width = 0, height = 0, glyphCount = 0;
    std::vector<uint32_t> rgba;  // 0xRRGGBBAA, row by row
};
// The layout BuildFont writes (same checks and errors), before any texture is encoded.
bool LayOutFont(const HexGlyphs& glyphs, const FontOptions& options, FontAtlas& out, std::string& error);

// Adds a range of one code for every character of the UTF-8 text that the ranges do not hold yet;
// control characters (C0, DEL, C1) and characters beyond 0xFFFF are left out. False at a broken sequence.
bool AddTextCodes(const std::string& utf8, CodeRanges& ranges, std::string& error);

// A font for a program to carry in its own data: the .bmpFont text and the atlas as an IA8 image
// in a texture file (platform/tpl reads it).
struct EmbeddedFont {
    std::string header;
    std::vector<uint8_t> tpl;
    uint32_t glyphCount = 0;
};
bool BuildEmbeddedFont(const HexGlyphs& glyphs, const FontOptions& options, EmbeddedFont& out, std::string& error);
// A C++ source defining, in namespace `ns`, kTexture/kTextureSize (32-byte aligned), kHeader/
// kHeaderSize and kGlyphCount.
std::string EmbeddedFontSource(const EmbeddedFont& font, const std::string& ns);
// `corvalo-tool font embed SRC.hex --namespace NS [--text FILE]... [--scale N] OUT.cpp`; argv[0] is
// "embed". The build runs it to compile a font into the program.
int RunFontEmbed(int argc, const char* const* argv);

// The arena id a font's texture arena is written with.
uint32_t FontArenaId(const std::string& name);

// Lays the glyphs of the ranges out in one atlas (power-of-two height, at most 1024 x 1024) and
// writes both files. Glyph codes are the glyphs' order in the atlas, so the character map is not
// the identity. False, with `error`, when no glyph is selected, the scale is 0 or over 8, or the
// atlas would not fit.
bool BuildFont(const HexGlyphs& glyphs, const FontOptions& options, FontFiles& out, std::string& error);

// Writes NAME.bmpFont and NAME.rg2 into `dir` (made if missing).
bool WriteFont(const std::string& dir, const std::string& name, const FontFiles& files, std::string& error);

// The glyph source of the demo disc and the test discs (installed by scripts/setup).
inline constexpr const char* kUnifontHex = "/usr/share/unifont/unifont.hex";

// Unifont rows above the baseline: a font's ascent in texels is this times its scale.
inline constexpr uint32_t kUnifontAscentRows = 14;

// The scale a game font is written at: the one that brings its ascent, times the base scale the
// font manager gives it, nearest to one unit. A UI text field's font height is then the height
// of its letters above the baseline, as its layout expects; at 0.06525 (the UI movies' main
// font) that is scale 1, at 0.03625 (the debug font) scale 2.
uint32_t GameFontScale(float baseScaleY);

// The game's five fonts (the font manager's file names) from one glyph source, printable ASCII,
// Latin-1 and every other character of `texts` (UTF-8: the disc's language packs) each at its
// GameFontScale, into `dir`; at scale 1 bold, so that the strokes of a menu's text drawn about one
// and a half pixels a texel stay solid. The two faces named outline and solid ("CopalStd-Outline",
// "CopalStd-Solid") are those faces of the glyphs, so that the credits' four fonts differ. False when the source lacks a glyph a text needs, so that
// no character of a pack falls to the missing glyph.
bool WriteGameFonts(const HexGlyphs& glyphs, const std::string& dir, const std::string& texts, std::string& error);
bool WriteGameFonts(const std::string& hexPath, const std::string& dir, const std::string& texts, std::string& error);
inline bool WriteGameFonts(const HexGlyphs& glyphs, const std::string& dir, std::string& error) {
    return WriteGameFonts(glyphs, dir, std::string(), error);
}
inline bool WriteGameFonts(const std::string& hexPath, const std::string& dir, std::string& error) {
    return WriteGameFonts(hexPath, dir, std::string(), error);
}
// The codes of the ranges that have no glyph.
std::vector<uint32_t> MissingCodes(const HexGlyphs& glyphs, const CodeRanges& ranges);

// `corvalo-tool font build SRC.hex --name NAME [--chars RANGES] [--scale N] OUTDIR`.
int RunFont(int argc, const char* const* argv);

}  // namespace corvalo::tools::font
