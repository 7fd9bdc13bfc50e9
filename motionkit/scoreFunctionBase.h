#pragma once
// The scoring policies of the Gaussian classifier: the local distance between an input sample
// and a template sample, and the per-motion memory that distance needs. The value policy is the
// Euclidean distance; the fancy policy weighs each axis by how far the short-term trends of
// input and template disagree there.

#include <cstdint>

#include "motionkit/motion.h"
#include "motionkit/persistent.h"

namespace lm {

class scoreFunctionBase : public RuRode::persistable<scoreFunctionBase> {
public:
    static const char* getTypeNameStatic() { return "scoreFunctionBase"; }
    virtual void reset() {}
    virtual bool requiresColumnZData() const { return false; }
    // The trend of a sample at `index` of its motion into out[0..2]; the base writes nothing.
    virtual void motionLeftColumnZ(const motionElement& sample, uint32_t index, float* out) {
        (void)sample, (void)index, (void)out;
    }
};

class fancyGaussianScore : public RuRode::persistable<fancyGaussianScore, scoreFunctionBase> {
public:
    static constexpr uint32_t lookbackStepSize = 2;  // samples before this index have no trend
    static constexpr float delta = 0.12f;            // dead band of the trend
    static constexpr float inverseStepSize = 0.5f;   // weight of each previous sample in the reference
    static constexpr float weightFactor = 1.85f;     // weight of an axis whose trends agree
    static constexpr uint32_t kNoIndex = 999;        // the last index after a reset

    static const char* getTypeNameStatic() { return "fancyGaussianScore"; }
    void reset() override;
    bool requiresColumnZData() const override { return true; }
    // Writes the trend and enters the sample into the history unless `index` was the last one.
    void motionLeftColumnZ(const motionElement& sample, uint32_t index, float* out) override;

    // The input side: the trend of input sample `index`, computed once however many arrays ask.
    void updateInputTrend(const motionElement& sample, uint32_t index);
    const float* getTrend() const { return trend; }

    // d(t, j) for template sample y with trend z and input sample e with trend Z.
    static float localDistance(const motionElement& y, const motionElement& e, const float* z, const float* Z);

    motionElement history[2];  // 0: the sample at the last index, 1: the one before it
    uint32_t lastIndex = kNoIndex;
    float trend[3] = {0.0f, 0.0f, 0.0f};
};

class scoreByValue : public RuRode::persistable<scoreByValue, scoreFunctionBase> {
public:
    static const char* getTypeNameStatic() { return "scoreByValue"; }
    // Keeps no trend: nothing to update.
    virtual void updateMotionLeftColumnZ(const motionElement& sample, uint32_t index) { (void)sample, (void)index; }

    // d(t, j): the Euclidean distance of the two samples.
    static float localDistance(const motionElement& y, const motionElement& e);
};

}  // namespace lm
