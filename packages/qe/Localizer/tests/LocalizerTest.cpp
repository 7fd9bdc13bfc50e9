// The localiser's own text forms and conversions, and that no cut leaves part of a character.
#include <gtest/gtest.h>

#include <string>

#include "Localizer/LocalizerManager.h"

namespace {

using Qe::Localizer::LocalizerManager;

class LocalizerTest : public ::testing::Test {
protected:
    void SetUp() override { LocalizerManager::Get()->Clear(); }
    void TearDown() override { LocalizerManager::Get()->Clear(); }
    static uint32_t Hash(const char* label) { return LocalizerManager::StringHash(label); }
};

TEST_F(LocalizerTest, TimeForms) {
    const struct {
        int32_t h, m, s, hundredths;
        bool prefix;
        uint32_t sign;
        const char* text;
    } cases[] = {
        {0, 0, 75, 25, false, 0, "1:15.25"},   {0, 0, 0, 0, false, 0, "0:00.00"},    {0, 0, 3725, 5, true, 1, "-1:02:05.05"},
        {0, 0, 2, 50, true, 2, "+0:02.50"},    {0, 0, 2, 50, false, 1, "0:02.50"},   {0, 0, 2, 50, true, 0, "0:02.50"},
        {0, 0, -3, -40, true, 2, "+0:03.40"},  {1, 2, 3, 199, false, 0, "1:02:03.99"},
    };
    for (const auto& c : cases) {
        char out[32];
        LocalizerManager::FormatTime(out, sizeof(out), c.h, c.m, c.s, c.hundredths, c.prefix, c.sign);
        EXPECT_STREQ(out, c.text) << c.s;
    }
    char small[5];
    LocalizerManager::FormatTime(small, sizeof(small), 0, 0, 75, 25, false, 0);
    EXPECT_STREQ(small, "1:15");
}

TEST_F(LocalizerTest, NumberAndCurrencyForms) {
    char out[32];
    const struct {
        float v;
        int32_t decimals;
        const char* text;
    } numbers[] = {{1500.5f, 2, "1500.50"}, {1500.4f, 0, "1500"}, {-2.25f, 1, "-2.2"}, {0.0f / 0.0f, 2, "0.00"}, {1.0f, 9, "1.000000"}};
    for (const auto& n : numbers) {
        LocalizerManager::FormatNumber(out, sizeof(out), n.v, nullptr, n.decimals);
        EXPECT_STREQ(out, n.text) << n.v;
    }
    LocalizerManager::FormatNumber(out, sizeof(out), 3.0f, "x", 0);
    EXPECT_STREQ(out, "x3");
    const struct {
        float v;
        const char* text;
    } amounts[] = {{1234.0f, "$1,234"}, {-50.0f, "-$50"}, {999999.6f, "$1,000,000"}, {0.0f, "$0"}, {999.0f, "$999"},
                   {1e30f, "$1,000,000,000,000,000"}, {-1.0f / 0.0f, "$0"}};
    for (const auto& a : amounts) {
        LocalizerManager::FormatCurrency(out, sizeof(out), a.v, nullptr);
        EXPECT_STREQ(out, a.text) << a.v;
    }
}

TEST_F(LocalizerTest, ConversionsKeepWholeCharacters) {
    uint16_t ucs2[16];
    LocalizerManager::PackedToUCS2(ucs2, 16, "a\xc3\xa9\xe2\x82\xac");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(ucs2)), u"a\u00e9\u20ac");
    char back[16];
    LocalizerManager::UCS2ToPacked(back, sizeof(back), ucs2);
    EXPECT_STREQ(back, "a\xc3\xa9\xe2\x82\xac");
    LocalizerManager::UCS2ToPacked(back, 3, ucs2);
    EXPECT_STREQ(back, "a") << "the second character needs two bytes and the terminator";
    LocalizerManager::UCS2ToPacked(back, 6, ucs2);
    EXPECT_STREQ(back, "a\xc3\xa9");

    // A lone continuation, a cut sequence, an overlong form, a surrogate and a character past
    // the basic plane each become U+FFFD.
    const struct {
        const char* in;
        std::u16string out;
    } bad[] = {{"\x80z", u"\ufffdz"},         {"\xc3", u"\ufffd"},           {"\xc0\xaf", u"\ufffd"},
               {"\xed\xa0\x80", u"\ufffd"}, {"\xf0\x9f\x98\x80", u"\ufffd"}, {"\xff", u"\ufffd"}};
    for (const auto& b : bad) {
        LocalizerManager::PackedToUCS2(ucs2, 16, b.in);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(ucs2)), b.out);
    }
    LocalizerManager::PackedToUCS2(ucs2, 3, "abcdef");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(ucs2)), u"ab");
}

TEST_F(LocalizerTest, LabelsAndTheirCuts) {
    LocalizerManager& l = *LocalizerManager::Get();
    ASSERT_TRUE(l.SetString("E", "a\xc3\xa9\xc3\xa9"));
    ASSERT_TRUE(l.SetString("ROUND", "Round %d of %s"));
    EXPECT_TRUE(l.DoesStringExist(Hash("E")));
    EXPECT_FALSE(l.DoesStringExist(Hash("MISSING")));
    EXPECT_STREQ(l.GetPackedString(Hash("MISSING"), false), "");
    char out[8];
    l.GetPackedString(out, 4, Hash("E"), true);
    EXPECT_STREQ(out, "a\xc3\xa9");
    l.GetPackedString(out, 5, Hash("E"), true);
    EXPECT_STREQ(out, "a\xc3\xa9") << "half of the last letter is dropped";
    char line[32];
    l.FormatString(line, sizeof(line), Hash("ROUND"), 3);
    EXPECT_STREQ(line, "Round 3 of %s");
    l.FormatString(line, sizeof(line), Hash("ROUND"), "x");
    EXPECT_STREQ(line, "Round %d of x") << "each form fills only its own place";
    l.FormatString(line, 3, Hash("E"), "");
    EXPECT_STREQ(line, "a");
    for (uint32_t i = 2; i < LocalizerManager::kMaxStrings; ++i) EXPECT_TRUE(l.SetString(("L" + std::to_string(i)).c_str(), "t"));
    EXPECT_FALSE(l.SetString("ONE_TOO_MANY", "t"));
    EXPECT_TRUE(l.SetString("E", "again")) << "a label already held is replaced";
}

}  // namespace
