#include "zt/audio/core/decoders/PcmDecoders.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "zt/audio/core/Mixer.h"
#include "zt/audio/core/private/DecoderInstance.h"

namespace zt::audio::core {

namespace {

// One sample format: its width in bytes and its conversion to a float.
struct P6B0 {
    static constexpr uint32_t kWidth = 2;
    static float Convert(const uint8_t* p) { return float(int16_t(uint16_t(p[0] << 8 | p[1]))) * 3.0517578125e-05f; }
};
struct P6L0 {
    static constexpr uint32_t kWidth = 2;
    static float Convert(const uint8_t* p) { return float(int16_t(uint16_t(p[1] << 8 | p[0]))) * 3.0518509e-05f; }
};
struct P2B0 {
    static constexpr uint32_t kWidth = 3;
    static float Convert(const uint8_t* p) {
        return float(int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8)) * 4.656612873e-10f;
    }
};
struct P2L0 {
    static constexpr uint32_t kWidth = 3;
    static float Convert(const uint8_t* p) {
        return float(int32_t(uint32_t(p[2]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 8)) * 4.656612873e-10f;
    }
};
struct P8S0 {
    static constexpr uint32_t kWidth = 1;
    static float Convert(const uint8_t* p) { return float(int8_t(p[0])) * 0.0078125f; }
};
struct P8U0 {
    static constexpr uint32_t kWidth = 1;
    static float Convert(const uint8_t* p) { return float(int32_t(p[0]) - 128) * 0.0078125f; }
};
struct PFN0 {
    static constexpr uint32_t kWidth = 4;
    static float Convert(const uint8_t* p) {
        float f;
        std::memcpy(&f, p, sizeof f);
        return f;
    }
};

template <class Format, bool kAppliesSkip>
int32_t DecodeEvent(Decoder* decoder, SampleBuffer* out, int32_t count) {
    auto* pcm = static_cast<PcmDecoder*>(decoder);
    const uint32_t channels = pcm->mNumChannels;
    const uint32_t frameBytes = Format::kWidth * channels;
    if (pcm->mRemainingSamples <= 0) {
        const RequestDesc* request = pcm->GetCurrentRequestDesc();
        if (!request) return 0;
        pcm->mpSrc = static_cast<const uint8_t*>(request->pSrc);
        pcm->mRemainingSamples = request->numSamples;
        const int32_t bytes = pcm->mpSrc ? std::max(request->numBytes, 0) : 0;
        pcm->mRemainingFrames = std::min(int32_t(uint32_t(bytes) / frameBytes), request->numSamples);
        if (kAppliesSkip && request->decoderSkip > 0) {
            // A skip past the request's samples or bytes moves only as far as they go.
            const int32_t skip = std::min(request->decoderSkip, request->numSamples);
            const int32_t skipped = std::min(skip, pcm->mRemainingFrames);
            pcm->mRemainingSamples -= skip;
            pcm->mRemainingFrames -= skipped;
            pcm->mpSrc += size_t(skipped) * frameBytes;
        }
    }
    const int32_t n = std::clamp(count, 0, std::max(pcm->mRemainingSamples, 0));
    const int32_t covered = std::min(n, pcm->mRemainingFrames);
    for (uint32_t c = 0; c < channels; ++c) {
        float* dst = out->Channel(c);
        // Covered frames imply source bytes; a request without any must not offset its null source.
        const uint8_t* src = covered > 0 ? pcm->mpSrc + c * Format::kWidth : nullptr;
        for (int32_t k = 0; k < covered; ++k, src += frameBytes) dst[k] = Format::Convert(src);
        std::fill(dst + covered, dst + n, 0.0f);
    }
    pcm->mRemainingSamples -= n;
    pcm->mRemainingFrames -= covered;
    pcm->mpSrc += size_t(covered) * frameBytes;
    return n;
}

template <class T, class Format, bool kAppliesSkip = false>
constexpr DecoderDesc MakeDesc(uint32_t guid) {
    return DecoderDesc{&detail::DecoderGetSize<T>, &detail::DecoderCreateInstanceEvent<T>, nullptr,
                       &DecodeEvent<Format, kAppliesSkip>, {}, guid, 0};
}

}  // namespace

DecoderDesc Pcm16BigDec::sDecoderDesc = MakeDesc<Pcm16BigDec, P6B0, true>(detail::DecoderFourCC("P6B0"));
DecoderDesc Pcm16LittleDec::sDecoderDesc = MakeDesc<Pcm16LittleDec, P6L0>(detail::DecoderFourCC("P6L0"));
DecoderDesc Pcm24BigDec::sDecoderDesc = MakeDesc<Pcm24BigDec, P2B0>(detail::DecoderFourCC("P2B0"));
DecoderDesc Pcm24LittleDec::sDecoderDesc = MakeDesc<Pcm24LittleDec, P2L0>(detail::DecoderFourCC("P2L0"));
DecoderDesc Pcm8SignedDec::sDecoderDesc = MakeDesc<Pcm8SignedDec, P8S0>(detail::DecoderFourCC("P8S0"));
DecoderDesc Pcm8UnsignedDec::sDecoderDesc = MakeDesc<Pcm8UnsignedDec, P8U0>(detail::DecoderFourCC("P8U0"));
DecoderDesc PcmFloatNativeDec::sDecoderDesc = MakeDesc<PcmFloatNativeDec, PFN0>(detail::DecoderFourCC("PFN0"));

DecoderDesc* Pcm16BigDec::GetDecoderDesc() { return &sDecoderDesc; }
DecoderDesc* Pcm16LittleDec::GetDecoderDesc() { return &sDecoderDesc; }
DecoderDesc* Pcm24BigDec::GetDecoderDesc() { return &sDecoderDesc; }
DecoderDesc* Pcm24LittleDec::GetDecoderDesc() { return &sDecoderDesc; }
DecoderDesc* Pcm8SignedDec::GetDecoderDesc() { return &sDecoderDesc; }
DecoderDesc* Pcm8UnsignedDec::GetDecoderDesc() { return &sDecoderDesc; }
DecoderDesc* PcmFloatNativeDec::GetDecoderDesc() { return &sDecoderDesc; }

}  // namespace zt::audio::core
