#include "ztcore/FastString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using Util::FastString;

struct PackCase {
    const char* text;
    uint32_t word;
};

TEST(FastString, PacksSixCharactersAsBase38Digits) {
    const PackCase cases[] = {
        {"abc", 897321816u},      // 11*38^5 + 12*38^4 + 13*38^3
        {"ABC", 897321816u},      // case does not matter
        {"0", 79235168u},         // 1*38^5
        {"_", 2931701216u},       // 37*38^5
        {"", 0u},
        {"______", 3010936383u},  // 38^6 - 1, the largest word
        {"000001", 79235168u + 2085136u + 54872u + 1444u + 38u + 2u},
        // Outside the alphabet the same arithmetic applies to the signed byte: 0xE9 is -23.
        {"\xE9", uint32_t(-70) * 79235168u},
        {"-", uint32_t(45 - 47) * 79235168u},
    };
    for (const PackCase& c : cases) {
        EXPECT_EQ(FastString<6>(c.text).mHead, c.word) << c.text;
    }
    EXPECT_EQ(FastString<6>(nullptr).mHead, 0u);
}

TEST(FastString, AssignReportsWhetherTheTextEndedWithinSixCharacters) {
    FastString<6> s;
    EXPECT_TRUE(s.Assign("abcdef"));
    EXPECT_TRUE(s.Assign("ab"));
    EXPECT_FALSE(s.Assign("abcdefg"));
    EXPECT_EQ(s, FastString<6>("abcdef"));
}

TEST(FastString, LongerNamesFillFurtherWordsAndAreCutAtTheCapacity) {
    const FastString<12> six("ABCDEF");
    EXPECT_EQ(six.mHead.mHead, FastString<6>("ABCDEF").mHead);
    EXPECT_EQ(six.mTail.mHead, 0u);

    const FastString<12> seven("ABCDEFG");
    EXPECT_EQ(seven.mTail.mHead, FastString<6>("G").mHead);

    EXPECT_EQ(FastString<12>("ABCDEFGHIJKLM"), FastString<12>("ABCDEFGHIJKL"));
    EXPECT_NE(FastString<18>("ABCDEFGHIJKLM"), FastString<18>("ABCDEFGHIJKL"));

    // A name that ends inside the first word leaves every later word empty, even after reuse.
    FastString<24> reused("ABCDEFGHIJKLMNOPQRSTUVWX");
    reused = "AB";
    EXPECT_EQ(reused, FastString<24>("AB"));
}

TEST(FastString, OrdersWordByWordAsUnsignedNumbers) {
    EXPECT_TRUE(FastString<12>("AB") < FastString<12>("ABC"));
    EXPECT_TRUE(FastString<12>("AZ") < FastString<12>("B"));
    EXPECT_FALSE(FastString<12>("B") < FastString<12>("AZ"));
    EXPECT_FALSE(FastString<12>("ABC") < FastString<12>("abc"));
    // The first word decides before the second is looked at.
    EXPECT_TRUE(FastString<12>("ABCDEFZZZ") < FastString<12>("ABCDEGA"));
    // "_" packs above every letter (and 37*38^5 is above 2^31: the compare is unsigned).
    EXPECT_TRUE(FastString<6>("Z") < FastString<6>("_"));

    EXPECT_EQ(FastString<12>("AB").StringCompare(FastString<12>("ABC")), -1);
    EXPECT_EQ(FastString<12>("ABC").StringCompare(FastString<12>("abc")), 0);
    EXPECT_EQ(FastString<12>("ABCDEFH").StringCompare(FastString<12>("ABCDEFG")), 1);
}

TEST(FastString, HashIsTheSumOfTheWordsModulo2To32) {
    const FastString<18> s("______________X");
    EXPECT_EQ(s.GetHash(), uint32_t(3010936383u + 3010936383u + FastString<6>("__X").mHead));
    EXPECT_EQ(FastString<36>::Hash{}(FastString<36>("clip")), FastString<6>("clip").mHead);
}

TEST(FastString, ToUpperStringDecodesTheName) {
    char out[13];
    FastString<12>("a_1").ToUpperString(out);
    EXPECT_STREQ(out, "A_1");
    FastString<12>("abcdefghijkl").ToUpperString(out);
    EXPECT_STREQ(out, "ABCDEFGHIJKL");
    FastString<12>("abcdefg").ToUpperString(out);
    EXPECT_STREQ(out, "ABCDEFG");
    FastString<12>().ToUpperString(out);
    EXPECT_STREQ(out, "");
}

TEST(FastString, ReadsStoredBigEndianWordsAndZeroesWhatTheSourceLacks) {
    const FastString<12> name("ABCDEFGH");
    be<uint32_t> stored[2] = {name.mHead.mHead, name.mTail.mHead};
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(stored);
    EXPECT_EQ(bytes[0], uint8_t(name.mHead.mHead >> 24));  // file order

    FastString<12> read("ZZZZZZZZZZZZ");
    read.Read(stored, 12, false);
    EXPECT_EQ(read, name);

    // A shorter source fills the first word only.
    FastString<18> wider("ZZZZZZZZZZZZZZZZZZ");
    wider.Read(stored, 6, false);
    EXPECT_EQ(wider, FastString<18>("ABCDEF"));

    // Swapped words (a little-endian producer) come back with the flag.
    be<uint32_t> swapped[2] = {__builtin_bswap32(name.mHead.mHead), __builtin_bswap32(name.mTail.mHead)};
    read.Read(swapped, 12, true);
    EXPECT_EQ(read, name);

    Util::StoredFastString<12> record;
    record.Set(name);
    EXPECT_EQ(std::memcmp(&record, stored, sizeof record), 0);
    EXPECT_EQ(record.Get(), name);
}

TEST(FastString, ConvertsBetweenCapacities) {
    const FastString<36> longName("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(FastString<18>(longName), FastString<18>("ABCDEFGHIJKLMNOPQR"));
    EXPECT_EQ(FastString<60>(FastString<18>("ABCDEFGHIJKLMNOPQR")), FastString<60>("ABCDEFGHIJKLMNOPQR"));
    EXPECT_EQ(FastString<6>(longName), FastString<6>("ABCDEF"));
}

TEST(FastString, IsBuiltAtCompileTime) {
    constexpr FastString<60> invalid("invalid");
    static_assert(invalid.mHead.mHead == FastString<6>("INVALI").mHead);
    static_assert(FastString<6>("abc").mHead == 897321816u);
    EXPECT_EQ(invalid, FastString<60>("INVALID"));
}

}  // namespace
