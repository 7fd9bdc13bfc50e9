#include <gtest/gtest.h>

#include <cstring>

#include "ztcore/BitFields.h"

namespace {

using Word19_5_7_1 = zt::core::BitFields<uint32_t, 19, 5, 7, 1>;
static_assert(sizeof(Word19_5_7_1) == 4);

std::array<uint8_t, 4> BytesOf(const Word19_5_7_1& w) {
    std::array<uint8_t, 4> out{};
    std::memcpy(out.data(), &w, 4);
    return out;
}

TEST(BitFieldsTest, FirstFieldTakesTheMostSignificantBitsAndBytesAreBigEndian) {
    struct Case {
        uint32_t size, id, align, flag;
        std::array<uint8_t, 4> bytes;
    };
    const Case cases[] = {
        {1, 0, 0, 0, {0x00, 0x00, 0x20, 0x00}},
        {0, 1, 0, 0, {0x00, 0x00, 0x01, 0x00}},
        {0, 0, 1, 0, {0x00, 0x00, 0x00, 0x02}},
        {0, 0, 0, 1, {0x00, 0x00, 0x00, 0x01}},
        {0x7FFFF, 31, 127, 1, {0xFF, 0xFF, 0xFF, 0xFF}},
        {0x12345, 5, 0, 1, {0x24, 0x68, 0xA5, 0x01}},
    };
    for (const Case& c : cases) {
        Word19_5_7_1 w;
        w.Set<0>(c.size);
        w.Set<1>(c.id);
        w.Set<2>(c.align);
        w.Set<3>(c.flag);
        EXPECT_EQ(BytesOf(w), c.bytes) << c.size << " " << c.id;
        EXPECT_EQ(w.Get<0>(), c.size);
        EXPECT_EQ(w.Get<1>(), c.id);
        EXPECT_EQ(w.Get<2>(), c.align);
        EXPECT_EQ(w.Get<3>(), c.flag);
    }
}

TEST(BitFieldsTest, SettingAFieldDropsExcessBitsAndLeavesItsNeighbours) {
    Word19_5_7_1 w;
    w.SetWord(0xFFFFFFFFu);
    w.Set<1>(0);
    EXPECT_EQ(w.GetWord(), 0xFFFFE0FFu);
    w.Set<1>(0x3F);  // six bits into a five-bit field
    EXPECT_EQ(w.Get<1>(), 31u);
    EXPECT_EQ(w.GetWord(), 0xFFFFFFFFu);
    EXPECT_EQ(Word19_5_7_1::Max<0>(), 0x7FFFFu);
}

TEST(BitFieldsTest, OtherWordSizesAndAFullWidthField) {
    zt::core::BitFields<uint16_t, 16> whole;
    whole.Set<0>(0xBEEF);
    uint8_t b[2];
    std::memcpy(b, &whole, 2);
    EXPECT_EQ(b[0], 0xBE);
    EXPECT_EQ(b[1], 0xEF);
    zt::core::BitFields<uint64_t, 1, 63> wide;
    wide.Set<0>(1);
    wide.Set<1>(5);
    EXPECT_EQ(wide.GetWord(), 0x8000000000000005ull);
}

}  // namespace
