#pragma once
// The attributes of one state-graph element as the node constructors read them, from either file
// form. Names are found by stringhash32, so they match exactly; a map holds at most 16 attributes
// and keeps the first of a repeated name. A map that met more than it can hold, or a value of 128
// or more characters, says so through Overflowed(), and the parser then refuses the file.

#include <array>
#include <cstddef>
#include <cstdint>

namespace zt::core::xml {
struct Attribute;
}

namespace Vyk {
class ByteStream;
}

namespace StateGraph {

inline constexpr uint32_t kMaxElementAttributes = 16;
inline constexpr uint32_t kMaxAttributeValueLength = 127;  // characters, without the NUL

// The one number conversion of both forms and the compiler: the C library's decimal rules (leading
// white space, sign, digits, point, exponent, hexadecimal, "inf", "nan"; stops at the first
// character that does not fit; 0 when nothing fits) in every locale, to double and then to f32.
float TextToNumber(const char* text, size_t length);
float TextToNumber(const char* text);

class IAttributeMap {
public:
    virtual bool HasAttribute(const char* name) const = 0;
    virtual const char* GetString(const char* name) const = 0;                  // null when absent
    virtual const char* GetString(const char* name, const char* defaultValue) const = 0;
    virtual bool GetBool(const char* name, bool defaultValue) const = 0;
    virtual float GetFloat(const char* name) const = 0;                         // 0 when absent
    virtual float GetFloat(const char* name, float defaultValue) const = 0;
    virtual uint32_t GetSize() const = 0;
    virtual ~IAttributeMap() = default;
};

class XMLAttributeMap final : public IAttributeMap {
public:
    XMLAttributeMap(const zt::core::xml::Attribute* attributes, uint32_t count);

    bool HasAttribute(const char* name) const override { return Find(name) != nullptr; }
    const char* GetString(const char* name) const override;
    const char* GetString(const char* name, const char* defaultValue) const override;
    bool GetBool(const char* name, bool defaultValue) const override;  // exactly "true" or "false"
    float GetFloat(const char* name) const override { return GetFloat(name, 0.0f); }
    float GetFloat(const char* name, float defaultValue) const override;
    uint32_t GetSize() const override { return mCount; }
    bool Overflowed() const { return mbOverflowed; }

private:
    struct Entry {
        uint32_t hash;
        char value[kMaxAttributeValueLength + 1];
    };
    const Entry* Find(const char* name) const;

    std::array<Entry, kMaxElementAttributes> mMap{};
    uint32_t mCount = 0;
    bool mbOverflowed = false;
};

class BinaryAttributeMap final : public IAttributeMap {
public:
    struct AttributeValue {
        const char* strValue;  // into the file image
        float fValue;
        uint8_t bValue;
    };

    BinaryAttributeMap() = default;
    // One attribute block at the stream's position. False for a block cut short, a count over 16
    // or over what the bytes left could hold, a text without its NUL or a value too long; the
    // stream then stands anywhere.
    bool Read(Vyk::ByteStream& stream);

    bool HasAttribute(const char* name) const override { return Find(name) != nullptr; }
    const char* GetString(const char* name) const override;
    const char* GetString(const char* name, const char* defaultValue) const override;
    bool GetBool(const char* name, bool defaultValue) const override;  // byte 0 or 1, else the default
    float GetFloat(const char* name) const override { return GetFloat(name, 0.0f); }
    float GetFloat(const char* name, float defaultValue) const override;
    uint32_t GetSize() const override { return mCount; }

private:
    struct Entry {
        uint32_t hash;
        AttributeValue value;
    };
    const Entry* Find(const char* name) const;

    std::array<Entry, kMaxElementAttributes> mMap{};
    uint32_t mCount = 0;
};

}  // namespace StateGraph
