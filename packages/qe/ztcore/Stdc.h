#pragma once
// The engine's own string, memory and formatting functions, used instead of the C library's so
// that text (front-end and HUD strings above all) comes out the same everywhere. Characters
// compare as signed bytes, so bytes 128-255 sort below 0-127. Case rules touch A-Z and a-z only.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace zt::core::stdc {

enum HexFormat : int { kHexUpper = 0, kHexLower = 1 };

// Memory. MemFill32 gives destination byte i the pattern's byte (i mod 4), most significant first.
void MemFill32(void* destination, uint32_t pattern, size_t count);
void MemFill8(void* destination, uint8_t value, size_t count);
void MemClear(void* destination, size_t count);
void MemCopy(void* destination, const void* source, size_t count);

// Strings.
char* StringCopy(char* destination, const char* source);
char* StringCat(char* destination, const char* source);
size_t StringLength(const char* text);
size_t WStringLength(const uint16_t* text);
int StringCompare(const char* a, const char* b);  // -1, 0 or 1
// Folds the left character towards the right one's case (only when they are letters of opposite
// case), then compares signed bytes: -1, 0 or 1.
int StringNoCaseCompare(const char* a, const char* b);
// Copies up to n characters, stopping after the source's NUL; terminates only when fewer than n
// characters were copied.
char* StringnCopy(char* destination, const char* source, size_t n);
int StringnCompare(const char* a, const char* b, size_t n);
int StringnNoCaseCompare(const char* a, const char* b, size_t n);
char* StringToUpperCase(char* destination, const char* source);
char* StringToLowerCase(char* destination, const char* source);
const char* FindFirstCharInString(const char* text, char c);  // 0 finds the terminator
const char* FindLastCharInString(const char* text, char c);   // 0 finds the terminator
// An empty needle finds the start of a non-empty haystack; an empty haystack finds nothing.
const char* FindSubStringInString(const char* haystack, const char* needle);
uint16_t* ConvertAToW(uint16_t* destination, const char* source);  // zero-extends each byte

// Numbers. Each conversion writes a terminated text and returns its length.
// Skips everything but digits, '-' and NUL, then reads an optional '-' and decimal digits.
int ConvertAToI(const char* text);
// Base 10 is signed; other bases (2 to 10: the digits are 0-9 only) take the value as unsigned.
int ConvertIToA(int32_t value, char* destination, int base);
int ConvertI64ToA(int64_t value, char* destination, int64_t base);
int ConvertUI64ToA(uint64_t value, char* destination);
int ConvertXToA(uint32_t value, char* destination, HexFormat format);  // no leading zeros
int ConvertX64ToA(uint64_t value, char* destination, HexFormat format);
// Fixed point with `precision` digits after the point, rounded half up on the next digit. NaN and
// magnitudes from 2^1023 give "#NAN"; more than 45 digits give "?" (and "." and `precision` "?").
int ConvertfToA(char* destination, int precision, double value);
int ConverteToA(char* destination, int precision, double value);  // mantissa, "e", plain exponent
int ConvertEToA(char* destination, int precision, double value);  // the same with "E"
// Fixed or exponent form by the decimal exponent, trailing zeros removed; `precision` counts
// digits after the point.
int ConvertgToA(char* destination, int precision, bool upper, double value);
// mantissa with 1 <= |m| < 10 and the decimal exponent; 0 gives 0, 0; values that cannot be
// scaled give m = 0 and the exponent 999.
void GetExpValue(double value, double* mantissa, int* exponent);
inline constexpr int kExpMarker = 999;
// Drops trailing zeros (and a then bare point) from the number text [begin, end) when it has a
// point; returns the new end, where a NUL is written.
char* RemoveLeadingZeros(char* begin, char* end);

// Formatting: one flag of "-0+ #", a width (or "*"), a precision of at most 10 (default 6), the
// "I64" size prefix and the conversions % c d i u o x X p s S f e E g G n; any other conversion
// character consumes one 32-bit argument and prints nothing.
int Sprintf(char* destination, const char* format, ...);
int Vsprintf(char* destination, const char* format, va_list args);
// Stores at most size - 1 characters and always terminates (size 0 writes nothing). Returns the
// count, or -1 when the format was not used up or the room ran out (filling exactly size - 1
// characters counts as running out).
int Snprintf(char* destination, size_t size, const char* format, ...);
int Vsnprintf(char* destination, size_t size, const char* format, va_list args);
inline int Vsnprintf8(char* destination, size_t size, const char* format, va_list args) {
    return Vsnprintf(destination, size, format, args);
}

}  // namespace zt::core::stdc
