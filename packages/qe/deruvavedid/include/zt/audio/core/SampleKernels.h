#pragma once
// Sample work shared by plug-ins and decoders: 32-bit floats of full scale 1.0. Most kernels take
// a 16-at-a-time path when every array is 16-byte aligned and the count a multiple of 16; both
// paths give identical results.

#include <cstdint>

namespace zt::audio::core {

struct SampleBuffer;

void CopyWithGain(float* dst, const float* src, int32_t n, float gain);
void CopyWithGainRamp(float* dst, const float* src, int32_t n, float gain, float increment);  // ramps the first 64
void MixWithGain(float* dst, const float* src, int32_t n, float gain);
void MixWithGainRamp(float* dst, const float* src, int32_t n, float gain, float increment);
void ScaleSamples(float* buffer, float gain, int32_t n);
void VectorProductInPlace(float* a, const float* b, int32_t n);
void ClipFloats(float* buffer, float low, float high, int32_t n);
void FloatsTo16(int16_t* dst, const float* src, int32_t n);  // × 32767 toward zero; clip first
void DeClick(SampleBuffer* buffer, float* last, int32_t numChannels, int32_t n);  // fades a step over 16 (at most n)
void LinearInterpolate(int32_t n, float* dst, const float* src, uint32_t* fraction, int32_t* whole, uint32_t increment);
void GainVectorLinearAmplitude(float* out, int32_t n, float start, float end, int32_t fadeSample, int32_t fadeLength);
void GainVectorLinearPower(float* out, int32_t n, float start, float end, int32_t fadeSample, int32_t fadeLength);
void GainVectorSine(float* out, int32_t n, float start, float end, int32_t fadeSample, int32_t fadeLength);
void ReChannelGainWrite(float* const* dst, const float* const* src, float gain, int32_t dstChannels,
                        int32_t srcChannels, int32_t n);
void ReChannelGainMix(float* const* dst, const float* const* src, float gain, int32_t dstChannels, int32_t srcChannels,
                      int32_t n);
void ReChannelGainMixRamp(float* const* dst, const float* const* src, float fromGain, float toGain,
                          int32_t dstChannels, int32_t srcChannels, int32_t n);
void SpeakerFoldDown4x4_PL2(float* const* dst, const float* const* src);  // 256 samples
void MemCpy(void* dst, const void* src, uint32_t bytes);
void LinearAlloc(void** pointer, uint8_t** cursor, uint32_t size, uint32_t alignment);
void PreventDenormalFloat(float* value);

// Channel-count conversion tables for counts 1 to 6.
struct FoldDownGroup {
    uint8_t mappingStartIndex;  // inclusive
    uint8_t mappingEndIndex;    // inclusive; {255, 255} = unsupported pair
};

class FoldDownMapper {
public:
    // One byte per map: bits 0-2 destination, 3-5 source, 6-7 gain index.
    static const uint8_t sFoldDownMaps[46];
    static const FoldDownGroup sFoldDownGroups[36];  // (source - 1) * 6 + (destination - 1)
    static const float sFoldDownGains[3];

    static const FoldDownGroup* Group(int32_t srcChannels, int32_t dstChannels);  // null when unsupported
    static void Fold(float* const* dst, const float* const* src, float gain, int32_t dstChannels, int32_t n,
                     const FoldDownGroup& group, const uint8_t* maps);
};

}  // namespace zt::audio::core
