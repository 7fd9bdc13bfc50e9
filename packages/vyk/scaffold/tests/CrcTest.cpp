// Reference values were computed with a bit-by-bit polynomial division written separately from
// this code; 0x0376E6E7 is the published check value of the MSB-first CRC with this polynomial,
// an all-ones start and no final complement.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "scaffold/Crc.h"

namespace {

uint32_t Crc(const std::string& s) { return Vyk::GetCRC(s.data(), uint32_t(s.size())); }

TEST(Crc, TableIsTheMsbFirstTableOfThePolynomial) {
    EXPECT_EQ(Vyk::kCrcTab[0], 0u);
    EXPECT_EQ(Vyk::kCrcTab[1], 0x04C11DB7u);
    EXPECT_EQ(Vyk::kCrcTab[2], 0x09823B6Eu);
    EXPECT_EQ(Vyk::kCrcTab[128], 0x690CE0EEu);
    EXPECT_EQ(Vyk::kCrcTab[255], 0xB1F740B4u);
    EXPECT_EQ(UCrc32::kNull.mCRC, 0u);
}

TEST(Crc, KnownChecksums) {
    struct Case {
        std::string data;
        uint32_t crc;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 0},                                    // fewer than four bytes
        {"abcd", 0x61626364u},                         // the register is complemented twice
        {std::string(4, '\0'), 0xFFFFFFFFu},           // a result of 0 is never returned
        {std::string(4, '\xFF'), 0xFFFFFFFFu},
        {"abcdefgh", 0x582A5423u},
        {"123456789", 0x74527081u},
    };
    for (const Case& c : cases) EXPECT_EQ(Crc(c.data), c.crc) << c.data;
}

// No zero bytes are fed at the end, so the register definition's check value appears once four
// zero bytes are appended: the checksum is then its complement.
TEST(Crc, MatchesTheRegisterDefinitionWithFourAugmentingZeros) {
    EXPECT_EQ(Crc(std::string("123456789") + std::string(4, '\0')), ~0x0376E6E7u);
}

// The word-at-a-time loop against the byte recurrence, over every length near the word steps
// and long random buffers.
TEST(Crc, EveryLengthMatchesTheByteRecurrence) {
    std::mt19937 rng(5);
    std::vector<uint8_t> data(70000);
    for (uint8_t& b : data) b = uint8_t(rng());
    auto byBytes = [&](uint32_t n) {
        if (n < 4) return 0u;
        uint32_t r = ~(uint32_t(data[0]) << 24 | uint32_t(data[1]) << 16 | uint32_t(data[2]) << 8 | data[3]);
        for (uint32_t i = 4; i < n; ++i) r = Vyk::kCrcTab[r >> 24] ^ ((r << 8) | data[i]);
        return ~r == 0 ? 0xFFFFFFFFu : ~r;
    };
    for (uint32_t n = 0; n < 64; ++n) EXPECT_EQ(Vyk::GetCRC(data.data(), n), byBytes(n)) << n;
    for (uint32_t n : {1001u, 3456u, 38400u, 65537u, 70000u}) EXPECT_EQ(Vyk::GetCRC(data.data(), n), byBytes(n)) << n;
}

}  // namespace
