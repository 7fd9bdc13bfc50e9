#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "ztcore/CoreUtil.h"

namespace {

TEST(CoreUtil, StricmpIgnoresTheCaseOfLettersOnly) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"ABC", "abd", -1}, {"ABC", "abc", 0}, {"abc", "ab", 1}, {"", "", 0},
        {"[", "{", -1},          // only A-Z fold: '[' and '{' stay different
        {"a\xE9", "a", -1},     // signed characters: 0xE9 is negative, below even the NUL
        {"\xE9", "a", -1},
    };
    for (const Case& c : cases) {
        const int r = zt::ZtStricmp(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
    }
    EXPECT_EQ(zt::ZtStricmp("Hello", "HELLO"), 0);
}

TEST(CoreUtil, ConvertSlashesCopiesAndTerminates) {
    char out[32];
    memset(out, 'x', sizeof out);
    EXPECT_TRUE(datapath::ConvertSlashes("data\\level\\x", out));
    EXPECT_STREQ(out, "data/level/x");
    char inPlace[] = "a\\b\\\\c/";
    EXPECT_TRUE(datapath::ConvertSlashes(inPlace, inPlace));
    EXPECT_STREQ(inPlace, "a/b//c/");
    char small[5];
    EXPECT_FALSE(datapath::ConvertSlashes("data\\level", small));
    EXPECT_STREQ(small, "data");
}

TEST(CoreUtil, ForcedSwapsAlwaysSwap) {
    uint32_t u = 0x11223344u;
    zt::ForcedEndianSwap32(u);
    EXPECT_EQ(u, 0x44332211u);
    int32_t s = int32_t(0x000000FF);
    zt::ForcedEndianSwap32(s);
    EXPECT_EQ(s, int32_t(0xFF000000u));
    uint16_t h = 0xA1B2;
    zt::ForcedEndianSwap16(h);
    EXPECT_EQ(h, 0xB2A1);
}

TEST(CoreUtil, RebasingTurnsOffsetsIntoAddressesAndBack) {
    alignas(8) uint8_t image[64] = {};
    auto* offset = reinterpret_cast<uint32_t*>(uintptr_t(24));
    uint32_t* address = zt::ZtPtrAddBasePtr(offset, image);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(address), image + 24);
    EXPECT_EQ(zt::ZtPtrSubtractBasePtr(address, image), offset);
    uint8_t out[3];
    zt::ZtMemcpy(out, "abc", 3);
    EXPECT_EQ(std::memcmp(out, "abc", 3), 0);
}

}  // namespace
