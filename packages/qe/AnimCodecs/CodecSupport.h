#pragma once
// What the clip codecs and their users share: big-endian reads of unaligned file bytes, and the
// allocator of the animation memory category.

#include <cstdint>
#include <cstring>

namespace Qe::Allocator {
class ICoreAllocator;
}

namespace ANIM_CODEC {

inline uint16_t ReadBe16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t ReadBe32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
inline float ReadBeF(const uint8_t* p) {
    const uint32_t v = ReadBe32(p);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

// The core allocator of kMemCategory_Anim; the default allocator before categories exist.
Qe::Allocator::ICoreAllocator* AnimCategoryAllocator();

}  // namespace ANIM_CODEC
