#include "tools/font/FontWriter.h"

#include <algorithm>
#include <cmath>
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

bool WriteHostFile(const std::filesystem::path& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), std::streamsize(size));
    return bool(out.flush());
}

int Usage() {
    std::fputs("usage: corvalo-tool font build SRC.hex --name NAME [--chars RANGES] [--scale N] OUTDIR\n"
               "       corvalo-tool font embed SRC.hex --namespace NS [--text FILE]... [--scale N] OUT.cpp\n"
               "  RANGES: comma-separated codes or FIRST-LAST ranges, decimal or 0x hex (default 32-126)\n",
               stderr);
    return 2;
}

}  // namespace

uint32_t FontArenaId(const std::string& name) { return 0x464E0000u | (uint32_t(render::TextureKey(name)) & 0xFFFF); }

bool BuildFont(const HexGlyphs& glyphs, const FontOptions& options, FontFiles& out, std::string& error) {
    FontAtlas atlas;
    if (!LayOutFont(glyphs, options, atlas, error)) return false;
    render::TextureRecord texture;
    if (!render::EncodeTexture(renderengine::PIXELFORMAT_IA8, atlas.width, atlas.height, atlas.rgba, false, texture,
                               error))
        return false;
    render::RenderResourceWriter arena(FontArenaId(options.name));
    const uint32_t textureId = arena.AddTexture(texture);
    arena.AddTextureTable({{options.name, textureId}});
    out.header = std::move(atlas.header);
    out.arena = arena.Write();
    out.glyphCount = atlas.glyphCount;
    out.atlasWidth = atlas.width, out.atlasHeight = atlas.height;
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

uint32_t GameFontScale(float baseScaleY) {
    if (!(baseScaleY > 0)) return 1;
    const long scale = std::lround(1.0 / (double(kUnifontAscentRows) * double(baseScaleY)));
    return uint32_t(std::clamp(scale, 1L, 8L));
}

bool WriteGameFonts(const HexGlyphs& glyphs, const std::string& dir, const std::string& texts, std::string& error) {
    CodeRanges ranges = {{0x20, 0x7E}, {0xA0, 0xFF}};
    if (!AddTextCodes(texts, ranges, error)) return error = "the texts for the fonts: " + error, false;
    // Only the texts' own characters must have glyphs: a small source may lack some of Latin-1.
    for (const uint32_t code : MissingCodes(glyphs, CodeRanges(ranges.begin() + 2, ranges.end()))) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "U+%04X", code);
        return error = std::string("no glyph for the character ") + hex + " the texts use", false;
    }
    for (const Vyk::Render::tFontFileMapping& row : Vyk::Render::cFontManager::m_fileMapping) {
        FontOptions options;
        options.name = row.fileName;
        options.scale = GameFontScale(row.scaleY);
        options.bold = options.scale == 1;
        const std::string file = row.fileName;
        if (file.size() > 8 && file.compare(file.size() - 8, 8, "-Outline") == 0) options.face = FontFace::Outline;
        if (file.size() > 6 && file.compare(file.size() - 6, 6, "-Solid") == 0) options.face = FontFace::Solid;
        options.ranges = ranges;
        FontFiles files;
        if (!BuildFont(glyphs, options, files, error) || !WriteFont(dir, options.name, files, error)) return false;
    }
    return true;
}

bool WriteGameFonts(const std::string& hexPath, const std::string& dir, const std::string& texts, std::string& error) {
    std::string text;
    if (!ReadHostFile(hexPath, text)) return error = "cannot read " + hexPath, false;
    HexGlyphs glyphs;
    return ParseHex(text, glyphs, error) && WriteGameFonts(glyphs, dir, texts, error);
}

std::vector<uint32_t> MissingCodes(const HexGlyphs& glyphs, const CodeRanges& ranges) {
    std::vector<uint32_t> missing;
    for (const auto& [first, last] : ranges)
        for (uint32_t code = first; code <= last; ++code)
            if (!glyphs.count(code)) missing.push_back(code);
    return missing;
}

int RunFont(int argc, const char* const* argv) {
    if (argc >= 2 && std::strcmp(argv[1], "embed") == 0) return RunFontEmbed(argc - 1, argv + 1);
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
            if (!ParseCode(argv[++i], scale)) return Usage();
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
