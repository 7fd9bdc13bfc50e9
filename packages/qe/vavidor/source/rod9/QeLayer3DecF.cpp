#include "zt/movie/QeLayer3DecF.h"

#include <algorithm>
#include <cstring>

namespace zt::movie::Snd {

namespace layer3 = zt::audio::core::layer3;
using layer3::kGranuleSamples;

layer3::CoreOptions MovieLayer3Options() {
    layer3::CoreOptions o;
    o.exactPowerLaw = true;
    o.allowMpeg25 = true;
    o.movieBandRows = true;
    return o;
}

CQeLayer3DecF::CQeLayer3DecF() : mDecoder(MovieLayer3Options()) { Reset(); }

CQeLayer3DecF::~CQeLayer3DecF() { Release(); }

bool CQeLayer3DecF::Init(Qe::Allocator::ICoreAllocator* allocator, int32_t outChannels) {
    Release();
    if (!allocator || outChannels < 1 || outChannels > 2) return false;
    void* frame = allocator->Alloc(sizeof(float) * 2 * kGranuleSamples, "QeLayer3DecodedFrame", 1, 4, 0);
    if (!frame) return false;
    mAllocator = allocator;
    mpDecodedFrame = static_cast<float*>(frame);
    std::fill(mpDecodedFrame, mpDecodedFrame + 2 * kGranuleSamples, 0.0f);
    mOutChannels = outChannels;
    Reset();
    return true;
}

void CQeLayer3DecF::Release() {
    if (mpDecodedFrame && mAllocator) mAllocator->Free(mpDecodedFrame, 0);
    mpDecodedFrame = nullptr;
    mAllocator = nullptr;
    mOutChannels = 0;
}

void CQeLayer3DecF::Reset() {
    mInputSize = 0;
    mMaxSamples = 0;
    mDecodedCount = 0;
    mReset = 1;
}

int32_t CQeLayer3DecF::Feed(const void* data, int32_t size, int32_t maxSamples) {
    if (mMaxSamples > 0 || (mMaxSamples < 0 && mInputSize > 0)) return -1;
    if (!data || size < 10) return -2;
    mInputData = static_cast<const uint8_t*>(data);
    mInputSize = size;
    mMaxSamples = maxSamples;
    mDecodedCount = 0;
    return 0;
}

void CQeLayer3DecF::EndFeed() {
    mInputSize = 0;
    mDecodedCount = 0;
    if (mMaxSamples > 0) mMaxSamples = 0;
}

int32_t CQeLayer3DecF::Decode(float** out, int32_t n) {
    if (mMaxSamples == 0 || !mpDecodedFrame || !out || n <= 0) return 0;
    if (mMaxSamples > 0 && mMaxSamples < n) n = mMaxSamples;
    int32_t done = 0;
    while (n > 0) {
        if (mDecodedCount == 0) {
            if (mInputSize <= 1) {  // the fed data is spent: its limit can be met no more
                EndFeed();
                return done;
            }
            if (mReset) {
                mDecoder.ClearAll();
                mLatency = MPEG_AUDIO_LAYER_LATENCY[3];
                mReset = 0;
            }
            float* planes[2] = {mpDecodedFrame, mpDecodedFrame + kGranuleSamples};
            layer3::GranuleFormat format;
            uint32_t size = 0;
            if (!mDecoder.DecodeQeGranule(mInputData + 1, uint32_t(mInputSize - 1), planes, &format, &size)) {
                EndFeed();
                return done;
            }
            mFrameChannels = format.channels;
            mDecodedStart = 0;
            mInputData += size + 1;
            mInputSize -= int32_t(size) + 1;
            mDecodedCount = kGranuleSamples;

            if (mInputSize > 0 && mInputData[0] == kQeLayer3PcmMarker) {
                if (mInputSize < 5) {
                    EndFeed();
                    return done;
                }
                const int32_t v = int16_t(uint16_t(mInputData[1] << 8 | mInputData[2]));
                const int32_t k = int16_t(uint16_t(mInputData[3] << 8 | mInputData[4]));
                const int64_t bytes = 5 + 2 * int64_t(std::max(k, 0)) * mFrameChannels;
                if (k < 0 || bytes > mInputSize) {  // would read backwards or past the data
                    EndFeed();
                    return done;
                }
                if (v > 0 && v <= kGranuleSamples && k <= v) {
                    const uint8_t* s = mInputData + 5;
                    for (int32_t i = 0; i < k; ++i)
                        for (int32_t c = 0; c < mFrameChannels; ++c, s += 2)
                            mpDecodedFrame[c * kGranuleSamples + kGranuleSamples - v + i] =
                                float(int16_t(uint16_t(s[0] << 8 | s[1])));
                }
                mInputData += bytes;
                mInputSize -= int32_t(bytes);
            }
            if (mLatency > 0) {
                if (mLatency < mDecodedCount) {
                    mDecodedCount -= mLatency;
                    mDecodedStart += mLatency;
                    mLatency = 0;
                } else {
                    mLatency -= mDecodedCount;
                    mDecodedCount = 0;
                }
            }
        }
        if (mDecodedCount > 0) {
            const int32_t c = std::min(n, mDecodedCount);
            for (int32_t ch = 0; ch < mOutChannels; ++ch) {
                // A pair given a one-channel granule hears it on both sides.
                const float* from = mpDecodedFrame + std::min(ch, mFrameChannels - 1) * kGranuleSamples + mDecodedStart;
                if (out[ch]) std::memcpy(out[ch] + done, from, sizeof(float) * size_t(c));
            }
            mDecodedStart += c;
            mDecodedCount -= c;
            if (mMaxSamples > 0) mMaxSamples -= c;
            n -= c;
            done += c;
        }
    }
    return done;
}

}  // namespace zt::movie::Snd
