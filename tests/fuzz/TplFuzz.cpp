// Texture files: binding, every image's descriptor, and decoding each image's first level.
#include <cstring>
#include <vector>

#include "platform/gx/Texels.h"
#include "platform/tpl/TPL.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (16u << 20)) return 0;
    // The reader overlays 4-byte fields, as a loader's buffer would hold them.
    std::vector<uint32_t> aligned((size + 3) / 4 + 1);
    if (size) std::memcpy(aligned.data(), data, size);
    const auto* palette = reinterpret_cast<const TPLPalette*>(aligned.data());
    const uint32_t bytes = uint32_t(size);
    if (!TPLBind(palette, bytes)) return 0;
    for (uint32_t id = 0; id < 64; ++id) {
        TPLDescriptor d;
        if (!TPLGet(palette, bytes, id, &d)) break;
        const uint32_t width = d.textureHeader->width, height = d.textureHeader->height;
        if (uint64_t(width) * height > (1u << 20)) continue;
        std::vector<uint32_t> rgba(size_t(width) * height);
        std::span<const uint8_t> pal;
        uint32_t palFormat = 0;
        if (d.CLUTHeader) pal = {d.palette, size_t(d.CLUTHeader->numEntries) * 2}, palFormat = d.CLUTHeader->format;
        (void)platform::gx::DecodeTexture(d.textureHeader->format, {d.image, d.imageSize}, width, height, pal, palFormat,
                                          rgba);
    }
    return 0;
}
