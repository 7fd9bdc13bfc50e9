#pragma once
// The fixed tables of the layer-3 core: Huffman codes, scale-factor bands, gain and window tables.

#include <cstdint>

namespace zt::audio::core::layer3 {

struct HuffmanCodeTable {
    const uint16_t* codes;  // entry x * width + y
    const uint8_t* lengths;
    uint8_t width;          // 0: the table codes nothing (table 0, and the unused 4 and 14)
    uint8_t linbits;
};

extern const HuffmanCodeTable kBigValueTables[32];
extern const HuffmanCodeTable kCount1Tables[2];  // A, B: 16 quadruples (width 4)

}  // namespace zt::audio::core::layer3
