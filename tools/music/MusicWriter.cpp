#include "tools/music/MusicWriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "tools/audio/SampleWriter.h"
#include "tools/cli/HostFiles.h"

namespace corvalo::tools::music {

namespace {

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v >> 24), b[at + 1] = uint8_t(v >> 16), b[at + 2] = uint8_t(v >> 8), b[at + 3] = uint8_t(v);
}
void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) { b[at] = uint8_t(v >> 8), b[at + 1] = uint8_t(v); }
void Append32(std::vector<uint8_t>& b, uint32_t v) {
    b.resize(b.size() + 4);
    Put32(b, b.size() - 4, v);
}
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
uint32_t Get16(const std::vector<uint8_t>& b, size_t at) { return uint32_t(b[at]) << 8 | b[at + 1]; }
void Align(std::vector<uint8_t>& b, size_t n) { b.resize((b.size() + n - 1) / n * n); }

// Places `value` (its low `width` bits) `from` bits below the most significant bit.
uint32_t Bits(uint32_t word, uint32_t from, uint32_t width, int64_t value) {
    const uint32_t shift = 32 - from - width;
    const uint32_t mask = (width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1)) << shift;
    return (word & ~mask) | ((uint32_t(value) << shift) & mask);
}

std::vector<std::string> Tokens(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line.substr(0, line.find('#')));
    for (std::string t; in >> t;) out.push_back(t);
    return out;
}

bool ParseInt(const std::string& t, int64_t* out) {
    if (t.empty()) return false;
    char* end = nullptr;
    const long long v = std::strtoll(t.c_str(), &end, 0);
    if (*end) return false;
    *out = v;
    return true;
}

bool ParseDouble(const std::string& t, double* out) {
    if (t.empty()) return false;
    char* end = nullptr;
    *out = std::strtod(t.c_str(), &end);
    return !*end && std::isfinite(*out);
}

struct Operand {
    uint32_t kind = 3;  // 1 special, 2 variable, 3 integer
    int64_t value = 0;
};

bool ParseOperand(const std::string& t, Operand* out) {
    if (!t.empty() && (t[0] == '$' || t[0] == '@')) {
        out->kind = t[0] == '$' ? 2 : 1;
        return ParseInt(t.substr(1), &out->value);
    }
    out->kind = 3;
    return ParseInt(t, &out->value);
}

struct Node {
    int32_t index = 0;
    uint32_t track = 0, section = 0, router = 0, controller = 0, beats = 0, bars = 0, part = 0xFFFF, notes = 0, synch = 0;
    int32_t repeat = 0;
    bool channelbranching = false;
    uint32_t extra = 0;
    std::vector<uint32_t> branches;  // min, max, destination packed
};

struct Event {
    uint32_t id = 0, expiry = 0, track = 0x11000001;
    int32_t priority = 0;
    bool filtered = false;
    std::vector<uint32_t> actions;  // three words each
};

struct SubBank {
    uint32_t priority = 0, aram = 0, mram = 0;
};

struct Track {
    uint32_t startingsample = 0, subbanks = 0, maxaram = 0, maxmram = 0, purgemode = 0;
    std::vector<SubBank> records;
};

bool ParseAction(const std::vector<std::string>& t, uint32_t track, std::vector<uint32_t>& out, std::string& error) {
    uint32_t type = 0, lk = 0, rk = 0, act = 0, assess = 0, comparison = 0;
    const std::string& a = t[0];
    Operand l, r;
    auto need = [&](size_t n) {
        if (t.size() < n) error = "'" + a + "' needs " + std::to_string(n - 1) + " values";
        return t.size() >= n;
    };
    if (a == "branch") {
        if (!need(2) || !ParseOperand(t[1], &l)) return error.empty() ? (error = "bad branch node", false) : false;
        type = 4, lk = l.kind, act = Bits(act, 0, 16, l.value);
        r.value = -1;
        bool immediate = false;
        for (size_t i = 2; i < t.size(); ++i) {
            if (t[i] == "section" && i + 1 < t.size()) {
                if (!ParseOperand(t[++i], &r)) return error = "bad section", false;
            } else if (t[i] == "immediate") {
                immediate = true;
            } else {
                return error = "unknown branch option " + t[i], false;
            }
        }
        rk = r.kind, act = Bits(act, 16, 8, r.value), act = Bits(act, 24, 1, immediate);
    } else if (a == "wait") {
        if (!need(2) || !ParseOperand(t[1], &r)) return error.empty() ? (error = "bad wait", false) : false;
        type = 2, rk = r.kind, act = Bits(0, 0, 16, r.value);
    } else if (a == "waitbeat") {
        int64_t e, n, o;
        if (!need(4) || !ParseInt(t[1], &e) || !ParseInt(t[2], &n) || !ParseInt(t[3], &o)) return error.empty() ? (error = "bad waitbeat", false) : false;
        type = 3, act = Bits(Bits(Bits(0, 16, 4, e), 20, 4, n), 24, 4, o);
    } else if (a == "callback") {
        if (!need(3) || !ParseOperand(t[1], &r) || !ParseOperand(t[2], &l)) return error.empty() ? (error = "bad callback", false) : false;
        type = 13, lk = l.kind, rk = r.kind, act = Bits(Bits(0, 0, 16, l.value), 16, 16, r.value);
    } else if (a == "setval") {
        if (!need(3) || !ParseOperand(t[1], &l) || !ParseOperand(t[2], &r) || l.kind == 3) return error.empty() ? (error = "bad setval", false) : false;
        type = 8, lk = l.kind, rk = r.kind, act = Bits(Bits(0, 0, 16, r.value), 16, 8, l.value);
    } else if (a == "calc") {
        static const std::map<std::string, int> ops = {{"add", 1}, {"sub", 2}, {"mul", 3}, {"div", 4}, {"mod", 5}};
        if (!need(4) || !ParseOperand(t[1], &l) || !ops.count(t[2]) || !ParseOperand(t[3], &r)) return error.empty() ? (error = "bad calc", false) : false;
        type = 14, lk = l.kind, rk = r.kind, act = Bits(Bits(Bits(0, 0, 8, l.value), 8, 8, ops.at(t[2])), 16, 16, r.value);
    } else if (a == "post") {
        if (!need(2) || !ParseOperand(t[1], &l)) return error.empty() ? (error = "bad post", false) : false;
        type = 9, lk = l.kind, act = Bits(0, 0, 24, l.value);
    } else if (a == "pause") {
        if (!need(3) || !ParseOperand(t[1], &r) || (t[2] != "on" && t[2] != "off")) return error.empty() ? (error = "bad pause", false) : false;
        type = 15, rk = r.kind, act = Bits(Bits(0, 0, 16, r.value), 16, 1, t[2] == "on");
    } else if (a == "if" || a == "while" || a == "elseif") {
        static const std::map<std::string, int> cmp = {{"always", 0}, {"==", 1}, {"!=", 2}, {">", 3}, {"<", 4}, {">=", 5}, {"<=", 6}};
        if (!need(4) || !ParseOperand(t[1], &l) || !cmp.count(t[2]) || !ParseOperand(t[3], &r)) return error.empty() ? (error = "bad condition", false) : false;
        type = 1, lk = l.kind, rk = r.kind, assess = a == "while" ? 0 : a == "if" ? 1 : 2, comparison = uint32_t(cmp.at(t[2]));
        act = Bits(Bits(0, 0, 16, l.value), 16, 16, r.value);
    } else if (a == "else" || a == "end") {
        type = 1, assess = a == "else" ? 3 : 4;
    } else if (a == "fade" || a == "dryfade" || a == "sfxfade" || a == "pitchfade" || a == "stretchfade") {
        // TO MS [curve C]: TO as stored, MS an operand, curve 1 linear (the default), 2 square, 3 hyperbolic.
        int64_t to = 0, curve = 1;
        if (!need(3) || !ParseInt(t[1], &to) || !ParseOperand(t[2], &r)) return error.empty() ? (error = "bad " + a, false) : false;
        if (t.size() == 5 && t[3] == "curve" && ParseInt(t[4], &curve)) {
        } else if (t.size() != 3) {
            return error = "bad " + a + " options", false;
        }
        const bool wide = a == "pitchfade" || a == "stretchfade";
        if (to < 0 || to > (wide ? 0x3FFF : 0xFF) || curve < (wide ? -4 : -64) || curve > (wide ? 3 : 63)) return error = a + " value out of range", false;
        type = a == "fade" ? 5 : a == "dryfade" ? 6 : a == "sfxfade" ? 7 : a == "pitchfade" ? 17 : 18;
        rk = r.kind;
        act = wide ? Bits(Bits(Bits(0, 0, 14, to), 14, 3, curve), 18, 14, r.value) : Bits(Bits(Bits(0, 0, 8, to), 8, 7, curve), 16, 16, r.value);
    } else if (a == "loadbank" || a == "unloadbank") {
        if (!need(2) || !ParseOperand(t[1], &r)) return error.empty() ? (error = "bad " + a, false) : false;
        type = 16, rk = r.kind, act = Bits(Bits(0, 0, 8, r.value), 8, 8, a == "unloadbank");
    } else if (a == "raw") {
        int64_t ty, w;
        if (!need(3) || !ParseInt(t[1], &ty) || !ParseInt(t[2], &w) || ty < 0 || ty > 127) return error.empty() ? (error = "bad raw", false) : false;
        type = uint32_t(ty), act = uint32_t(w);
    } else {
        return error = "unknown action " + a, false;
    }
    uint32_t w1 = 0;
    w1 = Bits(w1, 8, 7, type), w1 = Bits(w1, 16, 2, lk), w1 = Bits(w1, 18, 2, rk), w1 = Bits(w1, 20, 3, assess), w1 = Bits(w1, 23, 3, comparison);
    out.push_back(track), out.push_back(w1), out.push_back(act);
    return true;
}

}  // namespace

// ---- banks ----

bool BuildMusicBank(const std::string& text, const FileLoader& load, std::vector<uint8_t>& out, std::string& error) {
    struct Sample {
        audio::SampleSource source;
        uint32_t beats = 0;
        double decay = 0.0;
    };
    std::vector<Sample> samples;
    bool subbank = false;
    uint32_t beats = 0;
    double rate = 32000.0, decay = 0.0;
    std::istringstream in(text);
    int lineNo = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        const std::vector<std::string> t = Tokens(line);
        if (t.empty()) continue;
        audio::SampleSource source;
        int64_t v = 0;
        if (t[0] == "beats" && t.size() == 2 && ParseInt(t[1], &v) && v >= 0 && v <= 64) {
            beats = uint32_t(v), subbank = true;
            continue;
        }
        double d = 0.0;
        if (t[0] == "decay" && t.size() == 2 && ParseDouble(t[1], &d) && d >= 0.0 && d <= 60.0) {
            decay = d;
            continue;
        }
        if (t[0] == "rate" && t.size() == 2 && ParseInt(t[1], &v) && v >= 1000 && v <= 48000) {
            rate = double(v);
            continue;
        }
        if (t[0] == "tone" && (t.size() == 3 || t.size() == 4)) {
            double hz, seconds, amplitude = 0.5;
            if (!ParseDouble(t[1], &hz) || !ParseDouble(t[2], &seconds) || (t.size() == 4 && !ParseDouble(t[3], &amplitude)) || hz < 0 ||
                seconds <= 0 || seconds > 600 || amplitude < 0 || amplitude > 1) {
                error = "line " + std::to_string(lineNo) + ": bad tone";
                return false;
            }
            const size_t n = size_t(std::llround(seconds * rate));
            source.sampleRate = uint32_t(rate);
            source.interleaved.resize(n);
            for (size_t i = 0; i < n; ++i) source.interleaved[i] = float(amplitude * std::sin(2.0 * M_PI * hz * double(i) / rate));
        } else if (t[0] == "wav" && t.size() == 2) {
            std::vector<uint8_t> bytes;
            std::string reason;
            if (!load(t[1], &bytes) || !audio::ReadWav(bytes, &source, &reason)) {
                error = "line " + std::to_string(lineNo) + ": cannot read " + t[1] + (reason.empty() ? "" : ": " + reason);
                return false;
            }
            if (source.channels != 1 || source.sampleRate != 32000) {
                error = "line " + std::to_string(lineNo) + ": " + t[1] + " is not 32 kHz mono";
                return false;
            }
        } else {
            error = "line " + std::to_string(lineNo) + ": expected tone HZ SECONDS [AMPLITUDE], wav FILE, beats N or rate HZ";
            return false;
        }
        if (beats > 1 && source.interleaved.size() < beats) {
            error = "line " + std::to_string(lineNo) + ": fewer samples than beats";
            return false;
        }
        samples.push_back({source, beats, decay});
    }
    if (samples.empty()) {
        error = "a bank needs a sample";
        return false;
    }
    // The pieces: a stream bank's samples whole, a sub-bank's one a beat (memory samples).
    struct Piece {
        uint32_t index, beat;
        audio::SampleFile file;
        uint32_t headerBytes;
    };
    std::vector<Piece> pieces;
    for (size_t i = 0; i < samples.size(); ++i) {
        const audio::SampleSource& src = samples[i].source;
        const uint32_t parts = subbank ? std::max<uint32_t>(1, samples[i].beats) : 1;
        const size_t total = src.interleaved.size();
        for (uint32_t b = 0; b < parts; ++b) {
            audio::SampleSource part = src;
            const size_t from = total * b / parts, to = total * (b + 1) / parts;
            part.interleaved.assign(src.interleaved.begin() + std::ptrdiff_t(from), src.interleaved.begin() + std::ptrdiff_t(to));
            // Each beat (or sample) struck anew: an exponential fall from its start.
            if (samples[i].decay > 0.0)
                for (size_t k = 0; k < part.interleaved.size(); ++k)
                    part.interleaved[k] *= float(std::exp(-double(k) / (samples[i].decay * double(src.sampleRate))));
            audio::SampleHeaderDesc header;
            header.formatVersion = 1, header.codec = audio::kCodecP6B0, header.channels = 1, header.sampleRate = src.sampleRate;
            header.playType = subbank ? 0 : 1;
            header.numSamples = uint32_t(part.interleaved.size());
            audio::SampleFile file = audio::WriteSample(header, part, 4096);
            if (file.memory.empty()) {
                error = "sample " + std::to_string(i) + " could not be written";
                return false;
            }
            const uint32_t headerBytes = uint32_t(audio::WriteSampleHeader(header).size());
            pieces.push_back({uint32_t(i), b, std::move(file), headerBytes});
        }
    }
    // Head, records, headers (with a sub-bank's data after each), then a stream bank's data.
    const size_t n = pieces.size();
    out.assign(40 + 28 * n, 0);
    std::memcpy(out.data(), "MUSx", 4);
    Put32(out, 4, uint32_t(n));
    std::vector<uint32_t> headerAt(n), dataAt(n, 0);
    for (size_t i = 0; i < n; ++i) {
        Align(out, 16);
        headerAt[i] = uint32_t(out.size());
        out.insert(out.end(), pieces[i].file.memory.begin(), pieces[i].file.memory.end());
    }
    if (!subbank)
        for (size_t i = 0; i < n; ++i) {
            Align(out, 128);
            dataAt[i] = uint32_t(out.size());
            out.insert(out.end(), pieces[i].file.stream.begin(), pieces[i].file.stream.end());
        }
    for (size_t i = 0; i < n; ++i) {
        const size_t r = 40 + 28 * i;
        const Piece& p = pieces[i];
        Put16(out, r + 4, p.index);
        Put16(out, r + 6, p.beat);
        Put32(out, r + 8, headerAt[i] / 16);
        Put32(out, r + 12, dataAt[i] / 128);
        if (subbank) {
            Put32(out, r + 16, p.headerBytes);
            Put32(out, r + 20, uint32_t(p.file.memory.size()) - p.headerBytes);
        } else {
            Put32(out, r + 16, uint32_t(p.file.memory.size()));
            Put32(out, r + 20, uint32_t(p.file.stream.size()));
        }
    }
    return true;
}

bool ReadMusicBank(const std::vector<uint8_t>& b, BankLayout* layout, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    if (b.size() < 40 || std::memcmp(b.data(), "MUSx", 4) != 0) return fail("not a music bank");
    const uint32_t n = Get32(b, 4);
    if (uint64_t(40) + 28ull * n > b.size()) return fail("the records run past the file");
    *layout = BankLayout{};
    layout->cacheBytes = uint32_t(b.size());
    for (uint32_t i = 0; i < n; ++i) {
        const size_t r = 40 + 28 * size_t(i);
        const uint64_t header = 16ull * Get32(b, r + 8), data = 128ull * Get32(b, r + 12);
        if (header + 8 > b.size() || data > b.size()) return fail("a record points past the file");
        // The header's sample count and rate give the length.
        const uint32_t w0 = Get32(b, size_t(header)), w1 = Get32(b, size_t(header) + 4);
        const uint32_t rate = w0 & 0x3FFFF;
        const uint32_t samples = w1 & 0x1FFFFFFF;
        const uint32_t ms = rate ? uint32_t(uint64_t(samples) * 1000 / rate) : 0;
        // Memory samples (play type 0) make a sub-bank: a record a beat, grouped by index.
        const bool memory = (w1 >> 30) == 0;
        if (i == 0) layout->subbank = memory;
        if (memory != layout->subbank) return fail("streamed and memory samples are mixed");
        if (memory) {
            const uint32_t index = Get16(b, r + 4);
            if (!layout->indices.empty() && layout->indices.back() == index) {
                layout->milliseconds.back() += ms;
            } else {
                layout->indices.push_back(index);
                layout->milliseconds.push_back(ms);
                layout->blocks.push_back(0);
            }
            continue;
        }
        layout->blocks.push_back(uint32_t(data / 128));
        layout->milliseconds.push_back(ms);
        layout->cacheBytes = std::min<uint32_t>(layout->cacheBytes, uint32_t(data));
    }
    return true;
}

std::string DumpMusicBank(const std::vector<uint8_t>& bytes) {
    BankLayout layout;
    std::string error;
    if (!ReadMusicBank(bytes, &layout, &error)) return "music bank: " + error + "\n";
    if (layout.subbank) {
        std::string out = "music sub-bank: " + std::to_string(layout.indices.size()) + " samples, " + std::to_string(Get32(bytes, 4)) +
                          " beat records, " + std::to_string(bytes.size()) + " bytes\n";
        for (size_t i = 0; i < layout.indices.size(); ++i)
            out += "  sample " + std::to_string(layout.indices[i]) + ": " + std::to_string(layout.milliseconds[i]) + " ms\n";
        return out;
    }
    std::string out = "music bank: " + std::to_string(layout.blocks.size()) + " samples, header cache " +
                      std::to_string(layout.cacheBytes) + " bytes\n";
    for (size_t i = 0; i < layout.blocks.size(); ++i)
        out += "  sample " + std::to_string(i) + ": block " + std::to_string(layout.blocks[i]) + ", " +
               std::to_string(layout.milliseconds[i]) + " ms\n";
    return out;
}

// ---- maps ----

bool BuildMusicMap(const std::string& text, const FileLoader& load, std::vector<uint8_t>& out, std::string& error) {
    uint32_t project = 0, generate = 1, major = 5, minor = 3;
    std::vector<Node> nodes;
    std::vector<Event> events;
    std::vector<Track> tracks;
    std::vector<std::pair<uint32_t, uint32_t>> samples;
    std::vector<std::vector<uint32_t>> routers;
    std::vector<std::pair<std::string, int32_t>> vars;
    enum { kNone, kNode, kEvent } in = kNone;
    std::istringstream text_in(text);
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    for (std::string line; std::getline(text_in, line);) {
        ++lineNo;
        const std::vector<std::string> t = Tokens(line);
        if (t.empty()) continue;
        int64_t v = 0, w = 0;
        if (t[0] == "project" && t.size() == 2 && ParseInt(t[1], &v)) {
            project = uint32_t(v), in = kNone;
        } else if (t[0] == "generate" && t.size() == 2 && ParseInt(t[1], &v)) {
            generate = uint32_t(v), in = kNone;
        } else if (t[0] == "version" && t.size() == 3 && ParseInt(t[1], &v) && ParseInt(t[2], &w)) {
            major = uint32_t(v), minor = uint32_t(w), in = kNone;
        } else if (t[0] == "sample" && t.size() == 3 && ParseInt(t[1], &v) && ParseInt(t[2], &w)) {
            samples.emplace_back(uint32_t(v), uint32_t(w)), in = kNone;
        } else if (t[0] == "track") {
            Track tr;
            tr.startingsample = uint32_t(samples.size());
            bool haveAram = false;
            for (size_t i = 1; i < t.size(); ++i) {
                if (t[i] == "stream" && i + 1 < t.size()) {
                    std::vector<uint8_t> bytes;
                    BankLayout layout;
                    std::string why;
                    if (!load(t[++i], &bytes)) return fail("cannot read " + t[i]);
                    if (!ReadMusicBank(bytes, &layout, &why)) return fail(t[i] + ": " + why);
                    for (size_t s = 0; s < layout.blocks.size(); ++s) samples.emplace_back(layout.blocks[s], layout.milliseconds[s]);
                    if (!haveAram) tr.maxaram = layout.cacheBytes;
                } else if (t[i] == "maxaram" && i + 1 < t.size() && ParseInt(t[++i], &v)) {
                    tr.maxaram = uint32_t(v), haveAram = true;
                } else if (t[i] == "subbanks" && i + 1 < t.size() && ParseInt(t[++i], &v)) {
                    tr.subbanks = uint32_t(v);
                } else if (t[i] == "maxmram" && i + 1 < t.size() && ParseInt(t[++i], &v)) {
                    tr.maxmram = uint32_t(v);
                } else if (t[i] == "purge" && i + 1 < t.size() && ParseInt(t[++i], &v) && v >= 0 && v <= 2) {
                    tr.purgemode = uint32_t(v);
                } else if (t[i] == "subbank" && i + 2 < t.size()) {
                    // subbank FILE PRIORITY [KB [MRAMKB]]: its samples join the table, the sub-bank in the offset's high half.
                    std::vector<uint8_t> bytes;
                    BankLayout layout;
                    std::string why;
                    const std::string file = t[++i];
                    if (!load(file, &bytes)) return fail("cannot read " + file);
                    if (!ReadMusicBank(bytes, &layout, &why)) return fail(file + ": " + why);
                    if (!layout.subbank) return fail(file + " is not a sub-bank");
                    SubBank sb;
                    if (!ParseInt(t[++i], &v) || v < 0) return fail("bad sub-bank priority");
                    sb.priority = uint32_t(v);
                    sb.aram = uint32_t((bytes.size() + 1023) / 1024);
                    if (i + 1 < t.size() && ParseInt(t[i + 1], &v) && v >= 0) sb.aram = uint32_t(v), ++i;
                    if (i + 1 < t.size() && ParseInt(t[i + 1], &v) && v >= 0) sb.mram = uint32_t(v), ++i;
                    const uint32_t n = uint32_t(tr.records.size());
                    if (n > 0xFFFF) return fail("too many sub-banks");
                    for (size_t k = 0; k < layout.indices.size(); ++k)
                        samples.emplace_back(n << 16 | layout.indices[k], layout.milliseconds[k]);
                    tr.records.push_back(sb);
                    tr.subbanks = std::max<uint32_t>(tr.subbanks, uint32_t(tr.records.size()));
                } else {
                    return fail("bad track option " + t[i]);
                }
            }
            tracks.push_back(tr), in = kNone;
        } else if (t[0] == "node" && t.size() >= 2) {
            Node n;
            size_t i = 2;
            if (t[1] == "entry") n.index = 0;
            else if (t[1] == "random") n.index = -2;
            else if (t[1] == "play" && t.size() > 2 && ParseInt(t[2], &v)) n.index = int32_t(v + 1), i = 3;
            else if (t[1] == "repeat" && t.size() > 2 && ParseInt(t[2], &v)) n.index = -1, n.repeat = int32_t(v), i = 3;
            else if (t[1] == "event" && t.size() > 2 && ParseInt(t[2], &v)) n.index = -3, n.extra = Bits(0, 0, 24, v), i = 3;
            else return fail("bad node kind");
            for (; i < t.size(); ++i) {
                const std::string& o = t[i];
                auto value = [&](uint32_t* field) {
                    if (i + 1 >= t.size() || !ParseInt(t[i + 1], &v)) return false;
                    *field = uint32_t(v), ++i;
                    return true;
                };
                uint32_t channelset = 0;
                if (o == "track" ? value(&n.track)
                    : o == "part" ? value(&n.part)
                    : o == "section" ? value(&n.section)
                    : o == "beats" ? value(&n.beats)
                    : o == "bars" ? value(&n.bars)
                    : o == "notes" ? value(&n.notes)
                    : o == "router" ? value(&n.router)
                    : o == "synch" ? value(&n.synch)
                    : o == "channelset" ? (value(&channelset) ? (n.extra = Bits(n.extra, 24, 4, channelset), true) : false)
                    : o == "controller" ? (n.controller = 1, true)
                    : o == "forcesynch" ? (n.extra = Bits(n.extra, 0, 1, 1), true)
                    : o == "playbeats" ? (n.extra = Bits(n.extra, 1, 1, 1), true)
                    : o == "channelbranching" ? (n.channelbranching = true, true)
                                             : false)
                    continue;
                return fail("bad node option " + o);
            }
            nodes.push_back(n), in = kNode;
        } else if (t[0] == "branch" && in == kNode && t.size() == 4) {
            int64_t lo, hi, dst = 0xFFFF;
            if (!ParseInt(t[1], &lo) || !ParseInt(t[2], &hi) || (t[3] != "none" && !ParseInt(t[3], &dst)) || lo < -128 || hi > 127)
                return fail("bad branch");
            nodes.back().branches.push_back(uint32_t(uint8_t(int8_t(lo))) << 24 | uint32_t(uint8_t(int8_t(hi))) << 16 | uint32_t(dst & 0xFFFF));
        } else if (t[0] == "router") {
            std::vector<uint32_t> words;
            for (size_t i = 1; i < t.size(); ++i) {
                const size_t gt = t[i].find('>');
                if (gt == std::string::npos || !ParseInt(t[i].substr(0, gt), &v) || !ParseInt(t[i].substr(gt + 1), &w))
                    return fail("bad router pair " + t[i]);
                words.push_back(uint32_t(v & 0xFFFF) << 16 | uint32_t(w & 0xFFFF));
            }
            routers.push_back(words), in = kNone;
        } else if (t[0] == "var" && t.size() == 3 && ParseInt(t[2], &v) && t[1].size() < 16) {
            vars.emplace_back(t[1], int32_t(v)), in = kNone;
        } else if (t[0] == "event" && t.size() >= 2 && ParseInt(t[1], &v)) {
            Event e;
            e.id = uint32_t(v) & 0x00FFFFFF;
            for (size_t i = 2; i < t.size(); ++i) {
                if (t[i] == "expiry" && i + 1 < t.size() && ParseInt(t[++i], &w)) e.expiry = uint32_t(w);
                else if (t[i] == "priority" && i + 1 < t.size() && ParseInt(t[++i], &w) && w >= -8 && w <= 7) e.priority = int32_t(w);
                else if (t[i] == "track" && i + 1 < t.size() && ParseInt(t[++i], &w)) e.track = uint32_t(w);
                else if (t[i] == "filtered") e.filtered = true;
                else return fail("bad event option " + t[i]);
            }
            events.push_back(e), in = kEvent;
        } else if (in == kEvent && t[0] != "event") {
            // Inside an event every other line is an action.
            if (events.back().actions.size() / 3 >= 255) return fail("an event holds at most 255 actions");
            if (!ParseAction(t, events.back().track, events.back().actions, error)) return fail(error);
            error.clear();
        } else {
            return fail("cannot read '" + line + "'");
        }
    }
    for (const Node& n : nodes)
        if (n.branches.size() > 31) return error = "a node holds at most 31 branches", false;

    // Layout.
    std::vector<uint8_t>& b = out;
    b.assign(72, 0);
    std::memcpy(b.data(), "MVNx", 4);
    b[4] = uint8_t(major), b[5] = uint8_t(minor);
    Put16(b, 10, generate);
    b[12] = uint8_t(project), b[13] = uint8_t(tracks.size()), b[14] = 1, b[15] = uint8_t(events.size()), b[16] = uint8_t(routers.size()),
    b[17] = uint8_t(vars.size());
    Put16(b, 18, uint32_t(nodes.size()));
    auto mark = [&](size_t field) {
        Align(b, 4);
        Put32(b, field, uint32_t(b.size()));
    };
    // Nodes.
    mark(20);
    const size_t nodeTable = b.size();
    b.resize(b.size() + 2 * nodes.size());
    mark(24);
    for (size_t i = 0; i < nodes.size(); ++i) {
        Align(b, 4);
        if (b.size() / 4 > 0xFFFF) return error = "the map is too large for its offset tables", false;
        Put16(b, nodeTable + 2 * i, uint32_t(b.size() / 4));
        const Node& n = nodes[i];
        uint32_t w0 = 0, w1 = 0, w2 = 0;
        w0 = Bits(w0, 0, 16, n.index), w0 = Bits(w0, 16, 5, n.track), w0 = Bits(w0, 21, 6, n.section), w0 = Bits(w0, 27, 5, n.repeat);
        w1 = Bits(w1, 0, 12, n.router), w1 = Bits(w1, 12, 5, int64_t(n.branches.size())), w1 = Bits(w1, 17, 3, n.controller),
        w1 = Bits(w1, 20, 4, n.beats), w1 = Bits(w1, 24, 8, n.bars);
        w2 = Bits(w2, 0, 16, n.part), w2 = Bits(w2, 24, 4, n.notes), w2 = Bits(w2, 28, 2, n.synch), w2 = Bits(w2, 30, 1, n.channelbranching);
        Append32(b, w0), Append32(b, w1), Append32(b, w2), Append32(b, n.extra);
        for (uint32_t br : n.branches) Append32(b, br);
    }
    // Events.
    mark(28);
    const size_t eventTable = b.size();
    b.resize(b.size() + 2 * events.size());
    mark(32);
    for (size_t i = 0; i < events.size(); ++i) {
        Align(b, 4);
        if (b.size() / 4 > 0xFFFF) return error = "the map is too large for its offset tables", false;
        Put16(b, eventTable + 2 * i, uint32_t(b.size() / 4));
        const Event& e = events[i];
        uint32_t w4 = 0;
        w4 = Bits(w4, 12, 4, e.priority), w4 = Bits(w4, 17, 1, e.filtered);
        Append32(b, 0), Append32(b, e.expiry), Append32(b, 0), Append32(b, e.id << 8 | uint32_t(e.actions.size() / 3)), Append32(b, w4);
        for (uint32_t word : e.actions) Append32(b, word);
    }
    // Variables.
    mark(36);
    for (const auto& [name, value] : vars) {
        const size_t at = b.size();
        b.resize(at + 20, 0);
        std::memcpy(b.data() + at, name.data(), name.size());
        Put32(b, at + 16, uint32_t(value));
    }
    // Routers: the word counts, then the words.
    mark(40);
    {
        const size_t table = b.size();
        b.resize(b.size() + 4 * (routers.size() + 1));
        uint32_t word = uint32_t(b.size() / 4);
        Put32(b, table, word);
        for (size_t r = 0; r < routers.size(); ++r) {
            for (uint32_t pair : routers[r]) Append32(b, pair);
            word = uint32_t(b.size() / 4);
            Put32(b, table + 4 * (r + 1), word);
        }
    }
    // Tracks.
    mark(44);
    const size_t trackTable = b.size();
    b.resize(b.size() + 4 * tracks.size());
    mark(48);
    for (size_t i = 0; i < tracks.size(); ++i) {
        Put32(b, trackTable + 4 * i, uint32_t(b.size() / 4));
        const Track& tr = tracks[i];
        Append32(b, tr.startingsample);
        Append32(b, tr.subbanks << 16 | tr.purgemode);
        Append32(b, 0), Append32(b, tr.maxaram), Append32(b, tr.maxmram);
        for (uint32_t k = 0; k < tr.subbanks; ++k) {
            const SubBank sb = k < tr.records.size() ? tr.records[k] : SubBank{};
            Append32(b, 0), Append32(b, sb.priority), Append32(b, sb.aram), Append32(b, sb.mram);
        }
    }
    // Samples to the end.
    mark(52);
    for (const auto& [offset, duration] : samples) Append32(b, offset), Append32(b, duration);
    Put32(b, 56, uint32_t(b.size()));
    return true;
}

std::string DumpMusicMap(const std::vector<uint8_t>& b) {
    if (b.size() < 72 || std::memcmp(b.data(), "MVNx", 4) != 0) return "music map: not a music map\n";
    char line[160];
    std::string out;
    std::snprintf(line, sizeof line, "music map %u.%u: project %u, generate %u, %u tracks, %u events, %u routers, %u variables, %u nodes, %u bytes\n",
                  b[4], b[5], b[12], Get16(b, 10), b[13], b[15], b[16], b[17], Get16(b, 18), Get32(b, 56));
    out += line;
    const uint32_t numnodes = Get16(b, 18), nodeTable = Get32(b, 20);
    for (uint32_t n = 0; n < numnodes && nodeTable + 2 * n + 2 <= b.size(); ++n) {
        const size_t at = 4 * size_t(Get16(b, nodeTable + 2 * n));
        if (at + 16 > b.size()) break;
        const uint32_t w0 = Get32(b, at), w1 = Get32(b, at + 4), w2 = Get32(b, at + 8);
        std::snprintf(line, sizeof line, "  node %u: index %d track %u part %u beats %u bars %u branches", n, int16_t(w0 >> 16), (w0 >> 11) & 31,
                      w2 >> 16, (w1 >> 8) & 15, w1 & 255);
        out += line;
        const uint32_t branches = (w1 >> 15) & 31;
        for (uint32_t i = 0; i < branches && at + 20 + 4 * i <= b.size(); ++i) {
            const uint32_t br = Get32(b, at + 16 + 4 * i);
            std::snprintf(line, sizeof line, " [%d..%d]->%u", int8_t(br >> 24), int8_t(br >> 16), br & 0xFFFF);
            out += line;
        }
        out += "\n";
    }
    const uint32_t numevents = b[15], eventTable = Get32(b, 28);
    for (uint32_t e = 0; e < numevents && eventTable + 2 * e + 2 <= b.size(); ++e) {
        const size_t at = 4 * size_t(Get16(b, eventTable + 2 * e));
        if (at + 20 > b.size()) break;
        std::snprintf(line, sizeof line, "  event 0x%06x: %u actions, expiry %u\n", Get32(b, at + 12) >> 8, Get32(b, at + 12) & 255, Get32(b, at + 4));
        out += line;
    }
    return out;
}

int RunMusic(int argc, const char* const* argv) {
    constexpr const char* kUsage =
        "usage: corvalo-tool music map IN.txt OUT.mpf   (stream banks named in the text are read beside it)\n"
        "       corvalo-tool music bank IN.txt OUT.mus   (a stream bank, or a sub-bank when the text has beats)\n"
        "       corvalo-tool music dump FILE\n";
    if (argc < 3) return std::fputs(kUsage, stderr), 2;
    const std::string command = argv[1];
    auto folderOf = [](const std::string& path) {
        const size_t slash = path.find_last_of('/');
        return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    };
    if (command == "dump" && argc == 3) {
        std::vector<uint8_t> bytes;
        if (!ReadHostFile(argv[2], bytes)) return std::fprintf(stderr, "corvalo-tool music: cannot read %s\n", argv[2]), 1;
        std::fputs((bytes.size() >= 4 && std::memcmp(bytes.data(), "MUSx", 4) == 0 ? DumpMusicBank(bytes) : DumpMusicMap(bytes)).c_str(), stdout);
        return 0;
    }
    if ((command == "map" || command == "bank") && argc == 4) {
        std::string text;
        if (!ReadHostFile(argv[2], text)) return std::fprintf(stderr, "corvalo-tool music: cannot read %s\n", argv[2]), 1;
        const std::string folder = folderOf(argv[2]);
        const FileLoader load = [&](const std::string& name, std::vector<uint8_t>* bytes) {
            return ReadHostFile(name.empty() || name[0] == '/' ? name : folder + "/" + name, *bytes);
        };
        std::vector<uint8_t> out;
        std::string error;
        const bool ok = command == "map" ? BuildMusicMap(text, load, out, error) : BuildMusicBank(text, load, out, error);
        if (!ok) return std::fprintf(stderr, "corvalo-tool music: %s: %s\n", argv[2], error.c_str()), 1;
        std::ofstream file(argv[3], std::ios::binary);
        file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
        return file ? 0 : (std::fprintf(stderr, "corvalo-tool music: cannot write %s\n", argv[3]), 1);
    }
    return std::fputs(kUsage, stderr), 2;
}

}  // namespace corvalo::tools::music
