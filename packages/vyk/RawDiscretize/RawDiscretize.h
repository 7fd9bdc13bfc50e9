#pragma once
// Small fixed-point packings of rotations and translations: the 32-bit rotation of raw clips and
// the 16-bit component records of the frame store's skater samples. Packing saturates at +-32767
// instead of wrapping, so an out-of-range value keeps its sign and the largest magnitude.

#include <cstdint>

#include "ztmath/Quaternion.h"

namespace ANIM_CODEC {

struct tTransCompressed {
    int16_t x, y, z;
};
static_assert(sizeof(tTransCompressed) == 6);

struct tQuatQuantize4 {
    int16_t x, y, z, w;
};
static_assert(sizeof(tQuatQuantize4) == 8);

struct tQuatQuantize3 {
    int16_t x, y, z;
};
static_assert(sizeof(tQuatQuantize3) == 6);

struct RawDiscretize {
    using Quat = zt::math::fpu::QuaternionTemplate<float>;
    using Vec4 = zt::math::fpu::Vector4Template<float>;

    // Bits 21-31 longitude, 11-20 latitude, 0-10 length of the vector part; w is never negative.
    static void QuatDecompress(uint32_t packed, Quat& out);
    static void QuatCompressQuantize4(const Quat& q, tQuatQuantize4& out, float k, float, float, float);
    // Normalised after unpacking; an all-zero record gives the identity.
    static void QuatDecompressQuantize4(uint32_t count, const tQuatQuantize4* in, Quat* out);
    // w rebuilt from x, y, z, 0 when the radicand is negative.
    static void QuatDecompressQuantize3(uint32_t count, const tQuatQuantize3* in, Quat* out);
    static void TransCompress(const Vec4& t, tTransCompressed& out, float range, float k);
    static void TransDecompress(uint32_t count, const tTransCompressed* in, Vec4* out, float range);

    // trunc(v) as s16, saturated to +-32767; NaN packs as 0.
    static int16_t Saturate16(float v);
};

}  // namespace ANIM_CODEC
