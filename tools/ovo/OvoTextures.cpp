#include "tools/ovo/OvoTextures.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string_view>

#include "renderengine_base/RenderTypes.h"
#include "tools/cli/HostFiles.h"
#include "tools/ovo/OvoAssembler.h"
#include "tools/render/RenderResourceWriter.h"

namespace corvalo::tools::ovo {

namespace {

constexpr uint32_t kMissingSide = 16;

// The picture with its alpha put in every channel: an intensity texture reads it back as alpha.
tpl::Image AlphaOf(const tpl::Image& image) {
    tpl::Image out = image;
    for (uint32_t& p : out.rgba) {
        const uint32_t a = p & 0xFFu;
        p = a << 24 | a << 16 | a << 8 | a;
    }
    return out;
}

bool Encode(uint32_t format, const tpl::Image& image, render::TextureRecord& out, const std::string& what,
            std::string& error) {
    if (render::EncodeTexture(format, image.width, image.height, image.rgba, false, out, error)) return true;
    error = what + ": " + error;
    return false;
}

int Usage() {
    std::fputs("usage: corvalo-tool ovo textures SOURCE.ovs OUT.rg2 BITMAP=IN.png ... NAME.Texture=IN.png ...\n"
               "       (each picture of a bitmap of the movie as a colour and an alpha texture,\n"
               "       each named picture as one RGBA texture, and the fallback missingtexture)\n",
               stderr);
    return 2;
}

}  // namespace

tpl::Image OvoMissingTexturePicture() {
    tpl::Image image;
    image.width = image.height = kMissingSide;
    for (uint32_t y = 0; y < kMissingSide; ++y)
        for (uint32_t x = 0; x < kMissingSide; ++x) image.rgba.push_back(((x / 4 + y / 4) % 2) ? 0xFFFFFFFFu : 0xFFFF00FFu);
    return image;
}

bool BuildOvoTextureArena(const std::string& screen, const std::vector<OvoTexturePicture>& pictures,
                          std::vector<uint8_t>& out, std::string& error, const std::vector<OvoNamedTexture>& named) {
    render::RenderResourceWriter w(0x52470000u | (uint32_t(render::TextureKey(screen + "_textures")) & 0xFFFF));
    std::vector<std::pair<std::string, uint32_t>> table;
    std::set<int32_t> ids;
    for (const OvoTexturePicture& p : pictures) {
        if (!ids.insert(p.id).second) {
            error = "two pictures for texture " + std::to_string(p.id);
            return false;
        }
        const std::string stem = screen + "_textures\\" + std::to_string(p.id);
        render::TextureRecord colour, alpha;
        if (!Encode(renderengine::PIXELFORMAT_RGB565, p.image, colour, stem + "_color", error) ||
            !Encode(renderengine::PIXELFORMAT_I8, AlphaOf(p.image), alpha, stem + "_alpha", error))
            return false;
        table.emplace_back(stem + "_color", w.AddTexture(colour));
        table.emplace_back(stem + "_alpha", w.AddTexture(alpha));
    }
    std::set<std::string> names;
    for (const OvoNamedTexture& n : named) {
        if (n.name.empty() || !names.insert(n.name).second) {
            error = "two textures named \"" + n.name + "\"";
            return false;
        }
        render::TextureRecord texture;
        if (!Encode(renderengine::PIXELFORMAT_RGBA8, n.image, texture, n.name, error)) return false;
        table.emplace_back(n.name, w.AddTexture(texture));
    }
    render::TextureRecord missing;
    if (!Encode(renderengine::PIXELFORMAT_RGB565, OvoMissingTexturePicture(), missing, "missingtexture", error)) return false;
    table.emplace_back("missingtexture", w.AddTexture(missing));
    w.AddTextureTable(table);
    out = w.Write();
    return true;
}

int RunOvoTextures(int argc, const char* const* argv) {
    if (argc < 4) return Usage();
    const std::string source = argv[2], outPath = argv[3];
    std::string text;
    if (!ReadHostFile(source, text)) return std::fprintf(stderr, "ovo: cannot read %s\n", source.c_str()), 1;
    Movie movie;
    BuildError parseError;
    if (!OvoAssembler::Parse(text, movie, parseError, HostIncludeReader(source)))
        return std::fprintf(stderr, "%s\n", FormatError(source, parseError).c_str()), 2;
    std::vector<OvoTexturePicture> pictures;
    std::vector<OvoNamedTexture> named;
    static constexpr std::string_view kTextureSuffix = ".Texture";
    for (int i = 4; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t eq = arg.find('=');
        if (eq == std::string::npos || eq == 0 || eq + 1 == arg.size()) return Usage();
        const std::string bitmap = arg.substr(0, eq), png = arg.substr(eq + 1);
        if (bitmap.size() > kTextureSuffix.size() && bitmap.ends_with(kTextureSuffix)) {
            OvoNamedTexture n;
            n.name = bitmap.substr(0, bitmap.size() - kTextureSuffix.size());
            std::string error;
            if (!tpl::ReadPng(png, n.image, error, 1024)) return std::fprintf(stderr, "ovo: %s: %s\n", png.c_str(), error.c_str()), 1;
            named.push_back(std::move(n));
            continue;
        }
        int32_t id = 0;
        for (size_t c = 0; c < movie.characters.size() && !id; ++c)
            if (movie.characters[c].type == kCharBitmap && movie.characters[c].name == bitmap) id = int32_t(c + 1);
        if (!id) return std::fprintf(stderr, "ovo: %s has no bitmap %s\n", source.c_str(), bitmap.c_str()), 2;
        OvoTexturePicture p;
        p.id = id;
        std::string error;
        if (!tpl::ReadPng(png, p.image, error, 1024)) return std::fprintf(stderr, "ovo: %s: %s\n", png.c_str(), error.c_str()), 1;
        pictures.push_back(std::move(p));
    }
    std::vector<uint8_t> bytes;
    std::string error;
    if (!BuildOvoTextureArena(movie.name, pictures, bytes, error, named)) return std::fprintf(stderr, "ovo: %s\n", error.c_str()), 2;
    const std::string temp = outPath + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out.flush()) {
            std::remove(temp.c_str());
            return std::fprintf(stderr, "ovo: cannot write %s\n", outPath.c_str()), 1;
        }
    }
    if (std::rename(temp.c_str(), outPath.c_str()) != 0) {
        std::remove(temp.c_str());
        return std::fprintf(stderr, "ovo: cannot write %s\n", outPath.c_str()), 1;
    }
    return 0;
}

}  // namespace corvalo::tools::ovo
