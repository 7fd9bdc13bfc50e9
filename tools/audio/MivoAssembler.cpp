// Interface files and module banks from text, and their dumps. The bank's offsets, template
// layouts, state steps and fix-up tables are computed here; the runtime's own layout rules
// (rod9/MivoLayout.h) size every state, so what the writer lays out is what the check accepts.

#include "tools/audio/MivoAssembler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>

#include "dulk/System.h"
#include "rod9/Mivo.h"
#include "rod9/MivoLayout.h"
#include "tools/audio/SampleWriter.h"
#include "tools/cli/HostFiles.h"
#include "tools/audio/GrainWriter.h"

namespace corvalo::tools::audio {

namespace {

// Big-endian byte buffer.
struct Buf {
    std::vector<uint8_t> b;
    uint32_t size() const { return uint32_t(b.size()); }
    void Align(uint32_t a) {
        while (b.size() % a) b.push_back(0);
    }
    void U8(uint8_t v) { b.push_back(v); }
    void U16(uint32_t v) { b.push_back(uint8_t(v >> 8)), b.push_back(uint8_t(v)); }
    void U32(uint32_t v) { U16(v >> 16), U16(v & 0xFFFF); }
    void Bytes(const void* p, size_t n) { b.insert(b.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n); }
    void Put32(uint32_t at, uint32_t v) {
        b[at] = uint8_t(v >> 24), b[at + 1] = uint8_t(v >> 16), b[at + 2] = uint8_t(v >> 8), b[at + 3] = uint8_t(v);
    }
};

uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint32_t Get16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line.substr(0, line.find('#')));
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The statements of a source: the words of each line that has any, with its line number.
struct Statements {
    explicit Statements(const std::string& text) : in(text) {}
    bool Next(std::vector<std::string>* words) {
        for (std::string line; std::getline(in, line);) {
            ++lineNo;
            *words = Words(line);
            if (!words->empty()) return true;
        }
        return false;
    }
    std::istringstream in;
    int lineNo = 0;
};

bool ParseInt(const std::string& s, int64_t* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 0);
    if (*end) return false;
    *out = v;
    return true;
}

bool ParseFloat(const std::string& s, float* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    *out = std::strtof(s.c_str(), &end);
    return !*end;
}

std::vector<std::string> Split(const std::string& s, char c) {
    std::vector<std::string> out;
    std::string cur;
    for (char ch : s) {
        if (ch == c) out.push_back(cur), cur.clear();
        else cur += ch;
    }
    out.push_back(cur);
    return out;
}

std::string Error(int line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

bool WriteToolFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

}  // namespace

// ------------------------------------------------------------------------------------------
// Interface files.

Assembled BuildCsi(const std::string& text) {
    Assembled r;
    struct Item {
        std::string name;
        int16_t crc;
        int32_t value;
    };
    std::vector<Item> items[3];  // functions, classes, globals
    int16_t systemCrc = 0;
    bool haveSystem = false;
    Statements statements(text);
    for (std::vector<std::string> w; statements.Next(&w);) {
        const int lineNo = statements.lineNo;
        int64_t crc = -1, value = 0;
        if (w.size() < 2) return {{}, Error(lineNo, "a name is missing")};
        for (size_t i = 2; i < w.size(); ++i) {
            if (w[i].rfind("value=", 0) == 0) {
                if (!ParseInt(w[i].substr(6), &value)) return {{}, Error(lineNo, "bad value")};
            } else if (!ParseInt(w[i], &crc) || crc < 0 || crc > 32767) {
                return {{}, Error(lineNo, "a checksum is 0 to 32767")};
            }
        }
        const int16_t c = crc >= 0 ? int16_t(crc) : Dulk::Checksum(w[1].c_str());
        if (w[0] == "system") systemCrc = c, haveSystem = true;
        else if (w[0] == "function") items[0].push_back({w[1], c, 0});
        else if (w[0] == "class") items[1].push_back({w[1], c, 0});
        else if (w[0] == "global") items[2].push_back({w[1], c, int32_t(value)});
        else return {{}, Error(lineNo, "unknown line " + w[0])};
    }
    if (!haveSystem) return {{}, "no system line"};
    for (const auto& list : items)
        if (list.size() > 65535) return {{}, "too many items"};
    Buf b;
    b.Bytes("DULK", 4);
    b.U8(1), b.U8(1), b.U8(0), b.U8(0), b.U8(0), b.U8(0);
    b.U16(uint32_t(items[0].size())), b.U16(uint32_t(items[1].size())), b.U16(uint32_t(items[2].size()));
    b.U16(uint16_t(systemCrc)), b.U16(0);
    for (int i = 0; i < 5; ++i) b.U32(0);
    uint32_t names = 40 + 12 * uint32_t(items[0].size() + items[1].size()) + 16 * uint32_t(items[2].size());
    std::vector<uint8_t> tail;
    auto nameAt = [&](const std::string& n) {
        const uint32_t at = names + uint32_t(tail.size());
        tail.insert(tail.end(), n.begin(), n.end());
        tail.push_back(0);
        return at;
    };
    for (int t = 0; t < 2; ++t)
        for (const Item& it : items[t]) b.U32(0), b.U32(nameAt(it.name)), b.U16(uint16_t(it.crc)), b.U16(0);
    for (const Item& it : items[2]) b.U32(0), b.U32(uint32_t(it.value)), b.U32(nameAt(it.name)), b.U16(uint16_t(it.crc)), b.U16(0);
    b.Bytes(tail.data(), tail.size());
    b.Align(4);
    r.image = std::move(b.b);
    return r;
}

std::string DumpCsi(const std::vector<uint8_t>& f) {
    std::ostringstream out;
    if (f.size() < 40) return "truncated header\n";
    const uint32_t nf = Get16(&f[10]), nc = Get16(&f[12]), ng = Get16(&f[14]);
    out << "system crc 0x" << std::hex << Get16(&f[16]) << std::dec << ", " << nf << " functions, " << nc << " classes, " << ng
        << " globals\n";
    const uint64_t need = 40 + 12ull * (nf + nc) + 16ull * ng;
    if (need > f.size()) return out.str() + "tables pass the end of the file\n";
    auto name = [&](uint32_t at) -> std::string {
        if (at >= f.size() || !std::memchr(&f[at], 0, f.size() - at)) return "<name outside the file>";
        return reinterpret_cast<const char*>(&f[at]);
    };
    char line[160];
    for (uint32_t i = 0; i < nf + nc; ++i) {
        const uint8_t* d = &f[40 + 12 * i];
        std::snprintf(line, sizeof(line), "%s %s 0x%04X\n", i < nf ? "function" : "class", name(Get32(d + 4)).c_str(), Get16(d + 8));
        out << line;
    }
    for (uint32_t i = 0; i < ng; ++i) {
        const uint8_t* d = &f[40 + 12 * (nf + nc) + 16 * i];
        std::snprintf(line, sizeof(line), "global %s 0x%04X value=%d\n", name(Get32(d + 8)).c_str(), Get16(d + 12),
                      int32_t(Get32(d + 4)));
        out << line;
    }
    return out.str();
}

// ------------------------------------------------------------------------------------------
// Module banks.

namespace {

enum class FieldType : char { kU8 = 'B', kS8 = 'b', kU16 = 'H', kS16 = 'h', kS32 = 'i', kF32 = 'f' };
struct FieldInfo {
    uint32_t offset;
    FieldType type;
};

// Settings that shape a state: applied first, so the other fields' offsets follow from them.
bool IsShapeField(uint8_t op, const std::string& n) {
    if (n == "count" || n == "clamp") return true;
    if (op == 8) return n == "entry" || n == "range";
    if (op == 27) return n == "updateoutputs" || n == "useroutputs";
    return false;
}

// The field `name` of a state of `op` whose shaping settings are already in `s`.
bool Field(uint8_t op, const uint8_t* s, const std::string& name, FieldInfo* out) {
    auto fixed = [&](std::initializer_list<std::pair<const char*, FieldInfo>> list) {
        for (const auto& [n, info] : list)
            if (name == n) return *out = info, true;
        return false;
    };
    // "name<i>": an indexed field.
    auto indexed = [&](const char* prefix, uint32_t base, uint32_t stride, uint32_t count, FieldType t) {
        const size_t n = std::strlen(prefix);
        if (name.compare(0, n, prefix) != 0 || name.size() == n) return false;
        int64_t i;
        if (!ParseInt(name.substr(n), &i) || i < 0 || uint64_t(i) >= count) return false;
        *out = {base + stride * uint32_t(i), t};
        return true;
    };
    using T = FieldType;
    const uint32_t c0 = s[0];
    switch (op) {
    case 0: return fixed({{"triggered", {16, T::kS32}}});
    case 1: return fixed({{"count", {16, T::kU8}}}) || indexed("out", 20, 4, s[16], T::kS32);
    case 2: return fixed({{"value", {24, T::kS32}}});
    case 3: return fixed({{"triggered", {0, T::kS32}}});
    case 4: return fixed({{"triggered", {12, T::kS32}}});
    case 5: {
        const uint32_t n = s[9], trig = 12 + (s[8] ? 8 * n : 0);
        return fixed({{"clamp", {8, T::kU8}}, {"count", {9, T::kU8}}, {"triggered", {trig, T::kS32}}}) ||
               indexed("min", 12, 8, s[8] ? n : 0, T::kS32) || indexed("max", 16, 8, s[8] ? n : 0, T::kS32) ||
               indexed("param", trig + 4, 4, n, T::kS32);
    }
    case 6:
        return fixed({{"low", {0, T::kS32}}, {"high", {4, T::kS32}}, {"current", {8, T::kS32}}, {"step", {12, T::kS8}},
                      {"advance", {16, T::kS32}}, {"override", {20, T::kS32}}});
    case 7: return fixed({{"min", {0, T::kS32}}, {"range", {4, T::kS32}}, {"out", {8, T::kS32}}, {"triggered", {12, T::kS32}}});
    case 8: {
        const uint32_t entry = s[2], range = Get16(s + 10);
        const uint32_t io = (16 + range * entry + 3) & ~3u;
        return fixed({{"entry", {2, T::kU8}}, {"avoid", {3, T::kS8}}, {"min", {4, T::kS32}}, {"index", {8, T::kU16}},
                      {"range", {10, T::kU16}}, {"out", {12, T::kS32}}, {"trigger", {io, T::kS32}}}) ||
               indexed("set", 16, entry, range, entry == 2 ? T::kU16 : T::kU8);
    }
    case 9: return fixed({{"min", {4, T::kS32}}, {"range", {8, T::kS32}}, {"out", {12, T::kS32}}, {"triggered", {16, T::kS32}}});
    case 10:
        return fixed({{"onlow", {0, T::kS32}}, {"onhigh", {4, T::kS32}}, {"offlow", {8, T::kS32}}, {"offhigh", {12, T::kS32}},
                      {"armed", {16, T::kS8}}, {"fired", {17, T::kU8}}, {"value", {20, T::kS32}}});
    case 11:
        return fixed({{"elapsed", {0, T::kF32}}, {"fired", {4, T::kU8}}, {"start", {8, T::kS32}}, {"delay", {12, T::kS32}}});
    case 12: {
        const uint32_t n = s[2], io = 8 + 4 * n;
        return fixed({{"count", {2, T::kU8}}, {"out", {4, T::kS32}}}) || indexed("value", 8, 4, n, T::kS32) ||
               indexed("trig", io, 4, n, T::kS32);
    }
    case 13: case 19: case 20: case 22:
        return fixed({{"count", {0, T::kU8}}}) || indexed("in", 4, 4, op == 19 || op == 20 ? (c0 ? c0 : 1) : c0, T::kS32);
    case 14: {
        const uint32_t n = s[16], io = 24 + 8 * n;
        return fixed({{"prevcontrol", {2, T::kS8}}, {"segment", {3, T::kU8}}, {"remaining", {4, T::kF32}}, {"delta", {8, T::kF32}},
                      {"out", {12, T::kF32}}, {"count", {16, T::kU8}}, {"release", {18, T::kS16}}, {"initial", {20, T::kF32}},
                      {"control", {io, T::kS32}}}) ||
               indexed("duration", 24, 8, n, T::kF32) || indexed("target", 28, 8, n, T::kF32);
    }
    case 15: return fixed({{"prev", {4, T::kS32}}, {"out", {8, T::kS32}}, {"value", {12, T::kS32}}});
    case 16: {
        const uint32_t m = Get16(s + 2), io = 12 + 4 * m;
        return fixed({{"count", {2, T::kU16}}, {"inslot", {4, T::kU16}}, {"outslot", {6, T::kU16}}, {"prevdelay", {8, T::kS32}},
                      {"value", {io, T::kS32}}, {"delay", {io + 4, T::kS32}}});
    }
    case 17: return fixed({{"count", {0, T::kU8}}, {"select", {4, T::kS32}}}) || indexed("in", 8, 4, c0, T::kS32);
    case 18:
        return fixed({{"count", {0, T::kU8}}, {"prev", {2, T::kS16}}, {"select", {4, T::kS32}}, {"value", {8, T::kS32}}}) ||
               indexed("out", 12, 4, c0, T::kS32);
    case 21: return fixed({{"count", {0, T::kU8}}, {"factor", {4, T::kF32}}}) || indexed("in", 8, 4, c0, T::kS32);
    case 30: return fixed({{"count", {0, T::kU8}}, {"max", {4, T::kS32}}}) || indexed("in", 8, 4, c0, T::kS32);
    case 23: case 24: case 25: case 26: case 33: case 34: case 36: return fixed({{"a", {0, T::kS32}}, {"b", {4, T::kS32}}});
    case 31: return fixed({{"min", {0, T::kS32}}, {"a", {4, T::kS32}}, {"b", {8, T::kS32}}});
    case 32: return fixed({{"max", {0, T::kS32}}, {"a", {4, T::kS32}}, {"b", {8, T::kS32}}});
    case 35: return fixed({{"factor", {0, T::kF32}}, {"a", {4, T::kS32}}, {"b", {8, T::kS32}}});
    case 27: {
        const uint32_t n = s[14], after = 28 + 12 * n;
        const uint32_t user = after + (s[15] ? 8 : 0);
        return fixed({{"count", {14, T::kU8}}, {"updateoutputs", {15, T::kU8}}, {"sampletype", {16, T::kU8}},
                      {"useroutputs", {17, T::kU8}}, {"sampleselect", {20, T::kS32}}, {"playcontrol", {24, T::kS32}}}) ||
               indexed("type", 28, 12, n, T::kU8) || indexed("prev", 32, 12, n, T::kS32) || indexed("in", 36, 12, n, T::kS32) ||
               (s[15] && fixed({{"timeleft", {after, T::kS32}}, {"timecurr", {after + 4, T::kS32}}})) ||
               (s[17] && indexed("user", user, 4, 8, T::kS32));
    }
    case 28:
        return fixed({{"waveform", {0, T::kU8}}, {"phase", {4, T::kF32}}, {"period", {8, T::kS32}}, {"amplitude", {12, T::kS32}}});
    case 29:
        return fixed({{"current", {0, T::kF32}}, {"step", {4, T::kF32}}, {"prevtarget", {8, T::kS32}}, {"prevtime", {12, T::kS32}},
                      {"time", {16, T::kS32}}, {"rate", {20, T::kS32}}, {"target", {24, T::kS32}}});
    case 37: return fixed({{"count", {24, T::kU8}}}) || indexed("out", 28, 4, s[24], T::kS32);
    case 38: {
        const uint32_t n = s[13], ctor = 16 + (s[12] ? 8 * n : 0);
        return fixed({{"clamp", {12, T::kU8}}, {"count", {13, T::kU8}}, {"create", {ctor, T::kS32}}, {"release", {ctor + 4, T::kS32}}}) ||
               indexed("min", 16, 8, s[12] ? n : 0, T::kS32) || indexed("max", 20, 8, s[12] ? n : 0, T::kS32) ||
               indexed("param", ctor + 8, 4, n, T::kS32);
    }
    case 39: return fixed({{"min", {8, T::kS32}}, {"max", {12, T::kS32}}, {"prev", {16, T::kS32}}, {"value", {20, T::kS32}}});
    default: return false;
    }
}

bool SetField(uint8_t* s, const FieldInfo& f, const std::string& text) {
    if (f.type == FieldType::kF32) {
        float v;
        if (!ParseFloat(text, &v)) return false;
        uint32_t u;
        std::memcpy(&u, &v, 4);
        s[f.offset] = uint8_t(u >> 24), s[f.offset + 1] = uint8_t(u >> 16), s[f.offset + 2] = uint8_t(u >> 8), s[f.offset + 3] = uint8_t(u);
        return true;
    }
    int64_t v;
    if (!ParseInt(text, &v)) return false;
    switch (f.type) {
    case FieldType::kU8: case FieldType::kS8: s[f.offset] = uint8_t(v); break;
    case FieldType::kU16: case FieldType::kS16: s[f.offset] = uint8_t(v >> 8), s[f.offset + 1] = uint8_t(v); break;
    default:
        s[f.offset] = uint8_t(v >> 24), s[f.offset + 1] = uint8_t(v >> 16), s[f.offset + 2] = uint8_t(v >> 8), s[f.offset + 3] = uint8_t(v);
        break;
    }
    return true;
}

// The input offsets that some states keep in their first bytes, from their shaping settings.
void SetDerivedOffsets(uint8_t op, uint8_t* s) {
    uint32_t io = 0;
    switch (op) {
    case 8: io = (16 + Get16(s + 10) * uint32_t(s[2]) + 3) & ~3u; break;
    case 12: io = 8 + 4 * uint32_t(s[2]); break;
    case 14: io = 24 + 8 * uint32_t(s[16]); break;
    case 16: io = 12 + 4 * Get16(s + 2); break;
    default: return;
    }
    s[0] = uint8_t(io >> 8), s[1] = uint8_t(io);
}

struct Iface {
    std::string name;
    uint8_t type;  // 0 global, 1 class, 2 function
    int16_t systemCrc, crc;
};
struct Component {
    std::string label;
    uint8_t op;
    std::vector<uint8_t> state;
    int32_t iface = -1;      // handle at offset 0
    std::string pointerTo;   // table or group name
    uint32_t pointerOffset = 0;
    uint32_t pos = 0;        // offset in the instance block, once laid out
    size_t written = 0;      // index in the order written
};
struct Route {
    size_t from;  // component index in written order
    int32_t fromField;  // -1: the result
    size_t to;
    uint32_t toField;
    int line;
};
struct ModuleText {
    std::string name;
    int32_t classIface = -1;
    int32_t maxInstances = 1;
    uint32_t id = 0;
    std::vector<Component> components;
    std::vector<Route> routes;
};
struct GroupEntry {
    int32_t sample;
    uint8_t priority;
    uint8_t azimuth[5];
    uint32_t stream;
};

int Rank(uint8_t op) {
    switch (op) {
    case 0: return 0;
    case 2: return 1;
    case 1: return 2;
    case 37: return 3;
    case 4: return 5;
    default: return 4;
    }
}

}  // namespace

Assembled BuildMivoBank(const std::string& text, const SampleLoader& loadSample) {
    std::vector<std::vector<uint8_t>> samples;
    std::map<std::string, int32_t> sampleIndex;
    std::vector<Iface> ifaces;
    std::map<std::string, std::vector<uint8_t>> tables;
    std::map<std::string, std::vector<GroupEntry>> groups;
    std::vector<ModuleText> modules;
    std::string currentGroup;
    ModuleText* module = nullptr;
    auto findIface = [&](const std::string& n, uint8_t type) -> int32_t {
        for (size_t i = 0; i < ifaces.size(); ++i)
            if (ifaces[i].name == n && ifaces[i].type == type) return int32_t(i);
        return -1;
    };
    Statements statements(text);
    for (std::vector<std::string> w; statements.Next(&w);) {
        const int lineNo = statements.lineNo;
        auto fail = [&](const std::string& what) { return Assembled{{}, Error(lineNo, what)}; };
        if (module) {
            if (w[0] == "end") {
                module = nullptr;
                continue;
            }
            if (w[0] == "route") {
                if (w.size() != 4 || w[2] != "->") return fail("route SRC[.FIELD] -> DST.FIELD");
                auto parts = [&](const std::string& ref, size_t* comp, std::string* field) {
                    const size_t dot = ref.find('.');
                    const std::string label = ref.substr(0, dot);
                    *field = dot == std::string::npos ? "" : ref.substr(dot + 1);
                    for (size_t i = 0; i < module->components.size(); ++i)
                        if (module->components[i].label == label) return *comp = i, true;
                    return false;
                };
                Route r{};
                r.line = lineNo;
                std::string fromField, toField;
                if (!parts(w[1], &r.from, &fromField) || !parts(w[3], &r.to, &toField)) return fail("unknown component in route");
                FieldInfo info;
                const Component& src = module->components[r.from];
                const Component& dst = module->components[r.to];
                if (fromField.empty()) r.fromField = -1;
                else if (Field(src.op, src.state.data(), fromField, &info)) r.fromField = int32_t(info.offset);
                else return fail("unknown field " + fromField);
                if (!Field(dst.op, dst.state.data(), toField, &info) ||
                    (info.type != FieldType::kS32 && info.type != FieldType::kF32))
                    return fail("routes write word fields; not " + toField);
                r.toField = info.offset;
                module->routes.push_back(r);
                continue;
            }
            if (w.size() < 2) return fail("LABEL OPERATION [key=value ...]");
            const int32_t op = Rod9::OperationByName(w[1].c_str());
            if (op < 0) return fail("unknown operation " + w[1]);
            Component c;
            c.label = w[0];
            c.op = uint8_t(op);
            std::vector<uint8_t> s(1 << 18, 0);
            Rod9::StateLayout layout;
            // Handles start unbound.
            Rod9::GetStateLayout(c.op, s.data(), s.size(), &layout);
            if (layout.handleKind != Rod9::HandleKind::kNone) s[4] = s[5] = s[6] = 0xFF, s[7] = 0xFD;
            std::vector<std::pair<std::string, std::string>> keys;
            for (size_t i = 2; i < w.size(); ++i) {
                const size_t eq = w[i].find('=');
                if (eq == std::string::npos) return fail("key=value expected: " + w[i]);
                keys.emplace_back(w[i].substr(0, eq), w[i].substr(eq + 1));
            }
            for (int round = 0; round < 2; ++round) {
                for (const auto& [k, v] : keys) {
                    if (IsShapeField(c.op, k) != (round == 0)) continue;
                    if (k == "handle") {
                        const uint8_t type = layout.handleKind == Rod9::HandleKind::kGlobal  ? 0
                                             : layout.handleKind == Rod9::HandleKind::kClass ? 1
                                                                                             : 2;
                        if (layout.handleKind == Rod9::HandleKind::kNone || (c.iface = findIface(v, type)) < 0)
                            return fail("no interface of that kind: " + v);
                        continue;
                    }
                    if (k == "table" || k == "group") {
                        c.pointerTo = v;
                        continue;
                    }
                    FieldInfo info;
                    if (!Field(c.op, s.data(), k, &info) || !SetField(s.data(), info, v)) return fail("bad field " + k + "=" + v);
                }
                if (round == 0) SetDerivedOffsets(c.op, s.data());
            }
            if (!Rod9::GetStateLayout(c.op, s.data(), s.size(), &layout)) return fail("settings that do not make a state");
            if (layout.pointerKind != Rod9::SlotKind::kNone) {
                if (c.pointerTo.empty()) return fail(std::string(Rod9::OperationName(c.op)) + " needs its table or group");
                c.pointerOffset = layout.pointerOffset;
            }
            s.resize((layout.size + 3) & ~3u);
            c.state = std::move(s);
            c.written = module->components.size();
            module->components.push_back(std::move(c));
            continue;
        }
        if (w[0] == "sample") {
            if (w.size() != 3) return fail("sample NAME FILE");
            std::vector<uint8_t> bytes;
            if (!loadSample(w[2], &bytes)) return fail("cannot read sample " + w[2]);
            sampleIndex[w[1]] = int32_t(samples.size());
            samples.push_back(std::move(bytes));
        } else if (w[0] == "interface") {
            if (w.size() < 4) return fail("interface class|global|function NAME SYSTEMCRC [CRC]");
            int64_t sys, crc = -1;
            const uint8_t type = w[1] == "global" ? 0 : w[1] == "class" ? 1 : w[1] == "function" ? 2 : 3;
            if (type == 3 || !ParseInt(w[3], &sys) || (w.size() > 4 && !ParseInt(w[4], &crc))) return fail("bad interface line");
            ifaces.push_back({w[2], type, int16_t(sys), crc >= 0 ? int16_t(crc) : Dulk::Checksum(w[2].c_str())});
        } else if (w[0] == "table") {
            if (w.size() < 2) return fail("table NAME entry=N min=N max=N resolution=F values=...");
            int64_t entry = 1, lo = 0, hi = 0;
            float res = 1.0f;
            std::vector<int64_t> values;
            for (size_t i = 2; i < w.size(); ++i) {
                const size_t eq = w[i].find('=');
                const std::string k = w[i].substr(0, eq), v = eq == std::string::npos ? "" : w[i].substr(eq + 1);
                bool ok = true;
                if (k == "entry") ok = ParseInt(v, &entry);
                else if (k == "min") ok = ParseInt(v, &lo);
                else if (k == "max") ok = ParseInt(v, &hi);
                else if (k == "resolution") ok = ParseFloat(v, &res);
                else if (k == "values")
                    for (const std::string& x : Split(v, ',')) {
                        int64_t n;
                        ok = ok && ParseInt(x, &n);
                        values.push_back(n);
                    }
                else ok = false;
                if (!ok) return fail("bad table setting " + w[i]);
            }
            if ((entry != 1 && entry != 2 && entry != 4) || values.empty() || values.size() > 65535) return fail("bad table");
            // Entries are signed: a value its entry cannot hold would be read back as another.
            const int64_t top = (int64_t(1) << (8 * entry - 1)) - 1;
            for (int64_t v : values)
                if (v > top || v < -top - 1)
                    return fail("table value " + std::to_string(v) + " does not fit a " + std::to_string(entry) + "-byte entry");
            Buf t;
            t.U8(uint8_t(entry)), t.U8(0), t.U16(uint32_t(values.size())), t.U32(uint32_t(lo)), t.U32(uint32_t(hi));
            uint32_t u;
            std::memcpy(&u, &res, 4);
            t.U32(u);
            for (int64_t v : values) entry == 1 ? t.U8(uint8_t(v)) : entry == 2 ? t.U16(uint32_t(v)) : t.U32(uint32_t(v));
            t.Align(4);
            tables[w[1]] = t.b;
        } else if (w[0] == "group") {
            if (w.size() != 2) return fail("group NAME, then entry lines");
            currentGroup = w[1];
            groups[currentGroup];
        } else if (w[0] == "entry") {
            if (currentGroup.empty()) return fail("entry outside a group");
            GroupEntry e{-1, 0, {}, 0};
            for (size_t i = 1; i < w.size(); ++i) {
                const size_t eq = w[i].find('=');
                const std::string k = w[i].substr(0, eq), v = eq == std::string::npos ? "" : w[i].substr(eq + 1);
                int64_t n = 0;
                if (k == "sample") {
                    if (v == "none") e.sample = -1;
                    else if (sampleIndex.count(v)) e.sample = sampleIndex[v];
                    else return fail("unknown sample " + v);
                } else if (k == "priority" && ParseInt(v, &n)) {
                    e.priority = uint8_t(n);
                } else if (k == "stream" && ParseInt(v, &n)) {
                    e.stream = uint32_t(n);
                } else if (k == "azimuth") {
                    const std::vector<std::string> a = Split(v, ',');
                    if (a.size() > 5) return fail("five azimuth bytes at most");
                    for (size_t j = 0; j < a.size(); ++j) {
                        if (!ParseInt(a[j], &n)) return fail("bad azimuth");
                        e.azimuth[j] = uint8_t(n);
                    }
                } else {
                    return fail("bad entry setting " + w[i]);
                }
            }
            groups[currentGroup].push_back(e);
        } else if (w[0] == "module") {
            if (w.size() < 2) return fail("module NAME class=INTERFACE [max=N] [id=N]");
            modules.push_back({});
            module = &modules.back();
            module->name = w[1];
            for (size_t i = 2; i < w.size(); ++i) {
                const size_t eq = w[i].find('=');
                const std::string k = w[i].substr(0, eq), v = eq == std::string::npos ? "" : w[i].substr(eq + 1);
                int64_t n;
                if (k == "class") {
                    if ((module->classIface = findIface(v, 1)) < 0) return fail("no class interface " + v);
                } else if (k == "max" && ParseInt(v, &n)) {
                    module->maxInstances = int32_t(n);
                } else if (k == "id" && ParseInt(v, &n)) {
                    module->id = uint32_t(n);
                } else {
                    return fail("bad module setting " + w[i]);
                }
            }
        } else {
            return fail("unknown line " + w[0]);
        }
    }
    if (module) return {{}, "module " + module->name + " has no end"};

    // Layout. Header, module records, then each module's code and template.
    Buf b;
    b.b.resize(92, 0);
    std::vector<uint32_t> recordAt;
    for (ModuleText& m : modules) {
        // Broker-facing components first, in their fixed order, the destroy component last.
        std::stable_sort(m.components.begin(), m.components.end(),
                         [](const Component& a, const Component& c) { return Rank(a.op) < Rank(c.op); });
        std::vector<size_t> now(m.components.size());
        for (size_t i = 0; i < m.components.size(); ++i) now[m.components[i].written] = i;
        for (Route& r : m.routes) r.from = now[r.from], r.to = now[r.to];
        recordAt.push_back(b.size());
        uint32_t players = 0, controllers = 0;
        for (const Component& c : m.components) players += c.op == 27, controllers += c.op == 38;
        b.b.resize(b.size() + 60 + 4 * (players + controllers), 0);
    }
    struct Patch {
        uint32_t at;
        std::string target;  // table or group
    };
    std::vector<Patch> pointerPatches;
    struct HandleSlot {
        uint32_t at;
        int32_t iface;
    };
    std::vector<HandleSlot> handleSlots;
    for (size_t mi = 0; mi < modules.size(); ++mi) {
        ModuleText& m = modules[mi];
        uint32_t pos = 24;
        for (Component& c : m.components) c.pos = pos, pos += uint32_t(c.state.size());
        const uint32_t dataSize = (pos + 15) & ~15u;
        b.Align(4);
        const uint32_t code = b.size();
        for (size_t ci = 0; ci < m.components.size(); ++ci) {
            const Component& c = m.components[ci];
            std::vector<Route> mine;
            for (const Route& r : m.routes)
                if (r.from == ci) mine.push_back(r);
            b.U8(c.op), b.U8(uint8_t(mine.size())), b.U16(0);
            for (const Route& r : mine) {
                const Component& to = m.components[r.to];
                b.U32(r.fromField < 0 ? uint32_t(-1) : uint32_t(r.fromField));
                b.U32(uint32_t(int32_t(to.pos + r.toField) - int32_t(c.pos)));
            }
            b.U32(uint32_t(c.state.size()));
        }
        b.U8(0xFF);
        b.Align(16);
        const uint32_t data = b.size();
        b.b.resize(data + dataSize, 0);
        uint32_t destroyAt = 0, players = 0, controllers = 0;
        std::vector<uint32_t> playerPos, controllerPos;
        for (const Component& c : m.components) {
            std::memcpy(&b.b[data + c.pos], c.state.data(), c.state.size());
            if (c.op == 4) destroyAt = c.pos;
            if (c.op == 27) playerPos.push_back(c.pos), ++players;
            if (c.op == 38) controllerPos.push_back(c.pos), ++controllers;
            if (!c.pointerTo.empty()) pointerPatches.push_back({data + c.pos + c.pointerOffset, c.pointerTo});
            if (c.iface >= 0) handleSlots.push_back({data + c.pos, c.iface});
        }
        const uint32_t rec = recordAt[mi];
        b.Put32(rec, m.id);
        b.Put32(rec + 4, 0), b.Put32(rec + 8, 0xFFFFFFFD);
        if (m.classIface >= 0) handleSlots.push_back({rec + 4, m.classIface});
        uint32_t globals = 0, functions = 0;
        bool dtor = false, classData = false;
        for (const Component& c : m.components) globals += c.op == 2, functions += c.op == 37, dtor |= c.op == 0, classData |= c.op == 1;
        b.b[rec + 30] = uint8_t(m.maxInstances >> 8), b.b[rec + 31] = uint8_t(m.maxInstances);
        b.b[rec + 32] = uint8_t(globals >> 8), b.b[rec + 33] = uint8_t(globals);
        b.b[rec + 34] = uint8_t(functions >> 8), b.b[rec + 35] = uint8_t(functions);
        b.b[rec + 36] = uint8_t(players), b.b[rec + 37] = dtor, b.b[rec + 38] = classData, b.b[rec + 39] = uint8_t(controllers);
        b.Put32(rec + 40, code), b.Put32(rec + 44, data), b.Put32(rec + 48, dataSize), b.Put32(rec + 52, destroyAt);
        for (uint32_t i = 0; i < players; ++i) b.Put32(rec + 60 + 4 * i, playerPos[i]);
        for (uint32_t i = 0; i < controllers; ++i) b.Put32(rec + 60 + 4 * (players + i), controllerPos[i]);
    }
    std::map<std::string, uint32_t> placed;
    for (const auto& [name, t] : tables) {
        b.Align(4);
        placed[name] = b.size();
        b.Bytes(t.data(), t.size());
    }
    for (const auto& [name, g] : groups) {
        b.Align(4);
        placed[name] = b.size();
        b.U32(uint32_t(g.size()));
        for (const GroupEntry& e : g) {
            b.U16(uint16_t(int16_t(e.sample))), b.U8(e.priority);
            for (uint8_t a : e.azimuth) b.U8(a);
            b.U32(e.stream);
        }
    }
    b.Align(32);
    const uint32_t resident = b.size();
    uint32_t sfxSize = 0;
    if (!samples.empty()) {
        Buf s;
        s.Bytes("SB10", 4), s.U8(1), s.U8(0), s.U16(0), s.U32(uint32_t(samples.size()));
        s.b.resize(12 + 4 * samples.size(), 0);
        for (size_t i = 0; i < samples.size(); ++i) {
            s.Align(32);
            s.Put32(uint32_t(12 + 4 * i), s.size());
            s.Bytes(samples[i].data(), samples[i].size());
        }
        s.Align(32);
        sfxSize = s.size();
        b.Bytes(s.b.data(), s.b.size());
    }
    // Load-time tables: function fix-ups (none: the interpreter runs no native code), data
    // fix-ups, interface references, then the ids they name.
    const uint32_t funcFixups = b.size();
    b.U32(0);
    const uint32_t dataFixups = b.size();
    b.U32(uint32_t(pointerPatches.size()));
    for (const Patch& p : pointerPatches) {
        if (!placed.count(p.target)) return {{}, "no table or group " + p.target};
        b.Put32(p.at, placed[p.target]);
        b.U32(p.at);
    }
    const uint32_t ifaceFixups = b.size();
    b.U32(uint32_t(handleSlots.size()));
    const uint32_t refs = b.size();
    b.b.resize(refs + 12 * handleSlots.size(), 0);
    for (size_t i = 0; i < handleSlots.size(); ++i) {
        const Iface& f = ifaces[size_t(handleSlots[i].iface)];
        b.Align(4);
        const uint32_t id = b.size();
        b.U16(uint16_t(f.systemCrc)), b.U16(uint16_t(f.crc));
        b.Bytes(f.name.c_str(), f.name.size() + 1);
        const uint32_t r = refs + 12 * uint32_t(i);
        b.Put32(r, handleSlots[i].at), b.Put32(r + 4, id);
        b.b[r + 8] = f.type == 0 ? 0 : f.type == 1 ? 1 : 2;
    }
    b.Align(4);
    const uint32_t total = b.size();
    std::memcpy(&b.b[0], "MIVO", 4);
    b.b[4] = 1;
    b.b[10] = uint8_t(modules.size() >> 8), b.b[11] = uint8_t(modules.size());
    b.Put32(20, total), b.Put32(24, resident), b.Put32(28, 92);
    b.Put32(32, samples.empty() ? 0 : resident), b.Put32(36, sfxSize);
    b.Put32(48, funcFixups), b.Put32(52, dataFixups), b.Put32(56, ifaceFixups);
    Assembled r;
    r.image = std::move(b.b);
    const Rod9::MivoCheck check = Rod9::CheckModuleBank(r.image.data(), uint32_t(r.image.size()));
    if (check != Rod9::MivoCheck::kOk) return {{}, std::string("the bank does not pass the runtime's check: ") + Rod9::MivoCheckName(check)};
    return r;
}

std::string DumpMivoBank(const std::vector<uint8_t>& img) {
    std::ostringstream out;
    const Rod9::MivoCheck check = Rod9::CheckModuleBank(img.data(), uint32_t(img.size()));
    out << "check: " << Rod9::MivoCheckName(check) << "\n";
    if (check != Rod9::MivoCheck::kOk) return out.str();
    const uint8_t* p = img.data();
    out << "total " << Get32(p + 20) << ", resident " << Get32(p + 24) << ", samples "
        << (Get32(p + 32) ? int32_t(Get32(p + Get32(p + 32) + 8)) : 0) << ", modules " << Get16(p + 10) << "\n";
    uint32_t rec = Get32(p + 28);
    char line[200];
    for (uint32_t m = 0; m < Get16(p + 10); ++m) {
        const uint32_t code = Get32(p + rec + 40);
        std::snprintf(line, sizeof(line), "module %u: max %d, block %u bytes, %u players, %u class controllers\n", Get32(p + rec),
                      int16_t(Get16(p + rec + 30)), Get32(p + rec + 48), p[rec + 36], p[rec + 39]);
        out << line;
        uint32_t pos = code, state = 24;
        while (p[pos] != 0xFF) {
            const uint32_t n = p[pos + 1];
            std::snprintf(line, sizeof(line), "  @%-4u %-16s", state, Rod9::OperationName(p[pos]));
            out << line;
            for (uint32_t r = 0; r < n; ++r) {
                const int32_t from = int32_t(Get32(p + pos + 4 + 8 * r)), to = int32_t(Get32(p + pos + 8 + 8 * r));
                if (from == -1) std::snprintf(line, sizeof(line), " result->@%d", int32_t(state) + to);
                else std::snprintf(line, sizeof(line), " @%d->@%d", int32_t(state) + from, int32_t(state) + to);
                out << line;
            }
            out << "\n";
            state += Get32(p + pos + 4 + 8 * n);
            pos += 8 + 8 * n;
        }
        rec += 60 + 4 * (uint32_t(p[rec + 36]) + p[rec + 39]);
    }
    const uint32_t refs = Get32(p + 56);
    for (uint32_t i = 0; refs && i < Get32(p + refs); ++i) {
        const uint32_t r = refs + 4 + 12 * i, id = Get32(p + r + 4);
        std::snprintf(line, sizeof(line), "interface %s %s 0x%04X 0x%04X at %u\n", p[r + 8] == 0 ? "global" : p[r + 8] == 1 ? "class" : "function",
                      reinterpret_cast<const char*>(p + id + 4), Get16(p + id), Get16(p + id + 2), Get32(p + r));
        out << line;
    }
    return out.str();
}

namespace {

constexpr uint32_t kBankSampleRate = 32000;

// A loop of whole periods, so its end runs into its start without a step: the length is rounded
// to the nearest whole number of periods (at least one), and the tone tuned by the fraction of a
// sample that rounding the length to whole samples leaves. Either change is reported.
SampleSource LoopedSine(double hz, double seconds, double amplitude, const std::string& name, std::string* note) {
    const double wanted = seconds * hz;
    const double periods = std::max(1.0, std::round(wanted));
    const uint32_t n = std::max<uint32_t>(1, uint32_t(std::lround(periods * kBankSampleRate / hz)));
    const double tuned = periods * kBankSampleRate / n;
    if (std::fabs(periods - wanted) > 1e-6 * wanted || std::fabs(tuned - hz) > 1e-9 * hz) {
        char line[256];
        std::snprintf(line, sizeof line, "%s: the loop holds %.0f whole period(s): %u samples (%.6f s) at %.4f Hz\n", name.c_str(), periods,
                      n, double(n) / kBankSampleRate, tuned);
        if (note) *note += line;
        else std::fputs(line, stderr);
    }
    SampleSource s;
    s.sampleRate = kBankSampleRate;
    s.interleaved.resize(n);
    for (uint32_t k = 0; k < n; ++k)
        s.interleaved[k] = float(amplitude * std::sin(2.0 * std::numbers::pi * periods * double(k) / double(n)));
    return s;
}

// A one-shot sine that fades in over `attackMs` and out over `releaseMs` (raised-cosine ramps), so
// neither end steps.
SampleSource ShapedSine(double hz, double seconds, double amplitude, double attackMs, double releaseMs) {
    SampleSource s;
    s.sampleRate = kBankSampleRate;
    const uint32_t n = uint32_t(seconds * kBankSampleRate);
    const double a = attackMs * kBankSampleRate / 1000.0, r = releaseMs * kBankSampleRate / 1000.0;
    s.interleaved.resize(n);
    for (uint32_t k = 0; k < n; ++k) {
        const double fromEnd = double(n - 1 - k);
        double g = 1.0;
        if (double(k) < a) g = 0.5 - 0.5 * std::cos(std::numbers::pi * double(k) / a);
        if (fromEnd < r) g = std::min(g, 0.5 - 0.5 * std::cos(std::numbers::pi * fromEnd / r));
        s.interleaved[k] = float(amplitude * g * std::sin(2.0 * std::numbers::pi * hz * double(k) / kBankSampleRate));
    }
    return s;
}

// A body's impact: a low tone that starts at `fromHz` and sinks to `toHz` along its length. It
// rises over its first 4 ms, holds for the first 40% of its length and falls along a raised cosine
// to nothing at its end, so neither end steps. Nearly all of its energy stays between the two
// frequencies, where a band of noise of the same peak spreads a good part of its own outside them
// and carries less in all (noise peaks at three or more times its RMS, a tone at 1.41).
SampleSource ImpactTone(double fromHz, double toHz, double seconds, double amplitude) {
    SampleSource s;
    s.sampleRate = kBankSampleRate;
    const uint32_t n = uint32_t(seconds * kBankSampleRate);
    const double attack = 0.004 * kBankSampleRate, hold = 0.4;
    s.interleaved.resize(n);
    double phase = 0.0;
    for (uint32_t k = 0; k < n; ++k) {
        const double t = n > 1 ? double(k) / double(n - 1) : 1.0;
        double g = t <= hold ? 1.0 : 0.5 + 0.5 * std::cos(std::numbers::pi * (t - hold) / (1.0 - hold));
        if (double(k) < attack) g *= 0.5 - 0.5 * std::cos(std::numbers::pi * double(k) / attack);
        s.interleaved[k] = float(amplitude * g * std::sin(phase));
        phase += 2.0 * std::numbers::pi * (fromHz + (toHz - fromHz) * t) / kBankSampleRate;
    }
    return s;
}

}  // namespace

bool LoadBankSample(const std::string& folder, const std::string& name, std::vector<uint8_t>* out, std::string* note) {
    if (name.rfind("synth:band:", 0) == 0) {
        // synth:band:LOW:HIGH:SECONDS:AMPLITUDE[:loop]: noise between two frequencies.
        const std::vector<std::string> p = Split(name.substr(11), ':');
        float low = 0, high = 0, seconds = 0, amplitude = 0;
        if ((p.size() != 4 && !(p.size() == 5 && p[4] == "loop")) || !ParseFloat(p[0], &low) || !ParseFloat(p[1], &high) ||
            !ParseFloat(p[2], &seconds) || !ParseFloat(p[3], &amplitude) || low <= 0 || high <= low || seconds <= 0 ||
            seconds > 60 || amplitude < 0 || amplitude > 1)
            return false;
        const double centre = (double(low) + double(high)) / 2.0;
        *out = WriteBankSample(SweptNoise(centre, centre, seconds, amplitude, 32000, 7, double(high) - double(low)), p.size() == 5);
        return true;
    }
    if (name.rfind("synth:thud:", 0) == 0) {
        // synth:thud:FROM_HZ:TO_HZ:SECONDS:AMPLITUDE: a one-shot impact tone sinking from one
        // frequency to the other.
        const std::vector<std::string> p = Split(name.substr(11), ':');
        float from = 0, to = 0, seconds = 0, amplitude = 0;
        if (p.size() != 4 || !ParseFloat(p[0], &from) || !ParseFloat(p[1], &to) || !ParseFloat(p[2], &seconds) ||
            !ParseFloat(p[3], &amplitude) || !(from > 0 && from < 16000) || !(to > 0 && to < 16000) || !(seconds > 0 && seconds <= 60) ||
            !(amplitude >= 0 && amplitude <= 1))
            return false;
        *out = WriteBankSample(ImpactTone(from, to, seconds, amplitude), false);
        return true;
    }
    if (name.rfind("synth:sine:", 0) == 0) {
        // synth:sine:HZ:SECONDS:AMPLITUDE[:loop | :ATTACK_MS:RELEASE_MS]
        const std::vector<std::string> p = Split(name.substr(11), ':');
        float hz = 0, seconds = 0, amplitude = 0, attack = 0, release = 0;
        const bool loop = p.size() == 4 && p[3] == "loop", shaped = p.size() == 5;
        if ((p.size() != 3 && !loop && !shaped) || !ParseFloat(p[0], &hz) || !ParseFloat(p[1], &seconds) ||
            !ParseFloat(p[2], &amplitude) || hz <= 0 || hz >= 16000 || seconds <= 0 || seconds > 60 || amplitude < 0 || amplitude > 1)
            return false;
        if (shaped && (!ParseFloat(p[3], &attack) || !ParseFloat(p[4], &release) || attack < 0 || release < 0 ||
                       attack + release > 1000.0f * seconds))
            return false;
        *out = WriteBankSample(loop ? LoopedSine(hz, seconds, amplitude, name, note) : ShapedSine(hz, seconds, amplitude, attack, release),
                               loop);
        return true;
    }
    if (name.rfind("synth:", 0) == 0) {
        const std::vector<std::string> p = Split(name.substr(6), ':');
        const char kind = p[0] == "noise" ? 'n' : p[0] == "click" ? 'c' : 0;
        float seconds = 0, amplitude = 0;
        if (!kind || p.size() != 3 || !ParseFloat(p[1], &seconds) || !ParseFloat(p[2], &amplitude) || seconds <= 0 || seconds > 60 ||
            amplitude < 0 || amplitude > 1)
            return false;
        *out = SynthSample(kind, 0, seconds, amplitude);
        return true;
    }
    return ReadHostFile(name.empty() || name[0] == '/' || folder.empty() ? name : folder + "/" + name, *out);
}

namespace {

int Usage(const char* usage) {
    std::fputs(usage, stderr);
    return 2;
}

}  // namespace

namespace {

}  // namespace

// `corvalo-tool NAME build IN.txt OUT | NAME dump FILE`: `build` assembles the text read from IN
// (with IN's folder), `dump` prints the file.
int RunBuildDump(const char* name, const char* usage, int argc, const char* const* argv,
                 const std::function<Assembled(const std::string& text, const std::string& folder)>& build,
                 const std::function<std::string(const std::vector<uint8_t>&)>& dump) {
    if (argc < 3) return Usage(usage);
    const std::string verb = argv[1];
    std::vector<uint8_t> bytes;
    if ((verb == "build" && argc == 4) || (verb == "dump" && argc == 3)) {
        if (!ReadHostFile(argv[2], bytes)) return std::fprintf(stderr, "%s: cannot read %s\n", name, argv[2]), 1;
    } else {
        return Usage(usage);
    }
    if (verb == "dump") {
        std::fputs(dump(bytes).c_str(), stdout);
        return 0;
    }
    const std::string in = argv[2];
    const std::string folder = in.find('/') == std::string::npos ? "" : in.substr(0, in.rfind('/'));
    const Assembled a = build(std::string(bytes.begin(), bytes.end()), folder);
    if (!a.error.empty()) return std::fprintf(stderr, "%s: %s: %s\n", name, argv[2], a.error.c_str()), 1;
    if (!WriteToolFile(argv[3], a.image)) return std::fprintf(stderr, "%s: cannot write %s\n", name, argv[3]), 1;
    return 0;
}

int RunCsi(int argc, const char* const* argv) {
    return RunBuildDump("csi", "usage: corvalo-tool csi build IN.txt OUT.csi | csi dump FILE.csi\n", argc, argv,
                        [](const std::string& text, const std::string&) { return BuildCsi(text); }, &DumpCsi);
}

int RunMivo(int argc, const char* const* argv) {
    // Sample files are named relative to the text's folder.
    return RunBuildDump("mivo", "usage: corvalo-tool mivo build IN.txt OUT.abk | mivo dump FILE.abk\n", argc, argv,
                        [](const std::string& text, const std::string& folder) {
                            return BuildMivoBank(text, [&](const std::string& path, std::vector<uint8_t>* out) {
                                return LoadBankSample(folder, path, out);
                            });
                        },
                        &DumpMivoBank);
}

}  // namespace corvalo::tools::audio
