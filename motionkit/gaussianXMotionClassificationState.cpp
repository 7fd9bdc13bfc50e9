#include "motionkit/gaussianXMotionClassificationState.h"

#include <algorithm>

#include "motionkit/kitMath.h"
#include "motionkit/motion.h"
#include "motionkit/scoreFunctionBase.h"

namespace lm {

namespace {
// The single-precision value of this decimal, not the square root of 2 to full precision.
constexpr float kDiagonal = 1.414214f;
constexpr size_t kAccuracyTerms = 4;
}  // namespace

gaussianXMotionClassificationState::gaussianXMotionClassificationState(const motionClassifier* owner,
                                                                       const arrayList* arrays,
                                                                       scoreFunctionBase* policy)
    : motionClassificationState(owner), scoreFunction(policy), mArrays(arrays) {
    reset();
}

gaussianXMotionClassificationState::~gaussianXMotionClassificationState() { RuRode::kitDelete(scoreFunction); }

void gaussianXMotionClassificationState::reset() {
    const size_t n = mArrays ? mArrays->size() : 0;
    const int32_t m = classifier ? classifier->classCount() : 0;
    const auto masked = [this](int32_t c) { return classifier && classifier->motionClassIsMasked(int16_t(c)); };

    elementCount = 0;
    if (scoreFunction) scoreFunction->reset();

    arrayDisabled.resize(n);
    columns.resize(n);
    arraysPerClass.assign(size_t(m), 0);
    for (size_t i = 0; i < n; ++i) {
        const motion* array = (*mArrays)[i];
        columns[i].resize(array ? array->gproc.size() : 0);
        arrayDisabled[i] = 0;
        const int32_t c = array ? array->classLabel : lmUndeterminedClass;
        if (c >= 0 && c < m) ++arraysPerClass[size_t(c)];
        if (array && masked(c)) arrayDisabled[i] = 1;
    }

    confidences.resize(size_t(m) + 1);
    previousConfidences.resize(size_t(m) + 1);
    bestArrayOfClass.resize(size_t(m) + 1);
    acceptedArrays.resize(size_t(m));
    for (int32_t c = 0; c < m; ++c) {
        acceptedArrays[size_t(c)].clear();
        acceptedArrays[size_t(c)].reserve(size_t(arraysPerClass[size_t(c)]));
    }
    classTimes.resize(size_t(m));
    classTimeStamps.resize(size_t(m));
    progressScratch.resize(n);
    weightScratch.resize(n);

    bestClass = lmUndeterminedClass;

    int32_t unmasked = 0;
    for (int32_t c = 0; c < m; ++c)
        if (!masked(c)) ++unmasked;
    const float p = 1.0f / float(unmasked + 1);
    confidences[size_t(m)] = p;
    previousConfidences[size_t(m)] = p;
    bestArrayOfClass[size_t(m)] = -1;
    for (int32_t c = 0; c < m; ++c) {
        const float start = masked(c) ? 0.0f : p;
        confidences[size_t(c)] = start;
        previousConfidences[size_t(c)] = start;
        bestArrayOfClass[size_t(c)] = -1;
        classTimes[size_t(c)] = 0.0f;
        classTimeStamps[size_t(c)] = 0;
    }

    confidencesStale = false;
    bestEndIndex.resize(n);
}

float gaussianXMotionClassificationState::getCurrentNormalizedGaussianScore(uint32_t arrayIndex) const {
    if (arrayIndex >= columns.size()) return kNoValue;
    const auto& column = columns[arrayIndex];
    const float L = float(column.size());
    const float T = float(elementCount);
    if (L == 0.0f || T == 0.0f) return L == 0.0f && T == 0.0f ? 0.0f : kNoValue;
    const float D = column.back();
    if (D == kNoValue) return kNoValue;  // pruned
    const float mismatch = 1.0f - std::min(L, T) / std::max(L, T);
    return D / kitSqrt(L * L + T * T) + mismatch * mismatch;
}

float gaussianXMotionClassificationState::getIncrementalGaussianScores(uint32_t arrayIndex, int32_t) const {
    if (arrayIndex >= columns.size()) return kNoValue;
    const auto& column = columns[arrayIndex];
    const uint32_t length = uint32_t(column.size());
    if (length == 0 || elementCount == 0) return kNoValue;
    if (elementCount > length) return getCurrentNormalizedGaussianScore(arrayIndex);
    // Not longer than the template yet: the diagonal cell, blended with the best end so far.
    const uint32_t j = elementCount - 1;
    const float cj = column[j];
    if (cj == kNoValue) return kNoValue;
    const float diagonal = kDiagonal * float(elementCount);
    const int32_t k = arrayIndex < bestEndIndex.size() ? bestEndIndex[arrayIndex] : -1;
    if (k < 0 || uint32_t(k) >= length) return kNoValue;
    if (uint32_t(k) == j) return cj / diagonal;
    return (0.65f * cj + 0.35f * column[size_t(k)]) / diagonal;
}

float gaussianXMotionAccuracyCalculator::calcMotionAccuracy(int16_t classId, float factor) const {
    // The largest contributions, in descending order, without any allocation.
    float largest[kAccuracyTerms];
    size_t count = 0;
    for (const ArrayInfo& info : arrayInfos) {
        const float V = info.scaledValidScore;
        const float s = info.score;
        if (info.classId != classId || !(V > s)) continue;
        const float spread = std::max(std::min(info.meanClusterDiameter, V), 0.6f * V) * factor;
        float e = (spread - (V - s)) / spread;
        if (e < 0.0f) e = 0.0f;
        float contribution = 1.0f - e;
        size_t at = count < kAccuracyTerms ? count++ : kAccuracyTerms;
        if (at == kAccuracyTerms) {
            if (!(contribution > largest[kAccuracyTerms - 1])) continue;
            at = kAccuracyTerms - 1;
        }
        while (at > 0 && largest[at - 1] < contribution) {
            largest[at] = largest[at - 1];
            --at;
        }
        largest[at] = contribution;
    }
    if (count == 0) return 0.0f;
    float remaining = 1.0f;
    for (size_t i = 0; i < count; ++i) remaining *= 1.0f - largest[i];
    return 1.0f - remaining;
}

}  // namespace lm
