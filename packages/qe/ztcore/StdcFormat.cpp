#include <cstdint>
#include <cstring>

#include "ztcore/Stdc.h"

namespace zt::core::stdc {

namespace {

constexpr int kNumberBufferSize = 176;

// Where formatted characters go: stores while there is room, counts every character.
struct Output {
    char* destination;
    size_t room;  // characters that may be stored (the NUL not included)
    size_t stored = 0;
    size_t count = 0;

    bool Full() const { return stored >= room; }
    void Put(char c) {
        if (stored < room) destination[stored++] = c;
        ++count;
    }
    void Repeat(char c, size_t n) {
        const size_t k = room - stored < n ? room - stored : n;
        std::memset(destination + stored, c, k);
        stored += k;
        count += n;
    }
    void Write(const char* text, size_t n) {
        for (size_t i = 0; i < n; ++i) Put(text[i]);
    }
};

bool ZeroPaddable(char conversion) { return std::strchr("diuoxXsS", conversion) != nullptr; }

// One field: the text (or wide text), aligned in the width.
void Field(Output& out, const char* text, const uint16_t* wide, size_t length, int width, bool left, bool zero,
           char conversion) {
    const size_t w = width > 0 ? size_t(width) : 0;
    const size_t pad = w > length ? w - length : 0;
    auto body = [&](size_t from) {
        for (size_t i = from; i < length; ++i) out.Put(wide ? char(wide[i] & 0xFF) : text[i]);
    };
    if (pad == 0) return body(0);
    if (left) {
        body(0);
        return out.Repeat(' ', pad);
    }
    if (zero && ZeroPaddable(conversion)) {
        // The sign goes before the zeros: "-0042".
        size_t from = 0;
        if ((conversion == 'd' || conversion == 'i') && text && length && text[0] == '-') {
            out.Put('-');
            from = 1;
        }
        out.Repeat('0', pad);
        return body(from);
    }
    out.Repeat(' ', pad);
    body(0);
}

// Runs the format; false when it stopped before the end of the format.
bool Format(Output& out, size_t stopAbove, const char* format, va_list args) {
    const char* f = format;
    while (*f) {
        if (*f != '%') {
            if (out.Full()) return false;
            out.Put(*f++);
            continue;
        }
        ++f;
        bool left = false, zero = false;
        if (*f && std::strchr("-0+ #", *f)) {
            left = *f == '-';
            zero = *f == '0';
            ++f;
        }
        int width = 0;
        if (*f == '*') {
            width = va_arg(args, int);
            ++f;
        } else {
            while (*f >= '0' && *f <= '9') width = width * 10 + (*f++ - '0');
        }
        int precision = 6;
        if (*f == '.') {
            ++f;
            precision = 0;
            while (*f >= '0' && *f <= '9') precision = precision * 10 + (*f++ - '0');
            if (precision > 10) precision = 10;
        }
        bool wide64 = false;
        if (f[0] == 'I' && f[1] == '6' && f[2] == '4') {
            wide64 = true;
            f += 3;
        }
        const char conversion = *f;
        if (!conversion) break;  // a format ending in a bare '%' ends there
        ++f;

        char number[kNumberBufferSize];
        const char* text = number;
        const uint16_t* wideText = nullptr;
        size_t length = 0;
        switch (conversion) {
        case '%':
            number[0] = '%';
            length = 1;
            break;
        case 'c':
            number[0] = char(va_arg(args, int));
            length = 1;
            break;
        case 'd':
        case 'i':
            length = wide64 ? ConvertI64ToA(va_arg(args, long long), number, 10)
                            : ConvertIToA(va_arg(args, int), number, 10);
            break;
        case 'u':
            length = ConvertUI64ToA(wide64 ? va_arg(args, unsigned long long) : va_arg(args, unsigned), number);
            break;
        case 'o':
            length = ConvertIToA(int32_t(va_arg(args, unsigned)), number, 8);
            break;
        case 'x':
        case 'X': {
            const HexFormat hex = conversion == 'x' ? kHexLower : kHexUpper;
            length = wide64 ? ConvertX64ToA(va_arg(args, unsigned long long), number, hex)
                            : ConvertXToA(va_arg(args, unsigned), number, hex);
            break;
        }
        case 'p': {
            // At least 8 digits; a host address above 32 bits keeps all of its digits.
            char digits[20];
            const int n = ConvertX64ToA(uint64_t(uintptr_t(va_arg(args, void*))), digits, kHexUpper);
            const int fill = n < 8 ? 8 - n : 0;
            std::memset(number, '0', size_t(fill));
            std::memcpy(number + fill, digits, size_t(n) + 1);
            length = size_t(fill + n);
            break;
        }
        case 's':
            text = va_arg(args, const char*);
            if (!text) text = "(null)";
            length = StringLength(text);
            break;
        case 'S':
            wideText = va_arg(args, const uint16_t*);
            if (wideText) {
                length = WStringLength(wideText);
            } else {
                text = "(null)";
                length = 6;
            }
            break;
        case 'f':
            length = ConvertfToA(number, precision, va_arg(args, double));
            break;
        case 'e':
            length = ConverteToA(number, precision, va_arg(args, double));
            break;
        case 'E':
            length = ConvertEToA(number, precision, va_arg(args, double));
            break;
        case 'g':
        case 'G':
            length = ConvertgToA(number, precision, conversion == 'G', va_arg(args, double));
            break;
        case 'n':
            *va_arg(args, int*) = int(out.count);
            continue;
        default:
            (void)va_arg(args, int);  // an unknown conversion still takes its argument
            continue;
        }
        Field(out, text, wideText, length, width, left, zero, conversion);
        if (out.count > stopAbove) return false;
    }
    return true;
}

}  // namespace

int Vsprintf(char* destination, const char* format, va_list args) {
    Output out{destination, SIZE_MAX};
    Format(out, SIZE_MAX, format, args);
    destination[out.stored] = 0;
    return int(out.count);
}

int Sprintf(char* destination, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = Vsprintf(destination, format, args);
    va_end(args);
    return n;
}

int Vsnprintf(char* destination, size_t size, const char* format, va_list args) {
    if (size == 0) return -1;
    Output out{destination, size - 1};
    const bool finished = Format(out, size, format, args);
    destination[out.stored] = 0;
    return finished && !out.Full() ? int(out.count) : -1;
}

int Snprintf(char* destination, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = Vsnprintf(destination, size, format, args);
    va_end(args);
    return n;
}

}  // namespace zt::core::stdc
