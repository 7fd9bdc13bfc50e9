// Decoding sample files and standard layer-3 frames through the engine's own decoders, and
// repacking standard frames into the in-house layer-3 sample codecs.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "TwMalloc/ICoreAllocator.h"
#include "platform/os/Host.h"
#include "tools/audio/SampleWriter.h"
#include "tools/layer3/Layer3Writer.h"
#include "zt/audio/core/Decoder.h"
#include "zt/audio/core/Mixer.h"
#include "zt/audio/core/System.h"
#include "zt/audio/core/decoders/mpegcommon/MpegFrame.h"
#include "zt/audio/core/plugins/SndPlayer1.h"

namespace corvalo::tools::audio {

namespace {

namespace core = zt::audio::core;
namespace l3 = corvalo::tools::layer3;

constexpr uint32_t kMp30 = uint32_t('M') << 24 | uint32_t('P') << 16 | uint32_t('3') << 8 | uint32_t('0');

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Where the frames start: after an ID3v2 tag, if there is one.
size_t FramesStart(const std::vector<uint8_t>& b) {
    if (b.size() >= 10 && std::memcmp(b.data(), "ID3", 3) == 0)
        return std::min(b.size(), 10 + size_t((b[6] & 0x7F) << 21 | (b[7] & 0x7F) << 14 | (b[8] & 0x7F) << 7 | (b[9] & 0x7F)));
    return 0;
}

// One engine system with every decoder registered, for a tool run.
class DecoderHost {
public:
    DecoderHost() {
        // The engine's release waits on the platform's clock (virtual: its waits move it on).
        if (!platform::os::Init()) return;
        mSystem = core::System::CreateInstance(Qe::Allocator::ICoreAllocator::GetDefaultAllocator(), 1024);
        if (mSystem) mSystem->GetDecoderRegistry()->RegisterAllDecoders();
    }
    ~DecoderHost() {
        if (mDecoder) mDecoder->Release();
        if (mSystem) mSystem->Release();
    }
    DecoderHost(const DecoderHost&) = delete;
    DecoderHost& operator=(const DecoderHost&) = delete;

    bool Open(uint32_t guid, uint8_t channels) {
        if (!mSystem) return false;
        const core::DecoderDesc* desc = mSystem->GetDecoderRegistry()->GetDecoderHandle(guid);
        mDecoder = desc ? core::DecoderRegistry::DecoderFactory(desc, channels, 4, mSystem) : nullptr;
        mChannels = channels;
        return mDecoder != nullptr;
    }
    // Feeds one request and appends all it yields to `out` (interleaved).
    bool Run(const uint8_t* data, int32_t bytes, int32_t samples, uint8_t feedType, std::vector<float>* out) {
        if (samples <= 0) return true;
        if (mDecoder->Feed(data, samples, feedType, 0, nullptr, 0, bytes) < 0) return false;
        std::vector<float> storage(size_t(mChannels) * 2048);
        core::SampleBuffer buffer{mSystem, storage.data(), nullptr, 0, 2048, mChannels};
        for (int32_t left = samples; left > 0;) {
            const int32_t n = mDecoder->Decode(&buffer, std::min(left, 1024));
            if (n <= 0) break;
            for (int32_t i = 0; i < n; ++i)
                for (uint32_t c = 0; c < mChannels; ++c) out->push_back(buffer.Channel(c)[i]);
            left -= n;
        }
        return true;
    }

private:
    core::System* mSystem = nullptr;
    core::Decoder* mDecoder = nullptr;
    uint8_t mChannels = 1;
};

bool DecodeFrames(const std::vector<uint8_t>& b, SampleSource* out, std::string* reason) {
    const size_t start = FramesStart(b);
    int32_t samples = 0;
    core::layer3::FrameHeader first;
    for (size_t pos = start; pos + 4 <= b.size();) {
        core::layer3::FrameHeader h;
        if (!core::layer3::ParseFrameHeader(Be32(&b[pos]), &h) || h.layer != 3) break;
        if (pos == start) first = h;
        samples += h.frameSamples;
        pos += size_t(h.frameBytes);
    }
    if (samples == 0) {
        *reason = "neither a sample file nor layer-3 frames";
        return false;
    }
    out->channels = first.format.channels;
    out->sampleRate = uint32_t(first.sampleRate);
    out->interleaved.clear();
    DecoderHost host;
    if (!host.Open(kMp30, out->channels) ||
        !host.Run(b.data() + start, int32_t(b.size() - start), samples, 0, &out->interleaved)) {
        *reason = "the MP30 decoder refused the frames";
        return false;
    }
    return true;
}

}  // namespace

bool DecodeSample(const std::vector<uint8_t>& b, SampleSource* out, std::string* reason) {
    core::SampleHeader h{};
    const bool frames = (b.size() >= 2 && b[0] == 0xFF && (b[1] & 0xE0) == 0xE0) ||
                        (b.size() >= 3 && std::memcmp(b.data(), "ID3", 3) == 0);
    if (frames || b.size() > 0x7FFFFFFFu || !core::SndPlayer1::UnpackHeader(b.data(), uint32_t(b.size()), &h))
        return DecodeFrames(b, out, reason);
    const uint32_t guid = core::SndPlayer1::DecoderGuidOf(h.codec);
    if (!guid || h.numChannels == 0 || h.sampleRate <= 0) {
        *reason = "the sample's codec has no software decoder";
        return false;
    }
    out->channels = h.numChannels;
    out->sampleRate = uint32_t(h.sampleRate);
    out->interleaved.clear();
    DecoderHost host;
    if (!host.Open(guid, h.numChannels)) {
        *reason = "no decoder for the sample's codec";
        return false;
    }
    // The chunks in file order (the memory part, then the stream), the first fed afresh and the
    // others continuing it, as the player feeds a sample played from its start. A typed 'E' or a
    // format-0 last flag ends a part; what follows it is the streamed tail.
    int32_t fed = 0;
    uint8_t feedType = 0;
    for (size_t at = h.size; at + 8 <= b.size() && fed < h.numSamples;) {
        uint32_t size = 0;
        bool data = true;
        if (h.formatVersion == 0) {
            size = Be32(&b[at]) & 0x7FFFFFFFu;
        } else {
            size = Be32(&b[at]) & 0xFFFFFFu;
            data = b[at] != 'H' && b[at] != 'E' && b[at] != 'U';
            if (!data && size < 4) size = 4;
        }
        if ((data && size < 8) || size > b.size() - at) {
            *reason = "a chunk runs past the file or is smaller than its header";
            return false;
        }
        if (data) {
            const int32_t samples = int32_t(std::min<uint32_t>(Be32(&b[at + 4]), uint32_t(h.numSamples - fed)));
            if (!host.Run(&b[at + 8], int32_t(size - 8), samples, feedType, &out->interleaved)) {
                *reason = "the decoder refused a chunk";
                return false;
            }
            fed += samples;
            feedType = 1;
        }
        at += size;
    }
    return true;
}

std::vector<uint8_t> WriteWav16(const SampleSource& s) {
    std::vector<uint8_t> w;
    auto le = [&](uint32_t x, int bytes) {
        for (int i = 0; i < bytes; ++i) w.push_back(uint8_t(x >> (8 * i)));
    };
    const uint32_t channels = std::max<uint32_t>(s.channels, 1);
    const uint32_t bytes = uint32_t(s.interleaved.size() * 2);
    w.insert(w.end(), {'R', 'I', 'F', 'F'});
    le(36 + bytes, 4);
    w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    le(16, 4), le(1, 2), le(channels, 2), le(s.sampleRate, 4), le(s.sampleRate * channels * 2, 4), le(channels * 2, 2), le(16, 2);
    w.insert(w.end(), {'d', 'a', 't', 'a'});
    le(bytes, 4);
    for (float v : s.interleaved) le(uint16_t(int16_t(std::clamp<long>(std::lround(v * 32768.0f), -32768, 32767))), 2);
    return w;
}

}  // namespace corvalo::tools::audio
