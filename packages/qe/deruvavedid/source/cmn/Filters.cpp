#include "zt/audio/core/Filters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zt/audio/core/System.h"

namespace zt::audio::core {

namespace {

constexpr float kAntiDenormal = 1e-18f;

constexpr uint32_t AlignDown32(uint32_t n) { return n & ~31u; }
constexpr uint32_t AlignUp32(uint32_t n) { return (n + 31u) & ~31u; }

// Values this small would turn denormal in a feedback loop: they are flushed.
inline float DenormalSafe(float v) { return std::fabs(v) < 1e-30f ? 0.0f : v; }

inline float Step(const FilterCoefficients& c, float x, Iir2::History& in, Iir2::History& out) {
    const float y = c.b0 * x + c.b1 * in.delay1 + c.b2 * in.delay2 - c.a1 * out.delay1 - c.a2 * out.delay2 + kAntiDenormal;
    in.delay2 = in.delay1;
    in.delay1 = x;
    out.delay2 = out.delay1;
    out.delay1 = y;
    return y;
}

inline void Emit(float* out, float v, FilterOutputMode mode) {
    if (mode == ADD) *out += v;
    else *out = v;
}

}  // namespace

void Iir2::CalculateLowPassFilterCoefficients(FilterCoefficients* c, float w) {
    const float cosw = std::cos(w);
    const float alpha = std::sin(w) / 2.0f;
    const float a0 = 1.0f + alpha;
    c->a1 = -2.0f * cosw / a0;
    c->a2 = (1.0f - alpha) / a0;
    c->b0 = c->b2 = (1.0f - cosw) / (2.0f * a0);
    c->b1 = (1.0f - cosw) / a0;
}

void Iir2::CalculateHighPassFilterCoefficients(FilterCoefficients* c, float w) {
    const float cosw = std::cos(w);
    const float alpha = std::sin(w) / 2.0f;
    const float a0 = 1.0f + alpha;
    c->a1 = -2.0f * cosw / a0;
    c->a2 = (1.0f - alpha) / a0;
    c->b0 = c->b2 = (1.0f + cosw) / (2.0f * a0);
    c->b1 = -(1.0f + cosw) / a0;
}

void Iir2::Filter(float* dst, const float* src, const FilterCoefficients& c, uint32_t n) {
    if (n == 0 || n % 8 != 0) return FilterNonMultiple8(dst, src, c, n);
    // Histories in locals across each group of eight; the same operations in the same order as
    // the plain path, so both give identical samples.
    History in = mInHistory, out = mOutHistory;
    for (uint32_t i = 0; i < n; i += 8) {
        float x[8];
        std::memcpy(x, src + i, sizeof x);
        float y[8];
        for (uint32_t k = 0; k < 8; ++k) y[k] = Step(c, x[k], in, out);
        std::memcpy(dst + i, y, sizeof y);
    }
    mInHistory = in;
    mOutHistory = out;
}

void Iir2::FilterNonMultiple8(float* dst, const float* src, const FilterCoefficients& c, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) dst[i] = Step(c, src[i], mInHistory, mOutHistory);
}

void Iir2::ClearBuffer() {
    mInHistory = History{};
    mOutHistory = History{};
}

void LocationParams::Advance(uint32_t n) {
    pInput += n;
    pDelayFull += n;
    if (pDelayCross) pDelayCross += n;
    if (pCrossFadeCoeff) pCrossFadeCoeff += n;
    pDelayZero += n;
    pOutput += n;
}

AllPassFilter::AllPassFilter() {
    mpApplyFunc = &AllPassFilterApplyFunc;
    mpResetFunc = [](IFilter*) {};
    mReadLength = 1;
}

void AllPassFilter::AllPassFilterApplyFunc(IFilter* f, uint32_t n, FilterOutputMode mode, uint32_t, LocationParams* at) {
    auto* self = static_cast<AllPassFilter*>(f);
    const float g = self->mG, scale = self->mScaleFactor;
    for (uint32_t i = 0; i < n; ++i) {
        const float d = DenormalSafe(at->pDelayFull[i]);
        const float w = DenormalSafe(at->pInput[i] - g * d);
        at->pDelayZero[i] = w;
        Emit(at->pOutput + i, scale * (g * w + d), mode);
    }
}

CombFilter::CombFilter() {
    mpApplyFunc = &CombFilterApplyFunc;
    mpResetFunc = &CombFilterResetFunc;
    mReadLength = 2;
}

void CombFilter::CombFilterApplyFunc(IFilter* f, uint32_t n, FilterOutputMode mode, uint32_t, LocationParams* at) {
    auto* self = static_cast<CombFilter*>(f);
    float p = self->mPrev;
    for (uint32_t i = 0; i < n; ++i) {
        const float w = DenormalSafe(at->pInput[i] - self->ma_1 * p - self->ma_M * at->pDelayFull[i + 1]);
        at->pDelayZero[i] = w;
        p = w;
        Emit(at->pOutput + i, self->mScaleFactor * (self->mb_MPlus1 * at->pDelayFull[i] + at->pDelayFull[i + 1]), mode);
    }
    self->mPrev = p;
}

void CombFilter::CombFilterResetFunc(IFilter* f) { static_cast<CombFilter*>(f)->mPrev = 0.0f; }

bool DelayLine::Allocate(uint32_t size, float** out) const {
    *out = static_cast<float*>(
        mpSystem->Alloc(uint32_t(sizeof(float)) * size * mChannels, "zt::audio::core::DelayLine::DelayBuffer", 128, nullptr, 1));
    if (*out) std::memset(*out, 0, sizeof(float) * size * mChannels);
    return *out != nullptr;
}

bool DelayLine::Init(System* system, uint32_t channels, uint32_t maxDelay, uint32_t maxReadSize) {
    mpSystem = system;
    mChannels = std::max<uint32_t>(channels, 1);
    mMaxReadSize = std::max<uint32_t>(maxReadSize, 1);
    mMaxDelaySamples = std::max(maxDelay, mMaxReadSize + 255);
    mSize = AlignDown32(mMaxDelaySamples) + 32 + AlignDown32(mMaxReadSize + 30);
    mOverflowSize = 0;
    mValidSamples = mSize;
    mWrittenSamples = 0;
    mZeroIndex = 0;
    mIsCrossFade = 0;
    return Allocate(mSize, &mpBuffer);
}

bool DelayLine::ResizeNeeded(uint32_t maxDelay) const { return mSize < AlignUp32(maxDelay) + mOverflowSize; }

bool DelayLine::Resize(uint32_t maxDelay) {
    if (!mpBuffer) {
        if (!mpSystem) return false;
        return Init(mpSystem, mChannels, maxDelay, mMaxReadSize);
    }
    const uint32_t needed = AlignDown32(maxDelay) + 32;
    if (mSize < needed) {
        float* grown;
        if (!Allocate(needed, &grown)) return false;
        // The last written samples, oldest first, go to the end of each new ring; the write
        // position becomes 0, so each keeps its distance from it.
        for (uint32_t c = 0; c < mChannels; ++c) {
            const float* ring = mpBuffer + size_t(c) * mSize;
            float* to = grown + size_t(c) * needed + (needed - mWrittenSamples);
            const uint32_t start = (mZeroIndex + mSize - mWrittenSamples) % mSize;
            for (uint32_t i = 0; i < mWrittenSamples; ++i) to[i] = ring[(start + i) % mSize];
        }
        mpSystem->Free(mpBuffer);
        mpBuffer = grown;
        mSize = needed;
        mZeroIndex = 0;
    }
    mMaxDelaySamples = maxDelay;
    return true;
}

void DelayLine::Reset(uint32_t delay) {
    mWrittenSamples = 0;
    mValidSamples = mSize;
    mZeroIndex = mOverflowSize;
    mCurrDelaySamples = std::min(delay, mSize);
    mLastDelaySamples = mCurrDelaySamples;
    if (mpFilter && mpFilter->mpResetFunc) mpFilter->mpResetFunc(mpFilter);
}

uint32_t DelayLine::LocalBufferSizeFor(uint32_t n) const { return AlignUp32(n + mMaxReadSize - 1) + n; }

bool DelayLine::ApplyFilter(uint32_t n, const float* src, float* dst, uint32_t stride, FilterOutputMode mode) {
    if (!mpBuffer || !mpFilter || !mpFilter->mpApplyFunc || n == 0 || !mpLocalBuffer) return false;
    const uint32_t reads = n + mMaxReadSize - 1;
    if (LocalBufferSizeFor(n) > mLocalBufferSize || reads > mSize) return false;
    const uint32_t delay = std::min(mCurrDelaySamples, mSize);
    // A delay shorter than the block feeds back samples of the block itself: the block runs in
    // pieces short enough that every delayed sample a piece reads was written before it.
    const uint32_t lookBack = std::max<uint32_t>(std::min(mpFilter->mReadLength, mMaxReadSize), 1) - 1;
    const uint32_t piece = delay > lookBack ? std::min(n, delay - lookBack) : 1;
    for (uint32_t c = 0; c < mChannels; ++c) {
        float* ring = mpBuffer + size_t(c) * mSize;
        uint32_t zeroIndex = mZeroIndex, written = mWrittenSamples;
        for (uint32_t done = 0, length = 0; done < n; done += length) {
            length = std::min(piece, n - done);
            const uint32_t pieceReads = length + mMaxReadSize - 1;
            float* local = mpLocalBuffer;
            const uint32_t first = (zeroIndex + mSize - delay) % mSize;
            for (uint32_t i = 0; i < pieceReads; ++i) local[i] = ring[(first + i) % mSize];
            // Delayed samples older than anything written since the reset are silence.
            const uint32_t unwritten = written < mSize && delay > written ? std::min(delay - written, pieceReads) : 0;
            std::fill(local, local + unwritten, 0.0f);
            LocationParams at{src + size_t(c) * stride + done, local, nullptr, nullptr, local + AlignUp32(reads),
                              dst + size_t(c) * stride + done};
            float* zero = at.pDelayZero;
            mpFilter->mpApplyFunc(mpFilter, length, mode, c, &at);
            for (uint32_t i = 0; i < length; ++i) ring[(zeroIndex + i) % mSize] = zero[i];
            zeroIndex = (zeroIndex + length) % mSize;
            written = std::min(written + length, mSize);
        }
    }
    mZeroIndex = (mZeroIndex + n) % mSize;
    mWrittenSamples = std::min(mWrittenSamples + n, mSize);
    mValidSamples = std::min(mValidSamples + n, mSize);
    return true;
}

void DelayLine::Release() {
    if (mpBuffer && mpSystem) mpSystem->Free(mpBuffer);
    mpBuffer = nullptr;
    mpFilter = nullptr;
    mpLocalBuffer = nullptr;
    mMaxDelaySamples = 0;
}

}  // namespace zt::audio::core
