#include "scaffold/ByteStream.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

using Vyk::ByteStream;

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> v;
    for (int x : values) v.push_back(uint8_t(x));
    return v;
}

TEST(ByteStream, WriteStringStoresABigEndianLengthAndTheCharacters) {
    std::array<uint8_t, 16> buffer{};
    ByteStream s;
    s.Attach(buffer.data(), uint32_t(buffer.size()));
    EXPECT_EQ(s.WriteString("abc"), 7u);
    EXPECT_EQ(s.GetPos(), 7u);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 7), Bytes({0, 0, 0, 3, 0x61, 0x62, 0x63}));
    EXPECT_EQ(s.WriteString(nullptr), 4u);
    EXPECT_FALSE(s.GetError());
}

TEST(ByteStream, ReadStringKeepsWhatFitsAndSkipsTheRest) {
    std::vector<uint8_t> data = Bytes({0, 0, 0, 3, 'a', 'b', 'c', 0x7E});
    ByteStream s;
    s.Attach(static_cast<const void*>(data.data()), uint32_t(data.size()));
    char out[3] = {'x', 'x', 'x'};
    EXPECT_EQ(s.ReadString(out, 2), 6u);
    EXPECT_STREQ(out, "ab");
    EXPECT_EQ(s.GetPos(), 7u);  // the byte after "c"
    uint8_t next = 0;
    EXPECT_EQ(s.ReadValue(next), 1u);
    EXPECT_EQ(next, 0x7E);

    char whole[8];
    s.Attach(static_cast<const void*>(data.data()), uint32_t(data.size()));
    EXPECT_EQ(s.ReadString(whole, 7), 7u);
    EXPECT_STREQ(whole, "abc");
    EXPECT_FALSE(s.GetError());
}

TEST(ByteStream, AShortTransferSetsTheErrorMovesNothingAndCopiesNothing) {
    std::vector<uint8_t> data = Bytes({1, 2, 3, 4, 5, 6, 7});
    ByteStream s;
    s.Attach(data.data(), uint32_t(data.size()));
    uint8_t head[4];
    EXPECT_EQ(s.ReadBytes(head, 4), 4u);

    uint8_t dest[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(s.ReadBytes(dest, 4), 0u);  // 3 bytes left
    EXPECT_TRUE(s.GetError());
    EXPECT_EQ(s.GetPos(), 4u);
    EXPECT_EQ(dest[0], 0xEE);

    // The flag stays set while later operations that fit go on from the same position.
    EXPECT_EQ(s.ReadBytes(dest, 3), 3u);
    EXPECT_TRUE(s.GetError());
    EXPECT_EQ(s.WriteBytes(head, 1), 0u);
    EXPECT_EQ(s.GetPos(), 7u);

    s.Attach(data.data(), uint32_t(data.size()));
    EXPECT_FALSE(s.GetError());
    EXPECT_EQ(s.GetPos(), 0u);
    s.Reset();
    EXPECT_EQ(s.GetData(), nullptr);
    EXPECT_EQ(s.GetSize(), 0u);
    EXPECT_EQ(s.ReadBytes(dest, 1), 0u);
    EXPECT_TRUE(s.GetError());
}

TEST(ByteStream, StringLengthsFromDataAreCheckedAgainstWhatRemains) {
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        uint32_t result;
        uint32_t pos;
    } cases[] = {
        {"length longer than the rest", Bytes({0, 0, 0, 5, 'a', 'b'}), 4, 4},
        {"huge length", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 'a'}), 4, 4},
        {"truncated length", Bytes({0, 0, 3}), 0, 0},
    };
    for (Case& c : cases) {
        ByteStream s;
        s.Attach(static_cast<const void*>(c.data.data()), uint32_t(c.data.size()));
        char out[8];
        std::memset(out, 'z', sizeof out);
        EXPECT_EQ(s.ReadString(out, 1), c.result) << c.what;
        EXPECT_STREQ(out, "") << c.what;
        EXPECT_EQ(out[1], 'z') << c.what;  // nothing copied
        EXPECT_TRUE(s.GetError()) << c.what;
        EXPECT_EQ(s.GetPos(), c.pos) << c.what;
    }
}

TEST(ByteStream, ReadStringPtrNeedsATerminatorInsideTheStream) {
    std::vector<uint8_t> data = Bytes({'h', 'i', 0, 'n', 'o'});
    ByteStream s;
    s.Attach(static_cast<const void*>(data.data()), uint32_t(data.size()));
    const char* text = nullptr;
    EXPECT_EQ(s.ReadStringPtr(&text), 3u);
    EXPECT_STREQ(text, "hi");
    EXPECT_EQ(s.GetPos(), 3u);

    EXPECT_EQ(s.ReadStringPtr(&text), 0u);  // "no" runs to the end without a NUL
    EXPECT_EQ(text, nullptr);
    EXPECT_TRUE(s.GetError());
    EXPECT_EQ(s.GetPos(), 3u);

    s.SetPos(5);
    EXPECT_EQ(s.ReadStringPtr(&text), 0u);  // nothing left at all
}

TEST(ByteStream, NumbersAreStoredBigEndianOnEveryHost) {
    std::array<uint8_t, 15> buffer{};
    ByteStream s;
    s.Attach(buffer.data(), uint32_t(buffer.size()));
    EXPECT_EQ(s.WriteValue(uint32_t{0x11223344u}), 4u);
    EXPECT_EQ(s.WriteValue(int16_t{-2}), 2u);
    EXPECT_EQ(s.WriteValue(1.0f), 4u);
    EXPECT_EQ(s.WriteValue(uint8_t{0x99}), 1u);
    EXPECT_EQ(s.WriteValue(uint32_t{1}), 4u);
    EXPECT_EQ(s.WriteValue(uint8_t{1}), 0u);  // full
    EXPECT_TRUE(s.GetError());
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 11),
              Bytes({0x11, 0x22, 0x33, 0x44, 0xFF, 0xFE, 0x3F, 0x80, 0x00, 0x00, 0x99}));

    s.Attach(static_cast<const void*>(buffer.data()), uint32_t(buffer.size()));
    uint32_t u = 0;
    int16_t i = 0;
    float f = 0;
    uint8_t b = 0;
    s.ReadValue(u), s.ReadValue(i), s.ReadValue(f), s.ReadValue(b);
    EXPECT_EQ(u, 0x11223344u);
    EXPECT_EQ(i, -2);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(b, 0x99);
    double d = 7.0;
    EXPECT_EQ(s.ReadValue(d), 0u);  // 4 bytes left
    EXPECT_EQ(d, 7.0);
    EXPECT_EQ(s.WriteValue(uint8_t{0}), 0u);  // attached for reading only
}

TEST(ByteStream, PositionCanBeSetWithinTheBufferOnly) {
    std::array<uint8_t, 8> buffer{};
    ByteStream s;
    s.Attach(buffer.data(), 8);
    EXPECT_TRUE(s.SetPos(8));
    EXPECT_EQ(s.GetRemaining(), 0u);
    EXPECT_FALSE(s.SetPos(9));
    EXPECT_TRUE(s.GetError());
    EXPECT_EQ(s.GetPos(), 8u);
    s.Attach(buffer.data(), 8);
    EXPECT_EQ(s.Skip(5), 5u);
    EXPECT_EQ(s.Skip(4), 0u);
    EXPECT_EQ(s.GetPos(), 5u);
}

}  // namespace
