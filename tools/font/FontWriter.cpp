#include "tools/font/FontWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "renderengine_base/RenderTypes.h"
#include "tools/cli/HostFiles.h"
#include "tools/render/RenderResourceWriter.h"
#include "vykrender/FontManager.h"

namespace corvalo::tools::font {

namespace {

constexpr uint32_t kRows = 16;         // every Unifont glyph is 16 pixels high
constexpr uint32_t kBaselineRow = 14;  // two rows of descent below it
constexpr uint32_t kPad = 1;           // clear texels around each image keep filtering from bleeding

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool ParseNumber(const std::string& s, uint32_t& out) {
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

bool WriteHostFile(const std::filesystem::path& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), std::streamsize(size));
    return bool(out.flush());
}

int Usage() {
    std::fputs("usage: corvalo-tool font build SRC.hex --name NAME [--chars RANGES] [--scale N] OUTDIR\n"
               "  RANGES: comma-separated codes or FIRST-LAST ranges, decimal or 0x hex (default 32-126)\n",
               stderr);
    return 2;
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
                            ? ParseNumber(item, first) && ((last = first), true)
                            : ParseNumber(item.substr(0, dash), first) && ParseNumber(item.substr(dash + 1), last);
        if (!ok || last < first) {
            error = "bad character range \"" + item + "\" (codes 0 to 0xFFFF, FIRST-LAST)";
            return false;
        }
        out.emplace_back(first, last);
    }
    return true;
}

uint32_t FontArenaId(const std::string& name) { return 0x464E0000u | (uint32_t(render::TextureKey(name)) & 0xFFFF); }

bool BuildFont(const HexGlyphs& glyphs, const FontOptions& options, FontFiles& out, std::string& error) {
    if (options.name.empty()) return error = "the font needs a name", false;
    if (options.scale == 0 || options.scale > 8) return error = "the scale must be 1 to 8", false;
    std::vector<Cut> cuts;
    std::vector<bool> taken(0x10000, false);
    for (const auto& [first, last] : options.ranges)
        for (uint32_t code = first; code <= last && code <= 0xFFFF; ++code) {
            const auto it = glyphs.find(code);
            if (it == glyphs.end() || taken[code]) continue;
            taken[code] = true;
            cuts.push_back(CutGlyph(code, it->second, options.scale));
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
        const HexGlyph& g = glyphs.at(c.code);
        for (uint32_t y = 0; y < c.height; ++y)
            for (uint32_t x = 0; x < c.width; ++x) {
                const uint32_t gx = (c.x0 + x) / options.scale, gy = (c.y0 + y) / options.scale;
                if (g.pixels[gy * g.width + gx]) rgba[size_t(c.atlasY + y) * width + c.atlasX + x] = 0xFFFFFFFFu;
            }
    }
    render::TextureRecord texture;
    if (!render::EncodeTexture(renderengine::PIXELFORMAT_IA8, width, height, rgba, false, texture, error)) return false;
    render::RenderResourceWriter arena(FontArenaId(options.name));
    const uint32_t textureId = arena.AddTexture(texture);
    arena.AddTextureTable({{options.name, textureId}});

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
    out.arena = arena.Write();
    out.glyphCount = uint32_t(cuts.size());
    out.atlasWidth = width, out.atlasHeight = height;
    return true;
}

bool WriteFont(const std::string& dir, const std::string& name, const FontFiles& files, std::string& error) {
    const std::filesystem::path folder(dir);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (WriteHostFile(folder / (name + ".bmpFont"), files.header.data(), files.header.size()) &&
        WriteHostFile(folder / (name + ".rg2"), files.arena.data(), files.arena.size()))
        return true;
    error = "cannot write " + name + " into " + dir;
    return false;
}

bool WriteGameFonts(const HexGlyphs& glyphs, const std::string& dir, std::string& error) {
    for (const Vyk::Render::tFontFileMapping& row : Vyk::Render::cFontManager::m_fileMapping) {
        FontOptions options;
        options.name = row.fileName;
        options.scale = 2;
        options.ranges = {{0x20, 0x7E}, {0xA0, 0xFF}};
        FontFiles files;
        if (!BuildFont(glyphs, options, files, error) || !WriteFont(dir, options.name, files, error)) return false;
    }
    return true;
}

bool WriteGameFonts(const std::string& hexPath, const std::string& dir, std::string& error) {
    std::string text;
    if (!ReadHostFile(hexPath, text)) return error = "cannot read " + hexPath, false;
    HexGlyphs glyphs;
    return ParseHex(text, glyphs, error) && WriteGameFonts(glyphs, dir, error);
}

int RunFont(int argc, const char* const* argv) {
    if (argc < 3 || std::strcmp(argv[1], "build") != 0) return Usage();
    std::string source, outDir;
    FontOptions options;
    std::string error;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--name" && more) {
            options.name = argv[++i];
        } else if (a == "--chars" && more) {
            if (!ParseRanges(argv[++i], options.ranges, error)) {
                std::fprintf(stderr, "font: %s\n", error.c_str());
                return 2;
            }
        } else if (a == "--scale" && more) {
            uint32_t scale = 0;
            if (!ParseNumber(argv[++i], scale)) return Usage();
            options.scale = scale;
        } else if (a.rfind("--", 0) == 0) {
            return Usage();
        } else if (source.empty()) {
            source = a;
        } else if (outDir.empty()) {
            outDir = a;
        } else {
            return Usage();
        }
    }
    if (source.empty() || outDir.empty() || options.name.empty()) return Usage();
    if (options.name.find_first_of("/\\") != std::string::npos || options.name == "." || options.name == "..") {
        std::fprintf(stderr, "font: the name must be a plain file name\n");
        return 2;
    }
    std::string text;
    if (!ReadHostFile(source, text)) {
        std::fprintf(stderr, "font: cannot read %s\n", source.c_str());
        return 1;
    }
    HexGlyphs glyphs;
    FontFiles files;
    if (!ParseHex(text, glyphs, error) || !BuildFont(glyphs, options, files, error)) {
        std::fprintf(stderr, "font: %s: %s\n", source.c_str(), error.c_str());
        return 1;
    }
    if (!WriteFont(outDir, options.name, files, error)) {
        std::fprintf(stderr, "font: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s: %u glyphs, %u x %u atlas\n", options.name.c_str(), files.glyphCount, files.atlasWidth,
                files.atlasHeight);
    return 0;
}

}  // namespace corvalo::tools::font
