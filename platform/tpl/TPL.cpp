#include "platform/tpl/TPL.h"

#include <algorithm>

#include "platform/gx/GX.h"
#include "platform/gx/Texels.h"

namespace {

bool Inside(uint64_t offset, uint64_t length, uint32_t size) { return offset <= size && length <= size - offset; }

// Bytes of an image with its mipmap levels.
uint64_t ImageBytes(const TPLHeader& h) {
    uint32_t levels = 1 + (h.maxLOD > h.minLOD ? h.maxLOD - h.minLOD : 0);
    uint64_t total = 0;
    uint32_t w = h.width, hgt = h.height;
    for (uint32_t i = 0; i < levels; ++i) {
        total += platform::gx::TextureSize(h.format, w, hgt);
        w = std::max(1u, w / 2);
        hgt = std::max(1u, hgt / 2);
    }
    return total;
}

const uint8_t* Bytes(const TPLPalette* p) { return reinterpret_cast<const uint8_t*>(p); }

bool CheckImage(const TPLPalette* palette, uint32_t size, const TPLImageTableEntry& entry) {
    const uint8_t* base = Bytes(palette);
    if (!Inside(entry.textureHeader, sizeof(TPLHeader), size) || entry.textureHeader % 4 != 0) return false;
    const auto& h = *reinterpret_cast<const TPLHeader*>(base + entry.textureHeader);
    if (h.width == 0 || h.height == 0 || h.width > kTPLMaxSide || h.height > kTPLMaxSide) return false;
    if (platform::gx::TextureSize(h.format, h.width, h.height) == 0) return false;
    if (h.maxLOD > 10 || h.data % 32 != 0 || !Inside(h.data, ImageBytes(h), size)) return false;
    bool indexed = platform::gx::IsColorIndexed(h.format);
    if (entry.CLUTHeader == 0) return !indexed;
    if (!Inside(entry.CLUTHeader, sizeof(TPLClutHeader), size) || entry.CLUTHeader % 4 != 0) return false;
    const auto& c = *reinterpret_cast<const TPLClutHeader*>(base + entry.CLUTHeader);
    if (c.format > GX_TL_RGB5A3 || c.numEntries == 0 || c.data % 32 != 0) return false;
    return Inside(c.data, uint64_t(c.numEntries) * 2, size);
}

}  // namespace

bool TPLBind(const TPLPalette* palette, uint32_t size) {
    if (!palette || size < sizeof(TPLPalette) || palette->versionNumber != kTPLMagic) return false;
    uint32_t count = palette->numDescriptors, table = palette->descriptorArray;
    if (count == 0 || table % 4 != 0 || !Inside(table, uint64_t(count) * sizeof(TPLImageTableEntry), size)) return false;
    const auto* entries = reinterpret_cast<const TPLImageTableEntry*>(Bytes(palette) + table);
    for (uint32_t i = 0; i < count; ++i)
        if (!CheckImage(palette, size, entries[i])) return false;
    return true;
}

bool TPLGet(const TPLPalette* palette, uint32_t size, uint32_t id, TPLDescriptor* out) {
    if (!TPLBind(palette, size) || id >= palette->numDescriptors) return false;
    const uint8_t* base = Bytes(palette);
    const auto& entry = reinterpret_cast<const TPLImageTableEntry*>(base + palette->descriptorArray)[id];
    out->textureHeader = reinterpret_cast<const TPLHeader*>(base + entry.textureHeader);
    out->image = base + out->textureHeader->data;
    out->imageSize = uint32_t(ImageBytes(*out->textureHeader));
    out->CLUTHeader = entry.CLUTHeader ? reinterpret_cast<const TPLClutHeader*>(base + entry.CLUTHeader) : nullptr;
    out->palette = out->CLUTHeader ? base + out->CLUTHeader->data : nullptr;
    return true;
}

void TPLInitTexObj(const TPLDescriptor& d, GXTexObj* texObj, GXTlutObj* tlutObj, uint32_t tlutName) {
    const TPLHeader& h = *d.textureHeader;
    bool mip = h.maxLOD > h.minLOD;
    auto wrap = [](uint32_t w) { return GXTexWrapMode(std::min<uint32_t>(w, GX_MIRROR)); };
    if (d.CLUTHeader && tlutObj) {
        GXInitTlutObj(tlutObj, d.palette, GXTlutFmt(uint32_t(d.CLUTHeader->format)), d.CLUTHeader->numEntries);
        GXInitTexObjCI(texObj, d.image, h.width, h.height, GXCITexFmt(uint32_t(h.format)), wrap(h.wrapS), wrap(h.wrapT),
                       mip, tlutName);
    } else {
        GXInitTexObj(texObj, d.image, h.width, h.height, GXTexFmt(uint32_t(h.format)), wrap(h.wrapS), wrap(h.wrapT), mip);
    }
    GXInitTexObjLOD(texObj, GXTexFilter(std::min<uint32_t>(h.minFilter, GX_LIN_MIP_LIN)),
                    GXTexFilter(std::min<uint32_t>(h.magFilter, GX_LINEAR)), h.minLOD, h.maxLOD, h.LODBias, GX_FALSE,
                    h.edgeLODEnable, GX_ANISO_1);
}
