#include "tools/codegen/SoundInterfaces.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace corvalo::codegen {

namespace {

bool IsIdentifier(const std::string& s) {
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// Record fields that would be C++ keywords are refused rather than renamed.
bool IsKeyword(const std::string& s) {
    static const std::set<std::string> kKeywords = {"auto", "bool", "break", "case", "char", "class", "const", "default", "delete",
                                                    "do", "double", "else", "enum", "float", "for", "if", "int", "long", "new",
                                                    "operator", "private", "public", "return", "short", "signed", "static",
                                                    "struct", "switch", "this", "try", "union", "unsigned", "void", "while"};
    return kKeywords.count(s) != 0;
}

bool ParseNumber(const std::string& s, int64_t* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 0);
    if (*end != '\0') return false;
    *out = v;
    return true;
}

// "LOW..HIGH"
bool ParseRange(const std::string& s, int64_t* low, int64_t* high) {
    const size_t dots = s.find("..");
    return dots != std::string::npos && ParseNumber(s.substr(0, dots), low) && ParseNumber(s.substr(dots + 2), high) &&
           *low <= *high && *low >= INT32_MIN && *high <= INT32_MAX;
}

std::string FieldName(const std::string& member) {
    std::string f = member;
    f[0] = char(std::tolower(static_cast<unsigned char>(f[0])));
    return f;
}

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

std::string Hex(int v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", unsigned(v));
    return text;
}

std::string HandleType(const InterfaceEntry& e) {
    return e.kind == InterfaceEntry::kFunction ? "FunctionHandle" : e.kind == InterfaceEntry::kGlobal ? "GlobalVariableHandle" : "ClassHandle";
}

std::string Clamp(const std::string& value, int64_t low, int64_t high) {
    return value + " < " + std::to_string(low) + " ? " + std::to_string(low) + " : " + value + " > " + std::to_string(high) + " ? " +
           std::to_string(high) + " : " + value;
}

}  // namespace

std::vector<InterfaceProject> ReadSoundInterfaces(const Table& table, Diagnostics& d) {
    std::vector<InterfaceProject> projects;
    std::set<std::string> names;
    for (const TableRow& row : table.rows) {
        const std::vector<std::string>& c = row.cells;
        const std::string& kind = c[0];
        int64_t crc = 0;
        if (kind == "project") {
            if (c.size() != 3 || !IsIdentifier(c[1]) || !ParseNumber(c[2], &crc) || crc < 0 || crc > 32767) {
                d.Error(table, row.line, "project NAME SYSTEM-CRC (0 to 32767)");
                continue;
            }
            projects.push_back({c[1], int(crc), {}});
            continue;
        }
        if (projects.empty()) {
            d.Error(table, row.line, "a '" + kind + "' row before the first project");
            continue;
        }
        if (c.size() < 4 || !IsIdentifier(c[1]) || c[2].empty() || c[2].size() > 63 || !ParseNumber(c[3], &crc) || crc < 0 || crc > 32767) {
            d.Error(table, row.line, kind + " NAME INTERFACE CRC (0 to 32767) ...");
            continue;
        }
        if (!names.insert(c[1]).second) d.Error(table, row.line, c[1] + " twice");
        InterfaceEntry e;
        e.name = c[1], e.interface = c[2], e.crc = int(crc);
        if (kind == "function" || kind == "handle") {
            e.kind = kind == "function" ? InterfaceEntry::kFunction : InterfaceEntry::kHandleOnly;
            if (c.size() != 4) d.Error(table, row.line, "a " + kind + " row has no members");
        } else if (kind == "class") {
            e.kind = InterfaceEntry::kClass;
            std::set<std::string> fields;
            for (size_t i = 4; i < c.size(); ++i) {
                if (c[i] == "noctor" && i == 4) {
                    e.constructor = false;
                    continue;
                }
                const size_t colon = c[i].find(':');
                InterfaceMember m;
                if (colon == std::string::npos || !IsIdentifier(m.name = c[i].substr(0, colon)) ||
                    !ParseRange(c[i].substr(colon + 1), &m.low, &m.high)) {
                    d.Error(table, row.line, "a member is NAME:LOW..HIGH, not '" + c[i] + "'");
                    continue;
                }
                if (IsKeyword(FieldName(m.name)) || !fields.insert(FieldName(m.name)).second)
                    d.Error(table, row.line, "member " + m.name + " cannot be a field of its own");
                e.members.push_back(m);
            }
        } else if (kind == "global") {
            e.kind = InterfaceEntry::kGlobal;
            if (c.size() < 5 || c.size() > 6 || (c[4] != "unset" && !ParseRange(c[4], &e.low, &e.high))) {
                d.Error(table, row.line, "global NAME INTERFACE CRC LOW..HIGH|unset [value=V]");
                continue;
            }
            e.settable = c[4] != "unset";
            if (c.size() == 6) {
                if (c[5].rfind("value=", 0) != 0 || !ParseNumber(c[5].substr(6), &e.value) || e.value < INT32_MIN || e.value > INT32_MAX)
                    d.Error(table, row.line, "a start value is value=V");
                e.hasValue = true;
            }
        } else {
            d.Error(table, row.line, "unknown row '" + kind + "'");
            continue;
        }
        projects.back().entries.push_back(e);
    }
    // The cache functions resolve in row order, which must be the project's function, classes,
    // then globals.
    for (const InterfaceProject& p : projects) {
        int last = 0;
        for (const InterfaceEntry& e : p.entries) {
            const int rank = e.kind == InterfaceEntry::kFunction ? 0 : e.kind == InterfaceEntry::kGlobal ? 2 : 1;
            if (rank < last) d.Error(table.path + ": " + p.name + ": " + e.name + " is out of order (functions, classes, globals)");
            last = rank;
        }
    }
    return projects;
}

std::vector<GeneratedFile> GenerateSoundInterfaces(const std::vector<InterfaceProject>& projects) {
    const std::string banner = "// Generated by corvalo-codegen from audiocore/SoundInterfaces.table; do not edit.\n";
    std::string h = banner +
                    "#pragma once\n\n#include <cstddef>\n#include <cstdint>\n\n#include \"dulk/System.h\"\n#include \"ztcore/Endian.h\"\n\n"
                    "namespace Dulk {\n\n"
                    "// The block a class without members hands the broker: one zero word, never written.\n"
                    "Parameter* NoMemberData();\n\n";
    std::string s = banner + "#include \"audiocore/SoundInterfaces.h\"\n\nnamespace Dulk {\n\n"
                             "Parameter* NoMemberData() {\n    static Parameter sNone[1] = {};\n    return sNone;\n}\n\n";
    std::vector<GeneratedFile> files;
    for (const InterfaceProject& p : projects) {
        h += "// " + p.name + " (system checksum " + Hex(p.systemCrc) + ")\n";
        for (const InterfaceEntry& e : p.entries) {
            h += "extern const InterfaceId kId_" + e.name + ";\nextern " + HandleType(e) + " g" + e.name + "Handle;\n";
            s += "const InterfaceId kId_" + e.name + "{" + Quote(e.interface) + ", " + Hex(p.systemCrc) + ", " + Hex(e.crc) + "};\n" +
                 HandleType(e) + " g" + e.name + "Handle;\n";
        }
        h += "// Resolves every handle of the project; the OR of the results, negative when any failed.\n"
             "Result CacheHandles" + p.name + "();\n\n";
        s += "\nResult CacheHandles" + p.name + "() {\n    Result result = RESULT_OK;\n";
        for (const InterfaceEntry& e : p.entries)
            s += "    result |= " + HandleType(e) + "::Set(&g" + e.name + "Handle, kId_" + e.name + ");\n";
        s += "    return result;\n}\n\n";

        for (const InterfaceEntry& e : p.entries) {
            if (e.kind == InterfaceEntry::kGlobal && e.settable) {
                h += "Result Set" + e.name + "(int32_t value);  // clamped to " + std::to_string(e.low) + ".." + std::to_string(e.high) + "\n";
                s += "Result Set" + e.name + "(int32_t value) {\n    Parameter parameter;\n    parameter.setInt(" +
                     Clamp("value", e.low, e.high) + ");\n"
                     "    Result result = GlobalVariable::Set(&g" + e.name + "Handle, &parameter);\n"
                     "    if (result < 0) {\n        GlobalVariableHandle::Set(&g" + e.name + "Handle, kId_" + e.name + ");\n"
                     "        result = GlobalVariable::Set(&g" + e.name + "Handle, &parameter);\n    }\n    return result;\n}\n\n";
            }
            if (e.kind != InterfaceEntry::kClass) continue;
            const std::string record = e.name + "Struct";
            h += "\nstruct " + record + " {\n";
            for (const InterfaceMember& m : e.members) h += "    be<int32_t> " + FieldName(m.name) + ";\n";
            h += "};\n";
            if (!e.members.empty()) h += "static_assert(sizeof(" + record + ") == " + std::to_string(4 * e.members.size()) + ");\n";
            h += "\nclass " + e.name + " {\npublic:\n";
            std::string args, call;
            for (const InterfaceMember& m : e.members) {
                args += std::string(args.empty() ? "" : ", ") + "int32_t " + FieldName(m.name);
            }
            if (e.constructor) {
                h += "    " + std::string(e.members.size() == 1 ? "explicit " : "") + e.name + "(" + args + ");  // creates the instance, retrying once\n";
            } else {
                h += "    " + e.name + "() = default;  // the module creates the instance\n";
            }
            h += "    ~" + e.name + "();  // releases the instance when there is one\n"
                 "    static void* operator new(std::size_t size) noexcept { return System::Alloc(uint32_t(size)); }\n"
                 "    static void operator delete(void* block) noexcept { System::Free(block); }\n";
            for (const InterfaceMember& m : e.members)
                h += "    void Set" + m.name + "(int32_t value) { mData." + FieldName(m.name) + " = " + Clamp("value", m.low, m.high) + "; }\n";
            h += "    Parameter* Data() { return " +
                 std::string(e.members.empty() ? "NoMemberData()" : "reinterpret_cast<Parameter*>(&mData)") + "; }\n"
                 "    Class* mpClass = nullptr;\n    " + record + " mData{};\n};\n";
            if (e.constructor) {
                s += e.name + "::" + e.name + "(" + args + ") {\n";
                for (const InterfaceMember& m : e.members) s += "    Set" + m.name + "(" + FieldName(m.name) + ");\n";
                s += "    if (Class::CreateInstance(&g" + e.name + "Handle, Data(), &mpClass) < 0) {\n"
                     "        // The file may have been subscribed since the handles were cached.\n"
                     "        ClassHandle::Set(&g" + e.name + "Handle, kId_" + e.name + ");\n"
                     "        if (Class::CreateInstance(&g" + e.name + "Handle, Data(), &mpClass) < 0) mpClass = nullptr;\n    }\n}\n\n";
            }
            s += e.name + "::~" + e.name + "() {\n    if (mpClass) Class::Release(mpClass);\n}\n\n";
        }
        h += "\n";

        std::string csi = "# Generated by corvalo-codegen from audiocore/SoundInterfaces.table; do not edit.\nsystem " + p.name + " " +
                          Hex(p.systemCrc) + "\n";
        for (const InterfaceEntry& e : p.entries) {
            const char* kind = e.kind == InterfaceEntry::kFunction ? "function" : e.kind == InterfaceEntry::kGlobal ? "global" : "class";
            csi += std::string(kind) + " " + e.interface + " " + Hex(e.crc);
            if (e.hasValue) csi += " value=" + std::to_string(e.value);
            csi += "\n";
        }
        files.push_back({"audiocore/csi/" + p.name + ".csi.txt", csi});
    }
    h += "}  // namespace Dulk\n";
    s += "}  // namespace Dulk\n";
    files.insert(files.begin(), {{"audiocore/SoundInterfaces.h", h}, {"audiocore/SoundInterfaces.cpp", s}});
    return files;
}

int RunSoundInterfaces(int argc, const char* const* argv) {
    return RunTableGenerator(argc, argv, "usage: corvalo-codegen interfaces TABLE OUTPUT-FOLDER\n",
                             [](const Table& table, std::vector<GeneratedFile>& files) {
                                 Diagnostics d;
                                 const std::vector<InterfaceProject> projects = ReadSoundInterfaces(table, d);
                                 for (const std::string& e : d.Errors()) std::fprintf(stderr, "%s\n", e.c_str());
                                 if (d.Failed()) return false;
                                 files = GenerateSoundInterfaces(projects);
                                 return true;
                             });
}

}  // namespace corvalo::codegen
