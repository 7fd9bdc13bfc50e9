#include "vykstatecore/AttributeMap.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "scaffold/ByteStream.h"
#include "ztcore/StringHash.h"
#include "ztcore/Xml.h"

namespace StateGraph {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Where from_chars finds a number too large or too small for a double, the C library gives
// infinity or 0: which one follows from the decimal exponent of the first significant digit.
double OutOfRange(const char* p, const char* end) {
    long exponent = 0;
    bool seenPoint = false, seenDigit = false;
    for (; p < end && (IsDigit(*p) || *p == '.'); ++p) {
        if (*p == '.') {
            seenPoint = true;
        } else if (*p != '0' || seenDigit) {
            if (!seenDigit && seenPoint) ++exponent;  // 0.00d: the first digit past the point
            seenDigit = true;
            if (!seenPoint) ++exponent;
        } else if (seenPoint) {
            --exponent;
        }
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        long e = 0;
        bool negative = false;
        ++p;
        if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
        for (; p < end && IsDigit(*p); ++p) e = e < 100000 ? e * 10 + (*p - '0') : e;
        exponent += negative ? -e : e;
    }
    return exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

}  // namespace

float TextToNumber(const char* text, size_t length) {
    if (!text) return 0.0f;
    const char* p = text;
    const char* end = text + length;
    while (p < end && IsSpace(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    double value = 0.0;
    std::chars_format format = std::chars_format::general;
    if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
        (IsHex(p[2]) || (p[2] == '.' && end - p > 3 && IsHex(p[3])))) {
        p += 2;
        format = std::chars_format::hex;
    }
    const std::from_chars_result r = std::from_chars(p, end, value, format);
    if (r.ec == std::errc::result_out_of_range) value = format == std::chars_format::hex ? std::numeric_limits<double>::infinity() : OutOfRange(p, end);
    else if (r.ec != std::errc()) value = 0.0;
    if (negative) value = -value;
    return static_cast<float>(value);
}

float TextToNumber(const char* text) { return text ? TextToNumber(text, std::strlen(text)) : 0.0f; }

XMLAttributeMap::XMLAttributeMap(const zt::core::xml::Attribute* attributes, uint32_t count) {
    if (count > kMaxElementAttributes) mbOverflowed = true;
    for (uint32_t i = 0; i < count && i < kMaxElementAttributes; ++i) {
        const zt::core::xml::Attribute& a = attributes[i];
        if (a.valueLen > kMaxAttributeValueLength) {
            mbOverflowed = true;
            continue;
        }
        const uint32_t hash = stringhash32(a.name, a.nameLen);
        bool repeated = false;
        for (uint32_t j = 0; j < mCount; ++j) repeated = repeated || mMap[j].hash == hash;
        if (repeated) continue;
        Entry& e = mMap[mCount++];
        e.hash = hash;
        std::memcpy(e.value, a.value, a.valueLen);
        e.value[a.valueLen] = '\0';
    }
}

const XMLAttributeMap::Entry* XMLAttributeMap::Find(const char* name) const {
    const uint32_t hash = stringhash32(name);
    for (uint32_t i = 0; i < mCount; ++i)
        if (mMap[i].hash == hash) return &mMap[i];
    return nullptr;
}

const char* XMLAttributeMap::GetString(const char* name) const {
    const Entry* e = Find(name);
    return e ? e->value : nullptr;
}

const char* XMLAttributeMap::GetString(const char* name, const char* defaultValue) const {
    const Entry* e = Find(name);
    return e ? e->value : defaultValue;
}

bool XMLAttributeMap::GetBool(const char* name, bool defaultValue) const {
    const Entry* e = Find(name);
    if (!e) return defaultValue;
    if (std::strcmp(e->value, "true") == 0) return true;
    if (std::strcmp(e->value, "false") == 0) return false;
    return defaultValue;
}

float XMLAttributeMap::GetFloat(const char* name, float defaultValue) const {
    const Entry* e = Find(name);
    return e ? TextToNumber(e->value) : defaultValue;
}

bool BinaryAttributeMap::Read(Vyk::ByteStream& stream) {
    // The smallest record: an empty name, an empty value, the number and the boolean.
    constexpr uint32_t kMinRecord = 1 + 1 + 4 + 1;
    uint32_t count = 0;
    if (stream.ReadValue(count) == 0) return false;
    if (count > kMaxElementAttributes || count > stream.GetRemaining() / kMinRecord) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const char* name = nullptr;
        AttributeValue v{};
        if (stream.ReadStringPtr(&name) == 0) return false;
        const uint32_t valueSize = stream.ReadStringPtr(&v.strValue);
        if (valueSize == 0 || valueSize - 1 > kMaxAttributeValueLength) return false;
        if (stream.ReadValue(v.fValue) == 0 || stream.ReadValue(v.bValue) == 0) return false;
        const uint32_t hash = stringhash32(name);
        bool repeated = false;
        for (uint32_t j = 0; j < mCount; ++j) repeated = repeated || mMap[j].hash == hash;
        if (!repeated) mMap[mCount++] = Entry{hash, v};
    }
    return true;
}

const BinaryAttributeMap::Entry* BinaryAttributeMap::Find(const char* name) const {
    const uint32_t hash = stringhash32(name);
    for (uint32_t i = 0; i < mCount; ++i)
        if (mMap[i].hash == hash) return &mMap[i];
    return nullptr;
}

const char* BinaryAttributeMap::GetString(const char* name) const {
    const Entry* e = Find(name);
    return e ? e->value.strValue : nullptr;
}

const char* BinaryAttributeMap::GetString(const char* name, const char* defaultValue) const {
    const Entry* e = Find(name);
    return e ? e->value.strValue : defaultValue;
}

bool BinaryAttributeMap::GetBool(const char* name, bool defaultValue) const {
    const Entry* e = Find(name);
    if (!e || e->value.bValue > 1) return defaultValue;
    return e->value.bValue == 1;
}

float BinaryAttributeMap::GetFloat(const char* name, float defaultValue) const {
    const Entry* e = Find(name);
    return e ? e->value.fValue : defaultValue;
}

}  // namespace StateGraph
