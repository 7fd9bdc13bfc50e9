#include "tools/audio/SampleWriter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <set>

#include "tools/adpcm/AdpcmEncoder.h"
#include "tools/audio/XasEncoder.h"
#include "tools/layer3/Layer3Encoder.h"

namespace corvalo::tools::audio {

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

// Most significant bit first, as the player's bit reader takes them.
class BitWriter {
public:
    void Put(uint32_t bits, uint64_t value) {
        for (uint32_t i = bits; i-- > 0;) {
            if (mBit == 0) mBytes.push_back(0);
            if ((value >> i) & 1) mBytes.back() |= uint8_t(0x80 >> mBit);
            mBit = (mBit + 1) & 7;
        }
    }
    std::vector<uint8_t> mBytes;

private:
    uint32_t mBit = 0;
};

int32_t Quantise(float v, float scale, int32_t low, int32_t high) {
    return std::clamp(int32_t(std::lround(double(v) * scale)), low, high);
}

struct LayoutName {
    const char* name;
    PcmLayout layout;
    uint32_t width;
};
constexpr LayoutName kLayouts[] = {{"p6b0", PcmLayout::P6B0, 2}, {"p6l0", PcmLayout::P6L0, 2},
                                   {"p2b0", PcmLayout::P2B0, 3}, {"p2l0", PcmLayout::P2L0, 3},
                                   {"p8s0", PcmLayout::P8S0, 1}, {"p8u0", PcmLayout::P8U0, 1},
                                   {"pfn0", PcmLayout::PFN0, 4}};

}  // namespace

uint32_t PcmWidth(PcmLayout layout) {
    for (const LayoutName& l : kLayouts)
        if (l.layout == layout) return l.width;
    return 0;
}

bool ParsePcmLayout(const std::string& name, PcmLayout* layout) {
    std::string lower = name;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const LayoutName& l : kLayouts)
        if (lower == l.name) {
            *layout = l.layout;
            return true;
        }
    return false;
}

std::vector<uint8_t> EncodePcm(PcmLayout layout, const std::vector<float>& interleaved) {
    std::vector<uint8_t> out;
    out.reserve(interleaved.size() * PcmWidth(layout));
    for (float v : interleaved) {
        switch (layout) {
        case PcmLayout::P6B0: {
            const int32_t s = Quantise(v, 32768.0f, -32768, 32767);
            out.push_back(uint8_t(s >> 8));
            out.push_back(uint8_t(s));
            break;
        }
        case PcmLayout::P6L0: {
            const int32_t s = Quantise(v, 32767.0f, -32768, 32767);
            out.push_back(uint8_t(s));
            out.push_back(uint8_t(s >> 8));
            break;
        }
        case PcmLayout::P2B0:
        case PcmLayout::P2L0: {
            const int32_t s = Quantise(v, 8388608.0f, -8388608, 8388607);
            const uint8_t b[3] = {uint8_t(s >> 16), uint8_t(s >> 8), uint8_t(s)};
            if (layout == PcmLayout::P2B0) out.insert(out.end(), b, b + 3);
            else out.insert(out.end(), {b[2], b[1], b[0]});
            break;
        }
        case PcmLayout::P8S0: out.push_back(uint8_t(int8_t(Quantise(v, 128.0f, -128, 127)))); break;
        case PcmLayout::P8U0: out.push_back(uint8_t(Quantise(v, 128.0f, -128, 127) + 128)); break;
        case PcmLayout::PFN0: {
            uint8_t b[4];
            std::memcpy(b, &v, 4);
            out.insert(out.end(), b, b + 4);
            break;
        }
        }
    }
    return out;
}

bool HasLoopStreamOffset(const SampleHeaderDesc& d) {
    return d.loop && (d.playType == 1 || (d.playType == 2 && d.loopStart >= d.samplesInMemory));
}

std::vector<uint8_t> WriteSampleHeader(const SampleHeaderDesc& d) {
    BitWriter bits;
    bits.Put(4, d.formatVersion);
    bits.Put(4, d.codec);
    bits.Put(6, uint32_t(d.channels - 1));
    bits.Put(18, d.sampleRate);
    bits.Put(2, d.playType);
    bits.Put(1, d.loop ? 1 : 0);
    bits.Put(29, d.numSamples);
    if (d.loop) bits.Put(32, d.loopStart);
    if (d.playType == 2) bits.Put(32, d.samplesInMemory);
    if (HasLoopStreamOffset(d)) bits.Put(32, d.loopStartStreamOffset);
    if (!d.prefix) return bits.mBytes;
    std::vector<uint8_t> out = {'H'};
    const uint32_t size = uint32_t(bits.mBytes.size() + 4);
    out.insert(out.end(), {uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)});
    out.insert(out.end(), bits.mBytes.begin(), bits.mBytes.end());
    return out;
}

std::vector<uint8_t> WriteDataChunk(uint8_t formatVersion, uint32_t numSamples, const std::vector<uint8_t>& coded,
                                    bool last) {
    std::vector<uint8_t> out;
    const uint32_t size = uint32_t(coded.size() + 8);
    if (formatVersion == 0) {
        Put32(out, size | (last ? 0x80000000u : 0));
    } else {
        out.insert(out.end(), {'D', uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)});
    }
    Put32(out, numSamples);
    out.insert(out.end(), coded.begin(), coded.end());
    return out;
}

std::vector<uint8_t> WriteTypedChunk(char type, const std::vector<uint8_t>& body) {
    const uint32_t size = uint32_t(body.size() + 4);
    std::vector<uint8_t> out = {uint8_t(type), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

namespace {

// Layer 3. "QL31" and "L32S": 48 samples of silence in front make the encoder's and decoder's
// delays (1057) the codecs' 1105, and group k yields 0, 47, then 576 samples (the codec's latency,
// or two offset-mode blocks). "L32P": every group yields 576; the encoder starts 1057 samples into
// the source and PCM blocks in groups 0 and 1 hold the first 1105 samples.
//
// Seek tables. The player feeds the chunk it starts at afresh, so the codec drops its own start-up
// there, and then drops the table's latency on top. Each codec's rows count the samples before a
// chunk as a fresh start at that chunk would see them:
// - "QL31" drops 1105 at a fresh start, so a start at group G opens on sample 576 G: the rows count
//   576 a group from there, and every row is a restart point (the latency warms the codec up).
// - "L32P" yields 576 a group wherever it starts; a start inside the file opens cold, so only the
//   first row is a restart point and the search backs off by the latency.
// - "L32S" chunks each open with two offset-mode blocks that repeat the two granules before them,
//   so a fresh start anywhere counts its groups as at the file's start: every row a restart point.
// A seek that skips groups starts decoding cold on the group after them; the table's latency of
// 1105 (the warm-up the codecs allow themselves) is what the player drops on top of the codec's
// skip, so the first sample heard is the sought one, exactly as a whole decode gives it.
// The header, the end chunk (format 1), and the data in memory (play type 0) or in the stream.
void FinishLayer3Sample(const SampleHeaderDesc& header, std::vector<uint8_t> body, SampleFile* file) {
    if (header.formatVersion == 1) {
        const std::vector<uint8_t> end = WriteTypedChunk('E', {});
        body.insert(body.end(), end.begin(), end.end());
    }
    file->memory = WriteSampleHeader(header);
    if (header.playType == 0) {
        file->memory.insert(file->memory.end(), body.begin(), body.end());
    } else {
        if (header.formatVersion == 1) {
            SampleHeaderDesc plain = header;
            plain.prefix = false;
            file->stream = WriteTypedChunk('H', WriteSampleHeader(plain));
        }
        file->stream.insert(file->stream.end(), body.begin(), body.end());
    }
    file->header = header;
}

SampleFile WriteLayer3Sample(SampleHeaderDesc header, const SampleSource& source, uint32_t chunkSamples) {
    namespace l3 = corvalo::tools::layer3;
    SampleFile file;
    const uint32_t channels = std::clamp<uint32_t>(source.channels, 1, 2);
    if (header.loop || header.playType == 2 || source.channels > 2) return file;
    const uint32_t total = uint32_t(source.interleaved.size() / channels);
    header.channels = uint8_t(channels);
    header.sampleRate = source.sampleRate;
    header.numSamples = total;
    header.samplesInMemory = 0;
    l3::EncoderConfig config;
    config.sampleRate = int32_t(source.sampleRate);
    config.channels = int32_t(channels);
    config.kbps = source.sampleRate >= 32000 ? (channels == 2 ? 128 : 64) : (channels == 2 ? 64 : 32);
    l3::Layer3Encoder encoder(config);
    if (!encoder.Valid() || total == 0) return file;
    constexpr uint32_t kLead = 48, kGroup = 576, kLatency = 1105, kCodecDelay = 1057;
    const bool pcmLed = header.codec == kCodecL32P;
    const bool spiked = header.codec == kCodecL32S;
    const uint32_t perChunk = std::max<uint32_t>(chunkSamples / kGroup, 1);
    std::vector<float> input;
    if (pcmLed) {
        const size_t from = std::min<size_t>(size_t(kCodecDelay) * channels, source.interleaved.size());
        input.assign(source.interleaved.begin() + long(from), source.interleaved.begin() + size_t(total) * channels);
    } else {
        input.assign(size_t(kLead) * channels, 0.0f);
        input.insert(input.end(), source.interleaved.begin(), source.interleaved.begin() + size_t(total) * channels);
    }
    const uint32_t spikedChunks = (total + kGroup * perChunk - 1) / (kGroup * perChunk);
    const uint32_t groups = pcmLed   ? std::max<uint32_t>((total + kGroup - 1) / kGroup, 2)
                            : spiked ? spikedChunks * perChunk + 2
                                     : (total + kLatency + kGroup - 1) / kGroup;
    input.resize(size_t(groups) * kGroup * channels, 0.0f);
    const std::vector<l3::Granule> granules = encoder.EncodeGranules(input);
    // `lead` 0 and 1: the two offset-mode blocks that open an "L32S" chunk (they yield 0 and 47).
    auto record = [&](size_t g, int lead) {
        const std::vector<uint8_t> coded = l3::WriteQeGranule(granules[g]);
        if (header.codec == kCodecQl31) {
            // A fresh start at the last chunk delivers its count 1105 samples later than the data
            // ends; the last record's lines past the end are overlaid with silence.
            const uint32_t tail = uint32_t(total + kLatency - kGroup * (granules.size() - 1));
            if (g + 1 < granules.size() || tail >= kGroup) return l3::WriteQl31Record(coded, nullptr);
            l3::PcmBlock silence;
            silence.offset = tail;
            for (uint32_t c = 0; c < channels; ++c) silence.samples[c].assign(kGroup - tail, 0);
            return l3::WriteQl31Record(coded, &silence);
        }
        l3::L32BlockDesc desc;
        desc.stereo = channels == 2;
        if (!pcmLed) {
            if (lead >= 0) desc.offsetSamples = int32_t(lead == 0 ? kGroup : kLatency - kGroup);  // mode 0 drops them
            return l3::WriteL32Block(coded, desc, nullptr);
        }
        if (g >= 2) return l3::WriteL32Block(coded, desc, nullptr);
        // The source's first 1105 samples as PCM over the decoded start (mode 1 keeps all 576).
        l3::PcmBlock pcm;
        const uint32_t count = g == 0 ? kGroup : kLatency - kGroup;
        for (uint32_t c = 0; c < channels; ++c)
            for (uint32_t i = 0; i < count; ++i) {
                const size_t at = size_t(g) * kGroup + i;
                const float v = at < total ? source.interleaved[at * channels + c] : 0.0f;
                pcm.samples[c].push_back(int16_t(std::clamp(std::lround(v * 32768.0f), -32768l, 32767l)));
            }
        desc.mode = 1;
        return l3::WriteL32Block(coded, desc, &pcm);
    };
    auto yieldOf = [&](size_t g, int lead) {
        if (lead >= 0) return lead == 0 ? 0u : kGroup - (kLatency - kGroup);
        return pcmLed || spiked || g > 1 ? kGroup : g == 0 ? 0u : kGroup - (kLatency - kGroup);
    };
    std::vector<uint8_t> body;
    std::vector<SeekChunk> rows;
    std::vector<uint8_t> seekData;
    uint32_t delivered = 0;
    for (size_t g = 0, chunk = 0; g < granules.size() && delivered < total; ++chunk) {
        std::vector<uint8_t> coded;
        std::vector<size_t> groupSizes;
        uint32_t samples = 0;
        const size_t first = spiked ? chunk * perChunk : g;
        const uint32_t want = std::min(total - delivered, kGroup * perChunk);
        auto add = [&](size_t at, int lead) {
            const std::vector<uint8_t> r = record(at, lead);
            coded.insert(coded.end(), r.begin(), r.end());
            groupSizes.push_back(r.size());
            samples += yieldOf(at, lead);
        };
        if (spiked) {
            add(first, 0);
            add(first + 1, 1);
            for (size_t at = first + 2; samples < want && at < granules.size(); ++at) add(at, -1);
            g = first + perChunk;
        } else {
            // A chunk of whole groups; the opening groups that yield nothing join the next one.
            for (uint32_t k = 0; (k < perChunk || samples == 0) && g < granules.size(); ++k, ++g) add(g, -1);
            // After a seek the player counts the samples it feeds from the restart, 1105 ahead of
            // the data: a last "QL31" chunk of no more than that would never be fed, so it joins this one.
            // It also keeps three groups, so that its last record is never one a restart drops from.
            while (header.codec == kCodecQl31 && g < granules.size() && total - delivered > samples &&
                   (total - delivered - samples <= kLatency || granules.size() - g < 3))
                add(g++, -1);
        }
        samples = std::min(samples, spiked ? want : total - delivered);
        const uint32_t before = delivered;
        delivered += samples;
        const std::vector<uint8_t> data =
            WriteDataChunk(header.formatVersion, samples, coded, header.formatVersion == 0 && delivered >= total);
        body.insert(body.end(), data.begin(), data.end());

        const std::vector<uint8_t> entries = l3::WriteSeekEntries(groupSizes, header.codec == kCodecQl31 ? 1 : 10);
        SeekChunk row{int32_t(data.size()), int32_t(entries.size()), int32_t(samples), 1};
        if (header.codec == kCodecQl31) {
            // From a fresh start here: sample 576 G on, up to where the next chunk's fresh start opens.
            const uint32_t from = kGroup * uint32_t(first), to = std::min<uint32_t>(kGroup * uint32_t(g), total);
            row.samples = int32_t(delivered >= total ? total - std::min(from, total) : to - std::min(from, to));
        } else if (pcmLed) {
            row.isNewFeed = before == 0 ? 1 : 0;
        }
        if (row.samples > 0) {  // a "QL31" chunk whose fresh start opens past the end is never sought
            rows.push_back(row);
            seekData.insert(seekData.end(), entries.begin(), entries.end());
        }
    }
    file.seekTable = WriteSeekTable(0, false, uint16_t(kLatency), rows, seekData);
    FinishLayer3Sample(header, std::move(body), &file);
    return file;
}

}  // namespace

SampleFile RepackLayer3Sample(SampleHeaderDesc header, const std::vector<uint8_t>& frames, uint32_t chunkSamples,
                              std::string* reason) {
    namespace l3 = corvalo::tools::layer3;
    SampleFile file;
    std::vector<l3::Granule> granules;
    int32_t rate = 0;
    size_t start = 0;
    if (frames.size() >= 10 && std::memcmp(frames.data(), "ID3", 3) == 0)
        start = std::min(frames.size(), 10 + size_t((frames[6] & 0x7F) << 21 | (frames[7] & 0x7F) << 14 |
                                                    (frames[8] & 0x7F) << 7 | (frames[9] & 0x7F)));
    if (!l3::SplitFrames(frames.data() + start, frames.size() - start, &granules, &rate) || granules.empty()) {
        *reason = "not layer-3 frames whose main data all lies in the stream";
        return file;
    }
    if (header.loop || header.playType == 2) {
        *reason = "repacked layer-3 samples take no loop or memory head";
        return file;
    }
    for (const l3::Granule& g : granules)
        if (g.format.channels != granules[0].format.channels || g.format.rateRow != granules[0].format.rateRow) {
            *reason = "the frames change their rate or channel count";
            return file;
        }
    // Every granule as it is, one record or block each: "L32P"/"L32S" yield 576 samples a group
    // from the first, "QL31" drops its 1105 start-up samples.
    constexpr uint32_t kGroup = 576, kLatency = 1105;
    const bool ql31 = header.codec == kCodecQl31;
    const uint32_t total = uint32_t(granules.size()) * kGroup - (ql31 ? std::min<uint32_t>(kLatency, uint32_t(granules.size()) * kGroup) : 0);
    if (total == 0) {
        *reason = "too few granules to yield a sample";
        return file;
    }
    header.channels = granules[0].format.channels;
    header.sampleRate = uint32_t(rate);
    header.numSamples = total;
    header.samplesInMemory = 0;
    const uint32_t perChunk = std::max<uint32_t>(chunkSamples / kGroup, 1);
    std::vector<uint8_t> body;
    uint32_t delivered = 0, decoded = 0;
    for (size_t g = 0; g < granules.size();) {
        std::vector<uint8_t> coded;
        uint32_t samples = 0;
        for (uint32_t k = 0; (k < perChunk || samples == 0) && g < granules.size(); ++k, ++g) {
            const std::vector<uint8_t> granule = l3::WriteQeGranule(granules[g]);
            l3::L32BlockDesc desc;
            desc.stereo = header.channels == 2;
            const std::vector<uint8_t> r = ql31 ? l3::WriteQl31Record(granule, nullptr) : l3::WriteL32Block(granule, desc, nullptr);
            coded.insert(coded.end(), r.begin(), r.end());
            decoded += kGroup;
            const uint32_t now = ql31 ? (decoded > kLatency ? decoded - kLatency : 0) : decoded;
            samples = now - delivered;
        }
        if (samples == 0) break;
        delivered += samples;
        const std::vector<uint8_t> data = WriteDataChunk(header.formatVersion, samples, coded,
                                                         header.formatVersion == 0 && g >= granules.size());
        body.insert(body.end(), data.begin(), data.end());
    }
    FinishLayer3Sample(header, std::move(body), &file);
    return file;
}

std::vector<uint8_t> WriteGcAdpcmBlock(const SampleSource& source, bool loop, uint32_t loopStart, uint32_t headerSize) {
    namespace adpcm = corvalo::tools::adpcm;
    const uint32_t channels = std::max<uint32_t>(source.channels, 1);
    const uint32_t total = uint32_t(source.interleaved.size() / channels);
    std::vector<adpcm::Encoded> coded;
    for (uint32_t c = 0; c < channels; ++c) {
        std::vector<int16_t> pcm(total);
        for (uint32_t i = 0; i < total; ++i)
            pcm[i] = int16_t(Quantise(source.interleaved[size_t(i) * channels + c], 32767.0f, -32768, 32767));
        coded.push_back(adpcm::Encode(pcm, loop ? int32_t(loopStart) : -1));
    }
    // The DSP finds frame headers by nibble address: the data must lie on 8-byte boundaries of
    // the file (and so of memory, for a file loaded aligned), after the header before the block.
    const uint32_t dataStart = ((headerSize + 24 + 40 * channels + 7) & ~7u) - headerSize;
    const uint32_t distance = total ? uint32_t(coded[0].data.size() + 7) & ~7u : 0;
    std::vector<uint8_t> out;
    const uint32_t blockSize = dataStart + distance * channels;
    Put32(out, 0x80000000u | blockSize);  // the chunk header: size with the last-chunk bit, samples
    Put32(out, total);
    Put32(out, dataStart - 8);
    Put32(out, loop ? adpcm::NibbleOfSample(loopStart) : 2);
    Put32(out, total ? adpcm::NibbleOfSample(total - 1) : 2);
    Put32(out, distance);
    auto put16 = [&](uint16_t v) { out.insert(out.end(), {uint8_t(v >> 8), uint8_t(v)}); };
    for (const adpcm::Encoded& e : coded) {
        for (const auto& pair : e.coefs)
            for (int16_t k : pair) put16(uint16_t(k));
        put16(e.initialPredScale);
        put16(loop ? e.loopPredScale : 0);
        put16(loop ? uint16_t(e.loopYn1) : 0);
        put16(loop ? uint16_t(e.loopYn2) : 0);
    }
    out.resize(dataStart, 0);
    for (const adpcm::Encoded& e : coded) {
        out.insert(out.end(), e.data.begin(), e.data.end());
        out.resize(out.size() + distance - e.data.size(), 0);
    }
    return out;
}

SampleFile WriteSample(SampleHeaderDesc header, const SampleSource& source, uint32_t chunkSamples,
                       bool withUnusedChunk) {
    if (header.codec == kCodecQl31 || header.codec == kCodecL32P || header.codec == kCodecL32S)
        return WriteLayer3Sample(header, source, chunkSamples);
    const uint32_t channels = std::max<uint32_t>(source.channels, 1);
    const uint32_t total = uint32_t(source.interleaved.size() / channels);
    header.channels = uint8_t(channels);
    header.sampleRate = source.sampleRate;
    header.numSamples = total;
    if (header.codec == kCodecGcAdpcm) {
        header.playType = 0;
        header.samplesInMemory = 0;
        SampleFile file;
        file.memory = WriteSampleHeader(header);
        const std::vector<uint8_t> block =
            WriteGcAdpcmBlock(source, header.loop, header.loopStart, uint32_t(file.memory.size()));
        file.memory.insert(file.memory.end(), block.begin(), block.end());
        file.header = header;
        return file;
    }
    if (header.playType != 2) header.samplesInMemory = 0;
    const uint32_t memoryEnd = header.playType == 0 ? total : header.playType == 2 ? header.samplesInMemory : 0;

    std::set<uint32_t> cuts = {0, total, memoryEnd};
    if (header.loop) cuts.insert(header.loopStart);
    for (uint32_t s = 0; s < total; s += std::max<uint32_t>(chunkSamples, 1)) cuts.insert(s);
    auto chunkOf = [&](uint32_t from, uint32_t to, bool last) {
        std::vector<float> part(source.interleaved.begin() + size_t(from) * channels,
                                source.interleaved.begin() + size_t(to) * channels);
        // Each chunk codes on its own: an "Xas1" chunk's last block is padded with silence.
        const std::vector<uint8_t> coded =
            header.codec == kCodecXas1 ? EncodeXas1(part, channels) : EncodePcm(PcmLayout::P6B0, part);
        return WriteDataChunk(header.formatVersion, to - from, coded, last);
    };
    auto writePart = [&](uint32_t from, uint32_t to, std::vector<uint8_t>& out, uint32_t* loopOffset) {
        bool first = true;
        for (auto it = cuts.lower_bound(from); it != cuts.end() && *it < to; ++it) {
            const uint32_t end = std::min(*std::next(it), to);
            if (header.loop && *it == header.loopStart && loopOffset) *loopOffset = uint32_t(out.size());
            const std::vector<uint8_t> chunk = chunkOf(*it, end, header.formatVersion == 0 && end == to);
            out.insert(out.end(), chunk.begin(), chunk.end());
            if (first && withUnusedChunk && header.formatVersion == 1) {
                const std::vector<uint8_t> unused = WriteTypedChunk('U', {1, 2, 3, 4});
                out.insert(out.end(), unused.begin(), unused.end());
            }
            first = false;
        }
        if (header.formatVersion == 1) {
            const std::vector<uint8_t> end = WriteTypedChunk('E', {});
            out.insert(out.end(), end.begin(), end.end());
        }
    };

    // The stream first: the header needs the loop's offset in it.
    SampleFile file;
    if (memoryEnd < total) {
        if (header.formatVersion == 1) {
            SampleHeaderDesc plain = header;
            plain.prefix = false;
            const std::vector<uint8_t> h = WriteTypedChunk('H', WriteSampleHeader(plain));
            file.stream = h;
        }
        uint32_t loopOffset = 0;
        writePart(memoryEnd, total, file.stream, &loopOffset);
        if (HasLoopStreamOffset(header)) header.loopStartStreamOffset = loopOffset;
        if (header.formatVersion == 1 && !file.stream.empty()) {
            // The stream's own header copy must carry the same offset.
            SampleHeaderDesc plain = header;
            plain.prefix = false;
            const std::vector<uint8_t> h = WriteTypedChunk('H', WriteSampleHeader(plain));
            std::copy(h.begin(), h.end(), file.stream.begin());
        }
    }
    file.memory = WriteSampleHeader(header);
    if (memoryEnd > 0) writePart(0, memoryEnd, file.memory, nullptr);
    file.header = header;
    return file;
}

void PackInt32(std::vector<uint8_t>& out, int32_t value) {
    const bool negative = value < 0;
    const uint32_t m = negative ? uint32_t(-(int64_t(value) + 1)) : uint32_t(value);
    const uint32_t s = negative ? 1 : 0;
    if (m < 96) {
        out.push_back(uint8_t(m << 1 | s));
    } else if (m - 96 < 6144) {
        const uint32_t p = 0xC000 | ((m - 96) << 1 | s);
        out.insert(out.end(), {uint8_t(p >> 8), uint8_t(p)});
    } else if (m - 6240 < 393216) {
        const uint32_t p = 0xF00000 | ((m - 6240) << 1 | s);
        out.insert(out.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    } else if (m - 399456 < 25165824) {
        Put32(out, 0xFC000000u | ((m - 399456) << 1 | s));
    } else {
        out.push_back(0xFF);
        Put32(out, uint32_t(value));
    }
}

std::vector<uint8_t> WriteSeekTable(uint8_t version, bool packed, uint16_t latency, const std::vector<SeekChunk>& chunks,
                                    const std::vector<uint8_t>& seekData, const std::vector<uint8_t>& headerData) {
    std::vector<SeekChunk> rows = chunks;
    rows.push_back({0, 0, -1, 0});
    std::vector<uint8_t> table;
    if (packed) {
        // One literal run per column (a one-row table is a repeat run of one), rows interleaved.
        int32_t previous[4] = {};
        for (size_t r = 0; r < rows.size(); ++r) {
            const int32_t values[4] = {rows[r].chunkSize, rows[r].seekDataSize, rows[r].samples, rows[r].isNewFeed};
            for (int c = 0; c < 4; ++c) {
                if (r == 0) PackInt32(table, rows.size() == 1 ? 0 : int32_t(1 - int64_t(rows.size())));
                PackInt32(table, int32_t(uint32_t(values[c]) - uint32_t(previous[c])));
                previous[c] = values[c];
            }
        }
    } else {
        for (const SeekChunk& row : rows) {
            Put32(table, uint32_t(row.chunkSize));
            Put32(table, uint32_t(row.seekDataSize));
            Put32(table, uint32_t(row.samples));
            Put32(table, uint32_t(row.isNewFeed));
        }
    }
    std::vector<uint8_t> out = {version, uint8_t((packed ? 0x10 : 0) | 1), uint8_t(latency >> 8), uint8_t(latency)};
    const uint32_t headerSize = version == 0 ? 8 : uint32_t(12 + headerData.size());
    const uint32_t seekOffset = seekData.empty() ? 0 : uint32_t(headerSize + table.size());
    if (version == 0) {
        Put32(out, seekOffset);
    } else {
        Put32(out, headerSize);
        Put32(out, seekOffset);
        out.insert(out.end(), headerData.begin(), headerData.end());
    }
    out.insert(out.end(), table.begin(), table.end());
    out.insert(out.end(), seekData.begin(), seekData.end());
    return out;
}

bool ReadWav(const std::vector<uint8_t>& b, SampleSource* out, std::string* reason) {
    auto le16 = [&](size_t at) { return uint32_t(b[at] | b[at + 1] << 8); };
    auto le32 = [&](size_t at) { return le16(at) | le16(at + 2) << 16; };
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
        *reason = "not a RIFF WAVE file";
        return false;
    }
    uint32_t format = 0, channels = 0, rate = 0, bits = 0;
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = le32(at + 4);
        if (size > b.size() - at - 8) break;
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && size >= 16) {
            format = le16(at + 8);
            channels = le16(at + 10);
            rate = le32(at + 12);
            bits = le16(at + 22);
        } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
            const bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24);
            if (!(pcm || (format == 3 && bits == 32)) || channels == 0 || channels > 64 || rate == 0 || rate >= (1u << 18)) {
                *reason = "unsupported WAV format (8-, 16-, 24-bit PCM or 32-bit float, 1 to 64 channels)";
                return false;
            }
            const uint32_t width = bits / 8;
            out->channels = uint8_t(channels);
            out->sampleRate = rate;
            out->interleaved.clear();
            for (size_t i = at + 8; i + width <= at + 8 + size; i += width) {
                float v;
                if (format == 3) std::memcpy(&v, &b[i], 4);
                else if (bits == 8) v = (float(b[i]) - 128.0f) / 128.0f;
                else if (bits == 16) v = float(int16_t(le16(i))) / 32768.0f;
                else v = float(int32_t(uint32_t(b[i]) << 8 | uint32_t(b[i + 1]) << 16 | uint32_t(b[i + 2]) << 24)) / 2147483648.0f;
                out->interleaved.push_back(v);
            }
            out->interleaved.resize(out->interleaved.size() / channels * channels);
            return true;
        }
        at += 8 + size + (size & 1);
    }
    *reason = "no fmt and data chunks";
    return false;
}

}  // namespace corvalo::tools::audio
