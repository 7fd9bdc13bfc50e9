#include "tools/codegen/AttribClasses.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace corvalo::codegen {

using tools::vault::Schema;
using tools::vault::SchemaClass;
using tools::vault::SchemaField;
using tools::vault::SchemaType;

namespace {

// The types whose values hold references that a handler cleans (the runtime installs exactly these).
constexpr const char* kHandledTypes[] = {
    "Attrib::RefSpec",
    "Attrib::Gen::ClassRefSpec_presentation_sprites",
    "Attrib::Gen::ClassRefSpec_presentation_spriteflocks",
    "Attrib::Gen::ClassRefSpec_presentation_sprites_challenges",
    "Vyk::BE::tGenericUnlockItem",
    "Vyk::Challenge::tCompetitorDefinition",
    "Vyk::Challenge::tContestRoundDefinition",
    "Vyk::Challenge::tOneUpObjectSelectorDefinition",
    "Vyk::Challenge::tRaceBranchDefinition",
    "Vyk::Challenge::tRaceGateDefinition",
    "Vyk::Challenge::tRaceGroupDefinition",
    "Vyk::Challenge::tRaceHeatDefinition",
    "Vyk::Challenge::tRaceLegDefinition",
    "Vyk::Challenge::tRaceMusicPaceDefinition",
    "Vyk::Challenge::tGlobalSpawnCharacterInfo",
    "Vyk::Challenge::tSpawnLivingWorldOnWaypointInfo",
    "Vyk::Challenge::tSpectatorSpawnInfo",
};

constexpr const char kClassRefPrefix[] = "Attrib::Gen::ClassRefSpec_";
constexpr const char* kReferableClasses[] = {"presentation_spriteflocks", "presentation_sprites",
                                             "presentation_sprites_challenges"};

struct ReflectionType {
    const char* name;
    const char* cxx;
};
constexpr ReflectionType kReflectionTypes[] = {
    {"Qe::Reflection::Float", "be<float>"},      {"Qe::Reflection::Double", "be<double>"},
    {"Qe::Reflection::Int64", "be<int64_t>"},    {"Qe::Reflection::Int32", "be<int32_t>"},
    {"Qe::Reflection::Int16", "be<int16_t>"},    {"Qe::Reflection::Int8", "int8_t"},
    {"Qe::Reflection::UInt64", "be<uint64_t>"},  {"Qe::Reflection::UInt32", "be<uint32_t>"},
    {"Qe::Reflection::UInt16", "be<uint16_t>"},  {"Qe::Reflection::UInt8", "uint8_t"},
    {"Qe::Reflection::Char", "char"},            {"Qe::Reflection::Bool", "uint8_t"},
    {"Qe::Reflection::Text", "ptr32<const char>"}, {"Attrib::RefSpec", "Attrib::RefSpec"},
};

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool IsHandledName(const std::string& name) {
    return std::find_if(std::begin(kHandledTypes), std::end(kHandledTypes),
                        [&](const char* n) { return name == n; }) != std::end(kHandledTypes);
}

bool IsClassRef(const SchemaType& t) { return StartsWith(t.mName, kClassRefPrefix); }

// The in-memory C++ spelling of a schema type; empty when it has none.
std::string CxxType(const SchemaType& t) {
    if (!t.mCxx.empty()) return t.mCxx;
    for (const ReflectionType& r : kReflectionTypes) {
        if (t.mName == r.name) return r.cxx;
    }
    if (IsClassRef(t) || t.mHandled) return t.mName;
    return {};
}

bool IsIdentifier(const std::string& s) {
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

uint32_t FieldBytes(const SchemaField& f, const SchemaType& t) {
    return f.mCapacity ? 8 + uint32_t(f.mCapacity) * t.mSize : t.mSize;
}

std::string Hex(uint64_t v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "0x%016llxull", static_cast<unsigned long long>(v));
    return buffer;
}

}  // namespace

std::vector<std::string> CheckAttribSchema(const Schema& schema) {
    std::vector<std::string> errors;
    std::set<uint64_t> classKeys;
    uint32_t largest = 0;
    for (const SchemaClass& c : schema.mClasses) {
        const std::string where = "class " + c.mName + ": ";
        if (!IsIdentifier(c.mName)) errors.push_back(where + "not a C++ name");
        if (!classKeys.insert(c.mKey).second) errors.push_back(where + "duplicate class key " + Hex(c.mKey));
        if (c.mLayoutSize > kLargestLayout) errors.push_back(where + "layout above 2976 bytes");
        largest = std::max(largest, c.mLayoutSize);
        std::set<uint64_t> keys;
        std::set<std::string> names;
        std::vector<std::pair<uint32_t, uint32_t>> ranges;  // laid-out bytes [first, last)
        for (const SchemaField& f : c.mFields) {
            const std::string field = where + "field " + (f.mName.empty() ? Hex(f.mKey) : f.mName) + ": ";
            if (!IsIdentifier(f.mName)) errors.push_back(field + "needs a C++ name (give the key with `key`)");
            if (!keys.insert(f.mKey).second) errors.push_back(field + "duplicate key");
            if (!names.insert(f.mName).second) errors.push_back(field + "duplicate name");
            const SchemaType* t = schema.FindType(f.mType);
            if (!t) {
                errors.push_back(field + "unknown type " + f.mType);
                continue;
            }
            if (CxxType(*t).empty()) errors.push_back(field + "type " + t->mName + " has no C++ form");
            if (IsClassRef(*t) &&
                std::none_of(std::begin(kReferableClasses), std::end(kReferableClasses),
                             [&](const char* n) { return t->mName == std::string(kClassRefPrefix) + n; }))
                errors.push_back(field + "a class reference to a class other than the three: " + t->mName);
            if (t->mHandled && !IsHandledName(t->mName))
                errors.push_back(field + "handled type " + t->mName + " has no handler");
            if (!f.mLaidOut) continue;
            const uint32_t first = f.mOffset, last = f.mOffset + FieldBytes(f, *t);
            if (last > c.mLayoutSize) errors.push_back(field + "past the layout of " + std::to_string(c.mLayoutSize));
            for (const auto& [a, b] : ranges) {
                if (first < b && a < last) errors.push_back(field + "overlaps another field");
            }
            ranges.emplace_back(first, last);
        }
    }
    const SchemaClass* general = schema.FindClass("aud_general");
    if (largest != kLargestLayout || !general || general->mLayoutSize != kLargestLayout)
        errors.push_back("the largest layout must be aud_general's 2976 bytes (largest is " +
                         std::to_string(largest) + ")");
    return errors;
}

namespace {

struct Accessor {
    std::string returns, name, params, body;
};

std::vector<Accessor> AccessorsOf(const Schema& schema, const SchemaField& f) {
    const SchemaType& t = *schema.FindType(f.mType);
    const std::string cxx = CxxType(t);
    const std::string key = "Keys::" + f.mName;
    // What the vault must store for the read to hold: the type's key and size.
    const std::string stored = Hex(Attrib::StringToTypeID(t.mName.c_str())) + ", " + std::to_string(t.mSize);
    std::vector<Accessor> out;
    if (f.mLaidOut && f.mCapacity) {
        out.push_back({"const " + cxx + "&", f.mName, "uint32_t index",
                       "return LayoutElement<" + cxx + ">(" + std::to_string(f.mOffset) + ", " +
                           std::to_string(f.mCapacity) + ", index, " + key + ", " + stored + ");"});
    } else if (f.mLaidOut) {
        out.push_back({"const " + cxx + "&", f.mName, "",
                       "return Layout<" + cxx + ">(" + std::to_string(f.mOffset) + ", " + key + ", " + stored + ");"});
    } else {
        const char* copy = IsClassRef(t) ? "CopyClassRef" : "Copy";
        if (f.mCapacity) {
            out.push_back({"uint32_t", "Num_" + f.mName, "", "return Count(" + key + ", " + stored + ");"});
            out.push_back({"bool", f.mName, cxx + "& out, uint32_t index",
                           std::string("return ") + copy + "(" + key + ", index, out, " + stored + ");"});
        } else {
            out.push_back({"const " + cxx + "&", f.mName, "", "return Ref<" + cxx + ">(" + key + ", " + stored + ");"});
            out.push_back({"bool", f.mName, cxx + "& out",
                           std::string("return ") + copy + "(" + key + ", 0, out, " + stored + ");"});
        }
    }
    return out;
}

}  // namespace

std::vector<GeneratedFile> GenerateAttribClasses(const Schema& schema) {
    std::ostringstream h, cpp;
    h << "#pragma once\n// Generated by corvalo-codegen from AttribClasses.schema: edit the schema, not this file.\n\n"
         "#include <cstddef>\n#include <cstdint>\n\n#include \"vykgenerated/attribsys/GenInstance.h\"\n\n"
         "namespace Attrib::Gen {\n\n";
    cpp << "// Generated by corvalo-codegen from AttribClasses.schema: edit the schema, not this file.\n\n"
           "#include \"vykgenerated/attribsys/AttribClasses.h\"\n\n"
           "#include \"AttribSys/runtime/Key.h\"\n\n";
    std::set<std::string> sized;
    for (const SchemaType& t : schema.mTypes) {
        if (t.mHandled || IsClassRef(t) || CxxType(t).empty()) continue;  // handled records may be padded in C++
        if (sized.insert(CxxType(t)).second)
            cpp << "static_assert(sizeof(" << CxxType(t) << ") == " << t.mSize << ", \"" << t.mName << "\");\n";
    }
    cpp << "\nnamespace Attrib::Gen {\n\n";
    std::ostringstream keys;
    size_t keyCount = 0;
    for (const SchemaClass& c : schema.mClasses) {
        const std::string& n = c.mName;
        h << "class " << n << " : public GenInstance {\npublic:\n"
          << "    static constexpr uint64_t kClassKey = " << Hex(c.mKey) << ";\n"
          << "    static constexpr uint32_t kLayoutSize = " << c.mLayoutSize << ";\n";
        keys << "    {\"" << n << "\", " << n << "::kClassKey, false},\n";
        ++keyCount;
        h << "    struct Keys {\n";
        for (const SchemaField& f : c.mFields) {
            h << "        static constexpr uint64_t " << f.mName << " = " << Hex(f.mKey) << ";\n";
            keys << "    {\"" << f.mName << "\", " << n << "::Keys::" << f.mName << ", " << (f.mExplicitKey ? "true" : "false")
                 << "},\n";
            ++keyCount;
        }
        h << "    };\n\n";
        if (c.mForms & tools::vault::kFormByKey) {
            h << "    " << n << "(uint64_t collectionKey, uint32_t msgPort);\n";
            cpp << n << "::" << n << "(uint64_t collectionKey, uint32_t msgPort)\n    : GenInstance(FindCollection(kClassKey, collectionKey), msgPort) {\n"
                << "    SetDefaultLayout(kLayoutSize);\n}\n";
        }
        if (c.mForms & tools::vault::kFormByReference) {
            h << "    " << n << "(const RefSpec& reference, uint32_t msgPort);\n";
            cpp << n << "::" << n << "(const RefSpec& reference, uint32_t msgPort) : GenInstance(reference, msgPort) {\n"
                << "    SetDefaultLayout(kLayoutSize);\n}\n";
        }
        if (c.mForms & tools::vault::kFormByCollection) {
            h << "    " << n << "(const Collection* collection, uint32_t msgPort);\n";
            cpp << n << "::" << n << "(const Collection* collection, uint32_t msgPort)\n"
                << "    : GenInstance(const_cast<Collection*>(collection), msgPort) {}\n";
        }
        if (c.mForms & tools::vault::kFormDefault) {
            h << "    " << n << "() { SetDefaultLayout(kLayoutSize); }\n";
        }
        for (const SchemaField& f : c.mFields) {
            for (const Accessor& a : AccessorsOf(schema, f)) {
                if (c.mOutOfLine) {
                    h << "    " << a.returns << " " << a.name << "(" << a.params << ") const;\n";
                    cpp << a.returns << " " << n << "::" << a.name << "(" << a.params << ") const { " << a.body << " }\n";
                } else {
                    h << "    " << a.returns << " " << a.name << "(" << a.params << ") const { " << a.body << " }\n";
                }
            }
        }
        h << "};\nstatic_assert(sizeof(" << n << ") == sizeof(Instance));\n\n";
        cpp << "\n";
    }
    h << "// Every generated key with the name it was made from (explicit: a key given in the schema).\n"
         "struct GeneratedKey {\n    const char* mName;\n    uint64_t mKey;\n    bool mExplicit;\n};\n"
         "inline constexpr size_t kGeneratedKeyCount = "
      << keyCount << ";\nextern const GeneratedKey kGeneratedKeys[kGeneratedKeyCount];\n\n}  // namespace Attrib::Gen\n";
    cpp << "const GeneratedKey kGeneratedKeys[kGeneratedKeyCount] = {\n" << keys.str() << "};\n\n}  // namespace Attrib::Gen\n";
    return {{"AttribClasses.h", h.str()}, {"AttribClasses.cpp", cpp.str()}};
}

int RunAttribClasses(int argc, const char* const* argv) {
    if (argc != 3) {
        std::fputs("usage: corvalo-codegen attribs SCHEMA OUTPUT-FOLDER\n", stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    Schema schema;
    std::string error;
    if (!tools::vault::ParseSchema(text.str(), schema, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const std::vector<std::string> errors = CheckAttribSchema(schema);
    for (const std::string& e : errors) std::fprintf(stderr, "%s: %s\n", argv[1], e.c_str());
    if (!errors.empty()) {
        std::fprintf(stderr, "%s: the attribute classes were not generated\n", argv[1]);
        return 1;
    }
    if (!WriteFiles(argv[2], GenerateAttribClasses(schema), error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace corvalo::codegen
