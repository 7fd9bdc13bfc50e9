#include "tools/movieaudio/MovieAudioWriter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "zt/movie/ContainerParser.h"
#include "zt/movie/MovieAudioDecoders.h"
#include "zt/movie/QexaDecoder.h"
#include "zt/movie/SndTags.h"
#include "tools/layer3/Layer3Encoder.h"
#include "tools/layer3/Layer3Writer.h"
#include "ztcore/QeEndian.h"

namespace corvalo::tools::movieaudio {

using zt::movie::Snd::kQexaPacketSamples;

namespace {
void PutBe(std::vector<uint8_t>& out, uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}
float Clip16(float v) { return std::clamp(std::nearbyint(v), -32768.0f, 32767.0f); }
}  // namespace

Tag ValueTag(uint8_t type, uint32_t v, uint32_t bytes) {
    Tag t{type, {}};
    PutBe(t.data, v, int(bytes));
    return t;
}

std::vector<uint8_t> WriteTagStream(const std::vector<Tag>& tags, bool padding, uint8_t end) {
    std::vector<uint8_t> out;
    for (const Tag& t : tags) {
        if (padding) out.push_back(zt::movie::kSndTagPadding);
        out.push_back(t.type);
        if (t.type == zt::movie::kSndTagMarkerFD || t.type == zt::movie::kSndTagHeaderEnd) continue;
        if (t.data.size() >= 0xFF) {
            out.push_back(0xFF);
            PutBe(out, uint32_t(t.data.size()), 4);
        } else {
            out.push_back(uint8_t(t.data.size()));
        }
        out.insert(out.end(), t.data.begin(), t.data.end());
    }
    if (end) out.push_back(end);
    return out;
}

std::vector<uint8_t> WriteAudioHeaderPayload(const std::vector<Tag>& tags, bool padding) {
    std::vector<uint8_t> out = {'P', 'T', 0, 0, 1, 0, 0, 0};
    const std::vector<uint8_t> stream = WriteTagStream(tags, padding);
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

std::vector<uint8_t> WriteChunk(const char tag[4], const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> out(tag, tag + 4);
    const uint32_t size = uint32_t(payload.size() + 8);
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(size >> (8 * i)));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

std::vector<uint8_t> WriteAudioPayload(uint32_t samples, const std::vector<std::vector<uint8_t>>& channels) {
    std::vector<uint8_t> out;
    PutBe(out, samples, 4);
    uint32_t offset = 0;
    for (const auto& c : channels) {
        PutBe(out, offset, 4);
        offset += uint32_t(c.size());
    }
    for (const auto& c : channels) out.insert(out.end(), c.begin(), c.end());
    return out;
}

uint32_t CodecNumber(MovieCodec codec) {
    return codec == MovieCodec::Qexa ? zt::movie::kAudioCodecQexa : zt::movie::kAudioCodecQeLayer3;
}

QexaPacket EncodeQexaPacket(const float x[28], float& prev1, float& prev2) {
    using zt::movie::Snd::xafilterf;
    using zt::movie::Snd::xatablef;
    QexaPacket best{};
    best.error = std::numeric_limits<double>::infinity();
    float bestP1 = prev1, bestP2 = prev2;
    for (int f = 0; f < 4; ++f)
        for (int s = 0; s < 16; ++s) {
            QexaPacket cand{};
            cand.filter = f;
            cand.shift = s;
            cand.bytes[0] = uint8_t(f << 4 | s);
            float p1 = prev1, p2 = prev2;
            double err = 0;
            const float step = 4096.0f / float(1 << s);
            for (int i = 0; i < 28 && err < best.error; ++i) {
                // The decoder's own float arithmetic, so the history stays the one it will hold.
                const float pred = xafilterf[f][0] * p1 + xafilterf[f][1] * p2;
                int code = int(std::lround((double(x[i]) - double(pred)) / step));
                code = std::clamp(code, -8, 7);
                float y = 0;
                // Of the codes next to the rounded one, the one of least error (the sums round).
                double e = std::numeric_limits<double>::infinity();
                for (int c : {code - 1, code, code + 1}) {
                    if (c < -8 || c > 7) continue;
                    const float yc = xatablef[s][c & 15] + xafilterf[f][0] * p1 + xafilterf[f][1] * p2;
                    const double ec = (double(x[i]) - yc) * (double(x[i]) - yc);
                    if (ec < e) e = ec, y = yc, code = c;
                }
                err += e;
                const uint8_t nib = uint8_t(code & 15);
                if (i % 2 == 0)
                    cand.bytes[1 + i / 2] = uint8_t(nib << 4);
                else
                    cand.bytes[1 + i / 2] |= nib;
                p2 = p1;
                p1 = y;
            }
            cand.error = err;
            if (err < best.error) {
                best = cand;
                bestP1 = p1;
                bestP2 = p2;
            }
        }
    prev1 = bestP1;
    prev2 = bestP2;
    return best;
}

std::vector<uint8_t> EncodeQexaRawPacket(const float x[28], float& prev1, float& prev2) {
    std::vector<uint8_t> out = {zt::movie::Snd::kQexaRawMarker};
    float v[28];
    for (int i = 0; i < 28; ++i) v[i] = Clip16(x[i]);
    // The history a later call starts from: the packet's last two samples.
    PutBe(out, uint32_t(int32_t(v[27])) & 0xFFFF, 2);
    PutBe(out, uint32_t(int32_t(v[26])) & 0xFFFF, 2);
    for (int i = 0; i < 28; ++i) PutBe(out, uint32_t(int32_t(v[i])) & 0xFFFF, 2);
    prev1 = v[27];
    prev2 = v[26];
    return out;
}

std::vector<uint8_t> EncodeQexaChannel(const float* samples, uint32_t count, uint32_t stride, QexaChannelState& st,
                                       const std::vector<uint32_t>& rawPackets) {
    std::vector<uint8_t> out;
    for (uint32_t at = 0; at < count; at += kQexaPacketSamples) {
        float x[28] = {};
        for (uint32_t i = 0; i < 28 && at + i < count; ++i)
            x[i] = std::clamp(samples[size_t(at + i) * stride] * 32767.0f, -32768.0f, 32767.0f);
        if (std::find(rawPackets.begin(), rawPackets.end(), st.packets) != rawPackets.end()) {
            const std::vector<uint8_t> raw = EncodeQexaRawPacket(x, st.prev1, st.prev2);
            out.insert(out.end(), raw.begin(), raw.end());
        } else {
            const QexaPacket p = EncodeQexaPacket(x, st.prev1, st.prev2);
            out.insert(out.end(), p.bytes, p.bytes + 15);
        }
        ++st.packets;
    }
    return out;
}

std::vector<uint8_t> WriteQel3Record(const std::vector<uint8_t>& granule, const std::vector<int16_t>* pcm,
                                     uint32_t channels, int32_t v) {
    std::vector<uint8_t> out = {0x00};
    out.insert(out.end(), granule.begin(), granule.end());
    if (pcm) {
        out.push_back(zt::movie::Snd::kQeLayer3PcmMarker);
        PutBe(out, uint32_t(v) & 0xFFFF, 2);
        PutBe(out, uint32_t(pcm->size() / std::max<uint32_t>(channels, 1)) & 0xFFFF, 2);
        for (int16_t s : *pcm) PutBe(out, uint16_t(s), 2);
    }
    return out;
}

namespace {

// Layer 3: 48 samples of silence in front make our encoder's and the decoder's delays the 1105
// samples the decoder drops after a reset; granule k then yields 0, 47, then 576 samples. One or
// two channels make one stream; above two, each channel is a mono stream of its own.
void AppendQel3Chunks(const audio::SampleSource& source, const MovieAudioOptions& o, std::vector<uint8_t>& file) {
    namespace l3 = corvalo::tools::layer3;
    const uint32_t ch = source.channels;
    const uint32_t total = uint32_t(source.interleaved.size() / ch);
    constexpr uint32_t kLead = 48, kGroup = 576, kLatency = 1105;
    const uint32_t groups = (total + kLatency + kGroup - 1) / kGroup;
    const uint32_t streamChannels = ch <= 2 ? ch : 1;
    const uint32_t streams = ch / streamChannels;
    std::vector<std::vector<l3::Granule>> granules(streams);
    for (uint32_t st = 0; st < streams; ++st) {
        l3::EncoderConfig config;
        config.sampleRate = int32_t(source.sampleRate);
        config.channels = int32_t(streamChannels);
        config.kbps = source.sampleRate >= 32000 ? (streamChannels == 2 ? 192 : 96) : (streamChannels == 2 ? 96 : 48);
        l3::Layer3Encoder encoder(config);
        std::vector<float> input(size_t(groups) * kGroup * streamChannels, 0.0f);
        for (uint32_t i = 0; i < total; ++i)
            for (uint32_t c = 0; c < streamChannels; ++c)
                input[size_t(kLead + i) * streamChannels + c] = source.interleaved[size_t(i) * ch + st * streamChannels + c];
        granules[st] = encoder.EncodeGranules(input);
    }
    auto yieldOf = [](size_t g) { return g > 1 ? kGroup : g == 0 ? 0u : kGroup - (kLatency - kGroup); };
    const uint32_t perChunk = std::max<uint32_t>(o.chunkSamples / kGroup, 1);
    uint32_t delivered = 0;
    for (size_t g = 0; g < granules[0].size() && delivered < total;) {
        std::vector<std::vector<uint8_t>> coded(streams);
        uint32_t samples = 0;
        for (uint32_t k = 0; (k < perChunk || samples == 0) && g < granules[0].size(); ++k, ++g) {
            const bool pcmGranule = std::find(o.pcmGranules.begin(), o.pcmGranules.end(), uint32_t(g)) != o.pcmGranules.end();
            for (uint32_t st = 0; st < streams; ++st) {
                const std::vector<uint8_t> granule = l3::WriteQeGranule(granules[st][g]);
                std::vector<uint8_t> r;
                if (pcmGranule) {
                    std::vector<int16_t> pcm;
                    for (uint32_t i = 0; i < kGroup; ++i)
                        for (uint32_t c = 0; c < streamChannels; ++c) {
                            const int64_t at = int64_t(g) * kGroup + i - kLatency;
                            const float x = at >= 0 && at < int64_t(total)
                                                ? source.interleaved[size_t(at) * ch + st * streamChannels + c]
                                                : 0.0f;
                            pcm.push_back(int16_t(Clip16(x * 32767.0f)));
                        }
                    r = WriteQel3Record(granule, &pcm, streamChannels, int32_t(kGroup));
                } else {
                    r = WriteQel3Record(granule);
                }
                coded[st].insert(coded[st].end(), r.begin(), r.end());
            }
            samples += yieldOf(g);
        }
        samples = std::min(samples, total - delivered);
        delivered += samples;
        std::vector<uint8_t> payload;
        if (streams == 1) {
            // A pair's stream carries both channels: both offsets point at it.
            PutBe(payload, samples, 4);
            for (uint32_t c = 0; c < ch; ++c) PutBe(payload, 0, 4);
            payload.insert(payload.end(), coded[0].begin(), coded[0].end());
        } else {
            payload = WriteAudioPayload(samples, coded);
        }
        const std::vector<uint8_t> c = WriteChunk("SCDl", payload);
        file.insert(file.end(), c.begin(), c.end());
    }
}

}  // namespace

std::vector<uint8_t> WriteMovieAudio(const audio::SampleSource& source, const MovieAudioOptions& o) {
    const uint32_t ch = source.channels;
    if (ch == 0 || ch > zt::movie::kMaxAudioChannels || source.interleaved.size() < ch) return {};
    if (o.codec == MovieCodec::QeLayer3) {
        corvalo::tools::layer3::EncoderConfig config;
        config.sampleRate = int32_t(source.sampleRate);
        config.channels = int32_t(ch <= 2 ? ch : 1);
        if (!corvalo::tools::layer3::Layer3Encoder(config).Valid()) return {};
    }
    const uint32_t frames = uint32_t(source.interleaved.size() / ch);
    std::vector<Tag> tags = {ValueTag(zt::movie::kSndTagSampleRep, CodecNumber(o.codec), 1),
                             ValueTag(zt::movie::kSndTagChannels, ch, 1),
                             ValueTag(zt::movie::kSndTagSampleRate, source.sampleRate, 4),
                             ValueTag(zt::movie::kSndTagTotalFrames, frames, 4)};
    tags.insert(tags.end(), o.extraTags.begin(), o.extraTags.end());
    std::vector<uint8_t> file = WriteChunk("SCHl", WriteAudioHeaderPayload(tags, o.padding));
    if (o.codec == MovieCodec::QeLayer3) {
        MovieAudioOptions l3 = o;
        if (!l3.chunkSamples) l3.chunkSamples = std::max<uint32_t>(source.sampleRate / 8, 576);
        AppendQel3Chunks(source, l3, file);
        return file;
    }
    uint32_t chunk = o.chunkSamples ? o.chunkSamples : std::max<uint32_t>(source.sampleRate / 8, 28);
    chunk = (chunk + 27) / 28 * 28;  // chunks hold whole packets
    std::vector<QexaChannelState> states(ch);
    for (uint32_t at = 0; at < frames; at += chunk) {
        const uint32_t g = std::min(chunk, frames - at);
        std::vector<std::vector<uint8_t>> data(ch);
        for (uint32_t k = 0; k < ch; ++k)
            data[k] = EncodeQexaChannel(source.interleaved.data() + size_t(at) * ch + k, g, ch, states[k], o.rawPackets);
        const std::vector<uint8_t> c = WriteChunk("SCDl", WriteAudioPayload(g, data));
        file.insert(file.end(), c.begin(), c.end());
    }
    return file;
}

bool ReadMovieAudioInfo(const std::vector<uint8_t>& file, MovieAudioInfo* out, std::string* reason) {
    *out = {};
    bool header = false;
    for (size_t at = 0; at < file.size();) {
        if (file.size() - at < 8) return *reason = "a chunk header is cut short", false;
        const uint8_t* p = file.data() + at;
        const uint32_t size = uint32_t(p[4]) | uint32_t(p[5]) << 8 | uint32_t(p[6]) << 16 | uint32_t(p[7]) << 24;
        if (size < 8 || size > file.size() - at) return *reason = "a chunk's size runs past the file", false;
        if (std::equal(p, p + 4, "SCHl")) {
            zt::movie::SNDSAMPLEFORMAT f;
            zt::movie::SNDSAMPLEATTR a;
            zt::movie::SNDSAMPLEDESC d;
            if (!zt::movie::SNDI_patchtohdrgen(nullptr, p + 8, size - 8, f, a, d))
                return *reason = "the audio header is shorter than its patch record", false;
            out->codec = f.samplerep;
            out->sampleRate = f.samplerate;
            out->channels = f.channels;
            out->totalFrames = d.totalframes;
            header = true;
        } else if (std::equal(p, p + 4, "SCDl")) {
            zt::movie::AudioChunkPayload payload;
            if (!header || !zt::movie::ParseAudioChunkPayload(p + 8, size - 8, out->channels, payload))
                return *reason = "an audio chunk's table does not fit it (or comes before the header)", false;
            ++out->audioChunks;
            out->chunkSamples += payload.samples;
        } else {
            ++out->otherChunks;
        }
        at += size;
    }
    if (!header) return *reason = "no audio header chunk", false;
    return true;
}

}  // namespace corvalo::tools::movieaudio
