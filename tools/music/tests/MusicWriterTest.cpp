// The music writers' sub-banks and bank-track records: a record a beat pointing at a memory
// sample whose data follows its header, and a map whose track carries the sub-banks' records,
// budgets and purge mode and whose sample table names each sub-bank in the offset's high half.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/music/MusicWriter.h"

namespace {

using namespace corvalo::tools::music;

uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
uint32_t Be16(const std::vector<uint8_t>& b, size_t at) { return uint32_t(b[at]) << 8 | b[at + 1]; }

TEST(MusicWriterTest, ASubBankHasARecordABeatOfMemorySamples) {
    std::vector<uint8_t> bank;
    std::string error;
    ASSERT_TRUE(BuildMusicBank("rate 4000\nbeats 4\ntone 330 2 0.3\nbeats 2\ntone 440 1\n", {}, bank, error)) << error;
    ASSERT_EQ(Be32(bank, 4), 6u) << "four beats and two";
    const uint32_t expected[6][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1}};
    for (uint32_t i = 0; i < 6; ++i) {
        const size_t r = 40 + 28 * i;
        EXPECT_EQ(Be16(bank, r + 4), expected[i][0]) << "index of record " << i;
        EXPECT_EQ(Be16(bank, r + 6), expected[i][1]) << "subindex (beat - 1) of record " << i;
        EXPECT_EQ(Be32(bank, r + 12), 0u) << "the data follows the header";
        const uint64_t header = 16ull * Be32(bank, r + 8);
        EXPECT_LE(header + Be32(bank, r + 16) + Be32(bank, r + 20), bank.size()) << i;
        EXPECT_EQ(Be32(bank, size_t(header)) & 0x3FFFF, 4000u) << "the rate";
        EXPECT_EQ(Be32(bank, size_t(header) + 4) >> 30, 0u) << "play type 0 (memory)";
        EXPECT_EQ(Be32(bank, size_t(header) + 4) & 0x1FFFFFFF, 2000u) << "samples of a beat (500 ms at 4 kHz)";
    }
    BankLayout layout;
    ASSERT_TRUE(ReadMusicBank(bank, &layout, &error)) << error;
    EXPECT_TRUE(layout.subbank);
    EXPECT_EQ(layout.indices, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(layout.milliseconds, (std::vector<uint32_t>{2000, 1000})) << "all the beats of a sample";
    EXPECT_FALSE(BuildMusicBank("beats 4\ntone 330 0.0001\n", {}, bank, error)) << "fewer samples than beats";
}

TEST(MusicWriterTest, ABankTracksMapCarriesItsSubBanks) {
    std::vector<uint8_t> sub0, sub1, map;
    std::string error;
    ASSERT_TRUE(BuildMusicBank("rate 4000\nbeats 4\ntone 330 2\ntone 440 2\n", {}, sub0, error)) << error;
    ASSERT_TRUE(BuildMusicBank("rate 4000\nbeats 4\ntone 550 2\n", {}, sub1, error)) << error;
    const FileLoader load = [&](const std::string& n, std::vector<uint8_t>* b) {
        if (n == "a.mus") return *b = sub0, true;
        if (n == "b.mus") return *b = sub1, true;
        return false;
    };
    ASSERT_TRUE(BuildMusicMap("track subbank a.mus 3 50 subbank b.mus 1 maxaram 100 maxmram 7 purge 2\nnode play 0\nevent 1\n  loadbank 1\n"
                              "  fade 0 2000\n  pitchfade 8192 500 curve 2\n",
                              load, map, error))
        << error;
    const size_t info = Be32(map, 48);
    EXPECT_EQ(Be32(map, info + 4), 2u << 16 | 2u) << "two sub-banks, purge mode 2";
    EXPECT_EQ(Be32(map, info + 12), 100u) << "maxaram";
    EXPECT_EQ(Be32(map, info + 16), 7u) << "maxmram";
    EXPECT_EQ(Be32(map, info + 20 + 4), 3u) << "priority of sub-bank 0";
    EXPECT_EQ(Be32(map, info + 20 + 8), 50u) << "its KB as given";
    EXPECT_EQ(Be32(map, info + 36 + 4), 1u);
    EXPECT_EQ(Be32(map, info + 36 + 8), uint32_t((sub1.size() + 1023) / 1024)) << "KB of the file when not given";
    const size_t samples = Be32(map, 52);
    EXPECT_EQ(Be32(map, samples), 0u);
    EXPECT_EQ(Be32(map, samples + 8), 1u) << "sub-bank 0, sample 1";
    EXPECT_EQ(Be32(map, samples + 16), 0x10000u) << "sub-bank 1, sample 0";
    EXPECT_EQ(Be32(map, samples + 4), 2000u);
    // The actions: load-bank 1, a volume fade to 0 over 2000 ms (curve 1), a pitch fade.
    const size_t event = 4 * size_t(Be16(map, Be32(map, 28)));
    const size_t a = event + 20;
    EXPECT_EQ((Be32(map, a + 4) >> 17) & 0x7F, 16u);
    EXPECT_EQ(Be32(map, a + 8), 1u << 24);
    EXPECT_EQ((Be32(map, a + 16) >> 17) & 0x7F, 5u);
    EXPECT_EQ(Be32(map, a + 20), 0u << 24 | 1u << 17 | 2000u) << "target, curve, ms";
    EXPECT_EQ((Be32(map, a + 28) >> 17) & 0x7F, 17u);
    EXPECT_EQ(Be32(map, a + 32), 8192u << 18 | 2u << 15 | 500u);
}

}  // namespace
