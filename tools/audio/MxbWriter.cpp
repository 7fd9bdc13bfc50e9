#include "tools/audio/MxbWriter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "tools/cli/Appendf.h"
#include "tools/cli/HostFiles.h"

namespace corvalo::tools::audio {

namespace {

constexpr int kMaxStates = 25;
const char* const kShapes[] = {"DWN_EQPWR",         "UP_EQPWR",           "DWN_EQPWR_SQ",       "UP_EQPWR_SQ",
                               "DWN_ONE_MIN_EQPWR", "UP_ONE_MIN_EQPWR",   "DWN_ONE_MIN_EQPWR_SQ", "UP_ONE_MIN_EQPWR_SQ",
                               "DWN_LINEAR",        "UP_LINEAR"};
const char* const kEnvelopes[] = {"AR", "ASR", "ATR", "ADSR", "LFO"};
const char* const kPresetTypes[] = {"volume", "pitch", "lowpass", "azimuth", "level"};

struct Ref {
    std::string text;
    int line = 0;
};

struct MixRec {
    Ref input;
    int shape = 0, swing = 0;
    std::vector<Ref> scale;
};
struct Set3D {
    int cam = 0, dist = 0, azim = 0, doppler = 0;
    int shapes[4] = {};
    int q[4][2] = {};
};
struct Rec3D {
    int sound = 0;
    int line = 0;
    std::vector<Set3D> sets;
};
struct EvtRec {
    int type = 0, swing = 0;
    Ref trigger;
    int attack = 0, attackShape = 9, release = 0, releaseShape = 8, sustain = 0, decay = 0, decayShape = 9, level = 0;
    bool gated = false, absolute = false, retrig = false;
    std::vector<Ref> scale;
};
struct SubRec {
    int upper = 0, lower = 0;
    std::vector<Ref> inputs;
};
struct Out {
    int slot = 0, offset = 0, k = 31;  // 31: not from a 3D control
    bool azimuth = false;
};
struct MasterRec {
    uint32_t target = 0;
    int base = 0, type = 0;
    std::vector<Ref> inputs;
    std::vector<Out> outs;
};
struct StateSrc {
    bool present = false;
    std::vector<MixRec> mix;
    std::vector<Rec3D> d3;
    std::vector<EvtRec> evt;
    std::vector<SubRec> sub;
    std::vector<MasterRec> master;
};

struct Parser {
    std::string& error;
    int line = 0;
    int32_t mapId = 0;
    StateSrc states[kMaxStates];
    std::map<std::string, uint32_t> names;  // name -> object id

    bool Fail(const std::string& what) {
        error = "line " + std::to_string(line) + ": " + what;
        return false;
    }
    static bool Int(const std::string& text, int* out) {
        char* end = nullptr;
        const long v = std::strtol(text.c_str(), &end, 0);
        if (text.empty() || *end || v < -0x7FFFFFFFL || v > 0x7FFFFFFFL) return false;
        *out = int(v);
        return true;
    }
    bool IntIn(const std::string& key, const std::string& text, int lo, int hi, int* out) {
        if (!Int(text, out) || *out < lo || *out > hi)
            return Fail(key + " must be a number from " + std::to_string(lo) + " to " + std::to_string(hi));
        return true;
    }
    bool Shape(const std::string& text, int* out) {
        for (int i = 0; i < 10; ++i)
            if (text == kShapes[i]) return *out = i, true;
        return Fail("unknown shape " + text);
    }
    static std::vector<std::string> Split(const std::string& text, char c) {
        std::vector<std::string> parts;
        std::string part;
        std::istringstream in(text);
        while (std::getline(in, part, c)) parts.push_back(part);
        return parts;
    }
    std::vector<Ref> Refs(const std::string& text) {
        std::vector<Ref> refs;
        for (const std::string& p : Split(text, ','))
            if (!p.empty()) refs.push_back({p, line});
        return refs;
    }
    bool FramesShape(const std::string& key, const std::string& text, int* frames, int* shape) {
        const auto parts = Split(text, ':');
        if (parts.empty() || parts.size() > 2) return Fail(key + " must be FRAMES[:SHAPE]");
        if (!IntIn(key, parts[0], 0, 4095, frames)) return false;
        return parts.size() == 1 || Shape(parts[1], shape);
    }
    bool Define(const std::string& name, uint32_t id) {
        if (name.empty() || name.find(':') != std::string::npos || name == "none") return Fail("bad name '" + name + "'");
        if (!names.emplace(name, id).second) return Fail("name " + name + " used twice");
        return true;
    }

    bool Parse(const std::string& source);
    bool ParseLine(std::vector<std::string>& words, int& state);
};

bool Parser::Parse(const std::string& source) {
    std::istringstream in(source);
    std::string text;
    int state = -1;
    while (std::getline(in, text)) {
        ++line;
        if (const size_t hash = text.find('#'); hash != std::string::npos) text.resize(hash);
        std::istringstream words(text);
        std::vector<std::string> w;
        for (std::string t; words >> t;) w.push_back(t);
        if (w.empty()) continue;
        if (!ParseLine(w, state)) return false;
    }
    return true;
}

bool Parser::ParseLine(std::vector<std::string>& w, int& state) {
    const std::string& what = w[0];
    const bool named = !(what == "map" || what == "state" || what == "set" || what == "out");
    std::map<std::string, std::string> kv;
    std::vector<std::string> flags;
    for (size_t i = named ? 2 : 1; i < w.size(); ++i) {
        const size_t eq = w[i].find('=');
        if (eq == std::string::npos) flags.push_back(w[i]);
        else kv[w[i].substr(0, eq)] = w[i].substr(eq + 1);
    }
    auto take = [&](const std::string& key, const std::string& fallback = {}) -> std::string {
        auto it = kv.find(key);
        if (it == kv.end()) return fallback;
        std::string v = it->second;
        kv.erase(it);
        return v;
    };
    auto has = [&](const char* flag) {
        for (auto it = flags.begin(); it != flags.end(); ++it)
            if (*it == flag) return flags.erase(it), true;
        return false;
    };
    auto done = [&]() {
        if (!kv.empty()) return Fail("unknown key " + kv.begin()->first);
        if (!flags.empty()) return Fail("unknown word " + flags.front());
        return true;
    };
    auto range = [&](const std::string& key, const std::string& text, int* lo, int* hi) {
        const auto parts = Split(text, ':');
        if (parts.size() != 2) return Fail(key + " must be MIN:MAX");
        return IntIn(key, parts[0], 0, 32767, lo) && IntIn(key, parts[1], 0, 32767, hi);
    };
    if (what == "map") {
        int id = 0;
        if (w.size() != 2 || !Int(w[1], &id)) return Fail("map needs an id");
        mapId = id;
        return true;
    }
    if (what == "state") {
        if (w.size() != 2 || !IntIn("state", w[1], 0, kMaxStates - 1, &state)) return false;
        if (states[state].present) return Fail("state " + w[1] + " given twice");
        states[state].present = true;
        return true;
    }
    if (state < 0) return Fail("an object before any state");
    StateSrc& st = states[state];
    const std::string name = named && w.size() > 1 ? w[1] : "";
    const uint32_t stateBits = uint32_t(state) << 16;
    if (what == "mix") {
        MixRec r;
        r.input = {take("input"), line};
        if (r.input.text.empty()) return Fail("mix needs input=");
        if (!Shape(take("shape", "UP_LINEAR"), &r.shape)) return false;
        if (!IntIn("swing", take("swing", "0"), -10000, 10000, &r.swing)) return false;
        r.scale = Refs(take("scale"));
        if (r.scale.size() > 15) return Fail("at most 15 scale references");
        if (!Define(name, stateBits | uint32_t(st.mix.size()))) return false;
        st.mix.push_back(r);
        return done();
    }
    if (what == "3d") {
        Rec3D r;
        r.line = line;
        const auto parts = Split(take("input"), ':');
        if (parts.size() != 2 || parts[0] != "ctl" || !IntIn("input", parts[1], 0, 127, &r.sound))
            return Fail("3d needs input=ctl:SOUND");
        if (!Define(name, (4u << 29) | stateBits | uint32_t(st.d3.size()))) return false;
        st.d3.push_back(r);
        return done();
    }
    if (what == "set") {
        if (st.d3.empty()) return Fail("set before any 3d control");
        if (st.d3.back().sets.size() == 15) return Fail("at most 15 sets");
        Set3D s;
        if (!IntIn("cam", take("cam", "0"), 0, 15, &s.cam) || !IntIn("dist", take("dist", "0"), 0, 15, &s.dist) ||
            !IntIn("azim", take("azim", "0"), 0, 15, &s.azim) || !IntIn("doppler", take("doppler", "0"), 0, 65535, &s.doppler))
            return false;
        const auto shapes = Split(take("shapes", "DWN_LINEAR,DWN_LINEAR,DWN_LINEAR,DWN_LINEAR"), ',');
        if (shapes.size() != 4) return Fail("shapes needs four shapes");
        for (int i = 0; i < 4; ++i)
            if (!Shape(shapes[i], &s.shapes[i])) return false;
        for (int i = 0; i < 4; ++i) {
            const std::string key = "q" + std::to_string(i);
            if (!range(key, take(key, "0:1"), &s.q[i][0], &s.q[i][1])) return false;
        }
        st.d3.back().sets.push_back(s);
        return done();
    }
    if (what == "event") {
        EvtRec r;
        const std::string type = take("type", "AR");
        r.type = -1;
        for (int i = 0; i < 5; ++i)
            if (type == kEnvelopes[i]) r.type = i;
        if (r.type < 0) return Fail("unknown envelope " + type);
        r.trigger = {take("trigger"), line};
        if (r.trigger.text.empty()) return Fail("event needs trigger=");
        if (!IntIn("swing", take("swing", "0"), -10000, 10000, &r.swing) ||
            !FramesShape("attack", take("attack", "0"), &r.attack, &r.attackShape) ||
            !FramesShape("release", take("release", "0"), &r.release, &r.releaseShape) ||
            !IntIn("sustain", take("sustain", "0"), 0, 4095, &r.sustain) ||
            !FramesShape("decay", take("decay", "0"), &r.decay, &r.decayShape) ||
            !IntIn("level", take("level", "0"), -32768, 32767, &r.level))
            return false;
        r.gated = has("gated");
        r.absolute = has("absolute");
        r.retrig = has("retrigger");
        r.scale = Refs(take("scale"));
        if (r.scale.size() > 15) return Fail("at most 15 scale references");
        if (!Define(name, (5u << 29) | stateBits | uint32_t(st.evt.size()))) return false;
        st.evt.push_back(r);
        return done();
    }
    if (what == "sub") {
        SubRec r;
        if (!IntIn("upper", take("upper", "0"), 0, 32767, &r.upper) || !IntIn("lower", take("lower", "-10000"), -32768, -1, &r.lower))
            return false;
        r.inputs = Refs(take("inputs"));
        if (r.inputs.size() > 255) return Fail("at most 255 inputs");
        if (!Define(name, (1u << 29) | (1u << 28) | stateBits | uint32_t(st.sub.size()))) return false;
        st.sub.push_back(r);
        return done();
    }
    if (what == "master") {
        MasterRec r;
        const auto parts = Split(take("target"), ':');
        int sound = 0;
        if (parts.size() != 2 || (parts[0] != "obj" && parts[0] != "ctl") || !IntIn("target", parts[1], 0, 127, &sound))
            return Fail("master needs target=obj:SOUND or ctl:SOUND");
        r.target = ((parts[0] == "obj" ? 2u : 3u) << 29) | stateBits | (uint32_t(sound) << 4);
        if (!IntIn("base", take("base", "0"), -32768, 32767, &r.base)) return false;
        const std::string type = take("type", "volume");
        r.type = -1;
        for (int i = 0; i < 5; ++i)
            if (type == kPresetTypes[i]) r.type = i;
        if (r.type < 0) return Fail("unknown output type " + type);
        r.inputs = Refs(take("inputs"));
        if (r.inputs.size() > 255) return Fail("at most 255 inputs");
        if (!Define(name, (1u << 29) | stateBits | uint32_t(st.master.size()))) return false;
        st.master.push_back(r);
        return done();
    }
    if (what == "out") {
        if (st.master.empty()) return Fail("out before any master channel");
        if (st.master.back().outs.size() == 31) return Fail("at most 31 outputs");
        Out o;
        if (!IntIn("slot", take("slot"), 0, 29, &o.slot) || !IntIn("offset", take("offset", "0"), -32768, 32767, &o.offset) ||
            !IntIn("3d", take("3d", "31"), 0, 31, &o.k))
            return false;
        o.azimuth = has("azimuth");
        st.master.back().outs.push_back(o);
        return done();
    }
    return Fail("unknown object " + what);
}


// ---------------------------------------------------------------------------------------------

bool Resolve(Parser& p, const Ref& ref, int state, uint32_t* id) {
    p.line = ref.line;
    if (ref.text == "none") return *id = 6u << 29, true;
    const auto parts = Parser::Split(ref.text, ':');
    if (parts.size() >= 2 && (parts[0] == "obj" || parts[0] == "ctl")) {
        int st = state, sound = 0, slot = 0;
        if (parts.size() == 4 && !p.IntIn("state", parts[1], 0, kMaxStates - 1, &st)) return false;
        if (parts.size() != 3 && parts.size() != 4) return p.Fail(ref.text + " must be " + parts[0] + ":[STATE:]SOUND:SLOT");
        if (!p.IntIn("sound", parts[parts.size() - 2], 0, 127, &sound) || !p.IntIn("slot", parts.back(), 0, 15, &slot)) return false;
        *id = ((parts[0] == "obj" ? 2u : 3u) << 29) | (uint32_t(st) << 16) | (uint32_t(sound) << 4) | uint32_t(slot);
        return true;
    }
    const auto it = p.names.find(ref.text);
    if (it == p.names.end()) return p.Fail("unknown name " + ref.text);
    *id = it->second;
    return true;
}

void PutWord(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

bool EmitState(Parser& p, int s, std::vector<uint32_t>& w) {
    const StateSrc& st = p.states[s];
    const uint32_t stateBits = uint32_t(s) << 16;
    w.assign(8, 0xFFFFFFFFu);
    w[0] = uint32_t(s);
    w[7] = 0;
    auto header = [&](int slot, std::initializer_list<uint32_t> words) {
        w[size_t(slot)] = uint32_t(w.size() * 4);
        w.insert(w.end(), words);
    };
    if (!st.mix.empty()) {
        header(1, {uint32_t(st.mix.size()), 0, 0, 0});
        for (const MixRec& r : st.mix) {
            uint32_t in = 0;
            if (!Resolve(p, r.input, s, &in)) return false;
            w.push_back((in & ~0x0F000000u) | (uint32_t(r.shape) << 24));
            w.push_back((uint32_t(r.swing) & 0xFFFFu) | (uint32_t(r.scale.size()) << 16));
            for (const Ref& ref : r.scale) {
                uint32_t id = 0;
                if (!Resolve(p, ref, s, &id)) return false;
                w.push_back(id);
            }
        }
    }
    if (!st.d3.empty()) {
        header(2, {uint32_t(st.d3.size()), 0, 0, 0});
        for (const Rec3D& r : st.d3) {
            p.line = r.line;
            if (r.sets.empty()) return p.Fail("3d control without a set");
            bool zero = false;
            for (const Set3D& set : r.sets) zero = zero || set.cam == 0;
            if (!zero) return p.Fail("3d control without a set for camera state 0");
            w.push_back((3u << 29) | stateBits | (uint32_t(r.sound) << 4) | (uint32_t(r.sets.size()) << 24));
            for (const Set3D& set : r.sets) {
                w.push_back((uint32_t(set.cam) << 24) | (uint32_t(set.dist) << 12) | (uint32_t(set.azim) << 8));
                w.push_back((uint32_t(set.shapes[0]) << 28) | (uint32_t(set.shapes[1]) << 16) | (uint32_t(set.shapes[2]) << 24) |
                            (uint32_t(set.shapes[3]) << 20) | uint32_t(set.doppler));
                for (int q = 0; q < 4; ++q) w.push_back(uint32_t(set.q[q][0]) | (uint32_t(set.q[q][1]) << 16));
            }
        }
    }
    if (!st.sub.empty()) {
        uint32_t inputs = 0;
        for (const SubRec& r : st.sub) inputs += uint32_t(r.inputs.size());
        header(3, {uint32_t(st.sub.size()), 0, inputs, 0});
        for (size_t k = 0; k < st.sub.size(); ++k) {
            const SubRec& r = st.sub[k];
            w.push_back((1u << 29) | (1u << 28) | (uint32_t(r.inputs.size()) << 16) | (uint32_t(s) << 8) | uint32_t(k));
            w.push_back((uint32_t(r.upper) << 16) | (uint32_t(r.lower) & 0xFFFFu));
            for (const Ref& ref : r.inputs) {
                uint32_t id = 0;
                if (!Resolve(p, ref, s, &id)) return false;
                w.push_back(id);
            }
        }
    }
    if (!st.master.empty()) {
        uint32_t unique = 0, plain = 0, d3 = 0;
        for (size_t k = 0; k < st.master.size(); ++k) {
            if (k == 0 || st.master[k].target != st.master[k - 1].target) ++unique;
        }
        std::vector<uint32_t> recs;
        for (size_t k = 0; k < st.master.size(); ++k) {
            const MasterRec& r = st.master[k];
            std::vector<uint32_t> ids3, idsPlain;
            for (const Ref& ref : r.inputs) {
                uint32_t id = 0;
                if (!Resolve(p, ref, s, &id)) return false;
                ((id >> 29) == 4 ? ids3 : idsPlain).push_back(id);
            }
            plain += uint32_t(idsPlain.size());
            d3 += uint32_t(ids3.size());
            recs.push_back((1u << 29) | (uint32_t(r.inputs.size()) << 16) | (uint32_t(s) << 8) | uint32_t(k));
            recs.push_back(uint32_t(r.base) << 16);
            recs.push_back(r.target);
            recs.insert(recs.end(), ids3.begin(), ids3.end());
            recs.insert(recs.end(), idsPlain.begin(), idsPlain.end());
        }
        header(4, {uint32_t(st.master.size()), unique, plain, d3});
        w.insert(w.end(), recs.begin(), recs.end());
        w[5] = uint32_t(w.size() * 4);
        for (const MasterRec& r : st.master) {
            w.push_back(uint32_t(r.outs.size()) | (uint32_t(r.type) << 24));
            for (const Out& o : r.outs)
                w.push_back((uint32_t(o.offset) & 0xFFFFu) | (uint32_t(o.k) << 21) | (uint32_t(o.slot) << 26) |
                            (o.azimuth ? 0x80000000u : 0u));
        }
    }
    if (!st.evt.empty()) {
        header(6, {uint32_t(st.evt.size()), 0, 0, 0});
        for (size_t k = 0; k < st.evt.size(); ++k) {
            const EvtRec& r = st.evt[k];
            uint32_t trigger = 0;
            if (!Resolve(p, r.trigger, s, &trigger)) return false;
            w.push_back((5u << 29) | stateBits | (uint32_t(r.type) << 24) | (r.gated ? 0x100u : 0u) | (r.absolute ? 0x200u : 0u) |
                        (r.retrig ? 0x400u : 0u) | uint32_t(k));
            w.push_back((uint32_t(r.swing) & 0xFFFFu) | (uint32_t(r.scale.size()) << 16));
            w.push_back(trigger);
            w.push_back(uint32_t(r.attack) | (uint32_t(r.attackShape) << 12));
            w.push_back(uint32_t(r.sustain) | (uint32_t(r.decayShape) << 12) | (uint32_t(r.decay) << 16));
            w.push_back(uint32_t(r.release) | (uint32_t(r.releaseShape) << 12) | (uint32_t(r.level) << 16));
            for (const Ref& ref : r.scale) {
                uint32_t id = 0;
                if (!Resolve(p, ref, s, &id)) return false;
                w.push_back(id);
            }
        }
    }
    return true;
}

// A bounds-checked view of a map for the dump.
struct View {
    const std::vector<uint8_t>& f;
    bool ok = true;
    uint32_t U(int64_t byte) {
        if (byte < 0 || byte + 4 > int64_t(f.size()) || (byte & 3)) {
            ok = false;
            return 0;
        }
        const uint8_t* b = f.data() + byte;
        return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
    }
    int32_t I(int64_t byte) { return int32_t(U(byte)); }
};

std::string IdText(uint32_t id) {
    const uint32_t kind = id >> 29, state = (id >> 16) & 0xFF, inst = (id >> 11) & 0x1F;
    char buf[64];
    switch (kind) {
        case 0: std::snprintf(buf, sizeof buf, "mix(%u:%u)", state, id & 0xFF); break;
        case 1: std::snprintf(buf, sizeof buf, "%s(%u:%u)", (id & 0x10000000u) ? "sub" : "master", state, id & 0xFF); break;
        case 2:
        case 3:
            std::snprintf(buf, sizeof buf, "%s(%u:%u:%u)", kind == 2 ? "obj" : "ctl", state, (id >> 4) & 0x7F, id & 0xF);
            break;
        case 4: std::snprintf(buf, sizeof buf, "3d(%u:%u)", state, id & 0xFF); break;
        case 5: std::snprintf(buf, sizeof buf, "event(%u:%u)", state, id & 0xFF); break;
        default: std::snprintf(buf, sizeof buf, "none"); break;
    }
    std::string s = buf;
    if (inst) s += "#" + std::to_string(inst);
    return s;
}

const char* ShapeName(uint32_t shape) { return shape < 10 ? kShapes[shape] : "?"; }

bool Walk(const std::vector<uint8_t>& file, std::string* text, MxbSummary* sum) {
    View v{file};
    std::string unused;
    std::string& listing = text ? *text : unused;
    const int32_t id = v.I(0), numStates = v.I(4), table = v.I(8);
    if (!v.ok || numStates < 0 || numStates > kMaxStates) {
        Appendf(listing, "not a mix map: the header does not hold a state table\n");
        return false;
    }
    Appendf(listing, "map %d: %d state entries, table at %d, %zu bytes\n", id, numStates, table, file.size());
    for (int s = 0; s < numStates && v.ok; ++s) {
        const int32_t hdr = v.I(table + 4 * s);
        if (hdr == -1) continue;
        if (sum) ++sum->states;
        Appendf(listing, "state %d at %d\n", s, hdr);
        auto section = [&](int slot) -> int64_t {
            const int32_t rel = v.I(hdr + 4 * slot);
            return rel < 0 ? -1 : int64_t(hdr) + rel;
        };
        if (const int64_t sec = section(1); sec >= 0) {
            const int32_t n = v.I(sec);
            if (sum) sum->mixCtls += n;
            int64_t p = sec + 16;
            for (int32_t r = 0; r < n && v.ok && r < 256; ++r) {
                const uint32_t in = v.U(p), word = v.U(p + 4), k = (word >> 16) & 0x1F;
                Appendf(listing, "  mix %d: input %s shape %s swing %d scale", r, IdText(in & ~0x0F000000u).c_str(), ShapeName((in >> 24) & 0xF),
                    int(int16_t(word & 0xFFFF)));
                for (uint32_t i = 0; i < k; ++i) Appendf(listing, " %s", IdText(v.U(p + 8 + 4 * i)).c_str());
                Appendf(listing, "%s\n", k ? "" : " none");
                p += 8 + 4 * int64_t(k);
            }
        }
        if (const int64_t sec = section(2); sec >= 0) {
            const int32_t n = v.I(sec);
            if (sum) sum->ctl3D += n;
            int64_t p = sec + 16;
            for (int32_t r = 0; r < n && v.ok && r < 256; ++r) {
                const uint32_t in = v.U(p), sets = (in >> 24) & 0xF;
                Appendf(listing, "  3d %d: input %s, %u set(s)\n", r, IdText(in & ~0x0F000000u).c_str(), sets);
                for (uint32_t k = 0; k < sets && v.ok; ++k) {
                    const int64_t q = p + 4 + 24 * int64_t(k);
                    const uint32_t info = v.U(q), curves = v.U(q + 4);
                    Appendf(listing, "    cam %u dist %u azim %u doppler %u shapes %s,%s,%s,%s", (info >> 24) & 0xF, (info >> 12) & 0xF,
                        (info >> 8) & 0xF, curves & 0xFFFF, ShapeName(curves >> 28), ShapeName((curves >> 16) & 0xF),
                        ShapeName((curves >> 24) & 0xF), ShapeName((curves >> 20) & 0xF));
                    for (int i = 0; i < 4; ++i) {
                        const uint32_t mm = v.U(q + 8 + 4 * i);
                        Appendf(listing, " q%d %u:%u", i, mm & 0x7FFF, (mm >> 16) & 0x7FFF);
                    }
                    Appendf(listing, "\n");
                }
                p += 4 + 24 * int64_t(sets);
            }
        }
        for (int slot : {3, 4}) {
            const int64_t sec = section(slot);
            if (sec < 0) continue;
            const int32_t n = v.I(sec);
            if (sum) (slot == 3 ? sum->subChannels : sum->masterChannels) += n;
            if (slot == 4) Appendf(listing, "  %d master channel(s) over %d sound object(s)\n", n, v.I(sec + 4));
            int64_t p = sec + 16, preset = section(5);
            for (int32_t r = 0; r < n && v.ok && r < 256; ++r) {
                const uint32_t chid = v.U(p), k = (chid >> 16) & 0xFF;
                const uint32_t first = slot == 3 ? 2 : 3;
                if (slot == 3) {
                    const uint32_t lim = v.U(p + 4);
                    Appendf(listing, "  sub %d: upper %u lower %d inputs", r, (lim >> 16) & 0x7FFF, int(lim & 0xFFFF) - 65536);
                } else {
                    Appendf(listing, "  master %d: base %d target %s inputs", r, v.I(p + 4) >> 16, IdText(v.U(p + 8)).c_str());
                }
                for (uint32_t i = 0; i < k; ++i) Appendf(listing, " %s", IdText(v.U(p + 4 * (first + i))).c_str());
                Appendf(listing, "\n");
                if (slot == 4 && preset >= 0) {
                    const uint32_t head = v.U(preset), c = head & 0x1F;
                    Appendf(listing, "    %s:", (((head >> 24) & 0xF) < 5) ? kPresetTypes[(head >> 24) & 0xF] : "other");
                    for (uint32_t e = 0; e < c && v.ok; ++e) {
                        const uint32_t entry = v.U(preset + 4 + 4 * int64_t(e));
                        Appendf(listing, " slot %u%s %+d", (entry >> 26) & 0x1F, (entry & 0x80000000u) ? " azimuth" : "", int(int16_t(entry & 0xFFFF)));
                        if (((entry >> 21) & 0x1F) != 31) Appendf(listing, " 3d %u", (entry >> 21) & 0x1F);
                    }
                    Appendf(listing, "\n");
                    preset += 4 * (int64_t(head & 0xFF) + 1);
                }
                p += 4 * int64_t(first + k);
            }
        }
        if (const int64_t sec = section(6); sec >= 0) {
            const int32_t n = v.I(sec);
            if (sum) sum->events += n;
            int64_t p = sec + 16;
            for (int32_t r = 0; r < n && v.ok && r < 256; ++r) {
                const uint32_t eid = v.U(p), word = v.U(p + 4), type = (eid >> 24) & 0xF, k = (word >> 16) & 0xF;
                const uint32_t p0 = v.U(p + 12), p1 = v.U(p + 16), p2 = v.U(p + 20);
                Appendf(listing, "  event %d: %s%s%s%s trigger %s swing %d attack %u release %u sustain %u", r, type < 5 ? kEnvelopes[type] : "?",
                    (eid & 0x100) ? " gated" : "", (eid & 0x200) ? " absolute" : "", (eid & 0x400) ? " retrigger" : "",
                    IdText(v.U(p + 8)).c_str(), int(int16_t(word & 0xFFFF)), p0 & 0xFFF, p2 & 0xFFF, p1 & 0xFFF);
                if (type == 3) Appendf(listing, " decay %u level %d", (p1 >> 16) & 0xFFF, int(int32_t(p2) >> 16));
                Appendf(listing, "\n");
                p += 24 + 4 * int64_t(k);
            }
        }
    }
    if (!v.ok) Appendf(listing, "the file ends inside a record\n");
    return v.ok;
}

}  // namespace

bool BuildMxb(const std::string& source, std::vector<uint8_t>& out, std::string& error) {
    Parser p{error, 0, 0, {}, {}};
    if (!p.Parse(source)) return false;
    int numStates = 0;
    for (int s = 0; s < kMaxStates; ++s)
        if (p.states[s].present) numStates = s + 1;
    std::vector<std::vector<uint32_t>> blobs;
    blobs.resize(size_t(numStates));
    for (int s = 0; s < numStates; ++s)
        if (p.states[s].present && !EmitState(p, s, blobs[size_t(s)])) return false;
    out.clear();
    PutWord(out, uint32_t(p.mapId));
    PutWord(out, uint32_t(numStates));
    PutWord(out, 16);
    PutWord(out, 0);
    uint32_t at = 16 + 4 * uint32_t(numStates);
    for (int s = 0; s < numStates; ++s) {
        PutWord(out, p.states[s].present ? at : 0xFFFFFFFFu);
        at += 4 * uint32_t(blobs[size_t(s)].size());
    }
    for (const auto& blob : blobs)
        for (uint32_t word : blob) PutWord(out, word);
    return true;
}

bool DumpMxb(const std::vector<uint8_t>& file, std::string& text) { return Walk(file, &text, nullptr); }

bool SummariseMxb(const std::vector<uint8_t>& file, MxbSummary& summary) {
    summary = {};
    return Walk(file, nullptr, &summary);
}

int RunMxb(int argc, const char* const* argv) {
    const std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "build" && argc == 4) {
        std::string source, error;
        if (!ReadHostFile(argv[2], source)) {
            std::fprintf(stderr, "mxb: cannot read %s\n", argv[2]);
            return 1;
        }
        std::vector<uint8_t> out;
        if (!BuildMxb(source, out, error)) {
            std::fprintf(stderr, "mxb: %s: %s\n", argv[2], error.c_str());
            return 1;
        }
        std::ofstream f(argv[3], std::ios::binary);
        if (!f.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()))) {
            std::fprintf(stderr, "mxb: cannot write %s\n", argv[3]);
            return 1;
        }
        return 0;
    }
    if (cmd == "dump" && argc == 3) {
        std::vector<uint8_t> file;
        if (!ReadHostFile(argv[2], file)) {
            std::fprintf(stderr, "mxb: cannot read %s\n", argv[2]);
            return 1;
        }
        std::string text;
        const bool ok = DumpMxb(file, text);
        std::fputs(text.c_str(), stdout);
        return ok ? 0 : 1;
    }
    std::fputs("usage: corvalo-tool mxb build SOURCE.txt OUT.mxb\n       corvalo-tool mxb dump FILE.mxb\n", stderr);
    return 2;
}

}  // namespace corvalo::tools::audio
