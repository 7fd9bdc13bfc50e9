#pragma once
// The key-frame coding of the VP6 decoder and our encoder share: the frame's raw head, the
// coefficient token tree and its probability slots, the scan, the quantiser steps and the
// integer inverse transform. Both sides read these tables from here only.
//
// A key frame: six raw bytes (frame type, quantiser index and partition flag; version,
// profile and interlace flag; coded macroblock rows and columns; displayed rows and columns),
// then one boolean-coded partition: the probability updates of every slot, then the
// macroblocks in raster order, each four 8x8 luma blocks (left to right, top to bottom) and
// one block of each chroma plane. A block is its DC residual against the predicted DC and its
// AC tokens in scan order up to an end-of-block token.

#include <array>
#include <cstdint>

namespace vp6::format {

inline constexpr uint32_t kHeadBytes = 6;
inline constexpr uint8_t kVersion = 6;  // byte 1 bits 7-3
inline constexpr uint32_t kMaxQuantiser = 63;

// Tokens; the extra bits of a category follow it, most significant first, then the sign.
enum Token : uint8_t { ZERO, ONE, TWO, THREE, FOUR, CAT1, CAT2, CAT3, CAT4, CAT5, CAT6, END_OF_BLOCK };
inline constexpr uint32_t kTreeNodes = 11;
struct Category {
    uint16_t base;
    uint8_t extraBits;
};
inline constexpr std::array<Category, 6> kCategories{{{5, 1}, {7, 2}, {11, 3}, {19, 4}, {35, 5}, {67, 11}}};
inline constexpr int32_t kMaxTokenValue = 67 + 2047;

// Probability slots: DC by plane (0 luma, 1 chroma) and neighbour context (how many of the
// left and upper blocks carry coefficients); AC by plane, band of the scan position and the
// previous token's size (0 zero, 1 one, 2 larger).
inline constexpr uint32_t kPlanes = 2;
inline constexpr uint32_t kDcContexts = 3;
inline constexpr uint32_t kBands = 6;
inline constexpr uint32_t kAcContexts = 3;
inline constexpr uint32_t kDcSlots = kPlanes * kDcContexts * kTreeNodes;
inline constexpr uint32_t kAcSlots = kPlanes * kBands * kAcContexts * kTreeNodes;
inline constexpr uint32_t kSlots = kDcSlots + kAcSlots;
inline constexpr uint8_t kDefaultProbability = 128;  // every slot at the start of a key frame
inline constexpr uint8_t kUpdateProbability = 160;   // of each slot's update flag
inline constexpr uint32_t DcSlot(uint32_t plane, uint32_t context) { return (plane * kDcContexts + context) * kTreeNodes; }
inline constexpr uint32_t AcSlot(uint32_t plane, uint32_t band, uint32_t context) {
    return kDcSlots + ((plane * kBands + band) * kAcContexts + context) * kTreeNodes;
}

inline constexpr std::array<uint8_t, 64> kZigzag{
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
// Band of each scan position (position 0 is the DC).
inline constexpr uint8_t Band(uint32_t position) {
    return position <= 1 ? 0 : position <= 4 ? 1 : position <= 9 ? 2 : position <= 20 ? 3 : position <= 35 ? 4 : 5;
}

// Dequantisation steps of the transform's scale (four times the orthonormal one).
inline constexpr int32_t DcStep(uint32_t q) { return int32_t(8 + 2 * q); }
inline constexpr int32_t AcStep(uint32_t q) { return int32_t(8 + 4 * q); }

// The transform: the 8-point even-odd butterfly in 16-bit fixed point (cosines of k pi / 16
// times 65536), rows then columns, rounded and divided by 16 at the end.
void InverseTransform(const int32_t in[64], int32_t out[64]);

}  // namespace vp6::format
