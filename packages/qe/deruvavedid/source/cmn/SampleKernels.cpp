#include "zt/audio/core/SampleKernels.h"

#include <cmath>
#include <cstring>

#include "zt/audio/core/Mixer.h"

namespace zt::audio::core {

namespace {

constexpr int32_t kRampSamples = 64;
constexpr float kRampStep = 0.0153846f;        // 1/65
constexpr float kFractionScale = 1.5258e-5f;   // nearly 1/65536
constexpr float kPi = 3.14159265358979f;

bool Aligned(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }
bool Fast(const void* a, const void* b, int32_t n, int32_t step = 16) {
    return n > 0 && n % step == 0 && Aligned(a) && Aligned(b);
}

}  // namespace

// The fast paths read a whole step of inputs before writing any output; with separate arrays the
// result is the plain loop's, element for element.

void CopyWithGain(float* dst, const float* src, int32_t n, float gain) {
    if (Fast(dst, src, n)) {
        for (int32_t i = 0; i < n; i += 16) {
            float v[16];
            for (int32_t k = 0; k < 16; ++k) v[k] = src[i + k];
            for (int32_t k = 0; k < 16; ++k) dst[i + k] = v[k] * gain;
        }
        return;
    }
    for (int32_t i = 0; i < n; ++i) dst[i] = src[i] * gain;
}

void MixWithGain(float* dst, const float* src, int32_t n, float gain) {
    if (Fast(dst, src, n)) {
        for (int32_t i = 0; i < n; i += 16) {
            float v[16], d[16];
            for (int32_t k = 0; k < 16; ++k) v[k] = src[i + k], d[k] = dst[i + k];
            for (int32_t k = 0; k < 16; ++k) dst[i + k] = d[k] + v[k] * gain;
        }
        return;
    }
    for (int32_t i = 0; i < n; ++i) dst[i] += src[i] * gain;
}

namespace {

// The first 64 samples (at most n) step the gain after each sample; the rest use the gain reached.
template <bool kMix>
void GainRamp(float* dst, const float* src, int32_t n, float gain, float increment) {
    auto whole = kMix ? &MixWithGain : &CopyWithGain;
    if (increment == 0.0f) {
        whole(dst, src, n, gain);
        return;
    }
    const int32_t ramp = n < kRampSamples ? n : kRampSamples;
    float g = gain;
    for (int32_t i = 0; i < ramp; ++i) {
        if constexpr (kMix) dst[i] += src[i] * g;
        else dst[i] = src[i] * g;
        g += increment;
    }
    if (n > ramp) whole(dst + ramp, src + ramp, n - ramp, g);
}

}  // namespace

void CopyWithGainRamp(float* dst, const float* src, int32_t n, float gain, float increment) {
    GainRamp<false>(dst, src, n, gain, increment);
}

void MixWithGainRamp(float* dst, const float* src, int32_t n, float gain, float increment) {
    GainRamp<true>(dst, src, n, gain, increment);
}

void ScaleSamples(float* buffer, float gain, int32_t n) {
    if (n <= 0) return;
    if (Fast(buffer, buffer, n, 4)) {
        for (int32_t i = 0; i < n; i += 4) {
            const float a = buffer[i], b = buffer[i + 1], c = buffer[i + 2], d = buffer[i + 3];
            buffer[i] = a * gain, buffer[i + 1] = b * gain, buffer[i + 2] = c * gain, buffer[i + 3] = d * gain;
        }
        return;
    }
    for (int32_t i = 0; i < n; ++i) buffer[i] *= gain;
}

void VectorProductInPlace(float* a, const float* b, int32_t n) {
    if (Fast(a, b, n)) {
        for (int32_t i = 0; i < n; i += 16) {
            float x[16], y[16];
            for (int32_t k = 0; k < 16; ++k) x[k] = a[i + k], y[k] = b[i + k];
            for (int32_t k = 0; k < 16; ++k) a[i + k] = x[k] * y[k];
        }
        return;
    }
    for (int32_t i = 0; i < n; ++i) a[i] *= b[i];
}

void ClipFloats(float* buffer, float low, float high, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        if (buffer[i] < low) buffer[i] = low;
        else if (buffer[i] > high) buffer[i] = high;
    }
}

void FloatsTo16(int16_t* dst, const float* src, int32_t n) {
    if (Fast(dst, src, n, 8)) {
        for (int32_t i = 0; i < n; i += 8) {
            float v[8];
            for (int32_t k = 0; k < 8; ++k) v[k] = src[i + k] * 32767.0f;
            for (int32_t k = 0; k < 8; ++k) dst[i + k] = int16_t(v[k]);
        }
        return;
    }
    for (int32_t i = 0; i < n; ++i) dst[i] = int16_t(src[i] * 32767.0f);
}

void DeClick(SampleBuffer* buffer, float* last, int32_t numChannels, int32_t n) {
    const int32_t count = n < 16 ? n : 16;
    for (int32_t c = 0; c < numChannels; ++c) {
        float* samples = buffer->Channel(uint32_t(c));
        for (int32_t j = 0; j < count; ++j) samples[j] += last[c] * float(16 - j) / 17.0f;
        last[c] = 0.0f;
    }
}

void LinearInterpolate(int32_t n, float* dst, const float* src, uint32_t* fraction, int32_t* whole,
                       uint32_t increment) {
    uint32_t f = *fraction >> 16;
    int32_t w = *whole;
    auto one = [&](int32_t i) {
        const float a = src[w];
        dst[i] = a + (src[w + 1] - a) * (float(f) * kFractionScale);
        f += increment;
        w += int32_t(f >> 16);
        f &= 0xFFFF;
    };
    int32_t i = 0;
    for (; i + 8 <= n; i += 8)
        for (int32_t k = 0; k < 8; ++k) one(i + k);
    for (; i < n; ++i) one(i);
    *whole = w;
    *fraction = f << 16;
}

namespace {

template <class Inside>
void GainVector(float* out, int32_t n, float start, float end, int32_t fadeSample, int32_t fadeLength, Inside inside) {
    for (int32_t i = 0; i < n; ++i) {
        const int32_t m = fadeSample + i;
        if (m < 0) out[i] = start;
        else if (m >= fadeLength) out[i] = end;
        else out[i] = inside(float(m), float(fadeLength));
    }
}

}  // namespace

void GainVectorLinearAmplitude(float* out, int32_t n, float s, float e, int32_t fadeSample, int32_t fadeLength) {
    GainVector(out, n, s, e, fadeSample, fadeLength, [&](float m, float t) { return s + (e - s) * m / t; });
}

void GainVectorLinearPower(float* out, int32_t n, float s, float e, int32_t fadeSample, int32_t fadeLength) {
    GainVector(out, n, s, e, fadeSample, fadeLength, [&](float m, float t) {
        return e >= s ? s + (e - s) * std::sqrt(m) / std::sqrt(t) : e + (s - e) * std::sqrt(t - m) / std::sqrt(t);
    });
}

void GainVectorSine(float* out, int32_t n, float s, float e, int32_t fadeSample, int32_t fadeLength) {
    GainVector(out, n, s, e, fadeSample, fadeLength, [&](float m, float t) {
        return e >= s ? s + (e - s) * std::sin(m * kPi / (2.0f * t)) : e + (s - e) * std::sin((t - m) * kPi / (2.0f * t));
    });
}

const uint8_t FoldDownMapper::sFoldDownMaps[46] = {
    64, 65, 64, 65, 1,  0,  8,  0,  9,  0,  10, 0,  8,  16, 24, 0,  9,  16, 25, 0,  10, 19, 28,
    8,  16, 32, 24, 0,  72, 0,  24, 73, 17, 33, 72, 0,  26, 73, 17, 35, 0,  9,  18, 27, 36, 45,
};

namespace {
constexpr FoldDownGroup kNone{255, 255};
}

const FoldDownGroup FoldDownMapper::sFoldDownGroups[36] = {
    {40, 40}, {0, 1},   kNone, {2, 3},   kNone, {4, 4},    // from 1
    {5, 6},   {40, 41}, kNone, {7, 8},   kNone, {9, 10},   // from 2
    kNone,    kNone,    kNone, kNone,    kNone, kNone,     // from 3
    {11, 14}, {15, 18}, kNone, {40, 43}, kNone, {19, 22},  // from 4
    kNone,    kNone,    kNone, kNone,    kNone, kNone,     // from 5
    {23, 27}, {28, 33}, kNone, {34, 39}, kNone, {40, 45},  // from 6
};

const float FoldDownMapper::sFoldDownGains[3] = {1.0f, 0.707f, 0.5f};

const FoldDownGroup* FoldDownMapper::Group(int32_t srcChannels, int32_t dstChannels) {
    if (srcChannels < 1 || srcChannels > 6 || dstChannels < 1 || dstChannels > 6) return nullptr;
    const FoldDownGroup* group = &sFoldDownGroups[(srcChannels - 1) * 6 + (dstChannels - 1)];
    return group->mappingStartIndex == 255 ? nullptr : group;
}

void FoldDownMapper::Fold(float* const* dst, const float* const* src, float gain, int32_t dstChannels, int32_t n,
                          const FoldDownGroup& group, const uint8_t* maps) {
    uint8_t reached = 0;
    for (uint32_t index = group.mappingStartIndex; index <= group.mappingEndIndex; ++index) {
        const uint8_t map = maps[index];
        const uint32_t d = map & 7, s = (map >> 3) & 7;
        const float g = gain * sFoldDownGains[map >> 6];
        if (reached & (1u << d)) MixWithGain(dst[d], src[s], n, g);
        else CopyWithGain(dst[d], src[s], n, g);
        reached |= uint8_t(1u << d);
    }
    for (int32_t d = 0; d < dstChannels; ++d)
        if (!(reached & (1u << d))) std::memset(dst[d], 0, sizeof(float) * uint32_t(n > 0 ? n : 0));
}

namespace {

// Counts without a fold-down group pair channels of the same index; extra destinations are cleared.
void SameIndex(float* const* dst, const float* const* src, float gain, int32_t dstChannels, int32_t srcChannels,
               int32_t n, bool mix, float increment) {
    for (int32_t c = 0; c < dstChannels; ++c) {
        if (c < srcChannels) {
            if (mix) MixWithGainRamp(dst[c], src[c], n, gain, increment);
            else CopyWithGain(dst[c], src[c], n, gain);
        } else if (!mix) {
            std::memset(dst[c], 0, sizeof(float) * uint32_t(n > 0 ? n : 0));
        }
    }
}

}  // namespace

void ReChannelGainWrite(float* const* dst, const float* const* src, float gain, int32_t dstChannels,
                        int32_t srcChannels, int32_t n) {
    if (const FoldDownGroup* group = FoldDownMapper::Group(srcChannels, dstChannels)) {
        FoldDownMapper::Fold(dst, src, gain, dstChannels, n, *group, FoldDownMapper::sFoldDownMaps);
        return;
    }
    SameIndex(dst, src, gain, dstChannels, srcChannels, n, false, 0.0f);
}

void ReChannelGainMix(float* const* dst, const float* const* src, float gain, int32_t dstChannels, int32_t srcChannels,
                      int32_t n) {
    const FoldDownGroup* group = FoldDownMapper::Group(srcChannels, dstChannels);
    if (!group) {
        SameIndex(dst, src, gain, dstChannels, srcChannels, n, true, 0.0f);
        return;
    }
    for (uint32_t index = group->mappingStartIndex; index <= group->mappingEndIndex; ++index) {
        const uint8_t map = FoldDownMapper::sFoldDownMaps[index];
        MixWithGain(dst[map & 7], src[(map >> 3) & 7], n, gain * FoldDownMapper::sFoldDownGains[map >> 6]);
    }
}

void ReChannelGainMixRamp(float* const* dst, const float* const* src, float fromGain, float toGain,
                          int32_t dstChannels, int32_t srcChannels, int32_t n) {
    const float step = (toGain - fromGain) * kRampStep;
    const FoldDownGroup* group = FoldDownMapper::Group(srcChannels, dstChannels);
    if (!group) {
        SameIndex(dst, src, fromGain, dstChannels, srcChannels, n, true, step);
        return;
    }
    for (uint32_t index = group->mappingStartIndex; index <= group->mappingEndIndex; ++index) {
        const uint8_t map = FoldDownMapper::sFoldDownMaps[index];
        const float entry = FoldDownMapper::sFoldDownGains[map >> 6];
        MixWithGainRamp(dst[map & 7], src[(map >> 3) & 7], n, fromGain * entry, step * entry);
    }
}

void SpeakerFoldDown4x4_PL2(float* const* dst, const float* const* src) {
    for (uint32_t i = 0; i < kMixBlockSamples; ++i) {
        const float a = src[0][i], b = src[1][i], c = src[2][i], d = src[3][i];
        dst[0][i] = a;
        dst[1][i] = b;
        dst[2][i] = 0.87f * c + 0.492f * d;
        dst[3][i] = 0.87f * d + 0.492f * c;
    }
}

void MemCpy(void* dst, const void* src, uint32_t bytes) { std::memmove(dst, src, bytes); }

void LinearAlloc(void** pointer, uint8_t** cursor, uint32_t size, uint32_t alignment) {
    const uintptr_t at = (reinterpret_cast<uintptr_t>(*cursor) + alignment - 1) & ~uintptr_t(alignment - 1);
    *pointer = reinterpret_cast<void*>(at);
    *cursor = reinterpret_cast<uint8_t*>(at + size);
}

void PreventDenormalFloat(float* value) {
    volatile float v = *value + 1e-18f;  // volatile: the two steps must not fold into none
    *value = v - 1e-18f;
}

}  // namespace zt::audio::core
