#include "tools/speech/SpeechWriter.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>
#include <sstream>

#include "tools/audio/SampleWriter.h"
#include "tools/big/BigWriter.h"

namespace corvalo::tools::speech {

namespace {

namespace fs = std::filesystem;

uint32_t Pad4(uint32_t n) { return (n + 3u) & ~3u; }

void Put8(std::vector<uint8_t>& out, uint32_t at, uint32_t v) { out[at] = uint8_t(v); }
void Put16(std::vector<uint8_t>& out, uint32_t at, uint32_t v) {
    out[at] = uint8_t(v >> 8);
    out[at + 1] = uint8_t(v);
}
void Put32(std::vector<uint8_t>& out, uint32_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) out[at + k] = uint8_t(v >> (24 - 8 * k));
}
void Grow(std::vector<uint8_t>& out, uint32_t size) {
    if (out.size() < size) out.resize(size, 0);
}

uint32_t EventSize(const Event& e) {
    const uint32_t nS = uint32_t(e.sentences.size()), nR = uint32_t(e.rules.size());
    const uint32_t ruleBytes = (nR + 7) / 8;
    uint32_t size = 12 + Pad4(2 * nS) + Pad4(3 * nR) + Pad4(2 * nS * ruleBytes) + Pad4(3 * uint32_t(e.contextRows.size()));
    if (e.flags & 0x08) size += Pad4(4 + 2 * nS);
    if (e.flags & 0x10) size += Pad4(2 + 2 * uint32_t(e.follow.size()));
    return size;
}

uint32_t SentenceSize(const Sentence& s) {
    const uint32_t phrases = uint32_t(s.phrases.size()) + s.extraPhraseCount;
    return 8 + Pad4(phrases) + 4 * uint32_t(s.contexts.size()) + 4u * s.numMatchParms;
}

}  // namespace

std::vector<uint8_t> WriteDatabase(const Database& db) {
    std::vector<uint8_t> out(24, 0);
    const uint32_t nE = uint32_t(db.events.size());
    out[0] = db.majorRev, out[1] = db.minorRev;
    out[8] = db.projectID, out[9] = db.datID;
    Put16(out, 16, nE);
    out[18] = db.numGlobalMatchParms;
    Put16(out, 20, db.filterLength);
    Put16(out, 22, db.filterPriority);
    Grow(out, 24 + Pad4(2 * nE));
    const uint32_t globals = uint32_t(out.size());
    out.resize(globals + Pad4(db.numGlobalMatchParms), 0xFF);
    for (uint32_t j = 0; j < nE; ++j) {
        const Event& e = db.events[j];
        const uint32_t at = uint32_t(out.size());
        Put16(out, 24 + 2 * j, at / 4);
        Grow(out, at + EventSize(e));
        Put16(out, at, e.id);
        Put16(out, at + 2, e.expiry);
        Put16(out, at + 4, e.priority);
        const uint32_t nS = uint32_t(e.sentences.size()), nR = uint32_t(e.rules.size());
        Put8(out, at + 6, nS);
        Put8(out, at + 7, nR);
        Put8(out, at + 8, (uint32_t(e.contextRows.size()) << 4) | (e.repeatLimit & 0x0F));
        Put8(out, at + 9, uint8_t(e.frequency));
        Put8(out, at + 10, e.flags);
        Put8(out, at + 11, uint8_t(e.numParms));
        uint32_t p = at + 12 + Pad4(2 * nS);
        for (uint32_t r = 0; r < nR; ++r) {
            Put8(out, p + 3 * r, e.rules[r].id);
            Put8(out, p + 3 * r + 1, e.rules[r].parm);
            Put8(out, p + 3 * r + 2, e.rules[r].kind);
        }
        p += Pad4(3 * nR);
        const uint32_t L = (nR + 7) / 8;
        for (uint32_t s = 0; s < nS; ++s)
            for (uint32_t k = 0; k < L; ++k) {
                Put8(out, p + s * L + k, e.sentences[s].ruleValues >> (24 - 8 * k));
                Put8(out, p + (nS + s) * L + k, e.sentences[s].ruleMask >> (24 - 8 * k));
            }
        p += Pad4(2 * nS * L);
        for (uint32_t r = 0; r < e.contextRows.size(); ++r) Put8(out, p + 3 * r + 1, e.contextRows[r]);
        p += Pad4(3 * uint32_t(e.contextRows.size()));
        if (e.flags & 0x08) {
            Put32(out, p, e.exactTypes);
            for (uint32_t s = 0; s < nS; ++s) Put16(out, p + 4 + 2 * s, e.sentences[s].exactMask);
            p += Pad4(4 + 2 * nS);
        }
        if (e.flags & 0x10) {
            Put8(out, p, uint32_t(e.follow.size()));
            for (uint32_t k = 0; k < e.follow.size(); ++k) Put16(out, p + 2 + 2 * k, e.follow[k]);
        }
        for (uint32_t s = 0; s < nS; ++s) {
            const Sentence& sentence = e.sentences[s];
            const uint32_t sat = uint32_t(out.size());
            Put16(out, at + 12 + 2 * s, (sat - at) / 4);
            Grow(out, sat + SentenceSize(sentence));
            const uint32_t phrases = uint32_t(sentence.phrases.size()) + sentence.extraPhraseCount;
            Put8(out, sat, sentence.expWeight);
            Put8(out, sat + 1, sentence.frequency);
            Put8(out, sat + 2, (phrases << 2) | (sentence.shortRule & 3));
            Put8(out, sat + 3, sentence.numMatchParms);
            Put8(out, sat + 4, uint32_t(sentence.contexts.size()));
            const uint32_t contexts = sat + 8 + Pad4(phrases);
            for (uint32_t c = 0; c < sentence.contexts.size(); ++c) Put32(out, contexts + 4 * c, sentence.contexts[c]);
            for (uint32_t ph = 0; ph < sentence.phrases.size(); ++ph) {
                const Phrase& phrase = sentence.phrases[ph];
                const uint32_t pat = uint32_t(out.size());
                Put8(out, sat + 8 + ph, (pat - sat) / 4);
                Grow(out, pat + 8 + 8 * uint32_t(phrase.filters.size()));
                Put16(out, pat, phrase.bankID);
                Put8(out, pat + 2, phrase.bankIDIndex);
                Put8(out, pat + 3, phrase.bankType);
                Put8(out, pat + 4, uint32_t(phrase.filters.size()));
                for (uint32_t f = 0; f < phrase.filters.size(); ++f) {
                    const uint32_t fat = pat + 8 + 8 * f;
                    Put32(out, fat, phrase.filters[f].values);
                    Put8(out, fat + 4, phrase.filters[f].source);
                    Put8(out, fat + 5, phrase.filters[f].constantRule);
                    Put8(out, fat + 6, phrase.filters[f].slot);
                }
            }
        }
    }
    if (!db.interfaceNames.empty()) {
        const uint32_t table = uint32_t(out.size());
        Put32(out, 4, table);
        Grow(out, table + 32 * nE);
        std::string strings;
        for (uint32_t j = 0; j < nE && j < db.interfaceNames.size(); ++j) {
            Put32(out, table + 32 * j, uint32_t(strings.size()));
            strings += db.interfaceNames[j];
            strings.push_back('\0');
        }
        out.insert(out.end(), strings.begin(), strings.end());
        Grow(out, Pad4(uint32_t(out.size())));
    }
    return out;
}

std::vector<uint8_t> WriteBankHeader(const Bank& bank) {
    const uint32_t N = uint32_t(bank.samples.size()), P = bank.numParms;
    std::vector<uint8_t> out(16, 0);
    Put16(out, 0, bank.type);
    Put8(out, 2, (bank.cycle ? 0x80 : 0) | (P & 0x7F));
    Put8(out, 3, N);
    Put32(out, 4, bank.subID);
    Put8(out, 8, bank.sampleRepeat);
    Put8(out, 9, bank.blockSize);
    Put16(out, 10, bank.bankBlocks);
    Put16(out, 12, bank.numSubBanks);
    std::vector<uint32_t> masks(P, 0);
    for (const BankSample& s : bank.samples) {
        const uint32_t at = uint32_t(out.size());
        Grow(out, at + 2 + P);
        Put16(out, at, s.startBlock);
        for (uint32_t i = 0; i < P; ++i) {
            const uint32_t v = i < s.parms.size() ? s.parms[i] : 0;
            Put8(out, at + 2 + i, v);
            if (v < 32) masks[i] |= 1u << v;
        }
    }
    Grow(out, Pad4(uint32_t(out.size())));
    for (uint32_t m : masks) {
        const uint32_t at = uint32_t(out.size());
        Grow(out, at + 4);
        Put32(out, at, m);
    }
    if (bank.cycle) {
        out.push_back(bank.cycleCount);
        out.resize(out.size() + (N + 7) / 8, 0);
    }
    if (bank.sampleRepeat) {
        out.push_back(uint8_t(bank.sampleRepeat - 1));  // so the first played sample lands in entry 0
        out.resize(out.size() + bank.sampleRepeat, 0xFF);
    }
    if (bank.numSubBanks != 0xFFFF) {
        std::vector<uint8_t> bits((N * bank.numSubBanks + 7) / 8, 0);
        for (size_t k = 0; k < bits.size() && k < bank.arrayBits.size(); ++k) bits[k] = bank.arrayBits[k];
        out.insert(out.end(), bits.begin(), bits.end());
    }
    return out;
}

// --- projects ------------------------------------------------------------------------------------

namespace {

constexpr uint32_t kRate = 22050;

struct ParsedSample {
    audio::SampleSource source;
    std::vector<uint8_t> parms;
    uint8_t codec = audio::kCodecP6B0;
};

// The codecs a speech sample may be written in, by the names the sample tool uses.
bool SpeechCodec(const std::string& name, uint8_t* out) {
    static const struct {
        const char* name;
        uint8_t codec;
    } kCodecs[] = {{"p6b0", audio::kCodecP6B0}, {"ql31", audio::kCodecQl31}, {"l32p", audio::kCodecL32P}, {"l32s", audio::kCodecL32S}};
    for (const auto& c : kCodecs)
        if (name == c.name) return *out = c.codec, true;
    return false;
}
struct ParsedBank {
    Bank bank;
    std::vector<ParsedSample> samples;
};

bool Number(const std::string& text, double* out) {
    char* end = nullptr;
    *out = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == 0;
}
bool Integer(const std::string& text, long lo, long hi, long* out) {
    char* end = nullptr;
    *out = std::strtol(text.c_str(), &end, 0);
    return !text.empty() && *end == 0 && *out >= lo && *out <= hi;
}
bool Unsigned32(const std::string& text, uint32_t* out) {
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    *out = uint32_t(v);
    return !text.empty() && *end == 0 && v <= 0xFFFFFFFFull;
}

// Mono at `rate`: channels averaged, other rates resampled linearly.
std::vector<float> ToSpeechRate(const audio::SampleSource& in, uint32_t rate) {
    const uint32_t ch = in.channels ? in.channels : 1;
    std::vector<float> mono(in.interleaved.size() / ch, 0.0f);
    for (size_t i = 0; i < mono.size(); ++i) {
        float sum = 0;
        for (uint32_t c = 0; c < ch; ++c) sum += in.interleaved[i * ch + c];
        mono[i] = sum / float(ch);
    }
    if (in.sampleRate == rate || mono.empty()) return mono;
    const size_t n = size_t(double(mono.size()) * rate / in.sampleRate);
    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i) {
        const double at = double(i) * in.sampleRate / rate;
        const size_t k = size_t(at);
        const double f = at - double(k);
        const float a = mono[std::min(k, mono.size() - 1)], b = mono[std::min(k + 1, mono.size() - 1)];
        out[i] = float(a + (b - a) * f);
    }
    return out;
}

}  // namespace

bool BuildProject(const std::string& text, const std::string& folder, std::vector<ProjectFile>* files, std::string* error) {
    std::string name = "Main";
    Database db;
    std::vector<ParsedBank> banks;
    Event* event = nullptr;
    Sentence* sentence = nullptr;
    ParsedBank* bank = nullptr;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) {
        *error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        long v = 0;
        if (w[0] == "project") {
            long p = 0, d = 0;
            if (w.size() != 4 || !Integer(w[2], 0, 255, &p) || !Integer(w[3], 0, 255, &d)) return fail("project NAME PROJECT DATABASE");
            name = w[1], db.projectID = uint8_t(p), db.datID = uint8_t(d);
        } else if (w[0] == "bank") {
            if (event || bank || w.size() < 2 || !Integer(w[1], 0, 65535, &v)) return fail("bank ID [parms P] [subid S] [repeat R] [cycle C]");
            banks.emplace_back();
            bank = &banks.back();
            bank->bank.type = uint16_t(v);
            for (size_t k = 2; k + 1 < w.size(); k += 2) {
                long x = 0;
                if (w[k] == "parms" && Integer(w[k + 1], 0, 127, &x)) bank->bank.numParms = uint8_t(x);
                else if (w[k] == "subid" && Integer(w[k + 1], 0, 0x7FFFFFFF, &x)) bank->bank.subID = uint32_t(x);
                else if (w[k] == "repeat" && Integer(w[k + 1], 0, 255, &x)) bank->bank.sampleRepeat = uint8_t(x);
                else if (w[k] == "cycle" && Integer(w[k + 1], 1, 255, &x)) bank->bank.cycle = true, bank->bank.cycleCount = uint8_t(x);
                else return fail("unknown bank setting " + w[k]);
            }
            if (w.size() % 2 != 0) return fail("a bank setting without its value");
        } else if (w[0] == "sample") {
            // sample tone HZ SECONDS AMPLITUDE [codec C] [rate R] : VALUES...   or
            // sample wav FILE [codec C] [rate R] : VALUES...   (p6b0 at 22050 Hz unless said)
            if (!bank) return fail("sample outside a bank");
            size_t colon = 0;
            while (colon < w.size() && w[colon] != ":") ++colon;
            ParsedSample s;
            const bool tone = w.size() >= 2 && w[1] == "tone";
            const size_t settings = tone ? 5 : 3;
            uint32_t rate = kRate;
            for (size_t k = settings; k < colon; k += 2) {
                long x = 0;
                if (k + 1 >= colon) return fail("a sample setting without its value");
                if (w[k] == "codec") {
                    if (!SpeechCodec(w[k + 1], &s.codec)) return fail("sample codec " + w[k + 1] + " (p6b0, ql31, l32p, l32s)");
                } else if (w[k] == "rate" && Integer(w[k + 1], 8000, 48000, &x)) {
                    rate = uint32_t(x);
                } else {
                    return fail("unknown sample setting " + w[k]);
                }
            }
            if (colon == w.size() || colon < settings) colon = 0;
            if (tone && colon) {
                double hz = 0, seconds = 0, amplitude = 0;
                if (!Number(w[2], &hz) || !Number(w[3], &seconds) || !Number(w[4], &amplitude) || hz <= 0 || seconds <= 0 || seconds > 60 ||
                    amplitude < 0 || amplitude > 1)
                    return fail("sample tone HZ SECONDS AMPLITUDE : VALUES");
                s.source.sampleRate = rate;
                const size_t n = size_t(std::lround(seconds * rate));
                for (size_t i = 0; i < n; ++i)
                    s.source.interleaved.push_back(float(amplitude * std::sin(2.0 * std::numbers::pi * hz * double(i) / rate)));
            } else if (w.size() >= 3 && w[1] == "wav" && colon) {
                std::ifstream in(fs::path(folder) / w[2], std::ios::binary);
                const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                std::string why;
                audio::SampleSource wav;
                if (bytes.empty() || !audio::ReadWav(bytes, &wav, &why)) return fail("cannot read " + w[2] + (why.empty() ? "" : ": " + why));
                s.source.sampleRate = rate;
                s.source.interleaved = ToSpeechRate(wav, rate);
            } else {
                return fail("sample tone HZ SECONDS AMPLITUDE : VALUES, or sample wav FILE : VALUES");
            }
            for (size_t k = colon + 1; k < w.size(); ++k) {
                long x = 0;
                if (!Integer(w[k], 0, 255, &x)) return fail("a sample parameter value is 0..255");
                s.parms.push_back(uint8_t(x));
            }
            if (s.parms.size() != bank->bank.numParms) return fail("the sample needs one value per bank parameter");
            if (bank->samples.size() == 255) return fail("at most 255 samples a bank");
            bank->samples.push_back(std::move(s));
        } else if (w[0] == "event") {
            if (event || bank || w.size() < 2 || !Integer(w[1], 0, 65535, &v)) return fail("event ID [parms N] [priority P] ...");
            db.events.emplace_back();
            event = &db.events.back();
            event->id = uint16_t(v);
            for (size_t k = 2; k + 1 < w.size(); k += 2) {
                long x = 0;
                if (w[k] == "parms" && Integer(w[k + 1], 0, 127, &x)) event->numParms = int8_t(x);
                else if (w[k] == "priority" && Integer(w[k + 1], 0, 65535, &x)) event->priority = uint16_t(x);
                else if (w[k] == "expiry" && Integer(w[k + 1], 0, 65535, &x)) event->expiry = uint16_t(x);
                else if (w[k] == "frequency" && Integer(w[k + 1], -128, 127, &x)) event->frequency = int8_t(x);
                else if (w[k] == "flags" && Integer(w[k + 1], 0, 255, &x)) event->flags = uint8_t(x);
                else if (w[k] == "repeat" && Integer(w[k + 1], 0, 15, &x)) event->repeatLimit = uint8_t(x);
                else return fail("unknown event setting " + w[k]);
            }
            if (w.size() % 2 != 0) return fail("an event setting without its value");
        } else if (w[0] == "sentence") {
            if (!event || sentence) return fail("sentence outside an event");
            event->sentences.emplace_back();
            sentence = &event->sentences.back();
            for (size_t k = 1; k + 1 < w.size(); k += 2) {
                long x = 0;
                if (w[k] == "weight" && Integer(w[k + 1], 0, 255, &x)) sentence->expWeight = uint8_t(x);
                else if (w[k] == "frequency" && Integer(w[k + 1], 0, 255, &x)) sentence->frequency = uint8_t(x);
                else return fail("unknown sentence setting " + w[k]);
            }
            if (w.size() % 2 != 1) return fail("a sentence setting without its value");
        } else if (w[0] == "phrase") {
            // phrase BANK [type T] [index I] [filter VALUES SOURCE]...
            if (!sentence || w.size() < 2 || !Integer(w[1], 0, 65535, &v)) return fail("phrase BANK ... inside a sentence");
            if (sentence->phrases.size() == 12) return fail("at most 12 phrases a sentence");
            Phrase phrase;
            phrase.bankID = uint16_t(v);
            for (size_t k = 2; k < w.size();) {
                long x = 0, y = 0;
                uint32_t values = 0;
                if (w[k] == "type" && k + 1 < w.size() && Integer(w[k + 1], 0, 255, &x)) phrase.bankType = uint8_t(x), k += 2;
                else if (w[k] == "index" && k + 1 < w.size() && Integer(w[k + 1], 0, 255, &x)) phrase.bankIDIndex = uint8_t(x), k += 2;
                else if (w[k] == "filter" && k + 2 < w.size() && Unsigned32(w[k + 1], &values) && Integer(w[k + 2], 0, 255, &y)) {
                    phrase.filters.push_back({values, uint8_t(y), 0xFF, 0xFF});
                    k += 3;
                } else {
                    return fail("unknown phrase setting " + w[k]);
                }
            }
            sentence->phrases.push_back(std::move(phrase));
        } else if (w[0] == "end") {
            if (sentence) sentence = nullptr;
            else if (event) event = nullptr;
            else if (bank) bank = nullptr;
            else return fail("end without a block");
        } else {
            return fail("unknown statement " + w[0]);
        }
    }
    if (event || bank || sentence) return fail("a block is not ended");

    // The banks' audio: 256-byte blocks, each sample from a block start.
    std::vector<big::Member> headers, streams;
    for (ParsedBank& b : banks) {
        std::vector<uint8_t> dat, sth;
        uint32_t block = 0;
        std::vector<std::pair<uint32_t, std::vector<uint8_t>>> records;
        for (ParsedSample& s : b.samples) {
            audio::SampleHeaderDesc h;
            h.codec = s.codec;
            h.sampleRate = s.source.sampleRate;
            h.playType = 1;
            h.numSamples = uint32_t(s.source.interleaved.size());
            const audio::SampleFile file = audio::WriteSample(h, s.source, 4096);
            if (block > 0xFFFF) return fail("bank " + std::to_string(b.bank.type) + " is over 65535 blocks");
            b.bank.samples.push_back({uint16_t(block), s.parms});
            const uint32_t offset = block * 256;
            dat.resize(offset, 0);
            dat.insert(dat.end(), file.stream.begin(), file.stream.end());
            std::vector<uint8_t> record(4, 0);
            Put32(record, 0, offset);
            record.insert(record.end(), file.memory.begin(), file.memory.end());
            records.emplace_back(block, std::move(record));
            block += (uint32_t(file.stream.size()) + 255) / 256;
        }
        b.bank.bankBlocks = uint16_t(block);
        for (size_t k = 0; k < records.size(); ++k) {
            const uint32_t at = records[k].first;  // blocks of 256 bytes: one byte each
            const uint32_t next = k + 1 < records.size() ? records[k + 1].first : UINT32_MAX;
            if (at + records[k].second.size() > next)
                return fail("a sample of bank " + std::to_string(b.bank.type) + " is too short for its stream header");
            Grow(sth, at + uint32_t(records[k].second.size()));
            std::copy(records[k].second.begin(), records[k].second.end(), sth.begin() + at);
        }
        const std::string stem = name + "_" + std::to_string(b.bank.type);
        headers.push_back({stem + ".hdr", WriteBankHeader(b.bank)});
        streams.push_back({stem + ".sth", sth});
        files->push_back({stem + ".dat", dat});
    }
    std::string why;
    const std::optional<big::Archive> hdr = big::Build(big::Options{}, headers, &why);
    const std::optional<big::Archive> sth = hdr ? big::Build(big::Options{}, streams, &why) : std::nullopt;
    if (!hdr || !sth) return *error = why, false;
    files->push_back({name + "Events.evt", WriteDatabase(db)});
    files->push_back({name + "hdr.big", hdr->bytes});
    files->push_back({name + "sth.big", sth->bytes});
    return true;
}

std::string DumpDatabase(const std::vector<uint8_t>& b) {
    std::ostringstream out;
    auto u16 = [&](size_t at) { return at + 2 <= b.size() ? uint32_t(b[at] << 8 | b[at + 1]) : 0u; };
    if (b.size() < 24) return "not an event database: " + std::to_string(b.size()) + " bytes\n";
    const uint32_t nE = u16(16);
    out << "version " << int(b[0]) << "." << int(b[1]) << " project " << int(b[8]) << " database " << int(b[9]) << " events " << nE
        << " globals " << int(b[18]) << "\n";
    for (uint32_t j = 0; j < nE; ++j) {
        const size_t at = 4u * u16(24 + 2 * j);
        if (at + 12 > b.size()) {
            out << "event " << j << " lies outside the file\n";
            continue;
        }
        out << "event " << u16(at) << " expiry " << u16(at + 2) << " priority " << u16(at + 4) << " sentences " << int(b[at + 6])
            << " rules " << int(b[at + 7]) << " frequency " << int(int8_t(b[at + 9])) << " flags " << int(b[at + 10]) << " parms "
            << int(int8_t(b[at + 11])) << "\n";
        for (uint32_t s = 0; s < b[at + 6]; ++s) {
            const size_t sat = at + 4u * u16(at + 12 + 2 * s);
            if (sat + 8 > b.size()) continue;
            const uint32_t phrases = b[sat + 2] >> 2;
            out << "  sentence weight " << int(b[sat]) << " frequency " << int(b[sat + 1]) << " phrases " << phrases << "\n";
            for (uint32_t p = 0; p < phrases && sat + 8 + p < b.size(); ++p) {
                const size_t pat = sat + 4u * b[sat + 8 + p];
                if (pat + 8 > b.size()) continue;
                out << "    phrase bank " << u16(pat) << " type " << int(b[pat + 3]) << " index " << int(b[pat + 2]) << " filters "
                    << int(int8_t(b[pat + 4])) << "\n";
            }
        }
    }
    return out.str();
}

int RunSpeech(int argc, const char* const* argv) {
    static const char kUsage[] =
        "usage: corvalo-tool speech build DESC OUTDIR    a voice project: NAMEEvents.evt, NAMEhdr.big, NAMEsth.big, NAME_BANK.dat\n"
        "       corvalo-tool speech dump FILE.evt          the events, sentences and phrases of an event database\n";
    if (argc == 4 && std::strcmp(argv[1], "build") == 0) {
        std::ifstream in(argv[2]);
        if (!in) return std::fprintf(stderr, "speech build: cannot read %s\n", argv[2]), 1;
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<ProjectFile> files;
        std::string error;
        if (!BuildProject(text, fs::path(argv[2]).parent_path().string(), &files, &error))
            return std::fprintf(stderr, "speech build: %s: %s\n", argv[2], error.c_str()), 1;
        std::error_code ec;
        fs::create_directories(argv[3], ec);
        for (const ProjectFile& f : files) {
            std::ofstream out(fs::path(argv[3]) / f.name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(f.bytes.data()), std::streamsize(f.bytes.size()));
            if (!out) return std::fprintf(stderr, "speech build: cannot write %s\n", f.name.c_str()), 1;
        }
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "dump") == 0) {
        std::ifstream in(argv[2], std::ios::binary);
        if (!in) return std::fprintf(stderr, "speech dump: cannot read %s\n", argv[2]), 1;
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::fputs(DumpDatabase(bytes).c_str(), stdout);
        return 0;
    }
    std::fputs(kUsage, stderr);
    return 2;
}

}  // namespace corvalo::tools::speech
