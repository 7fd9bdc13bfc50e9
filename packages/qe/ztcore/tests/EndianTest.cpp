#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "ztcore/Endian.h"

namespace {

enum class eKind : uint16_t { kNone = 0, kMesh = 0x0102 };

// An invented record as a big-endian file lays it out, padding included.
struct tRecord {
    be<uint32_t> mMagic;   // 0
    be<uint16_t> mCount;   // 4
    be<eKind> mKind;       // 6
    be<float> mScale;      // 8
    be<int32_t> mOffset;   // 12
    be<uint64_t> mId;      // 16
    uint8_t mFlags;        // 24
    le<uint32_t> mLittle;  // 28, after 3 bytes of padding
};
static_assert(sizeof(tRecord) == 32);
static_assert(offsetof(tRecord, mId) == 16 && offsetof(tRecord, mLittle) == 28);

TEST(Endian, AStructOverlaidOnBigEndianBytesReadsItsFields) {
    alignas(8) const uint8_t bytes[32] = {
        'Z', 'T', '4', '!',                               // magic
        0x00, 0x03,                                       // count 3
        0x01, 0x02,                                       // kind
        0x3F, 0xC0, 0x00, 0x00,                           // 1.5f
        0xFF, 0xFF, 0xFF, 0xFE,                           // -2
        0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,   // id
        0x80, 0, 0, 0,                                    // flags, padding
        0x78, 0x56, 0x34, 0x12,                           // little-endian 0x12345678
    };
    tRecord r;
    std::memcpy(&r, bytes, sizeof r);
    EXPECT_EQ(uint32_t(r.mMagic), 0x5A543421u);
    EXPECT_EQ(r.mCount, 3);
    EXPECT_EQ(r.mKind.get(), eKind::kMesh);
    EXPECT_EQ(float(r.mScale), 1.5f);
    EXPECT_EQ(r.mOffset, -2);
    EXPECT_EQ(uint64_t(r.mId), 0x0123456789ABCDEFull);
    EXPECT_EQ(r.mFlags, 0x80);
    EXPECT_EQ(uint32_t(r.mLittle), 0x12345678u);
}

TEST(Endian, WritesKeepFileOrderInMemory) {
    tRecord r{};
    r.mMagic = 0x11223344u;
    r.mScale = -0.0f;
    r.mLittle = 0xA1B2C3D4u;
    const auto* p = reinterpret_cast<const uint8_t*>(&r);
    EXPECT_EQ(p[0], 0x11);
    EXPECT_EQ(p[3], 0x44);
    EXPECT_EQ(p[8], 0x80) << "sign bit of -0.0f first";
    EXPECT_EQ(p[28], 0xD4);
    EXPECT_EQ(p[31], 0xA1);
    EXPECT_TRUE(std::signbit(float(r.mScale)));
}

TEST(Endian, FloatBitsSurviveExactly) {
    const float values[] = {0.0f, 1e-40f /* subnormal */, 3.4028235e38f, -123.456f};
    for (float v : values) {
        be<float> f = v;
        EXPECT_EQ(std::bit_cast<uint32_t>(float(f)), std::bit_cast<uint32_t>(v));
    }
    be<double> d = 0.1;
    EXPECT_EQ(double(d), 0.1);
}

}  // namespace
