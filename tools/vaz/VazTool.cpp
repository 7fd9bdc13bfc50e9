#include "tools/vaz/VazTool.h"

#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>

#include "VAZ/VazContexts.h"
#include "VAZ/VazElements.h"
#include "VAZ/VazMaths.h"
#include "VAZ/VazTake.h"
#include "tools/cli/Appendf.h"
#include "tools/cli/BuildDump.h"
#include "tools/cli/HostFiles.h"
#include "ztcore/Xml.h"

namespace corvalo::tools::vaz {

namespace {

using VAZ::kNumChannels;
using VAZ::kNumElements;
using VAZ::RARAredezoZuda;

constexpr uint32_t kFileID = 0x305A4156;    // "VAZ0" as little-endian bytes; not examined by the game
constexpr uint32_t kRecordID = 0x80000001;  // not examined either

// The descriptors with their quantisation, as the game sets them up.
const std::array<RARAredezoZuda, kNumElements>& Descriptors() {
    static const std::array<RARAredezoZuda, kNumElements> descs = [] {
        VAZ::DAVAvidivuZozudev registry;
        std::array<RARAredezoZuda, kNumElements> d = registry.mElementDescs;
        for (RARAredezoZuda& e : d) e.Init();
        return d;
    }();
    return descs;
}

int ElementByTag(std::string_view tag) {
    for (uint32_t e = 0; e < kNumElements; ++e)
        if (tag == Descriptors()[e].sTag) return int(e);
    return -1;
}

int ChannelByName(std::string_view name) {
    for (uint32_t c = 0; c < kNumChannels; ++c)
        if (name == VAZ::RIVErivedaNames[c]) return int(c);
    return -1;
}

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void Patch32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}

uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

bool ParseInt(const std::string& text, int64_t& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtoll(text.c_str(), &end, 0);
    return *end == 0;
}

bool ParseFloat(const std::string& text, float& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtof(text.c_str(), &end);
    return *end == 0 && out - out == 0.0f;
}

// The raw field of a value text: a number or one of the element's value names.
bool Encode(const RARAredezoZuda& d, const std::string& text, uint32_t& raw, std::string& error) {
    if (d.nDataType == 4 || d.nDataType == 3) {
        float f;
        if (!ParseFloat(text, f)) return error = std::string(d.sTag) + ": not a number: " + text, false;
        if (d.nDataType == 4) return raw = FloatBits(f), true;
        if (f < d.vMinValue.f || f > d.vMaxValue.f)
            return error = std::string(d.sTag) + ": " + text + " is outside its range", false;
        raw = d.Quantise(f);
        return true;
    }
    int64_t v = -1;
    for (uint16_t i = 0; i < d.nTokens; ++i)
        if (text == d.pTokens[i]) v = i;
    if (v < 0 && !ParseInt(text, v)) return error = std::string(d.sTag) + ": not a number or value name: " + text, false;
    const uint32_t bits = d.nDataBits;
    const int64_t span = int64_t(1) << bits;
    const bool fits = d.nDataType == 0 ? v >= -span / 2 && v < span / 2 : v >= 0 && v < span;
    if (!fits) return error = std::string(d.sTag) + ": " + text + " does not fit " + std::to_string(bits) + " bits", false;
    raw = uint32_t(uint64_t(v) & (uint64_t(span) - 1));
    return true;
}

using Values = std::map<int, std::string>;  // element → text

struct IntervalSource {
    Values values;
    std::string start, key;
};

struct ChannelSource {
    bool present = false;
    std::vector<Values> keys;
    std::vector<IntervalSource> intervals;
};

struct TakeSource {
    float length = 0.0f;
    std::array<ChannelSource, kNumChannels> channels;
};

// MSB-first bit fields, padded to whole words.
class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : mOut(out) {}
    void Put(uint32_t value, uint32_t bits) {
        for (int32_t b = int32_t(bits) - 1; b >= 0; --b) {
            if (mBit == 0) mOut.push_back(0);
            if ((value >> b) & 1u) mOut.back() |= uint8_t(0x80u >> mBit);
            mBit = (mBit + 1) & 7;
            ++mWritten;
        }
    }
    void EndWords() {
        while (mWritten % 32) Put(0, 1);
        mWritten = 0;
        mBit = 0;
    }

private:
    std::vector<uint8_t>& mOut;
    uint32_t mBit = 0;
    uint64_t mWritten = 0;
};

bool EncodeTake(const TakeSource& take, std::vector<uint8_t>& out, std::string& error) {
    const size_t base = out.size();
    for (int i = 0; i < 3; ++i) Put32(out, 0);  // list links and group: the game's, on its side
    Put32(out, FloatBits(take.length));
    Put32(out, 0);
    for (const ChannelSource& c : take.channels) {
        if (c.intervals.size() > 0xFFFF || c.keys.size() > 0xFFFF) return error = "a channel has too many keys or intervals", false;
        Put16(out, uint32_t(c.intervals.size()));
        Put16(out, uint32_t(c.keys.size()));
    }
    for (uint32_t ch = 0; ch < kNumChannels; ++ch) {
        const ChannelSource& c = take.channels[ch];
        const size_t n = c.intervals.size();
        if (n > 0 && c.keys.size() < 2)
            return error = std::string(VAZ::RIVErivedaNames[ch]) + ": a channel with intervals needs 2 keys or more", false;
        for (size_t i = 1; i + 1 < n; ++i) {
            int64_t k = int64_t(i);
            if (!c.intervals[i].key.empty() && !ParseInt(c.intervals[i].key, k))
                return error = std::string(VAZ::RIVErivedaNames[ch]) + ": key is not a number", false;
            if (k < 0 || k + 2 > int64_t(c.keys.size()))
                return error = std::string(VAZ::RIVErivedaNames[ch]) + ": interval " + std::to_string(i) + " starts at key " +
                               std::to_string(k) + ", past the last segment",
                       false;
            Put16(out, uint32_t(k));
        }
    }
    for (uint32_t ch = 0; ch < kNumChannels; ++ch) {
        const ChannelSource& c = take.channels[ch];
        int32_t previous = 0;
        for (size_t i = 1; i < c.intervals.size(); ++i) {
            float s;
            if (!ParseFloat(c.intervals[i].start, s) || s < 0.0f || s > 1.0f)
                return error = std::string(VAZ::RIVErivedaNames[ch]) + ": interval " + std::to_string(i) + " needs a start in 0..1", false;
            const int32_t code = VAZ::RoundFloatToInt(s * 65535.0f);
            if (code < previous) return error = std::string(VAZ::RIVErivedaNames[ch]) + ": interval starts out of order", false;
            previous = code;
            Put16(out, uint32_t(code));
        }
    }
    while ((out.size() - base) % 4) out.push_back(0);
    BitWriter bits(out);
    for (uint32_t e = 0; e < kNumElements; ++e) {
        const RARAredezoZuda& d = Descriptors()[e];
        const ChannelSource& c = take.channels[d.nChannelNumber];
        const size_t count = d.nElementType == 0 ? c.keys.size() : c.intervals.size();
        for (size_t i = 0; i < count; ++i) {
            const Values& values = d.nElementType == 0 ? c.keys[i] : c.intervals[i].values;
            const auto it = values.find(int(e));
            uint32_t raw = d.nDataType == 3 ? uint32_t(d.fQuantSlotsLo) : d.vDefaultValue.u;
            if (it != values.end() && !Encode(d, it->second, raw, error)) return false;
            if (d.nDataType == 4) Put32(out, raw);  // floats are whole little-endian words
            else bits.Put(raw, VAZ::StoredBits(e));
        }
        bits.EndWords();
    }
    return true;
}

// Reads the description, one take at a time.
class Reader final : public zt::core::xml::ICallback {
public:
    explicit Reader(std::vector<uint8_t>& out) : mOut(out) {}

    void StartDocument(const zt::core::xml::detail::Element&) override {}
    void EndDocument() override {}
    void Characters(const char*, uint32_t, char) override {}
    void Cdata(const char*, uint32_t) override {}
    int GetErrorCount() override { return mError.empty() ? 0 : 1; }

    void StartElement(const char* name, uint32_t len, const zt::core::xml::Attribute* a, uint32_t n) override {
        if (!mError.empty()) return;
        const std::string el(name, len);
        std::map<std::string, std::string> attrs;
        for (uint32_t i = 0; i < n; ++i) attrs[std::string(a[i].name, a[i].nameLen)] = std::string(a[i].value, a[i].valueLen);
        const std::string parent = mStack.empty() ? "" : mStack.back();
        mStack.push_back(el);
        if (parent.empty() && el == "vaz") {
            Put32(mOut, kFileID);
            Put32(mOut, 0);
        } else if (parent == "vaz" && el == "context") {
            StartContext(attrs);
        } else if (parent == "context" && el == "group") {
            StartGroup(attrs);
        } else if (parent == "group" && el == "take") {
            mTake = TakeSource{};
            if (!ParseFloat(attrs["length"], mTake.length)) Fail("a take needs a length in seconds");
        } else if (parent == "take" && el == "channel") {
            mChannel = ChannelByName(attrs["name"]);
            if (mChannel < 0) return Fail("no channel named " + attrs["name"]);
            if (mTake.channels[mChannel].present) return Fail("channel " + attrs["name"] + " given twice");
            mTake.channels[mChannel].present = true;
        } else if (parent == "channel" && (el == "key" || el == "interval")) {
            StartValues(el == "key", attrs);
        } else {
            Fail("<" + el + "> does not belong in <" + parent + ">");
        }
    }

    void EndElement(const char*, uint32_t) override {
        if (!mError.empty() || mStack.empty()) return;
        const std::string el = mStack.back();
        mStack.pop_back();
        if (el == "take") {
            if (!EncodeTake(mTake, mOut, mError)) return;
            ++mTakeCount;
        } else if (el == "group") {
            Patch32(mOut, mRecord + 4, uint32_t(mOut.size() - mRecord - 8));
            Patch32(mOut, mRecord + 12, mTakeCount);
        } else if (el == "context") {
            Patch32(mOut, mContext + 4, uint32_t(mOut.size() - mContext - 8));
        } else if (el == "vaz") {
            Patch32(mOut, 4, uint32_t(mOut.size() - 8));
            mDone = true;
        }
    }

    bool Done() const { return mDone; }
    const std::string& Error() const { return mError; }

private:
    void Fail(const std::string& why) {
        if (mError.empty()) mError = why;
    }

    void StartContext(std::map<std::string, std::string>& attrs) {
        int64_t chunk = -1;
        for (const VAZ::ContextRow& row : VAZ::kContextTable)
            if (attrs["name"] == row.name) chunk = row.chunkID;
        if (chunk < 0 && !ParseInt(attrs["chunk"], chunk)) return Fail("a context needs a known name or a chunk id");
        mContext = mOut.size();
        Put32(mOut, uint32_t(chunk));
        Put32(mOut, 0);
    }

    void StartGroup(std::map<std::string, std::string>& attrs) {
        int64_t handle = 0;
        if (attrs.count("name")) handle = VAZ::StringHash(attrs["name"].c_str());
        else if (!ParseInt(attrs["handle"], handle)) return Fail("a group needs a name or a handle");
        mRecord = mOut.size();
        Put32(mOut, kRecordID);
        Put32(mOut, 0);
        Put32(mOut, uint32_t(handle));
        Put32(mOut, 0);
        mTakeCount = 0;
    }

    void StartValues(bool key, std::map<std::string, std::string>& attrs) {
        ChannelSource& c = mTake.channels[mChannel];
        Values values;
        IntervalSource interval;
        for (auto& [name, text] : attrs) {
            if (!key && name == "start") {
                interval.start = text;
                continue;
            }
            if (!key && name == "key") {
                interval.key = text;
                continue;
            }
            const int e = ElementByTag(name);
            if (e < 0 || Descriptors()[e].nChannelNumber != mChannel || (Descriptors()[e].nElementType == 0) != key)
                return Fail(name + " is no " + (key ? "key" : "interval") + " element of channel " + VAZ::RIVErivedaNames[mChannel]);
            values[e] = text;
        }
        if (key) {
            c.keys.push_back(std::move(values));
        } else {
            interval.values = std::move(values);
            c.intervals.push_back(std::move(interval));
        }
    }

    std::vector<uint8_t>& mOut;
    std::vector<std::string> mStack;
    std::string mError;
    TakeSource mTake;
    int mChannel = 0;
    size_t mContext = 0, mRecord = 0;
    uint32_t mTakeCount = 0;
    bool mDone = false;
};

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void AppendValue(std::string& out, const RARAredezoZuda& d, VAZ::VAZValue v) {
    if (d.IsFloat()) Appendf(out, " %s=\"%.9g\"", d.sTag, double(v.f));
    else if (d.nDataType == 0) Appendf(out, " %s=\"%d\"", d.sTag, v.i);
    else Appendf(out, " %s=\"%u\"", d.sTag, v.u);
}

void DumpTake(const VAZ::VARAravIdud& take, std::string& out) {
    Appendf(out, "      <take length=\"%.9g\">\n", double(float(take.Length)));
    for (uint32_t ch = 0; ch < kNumChannels; ++ch) {
        const uint32_t intervals = take.ElementCounts[ch].nIntervals, keys = take.ElementCounts[ch].nKeys;
        if (intervals == 0 && keys == 0) continue;
        Appendf(out, "        <channel name=\"%s\">\n", VAZ::RIVErivedaNames[ch]);
        const auto values = [&](bool key, uint32_t i) {
            for (uint32_t e = 0; e < kNumElements; ++e) {
                const RARAredezoZuda& d = Descriptors()[e];
                if (d.nChannelNumber != ch || (d.nElementType == 0) != key) continue;
                const VAZ::VAZValue v = d.Decode(take.ElementData(e), i);
                if (v.u != d.vDefaultValue.u) AppendValue(out, d, v);
            }
        };
        for (uint32_t i = 0; i < intervals; ++i) {
            out += "          <interval";
            if (i > 0) Appendf(out, " start=\"%.9g\"", double(float(take.Parameters(ch)[i - 1]) / 65535.0f));
            if (i > 0 && i + 1 < intervals) Appendf(out, " key=\"%u\"", uint32_t(take.KeyIndices(ch)[i - 1]));
            values(false, i);
            out += "/>\n";
        }
        for (uint32_t k = 0; k < keys; ++k) {
            out += "          <key";
            values(true, k);
            out += "/>\n";
        }
        out += "        </channel>\n";
    }
    out += "      </take>\n";
}

}  // namespace

bool Build(const std::string& description, std::vector<uint8_t>& out, std::string& error) {
    out.clear();
    Reader reader(out);
    zt::core::xml::Parser parser(&reader);
    const zt::core::xml::ParseResult result = parser.Parse(description.c_str());
    if (!reader.Error().empty()) return error = reader.Error(), false;
    if (!result.ok || !reader.Done()) {
        error = "the description is not a whole <vaz> document (stopped at byte " + std::to_string(result.offset) + ")";
        return false;
    }
    return true;
}

bool Dump(const std::vector<uint8_t>& file, std::string& out, std::string& error) {
    out.clear();
    // Overlays read 32-bit fields: a copy gives the blocks the alignment of the loaded file.
    std::vector<uint32_t> words((file.size() + 3) / 4);
    if (!file.empty()) std::memcpy(words.data(), file.data(), file.size());
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(words.data());
    const size_t size = file.size();
    if (size < 8 || Le32(bytes + 4) != size - 8) return error = "not a whole take file", false;
    out += "<vaz>\n";
    size_t p = 8;
    while (p < size) {
        if (size - p < 8) return error = "a context chunk is cut short", false;
        const uint32_t chunk = Le32(bytes + p), chunkSize = Le32(bytes + p + 4);
        if (chunkSize > size - p - 8 || chunkSize % 4) return error = "a context chunk does not fit the file", false;
        const char* name = nullptr;
        for (const VAZ::ContextRow& row : VAZ::kContextTable)
            if (row.chunkID == chunk) name = row.name;
        if (name) Appendf(out, "  <context name=\"%s\">\n", name);
        else Appendf(out, "  <context chunk=\"%#010x\">\n", chunk);
        size_t r = p + 8;
        const size_t chunkEnd = r + chunkSize;
        while (r < chunkEnd) {
            if (chunkEnd - r < 16) return error = "a camera group record is cut short", false;
            const uint32_t recordSize = Le32(bytes + r + 4), count = Le32(bytes + r + 12);
            if (recordSize < 8 || recordSize > chunkEnd - r - 8 || recordSize % 4) return error = "a camera group record does not fit its context", false;
            Appendf(out, "    <group handle=\"%#010x\">\n", Le32(bytes + r + 8));
            size_t t = r + 16;
            for (uint32_t i = 0; i < count; ++i) {
                const auto* take = reinterpret_cast<const VAZ::VARAravIdud*>(bytes + t);
                const char* why = nullptr;
                if (!take->Check(uint32_t(r + 8 + recordSize - t), why))
                    return error = "take " + std::to_string(i) + " of group " + std::to_string(Le32(bytes + r + 8)) + ": " + why, false;
                DumpTake(*take, out);
                t += take->ComputeActualSize();
            }
            if (t != r + 8 + recordSize) return error = "a camera group record holds bytes after its takes", false;
            out += "    </group>\n";
            r += 8 + recordSize;
        }
        out += "  </context>\n";
        p = chunkEnd;
    }
    out += "</vaz>\n";
    return true;
}

int RunVaz(int argc, const char* const* argv) {
    return RunBuildDump({"vaz", "usage: corvalo-tool vaz build DESC.xml OUT\n       corvalo-tool vaz dump FILE\n", Build, Dump}, argc, argv);
}

}  // namespace corvalo::tools::vaz
