#pragma once
// The menu's layout archive (homeBtn*.arc): the label of each item as a one-bit picture, drawn
// white inside the item. All fields are big-endian; the file is read in place.
//
//   HBMLayoutHeader
//   count x { HBMLabelHeader, height rows of (width + 7) / 8 bytes, the leftmost pixel in bit 7 }
//
// An archive that is not one (wrong magic or version, short, a label out of bounds) gives no
// labels at all: the items are drawn bare.

#include <cstdint>

#include "ztcore/Endian.h"

inline constexpr uint32_t kHBMLayoutMagic = 0x48424C42;  // "HBLB"
inline constexpr uint16_t kHBMLayoutVersion = 1;
inline constexpr uint16_t kHBMMaxLabelWidth = 512, kHBMMaxLabelHeight = 64;  // pixels of a label's picture

struct HBMLayoutHeader {
    zt::core::be<uint32_t> magic;    // kHBMLayoutMagic
    zt::core::be<uint16_t> version;  // kHBMLayoutVersion
    zt::core::be<uint16_t> count;    // labels that follow, at most one an item
};
static_assert(sizeof(HBMLayoutHeader) == 8);

struct HBMLabelHeader {
    uint8_t item;                   // 0 close, 1 back to the console's menu, 2 reset
    uint8_t reserved;
    zt::core::be<uint16_t> width;   // 1 .. kHBMMaxLabelWidth
    zt::core::be<uint16_t> height;  // 1 .. kHBMMaxLabelHeight
    zt::core::be<uint16_t> reserved2;
};
static_assert(sizeof(HBMLabelHeader) == 8);

inline constexpr uint32_t HBMLabelRowBytes(uint32_t width) { return (width + 7) / 8; }
