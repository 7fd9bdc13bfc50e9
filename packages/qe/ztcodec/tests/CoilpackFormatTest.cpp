// The compressor's exact output for known inputs, and hand-built streams in every form the
// format allows decoding the same through both decoders.

#include <gtest/gtest.h>

#include "CoilpackTestUtil.h"
#include "tools/coilpack/CoilpackWriter.h"

namespace {

using namespace coilpack_test;
using corvalo::tools::coilpack::Compress;
using corvalo::tools::coilpack::StreamBuilder;

TEST(CoilpackEncoding, KnownInputsGiveTheirExactStreams) {
    const Bytes zeros16(16, 0);
    const Bytes level0Zeros = [] {
        Bytes b = {0x10, 0xFB, 0, 0, 16, 0xE3};
        b.insert(b.end(), 16, 0);
        b.push_back(0xFC);
        return b;
    }();
    const Bytes matchedZeros = {0x10, 0xFB, 0, 0, 16, 0x1E, 0x00, 0, 0, 0xE0, 0, 0, 0, 0, 0xFC};
    struct Case {
        const char* name;
        Bytes input;
        uint32_t firstLevel, lastLevel;
        Bytes expected;
    };
    const Case cases[] = {
        {"empty", {}, 0, 9, {0x10, 0xFB, 0, 0, 0, 0xFC}},
        {"abc", ToBytes("abc"), 0, 9, {0x10, 0xFB, 0, 0, 3, 0xFF, 'a', 'b', 'c'}},
        {"16 zeros, literals only", zeros16, 0, 0, level0Zeros},
        {"16 zeros, with a copy", zeros16, 1, 9, matchedZeros},
    };
    for (const Case& c : cases)
        for (uint32_t level = c.firstLevel; level <= c.lastLevel; ++level)
            EXPECT_EQ(Compress(c.input, level), c.expected) << c.name << " at level " << level;
}

TEST(CoilpackEncoding, LevelZeroWritesLiteralsOnly) {
    Bytes input(1000, 'x');
    Bytes stream = Compress(input, 0);
    // 8 runs of 112 and one of 104, each a command byte before its literals, then the end.
    EXPECT_EQ(stream.size(), 5u + 9 + 1000 + 1);
    EXPECT_EQ(stream[5], 0xFB);
    EXPECT_EQ(DecodeWhole(stream).out, input);
}

TEST(CoilpackEncoding, EveryCopyFormIsChosenByItsReachAndLength) {
    // A 4-byte phrase repeated 2,000 bytes later needs the 3-byte form; 20,000 bytes later the
    // 4-byte form; a 40-byte repeat nearby the 3-byte form; a 5-byte one nearby the 2-byte form.
    Bytes input = ToBytes("qwertyuiopasdfghjklzxcvbnm0123456789QWERTYUIOPASDFGHJKLZXCVBNM");
    auto filler = [&](size_t n) {
        for (size_t i = 0; i < n; ++i) input.push_back(uint8_t(0x80 + (i * 7919 + i / 97) % 113));
    };
    filler(2000);
    input.insert(input.end(), input.begin(), input.begin() + 4);
    filler(20000);
    input.insert(input.end(), input.begin() + 10, input.begin() + 15);
    input.insert(input.end(), input.begin(), input.begin() + 40);
    filler(64);
    for (uint32_t level : {2u, 9u}) {
        Bytes stream = Compress(input, level);
        EXPECT_EQ(DecodeWhole(stream).out, input) << level;
        EXPECT_LT(stream.size(), input.size() + 2 * (input.size() / 112)) << level;
    }
}

TEST(CoilpackEncoding, InputsOf16MiBOrMoreGetFourByteSizes) {
    Bytes input((1u << 24) + 5, 7);
    Bytes stream = Compress(input, 1);
    ASSERT_GE(stream.size(), 6u);
    EXPECT_EQ(Bytes(stream.begin(), stream.begin() + 6), (Bytes{0x90, 0xFB, 0x01, 0x00, 0x00, 0x05}));
    BufResult whole = DecodeWhole(stream);
    EXPECT_EQ(whole.result, input.size());
    EXPECT_TRUE(whole.out == input);
}

TEST(CoilpackDecoding, HandBuiltStreamsDecodeTheSameThroughBothDecoders) {
    const std::string big(131072, 'z');
    struct Case {
        const char* name;
        Bytes stream;
        Bytes expected;
    };
    std::string longRepeat = "ab";
    for (int i = 0; i < 1028; ++i) longRepeat += longRepeat[i];
    const Case cases[] = {
        {"end literals only", StreamBuilder(2).End("hi").Bytes(), ToBytes("hi")},
        {"run then end", StreamBuilder(7).Run("abcd").End("efg").Bytes(), ToBytes("abcdefg")},
        {"short copy repeats the last byte", StreamBuilder(11).Copy(2, 1, 10, "x").End().Bytes(), ToBytes("xxxxxxxxxxx")},
        {"medium copy with three literals", StreamBuilder(10).Copy(3, 3, 7, "abc").End().Bytes(), ToBytes("abcabcabca")},
        {"long copy of 1,028", StreamBuilder(1030).Copy(4, 2, 1028, "ab").End().Bytes(), ToBytes(longRepeat)},
        {"extra size field, 3-byte sizes", StreamBuilder(3, 0x11FB, 0xABCDEF).End("xyz").Bytes(), ToBytes("xyz")},
        {"extra size field, 4-byte sizes", StreamBuilder(3, 0x91FB, 0xFFFFFFFF).End("xyz").Bytes(), ToBytes("xyz")},
        {"4-byte size", StreamBuilder(4, 0x90FB).Run("wxyz").End().Bytes(), ToBytes("wxyz")},
        {"small window, copy of 16,384 back",
         [] {
             StreamBuilder b(16384 + 8, 0x50FB);
             b.Run(std::string(4, 'q') + "rstu");
             for (int i = 0; i < 16376 / 8; ++i) b.Copy(2, 8, 8);
             return b.Copy(3, 16384, 8).End().Bytes();
         }(),
         [] {
             std::string s;
             while (s.size() < 16384) s += "qqqqrstu";
             return ToBytes(s + "qqqqrstu");
         }()},
        {"copy from 131,072 back",
         [&] {
             StreamBuilder b(131072 + 5);
             b.Copy(2, 1, 3, "z");  // 4 bytes
             for (int i = 0; i < 131068 / 1028; ++i) b.Copy(4, 1, 1028);
             b.Copy(4, 1, 131068 % 1028);
             return b.Copy(4, 131072, 5).End().Bytes();
         }(),
         ToBytes(big + "zzzzz")},
    };
    for (const Case& c : cases) {
        BufResult whole = DecodeWhole(c.stream);
        EXPECT_EQ(whole.result, c.expected.size()) << c.name;
        EXPECT_TRUE(whole.out == c.expected) << c.name;
        const std::pair<size_t, size_t> pieces[] = {
            {5, 1}, {5, 1000}, {5, c.expected.size() + 1}, {c.stream.size(), c.expected.size()}, {c.stream.size(), 1}};
        for (auto [inPiece, outPiece] : pieces) {
            StreamResult s = DecodeStreaming(c.stream, inPiece, outPiece);
            EXPECT_EQ(s.status, zt::core::codec::CoilpackInflate::STREAM_END) << c.name << ", pieces " << inPiece << "/" << outPiece;
            EXPECT_TRUE(s.out == c.expected) << c.name << ", pieces " << inPiece << "/" << outPiece;
        }
    }
}

// Copies from every kind of distance (the whole window back, just inside it, short repeats),
// at every place of the window, its wrap included, after the window has filled: the streaming
// decoder must give what byte-by-byte copying gives, with buffers of any size.
TEST(CoilpackDecoding, CopiesFromAnyDistanceDecodeAsByteByByte) {
    struct Window {
        const char* name;
        uint16_t flags;
        uint32_t size;
    };
    for (const Window window : {Window{"small window", 0x50FB, 16384}, Window{"large window", 0x10FB, 131072}}) {
        SCOPED_TRACE(window.name);
        const uint32_t w = window.size;
        Bytes expected;
        struct Command {
            bool run;
            uint32_t offset, length;
            std::string literals;
        };
        std::vector<Command> commands;
        uint32_t seed = 12345;
        auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
        auto literals = [&](size_t n) {
            std::string s;
            for (size_t i = 0; i < n; ++i) s += char(next() >> 24);
            return s;
        };
        auto run = [&](size_t n) {
            commands.push_back({true, 0, 0, literals(n)});
            expected.insert(expected.end(), commands.back().literals.begin(), commands.back().literals.end());
        };
        while (expected.size() < w + 5000) run(112);
        const uint32_t offsets[] = {w, w - 1, w - 15, w - 16, w - 17, w / 2, 1, 2, 3, 7, 8, 9, 15, 16, 17, 31};
        const uint32_t lengths[] = {5, 16, 17, 100, 1028};
        for (uint32_t i = 0; expected.size() < 3 * w; ++i) {
            const uint32_t offset = offsets[i % std::size(offsets)];
            const uint32_t length = lengths[(i / std::size(offsets)) % std::size(lengths)];
            commands.push_back({false, offset, length, literals(i % 4)});
            expected.insert(expected.end(), commands.back().literals.begin(), commands.back().literals.end());
            for (uint32_t k = 0; k < length; ++k) expected.push_back(expected[expected.size() - offset]);
            if (i % 3 == 0) run(4 * (1 + i % 28));
        }
        StreamBuilder b(uint32_t(expected.size()), window.flags);
        for (const Command& c : commands) {
            if (c.run) b.Run(c.literals);
            else b.Copy(4, c.offset, c.length, c.literals);
        }
        const Bytes stream = b.End().Bytes();

        BufResult whole = DecodeWhole(stream);
        EXPECT_TRUE(whole.out == expected);
        const std::pair<size_t, size_t> pieces[] = {{32768, 32768}, {stream.size(), expected.size() - 1},
                                                    {1000, 7000},   {stream.size(), 3000},
                                                    {777, 65536},   {5, 1}};
        for (auto [inPiece, outPiece] : pieces) {
            StreamResult s = DecodeStreaming(stream, inPiece, outPiece);
            EXPECT_EQ(s.status, zt::core::codec::CoilpackInflate::STREAM_END) << "pieces " << inPiece << "/" << outPiece;
            EXPECT_TRUE(s.out == expected) << "pieces " << inPiece << "/" << outPiece;
        }
    }
}

TEST(CoilpackDecoding, GetDecompressedSizeReadsTheSizeOrGivesZero) {
    zt::core::codec::CoilpackBuf buf;
    struct Case {
        Bytes source;
        uint32_t size;
    };
    const Case cases[] = {
        {{0x10, 0xFB, 0x12, 0x34, 0x56}, 0x123456},
        {{0x90, 0xFB, 0x12, 0x34, 0x56, 0x78}, 0x12345678},
        {{0x11, 0xFB, 9, 9, 9, 0, 1, 0}, 256},
        {{0xD0, 0xFB, 0, 0, 0, 1}, 1},  // bits 15 and 14 are flags, not signature
        {{0xD0, 0xFB, 0, 0, 1}, 0},     // its 4-byte size cut short
        {{0x50, 0xFB, 0, 0, 1}, 1},
        {{0x10, 0xFA, 0, 0, 1}, 0},
        {{0x30, 0xFB, 0, 0, 1}, 0},
        {{0x10, 0xFB, 0, 0}, 0},
        {{}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(buf.GetDecompressedSize(c.source.data(), uint32_t(c.source.size())), c.size)
            << testing::PrintToString(c.source);
    }
    EXPECT_EQ(buf.GetDecompressedSize(nullptr, 100), 0u);
}

}  // namespace
