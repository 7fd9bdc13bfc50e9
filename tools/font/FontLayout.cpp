#include "tools/font/FontWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tools/cli/HostFiles.h"
#include "tools/tpl/TplWriter.h"

// The parts of the font writer that need no engine code: the build's embedded-font generator
// links only these and the texture writer.
namespace corvalo::tools::font {

namespace {

constexpr uint32_t kRows = 16;         // every Unifont glyph is 16 pixels high
constexpr uint32_t kBaselineRow = kUnifontAscentRows;  // two rows of descent below it
constexpr uint32_t kPad = 1;           // clear texels around each image keep filtering from bleeding

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

bool ParseCode(const std::string& s, uint32_t& out) {
    if (s.empty()) return false;
    size_t at = 0;
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) at = 2, base = 16;
    uint64_t v = 0;
    for (; at < s.size(); ++at) {
        const int d = base == 16 ? HexDigit(s[at]) : (s[at] >= '0' && s[at] <= '9' ? s[at] - '0' : -1);
        if (d < 0) return false;
        v = v * uint64_t(base) + uint64_t(d);
        if (v > 0xFFFF) return false;
    }
    out = uint32_t(v);
    return true;
}

namespace {

// One selected glyph, cut to its ink and scaled.
struct Cut {
    uint32_t code = 0;
    uint32_t advance = 0;
    uint32_t x0 = 0, y0 = 0, width = 0, height = 0;  // the ink box in scaled pixels
    uint32_t atlasX = 0, atlasY = 0;
};

Cut CutGlyph(uint32_t code, const HexGlyph& g, uint32_t scale) {
    Cut c;
    c.code = code;
    c.advance = g.width * scale;
    uint32_t minX = g.width, minY = kRows, maxX = 0, maxY = 0;
    for (uint32_t y = 0; y < kRows; ++y)
        for (uint32_t x = 0; x < g.width; ++x)
            if (g.pixels[y * g.width + x]) {
                minX = std::min(minX, x), maxX = std::max(maxX, x + 1);
                minY = std::min(minY, y), maxY = std::max(maxY, y + 1);
            }
    if (maxX == 0) return c;  // blank: no image, only an advance
    c.x0 = minX * scale, c.y0 = minY * scale;
    c.width = (maxX - minX) * scale, c.height = (maxY - minY) * scale;
    return c;
}

// The glyph with every set pixel's right neighbour set too, inside its width.
HexGlyph Bolder(const HexGlyph& g) {
    HexGlyph out = g;
    for (uint32_t y = 0; y < kRows; ++y)
        for (uint32_t x = 1; x < g.width; ++x)
            if (g.pixels[y * g.width + x - 1]) out.pixels[y * g.width + x] = true;
    return out;
}

// The ring of pixels around the glyph's strokes (their eight neighbours that are not set), inside
// its cell: a hollow letter.
HexGlyph Outlined(const HexGlyph& g) {
    HexGlyph out = g;
    for (uint32_t y = 0; y < kRows; ++y)
        for (uint32_t x = 0; x < g.width; ++x) {
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const int nx = int(x) + dx, ny = int(y) + dy;
                    near = nx >= 0 && ny >= 0 && nx < int(g.width) && ny < int(kRows) && g.pixels[size_t(ny) * g.width + size_t(nx)];
                }
            out.pixels[y * g.width + x] = near && !g.pixels[y * g.width + x];
        }
    return out;
}

// A heavy face: strokes two pixels wider and one taller (each set pixel's lower neighbour set).
HexGlyph Heavier(const HexGlyph& g) {
    HexGlyph out = Bolder(Bolder(g));
    for (uint32_t y = kRows - 1; y > 0; --y)
        for (uint32_t x = 0; x < g.width; ++x)
            if (out.pixels[(y - 1) * g.width + x]) out.pixels[y * g.width + x] = true;
    return out;
}

HexGlyph Faced(const HexGlyph& g, const FontOptions& options) {
    switch (options.face) {
        case FontFace::Outline: return Outlined(Bolder(g));
        case FontFace::Solid: return Heavier(g);
        case FontFace::Regular: break;
    }
    return options.bold ? Bolder(g) : g;
}

// Shelf packing in rows of the tallest image; returns the height used.
uint32_t Pack(std::vector<Cut>& cuts, uint32_t width) {
    uint32_t x = kPad, y = kPad, shelf = 0;
    for (Cut& c : cuts) {
        if (!c.width) continue;
        if (x + c.width + kPad > width) x = kPad, y += shelf + kPad, shelf = 0;
        if (c.width + 2 * kPad > width) return UINT32_MAX;
        c.atlasX = x, c.atlasY = y;
        x += c.width + kPad;
        shelf = std::max(shelf, c.height);
    }
    return y + shelf + kPad;
}

uint32_t PowerOfTwoAtLeast(uint32_t v) {
    uint32_t p = 4;  // IA8 tiles are 4 x 4
    while (p < v) p <<= 1;
    return p;
}

}  // namespace

bool ParseHex(const std::string& text, HexGlyphs& out, std::string& error) {
    size_t at = 0;
    for (uint32_t line = 1; at < text.size(); ++line) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string l = text.substr(at, end - at);
        at = end + 1;
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (l.empty()) continue;
        const size_t colon = l.find(':');
        uint32_t code = 0;
        bool ok = colon != std::string::npos && colon >= 4 && colon <= 6;
        for (size_t i = 0; ok && i < colon; ++i) ok = HexDigit(l[i]) >= 0, code = code << 4 | uint32_t(HexDigit(l[i]));
        const size_t digits = ok ? l.size() - colon - 1 : 0;
        ok = ok && (digits == 32 || digits == 64);
        HexGlyph g;
        g.width = uint32_t(digits / 4);  // 16 rows, 4 bits a digit
        for (size_t i = 0; ok && i < digits; ++i) {
            const int d = HexDigit(l[colon + 1 + i]);
            ok = d >= 0;
            for (int b = 3; ok && b >= 0; --b) g.pixels.push_back((d >> b) & 1);
        }
        if (!ok) {
            error = "line " + std::to_string(line) + " is not CODE:BITS with 32 or 64 hex digits";
            return false;
        }
        out[code] = std::move(g);
    }
    return true;
}

std::string BoxGlyphHex(uint32_t code, int x0, int x1, int y0, int y1) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%04X:", code);
    std::string out = hex;
    for (int y = 0; y < int(kRows); ++y) {
        int bits = 0;
        for (int x = 0; x < 8; ++x)
            if (x >= x0 && x < x1 && y >= y0 && y < y1) bits |= 0x80 >> x;
        std::snprintf(hex, sizeof hex, "%02X", bits);
        out += hex;
    }
    return out + "\n";
}

bool ParseRanges(const std::string& text, CodeRanges& out, std::string& error) {
    out.clear();
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find(',', at);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(at, end - at);
        at = end + 1;
        const size_t dash = item.find('-');
        uint32_t first = 0, last = 0;
        const bool ok = dash == std::string::npos
                            ? ParseCode(item, first) && ((last = first), true)
                            : ParseCode(item.substr(0, dash), first) && ParseCode(item.substr(dash + 1), last);
        if (!ok || last < first) {
            error = "bad character range \"" + item + "\" (codes 0 to 0xFFFF, FIRST-LAST)";
            return false;
        }
        out.emplace_back(first, last);
    }
    return true;
}

bool LayOutFont(const HexGlyphs& glyphs, const FontOptions& options, FontAtlas& out, std::string& error) {
    if (options.name.empty()) return error = "the font needs a name", false;
    if (options.scale == 0 || options.scale > 8) return error = "the scale must be 1 to 8", false;
    std::vector<Cut> cuts;
    std::vector<bool> taken(0x10000, false);
    const bool faced = options.bold || options.face != FontFace::Regular;
    HexGlyphs changed;  // the glyphs of a face other than the source's own
    for (const auto& [first, last] : options.ranges)
        for (uint32_t code = first; code <= last && code <= 0xFFFF; ++code) {
            const auto it = glyphs.find(code);
            if (it == glyphs.end() || taken[code]) continue;
            taken[code] = true;
            cuts.push_back(CutGlyph(code, faced ? (changed[code] = Faced(it->second, options)) : it->second, options.scale));
        }
    if (cuts.empty()) return error = "none of the characters asked for has a glyph", false;

    uint32_t width = 64, used = UINT32_MAX;
    for (; width <= 1024; width <<= 1) {
        used = Pack(cuts, width);
        if (used != UINT32_MAX && PowerOfTwoAtLeast(used) <= width) break;
    }
    if (width > 1024) {
        width = 1024;
        used = Pack(cuts, width);
    }
    const uint32_t height = used == UINT32_MAX ? UINT32_MAX : PowerOfTwoAtLeast(used);
    if (height > 1024) return error = "the glyphs do not fit a 1024 x 1024 atlas", false;

    std::vector<uint32_t> rgba(size_t(width) * height, 0);
    for (const Cut& c : cuts) {
        const HexGlyph& g = faced ? changed.at(c.code) : glyphs.at(c.code);
        for (uint32_t y = 0; y < c.height; ++y)
            for (uint32_t x = 0; x < c.width; ++x) {
                const uint32_t gx = (c.x0 + x) / options.scale, gy = (c.y0 + y) / options.scale;
                if (g.pixels[gy * g.width + gx]) rgba[size_t(c.atlasY + y) * width + c.atlasX + x] = 0xFFFFFFFFu;
            }
    }
    const int ascent = int(kBaselineRow * options.scale);
    std::string h;
    char line[160];
    std::snprintf(line, sizeof line, "Ascent %d\nLineHeight %u\nGlyphMetricsMap %zu\n", ascent, kRows * options.scale,
                  cuts.size());
    h += line;
    for (size_t i = 0; i < cuts.size(); ++i) {
        const Cut& c = cuts[i];
        // The record stores the cell corner: the image sits at cell x + x bearing, cell y - y bearing.
        const int xBearing = int(c.x0), yBearing = c.width ? ascent - int(c.y0) : 0;
        const int cellX = int(c.atlasX) - xBearing, cellY = int(c.atlasY) + yBearing;
        std::snprintf(line, sizeof line, "%zu 0 %d %d %u %u %d %d %u,\n", i, cellX, cellY, c.width, c.height, xBearing,
                      yBearing, c.advance);
        h += line;
    }
    std::snprintf(line, sizeof line, "CharMapSet %zu\n", cuts.size());
    h += line;
    for (size_t i = 0; i < cuts.size(); ++i) {
        std::snprintf(line, sizeof line, "%u %zu,\n", cuts[i].code, i);
        h += line;
    }
    out.header = std::move(h);
    out.rgba = std::move(rgba);
    out.glyphCount = uint32_t(cuts.size());
    out.width = width, out.height = height;
    return true;
}


bool AddTextCodes(const std::string& utf8, CodeRanges& ranges, std::string& error) {
    std::vector<bool> have(0x10000, false);
    for (const auto& [first, last] : ranges)
        for (uint32_t c = first; c <= last && c <= 0xFFFF; ++c) have[c] = true;
    for (size_t i = 0; i < utf8.size();) {
        const uint8_t lead = uint8_t(utf8[i]);
        const uint32_t extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 9;
        if (extra == 9) return error = "byte " + std::to_string(i) + " does not start a UTF-8 character", false;
        uint32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
        for (uint32_t k = 1; k <= extra; ++k) {
            const uint8_t b = i + k < utf8.size() ? uint8_t(utf8[i + k]) : 0;
            if ((b & 0xC0) != 0x80) return error = "byte " + std::to_string(i) + " starts a broken UTF-8 character", false;
            code = code << 6 | (b & 0x3F);
        }
        i += extra + 1;
        // Control characters (line feeds, carriage returns) have no glyph to draw.
        if (code < 0x20 || (code >= 0x7F && code < 0xA0) || code > 0xFFFF || have[code]) continue;
        have[code] = true;
        ranges.emplace_back(code, code);
    }
    return true;
}

bool BuildEmbeddedFont(const HexGlyphs& glyphs, const FontOptions& options, EmbeddedFont& out, std::string& error) {
    FontAtlas atlas;
    if (!LayOutFont(glyphs, options, atlas, error)) return false;
    tpl::Image image;
    image.width = atlas.width, image.height = atlas.height;
    image.rgba = std::move(atlas.rgba);
    tpl::ImageOptions texture;
    texture.format = *tpl::ParseFormat("IA8");
    out.tpl = tpl::WriteTpl({image}, {texture}, error);
    if (out.tpl.empty()) return false;
    out.header = std::move(atlas.header);
    out.glyphCount = atlas.glyphCount;
    return true;
}

namespace {

void AppendBytes(std::string& s, const uint8_t* data, size_t size) {
    char item[8];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(item, sizeof item, "%u,", unsigned(data[i]));
        s += item;
        if (i % 24 == 23) s += '\n';
    }
}

bool ValidIdentifierPath(const std::string& name) {
    if (name.empty()) return false;
    bool start = true;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == ':' && i + 1 < name.size() && name[i + 1] == ':' && !start) {
            ++i;
            start = true;
            continue;
        }
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        if (!letter && !(c >= '0' && c <= '9' && !start)) return false;
        start = false;
    }
    return !start;
}

int EmbedUsage() {
    std::fputs("usage: corvalo-tool font embed SRC.hex --namespace NS [--text FILE]... [--scale N] OUT.cpp\n"
               "  every printable ASCII character and every other character of the UTF-8 text files\n",
               stderr);
    return 2;
}

}  // namespace

std::string EmbeddedFontSource(const EmbeddedFont& font, const std::string& ns) {
    std::string s = "// Written by corvalo-tool font embed; the build makes it again from the glyph source.\n"
                    "#include <cstdint>\n\nnamespace " + ns + " {\n\n";
    s += "// The glyph atlas, one IA8 image in a texture file.\nalignas(32) extern const uint8_t kTexture[] = {\n";
    AppendBytes(s, font.tpl.data(), font.tpl.size());
    s += "\n};\nextern const uint32_t kTextureSize = " + std::to_string(font.tpl.size()) + ";\n\n";
    s += "// The font description (.bmpFont text, without a terminator).\nextern const char kHeader[] = {\n";
    AppendBytes(s, reinterpret_cast<const uint8_t*>(font.header.data()), font.header.size());
    s += "\n};\nextern const uint32_t kHeaderSize = " + std::to_string(font.header.size()) + ";\n";
    s += "extern const uint32_t kGlyphCount = " + std::to_string(font.glyphCount) + ";\n\n}  // namespace " + ns + "\n";
    return s;
}

int RunFontEmbed(int argc, const char* const* argv) {
    std::string source, output, ns;
    FontOptions options;
    options.name = "embedded";
    std::vector<std::string> texts;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--namespace" && more) {
            ns = argv[++i];
        } else if (a == "--text" && more) {
            texts.push_back(argv[++i]);
        } else if (a == "--scale" && more) {
            if (!ParseCode(argv[++i], options.scale)) return EmbedUsage();
        } else if (a.rfind("--", 0) == 0) {
            return EmbedUsage();
        } else if (source.empty()) {
            source = a;
        } else if (output.empty()) {
            output = a;
        } else {
            return EmbedUsage();
        }
    }
    if (source.empty() || output.empty()) return EmbedUsage();
    if (!ValidIdentifierPath(ns)) {
        std::fprintf(stderr, "font: --namespace wants a C++ namespace name such as A::B\n");
        return 2;
    }
    std::string error;
    for (const std::string& path : texts) {
        std::string text;
        if (!ReadHostFile(path, text)) {
            std::fprintf(stderr, "font: cannot read %s\n", path.c_str());
            return 1;
        }
        if (!AddTextCodes(text, options.ranges, error)) {
            std::fprintf(stderr, "font: %s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
    }
    std::string hex;
    if (!ReadHostFile(source, hex)) {
        std::fprintf(stderr, "font: cannot read %s\n", source.c_str());
        return 1;
    }
    HexGlyphs glyphs;
    EmbeddedFont font;
    if (!ParseHex(hex, glyphs, error) || !BuildEmbeddedFont(glyphs, options, font, error)) {
        std::fprintf(stderr, "font: %s: %s\n", source.c_str(), error.c_str());
        return 1;
    }
    // Written whole to a neighbour first, so a failed run never leaves half a source behind.
    const std::string partial = output + ".part";
    std::FILE* f = std::fopen(partial.c_str(), "wb");
    const std::string text = EmbeddedFontSource(font, ns);
    const bool written = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (f && std::fclose(f) != 0) f = nullptr;
    if (!written || !f || std::rename(partial.c_str(), output.c_str()) != 0) {
        std::remove(partial.c_str());
        std::fprintf(stderr, "font: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}

}  // namespace corvalo::tools::font
