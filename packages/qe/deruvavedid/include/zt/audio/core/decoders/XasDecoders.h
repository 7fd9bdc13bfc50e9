#pragma once
// The XAS 4-bit ADPCM decoders: independent 32-sample blocks that start from two stored samples and
// predict the rest with one of four coefficient pairs plus a shifted residual. "Xas0" interleaves
// the channels inside each 32-sample block (19 bytes a channel); "Xas1" keeps four blocks of one
// channel together in 76 bytes (128 samples) and puts the channels one after another.

#include <cstdint>

#include "zt/audio/core/Decoder.h"

namespace zt::audio::core {

namespace xas {

inline constexpr uint32_t kBlockSamples = 32;
inline constexpr uint32_t kBlockBytes = 19;       // a channel's share of an "Xas0" block
inline constexpr uint32_t kRowSamples = 128;      // one "Xas1" block of one channel
inline constexpr uint32_t kRowBytes = 76;

// The four predictor pairs and 2^(-31 - shift) for shifts 0 to 12.
extern const float sFilterPairs[4][2];
extern const float sShiftMulLut[13];

// One 32-sample block from its two header words (x0 x1, y0 y1) and its 15 residual bytes, read
// `stride` bytes apart. A filter index above 3 or a shift above 12 is not a valid header: that
// block decodes as silence. Returns false for such a block.
bool DecodeBlock(const uint8_t* x, const uint8_t* y, const uint8_t* residuals, uint32_t stride, float* out);

}  // namespace xas

class XasDecoderBase : public Decoder {
public:
    explicit XasDecoderBase(const Decoder& base) : Decoder(base) {}

    const uint8_t* mpEncodedSample = nullptr;  // read position in the current request's data
    int32_t mRemainingSamples = 0;             // of the current request still to deliver
    int32_t mRemainingBytes = 0;               // of the request's data from the read position
    int32_t mDropFirst = 0;                    // samples to drop from the next block (the skip's rest)
};

class XasDec : public XasDecoderBase {  // "Xas0"
public:
    explicit XasDec(const Decoder& base) : XasDecoderBase(base) {}
    static DecoderDesc* GetDecoderDesc();
    static DecoderDesc sDecoderDesc;
};

class Xas1Dec : public XasDecoderBase {  // "Xas1"
public:
    explicit Xas1Dec(const Decoder& base) : XasDecoderBase(base) {}
    static DecoderDesc* GetDecoderDesc();
    static DecoderDesc sDecoderDesc;
};

}  // namespace zt::audio::core
