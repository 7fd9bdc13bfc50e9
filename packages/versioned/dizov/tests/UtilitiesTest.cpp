#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "dizov/StringUtil.h"
#include "dizov/tRGBA.h"
#include "dizov/tRect.h"
#include "ztcore/PooledString.h"

namespace dizov {
namespace {

int Sign(int v) { return (v > 0) - (v < 0); }
constexpr int kWhole = 1 << 30;  // compare with stricmp

TEST(CaseInsensitive, ComparesUpperCasedCharacters) {
    const struct {
        const char* a;
        const char* b;
        int n;
        int sign;
    } cases[] = {
        {"abc", "ABD", kWhole, -1}, {"ABC", "abc", kWhole, 0}, {"abc", "ab", kWhole, 1},
        {"", "", kWhole, 0},         {"a", "", kWhole, 1},      {"[", "a", kWhole, 1} /* '[' is above 'A' */,
        {"Zeta", "alpha", kWhole, 1}, {"abcx", "ABCy", 3, 0},   {"abcx", "ABCy", 4, -1},
        {"abc", "xyz", 0, 0},        {"abc", "xyz", -5, 0},     {"ab", "abc", 10, -1},
    };
    for (const auto& c : cases) {
        const int r = c.n == kWhole ? stricmp(c.a, c.b) : strnicmp(c.a, c.b, c.n);
        EXPECT_EQ(Sign(r), c.sign) << c.a << " / " << c.b << " / " << c.n;
    }
    EXPECT_EQ(stricmp("abc", "ABD"), 'C' - 'D') << "the difference itself";
}

TEST(CaseInsensitive, OrdersKeysIgnoringCase) {
    std::vector<const char*> names = {"delta", "Alpha", "charlie", "Bravo"};
    std::sort(names.begin(), names.end(), string_no_case_less());
    EXPECT_STREQ(names[0], "Alpha");
    EXPECT_STREQ(names[1], "Bravo");
    EXPECT_STREQ(names[3], "delta");
    std::map<const char*, int, string_no_case_less> map;
    map["Key"] = 1;
    map["KEY"] = 2;
    EXPECT_EQ(map.size(), 1u);
}

TEST(Bracket, ClampsBetweenItsBounds) {
    const struct {
        float lo, value, hi, expected;
    } cases[] = {{0, -1, 1, 0}, {0, 2, 1, 1}, {0, 0.5f, 1, 0.5f}, {0, 0, 1, 0}, {0, 1, 1, 1}, {-2, -3, -1, -2}};
    for (const auto& c : cases) EXPECT_EQ(bracket(c.lo, c.value, c.hi), c.expected) << c.value;
}

TEST(PooledStringHash, IsFnv1OverTheCharacters) {
    EXPECT_EQ(hash<Util::PooledString>()(Util::PooledString()), 0x811C9DC5u);
    EXPECT_EQ(hash<Util::PooledString>()(Util::PooledString("")), 0x811C9DC5u);
    EXPECT_EQ(hash<Util::PooledString>()(Util::PooledString("a")), (0x811C9DC5u * 0x01000193u) ^ 'a');
    EXPECT_NE(hash<Util::PooledString>()(Util::PooledString("ab")), hash<Util::PooledString>()(Util::PooledString("ba")));
}

TEST(Rect, HoldsItsFourFloats) {
    const tRect r(1.5f, 2.0f, 30.0f, 40.0f);
    const tRect copy = r;
    EXPECT_EQ(copy.X, 1.5f);
    EXPECT_EQ(copy.Y, 2.0f);
    EXPECT_EQ(copy.W, 30.0f);
    EXPECT_EQ(copy.H, 40.0f);
}

TEST(Colour, DefaultsToOpaqueWhiteAndCombinesPerComponent) {
    const tRGBA white;
    EXPECT_EQ(white, tRGBA(1, 1, 1, 1));
    EXPECT_EQ(tRGBA::kGray + tRGBA::kGray, tRGBA(0.5f, 0.5f, 0.5f, 2.0f));
    EXPECT_EQ(tRGBA::kOrange * tRGBA::kWhite, tRGBA::kOrange);
    EXPECT_EQ(tRGBA(0.5f, 0.25f, 1, 0) * tRGBA(0.5f, 4, 0, 1), tRGBA(0.25f, 1, 0, 0));
    const tRGBA c(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(c.R(), 0.1f);
    EXPECT_EQ(c.A(), 0.4f);
    EXPECT_EQ(c.z, 0.3f) << "the vector's lanes";
}

TEST(Colour, NamedColours) {
    const struct {
        const tRGBA& colour;
        float r, g, b, a;
    } cases[] = {
        {tRGBA::kRed, 1, 0, 0, 1},     {tRGBA::kBlue, 0, 0, 1, 1},    {tRGBA::kYellow, 1, 1, 0, 1},
        {tRGBA::kPurple, 1, 0, 1, 1},  {tRGBA::kGreen, 0, 1, 0, 1},   {tRGBA::kOrange, 1, 0.5f, 0, 1},
        {tRGBA::kBlack, 0, 0, 0, 1},   {tRGBA::kWhite, 1, 1, 1, 1},   {tRGBA::kGray, 0.25f, 0.25f, 0.25f, 1},
        {tRGBA::kTransparent, 0, 0, 0, 0}, {tRGBA::kMagenta, 1, 0, 1, 1}, {tRGBA::kCyan, 0, 1, 1, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(c.colour, tRGBA(c.r, c.g, c.b, c.a)) << c.r << c.g << c.b << c.a;
}

}  // namespace
}  // namespace dizov
