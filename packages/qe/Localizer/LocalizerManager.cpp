#include "Localizer/LocalizerManager.h"

#include <cmath>
#include <cstring>
#include <cstdio>

#include "platform/os/OSReport.h"
#include "ztcore/StringHash.h"

namespace Qe::Localizer {

namespace {

// Ends the text of `length` bytes in `out` there, first dropping a UTF-8 sequence the cut left
// incomplete.
void EndWhole(char* out, uint32_t length) {
    uint32_t start = length;
    while (start > 0 && (uint8_t(out[start - 1]) & 0xc0) == 0x80) --start;
    if (start > 0) {
        const uint8_t lead = uint8_t(out[start - 1]);
        const uint32_t needed = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 1;
        if (needed > 1 && length - (start - 1) < needed) length = start - 1;
    }
    out[length] = '\0';
}

void CopyCut(char* out, uint32_t size, const char* text) {
    if (size == 0) return;
    uint32_t i = 0;
    for (; text && text[i] && i + 1 < size; ++i) out[i] = text[i];
    EndWhole(out, i);
}

}  // namespace

LocalizerManager* LocalizerManager::Get() {
    static LocalizerManager sManager;
    return &sManager;
}

uint32_t LocalizerManager::StringHash(const char* label) { return stringhash32(label); }

const LocalizerManager::tEntry* LocalizerManager::Find(uint32_t hash) const {
    for (uint32_t i = 0; i < mNumStrings; ++i)
        if (mStrings[i].mHash == hash) return &mStrings[i];
    return nullptr;
}

void LocalizerManager::GetPackedString(char* buffer, uint32_t size, uint32_t hash, bool) const {
    const tEntry* entry = Find(hash);
    CopyCut(buffer, size, entry ? entry->mText : "");
}

const char* LocalizerManager::GetPackedString(uint32_t hash, bool reportErrors) const {
    if (const tEntry* entry = Find(hash)) return entry->mText;
    if (reportErrors) OSReport("Localizer: no text for label 0x%08x\n", hash);
    return "";
}

void LocalizerManager::FormatString(char* buffer, uint32_t size, uint32_t hash, int32_t number) const {
    if (size == 0) return;
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%d", number);
    const char* text = GetPackedString(hash, false);
    uint32_t out = 0;
    for (const char* c = text; *c && out + 1 < size; ++c) {
        if (c[0] == '%' && c[1] == 'd') {
            for (const char* d = digits; *d && out + 1 < size; ++d) buffer[out++] = *d;
            ++c;
        } else {
            buffer[out++] = *c;
        }
    }
    EndWhole(buffer, out);
}

void LocalizerManager::FormatTime(char* buffer, uint32_t size, int32_t hours, int32_t minutes, int32_t seconds,
                                  int32_t hundredths, bool addPrefix, uint32_t signFlags) {
    if (size == 0) return;
    const char* sign = !addPrefix ? "" : signFlags == 1 ? "-" : signFlags == 2 ? "+" : "";
    int64_t total = int64_t(hours) * 3600 + int64_t(minutes) * 60 + int64_t(seconds);
    if (total < 0) total = -total;
    if (hundredths < 0) hundredths = -hundredths;
    hundredths %= 100;
    const int64_t h = total / 3600, m = (total / 60) % 60, s = total % 60;
    if (h > 0) {
        std::snprintf(buffer, size, "%s%lld:%02lld:%02lld.%02d", sign, (long long)h, (long long)m, (long long)s, int(hundredths));
    } else {
        std::snprintf(buffer, size, "%s%lld:%02lld.%02d", sign, (long long)m, (long long)s, int(hundredths));
    }
}

void LocalizerManager::FormatNumber(char* buffer, uint32_t size, float number, const char* prefix, int32_t decimals) {
    if (size == 0) return;
    if (decimals < 0) decimals = 0;
    if (decimals > 6) decimals = 6;
    if (!std::isfinite(number)) number = 0.0f;
    std::snprintf(buffer, size, "%s%.*f", prefix ? prefix : "", int(decimals), double(number));
}

void LocalizerManager::FormatCurrency(char* buffer, uint32_t size, float number, const char* prefix) {
    if (size == 0) return;
    double amount = std::isfinite(number) ? std::round(double(number)) : 0.0;
    const bool negative = amount < 0;
    if (negative) amount = -amount;
    if (amount > 1e15) amount = 1e15;
    char digits[24];
    std::snprintf(digits, sizeof(digits), "%.0f", amount);
    char grouped[32];
    uint32_t n = 0;
    const uint32_t length = uint32_t(std::strlen(digits));
    for (uint32_t i = 0; i < length; ++i) {
        if (i > 0 && (length - i) % 3 == 0) grouped[n++] = ',';
        grouped[n++] = digits[i];
    }
    grouped[n] = '\0';
    std::snprintf(buffer, size, "%s%s$%s", prefix ? prefix : "", negative ? "-" : "", grouped);
}

void LocalizerManager::PackedToUCS2(uint16_t* out, uint32_t size, const char* packed) {
    if (!out || size == 0) return;
    uint32_t n = 0;
    const auto* p = reinterpret_cast<const uint8_t*>(packed ? packed : "");
    while (*p && n + 1 < size) {
        uint32_t c = *p, extra = 0;
        if (c < 0x80) {
            extra = 0;
        } else if ((c & 0xe0) == 0xc0) {
            c &= 0x1f, extra = 1;
        } else if ((c & 0xf0) == 0xe0) {
            c &= 0x0f, extra = 2;
        } else if ((c & 0xf8) == 0xf0) {
            c &= 0x07, extra = 3;
        } else {
            out[n++] = 0xfffd;
            ++p;
            continue;
        }
        ++p;
        uint32_t i = 0;
        for (; i < extra && (*p & 0xc0) == 0x80; ++i, ++p) c = (c << 6) | (*p & 0x3f);
        const bool overlong = (extra == 1 && c < 0x80) || (extra == 2 && c < 0x800) || (extra == 3 && c < 0x10000);
        const bool bad = i < extra || overlong || c > 0xffff || (c >= 0xd800 && c < 0xe000);
        out[n++] = bad ? 0xfffd : uint16_t(c);
    }
    out[n] = 0;
}

void LocalizerManager::UCS2ToPacked(char* out, uint32_t size, const uint16_t* text) {
    if (!out || size == 0) return;
    uint32_t n = 0;
    for (const uint16_t* c = text; c && *c; ++c) {
        uint32_t v = *c;
        if (v >= 0xd800 && v < 0xe000) v = 0xfffd;
        char bytes[3];
        uint32_t count = 0;
        if (v < 0x80) {
            bytes[count++] = char(v);
        } else if (v < 0x800) {
            bytes[count++] = char(0xc0 | (v >> 6));
            bytes[count++] = char(0x80 | (v & 0x3f));
        } else {
            bytes[count++] = char(0xe0 | (v >> 12));
            bytes[count++] = char(0x80 | ((v >> 6) & 0x3f));
            bytes[count++] = char(0x80 | (v & 0x3f));
        }
        if (n + count + 1 > size) break;  // a character that does not fit whole is left out
        for (uint32_t i = 0; i < count; ++i) out[n++] = bytes[i];
    }
    out[n] = '\0';
}

void LocalizerManager::FormatString(char* buffer, uint32_t size, uint32_t hash, const char* argument) const {
    if (size == 0) return;
    char text[kMaxText];
    GetPackedString(text, kMaxText, hash, true);
    if (!argument) argument = "";
    uint32_t out = 0;
    for (const char* c = text; *c && out + 1 < size; ++c) {
        if (c[0] == '%' && c[1] == 's') {
            for (const char* a = argument; *a && out + 1 < size; ++a) buffer[out++] = *a;
            ++c;
        } else {
            buffer[out++] = *c;
        }
    }
    EndWhole(buffer, out);
}

bool LocalizerManager::SetString(const char* label, const char* text) {
    const uint32_t hash = StringHash(label);
    uint32_t i = 0;
    while (i < mNumStrings && mStrings[i].mHash != hash) ++i;
    if (i == mNumStrings) {
        if (mNumStrings == kMaxStrings) return false;
        ++mNumStrings;
    }
    mStrings[i].mHash = hash;
    CopyCut(mStrings[i].mText, kMaxText, text);
    return true;
}

void LocalizerManager::Clear() { mNumStrings = 0; }

}  // namespace Qe::Localizer
