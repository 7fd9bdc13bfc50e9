#include "motionkit/segmentationFeatures.h"

#include <cmath>

namespace lm {

void forceMagnitude::persist(RuRode::archive& ar) {
    lmFeature::persist(ar);
    ar.persistReference("x", x);
    ar.persistReference("y", y);
    ar.persistReference("z", z);
}

float forceMagnitude::computeNode() {
    // Inputs are read in this order, each twice; a node input computes only once per sample.
    const float yy = y->getVal() * y->getVal();
    const float xx = x->getVal() * x->getVal();
    const float zz = z->getVal() * z->getVal();
    const float squared = (xx + yy) + zz;
    const float magnitude = float(std::sqrt(double(squared)));
    return std::fabs(magnitude - 1.0f);
}

void greaterThan::persist(RuRode::archive& ar) {
    lmFeature::persist(ar);
    ar.persistReference("x", x);
    ar.persistReference("y", y);
}

float greaterThan::computeNode() {
    const float right = y->getVal();
    const float left = x->getVal();
    return left > right ? 1.0f : 0.0f;
}

void invScoreIntegral::persist(RuRode::archive& ar) {
    lmFeature::persist(ar);
    ar.persistReference("score", score);
}

void invScoreIntegral::reset() {
    lmNodeFeature::reset();
    val.val = 0.0f;
    sum = 0.0f;
}

float invScoreIntegral::computeNode() {
    sum += 1.0f - score->getVal();
    return sum;
}

void maxIndex<lmFeature>::persist(RuRode::archive& ar) {
    lmFeature::persist(ar);
    ar.persist("valList", valList);
}

float maxIndex<lmFeature>::computeNode() {
    const auto& values = valList.items;
    if (values.empty()) return 0.0f;
    size_t best = 0;
    float bestValue = values[0]->getVal();
    for (size_t i = 1; i < values.size(); ++i) {
        if (values[i]->getVal() > bestValue) {
            best = i;
            bestValue = values[i]->getVal();
        }
    }
    return float(best);
}

void quiescence::persist(RuRode::archive& ar) {
    lmFeature::persist(ar);
    ar.persist("window", window);
    ar.persist("threshold", threshold);
    ar.persistReference("sampleNum", sampleNum);
    ar.persistReference("var", var);
}

void quiescence::reset() {
    lmNodeFeature::reset();
    lastActiveSample = -1;
    evalCount = 0;
}

float quiescence::computeNode() {
    ++evalCount;
    const int32_t now = int32_t(sampleNum->getVal());
    if (var->getVal() >= threshold) lastActiveSample = now;
    // Wrapping 32-bit arithmetic, as the sample numbers are.
    const int32_t windowStart = int32_t(uint32_t(now) - window);
    const bool quietLongEnough = lastActiveSample == -1 || lastActiveSample <= windowStart;
    return evalCount >= window && quietLongEnough ? 1.0f : 0.0f;
}

relativeConfidence::~relativeConfidence() { RuRode::kitDelete(classScores); }

void relativeConfidence::persist(RuRode::archive& ar) {
    lmFeature::persist(ar);
    ar.persistReference("maxClassIndex", maxClassIndex);
    ar.persistOwnedPointer("classScores", classScores);
    ar.persistReference("undeterminedScore", undeterminedScore);
}

float relativeConfidence::computeNode() {
    const uint32_t best = uint32_t(maxClassIndex->getVal());
    if (best >= classScores->items.size()) return 0.0f;
    const float score = classScores->items[best]->getVal();
    if (score <= 0.0f) return 0.0f;
    // A share of nothing left (u >= 1) is no confidence, not an infinite one.
    const float rest = 1.0f - undeterminedScore->getVal();
    if (rest <= 0.0f) return 0.0f;
    return score / rest;
}

void forceMagnitude::appendInputs(RuRode::consoleList<lmFeature*>& out) const { out.insert(out.end(), {x, y, z}); }

void greaterThan::appendInputs(RuRode::consoleList<lmFeature*>& out) const { out.insert(out.end(), {x, y}); }

void invScoreIntegral::appendInputs(RuRode::consoleList<lmFeature*>& out) const { out.push_back(score); }

void maxIndex<lmFeature>::appendInputs(RuRode::consoleList<lmFeature*>& out) const {
    out.insert(out.end(), valList.items.begin(), valList.items.end());
}

void quiescence::appendInputs(RuRode::consoleList<lmFeature*>& out) const { out.insert(out.end(), {sampleNum, var}); }

void relativeConfidence::appendInputs(RuRode::consoleList<lmFeature*>& out) const {
    out.insert(out.end(), {maxClassIndex, undeterminedScore});
    if (classScores) out.insert(out.end(), classScores->items.begin(), classScores->items.end());
    else out.push_back(nullptr);
}

}  // namespace lm
