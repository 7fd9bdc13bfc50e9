#pragma once
// The console's texture container, read in place. A file is a 12-byte header, a table of
// {image header offset, palette header offset} pairs, 36-byte image headers, 12-byte palette
// headers and the texel and palette data; every offset counts from the start of the file and every
// field is big-endian. Data blocks start on 32-byte boundaries, as the graphics processor needs.

#include <cstdint>

#include "ztcore/Endian.h"

struct GXTexObj;
struct GXTlutObj;

inline constexpr uint32_t kTPLMagic = 0x0020AF30;
inline constexpr uint32_t kTPLMaxSide = 1024;  // the widest and tallest image a file may hold

struct TPLPalette {  // the file header
    zt::core::be<uint32_t> versionNumber;  // kTPLMagic
    zt::core::be<uint32_t> numDescriptors;
    zt::core::be<uint32_t> descriptorArray;  // offset of the image table
};
static_assert(sizeof(TPLPalette) == 12);

struct TPLImageTableEntry {
    zt::core::be<uint32_t> textureHeader;  // offset
    zt::core::be<uint32_t> CLUTHeader;     // offset, 0 when the image has no palette
};
static_assert(sizeof(TPLImageTableEntry) == 8);

struct TPLHeader {
    zt::core::be<uint16_t> height;
    zt::core::be<uint16_t> width;
    zt::core::be<uint32_t> format;        // GXTexFmt or GXCITexFmt
    zt::core::be<uint32_t> data;          // offset
    zt::core::be<uint32_t> wrapS;
    zt::core::be<uint32_t> wrapT;
    zt::core::be<uint32_t> minFilter;
    zt::core::be<uint32_t> magFilter;
    zt::core::be<float> LODBias;
    uint8_t edgeLODEnable;
    uint8_t minLOD;
    uint8_t maxLOD;                        // levels beyond the first: maxLOD - minLOD
    uint8_t unpacked;
};
static_assert(sizeof(TPLHeader) == 36);

struct TPLClutHeader {
    zt::core::be<uint16_t> numEntries;
    uint8_t unpacked;
    uint8_t pad;
    zt::core::be<uint32_t> format;        // GXTlutFmt
    zt::core::be<uint32_t> data;          // offset
};
static_assert(sizeof(TPLClutHeader) == 12);

// One image of a bound file, as host pointers into it.
struct TPLDescriptor {
    const TPLHeader* textureHeader;
    const TPLClutHeader* CLUTHeader;      // null without a palette
    const uint8_t* image;
    const uint8_t* palette;               // null without a palette
    uint32_t imageSize;                   // bytes of every level
};

// Checks a loaded file of `size` bytes: the header, the table and every header and data block it
// names must lie inside the file, formats must be known and colour-indexed images must have a
// palette. Returns false for anything else; nothing is read beyond `size`.
bool TPLBind(const TPLPalette* palette, uint32_t size);
// Image `id` of a file that TPLBind accepted (and of the same size); false for an id out of range.
bool TPLGet(const TPLPalette* palette, uint32_t size, uint32_t id, TPLDescriptor* out);
// Fills a texture object (and for a colour-indexed image its palette object, bound to `tlutName`)
// from an image. The file must lie in console memory for the graphics processor to read it.
void TPLInitTexObj(const TPLDescriptor& descriptor, GXTexObj* texObj, GXTlutObj* tlutObj, uint32_t tlutName);
