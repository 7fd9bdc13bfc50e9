#include "zt/audio/core/decoders/XasDecoders.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zt/audio/core/Mixer.h"
#include "zt/audio/core/private/DecoderInstance.h"

namespace zt::audio::core {

namespace xas {

const float sFilterPairs[4][2] = {{0.0f, 0.0f}, {0.9375f, 0.0f}, {1.796875f, -0.8125f}, {1.53125f, -0.859375f}};

const float sShiftMulLut[13] = {
    0x1p-31f, 0x1p-32f, 0x1p-33f, 0x1p-34f, 0x1p-35f, 0x1p-36f, 0x1p-37f,
    0x1p-38f, 0x1p-39f, 0x1p-40f, 0x1p-41f, 0x1p-42f, 0x1p-43f,
};

bool DecodeBlock(const uint8_t* x, const uint8_t* y, const uint8_t* residuals, uint32_t stride, float* out) {
    const uint32_t filter = x[0] & 0x0F;
    const uint32_t shift = y[0] & 0x0F;
    if (filter > 3 || shift > 12) {
        std::fill(out, out + kBlockSamples, 0.0f);
        return false;
    }
    const float c0 = sFilterPairs[filter][0];
    const float c1 = sFilterPairs[filter][1];
    const float scale = sShiftMulLut[shift];
    constexpr float kUnit = 1.0f / 32768.0f;
    float y2 = float(int16_t(uint16_t(x[1] << 8 | (x[0] & 0xF0)))) * kUnit;
    float y1 = float(int16_t(uint16_t(y[1] << 8 | (y[0] & 0xF0)))) * kUnit;
    out[0] = y2;
    out[1] = y1;
    for (uint32_t r = 0; r < 15; ++r) {
        const uint8_t byte = residuals[r * stride];
        // The nibble sits in the top four bits of a 32-bit word: × 2^28, then the table's 2^(-31-shift).
        const int32_t nibbles[2] = {int32_t(uint32_t(byte & 0xF0) << 24), int32_t(uint32_t(byte & 0x0F) << 28)};
        for (int32_t residual : nibbles) {
            const float v = std::fma(c0, y1, std::fma(c1, y2, float(residual) * scale));
            y2 = y1;
            y1 = v;
        }
        out[2 + 2 * r] = y2;
        out[3 + 2 * r] = y1;
    }
    return true;
}

}  // namespace xas

namespace {

using detail::DecoderCreateInstanceEvent;
using detail::DecoderFourCC;
using detail::DecoderGetSize;

// Takes the next request when the current one is used up. A skip drops whole blocks by moving the
// read position and leaves the rest to drop from the first block decoded; a skip beyond the
// request's samples is clamped to them. False when no request waits.
bool NextRequest(XasDecoderBase* d, uint32_t blockSamples, uint32_t blockBytes) {
    if (d->mRemainingSamples > 0) return true;
    const RequestDesc* request = d->GetCurrentRequestDesc();
    if (!request) return false;
    d->mpEncodedSample = static_cast<const uint8_t*>(request->pSrc);
    d->mRemainingBytes = d->mpEncodedSample ? std::max(request->numBytes, 0) : 0;
    const int32_t skip = std::clamp(request->decoderSkip, 0, std::max(request->numSamples, 0));
    d->mRemainingSamples = request->numSamples - skip;
    const uint32_t wholeBlocks = uint32_t(skip) / blockSamples;
    const int64_t skipBytes = int64_t(wholeBlocks) * blockBytes;
    const int64_t moved = std::min<int64_t>(skipBytes, d->mRemainingBytes);
    d->mpEncodedSample += moved;
    d->mRemainingBytes -= int32_t(moved);
    d->mDropFirst = skip - int32_t(wholeBlocks * blockSamples);
    return true;
}

// The samples a block yields after the first block's drop: moved to the buffer's start.
int32_t FinishBlock(XasDecoderBase* d, SampleBuffer* out, uint32_t blockSamples) {
    const int32_t drop = d->mDropFirst;
    if (drop > 0)
        for (uint32_t c = 0; c < d->mNumChannels; ++c)
            std::memmove(out->Channel(c), out->Channel(c) + drop, sizeof(float) * (blockSamples - uint32_t(drop)));
    d->mDropFirst = 0;
    const int32_t yielded = int32_t(blockSamples) - drop;
    d->mRemainingSamples -= yielded;
    return yielded;
}

int32_t DecodeXas0(Decoder* decoder, SampleBuffer* out, int32_t) {
    auto* d = static_cast<XasDecoderBase*>(decoder);
    const uint32_t n = d->mNumChannels;
    const uint32_t blockBytes = xas::kBlockBytes * n;
    if (!NextRequest(d, xas::kBlockSamples, blockBytes)) return 0;
    const uint8_t* p = d->mpEncodedSample;
    const bool covered = d->mRemainingBytes >= int32_t(blockBytes);
    for (uint32_t c = 0; c < n; ++c) {
        float* dst = out->Channel(c);
        // Data shorter than the request says: silence, never a read past its end.
        if (covered) xas::DecodeBlock(p + 2 * c, p + 2 * n + 2 * c, p + 4 * n + c, n, dst);
        else std::fill(dst, dst + xas::kBlockSamples, 0.0f);
    }
    const int32_t used = std::min<int32_t>(int32_t(blockBytes), d->mRemainingBytes);
    d->mpEncodedSample += used;
    d->mRemainingBytes -= used;
    return FinishBlock(d, out, xas::kBlockSamples);
}

int32_t DecodeXas1(Decoder* decoder, SampleBuffer* out, int32_t) {
    auto* d = static_cast<XasDecoderBase*>(decoder);
    const uint32_t n = d->mNumChannels;
    if (!NextRequest(d, xas::kRowSamples, xas::kRowBytes * n)) return 0;
    for (uint32_t c = 0; c < n; ++c) {
        float* dst = out->Channel(c);
        const uint8_t* p = d->mpEncodedSample;
        if (d->mRemainingBytes >= int32_t(xas::kRowBytes)) {
            for (uint32_t s = 0; s < 4; ++s)
                xas::DecodeBlock(p + 4 * s, p + 4 * s + 2, p + 16 + s, 4, dst + s * xas::kBlockSamples);
            d->mpEncodedSample += xas::kRowBytes;
            d->mRemainingBytes -= int32_t(xas::kRowBytes);
        } else {
            std::fill(dst, dst + xas::kRowSamples, 0.0f);
            d->mpEncodedSample += d->mRemainingBytes;
            d->mRemainingBytes = 0;
        }
    }
    return FinishBlock(d, out, xas::kRowSamples);
}

}  // namespace

DecoderDesc XasDec::sDecoderDesc = {&DecoderGetSize<XasDec, 4>, &DecoderCreateInstanceEvent<XasDec>, nullptr, &DecodeXas0,
                                    {}, DecoderFourCC("Xas0"), uint16_t(xas::kBlockSamples)};
DecoderDesc Xas1Dec::sDecoderDesc = {&DecoderGetSize<Xas1Dec, 16>, &DecoderCreateInstanceEvent<Xas1Dec>, nullptr,
                                     &DecodeXas1, {}, DecoderFourCC("Xas1"), uint16_t(xas::kRowSamples)};

DecoderDesc* XasDec::GetDecoderDesc() { return &sDecoderDesc; }
DecoderDesc* Xas1Dec::GetDecoderDesc() { return &sDecoderDesc; }

}  // namespace zt::audio::core
