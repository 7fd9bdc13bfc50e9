#pragma once
// The texture arena (".rg2") of a UI movie: each picture of the movie's bitmaps split into a
// colour texture and an alpha texture, listed under "<screen>_textures\<id>_color.Texture" and
// "<screen>_textures\<id>_alpha.Texture" (id: the bitmap's character index), the fallback
// "missingtexture.Texture" the game binds when a name is not found, and pictures the game draws
// by name itself ("NAME.Texture", one RGBA8 texture each, alpha kept).

#include <cstdint>
#include <string>
#include <vector>

#include "tools/tpl/TplWriter.h"

namespace corvalo::tools::ovo {

struct OvoTexturePicture {
    int32_t id = 0;     // the bitmap's character index
    tpl::Image image;  // 0xRRGGBBAA
};

struct OvoNamedTexture {
    std::string name;  // without ".Texture"
    tpl::Image image;
};

// The colour texture is RGB565 (the picture's alpha left out), the alpha texture I8 whose
// intensity is the picture's alpha. False, with `error` set, for a picture the encoder refuses,
// two pictures of one id or two named textures of one name.
bool BuildOvoTextureArena(const std::string& screen, const std::vector<OvoTexturePicture>& pictures,
                          std::vector<uint8_t>& out, std::string& error, const std::vector<OvoNamedTexture>& named = {});

// The fallback picture: a yellow and white checkerboard, opaque also where it stands for an alpha
// texture (its green is full everywhere).
tpl::Image OvoMissingTexturePicture();

// `corvalo-tool ovo textures SOURCE.ovs OUT.rg2 BITMAP=IN.png ... NAME.Texture=IN.png ...`: the
// screen name is the movie's name, each BITMAP a bitmap character of the source and each
// NAME.Texture a texture drawn by name. Exit codes as `ovo build`.
int RunOvoTextures(int argc, const char* const* argv);

}  // namespace corvalo::tools::ovo
