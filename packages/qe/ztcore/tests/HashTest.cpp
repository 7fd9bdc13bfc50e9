// Reference values were computed with a separate implementation written from the algorithms'
// published descriptions; the FNV-1 values are the published FNV test vectors.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "eventsys/Hash32.h"
#include "ztcore/StringHash.h"
#include "ztcore/ZtHash.h"

namespace {

const uint8_t* Bytes(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

// Ids compiled into message classes must be constants.
static_assert(EventSys::Hash32("cMsgNISComplete").Value == 0xC2D14440u);
static_assert(stringhash32("cEventChangeState") == 0x4C7711C7u);

struct NameCase {
    const char* name;
    uint32_t id;
};

TEST(StringHash, NameIdsMatchTheIdsStoredInData) {
    const NameCase cases[] = {
        {"cMsgNISComplete", 0xC2D14440u},
        {"cMsgWorldPainter_KeyChange", 0x65C43D49u},
        {"cEventChangeState", 0x4C7711C7u},
        {"Challenge", 0x19EF9352u},
        {"WorldPainterBroadcaster", 0xAB59D018u},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(stringhash32(c.name), c.id) << c.name;
        EXPECT_EQ(stringhash(c.name), c.id) << c.name;
        EXPECT_EQ(stringhash32(c.name, uint32_t(std::strlen(c.name))), c.id) << c.name;
        EXPECT_EQ(EventSys::Hash32(c.name).Value, c.id) << c.name;
        EXPECT_EQ(hash32(Bytes(c.name), uint32_t(std::strlen(c.name)), 0xABCDEF00u), c.id) << c.name;
    }
}

TEST(StringHash, NullAndEmptyGiveZero) {
    EXPECT_EQ(stringhash32(static_cast<const char*>(nullptr)), 0u);
    EXPECT_EQ(stringhash32(""), 0u);
    EXPECT_EQ(stringhash32("abc", 0), 0u);
    EXPECT_EQ(stringhash32(static_cast<const void*>(nullptr), 3), 0u);
    EXPECT_EQ(EventSys::Hash32(static_cast<const char*>(nullptr)).Value, 0u);
    EXPECT_EQ(EventSys::Hash32("").Value, 0u);
    // Only the name forms special-case no bytes; the raw hash of nothing is not 0.
    EXPECT_EQ(hash32(Bytes(""), 0, 0xABCDEF00u), 0x82FC1624u);
}

// Every prefix length from 0 to 25 exercises each tail length on both sides of a 12-byte block.
TEST(StringHash, Lookup2OfEveryTailLength) {
    const uint32_t expected[] = {
        0xBD49D10D, 0xF18A3536, 0x30E31EC8, 0x0E0BF77F, 0x8EE6C7CA, 0x1146D1D3, 0xCBF52C50,
        0xEC12D976, 0xF7099881, 0xE5FE2231, 0x4F30A7EB, 0x90D7829E, 0x92F31AD0, 0x88C1BD29,
        0x7CBEFCD5, 0x90832247, 0xE1185BC7, 0x58FEB1E3, 0x9917B76E, 0xC2F509C4, 0x15FB3FB2,
        0xCC42E683, 0x560A736A, 0xA2253AC2, 0x1F147AC1, 0xD0B09221,
    };
    const char* text = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (uint32_t n = 0; n < std::size(expected); ++n)
        EXPECT_EQ(hash32(Bytes(text), n, 0), expected[n]) << "length " << n;
}

TEST(StringHash, Lookup2SeedsAndUnsignedBytes) {
    const char* fourScore = "Four score and seven years ago";
    EXPECT_EQ(hash32(Bytes(fourScore), 30, 0), 0x50F2424Bu);
    EXPECT_EQ(hash32(Bytes(fourScore), 30, 1), 0x89DEAE7Eu);
    const uint8_t high[] = {0x80, 0xFF, 0xFE, 0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0, 0xF0, 0x81, 0x82, 0x83};
    EXPECT_EQ(hash32(high, sizeof high, 0xABCDEF00u), 0x480E8BB8u);
    EXPECT_EQ(stringhash32(high, sizeof high), 0x480E8BB8u);
}

TEST(StringHash, Lookup8OfEveryTailLength) {
    const uint64_t expected[] = {
        0xCA1C2FFA59DC3D0F, 0x42F2A00F03C33070, 0xE987BF4D79692030, 0x2C0A5FC2DEEFFBF3, 0x8FFA5B3472D24CA6,
        0xED761FAD075513AA, 0x00F7A4BEB2B1F7DB, 0x9AF7264C1ACC6097, 0x87FA67801EB71560, 0x9B0BAD66D76CDCC5,
        0x0D5449C84CADC755, 0x99E055A7083F72B5, 0xE0A335AEF12393EC, 0x3B0349966FB9DBA4, 0xE77C38DE2CF7B6D4,
        0x60E366351D0673AA, 0xD4F6D9EC0E4EB418, 0xF5E9BA2DA030F2EB, 0x2BB430B582662F04, 0xDA53E6CE15CE2C68,
        0x1BDE54B240ACC331, 0xA999AFA245A023AB, 0xA705655F4E7B5FE9, 0xC4EBB074B2D1A5D7, 0x7C9BFB523807A17B,
        0x105D48E222EF03AD, 0x65166154A1003AEF, 0xDDD037491693E0C0, 0xD85E2754BF204845, 0x044697C1BC533253,
        0x3021DB7A2D1C6279, 0x5A3D488B5C5C7AD9, 0x12AB89711254052D, 0x8B7A163D9317D0C0, 0x598B7BB1E996BDEB,
        0x78983721C585C74F, 0x6E06961DDE196B60, 0xDE39602CE677523F, 0x89BD625A1B0E3E22, 0x2EA08C3A14D4FE40,
        0x2DCC2113147FA286, 0xCA695C7F0C4655FF, 0x80EE4DEE6D69FAA0, 0xFA692A9B626D72FF, 0xE6608B04B0F5C749,
        0x8ABFE675DE63992B, 0xA0A7E809C228F515, 0x313C9730A74517A2, 0xB288843365793184, 0x3EDD5F41029CCACF,
    };
    const char* text = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";
    for (uint64_t n = 0; n < std::size(expected); ++n)
        EXPECT_EQ(hash64(Bytes(text), n, 0xABCDEF0011223344ull), expected[n]) << "length " << n;
}

TEST(StringHash, Lookup8AttributeKeyAndHighBytes) {
    EXPECT_EQ(hash64(Bytes("challenges"), 10, 0xABCDEF0011223344ull), 0x8876E0B556740E36ull);
    uint8_t high[56];
    for (int i = 0; i < 56; ++i) high[i] = uint8_t(200 + i);
    EXPECT_EQ(hash64(high, sizeof high, 0), 0xA5ABD3F6C42CB712ull);
}

struct FnvCase {
    const char* text;
    uint32_t fnv32;
    uint64_t fnv64;
};

TEST(ZtHash, Fnv1MatchesThePublishedVectors) {
    const FnvCase cases[] = {
        {"", 0x811C9DC5u, 0xCBF29CE484222325ull},
        {"a", 0x050C5D7Eu, 0xAF63BD4C8601B7BEull},
        {"foobar", 0x31F0B262u, 0x340D8765A4DDA9C2ull},
        {"chongo was here!\n", 0xDD002F35u, 0xE0ACA20B624E4235ull},
        {"\xE9t\xE9", 0x2AC5B3EBu, 0xD70EB0186A2725ABull},  // bytes above 127 are unsigned
    };
    for (const FnvCase& c : cases) {
        EXPECT_EQ(zt::ZtHash32String(c.text, zt::ZTHASH32_INIT), c.fnv32) << c.text;
        EXPECT_EQ(zt::ZtHash64String(c.text, zt::ZTHASH64_INIT), c.fnv64) << c.text;
    }
}

TEST(ZtHash, StartValuesChainAndSeed) {
    EXPECT_EQ(zt::ZtHash32String("", 0x12345678u), 0x12345678u);
    EXPECT_EQ(zt::ZtHash32String("bar", zt::ZtHash32String("foo", zt::ZTHASH32_INIT)), 0x31F0B262u);
    // Memory-category names are seeded with the low word of the 64-bit basis.
    static_assert(uint32_t(zt::ZTHASH64_INIT) == 0x84222325u);
    EXPECT_EQ(zt::ZtHash32String("Default", 0x84222325u), 0x5F224198u);
    EXPECT_EQ(zt::ZtHash32String("a", 0x84222325u), 0x26BD535Eu);
}

TEST(ZtHash, UInt32HashesItsBytesLowFirst) {
    EXPECT_EQ(zt::ZtHash32UInt32(0, zt::ZTHASH32_INIT), 0x4B95F515u);  // FNV-1 of four zero bytes
    EXPECT_EQ(zt::ZtHash32UInt32(0x12345678u, zt::ZTHASH32_INIT), 0xC53A0015u);
    EXPECT_EQ(zt::ZtHash32UInt32(0x64636261u, zt::ZTHASH32_INIT), zt::ZtHash32String("abcd", zt::ZTHASH32_INIT));
}

TEST(ZtHash, Djb2OfArchiveMemberNames) {
    const NameCase cases[] = {
        {"", 5381u},
        {"a", 0x0002B606u},
        {"data/level/x.big", 0xFBD1050Du},
        {"Data\\Level", 0x807BFE53u},  // case and slashes count
        {"\xE9t\xE9", 0x0B8AA1EBu},
    };
    for (const NameCase& c : cases) EXPECT_EQ(zt::GetDJB2HashBigEndian(c.name, zt::kDJB2Seed), c.id) << c.name;
}

}  // namespace
