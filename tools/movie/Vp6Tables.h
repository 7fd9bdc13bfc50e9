#pragma once
// The fixed numbers of the VP6 bitstream our encoder writes: model defaults, the probabilities of
// the model-update flags, the coefficient token trees and the quantiser steps. A tree is a list of
// entries: an inner entry {jump, slot} decides with probability slot `slot`, a 0 going on to the
// next entry and a 1 to the entry `jump` places on; a leaf is {0, value}.

#include <cstdint>

namespace corvalo::tools::movie::vp6bits {

struct TreeEntry {
    uint8_t jump;  // 0: a leaf
    uint8_t slotOrValue;
};

// Model defaults set by a key frame.
inline constexpr uint8_t kDefaultScanBand[64] = {
    0,  0,  1,  1,  1,  2,  2,  2,  2,  2,  2,  3,  3,  4,  4,  4,  5,  5,  5,  5,  6,  6,
    7,  7,  7,  7,  7,  8,  8,  9,  9,  9,  9,  9,  9,  10, 10, 11, 11, 11, 11, 11, 11, 12,
    12, 12, 12, 12, 12, 13, 13, 13, 13, 13, 14, 14, 14, 14, 15, 15, 15, 15, 15, 15};
inline constexpr uint8_t kDefaultZeroRun[2][14] = {
    {198, 197, 196, 146, 198, 204, 169, 142, 130, 136, 149, 149, 191, 249},
    {135, 201, 181, 154, 98, 117, 132, 126, 146, 169, 184, 240, 246, 254}};
inline constexpr uint8_t kNotSentYet = 128;  // a key frame's DC and AC entries before any is sent

// How likely each model entry is updated, in the order the updates are sent.
inline constexpr uint8_t kVectorFlagUpdate[2][2] = {{237, 246}, {231, 243}};
inline constexpr uint8_t kShortVectorUpdate[2][7] = {{253, 253, 254, 254, 254, 254, 254},
                                                     {245, 253, 254, 254, 254, 254, 254}};
inline constexpr uint8_t kLongVectorUpdate[2][8] = {{254, 254, 254, 254, 254, 250, 250, 252},
                                                    {254, 254, 254, 254, 254, 251, 251, 254}};
inline constexpr uint8_t kDcUpdate[2][11] = {{146, 255, 181, 207, 232, 243, 238, 251, 244, 250, 249},
                                             {179, 255, 214, 240, 250, 255, 244, 255, 255, 255, 255}};
inline constexpr uint8_t kZeroRunUpdate[2][14] = {
    {219, 246, 238, 249, 232, 239, 249, 255, 248, 253, 239, 244, 241, 248},
    {198, 232, 251, 253, 219, 241, 253, 255, 248, 249, 244, 238, 251, 255}};
inline constexpr uint8_t kAcUpdate[3][2][6][11] = {
    {{{227, 246, 230, 247, 244, 255, 255, 255, 255, 255, 255},
      {255, 255, 209, 231, 231, 249, 249, 253, 255, 255, 255},
      {255, 255, 225, 242, 241, 251, 253, 255, 255, 255, 255},
      {255, 255, 241, 253, 252, 255, 255, 255, 255, 255, 255},
      {255, 255, 248, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
     {{240, 255, 248, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 240, 253, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}}},
    {{{206, 203, 227, 239, 247, 255, 253, 255, 255, 255, 255},
      {207, 199, 220, 236, 243, 252, 252, 255, 255, 255, 255},
      {212, 219, 230, 243, 244, 253, 252, 255, 255, 255, 255},
      {236, 237, 247, 252, 253, 255, 255, 255, 255, 255, 255},
      {240, 240, 248, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
     {{230, 233, 249, 255, 255, 255, 255, 255, 255, 255, 255},
      {238, 238, 250, 255, 255, 255, 255, 255, 255, 255, 255},
      {248, 251, 255, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}}},
    {{{225, 239, 227, 231, 244, 253, 243, 255, 255, 253, 255},
      {232, 234, 224, 228, 242, 249, 242, 252, 251, 251, 255},
      {235, 249, 238, 240, 251, 255, 249, 255, 253, 253, 255},
      {249, 253, 251, 250, 255, 255, 255, 255, 255, 255, 255},
      {251, 250, 249, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
     {{243, 244, 250, 250, 255, 255, 255, 255, 255, 255, 255},
      {249, 248, 250, 253, 255, 255, 255, 255, 255, 255, 255},
      {253, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}}}};

// The macroblock-type models: whether a context takes preset statistics, whether any of its
// statistics are changed, and whether each one is.
inline constexpr uint8_t kTypePresetFlag = 174;
inline constexpr uint8_t kTypeChangesFlag = 254;

// Default macroblock-type statistics [context][type] = {weight of "same as the last type",
// weight of this type}.
inline constexpr uint8_t kDefaultTypeStatistics[3][10][2] = {
    {{69, 42}, {1, 2}, {1, 7}, {44, 42}, {6, 22}, {1, 3}, {0, 2}, {1, 5}, {0, 1}, {0, 0}},
    {{229, 8}, {1, 1}, {0, 8}, {0, 0}, {0, 0}, {1, 2}, {0, 1}, {0, 0}, {1, 1}, {0, 0}},
    {{122, 35}, {1, 1}, {1, 6}, {46, 34}, {0, 0}, {1, 2}, {0, 1}, {0, 1}, {1, 1}, {0, 0}}};
inline constexpr TreeEntry kTypeTree[] = {{8, 1}, {4, 2}, {2, 4}, {0, 0}, {0, 2}, {2, 5}, {0, 3},
                                          {0, 4}, {4, 3}, {2, 6}, {0, 1}, {0, 7}, {4, 7}, {2, 8},
                                          {0, 5}, {0, 6}, {2, 9}, {0, 8}, {0, 9}};

// DC contexts: dcct[plane][ctx][node] = clip(((dccv * weight + 128) >> 8) + offset, 1, 255).
struct DcWeight {
    int16_t weight, offset;
};
inline constexpr DcWeight kDcContextWeights[3][5] = {
    {{122, 133}, {0, 1}, {78, 171}, {139, 117}, {168, 79}},
    {{133, 51}, {0, 1}, {169, 71}, {214, 44}, {210, 38}},
    {{142, -16}, {0, 1}, {221, -30}, {246, -3}, {203, 17}}};

// The AC model band of each scan index.
inline constexpr uint8_t kBandOfIndex[64] = {0, 0, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
                                             4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5,
                                             5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};

// Large magnitudes: a category over slots 6 to 10, then its extra bits, the one of weight 2^i with
// kCategoryBitProbability[c][i], most significant first.
inline constexpr TreeEntry kCategoryTree[] = {{4, 6}, {2, 7}, {0, 0}, {0, 1}, {4, 8}, {2, 9},
                                              {0, 2}, {0, 3}, {2, 10}, {0, 4}, {0, 5}};
inline constexpr uint16_t kCategoryBase[6] = {5, 7, 11, 19, 35, 67};
inline constexpr uint8_t kCategoryBits[6] = {1, 2, 3, 4, 5, 11};
inline constexpr uint8_t kCategoryBitProbability[6][11] = {
    {159}, {145, 165}, {140, 148, 173}, {135, 140, 155, 176}, {130, 134, 141, 157, 180},
    {129, 130, 133, 140, 153, 177, 196, 230, 243, 254, 254}};
inline constexpr int32_t kLargestMagnitude = 67 + 2047;

// Zero runs over the zero-run model's slots 0 to 7; leaf 0 is 9 plus six bits over slots 8 to 13.
inline constexpr TreeEntry kRunTree[] = {{8, 0}, {4, 1}, {2, 2}, {0, 1}, {0, 2}, {2, 3}, {0, 3}, {0, 4}, {8, 4},
                                         {4, 5}, {2, 6}, {0, 5}, {0, 6}, {2, 7}, {0, 7}, {0, 8}, {0, 0}};

// Quantiser steps by the head's index (0 the coarsest), in units of the orthonormal transform;
// the decoder multiplies them by 4 for its transform.
inline constexpr uint8_t kAcStep[64] = {94, 92, 90, 88, 86, 82, 78, 74, 70, 66, 62, 58, 54, 53, 52, 51,
                                        50, 49, 48, 47, 46, 45, 44, 43, 42, 40, 39, 37, 36, 35, 34, 33,
                                        32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17,
                                        16, 15, 14, 13, 12, 11, 10, 9,  8,  7,  6,  5,  4,  3,  2,  1};
inline constexpr uint8_t kDcStep[64] = {47, 47, 47, 47, 45, 43, 43, 43, 43, 43, 42, 41, 41, 40, 40, 40,
                                        40, 35, 35, 35, 35, 33, 33, 33, 33, 32, 32, 32, 27, 27, 26, 26,
                                        25, 25, 24, 24, 23, 23, 19, 19, 19, 19, 18, 18, 17, 16, 16, 16,
                                        16, 16, 15, 11, 11, 11, 10, 10, 9,  8,  7,  5,  3,  3,  2,  2};

inline constexpr uint8_t kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                        12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                        35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                        58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The transform's decoder side: the 8-point integer inverse of the VP3 family, rows then
// columns, with 16-bit cosines; intra blocks add 128 afterwards.
void InverseTransform(const int32_t in[64], int32_t out[64]);

}  // namespace corvalo::tools::movie::vp6bits
