#pragma once
// The render engine's value codes. Most are the graphics processor's own codes, so the device
// passes them to GX unchanged; the texture formats pack the GX code with the bits per texel.

#include <cstdint>

namespace renderengine {

// Bits 0-7: the GX texture format; bits 8-15: bits per texel; bit 16: colour-indexed. The EFB
// formats (0-2) and the front-buffer format are codes of their own.
enum PixelFormat : uint32_t {
    PIXELFORMAT_I4 = 0x400,
    PIXELFORMAT_I8 = 0x801,
    PIXELFORMAT_IA4 = 0x802,
    PIXELFORMAT_IA8 = 0x1003,
    PIXELFORMAT_RGB565 = 0x1004,
    PIXELFORMAT_RGB5A3 = 0x1005,
    PIXELFORMAT_RGBA8 = 0x2006,
    PIXELFORMAT_CMPR = 0x40E,
    PIXELFORMAT_DXT1 = 0x40E,
    PIXELFORMAT_Z8 = 0x811,
    PIXELFORMAT_Z16 = 0x1013,
    PIXELFORMAT_Z24X8 = 0x2016,
    PIXELFORMAT_R4 = 0x420,
    PIXELFORMAT_RA4 = 0x822,
    PIXELFORMAT_RA8 = 0x1023,
    PIXELFORMAT_A8 = 0x827,
    PIXELFORMAT_R8 = 0x828,
    PIXELFORMAT_G8 = 0x829,
    PIXELFORMAT_B8 = 0x82A,
    PIXELFORMAT_RG8 = 0x102B,
    PIXELFORMAT_RB8 = 0x102C,
    PIXELFORMAT_Z4 = 0x430,
    PIXELFORMAT_Z8M = 0x839,
    PIXELFORMAT_Z8L = 0x83A,
    PIXELFORMAT_Z16L = 0x103C,
    PIXELFORMAT_C4 = 0x10408,
    PIXELFORMAT_C8 = 0x10809,
    PIXELFORMAT_C14X2 = 0x1100A,
    PIXELFORMAT_RGB8_Z24 = 0,
    PIXELFORMAT_RGBA6_Z24 = 1,
    PIXELFORMAT_RGB565_Z16 = 2,
    PIXELFORMAT_YCbCr422 = 0x10FF,
    PIXELFORMAT_NA = 0x7FFFFFFF,
};

constexpr uint32_t BitsPerPixel(uint32_t format) { return (format >> 8) & 0xFF; }
constexpr uint8_t GxTextureFormat(uint32_t format) { return uint8_t(format); }
constexpr bool IsColorIndexed(uint32_t format) { return (format & 0x10000) != 0; }
// A format a texture level can be stored in (every enumerator above but the EFB, front-buffer
// and unset codes).
bool IsTextureFormat(uint32_t format);

// The GX 16-bit depth compressions.
enum CompressionType : uint32_t {
    COMPRESSIONTYPE_LINEAR = 0,
    COMPRESSIONTYPE_NEAR = 1,
    COMPRESSIONTYPE_MID = 2,
    COMPRESSIONTYPE_FAR = 3,
};

// The GX primitive opcodes.
enum PrimitiveType : uint32_t {
    PRIMITIVETYPE_NA = 0,
    PRIMITIVETYPE_QUADS = 0x80,
    PRIMITIVETYPE_TRIANGLES = 0x90,
    PRIMITIVETYPE_TRIANGLESTRIPS = 0x98,
    PRIMITIVETYPE_TRIANGLEFAN = 0xA0,
    PRIMITIVETYPE_LINES = 0xA8,
    PRIMITIVETYPE_LINESTRIP = 0xB0,
    PRIMITIVETYPE_POINTS = 0xB8,
};
bool IsPrimitiveType(uint32_t type);  // one of the seven opcodes

// The GX vertex attributes.
enum ElementType : uint32_t {
    ELEMENTTYPE_PNMTXIDX = 0,
    ELEMENTTYPE_TEX0MTXIDX = 1,
    ELEMENTTYPE_TEX7MTXIDX = 8,
    ELEMENTTYPE_POS = 9,
    ELEMENTTYPE_NRM = 10,
    ELEMENTTYPE_CLR0 = 11,
    ELEMENTTYPE_CLR1 = 12,
    ELEMENTTYPE_TEX0 = 13,
    ELEMENTTYPE_TEX7 = 20,
    ELEMENTTYPE_NUM = 21,
    ELEMENTTYPE_NBT = 25,
    ELEMENTTYPE_MAX = 26,
    ELEMENTTYPE_NBT3 = 57,
    ELEMENTTYPE_NA = 255,
};

// The GX descriptor types.
enum AttributeType : uint8_t {
    ATTRIBUTETYPE_NONE = 0,
    ATTRIBUTETYPE_DIRECT = 1,
    ATTRIBUTETYPE_INDEX8 = 2,
    ATTRIBUTETYPE_INDEX16 = 3,
};

// Bits 0-7: the GX component type (the colour format for colours); bits 8-15: components;
// bits 16-23: bytes; bit 31: a colour.
enum VertexFormat : uint32_t {
    VERTEXFORMAT_UBYTE1 = 0x10100,
    VERTEXFORMAT_UBYTE2 = 0x20200,
    VERTEXFORMAT_UBYTE3 = 0x30300,
    VERTEXFORMAT_BYTE1 = 0x10101,
    VERTEXFORMAT_BYTE2 = 0x20201,
    VERTEXFORMAT_BYTE3 = 0x30301,
    VERTEXFORMAT_BYTE9 = 0x90901,
    VERTEXFORMAT_USHORT1 = 0x20102,
    VERTEXFORMAT_USHORT2 = 0x40202,
    VERTEXFORMAT_USHORT3 = 0x60302,
    VERTEXFORMAT_SHORT1 = 0x20103,
    VERTEXFORMAT_SHORT2 = 0x40203,
    VERTEXFORMAT_SHORT3 = 0x60303,
    VERTEXFORMAT_SHORT9 = 0x120903,
    VERTEXFORMAT_FLOAT1 = 0x40104,
    VERTEXFORMAT_FLOAT2 = 0x80204,
    VERTEXFORMAT_FLOAT3 = 0xC0304,
    VERTEXFORMAT_FLOAT9 = 0x240904,
    VERTEXFORMAT_COLOR_RGB565 = 0x80020300,
    VERTEXFORMAT_COLOR_RGB8 = 0x80030301,
    VERTEXFORMAT_COLOR_RGBX8 = 0x80040402,
    VERTEXFORMAT_COLOR_RGBA4 = 0x80020403,
    VERTEXFORMAT_COLOR_RGBA6 = 0x80030404,
    VERTEXFORMAT_COLOR_RGBA8 = 0x80040405,
    VERTEXFORMAT_COLOR = 0x80040405,
    VERTEXFORMAT_UNUSED = 0x7FFFFFFF,
};

constexpr uint32_t VertexFormatBytes(uint32_t format) { return (format >> 16) & 0xFF; }
constexpr uint32_t VertexFormatComponents(uint32_t format) { return (format >> 8) & 0xFF; }

inline constexpr uint32_t kNumTextureSlots = 8;
inline constexpr uint32_t kNumVertexStreams = 21;

// Lock flags.
inline constexpr uint32_t LOCK_CPU_WRITE = 2;
inline constexpr uint32_t LOCK_GP_WRITE = 4;

}  // namespace renderengine
