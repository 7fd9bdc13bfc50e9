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

struct FontOptions {
    std::string name;          // the font name: "<name>.Texture" in the arena's table
    CodeRanges ranges = kDefaultRanges;  // codes missing from the glyphs are skipped
    uint32_t scale = 1;        // each Unifont pixel becomes scale x scale texels
};

struct FontFiles {
    std::string header;            // the .bmpFont text
    std::vector<uint8_t> arena;    // the .rg2 bytes
    uint32_t glyphCount = 0;
    uint32_t atlasWidth = 0, atlasHeight = 0;
};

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

// The game's five fonts (the font manager's file names) from one glyph source, printable ASCII
// and Latin-1 at scale 2, into `dir`.
bool WriteGameFonts(const HexGlyphs& glyphs, const std::string& dir, std::string& error);
bool WriteGameFonts(const std::string& hexPath, const std::string& dir, std::string& error);

// `corvalo-tool font build SRC.hex --name NAME [--chars RANGES] [--scale N] OUTDIR`.
int RunFont(int argc, const char* const* argv);

}  // namespace corvalo::tools::font
