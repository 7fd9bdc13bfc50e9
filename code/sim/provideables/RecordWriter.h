#pragma once
// Big-endian writes at byte offsets of a provider's record, so recorded frames read the same on
// every host. Bit-field words are packed with zt::core::BitFields (already big-endian) and copied.

#include <bit>
#include <cstdint>
#include <cstring>

#include "ztmath/Matrix.h"
#include "ztmath/Vector.h"

namespace Vyk {

class RecordWriter {
public:
    explicit RecordWriter(uint8_t* bytes) : mBytes(bytes) {}
    void U32(uint32_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) mBytes[at + i] = uint8_t(v >> (24 - 8 * i));
    }
    void I32(uint32_t at, int32_t v) { U32(at, uint32_t(v)); }
    void F32(uint32_t at, float v) { U32(at, std::bit_cast<uint32_t>(v)); }
    void V3(uint32_t at, const zt::math::fpu::Vector3Template<float>& v) {
        F32(at, v.x);
        F32(at + 4, v.y);
        F32(at + 8, v.z);
    }
    // Four rows of three floats, the position last: 48 bytes.
    void M43(uint32_t at, const zt::math::fpu::Matrix44AffineTemplate<float>& m) {
        V3(at, m.xAxis);
        V3(at + 12, m.yAxis);
        V3(at + 24, m.zAxis);
        V3(at + 36, m.wAxis);
    }
    template <typename Bits> void Word(uint32_t at, const Bits& bits) {
        static_assert(sizeof(Bits) == 4);
        std::memcpy(mBytes + at, &bits, 4);
    }

private:
    uint8_t* mBytes;
};

}  // namespace Vyk
