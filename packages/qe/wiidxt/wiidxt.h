#pragma once
// Block compression of 32-bit ARGB pixels (bytes a, r, g, b in memory order) into DXT1, DXT3,
// DXT5, alpha-only and two-channel blocks, and DXT1 in the console's CMPR tile order from a
// GX-tiled RGBA8 texture. Nothing is allocated: every buffer lives on the stack.

#include <cstdint>

namespace qe::dxt {

// Format selectors (flags & 0x7FF) and the further flag bits.
enum : uint32_t {
    kDxt1 = 0x000,
    kDxt3 = 0x100,
    kDxt3Alpha = 0x110,
    kDxt5 = 0x200,
    kDxt5Alpha = 0x210,
    kDxn = 0x490,
    kSelectorMask = 0x7FF,
    kForce4Colour = 0x300,  // any of these bits forces 4-colour colour blocks
    kSwap16 = 0x800,        // swaps the two bytes of every 16-bit half of the output
    kCmpr = 0x1000,         // with kDxt1: GX RGBA8 tiles in, CMPR tiles out
};

// Encodes `count` blocks. For the strip formats block i reads 4 rows of 4 pixels from
// source + 16 * i, rows `stride` bytes apart, and its output follows the previous block's. With
// kCmpr the source is `count` consecutive 64-byte RGBA8 tiles of an image `stride` / 4 pixels
// wide, which must be a multiple of 8. Returns the summed colour error of the blocks encoded
// (summed in 64 bits, saturated at 0x7FFFFFFF), 0 for the alpha-only and two-channel formats, and
// -1 for an unknown selector or a CMPR stride that is not a positive multiple of 32 (nothing is
// written then).
int32_t wiidxt(void* dest, const void* source, int32_t stride, int32_t count, uint32_t flags, int32_t quality);

int32_t qe_dxt1(void* dest, const void* source, int32_t stride, int32_t count, uint32_t flags, int32_t quality);
int32_t qe_dxt3(void* dest, const void* source, int32_t stride, int32_t count, uint32_t flags, int32_t quality);
int32_t qe_dxt5(void* dest, const void* source, int32_t stride, int32_t count, uint32_t flags, int32_t quality);
void qe_dxt3a(void* dest, const void* source, int32_t stride, int32_t count, uint32_t flags);
void qe_dxt5a(void* dest, const void* source, int32_t stride, int32_t count, uint32_t flags);
void qe_dxn(void* dest, const void* source, int32_t stride, int32_t count, uint32_t flags);
int32_t wii_dxt1(void* dest, const void* source, int32_t stride, int32_t count, int32_t quality);

// One block of 16 pixels as 0xAARRGGBB words, row-major.
// Chooses the two RGB565 endpoints; returns the best block error found (0 when no search ran).
int32_t findendpoints(const uint32_t* pixels, uint32_t* c0, uint32_t* c1, int32_t* colourCount, uint32_t flags,
                      int32_t quality);
// Writes the 8-byte colour block of the pixels for endpoints c0, c1 (CMPR order with kCmpr).
void mapblock(const uint32_t* pixels, uint8_t* out, uint32_t c0, uint32_t c1, int32_t colourCount, uint32_t flags);

}  // namespace qe::dxt
