#include <gtest/gtest.h>

#include <vector>

#include "zt/audio/core/SeekTableParser.h"

namespace zt::audio::core {
namespace {

void Put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(uint8_t(x >> s));
}

struct Chunk {
    int32_t chunkSize, seekDataSize, samples, isNewFeed;
};

// A version-0 plain table: header, records, the end record, then `seekBytes` of seek data.
std::vector<uint8_t> PlainTable(uint16_t latency, const std::vector<Chunk>& chunks, uint32_t seekBytes = 0) {
    std::vector<uint8_t> t = {0, 0x01, uint8_t(latency >> 8), uint8_t(latency)};
    const uint32_t seekOffset = seekBytes ? uint32_t(8 + 16 * (chunks.size() + 1)) : 0;
    Put32(t, seekOffset);
    for (const Chunk& c : chunks) {
        Put32(t, uint32_t(c.chunkSize));
        Put32(t, uint32_t(c.seekDataSize));
        Put32(t, uint32_t(c.samples));
        Put32(t, uint32_t(c.isNewFeed));
    }
    for (int i = 0; i < 4; ++i) Put32(t, i == 2 ? 0xFFFFFFFFu : 0);
    t.resize(t.size() + seekBytes, 0xAB);
    return t;
}

TEST(PackedIntegers, DecodeEveryLength) {
    struct Case {
        std::vector<uint8_t> bytes;
        int32_t value;
        int32_t used;
    } cases[] = {
        {{0x00}, 0, 1},
        {{0x02}, 1, 1},
        {{0x03}, -2, 1},
        {{0xBE}, 95, 1},
        {{0xC0, 0x00}, 96, 2},
        {{0xC0, 0x01}, -97, 2},
        {{0xF0, 0x00, 0x00}, 6240, 3},
        {{0xFC, 0x00, 0x00, 0x00}, 399456, 4},
        {{0xFF, 0x00, 0x00, 0x00, 0x05}, 5, 5},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFE}, -2, 5},
    };
    for (const Case& c : cases) {
        int32_t value = 12345;
        EXPECT_EQ(Unpack0::UnpackInt32(c.bytes.data(), c.bytes.data() + c.bytes.size(), &value), c.used);
        EXPECT_EQ(value, c.value) << int(c.bytes[0]);
        EXPECT_EQ(Unpack0::UnpackInt32(c.bytes.data(), c.bytes.data() + c.bytes.size() - 1, &value), 0)
            << "one byte short does not decode";
    }
}

TEST(PackedTable, RepeatAndLiteralRuns) {
    // Column 0: run header 2, delta 5 -> 5 5 5. Column 1: header -1 (two literals), deltas 1 2,
    // then header 0 with delta 4 -> 1 3 7.
    const std::vector<uint8_t> bytes = {0x04, 0x0A, 0x01, 0x02, 0x04, 0x00, 0x08};
    PackedTableReader reader;
    reader.Init(2, bytes.data(), bytes.data() + bytes.size());
    int32_t row[4];
    const int32_t expected[3][2] = {{5, 1}, {5, 3}, {5, 7}};
    for (const auto& e : expected) {
        ASSERT_TRUE(reader.UnpackNextRow(row));
        EXPECT_EQ(row[0], e[0]);
        EXPECT_EQ(row[1], e[1]);
    }
    EXPECT_FALSE(reader.UnpackNextRow(row)) << "the fourth row's run header is past the end";
}

struct SeekCase {
    const char* name;
    uint16_t latency;
    std::vector<Chunk> chunks;
    int32_t position;
    bool ok;
    int32_t streamSkip, playerSkip, decoderSkip;
    uint32_t chunkOffset;
};

TEST(SeekTable, ChoosesTheChunkAndSplitsTheSkips) {
    const std::vector<SeekCase> cases = {
        {"position 0", 1105, {{100, 0, 2000, 1}, {100, 0, 2000, 0}}, 0, true, 0, 0, 0, 0},
        {"P=2500 in chunk 0", 1000, {{100, 0, 2000, 1}, {120, 0, 2000, 0}}, 2500, true, 0, 1000, 1500, 0},
        {"P=2500, chunk 1 new feed", 1000, {{100, 0, 2000, 1}, {120, 0, 2000, 1}}, 2500, true, 2000, 500, 0, 100},
        {"past the end", 0, {{100, 0, 2000, 1}}, 2000, false, 0, 0, 0, 0},
        {"latency beyond P", 3000, {{10, 0, 1000, 1}, {10, 0, 1000, 0}}, 1500, true, 0, 1500, 0, 0},
    };
    for (const SeekCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> table = PlainTable(c.latency, c.chunks);
        SeekTableParser parser;
        EXPECT_EQ(parser.Parse(table.data(), uint32_t(table.size()), c.position), c.ok);
        EXPECT_EQ(parser.mStreamSkip, c.streamSkip);
        EXPECT_EQ(parser.mPlayerSkip, c.playerSkip);
        EXPECT_EQ(parser.mDecoderSkip, c.decoderSkip);
        EXPECT_EQ(parser.mChunkOffset, c.chunkOffset);
    }
}

TEST(SeekTable, SeekDataOfTheChosenChunk) {
    const std::vector<uint8_t> table = PlainTable(0, {{50, 4, 100, 1}, {60, 6, 100, 1}}, 10);
    SeekTableParser parser;
    ASSERT_TRUE(parser.Parse(table.data(), uint32_t(table.size()), 150));
    const uint32_t seekOffset = 8 + 16 * 3;
    EXPECT_EQ(parser.mpSeekData, table.data() + seekOffset + 4);
    EXPECT_EQ(parser.mSeekDataVersion, 1);
    EXPECT_TRUE(parser.mIsNewFeedChunk);
}

TEST(SeekTable, PackedFormMatchesThePlainOne) {
    // Version 1, packed: chunk table at 12, rows {100,0,2000,1}, {120,0,2000,1}, end.
    std::vector<uint8_t> t = {1, 0x10, 0x03, 0xE8};
    Put32(t, 12);
    Put32(t, 0);
    // Column 0: literals 100, +20, then 0 (-120). Column 1: repeat 3 rows of 0.
    // Column 2: repeat 2 rows of 2000, then literal -2001 (= -1). Column 3: repeat 3 rows of 1.
    auto packInt = [&](int32_t v) {
        const uint32_t m = v < 0 ? uint32_t(-int64_t(v) - 1) : uint32_t(v);
        const uint32_t s = v < 0 ? 1 : 0;
        if (m < 96) {
            t.push_back(uint8_t(m << 1 | s));
        } else {
            const uint32_t p = ((m - 96) << 1 | s) | 0xC000;
            t.push_back(uint8_t(p >> 8));
            t.push_back(uint8_t(p));
        }
    };
    // Row 1: each column reads its run header (and a repeat run's delta) on first use.
    packInt(-2); packInt(100);   // column 0: literal run of 3, first delta
    packInt(2); packInt(0);      // column 1: repeat 3 of +0
    packInt(1); packInt(2000);   // column 2: repeat 2 of +2000
    packInt(2); packInt(1);      // column 3: repeat 3 of +1
    packInt(20);                 // row 2, column 0
    packInt(-120);               // row 3, column 0
    packInt(0); packInt(-2001);  // row 3, column 2: repeat 1 of -2001 -> -1 ends the table
    SeekTableParser parser;
    ASSERT_TRUE(parser.Parse(t.data(), uint32_t(t.size()), 2500));
    EXPECT_EQ(parser.mStreamSkip, 2000);
    EXPECT_EQ(parser.mPlayerSkip, 500);
    EXPECT_EQ(parser.mChunkOffset, 100u);
    EXPECT_EQ(parser.mpHeaderData, t.data() + 12);
    EXPECT_EQ(SeekTableParser::ParseHeaderData(t.data(), uint32_t(t.size())), t.data() + 12);
    EXPECT_FALSE(parser.Parse(t.data(), uint32_t(t.size()), 4000)) << "past the end record";
}

TEST(SeekTable, EverythingOutsideTheTableFails) {
    const std::vector<uint8_t> good = PlainTable(0, {{50, 4, 100, 1}, {60, 6, 100, 0}}, 10);
    SeekTableParser parser;
    for (uint32_t size = 0; size < good.size(); ++size)
        EXPECT_FALSE(parser.Parse(good.data(), size, 150)) << "cut to " << size;
    std::vector<uint8_t> badVersion = good;
    badVersion[0] = 2;
    EXPECT_FALSE(parser.Parse(badVersion.data(), uint32_t(badVersion.size()), 0));
    EXPECT_EQ(parser.mpSeekData, nullptr);
    EXPECT_EQ(parser.mChunkOffset, 0u);
    std::vector<uint8_t> farSeek = good;
    farSeek[7] = 0xF0;  // seek data offset past the table
    EXPECT_FALSE(parser.Parse(farSeek.data(), uint32_t(farSeek.size()), 0));
    std::vector<uint8_t> otherForm = good;
    otherForm[1] = 0x21;
    EXPECT_TRUE(parser.Parse(otherForm.data(), uint32_t(otherForm.size()), 0)) << "an unknown form chooses nothing";
    EXPECT_EQ(parser.mpSeekData, nullptr);
}

TEST(SeekTable, AnEndlessRepeatRunEnds) {
    // A packed table whose rows repeat for ever with zero samples: the walk stops, and fails.
    std::vector<uint8_t> t = {1, 0x10, 0, 0};
    Put32(t, 12);
    Put32(t, 0);
    for (int c = 0; c < 4; ++c) {
        t.push_back(0xFF);
        Put32(t, 0x7FFFFFFF);  // a repeat run of 2^31 rows
        t.push_back(0x00);     // of +0
    }
    SeekTableParser parser;
    EXPECT_FALSE(parser.Parse(t.data(), uint32_t(t.size()), 10));
}

}  // namespace
}  // namespace zt::audio::core
