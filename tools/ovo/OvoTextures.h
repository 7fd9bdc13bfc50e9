#pragma once
// The texture arena (".rg2") of a UI movie: each picture of the movie's bitmaps split into a
// colour texture and an alpha texture, listed under "<screen>_textures\<id>_color.Texture" and
// "<screen>_textures\<id>_alpha.Texture" (id: the bitmap's character index), and the fallback
// "missingtexture.Texture" the game binds when a name is not found.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/tpl/TplWriter.h"

namespace corvalo::tools::ovo {

struct OvoTexturePicture {
    int32_t id = 0;     // the bitmap's character index
    tpl::Image image;  // 0xRRGGBBAA
};

// The colour texture is RGB565 (the picture's alpha left out), the alpha texture I8 whose
// intensity is the picture's alpha. False, with `error` set, for a picture the encoder refuses
// or two pictures of one id.
bool BuildOvoTextureArena(const std::string& screen, const std::vector<OvoTexturePicture>& pictures,
                          std::vector<uint8_t>& out, std::string& error);

// The fallback picture: a yellow and white checkerboard, opaque also where it stands for an alpha
// texture (its green is full everywhere).
tpl::Image OvoMissingTexturePicture();

// `corvalo-tool ovo textures SOURCE.ovs OUT.rg2 BITMAP=IN.png ...`: the screen name is the
// movie's name and each BITMAP a bitmap character of the source. Exit codes as `ovo build`.
int RunOvoTextures(int argc, const char* const* argv);

}  // namespace corvalo::tools::ovo
