#include "ztcore/Stdc.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace zt::core::stdc {

namespace {

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
char ToUpper(char c) { return IsLower(c) ? char(c - ('a' - 'A')) : c; }
char ToLower(char c) { return IsUpper(c) ? char(c + ('a' - 'A')) : c; }

int Sign(int d) { return (d > 0) - (d < 0); }
int SignedDiff(char a, char b) { return Sign(int(static_cast<signed char>(a)) - int(static_cast<signed char>(b))); }

// The left character moved to the right one's case when both are letters of opposite case.
char FoldTowards(char a, char b) {
    if (IsUpper(a) && IsLower(b)) return ToLower(a);
    if (IsLower(a) && IsUpper(b)) return ToUpper(a);
    return a;
}

// Writes `digits` (least significant first) reversed, after an optional '-'.
int Emit(char* destination, bool negative, const char* digits, int count) {
    int n = 0;
    if (negative) destination[n++] = '-';
    while (count > 0) destination[n++] = digits[--count];
    destination[n] = 0;
    return n;
}

int UnsignedToA(uint64_t value, char* destination, uint64_t base, bool negative) {
    char digits[72];
    int count = 0;
    do {
        digits[count++] = char('0' + value % base);
        value /= base;
    } while (value);
    return Emit(destination, negative, digits, count);
}

int HexToA(uint64_t value, char* destination, HexFormat format) {
    const char* set = format == kHexLower ? "0123456789abcdef" : "0123456789ABCDEF";
    char digits[16];
    int count = 0;
    do {
        digits[count++] = set[value & 15];
        value >>= 4;
    } while (value);
    return Emit(destination, false, digits, count);
}

// The digit of an integer-valued scale: counted only while the value fits a 64-bit integer.
int64_t IntegerPart(double v) { return v < 9.2233720368547758e18 ? int64_t(v) : 0; }

constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};
constexpr int kMaxFixedDigits = 45;

int ExpToA(char* destination, int precision, double value, char e) {
    double m;
    int exponent;
    GetExpValue(value, &m, &exponent);
    int n = ConvertfToA(destination, precision, m);
    destination[n++] = e;
    if (exponent == kExpMarker) {
        destination[n++] = '?';
        destination[n++] = '?';
        destination[n] = 0;
        return n;
    }
    return n + ConvertIToA(exponent, destination + n, 10);
}

}  // namespace

void MemFill32(void* destination, uint32_t pattern, size_t count) {
    auto* d = static_cast<uint8_t*>(destination);
    for (size_t i = 0; i < count; ++i) d[i] = uint8_t(pattern >> (24 - 8 * (i & 3)));
}
void MemFill8(void* destination, uint8_t value, size_t count) { MemFill32(destination, value * 0x01010101u, count); }
void MemClear(void* destination, size_t count) { MemFill32(destination, 0, count); }
void MemCopy(void* destination, const void* source, size_t count) {
    if (count) std::memmove(destination, source, count);
}

char* StringCopy(char* destination, const char* source) {
    char* d = destination;
    while ((*d++ = *source++)) {}
    return destination;
}
char* StringCat(char* destination, const char* source) {
    StringCopy(destination + StringLength(destination), source);
    return destination;
}
size_t StringLength(const char* text) {
    size_t n = 0;
    while (text[n]) ++n;
    return n;
}
size_t WStringLength(const uint16_t* text) {
    size_t n = 0;
    while (text[n]) ++n;
    return n;
}

int StringCompare(const char* a, const char* b) {
    for (;; ++a, ++b)
        if (*a != *b || !*a) return SignedDiff(*a, *b);
}
int StringnCompare(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i] || !a[i]) return SignedDiff(a[i], b[i]);
    return 0;
}
int StringNoCaseCompare(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const char fa = FoldTowards(*a, *b);
        if (fa != *b || !fa) return SignedDiff(fa, *b);
    }
}
int StringnNoCaseCompare(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const char fa = FoldTowards(a[i], b[i]);
        if (fa != b[i] || !fa) return SignedDiff(fa, b[i]);
    }
    return 0;
}

char* StringnCopy(char* destination, const char* source, size_t n) {
    size_t i = 0;
    for (; i < n; ++i) {
        destination[i] = source[i];
        if (!source[i]) return destination;
    }
    return destination;  // n characters copied: no terminator
}

char* StringToUpperCase(char* destination, const char* source) {
    size_t i = 0;
    for (; source[i]; ++i) destination[i] = ToUpper(source[i]);
    destination[i] = 0;
    return destination;
}
char* StringToLowerCase(char* destination, const char* source) {
    size_t i = 0;
    for (; source[i]; ++i) destination[i] = ToLower(source[i]);
    destination[i] = 0;
    return destination;
}

const char* FindFirstCharInString(const char* text, char c) {
    for (;; ++text) {
        if (*text == c) return text;
        if (!*text) return nullptr;
    }
}
const char* FindLastCharInString(const char* text, char c) {
    const char* end = text + StringLength(text);
    if (c == 0) return end;
    for (const char* p = end; p != text;)
        if (*--p == c) return p;
    return nullptr;
}
const char* FindSubStringInString(const char* haystack, const char* needle) {
    if (!*haystack) return nullptr;
    const size_t n = StringLength(needle);
    for (const char* p = haystack; *p; ++p)
        if (StringnCompare(p, needle, n) == 0) return p;
    return nullptr;
}

uint16_t* ConvertAToW(uint16_t* destination, const char* source) {
    size_t i = 0;
    for (; source[i]; ++i) destination[i] = static_cast<uint8_t>(source[i]);
    destination[i] = 0;
    return destination;
}

int ConvertAToI(const char* text) {
    while (*text && *text != '-' && !(*text >= '0' && *text <= '9')) ++text;
    bool negative = false;
    if (*text == '-') {
        negative = true;
        ++text;
    }
    uint32_t v = 0;  // wraps without an overflow check, as a 32-bit register would
    for (; *text >= '0' && *text <= '9'; ++text) v = v * 10 + uint32_t(*text - '0');
    return int(negative ? 0u - v : v);
}

int ConvertIToA(int32_t value, char* destination, int base) {
    if (base < 2 || base > 10) base = 10;
    if (base == 10 && value < 0) return UnsignedToA(0u - uint32_t(value), destination, 10, true);
    return UnsignedToA(uint32_t(value), destination, uint64_t(base), false);
}

int ConvertI64ToA(int64_t value, char* destination, int64_t base) {
    if (base < 2 || base > 10) base = 10;
    if (base == 10 && value < 0) return UnsignedToA(0ull - uint64_t(value), destination, 10, true);
    return UnsignedToA(uint64_t(value), destination, uint64_t(base), false);
}

int ConvertUI64ToA(uint64_t value, char* destination) { return UnsignedToA(value, destination, 10, false); }
int ConvertXToA(uint32_t value, char* destination, HexFormat format) { return HexToA(value, destination, format); }
int ConvertX64ToA(uint64_t value, char* destination, HexFormat format) { return HexToA(value, destination, format); }

int ConvertfToA(char* destination, int precision, double value) {
    if (precision < 0) precision = 0;
    if (precision > 10) precision = 10;
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const uint32_t exponentField = uint32_t(bits >> 52) & 0x7FF;
    if (std::isnan(value) || exponentField == 0x7FE) {
        std::memcpy(destination, "#NAN", 5);
        return 4;
    }
    int n = 0;
    if (value < 0) {
        destination[n++] = '-';
        value = -value;
    }
    const double y = value * kPowersOfTen[precision];
    // Digits needed: those of y's integer part, and at least one before the point.
    int digits = 1;
    for (double t = y; t >= 10.0 && digits <= kMaxFixedDigits; t /= 10.0) ++digits;
    if (digits < precision + 1) digits = precision + 1;
    if (digits > kMaxFixedDigits) {
        destination[n++] = '?';
        if (precision > 0) {
            destination[n++] = '.';
            for (int i = 0; i < precision; ++i) destination[n++] = '?';
        }
        destination[n] = 0;
        return n;
    }
    int carry = IntegerPart(y * 10.0) % 10 >= 5 ? 1 : 0;
    char out[kMaxFixedDigits + 2];  // least significant first, the point included
    int count = 0;
    double scale = y;
    for (int i = 0; i < digits; ++i) {
        if (i == precision && precision > 0) out[count++] = '.';
        int d = int(IntegerPart(scale) % 10) + carry;
        carry = d / 10;
        out[count++] = char('0' + d % 10);
        scale /= 10.0;
    }
    if (carry) out[count++] = '1';
    return n + Emit(destination + n, false, out, count);
}

void GetExpValue(double value, double* mantissa, int* exponent) {
    *mantissa = 0;
    *exponent = 0;
    if (value == 0) return;
    const uint32_t exponentField = uint32_t(std::bit_cast<uint64_t>(value) >> 52) & 0x7FF;
    if (exponentField >= 0x7FE) {  // NaN, infinities and magnitudes from 2^1023
        *exponent = kExpMarker;
        return;
    }
    const bool negative = value < 0;
    double a = negative ? -value : value;
    int e = 0;
    while (a >= 1e10) {
        a /= 1e10;
        e += 10;
    }
    while (a >= 10) {
        a /= 10;
        ++e;
    }
    while (a <= 1e-10 && e > -312) {
        a *= 1e10;
        e -= 10;
    }
    while (a < 1 && e > -312) {
        a *= 10;
        --e;
    }
    if (e <= -312) {
        *exponent = kExpMarker;
        return;
    }
    *mantissa = negative ? -a : a;
    *exponent = e;
}

int ConverteToA(char* destination, int precision, double value) { return ExpToA(destination, precision, value, 'e'); }
int ConvertEToA(char* destination, int precision, double value) { return ExpToA(destination, precision, value, 'E'); }

char* RemoveLeadingZeros(char* begin, char* end) {
    if (!std::memchr(begin, '.', size_t(end - begin))) return end;  // no point: every zero counts
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
    *end = 0;
    return end;
}

int ConvertgToA(char* destination, int precision, bool upper, double value) {
    if (precision < 0) precision = 0;
    if (precision > 10) precision = 10;
    double m;
    int e;
    GetExpValue(value, &m, &e);
    if (e < -4 || e >= precision) {
        int n = ConvertfToA(destination, precision, m);
        n = int(RemoveLeadingZeros(destination, destination + n) - destination);
        destination[n++] = upper ? 'E' : 'e';
        if (e == kExpMarker) {
            destination[n++] = '?';
            destination[n++] = '?';
            destination[n] = 0;
            return n;
        }
        return n + ConvertIToA(e, destination + n, 10);
    }
    const int n = ConvertfToA(destination, precision, value);
    return int(RemoveLeadingZeros(destination, destination + n) - destination);
}

}  // namespace zt::core::stdc
