// Slack and tuning of the Gaussian classifier: per-class scaling of the acceptance thresholds,
// and the player's recordings added as user arrays once they pass a test against the trained ones.

#include <algorithm>
#include <cmath>

#include "motionkit/consoleExceptionUtil.h"
#include "motionkit/gaussianXMotionClassificationState.h"
#include "motionkit/gaussianXMotionClassifier.h"
#include "motionkit/gaussianXScratch.h"
#include "motionkit/kitMath.h"

namespace lm {

namespace {

constexpr float kSlackTolerance = 0.00001f;
constexpr float kUnlimitedFactor = 10000.0f;  // slack 2: thresholds practically without limit
constexpr float kUnlimitedTolerance = 0.1f;
constexpr float kLowFactor = 0.25f;           // below it the factor shrinks tenfold
constexpr float kMaxSlack = 2.0f;
constexpr float kTunePrecision = 0.9f;
constexpr float kTuneMiss = 1.0f - kTunePrecision;  // 0.100000024 in single precision

void notTunable() { RuRode::consoleExceptionUtil::ignoref("This classifier is not tunable."); }

}  // namespace

void gaussianXMotionClassifier::setSlack(int16_t classId, float slack) {
    if (slack < 0.0f || slack > kMaxSlack) return;
    float factor = slack;
    if (slack > 1.0f) factor = 1.0f + 10.0f * (slack - 1.0f) * (slack - 1.0f);
    if (std::fabs(slack - kMaxSlack) <= kSlackTolerance) factor = kUnlimitedFactor;
    if (factor < kLowFactor) factor *= 0.1f;
    const size_t n = std::min(arrays.items.size(), std::min(arrayValidScores.items.size(), scaledArrayValidScores.items.size()));
    for (size_t i = 0; i < n; ++i)
        if (arrayClass(i) == classId) scaledArrayValidScores.items[i] = factor * arrayValidScores.items[i];
}

float gaussianXMotionClassifier::getScaleFactor(int16_t classId) const {
    if (!validateClassID(classId)) return -1.0f;
    for (size_t i = 0; i < arrays.items.size() && i < arrayValidScores.items.size(); ++i) {
        if (arrayClass(i) != classId) continue;
        const float trained = arrayValidScores.items[i];
        if (trained <= 0.0f) return 0.0f;
        return scaledArrayValidScores.items[i] / trained;
    }
    RuRode::consoleExceptionUtil::ignoref("Invalid class ID.");
    return -1.0f;
}

float gaussianXMotionClassifier::calculateInverseSlack(float factor) const {
    if (factor <= 1.0f) return factor >= kLowFactor ? factor : 10.0f * factor;
    if (std::fabs(factor - kUnlimitedFactor) <= kUnlimitedTolerance) return kMaxSlack;
    return 1.0f + kitSqrt((factor - 1.0f) / 10.0f);
}

float gaussianXMotionClassifier::getSlack(int16_t classId) const {
    return calculateInverseSlack(getScaleFactor(classId));
}

bool gaussianXMotionClassifier::tune(motion* example, int16_t classId, uint32_t maxUserArrays) {
    if (!getIsTunable()) {
        notTunable();
        return false;
    }
    if (!validateClassID(classId)) return false;
    float validScore = -1.0f;
    if (maxUserArrays > 0 && !tuneTest(example, classId, maxUserArrays, validScore, false)) return false;
    addUserArray(example, classId, validScore, maxUserArrays);
    return true;
}

bool gaussianXMotionClassifier::tuneTest(motion* example, int16_t classId, uint32_t maxUserArrays, float& validScore,
                                         bool searchThreshold) {
    if (!getIsTunable() || !validateClassID(classId)) return false;
    if (maxUserArrays == 0) return true;
    if (!example) return false;

    scratchUse use(scratch::tuneTestBusy);
    // No class is masked during the test; the caller's mask comes back afterwards.
    motionClassifier::moveMaskList& savedMask = scratch::mask();
    savedMask.clear();
    savedMask.swap(moveMask);
    motionClassificationState* state = allocateState();
    bool passed = false;
    if (state) {
        for (const motionElement& sample : example->gproc.items) processElement(state, sample, true);
        passed = classifyByScoring(state, false) == classId;
        auto* s = gaussianState(state);
        const size_t trained = std::min(size_t(std::max(nonUserArrayCount, 0)), arrays.items.size());
        for (size_t i = 0; i < trained && !passed; ++i) {
            if (arrayClass(i) != classId) continue;
            const float limit = std::min(scaledArrayValidScores.items[i], arrayValidScores.items[i]);
            passed = s->getCurrentNormalizedGaussianScore(uint32_t(i)) <= limit;
        }
    }
    moveMask.swap(savedMask);
    savedMask.clear();

    if (passed) {
        if (searchThreshold) {
            validScore = getTuneScores(state, classId);
        } else {
            // The upper median of the class's trained thresholds.
            RuRode::consolePersistList<float>& scores = scratch::scores();
            scores.items.clear();
            const size_t trained = std::min(size_t(std::max(nonUserArrayCount, 0)), arrays.items.size());
            for (size_t i = 0; i < trained; ++i)
                if (arrayClass(i) == classId) scores.items.push_back(arrayValidScores.items[i]);
            std::sort(scores.items.begin(), scores.items.end());
            if (!scores.items.empty()) validScore = scores.items[scores.items.size() / 2];
            scores.items.clear();
        }
    }
    if (state) freeState(state);
    return passed;
}

float gaussianXMotionClassifier::getTuneScores(motionClassificationState* state, int16_t classId) const {
    gaussianXMotionClassificationState* s = gaussianState(state);
    if (!s) return 0.0f;
    const size_t n = arrays.items.size();
    RuRode::consoleList<std::pair<float, bool>> list;
    list.reserve(n);
    int32_t ofClass = 0;
    for (size_t i = 0; i < n; ++i) {
        const bool same = arrayClass(i) == classId;
        ofClass += same ? 1 : 0;
        list.push_back({s->getCurrentNormalizedGaussianScore(uint32_t(i)), same});
    }
    // Ties keep array order, so the threshold is the same on every host.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const int32_t misses = int32_t(std::ceil(kTuneMiss * float(ofClass) / kTunePrecision));
    const int32_t N = ofClass + misses + 1;
    const float minPrecision = 1.0f / float(classCount());
    float bestF = -1.0f;
    float bestThreshold = 0.0f;
    for (size_t j = 0; j < list.size(); ++j) {
        // Halves first, so two huge scores do not overflow.
        const float threshold = j == 0 ? 0.5f * list[0].first : 0.5f * list[j - 1].first + 0.5f * list[j].first;
        float F = 0.0f;
        int32_t wrong = 0;
        int32_t right = 0;
        classificationScoreSingleClass(list, N, threshold, F, wrong, right);
        const float precision = right == 0 ? 0.0f : float(right) / float(right + wrong);
        if (F > bestF && precision >= minPrecision) {
            bestF = F;
            bestThreshold = threshold;
        }
        if (wrong > misses + 1) break;
    }
    return bestThreshold;
}

void gaussianXMotionClassifier::addUserArray(motion* example, int32_t classId, float validScore,
                                             uint32_t maxUserArrays) {
    if (maxUserArrays > 0 && !example) return;
    const int32_t m = classCount();
    if (classId < 0 || classId >= m) return;  // no list to keep
    userArrays.items.resize(size_t(m));
    auto& own = userArrays.items[size_t(classId)].items;
    const size_t keep = maxUserArrays > 0 ? size_t(maxUserArrays - 1) : 0;
    while (own.size() > keep) {
        const int32_t oldest = own.front();
        deleteArray(oldest);
        own.erase(own.begin());
        // Every later array moved down by one.
        for (auto& list : userArrays.items)
            for (int32_t& index : list.items)
                if (index > oldest) --index;
    }
    if (maxUserArrays == 0) return;

    scratchUse use(scratch::userArrayBusy);
    // The stored copy keeps only the processed samples; the caller's motion is restored after.
    motionData& raw = scratch::raw();
    RuRode::consolePersistList<int32_t>& map = scratch::proc2RawMap();
    raw.items.clear();
    map.items.clear();
    raw.items.swap(example->graw.items);
    map.items.swap(example->proc2RawMap.items);
    float factor = getScaleFactor(int16_t(classId));
    if (factor < 0.0f) factor = 1.0f;  // a class without arrays yet: its thresholds as given
    const size_t before = arrays.items.size();
    addArray(*example, int16_t(classId), validScore, factor, -1, -1);
    if (arrays.items.size() > before) {
        --nonUserArrayCount;  // a user array is not a trained one
        own.push_back(int32_t(arrays.items.size() - 1));
    }
    raw.items.swap(example->graw.items);
    map.items.swap(example->proc2RawMap.items);
    raw.items.clear();
    map.items.clear();
}

}  // namespace lm
