#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "ztcore/Stdc.h"

namespace {

using namespace zt::core::stdc;

std::string Format(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    const int n = Vsprintf(buffer, format, args);
    va_end(args);
    EXPECT_EQ(size_t(n), std::strlen(buffer)) << format;
    return buffer;
}

TEST(StdcFormat, IntegerFieldsAndAlignment) {
    EXPECT_EQ(Format("%5d|%-5d|%05d", 42, 42, -42), "   42|42   |-0042");
    EXPECT_EQ(Format("%d %i %d", 0, -7, int32_t(INT32_MIN)), "0 -7 -2147483648");
    EXPECT_EQ(Format("%u %o %x %X", 4000000000u, 8u, 0xBEEFu, 0xBEEFu), "4000000000 10 beef BEEF");
    EXPECT_EQ(Format("%I64d %I64u %I64x", int64_t(INT64_MIN), uint64_t(UINT64_MAX), 0x123456789ABull),
              "-9223372036854775808 18446744073709551615 123456789ab");
    EXPECT_EQ(Format("%*d", 6, 7), "     7");
    EXPECT_EQ(Format("%*d|", -6, 7), "7|");  // a negative width pads nothing
    EXPECT_EQ(Format("%04x|%04s|%04c", 0xAu, "ab", 'z'), "000a|00ab|   z");
    EXPECT_EQ(Format("%+d % d %#x", 5, 5, 15u), "5 5 f");  // accepted, no effect
    EXPECT_EQ(Format("%c%c%%", 'o', 'k'), "ok%");
}

TEST(StdcFormat, TextsPointersAndUnknownConversions) {
    EXPECT_EQ(Format("[%s]", static_cast<const char*>(nullptr)), "[(null)]");
    EXPECT_EQ(Format("[%6s|%-6s]", "ab", "cd"), "[    ab|cd    ]");
    const uint16_t wide[] = {'h', 0x0169, 'i', 0};
    EXPECT_EQ(Format("%S|%S", wide, static_cast<const uint16_t*>(nullptr)), std::string("h\x69i|(null)"));
    EXPECT_EQ(Format("%p", reinterpret_cast<void*>(uintptr_t(0x1234))), "00001234");
    // "l" is not a size: it consumes the argument, and the "d" is then literal.
    EXPECT_EQ(Format("%ld|%d", 99, 5), "d|5");
    int produced = -1;
    EXPECT_EQ(Format("abc%n%d", &produced, 12), "abc12");
    EXPECT_EQ(produced, 3);
    EXPECT_EQ(Format("trailing %"), "trailing ");
}

TEST(StdcFormat, FloatingConversions) {
    struct Case {
        const char* format;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {"%.2f", 2.675, "2.68"},  // 2.675 x 100 is 267.5 in double precision
        {"%.0f", 0.5, "1"},
        {"%.0f", 2.5, "3"},
        {"%.1f", 9.99, "10.0"},
        {"%f", -0.0, "0.000000"},
        {"%f", -1.5, "-1.500000"},
        {"%f", 1e40, "?.??????"},
        {"%.0f", 1e50, "?"},
        {"%f", std::numeric_limits<double>::quiet_NaN(), "#NAN"},
        {"%f", 1.7e308, "#NAN"},
        {"%f", std::numeric_limits<double>::infinity(), "?.??????"},
        {"%.3f", 0.05, "0.050"},
        {"%.20f", 1.0, "1.0000000000"},  // precision stops at 10
        {"%.0f", 1e20, "100000000000000000000"},
        {"%8.2f", 3.14159, "    3.14"},
        {"%08.2f", 3.14159, "    3.14"},  // zeros pad integers and texts only
        {"%e", 1234.5, "1.234500e3"},
        {"%.2e", 1234.5, "1.23e3"},
        {"%e", 0.001, "1.000000e-3"},
        {"%E", -25.0, "-2.500000E1"},
        {"%e", 0.0, "0.000000e0"},
        {"%e", std::numeric_limits<double>::infinity(), "0.000000e??"},
        {"%g", 100000.0, "100000"},
        {"%g", 1234567.0, "1.234567e6"},
        {"%g", 0.00001, "1e-5"},
        {"%g", 0.0001, "0.0001"},
        {"%G", 2.5e-7, "2.5E-7"},
        {"%g", 0.0, "0"},
        {"%.2g", 150.0, "1.5e2"},  // the precision counts digits after the point
    };
    for (const Case& c : cases) EXPECT_EQ(Format(c.format, c.value), c.text) << c.format << " " << c.value;
}

TEST(StdcFormat, BoundedFormattingReturnsMinusOneWhenTheRoomRunsOut) {
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(Snprintf(buffer, 4, "abc"), -1);  // exactly n - 1 characters counts as running out
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(Snprintf(buffer, 5, "abc"), 3);
    EXPECT_EQ(Snprintf(buffer, 0, "abc"), -1);
    EXPECT_EQ(buffer[0], 'a');  // size 0 writes nothing
    EXPECT_EQ(Snprintf(buffer, 6, "ab%sgh", "cdef"), -1);
    EXPECT_STREQ(buffer, "abcde");
    EXPECT_EQ(Snprintf(buffer, 6, "%10d", 1), -1);
    EXPECT_STREQ(buffer, "     ");
    EXPECT_EQ(Snprintf(buffer, 1, "a"), -1);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(Snprintf(buffer, 16, "%d-%s", 12, "ok"), 5);
    EXPECT_STREQ(buffer, "12-ok");
    int produced = 0;
    // A field that overflows counts in full, and the format stops after it.
    EXPECT_EQ(Snprintf(buffer, 4, "%s%n", "abcdef", &produced), -1);
    EXPECT_EQ(produced, 0);
    EXPECT_STREQ(buffer, "abc");
}

TEST(StdcConvert, TextToIntegerSkipsToTheNumber) {
    struct Case {
        const char* text;
        int value;
    };
    const Case cases[] = {{"abc12", 12}, {"x-5", -5}, {"--5", 0}, {"", 0}, {"  42xyz7", 42}, {"-", 0},
                          {"2147483648", int(0x80000000u)}};  // no overflow check: it wraps
    for (const Case& c : cases) EXPECT_EQ(ConvertAToI(c.text), c.value) << c.text;
}

TEST(StdcConvert, IntegersToText) {
    char b[80];
    EXPECT_EQ(ConvertIToA(0, b, 10), 1);
    EXPECT_STREQ(b, "0");
    ConvertIToA(INT32_MIN, b, 10);
    EXPECT_STREQ(b, "-2147483648");
    ConvertIToA(-1, b, 8);
    EXPECT_STREQ(b, "37777777777");  // other bases are unsigned
    ConvertIToA(5, b, 2);
    EXPECT_STREQ(b, "101");
    ConvertI64ToA(INT64_MIN, b, 10);
    EXPECT_STREQ(b, "-9223372036854775808");
    ConvertUI64ToA(UINT64_MAX, b);
    EXPECT_STREQ(b, "18446744073709551615");
    ConvertXToA(0, b, kHexUpper);
    EXPECT_STREQ(b, "0");
    ConvertXToA(0xDEADBEEFu, b, kHexLower);
    EXPECT_STREQ(b, "deadbeef");
    ConvertX64ToA(0xABCDEF0123456789ull, b, kHexUpper);
    EXPECT_STREQ(b, "ABCDEF0123456789");
}

TEST(StdcConvert, ExponentsOfExtremeValues) {
    double m;
    int e;
    GetExpValue(0.0, &m, &e);
    EXPECT_EQ(m, 0.0);
    EXPECT_EQ(e, 0);
    GetExpValue(-123.0, &m, &e);
    EXPECT_DOUBLE_EQ(m, -1.23);
    EXPECT_EQ(e, 2);
    GetExpValue(5e-12, &m, &e);
    EXPECT_NEAR(m, 5.0, 1e-9);
    EXPECT_EQ(e, -12);
    GetExpValue(4.9e-324, &m, &e);  // the smallest denormal cannot be scaled up in time
    EXPECT_EQ(e, kExpMarker);
    EXPECT_EQ(m, 0.0);
    GetExpValue(std::nan(""), &m, &e);
    EXPECT_EQ(e, kExpMarker);
}

TEST(StdcMemory, FillsRepeatThePatternFromTheFirstByte) {
    alignas(8) uint8_t bytes[16] = {};
    MemFill32(bytes + 1, 0x11223344u, 6);
    const uint8_t expected[] = {0, 0x11, 0x22, 0x33, 0x44, 0x11, 0x22, 0};
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof expected), 0);
    MemFill8(bytes, 0xAB, 3);
    EXPECT_EQ(bytes[2], 0xAB);
    EXPECT_EQ(bytes[3], 0x33);
    MemClear(bytes, 16);
    for (uint8_t b : bytes) EXPECT_EQ(b, 0);
    MemCopy(bytes, "xyz", 3);
    EXPECT_EQ(bytes[2], 'z');
}

TEST(StdcString, ComparisonsUseSignedBytesAndRelativeCase) {
    struct Case {
        const char* a;
        const char* b;
        int exact, noCase;
    };
    const Case cases[] = {
        {"abc", "abc", 0, 0},
        {"ABC", "abc", -1, 0},
        {"abc", "ABD", 1, -1},
        {"ab", "abc", -1, -1},
        {"\xE9", "a", -1, -1},  // bytes from 128 sort below ASCII
        {"_", "A", 1, 1},       // '_' stays put when the other side is upper case...
        {"_", "a", -1, -1},     // ...and when it is lower case
        {"a_", "A_", 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringCompare(c.a, c.b), c.exact) << c.a << " " << c.b;
        EXPECT_EQ(StringNoCaseCompare(c.a, c.b), c.noCase) << c.a << " " << c.b;
    }
    EXPECT_EQ(StringnCompare("abcx", "abcy", 3), 0);
    EXPECT_EQ(StringnCompare("abcx", "abcy", 4), -1);
    EXPECT_EQ(StringnNoCaseCompare("ABCx", "abcY", 3), 0);
    EXPECT_EQ(StringnNoCaseCompare("ABCx", "abcY", 4), -1);
}

TEST(StdcString, CopiesSearchesAndCase) {
    char b[16];
    std::memset(b, '#', sizeof b);
    StringnCopy(b, "abcdef", 3);
    EXPECT_EQ(std::string(b, 4), "abc#");  // n characters copied: no terminator
    StringnCopy(b, "xy", 5);
    EXPECT_STREQ(b, "xy");
    EXPECT_EQ(b[3], '#');  // no padding after the NUL
    StringCopy(b, "ab");
    StringCat(b, "Cd");
    EXPECT_STREQ(b, "abCd");
    EXPECT_EQ(StringLength(b), 4u);
    char u[16];
    EXPECT_STREQ(StringToUpperCase(u, "a_z\xE9"), "A_Z\xE9");
    EXPECT_STREQ(StringToLowerCase(u, "A_Z"), "a_z");

    const char* t = "a/b/c";
    EXPECT_EQ(FindFirstCharInString(t, '/'), t + 1);
    EXPECT_EQ(FindLastCharInString(t, '/'), t + 3);
    EXPECT_EQ(FindFirstCharInString(t, 0), t + 5);
    EXPECT_EQ(FindLastCharInString(t, 0), t + 5);
    EXPECT_EQ(FindFirstCharInString(t, 'q'), nullptr);
    EXPECT_EQ(FindLastCharInString(t, 'q'), nullptr);
    EXPECT_EQ(FindLastCharInString(t, 'a'), t);
    EXPECT_EQ(FindSubStringInString(t, "b/c"), t + 2);
    EXPECT_EQ(FindSubStringInString(t, ""), t);
    EXPECT_EQ(FindSubStringInString("", ""), nullptr);
    EXPECT_EQ(FindSubStringInString(t, "c/"), nullptr);

    uint16_t w[8];
    ConvertAToW(w, "a\xE9");
    EXPECT_EQ(w[0], 'a');
    EXPECT_EQ(w[1], 0xE9);  // zero-extended, not sign-extended
    EXPECT_EQ(w[2], 0);
    EXPECT_EQ(WStringLength(w), 2u);
}

}  // namespace
