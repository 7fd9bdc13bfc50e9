// The localiser over packs our writer builds: lookups through the priority map, packing and
// unpacking through the histogram, UTF-8, the format texts and the number, money and time forms.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Localizer/LocalizerManager.h"
#include "tools/lang/LangTool.h"

namespace {

using Qe::Localizer::FormatArg;
using Qe::Localizer::LocalizerManager;
namespace lang = corvalo::tools::lang;

class LocalizerTest : public ::testing::Test {
protected:
    void SetUp() override {
        LocalizerManager::Initialize(4);
        LocalizerManager::SetCurrentLanguage(0, Qe::Localizer::eLANGUAGE_TYPE_LANGUAGE);
    }
    void TearDown() override {
        LocalizerManager::Shutdown();
        std::memset(LocalizerManager::mDefaultStringFormat.mString, 0, sizeof LocalizerManager::mDefaultStringFormat.mString);
        LocalizerManager::mCurrencyStringFormat = {};
        LocalizerManager::SetCurrentLanguage(0, Qe::Localizer::eLANGUAGE_TYPE_LANGUAGE);
    }
    // A database of one Global list (front or back of the map); its files live in the fixture.
    long Add(const std::string& global, int type = 0) {
        lang::Pack& pack = mPacks.emplace_back();
        std::string error;
        EXPECT_TRUE(lang::Build({global, "", ""}, pack, error)) << error;
        const long id = LocalizerManager::AddDatabase(type, -1);
        EXPECT_GE(id, 0);
        EXPECT_TRUE(LocalizerManager::AddCategory(pack.categories[0].data(), uint32_t(pack.categories[0].size()), id));
        EXPECT_TRUE(LocalizerManager::SetHistogram(pack.histogram.data(), uint32_t(pack.histogram.size()), id));
        return id;
    }
    static std::string Text(const char* label) {
        const char* packed = LocalizerManager::GetPackedString(label, false);
        return packed ? packed : "(null)";
    }
    static std::u16string Wide(const char* label) {
        uint16_t out[512];
        LocalizerManager::PackedToUCS2(out, 512, LocalizerManager::GetPackedString(label, true));
        return std::u16string(reinterpret_cast<const char16_t*>(out));
    }
    std::vector<lang::Pack> mPacks;
};

TEST_F(LocalizerTest, TheHashIsTimesThirtyThreeFromAllOnes) {
    EXPECT_EQ(LocalizerManager::StringHash(""), 0xFFFFFFFFu);
    EXPECT_EQ(LocalizerManager::StringHash("A"), 0xFFFFFFFFu * 33u + 'A');
    EXPECT_EQ(LocalizerManager::StringHash("AB"), (0xFFFFFFFFu * 33u + 'A') * 33u + 'B');
}

TEST_F(LocalizerTest, LookupsFollowThePriorityMapAndTheDefault) {
    Add("SHARED back\nONLY_BACK b\n");
    Add("SHARED front\n");  // type 0: goes before the first
    Add("SHARED last\nLAST l\n", 1);
    EXPECT_EQ(Text("SHARED"), "front");
    EXPECT_EQ(Text("ONLY_BACK"), "b");
    EXPECT_EQ(Text("LAST"), "l");
    EXPECT_EQ(Text("MISSING"), "(null)");
    EXPECT_STREQ(LocalizerManager::GetPackedString("MISSING", true), "") << "no default text set";
    LocalizerManager::StringCopy(LocalizerManager::mDefaultStringFormat.mString, 256, " ");
    EXPECT_STREQ(LocalizerManager::GetPackedString("MISSING", true), " ");
    // Many records: the binary search finds each of them and none between.
    std::string many;
    for (int i = 0; i < 300; ++i) many += "L" + std::to_string(i) + " t" + std::to_string(i) + "\n";
    Add(many);
    for (int i = 0; i < 300; ++i) EXPECT_EQ(Text(("L" + std::to_string(i)).c_str()), "t" + std::to_string(i));
    EXPECT_FALSE(LocalizerManager::DoesStringExist(LocalizerManager::StringHash("L300")));
    EXPECT_TRUE(LocalizerManager::RemoveAllDatabases());
    EXPECT_EQ(Text("SHARED"), "(null)");
}

// Counts and offsets past the file, and files cut short: each copy is refused and left as it was
// read, so a half-written pack never shows its labels' keys.
TEST_F(LocalizerTest, CutAndOverrunningPackFilesAreRefusedUntouched) {
    lang::Pack pack;
    std::string error;
    // Global's text is long enough that half the file keeps its records and cuts the text.
    ASSERT_TRUE(lang::Build({"A " + std::string(100, 'a') + "\n", "B b\n", "C c\n"}, pack, error)) << error;
    const struct {
        const char* what;
        size_t at;
        uint32_t value;
        size_t cut;
    } bad[] = {{"records past the file", 8, 1000, 0},
               {"record table past the file", 12, 0x7FFFFFF0, 0},
               {"string table past the file", 16, 0x7FFFFFF0, 0},
               {"a text past the string table", 40, 0x7FFFFFF0, 0},
               {"a chunk longer than the file", 4, 0x1000, 0},
               {"cut header", 0, 0, 20},
               {"cut in half", 0, 0, pack.categories[0].size() / 2},
               {"cut by its last byte", 0, 0, pack.categories[0].size() - 1}};
    for (const auto& b : bad) {
        std::vector<uint8_t> copy = pack.categories[0];
        if (b.cut) copy.resize(b.cut);
        else std::memcpy(copy.data() + b.at, &b.value, 4);
        const std::vector<uint8_t> read = copy;
        const long own = LocalizerManager::AddDatabase(1, 1);  // a slot of its own, free whatever came before
        EXPECT_FALSE(LocalizerManager::AddCategory(copy.data(), uint32_t(copy.size()), own)) << b.what;
        EXPECT_EQ(copy, read) << b.what << ": a refused file stays as it was read";
    }
    std::vector<uint8_t> histogram = pack.histogram;
    const uint32_t tooMany = 3073;
    std::memcpy(histogram.data() + 8, &tooMany, 4);
    const long id = LocalizerManager::AddDatabase(1, 1);
    EXPECT_FALSE(LocalizerManager::SetHistogram(histogram.data(), uint32_t(histogram.size()), id)) << "over 3072 entries";
    std::vector<uint8_t> cutHistogram = pack.histogram;
    cutHistogram.resize(cutHistogram.size() - 2);
    const uint32_t fewer = uint32_t((cutHistogram.size() - 12) / 2);
    std::memcpy(cutHistogram.data() + 8, &fewer, 4);  // its count agrees with what is left, its chunk does not
    EXPECT_FALSE(LocalizerManager::SetHistogram(cutHistogram.data(), uint32_t(cutHistogram.size()), id)) << "cut histogram";
    // The whole files are taken.
    EXPECT_TRUE(LocalizerManager::SetHistogram(pack.histogram.data(), uint32_t(pack.histogram.size()), id));
    EXPECT_TRUE(LocalizerManager::AddCategory(pack.categories[0].data(), uint32_t(pack.categories[0].size()), id));
    EXPECT_EQ(Text("A"), std::string(100, 'a'));
}

TEST_F(LocalizerTest, DatabasesCategoriesAndBadFilesAreRefused) {
    lang::Pack pack;
    std::string error;
    ASSERT_TRUE(lang::Build({"A a\n", "B b\n", "C c\n"}, pack, error)) << error;
    EXPECT_FALSE(LocalizerManager::AddCategory(pack.categories[0].data(), uint32_t(pack.categories[0].size()), 7)) << "no such id";
    const long id = LocalizerManager::AddDatabase(0, 2);
    ASSERT_EQ(id, 0);
    EXPECT_FALSE(LocalizerManager::SetHistogram(pack.categories[0].data(), uint32_t(pack.categories[0].size()), id)) << "wrong chunk";
    EXPECT_FALSE(LocalizerManager::AddCategory(pack.histogram.data(), uint32_t(pack.histogram.size()), id)) << "wrong chunk";
    EXPECT_TRUE(LocalizerManager::AddCategory(pack.categories[0].data(), uint32_t(pack.categories[0].size()), id));
    EXPECT_TRUE(LocalizerManager::AddCategory(pack.categories[1].data(), uint32_t(pack.categories[1].size()), id));
    EXPECT_FALSE(LocalizerManager::AddCategory(pack.categories[2].data(), uint32_t(pack.categories[2].size()), id)) << "two slots";
    EXPECT_EQ(Text("B"), "b");
    // A text whose terminator lies outside its file is not found.
    lang::Pack one;
    ASSERT_TRUE(lang::Build({"OPEN text\n", "", ""}, one, error));
    one.categories[0].pop_back();  // the text's zero, and the chunk made one byte shorter to agree
    const uint32_t shorter = uint32_t(one.categories[0].size() - 8);
    std::memcpy(one.categories[0].data() + 4, &shorter, 4);
    const long other = LocalizerManager::AddDatabase(0, -1);
    ASSERT_TRUE(LocalizerManager::AddCategory(one.categories[0].data(), uint32_t(one.categories[0].size()), other));
    EXPECT_EQ(Text("OPEN"), "(null)");
    for (int i = 2; i < 100; ++i) EXPECT_GE(LocalizerManager::AddDatabase(1, -1), 0);
    EXPECT_EQ(LocalizerManager::AddDatabase(1, -1), -1) << "100 databases at most";
}

TEST_F(LocalizerTest, PackedTextRoundTripsThroughTheHistogram) {
    // 200 characters from 0x100 up: more than one-byte codes can hold, so some take two bytes.
    std::u16string wide;
    std::string utf8;
    for (char16_t c = 0x100; c < 0x100 + 200; ++c) {
        wide += c;
        utf8 += char(0xC0 | (c >> 6)), utf8 += char(0x80 | (c & 0x3F));
    }
    Add("WIDE " + utf8 + "\nE caf\xc3\xa9\n");
    EXPECT_EQ(Wide("WIDE"), wide);
    EXPECT_EQ(Wide("E"), u"caf\u00e9");
    const Qe::Localizer::LocalizerHistogram* h = LocalizerManager::FrontHistogram();
    ASSERT_NE(h, nullptr);
    char packed[512];
    EXPECT_TRUE(LocalizerManager::PackString(h, packed, sizeof packed, reinterpret_cast<const uint16_t*>(wide.c_str())));
    EXPECT_STREQ(packed, Text("WIDE").c_str());
    // A destination one byte short of the last pair drops the pair, never half of it.
    const size_t whole = std::strlen(packed);
    ASSERT_GE(uint8_t(packed[whole - 2]), 0x80);
    char cut[512];
    EXPECT_TRUE(LocalizerManager::PackString(h, cut, int(whole), reinterpret_cast<const uint16_t*>(wide.c_str())));
    EXPECT_EQ(std::strlen(cut), whole - 2);
    const char16_t missing[] = u"a\u4E00b";
    EXPECT_FALSE(LocalizerManager::PackString(h, cut, 16, reinterpret_cast<const uint16_t*>(missing)));
    EXPECT_STREQ(cut, "ab") << "a character the histogram lacks is dropped";
    // Unpacking stops within its maximum; a bad second byte is "_" and an error.
    uint16_t out[4];
    LocalizerManager::UnpackString(h, out, 4, "abcdef");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out)), u"abc");
    const char escape[] = {packed[whole - 2], 'x', 0};
    EXPECT_FALSE(LocalizerManager::UnpackString(h, out, 4, escape));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out)), u"_x");
}

TEST_F(LocalizerTest, Utf8AndAscii) {
    const struct {
        const char* in;
        std::u16string out;
        bool valid;
    } cases[] = {{"a\xc3\xa9\xe2\x82\xac", u"a\u00e9\u20ac", true}, {"\x80z", u"\u0080z", false},
                 {"\xc3", u"\u00c3", false},                       {"\xf0\x9f\x98\x80", u"\u00f0\u009f\u0098\u0080", false},
                 {"\xef\xbf\xbd", u"\u00fd", true}};
    for (const auto& c : cases) {
        uint16_t out[16];
        EXPECT_EQ(LocalizerManager::UTF8ToUCS2(out, 16, c.in), c.valid) << c.in;
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out)), c.out) << c.in;
    }
    uint16_t out[3];
    LocalizerManager::UTF8ToUCS2(out, 3, "abcdef");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out)), u"ab");
    uint16_t ascii[4];
    LocalizerManager::AsciiToUCS2(ascii, 4, "a\xe9");
    EXPECT_EQ(ascii[1], 0xFFE9) << "sign-extended";
}

TEST_F(LocalizerTest, FormatTextsAndNumberForms) {
    Add("X Label X\n");
    const int x = 5;
    const struct {
        const char* format;
        std::vector<FormatArg> args;
        const char* out;
    } cases[] = {
        {"{{0:d}", {FormatArg(42)}, "{42"},
        {"{1:s} {0:d}", {FormatArg(7), FormatArg("seven")}, "seven 7"},
        {"{0:f}", {FormatArg(1.5)}, "1.500"},
        {"{0:f.1}", {FormatArg(1.25)}, "1.3"},
        {"{0:f.2}", {FormatArg(9.996)}, "10.00"},
        {"{0:f.2}", {FormatArg(0.996)}, "1.00"},
        {"{0:$}", {FormatArg(1234.4)}, "$1,234"},
        {"{0:$}", {FormatArg(1234.5)}, "$1,235"},
        {"{0:d}", {FormatArg(-5)}, "-5"},
        {"{0:d}", {FormatArg(1234567)}, "1,234,567"},
        {"{0:d}", {FormatArg(0)}, "0"},
        {"{0:h}!", {FormatArg(long(LocalizerManager::StringHash("X")))}, "Label X!"},
        {"{0:~}", {FormatArg("X")}, "Label X"},
        {"{0:d} {2:s}", {FormatArg(x), FormatArg("two")}, "5 two"},
        {"{0:d} {0:d}", {FormatArg(3)}, "3 3"},
        {"{nothing} {0}", {}, "{nothing} {0}"},
        {"{0:d}", {FormatArg("text")}, ""},      // the wrong type: nothing
        {"{0:d} {1:d}", {FormatArg(1)}, ""},     // too few
    };
    for (const auto& c : cases) {
        char out[64];
        LocalizerManager::FormatStringExplicit(out, sizeof out, c.format, c.args.data(), uint32_t(c.args.size()));
        EXPECT_STREQ(out, c.out) << c.format;
    }
    const std::vector<FormatArg> eleven(11, FormatArg(1));
    char out[64] = "x";
    EXPECT_EQ(LocalizerManager::FormatStringExplicit(out, sizeof out, "{0:d}", eleven.data(), 11), 0u);
    EXPECT_STREQ(out, "");
    char small[5];
    LocalizerManager::FormatStringExplicit(small, sizeof small, "{0:d}", eleven.data(), 1);
    EXPECT_STREQ(small, "1");
    LocalizerManager::FormatNumber(small, sizeof small, long(1234567), false);
    EXPECT_STREQ(small, "1,23") << "cut to its destination";
    const struct {
        double v;
        int decimals;
        const char* out;
    } numbers[] = {{-5, 0, "-5"}, {999.96, 1, "1,000.0"}, {999999.6, 0, "1,000,000"}, {0, 2, "0.00"}, {1e30, 0, "1,000,000,000,000,000,000"}};
    for (const auto& n : numbers) {
        char text[64];
        LocalizerManager::FormatNumberInternal(text, sizeof text, n.v, false, ',', 3, '.', n.decimals);
        EXPECT_STREQ(text, n.out) << n.v;
    }
}

TEST_F(LocalizerTest, TimeDateAndFormatLabels) {
    const struct {
        long h, m, s, f, flags;
        const char* out;
    } times[] = {{0, 1, 5, 50, 0, "01:05.50"}, {0, 0, 0, 0, 0, ""}, {1, 2, 3, 0, 0, "01:02:03"}, {0, 0, 7, 0, 1, "-07.00"},
                 {0, 0, 7, 5, 2, "+07.05"},   {0, 0, 7, 5, 16, "07"}, {0, 0, 0, 996, 0, "00.99"}};
    for (const auto& t : times) {
        char out[32];
        LocalizerManager::FormatTime(out, sizeof out, t.h, t.m, t.s, t.f, false, t.flags);
        EXPECT_STREQ(out, t.out) << t.h << ":" << t.m << ":" << t.s << "." << t.f;
    }
    char digits[3];
    LocalizerManager::DecimalToString(digits, 996, 2);
    EXPECT_EQ(std::string(digits, 2), "99") << "a carry out of the field keeps it full";
    LocalizerManager::DecimalToString(digits, 196, 2);
    EXPECT_EQ(std::string(digits, 2), "20") << "the carry runs left";
    char date[16];
    LocalizerManager::FormatDate(date, sizeof date, 5, 3, 2007, false);
    EXPECT_STREQ(date, "05/03/2007");
    // Format labels take effect when their category is added to the front database.
    LocalizerManager::mCurrencyStringFormat.mStringHash = LocalizerManager::StringHash("ID_COMMON_CURRENCY_FORMAT");
    Add("ID_COMMON_CURRENCY_FORMAT XXX XXX \xe2\x82\xac\n");
    char money[32];
    LocalizerManager::FormatCurrency(money, sizeof money, 1234.0f, false);
    uint16_t wide[32];
    LocalizerManager::PackedToUCS2(wide, 32, money);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide)), u"1 234 \u20ac");
    LocalizerManager::SetCurrentLanguage(8, Qe::Localizer::eLANGUAGE_TYPE_LABELS);
    LocalizerManager::FormatCurrency(money, sizeof money, 1234.0f, false);
    EXPECT_STREQ(money, "$1,234") << "the labels language uses the built-in forms";
}

}  // namespace
