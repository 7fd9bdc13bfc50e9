#include <gtest/gtest.h>

#include "scaffold/HashName.h"

namespace {

TEST(HashName, KnownValues) {
    struct Case {
        const char* text;
        uint32_t hash;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 0x6783u},
        {"abcdefgh", 0x089AB038u},                    // the top nibble folds in with a shift of 23
        {"ThisIsALongerNameThanEight", 0x0D7FB814u},
        {"\xE9", 0x0FFFFE09u},                        // bytes above 127 count as negative
        {"abc\xE9z", 0x0067820Au},
    };
    for (const Case& c : cases) EXPECT_EQ(GetHashValue32(c.text), c.hash) << c.text;
}

TEST(HashName, GetHashValueStoresTheHash) {
    tHashName32 name{};
    EXPECT_EQ(name.getHashValue("abc"), 0x6783u);
    EXPECT_EQ(name.mHashValue, 0x6783u);
}

}  // namespace
