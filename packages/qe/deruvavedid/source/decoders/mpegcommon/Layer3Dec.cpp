#include <algorithm>
#include <new>

#include "zt/audio/core/Mixer.h"
#include "zt/audio/core/SampleKernels.h"
#include "zt/audio/core/decoders/Layer3Decoders.h"
#include "zt/audio/core/private/DecoderInstance.h"

namespace zt::audio::core {

namespace {

constexpr float kUnit = 3.0517578125e-05f;  // 1/32768
constexpr int32_t kSyncSearchBytes = 4096;   // how far past a bad header the next one is looked for

uint32_t Word(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

bool CreateMp30(Decoder* decoder) {
    const Decoder base = *decoder;
    auto* d = new (decoder) Layer3Dec(base);
    d->mFrames.Reset();
    return true;
}

void ReleaseMp30(Decoder* decoder) { static_cast<Layer3Dec*>(decoder)->~Layer3Dec(); }

// After a header that does not parse: the next offset, within the request and a bounded distance,
// where a header parses and its frame fits; -1 when there is none.
int32_t FindNextHeader(const uint8_t* p, int32_t bytes) {
    const int32_t limit = std::min(bytes - 4, kSyncSearchBytes);
    for (int32_t i = 1; i <= limit; ++i) {
        if (p[i] != 0xFF || (p[i + 1] & 0xE0) != 0xE0) continue;
        layer3::FrameHeader h;
        if (layer3::ParseFrameHeader(Word(p + i), &h) && h.frameBytes <= bytes - i) return i;
    }
    return -1;
}

int32_t DecodeMp30(Decoder* decoder, SampleBuffer* out, int32_t) {
    auto* d = static_cast<Layer3Dec*>(decoder);
    if (d->mRemainingSamples <= 0) {
        const RequestDesc* request = d->GetCurrentRequestDesc();
        if (!request) return 0;
        d->mpEncodedSample = static_cast<const uint8_t*>(request->pSrc);
        d->mpEncodedEnd = d->mpEncodedSample ? d->mpEncodedSample + std::max(request->numBytes, 0) : nullptr;
        d->mRemainingSamples = request->numSamples;
        if (request->feedType == 0) d->mFrames.Reset();
    }
    float scratch[1152];
    float* outs[2] = {out->Channel(0), d->mNumChannels > 1 ? out->Channel(1) : scratch};
    for (int32_t attempt = 0; attempt < 2; ++attempt) {
        const int32_t avail = d->mpEncodedSample ? int32_t(d->mpEncodedEnd - d->mpEncodedSample) : 0;
        layer3::FrameHeader header;
        bool decoded = false;
        if (avail >= 4 && d->mFrames.Decode(d->mpEncodedSample, avail, outs, &header, &decoded)) {
            const int32_t n = header.frameSamples;
            if (header.layer != 3) decoded = false;  // Layers I and II are not decoded: silence
            if (header.format.channels == 1)
                for (uint32_t c = 1; c < d->mNumChannels; ++c) std::fill(out->Channel(c), out->Channel(c) + n, 0.0f);
            for (uint32_t c = 0; c < d->mNumChannels; ++c) {
                if (decoded && (c < 2)) ScaleSamples(out->Channel(c), kUnit, n);
                else if (c >= 2) std::fill(out->Channel(c), out->Channel(c) + n, 0.0f);
            }
            d->mLastFrameBytes = header.frameBytes;
            d->mpEncodedSample += header.frameBytes;
            d->mRemainingSamples -= n;
            return n;
        }
        // A damaged header: look for the next one in this request, else end the request.
        const int32_t next = avail > 4 ? FindNextHeader(d->mpEncodedSample, avail) : -1;
        if (next < 0) break;
        d->mpEncodedSample += next;
    }
    d->mRemainingSamples = 0;
    return 0;
}

uint32_t GetSizeMp30(uint32_t, uint32_t* alignment) {
    if (alignment) *alignment = 16;
    return uint32_t(sizeof(Layer3Dec));
}

}  // namespace

DecoderDesc Layer3Dec::sDecoderDesc = {&GetSizeMp30, &CreateMp30, &ReleaseMp30, &DecodeMp30,
                                       {}, detail::DecoderFourCC("MP30"), 1152};
DecoderDesc* Layer3Dec::GetDecoderDesc() { return &sDecoderDesc; }

}  // namespace zt::audio::core
