#include "tools/render/SpriteSheet.h"

#include "renderengine_base/RenderTypes.h"
#include "tools/render/RenderResourceWriter.h"

namespace corvalo::tools::render {

std::vector<uint8_t> SpriteSheetArena(uint32_t arenaId, const std::string& name, uint32_t across, uint32_t down,
                                      uint32_t framePixels, const std::vector<uint32_t>& colours, std::string& error,
                                      uint32_t format) {
    if (!across || !down || !framePixels || colours.size() != size_t(across) * down) {
        error = "a sprite sheet needs one colour per frame";
        return {};
    }
    const uint32_t width = across * framePixels, height = down * framePixels;
    std::vector<uint32_t> rgba(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) rgba[size_t(y) * width + x] = colours[(y / framePixels) * across + x / framePixels];
    TextureRecord texture;
    RenderResourceWriter w(arenaId);
    if (renderengine::IsColorIndexed(format)) {
        std::vector<uint16_t> palette;
        if (!EncodeIndexedTexture(format, width, height, rgba, texture, palette, error)) return {};
        const uint32_t id = w.AddTexture(texture);
        w.AddTextureTable({{name, id}}, {{name, w.AddPalette(renderengine::PIXELFORMAT_RGB5A3, palette)}});
        return w.Write();
    }
    if (!EncodeTexture(format, width, height, rgba, false, texture, error)) return {};
    const uint32_t id = w.AddTexture(texture);
    w.AddTextureTable({{name, id}});
    return w.Write();
}

const std::vector<uint32_t>& DemoSpriteColours() {
    static const std::vector<uint32_t> colours = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFF00FF,
                                                  0xFF00FFFF, 0x00FFFFFF, 0xFFFFFFFF, 0xFF8000FF};
    return colours;
}

}  // namespace corvalo::tools::render
