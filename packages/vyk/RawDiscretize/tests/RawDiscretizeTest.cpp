#include "RawDiscretize/RawDiscretize.h"

#include <gtest/gtest.h>

#include <cmath>

using ANIM_CODEC::RawDiscretize;
using Quat = RawDiscretize::Quat;
using Vec4 = RawDiscretize::Vec4;

namespace {

uint32_t Pack32(uint32_t a, uint32_t b, uint32_t c) { return (a << 21) | (b << 11) | c; }

TEST(RawDiscretize, ThirtyTwoBitRotation) {
    struct Case {
        uint32_t packed;
        Quat want;
    } cases[] = {
        {0, {0, 0, 0, 1}},                                  // a = b = c = 0: no vector part
        {Pack32(1023, 511, 2047), {1.0f, 0, 0, 0}},         // longitude and latitude near 0: a half turn about x
        {Pack32(0, 1023, 2047), {0, 0, 1.0f, 0}},           // latitude +pi/2: the z axis, w = 0
        {Pack32(1535, 511, 0), {0, 0, 0, 1}},               // zero length whatever the direction
    };
    for (const Case& c : cases) {
        Quat q;
        RawDiscretize::QuatDecompress(c.packed, q);
        SCOPED_TRACE(c.packed);
        EXPECT_NEAR(q.x, c.want.x, 2e-3f);
        EXPECT_NEAR(q.y, c.want.y, 2e-3f);
        EXPECT_NEAR(q.z, c.want.z, 2e-3f);
        EXPECT_FLOAT_EQ(q.w, c.want.w);
    }
    // Full length gives w exactly 0, and the vector part is a unit vector.
    Quat q;
    RawDiscretize::QuatDecompress(Pack32(300, 700, 2047), q);
    EXPECT_EQ(q.w, 0.0f);
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z, 1.0f, 1e-5f);
    // Half length: w = sqrt(1 - l^2).
    RawDiscretize::QuatDecompress(Pack32(300, 700, 1023), q);
    const float l = 1023.0f / 2047.0f;
    EXPECT_FLOAT_EQ(q.w, std::sqrt(1.0f - l * l));
    EXPECT_NEAR(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z), l, 1e-5f);
}

TEST(RawDiscretize, Quantize4RoundTripAndSaturation) {
    ANIM_CODEC::tQuatQuantize4 r;
    RawDiscretize::QuatCompressQuantize4(Quat(0.5f, -0.5f, 0.5f, -0.5f), r, 32767.0f, 0, 0, 0);
    EXPECT_EQ(r.x, 16383);  // truncated toward zero
    EXPECT_EQ(r.y, -16383);
    // Beyond the range the packing keeps the sign and the largest magnitude.
    RawDiscretize::QuatCompressQuantize4(Quat(2.0f, -2.0f, 1.0f, -1.0f), r, 32767.0f, 0, 0, 0);
    EXPECT_EQ(r.x, 32767);
    EXPECT_EQ(r.y, -32767);
    EXPECT_EQ(r.z, 32767);
    EXPECT_EQ(r.w, -32767);
    RawDiscretize::QuatCompressQuantize4(Quat(NAN, 0, 0, 1), r, 32767.0f, 0, 0, 0);
    EXPECT_EQ(r.x, 0);

    const ANIM_CODEC::tQuatQuantize4 in[2] = {{16383, 0, 0, 16383}, {0, 0, 0, 0}};
    Quat out[2];
    RawDiscretize::QuatDecompressQuantize4(2, in, out);
    EXPECT_NEAR(out[0].x, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(out[0].w, std::sqrt(0.5f), 1e-6f);
    // All zero: the identity rather than a division by zero.
    EXPECT_EQ(out[1].x, 0.0f);
    EXPECT_EQ(out[1].w, 1.0f);
}

TEST(RawDiscretize, Quantize3RebuildsW) {
    const ANIM_CODEC::tQuatQuantize3 in[3] = {{32767, 0, 0}, {32767, 32767, 0}, {0, 0, 16384}};
    Quat out[3];
    RawDiscretize::QuatDecompressQuantize3(3, in, out);
    EXPECT_EQ(out[0].x, 1.0f);
    EXPECT_EQ(out[0].w, 0.0f);
    EXPECT_EQ(out[1].w, 0.0f);  // negative radicand clamped
    EXPECT_EQ(out[1].y, 1.0f);
    const float z = 16384.0f / 32767.0f;
    EXPECT_FLOAT_EQ(out[2].w, std::sqrt(1.0f - z * z));
}

TEST(RawDiscretize, TranslationPacking) {
    const ANIM_CODEC::tTransCompressed in[1] = {{32767, -32767, 0}};
    Vec4 out[1];
    RawDiscretize::TransDecompress(1, in, out, 0.5f);
    EXPECT_FLOAT_EQ(out[0].x, 0.5f);
    EXPECT_FLOAT_EQ(out[0].y, -0.5f);
    EXPECT_EQ(out[0].z, 0.0f);
    EXPECT_EQ(out[0].w, 1.0f);

    struct Case {
        float v;
        int16_t want;
    } cases[] = {{0.25f, 16383}, {-0.25f, -16383}, {0.5f, 32767}, {3.0f, 32767}, {-3.0f, -32767}, {1e30f, 32767}};
    for (const Case& c : cases) {
        ANIM_CODEC::tTransCompressed r;
        RawDiscretize::TransCompress(Vec4(c.v, 0, -c.v, 1), r, 0.5f, 32767.0f);
        EXPECT_EQ(r.x, c.want) << c.v;
        EXPECT_EQ(r.z, -c.want) << c.v;
    }
}

}  // namespace
