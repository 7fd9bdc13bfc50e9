#include "tools/audio/PtcWriter.h"

#include <bit>
#include <cstring>
#include <sstream>

namespace corvalo::tools::audio {

namespace {

constexpr uint32_t kNameSize = 32;
constexpr uint8_t kTypeSizes[5] = {4, 8, 4, 32, 4};

struct Param {
    std::string name;
    uint8_t type = 0;
    std::string value;
    uint32_t offset = 0;
    int line = 0;
};

struct MapEntry {
    std::string name;
    uint8_t type = 0, plugIn = 0, attribute = 0;
};

struct PlugIn {
    uint32_t guid = 0;
    uint8_t channels = 255;
    std::string channelParameter;
    std::vector<MapEntry> constructors;
};

struct Voice {
    std::string name;
    uint8_t stage = 0, priority = 0;
    std::string priorityParameter;
    std::vector<PlugIn> plugIns;
    std::vector<std::pair<uint8_t, std::string>> sends;
    std::vector<MapEntry> inputs, outputs;
};

struct SnapshotMap {
    uint8_t type = 0, fadeIn = 0;
    std::string input, output;
};

struct Snapshot {
    std::string name, fadeTime;
    std::vector<SnapshotMap> map;
};

struct Snapshots {
    std::string selector;
    int max = -1;  // -1: the largest snapshot's count
    std::vector<Snapshot> list;
};

struct Controller {
    bool voice = true;
    Voice v;
    Snapshots s;
};

// Splits a line into words; "..." is one word without its quotes.
std::vector<std::string> Words(const std::string& line, bool* ok) {
    std::vector<std::string> words;
    *ok = true;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == '#') break;
        if (std::isspace(static_cast<unsigned char>(line[i]))) {
            ++i;
            continue;
        }
        if (line[i] == '"') {
            const size_t end = line.find('"', i + 1);
            if (end == std::string::npos) {
                *ok = false;
                return words;
            }
            words.push_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        size_t end = i;
        while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
        words.push_back(line.substr(i, end - i));
        i = end;
    }
    return words;
}

int TypeOf(const std::string& w) {
    static const char* const kNames[] = {"f", "d", "i", "s", "p"};
    for (int t = 0; t < 5; ++t)
        if (w == kNames[t]) return t;
    return -1;
}

const char* TypeName(uint8_t t) {
    static const char* const kNames[] = {"f", "d", "i", "s", "p"};
    return t < 5 ? kNames[t] : "?";
}

bool Number(const std::string& w, long lo, long hi, long* out) {
    char* end = nullptr;
    const long v = std::strtol(w.c_str(), &end, 0);
    if (w.empty() || *end || v < lo || v > hi) return false;
    *out = v;
    return true;
}

class Bytes {
public:
    void U8(uint32_t v) { mData.push_back(uint8_t(v)); }
    void U16(uint32_t v) { U8(v >> 8), U8(v); }
    void U32(uint32_t v) { U16(v >> 16), U16(v); }
    void Name(const std::string& s, uint32_t size = kNameSize) {
        for (uint32_t i = 0; i < size; ++i) U8(i < s.size() ? uint8_t(s[i]) : 0);
    }
    void Zero(uint32_t n) { mData.insert(mData.end(), n, 0); }
    size_t Size() const { return mData.size(); }
    std::vector<uint8_t>& Data() { return mData; }

private:
    std::vector<uint8_t> mData;
};

void Put(std::vector<uint8_t>& at, size_t offset, uint64_t v, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; ++i) at[offset + i] = uint8_t(v >> (8 * (bytes - 1 - i)));
}

bool Value(const Param& p, std::vector<uint8_t>& storage) {
    switch (p.type) {
        case 0: Put(storage, p.offset, std::bit_cast<uint32_t>(std::strtof(p.value.c_str(), nullptr)), 4); return true;
        case 1: Put(storage, p.offset, std::bit_cast<uint64_t>(std::strtod(p.value.c_str(), nullptr)), 8); return true;
        case 2:
        case 4: {
            long v;
            if (!Number(p.value, INT32_MIN, UINT32_MAX, &v)) return false;
            Put(storage, p.offset, uint32_t(v), 4);
            return true;
        }
        default:
            if (p.value.size() >= kNameSize) return false;
            std::memcpy(storage.data() + p.offset, p.value.data(), p.value.size());
            return true;
    }
}

uint32_t FourCC(const std::string& w) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = v << 8 | uint8_t(i < w.size() ? w[i] : ' ');
    return v;
}

std::string FourCCText(uint32_t v) {
    std::string s;
    for (int i = 3; i >= 0; --i) s += char(v >> (8 * i));
    return s;
}

}  // namespace

Assembled BuildPtc(const std::string& text) {
    Assembled a;
    std::string patchName;
    std::vector<Param> params;
    std::vector<Controller> controllers;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) {
        a.error = "line " + std::to_string(number) + ": " + why;
        a.image.clear();
        return a;
    };
    auto name = [](const std::string& s, size_t max = kNameSize - 1) { return s.size() <= max; };
    while (std::getline(in, line)) {
        ++number;
        bool ok;
        const std::vector<std::string> w = Words(line, &ok);
        if (!ok) return fail("an unclosed quote");
        if (w.empty()) continue;
        const std::string& k = w[0];
        Voice* voice = !controllers.empty() && controllers.back().voice ? &controllers.back().v : nullptr;
        Snapshots* snaps = !controllers.empty() && !controllers.back().voice ? &controllers.back().s : nullptr;
        PlugIn* plugIn = voice && !voice->plugIns.empty() ? &voice->plugIns.back() : nullptr;
        long v;
        if (k == "patch" && w.size() == 2 && name(w[1])) {
            patchName = w[1];
        } else if (k == "param" && w.size() == 4 && TypeOf(w[1]) >= 0 && name(w[2])) {
            for (const Param& p : params)
                if (p.name == w[2]) return fail("parameter \"" + w[2] + "\" twice");
            params.push_back({w[2], uint8_t(TypeOf(w[1])), w[3], 0, number});
        } else if (k == "voice" && w.size() >= 2 && name(w[1])) {
            Controller c;
            c.v.name = w[1];
            for (size_t i = 2; i < w.size(); ++i) {
                if (w[i] == "stage" && i + 1 < w.size() && Number(w[i + 1], 0, 255, &v)) {
                    c.v.stage = uint8_t(v), ++i;
                } else if (w[i] == "priority" && i + 2 < w.size() && Number(w[i + 1], 1, 2, &v) && name(w[i + 2])) {
                    c.v.priority = uint8_t(v), c.v.priorityParameter = w[i + 2], i += 2;
                } else {
                    return fail("voice \"NAME\" [stage N] [priority 1|2 \"PARAMETER\"]");
                }
            }
            controllers.push_back(c);
        } else if (k == "plugin" && voice && w.size() >= 3 && w[1].size() == 4) {
            if (voice->plugIns.size() == 255) return fail("more than 255 plug-ins");
            PlugIn p;
            p.guid = FourCC(w[1]);
            if (w[2] == "keep" && w.size() == 3) p.channels = 255;
            else if (w[2] == "param" && w.size() == 4 && name(w[3])) p.channels = 254, p.channelParameter = w[3];
            else if (w.size() == 3 && Number(w[2], 0, 253, &v)) p.channels = uint8_t(v);
            else return fail("plugin FOURCC COUNT|keep|param \"PARAMETER\"");
            voice->plugIns.push_back(p);
        } else if (k == "ctor" && plugIn && w.size() == 4 && TypeOf(w[1]) >= 0 && name(w[2]) && Number(w[3], 0, 255, &v)) {
            plugIn->constructors.push_back({w[2], uint8_t(TypeOf(w[1])), uint8_t(voice->plugIns.size() - 1), uint8_t(v)});
        } else if (k == "input" && plugIn && w.size() == 3 && name(w[1]) && Number(w[2], 0, 255, &v)) {
            voice->inputs.push_back({w[1], 0, uint8_t(voice->plugIns.size() - 1), uint8_t(v)});
        } else if (k == "output" && plugIn && w.size() == 4 && TypeOf(w[1]) >= 0 && name(w[2]) && Number(w[3], 0, 255, &v)) {
            voice->outputs.push_back({w[2], uint8_t(TypeOf(w[1])), uint8_t(voice->plugIns.size() - 1), uint8_t(v)});
        } else if (k == "send" && plugIn && w.size() == 2 && name(w[1], 30)) {
            voice->sends.push_back({uint8_t(voice->plugIns.size() - 1), w[1]});
        } else if (k == "snapshots" && w.size() >= 2 && name(w[1])) {
            Controller c;
            c.voice = false;
            c.s.selector = w[1];
            if (w.size() == 4 && w[2] == "max" && Number(w[3], 0, 65535, &v)) c.s.max = int(v);
            else if (w.size() != 2) return fail("snapshots \"SELECTOR\" [max N]");
            controllers.push_back(c);
        } else if (k == "snapshot" && snaps && (w.size() == 2 || w.size() == 3) && name(w[1]) && (w.size() == 2 || name(w[2]))) {
            snaps->list.push_back({w[1], w.size() == 3 ? w[2] : std::string(), {}});
        } else if (k == "map" && snaps && !snaps->list.empty() && w.size() == 5 && TypeOf(w[1]) >= 0 && Number(w[2], 0, 255, &v) &&
                   name(w[3]) && name(w[4])) {
            snaps->list.back().map.push_back({uint8_t(TypeOf(w[1])), uint8_t(v), w[3], w[4]});
        } else {
            return fail("cannot read \"" + line + "\"");
        }
    }
    if (patchName.empty()) return fail("no patch line");

    // Storage: each value on a boundary of its size (strings on 4).
    uint32_t storageSize = 0;
    for (Param& p : params) {
        const uint32_t align = p.type == 1 ? 8 : 4;
        storageSize = (storageSize + align - 1) / align * align;
        p.offset = storageSize;
        storageSize += kTypeSizes[p.type];
    }
    if (storageSize > 0xFFFF) return fail("more than 65535 bytes of parameters");
    std::vector<uint8_t> storage(storageSize, 0);
    for (const Param& p : params)
        if (!Value(p, storage)) {
            number = p.line;
            return fail("bad value \"" + p.value + "\" of \"" + p.name + "\"");
        }

    Bytes b;
    b.U32(FourCC("PTC0"));
    b.U8(1), b.U8(0);
    const uint64_t interfaceSize = 4 + 36ull * params.size() + storageSize;
    if (interfaceSize > 0xFFFF) return fail("an interface block of more than 65535 bytes");
    b.U16(uint32_t(interfaceSize));
    b.Zero(20);
    b.Name(patchName);
    b.U16(uint32_t(params.size()));
    b.U16(storageSize);
    for (const Param& p : params) {
        b.Name(p.name);
        b.U16(p.offset);
        b.U8(kTypeSizes[p.type]);
        b.U8(p.type);
    }
    b.Data().insert(b.Data().end(), storage.begin(), storage.end());
    auto entry = [&](const std::string& n, uint8_t type, uint8_t plugInIndex, uint8_t attribute) {
        b.Name(n);
        b.Zero(4);
        b.U8(type), b.U8(plugInIndex), b.U8(attribute), b.U8(0);
    };
    for (const Controller& c : controllers) {
        const size_t start = b.Size();
        b.U32(c.voice ? FourCC("ACV0") : FourCC("Sna0"));
        b.U32(0);
        if (c.voice) {
            const Voice& v = c.v;
            uint32_t channels = 0, constructors = 0;
            for (const PlugIn& p : v.plugIns) channels += p.channels == 254, constructors += uint32_t(p.constructors.size());
            b.U8(1), b.U8(v.stage), b.U8(uint32_t(v.plugIns.size())), b.U8(uint32_t(v.sends.size()));
            b.U16(uint32_t(v.inputs.size())), b.U16(uint32_t(v.outputs.size())), b.U16(constructors);
            b.U8(v.priority), b.U8(channels);
            b.Name(v.name);
            for (const PlugIn& p : v.plugIns) {
                b.U32(p.guid), b.U32(0);
                b.U8(p.channels), b.U8(uint32_t(p.constructors.size()));
                b.Zero(6);
            }
            for (const auto& [index, subMix] : v.sends) b.U8(index), b.Name(subMix, 31);
            if (v.priority) entry(v.priorityParameter, 0, 0, 0);
            for (size_t i = 0; i < v.plugIns.size(); ++i)
                if (v.plugIns[i].channels == 254) entry(v.plugIns[i].channelParameter, 2, uint8_t(i), 0);
            for (const MapEntry& e : v.inputs) entry(e.name, e.type, e.plugIn, e.attribute);
            for (const MapEntry& e : v.outputs) entry(e.name, e.type, e.plugIn, e.attribute);
            for (const PlugIn& p : v.plugIns)
                for (const MapEntry& e : p.constructors) entry(e.name, e.type, e.plugIn, e.attribute);
        } else {
            const Snapshots& s = c.s;
            size_t largest = 0;
            for (const Snapshot& n : s.list) largest = std::max(largest, n.map.size());
            b.U8(1), b.Zero(3);
            b.U16(uint32_t(s.list.size()));
            b.U16(s.max >= 0 ? uint32_t(s.max) : uint32_t(largest));
            b.Name(s.selector);
            b.Zero(4);
            uint32_t index = 0;
            for (const Snapshot& n : s.list) {
                b.Name(n.name);
                b.U16(uint32_t(n.map.size())), b.U16(index);
                b.Name(n.fadeTime);
                b.Zero(4);
                index += uint32_t(n.map.size());
            }
            for (const Snapshot& n : s.list)
                for (const SnapshotMap& m : n.map) {
                    b.Name(m.input), b.Name(m.output);
                    b.Zero(8);
                    b.U8(m.type), b.U8(m.fadeIn), b.U8(0), b.U8(0);
                }
        }
        Put(b.Data(), start + 4, b.Size() - start, 4);
    }
    b.U32(0);
    a.image = std::move(b.Data());
    return a;
}

namespace {

// A bounds-checked big-endian view of the file for the dump.
struct Reader {
    const std::vector<uint8_t>& d;
    bool ok = true;
    uint32_t U(size_t at, uint32_t bytes) {
        if (at + bytes > d.size()) {
            ok = false;
            return 0;
        }
        uint32_t v = 0;
        for (uint32_t i = 0; i < bytes; ++i) v = v << 8 | d[at + i];
        return v;
    }
    std::string Name(size_t at, uint32_t size = kNameSize) {
        if (at + size > d.size()) {
            ok = false;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(d.data() + at), size);
        return s.substr(0, s.find('\0'));
    }
};

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

std::string DumpPtc(const std::vector<uint8_t>& bytes) {
    Reader r{bytes};
    std::ostringstream out;
    out << "patch " << Quoted(r.Name(28)) << "\n";
    const uint32_t interfaceSize = r.U(6, 2);
    const uint32_t numParams = interfaceSize >= 4 ? r.U(60, 2) : 0;
    const size_t storage = 64 + 36 * size_t(numParams);
    for (uint32_t i = 0; i < numParams && r.ok; ++i) {
        const size_t at = 64 + 36 * size_t(i);
        const uint8_t type = uint8_t(r.U(at + 35, 1));
        const size_t value = storage + r.U(at + 32, 2);
        out << "param " << TypeName(type) << " " << Quoted(r.Name(at)) << " ";
        switch (type) {
            case 0: out << std::bit_cast<float>(r.U(value, 4)); break;
            case 1: out << std::bit_cast<double>(uint64_t(r.U(value, 4)) << 32 | r.U(value + 4, 4)); break;
            case 2: out << int32_t(r.U(value, 4)); break;
            case 3: out << Quoted(r.Name(value, std::min<uint32_t>(kNameSize, uint32_t(r.U(at + 34, 1))))); break;
            default: out << r.U(value, 4); break;
        }
        out << "\n";
    }
    size_t at = 60 + size_t(interfaceSize);
    for (int records = 0; r.ok && records < 1000; ++records) {
        const uint32_t guid = r.U(at, 4);
        if (guid == 0 || !r.ok) break;
        const uint32_t size = r.U(at + 4, 4);
        const size_t data = at + 8;
        if (guid == FourCC("ACV0")) {
            const uint32_t plugIns = r.U(data + 2, 1), sends = r.U(data + 3, 1), inputs = r.U(data + 4, 2), outputs = r.U(data + 6, 2);
            const uint32_t priority = r.U(data + 10, 1), channels = r.U(data + 11, 1);
            out << "voice " << Quoted(r.Name(data + 12)) << " stage " << r.U(data + 1, 1);
            const size_t sendAt = data + 44 + 16 * size_t(plugIns);
            const size_t map = sendAt + 32 * size_t(sends);
            auto entryName = [&](size_t e) { return Quoted(r.Name(map + 40 * e)); };
            if (priority) out << " priority " << priority << " " << entryName(0);
            out << "\n";
            size_t channel = priority ? 1 : 0;
            size_t constructor = channel + channels + inputs + outputs;
            for (uint32_t p = 0; p < plugIns && r.ok; ++p) {
                const size_t rec = data + 44 + 16 * size_t(p);
                const uint32_t count = r.U(rec + 8, 1);
                out << "  plugin " << FourCCText(r.U(rec, 4)) << " ";
                if (count == 254) out << "param " << entryName(channel++);
                else if (count == 255) out << "keep";
                else out << count;
                out << "\n";
                for (uint32_t k = 0; k < r.U(rec + 9, 1) && r.ok; ++k, ++constructor)
                    out << "    ctor " << TypeName(uint8_t(r.U(map + 40 * constructor + 36, 1))) << " " << entryName(constructor) << " "
                        << r.U(map + 40 * constructor + 38, 1) << "\n";
                const size_t firstInput = (priority ? 1 : 0) + channels;
                for (uint32_t e = 0; e < inputs + outputs && r.ok; ++e) {
                    const size_t m = map + 40 * (firstInput + e);
                    if (r.U(m + 37, 1) != p) continue;
                    if (e < inputs) out << "    input " << entryName(firstInput + e) << " " << r.U(m + 38, 1) << "\n";
                    else out << "    output " << TypeName(uint8_t(r.U(m + 36, 1))) << " " << entryName(firstInput + e) << " " << r.U(m + 38, 1) << "\n";
                }
                for (uint32_t s = 0; s < sends && r.ok; ++s)
                    if (r.U(sendAt + 32 * size_t(s), 1) == p) out << "    send " << Quoted(r.Name(sendAt + 32 * size_t(s) + 1, 31)) << "\n";
            }
        } else if (guid == FourCC("Sna0")) {
            const uint32_t count = r.U(data + 4, 2);
            out << "snapshots " << Quoted(r.Name(data + 8)) << " max " << r.U(data + 6, 2) << "\n";
            const size_t maps = data + 44 + 72 * size_t(count);
            for (uint32_t s = 0; s < count && r.ok; ++s) {
                const size_t rec = data + 44 + 72 * size_t(s);
                const std::string fade = r.Name(rec + 36);
                out << "  snapshot " << Quoted(r.Name(rec)) << (fade.empty() ? "" : " " + Quoted(fade)) << "\n";
                const uint32_t n = r.U(rec + 32, 2), first = r.U(rec + 34, 2);
                for (uint32_t e = 0; e < n && r.ok; ++e) {
                    const size_t m = maps + 76 * (size_t(first) + e);
                    out << "    map " << TypeName(uint8_t(r.U(m + 72, 1))) << " " << r.U(m + 73, 1) << " " << Quoted(r.Name(m)) << " "
                        << Quoted(r.Name(m + 32)) << "\n";
                }
            }
        } else {
            out << "# a record of unknown type " << FourCCText(guid) << ", " << size << " bytes\n";
        }
        if (size < 8) break;
        at += size;
    }
    if (!r.ok) out << "# the file ends early\n";
    return out.str();
}

int RunPtc(int argc, const char* const* argv) {
    return RunBuildDump("ptc", "usage: corvalo-tool ptc build IN.txt OUT.ptc | ptc dump FILE.ptc\n", argc, argv,
                        [](const std::string& text, const std::string&) { return BuildPtc(text); }, &DumpPtc);
}

}  // namespace corvalo::tools::audio
