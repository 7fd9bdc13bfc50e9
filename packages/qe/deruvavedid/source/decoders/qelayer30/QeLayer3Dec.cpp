#include <algorithm>
#include <cstring>
#include <new>

#include "zt/audio/core/Mixer.h"
#include "zt/audio/core/SampleKernels.h"
#include "zt/audio/core/System.h"
#include "zt/audio/core/decoders/Layer3Decoders.h"
#include "zt/audio/core/private/DecoderInstance.h"

namespace zt::audio::core {

namespace {

constexpr float kUnit = 3.0517578125e-05f;  // 1/32768
constexpr uint32_t AlignUp(uint32_t v, uint32_t a) { return (v + a - 1) & ~(a - 1); }

uint32_t ReadBe32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

}  // namespace

int32_t HELPER_CQeLayer3DecF::Feed(const uint8_t* data, int32_t bytes, int32_t samples, int32_t channels) {
    if (mMaxSamples > 0) return -1;
    if (!mpArrays) {
        if (channels <= 0) return -1;
        const int32_t slots = channels + (channels & 1);
        const int32_t pairs = (channels + 1) / 2;
        // Slot table, slot arrays, pair instances, then each pair's PCM room: nothing is allocated
        // later, in a mix pass.
        const uint32_t tableBytes = AlignUp(uint32_t(slots) * sizeof(float*), 16);
        const uint32_t arrayBytes = uint32_t(slots) * kSlotSamples * sizeof(float);
        const uint32_t pairOffset = AlignUp(tableBytes + arrayBytes, 16);
        const uint32_t pairBytes = AlignUp(uint32_t(pairs) * sizeof(QeLayer3DecoderInstance), 16);
        const uint32_t rawBytes = uint32_t(pairs) * 2 * layer3::kGranuleSamples * sizeof(float);
        auto* block = static_cast<uint8_t*>(mpSystem->Alloc(pairOffset + pairBytes + rawBytes, "CQeLayer3DecF-Arrays", 16));
        if (!block) return -1;
        mpArrays = block;
        mNumChannels = channels;
        mResidueArrayInstances = slots;
        decoderInstanceCount = pairs;
        mppResidueArrays = reinterpret_cast<float**>(block);
        for (int32_t s = 0; s < slots; ++s)
            mppResidueArrays[s] = reinterpret_cast<float*>(block + tableBytes) + s * kSlotSamples;
        pDecoderInstanceArray = reinterpret_cast<QeLayer3DecoderInstance*>(block + pairOffset);
        float* raw = reinterpret_cast<float*>(block + pairOffset + pairBytes);
        for (int32_t p = 0; p < pairs; ++p) {
            auto* pair = new (&pDecoderInstanceArray[p]) QeLayer3DecoderInstance();
            pair->mChannels = (2 * p + 1 < channels) ? 2 : 1;
            pair->mpRawIntData = raw + p * 2 * layer3::kGranuleSamples;
        }
    }
    mInputData = data;
    mInputEnd = data ? data + std::max(bytes, 0) : data;
    mMaxSamples = samples;
    return 0;
}

void HELPER_CQeLayer3DecF::Reset() {
    for (int32_t p = 0; p < decoderInstanceCount; ++p) {
        QeLayer3DecoderInstance& pair = pDecoderInstanceArray[p];
        pair.mLatency = layer3::kLatency;
        pair.mDecodedCount = 0;
        pair.mReset = 1;
        pair.mRawPending = 0;
    }
    mMaxSamples = 0;
}

void HELPER_CQeLayer3DecF::Release() {
    for (int32_t p = 0; p < decoderInstanceCount; ++p) pDecoderInstanceArray[p].~QeLayer3DecoderInstance();
    if (mpArrays) mpSystem->Free(mpArrays);
    mpArrays = nullptr;
    decoderInstanceCount = 0;
}

int32_t HELPER_CQeLayer3DecF::DecodeGranules(float* out0, float* out1, int32_t pairIndex, int32_t count,
                                             int32_t* samples) {
    QeLayer3DecoderInstance& pair = pDecoderInstanceArray[pairIndex];
    const uint8_t* p = mInputData;
    int32_t position = 0;
    int32_t n = 0;
    float* const outs[2] = {out0, out1};
    for (int32_t r = 0; r < count; ++r) {
        if (p >= mInputEnd) return -1;
        const bool pcm = *p++ != 0;
        if (pair.mReset) pair.mDecoder.ClearSynthesis();
        float* frame[2] = {pair.mDecodedFrame[0], pair.mChannels == 2 ? pair.mDecodedFrame[1] : nullptr};
        layer3::GranuleFormat format;
        uint32_t size = 0;
        if (!pair.mDecoder.DecodeQeGranule(p, uint32_t(mInputEnd - p), frame, &format, &size)) return -1;
        if (format.mpeg25) return -1;  // this codec has no band rows for the MPEG-2.5 rates
        pair.mReset = 0;
        if (format.channels == 1 && pair.mChannels == 2)
            std::memcpy(pair.mDecodedFrame[1], pair.mDecodedFrame[0], sizeof(pair.mDecodedFrame[0]));
        p += size;
        pair.mDecodedCount = layer3::kGranuleSamples;
        pair.mDecodedStart = 0;
        if (pcm) {
            if (mInputEnd - p < 8) return -1;
            const uint32_t k = ReadBe32(p);
            const uint32_t offset = ReadBe32(p + 4);
            if (k > 576 || offset > 576 || k + offset > 576) return -1;
            const int64_t blockBytes = 8 + 2 * int64_t(k) * pair.mChannels;
            if (mInputEnd - p < blockBytes) return -1;
            for (int32_t c = 0; c < pair.mChannels; ++c)
                for (uint32_t i = 0; i < k; ++i) {
                    const uint8_t* s = p + 8 + 2 * (uint32_t(c) * k + i);
                    pair.mpRawIntData[c * layer3::kGranuleSamples + int32_t(i)] = float(int16_t(uint16_t(s[0] << 8 | s[1])));
                }
            pair.mRawSamples = int32_t(k);
            pair.mRawOffset = int32_t(offset);
            pair.mRawSamplesConsumed = 0;
            pair.mRawPending = k > 0;
            p += blockBytes;
        }
        if (pair.mLatency > 0) {
            if (pair.mLatency < pair.mDecodedCount) {
                pair.mDecodedStart += pair.mLatency;
                pair.mDecodedCount -= pair.mLatency;
                pair.mLatency = 0;
            } else {
                pair.mLatency -= pair.mDecodedCount;
                pair.mDecodedCount = 0;
            }
        }
        n += pair.mDecodedCount;
        if (pair.mDecodedCount > 0) {
            const int32_t g = pair.mDecodedCount;
            for (int32_t c = 0; c < pair.mChannels; ++c)
                std::memcpy(outs[c] + position, pair.mDecodedFrame[c] + pair.mDecodedStart, sizeof(float) * size_t(g));
            if (pair.mRawPending) {
                const int32_t l = std::min(g, pair.mRawSamples - pair.mRawSamplesConsumed);
                for (int32_t c = 0; c < pair.mChannels; ++c)
                    std::memcpy(outs[c] + position + pair.mRawOffset,
                                pair.mpRawIntData + c * layer3::kGranuleSamples + pair.mRawSamplesConsumed,
                                sizeof(float) * size_t(l));
                pair.mRawSamplesConsumed += l;
                if (pair.mRawSamplesConsumed >= pair.mRawSamples) pair.mRawPending = 0;
            }
            position += g;
            pair.mDecodedStart += g;
            pair.mDecodedCount = 0;
        }
    }
    *samples = n;
    return int32_t(p - mInputData);
}

int32_t HELPER_CQeLayer3DecF::Decode(SampleBuffer* out, int32_t* samples) {
    *samples = 0;
    const uint8_t* start = mInputData;
    int32_t n = 0;
    int32_t count = 0;
    for (int32_t pair = 0; 2 * pair < mResidueArrayInstances; ++pair) {
        if (mInputData >= mInputEnd) {
            mInputData = start;
            return -1;
        }
        if (pair == 0) count = *mInputData;
        ++mInputData;
        // The slot arrays hold three granules: more cannot be a sound packet.
        int32_t yielded = 0;
        const int32_t used = count <= 3 ? DecodeGranules(mppResidueArrays[2 * pair], mppResidueArrays[2 * pair + 1],
                                                         pair, count, &yielded)
                                        : -1;
        if (used < 0 || yielded > kBlockSamples || yielded > out->mMaxSamples) {
            mInputData = start;
            return -1;
        }
        n = yielded;
        mInputData += used;
    }
    // Copy out only once every pair has decoded, so a failing packet writes nothing.
    for (int32_t c = 0; c < mNumChannels && c < out->mNumChannels; ++c)
        std::memcpy(out->Channel(uint32_t(c)), mppResidueArrays[c], sizeof(float) * size_t(n));
    n = std::min(n, mMaxSamples);
    mMaxSamples -= n;
    *samples = n;
    return int32_t(mInputData - start);
}

void QeLayer3Dec::Reset(QeLayer3Dec* d) {
    d->mRemainingSamples = 0;
    d->mpEncodedSample = nullptr;
    d->mFrontEnd.Reset();
}

namespace {

bool CreateQl30(Decoder* decoder) {
    const Decoder base = *decoder;
    auto* d = new (decoder) QeLayer3Dec(base);
    d->mFrontEnd.mpSystem = d->mpSystemUseGetSystemAccessor;
    return true;
}

void ReleaseQl30(Decoder* decoder) {
    auto* d = static_cast<QeLayer3Dec*>(decoder);
    d->mFrontEnd.Release();
}

int32_t DecodeQl30(Decoder* decoder, SampleBuffer* out, int32_t) {
    auto* d = static_cast<QeLayer3Dec*>(decoder);
    if (d->mRemainingSamples <= 0) {
        const RequestDesc* request = d->GetCurrentRequestDesc();
        if (!request) return 0;
        if (request->feedType == 0) QeLayer3Dec::Reset(d);
        d->mFrontEnd.mMaxSamples = 0;  // a new request replaces whatever the last one left
        d->mpEncodedSample = static_cast<const uint8_t*>(request->pSrc);
        d->mRemainingSamples = request->numSamples;
        if (d->mFrontEnd.Feed(d->mpEncodedSample, request->numBytes, request->numSamples, d->mNumChannels) < 0) {
            d->mRemainingSamples = 0;
            return 0;
        }
    }
    int32_t n = 0;
    while (n <= 0) {
        if (d->mFrontEnd.mMaxSamples <= 0) break;
        const int32_t used = d->mFrontEnd.Decode(out, &n);
        if (used < 0) break;  // no samples, and the request ends
        d->mpEncodedSample += used;
    }
    if (n <= 0) {
        d->mRemainingSamples = 0;
        d->mFrontEnd.mMaxSamples = 0;
        return 0;
    }
    for (uint32_t c = 0; c < d->mNumChannels; ++c) ScaleSamples(out->Channel(c), kUnit, n);
    d->mRemainingSamples -= n;
    return n;
}

uint32_t GetSizeQl30(uint32_t, uint32_t* alignment) {
    if (alignment) *alignment = 16;
    return uint32_t(sizeof(QeLayer3Dec));
}

}  // namespace

DecoderDesc QeLayer3Dec::sDecoderDesc = {&GetSizeQl30, &CreateQl30, &ReleaseQl30, &DecodeQl30,
                                         {}, detail::DecoderFourCC("QL30"), 1152};
DecoderDesc* QeLayer3Dec::GetDecoderDesc() { return &sDecoderDesc; }

}  // namespace zt::audio::core
