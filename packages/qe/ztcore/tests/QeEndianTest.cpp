#include "ztcore/QeEndian.h"

#include <gtest/gtest.h>

namespace {

using namespace Qe::Endian;

TEST(QeEndian, LittleEndianReversesTheBytes) {
    EXPECT_EQ(little_endian(uint32_t{0x11223344u}), 0x44332211u);
    EXPECT_EQ(little_endian(uint16_t{0x1122u}), 0x2211u);
    EXPECT_EQ(little_endian(int16_t{-2}), int16_t(0xFEFF));
}

TEST(QeEndian, MakeId32PutsTheFirstByteHighest) {
    static_assert(make_id32('M', 'V', 'h', 'd') == 0x4D566864u);
    EXPECT_EQ(make_id32(0xC0, 0xFB, 0x00, 0x01), 0xC0FB0001u);
}

TEST(QeEndian, BigGetReadsOneToFourBytes) {
    const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};
    const struct {
        int n;
        uint32_t value;
    } cases[] = {{1, 0x01}, {2, 0x0102}, {3, 0x010203}, {4, 0x01020304}, {0, 0}, {5, 0}, {-1, 0}};
    for (const auto& c : cases) EXPECT_EQ(big_get(bytes, c.n), c.value) << c.n;
    EXPECT_EQ(big_get64(bytes, 8), 0x0102030405060708ull);
    EXPECT_EQ(big_get64(bytes, 5), 0x0102030405ull);
    EXPECT_EQ(big_get64(bytes, 9), 0u);
}

TEST(QeEndian, BigPutWritesTheLowBytesOnly) {
    uint8_t out[5] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    big_put(out, 0x11223344u, 3);
    EXPECT_EQ(out[0], 0x22);
    EXPECT_EQ(out[1], 0x33);
    EXPECT_EQ(out[2], 0x44);
    EXPECT_EQ(out[3], 0xAA);
    big_put(out, 0x55667788u, 0);
    big_put(out, 0x55667788u, 5);
    EXPECT_EQ(out[0], 0x22);
    EXPECT_EQ(out[4], 0xAA);
    big_put(out + 1, 0xDEADBEEFu, 4);
    EXPECT_EQ(big_get(out + 1, 4), 0xDEADBEEFu);
}

}  // namespace
