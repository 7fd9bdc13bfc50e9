#pragma once
// The PCM decoders: interleaved integer or float frames converted to planar floats, any number
// of samples per decode event straight into the caller's buffer.

#include <cstdint>

#include "zt/audio/core/Decoder.h"

namespace zt::audio::core {

// The shared instance. A request's bytes may cover fewer frames than its sample count says (data
// is outside input): only covered frames are read, the rest are delivered as silence.
class PcmDecoder : public Decoder {
public:
    explicit PcmDecoder(const Decoder& base) : Decoder(base) {}

    const uint8_t* mpSrc = nullptr;   // read position in the current request's data
    int32_t mRemainingSamples = 0;    // of the current request still to deliver
    int32_t mRemainingFrames = 0;     // of those, frames the request's bytes still hold
};

#define ZT_AUDIO_PCM_DECODER(Name)                              \
    class Name : public PcmDecoder {                            \
    public:                                                     \
        explicit Name(const Decoder& base) : PcmDecoder(base) {} \
        static DecoderDesc* GetDecoderDesc();                   \
        static DecoderDesc sDecoderDesc;                        \
    };

ZT_AUDIO_PCM_DECODER(Pcm16BigDec)        // "P6B0": × 1/32768; the only one that applies a skip
ZT_AUDIO_PCM_DECODER(Pcm16LittleDec)     // "P6L0": × 1/32767
ZT_AUDIO_PCM_DECODER(Pcm24BigDec)        // "P2B0": × 2^-23
ZT_AUDIO_PCM_DECODER(Pcm24LittleDec)     // "P2L0": × 2^-23
ZT_AUDIO_PCM_DECODER(Pcm8SignedDec)      // "P8S0": × 1/128
ZT_AUDIO_PCM_DECODER(Pcm8UnsignedDec)    // "P8U0": (value - 128) × 1/128
ZT_AUDIO_PCM_DECODER(PcmFloatNativeDec)  // "PFN0": host-order floats, bit for bit

#undef ZT_AUDIO_PCM_DECODER

}  // namespace zt::audio::core
