#pragma once
// The readable schema of attribute classes, shared by the vault writer and the build's generator
// of accessor classes (so it needs only the standard library and header-only key code). The format
// is described in tools/vault/README.md.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "AttribSys/runtime/Key.h"

namespace corvalo::tools::vault {

// Constructor forms of a generated accessor class.
inline constexpr uint32_t kFormByKey = 0x1, kFormByReference = 0x2, kFormByCollection = 0x4, kFormDefault = 0x8;

struct SchemaType {
    std::string mName;  // qualified, e.g. "Qe::Reflection::Float"
    uint32_t mSize = 0;
    std::string mCxx;       // the in-memory C++ type the generated accessors use; empty: by name
    bool mHandled = false;  // its values hold references, cleaned by a type handler
};

struct SchemaField {
    std::string mName;      // empty when given by raw key
    uint64_t mKey = 0;
    std::string mType;
    bool mLaidOut = false;  // at mOffset in the layout
    bool mHidden = false;   // laid out but left out of the layout table
    uint16_t mOffset = 0;
    uint16_t mCapacity = 0;  // array capacity; 0 for a single value
    uint8_t mAlignment = 4;
    bool mExplicitKey = false;  // named by us, with the key given (not the hash of the name)
};

struct SchemaClass {
    std::string mName;
    uint64_t mKey = 0;
    uint32_t mLayoutSize = 0;
    uint32_t mReserve = 4;
    uint32_t mForms = kFormByKey;  // constructor forms of the generated accessor class
    bool mOutOfLine = false;        // accessors defined in the generated source, not the header
    std::vector<SchemaField> mFields;
};

struct Schema {
    std::vector<SchemaType> mTypes;
    std::vector<SchemaClass> mClasses;
    const SchemaType* FindType(const std::string& name) const;
    const SchemaClass* FindClass(const std::string& name) const;
};

// False with a message naming the line when the text is not well formed.
bool ParseSchema(const std::string& text, Schema& out, std::string& error);

// Reading the text formats.
namespace text {


// Words of a line: quoted texts (with \" and \\), brackets and commas stand alone; '#' starts a
// comment outside quotes.
inline std::vector<std::string> Words(const std::string& line, bool& ok) {
    std::vector<std::string> out;
    ok = true;
    for (size_t i = 0; i < line.size();) {
        const char c = line[i];
        if (c == '#') break;
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '[' || c == ']' || c == ',' || c == '=') {
            out.emplace_back(1, c);
            ++i;
        } else if (c == '"') {
            std::string word = "\"";
            ++i;
            while (i < line.size() && line[i] != '"') {
                if (line[i] == '\\' && i + 1 < line.size()) ++i;
                word += line[i++];
            }
            if (i >= line.size()) ok = false;
            ++i;
            out.push_back(word);
        } else {
            const size_t start = i;
            while (i < line.size() && !std::strchr(" \t\r[],=#\"", line[i])) ++i;
            out.push_back(line.substr(start, i - start));
        }
    }
    return out;
}

inline bool ToNumber(const std::string& s, uint64_t& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtoull(s.c_str(), &end, 0);
    return *end == 0;
}

inline uint64_t FieldKeyOf(const std::string& name) {
    uint64_t key = 0;
    if (name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X') && ToNumber(name, key)) return key;
    return Attrib::StringToKey(name.c_str());
}

template <typename LineFn> bool ForLines(const std::string& text, std::string& error, LineFn fn) {
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        bool ok = true;
        const std::vector<std::string> w = Words(line, ok);
        std::string why;
        if (!ok) why = "unterminated text";
        else if (!w.empty() && !fn(w, why)) {
            if (why.empty()) why = "cannot read \"" + line + "\"";
        } else {
            continue;
        }
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    }
    return true;
}

}  // namespace text

}  // namespace corvalo::tools::vault
