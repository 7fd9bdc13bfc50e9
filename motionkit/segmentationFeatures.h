#pragma once
// The node features a buttonless segmenter computes with: distance from rest, a comparison, the
// running integral of one minus a score, the index of the best of a list, a quiet-window test
// and the best class's share of the scores. Inputs are features the segmenter owns.

#include <cstdint>

#include "motionkit/lmFeature.h"
#include "motionkit/persistContainers.h"

namespace RuRode {

template <class E> struct ptr;

// A list of features held, not owned: "size", then each element as a reference to a feature
// owned elsewhere (so a file cannot make it the only holder of an object).
template <class E> class consolePersistList<ptr<E>> : public persistable<consolePersistList<ptr<E>>> {
public:
    void persist(archive& ar) override {
        int32_t size = int32_t(items.size());
        ar.persist("size", size);
        if (ar.isReading()) {
            items.clear();
            if (size < 0 || uint64_t(size) * 5u > ar.readLimit()) ar.fail();
            if (ar.failed()) size = 0;
            items.resize(size_t(size), nullptr);
        }
        for (int32_t i = 0; i < size && !ar.failed(); ++i) ar.persistReference("data", items[size_t(i)]);
    }

    static const char* getTypeNameStatic() {
        return persistentStatics<consolePersistList>::composeName(
            {"consolePersistList<", "ptr<", E::getTypeNameStatic(), ">", ">"});
    }

    consoleList<E*> items;
};

}  // namespace RuRode

namespace lm {

using featureList = RuRode::consolePersistList<RuRode::ptr<lmFeature>>;

// |sqrt(x² + y² + z²) - 1|: how far a sample in g is from rest.
class forceMagnitude : public RuRode::persistable<forceMagnitude, lmNodeFeature> {
public:
    forceMagnitude() = default;
    forceMagnitude(lmFeature* x, lmFeature* y, lmFeature* z) : x(x), y(y), z(z) {}
    void persist(RuRode::archive& ar) override;  // "val", "x", "y", "z"
    static const char* getTypeNameStatic() { return "forceMagnitude"; }
    void appendInputs(RuRode::consoleList<lmFeature*>& out) const override;
    float computeNode() override;

    lmFeature* x = nullptr;
    lmFeature* y = nullptr;
    lmFeature* z = nullptr;
};

// 1 when x > y, else 0.
class greaterThan : public RuRode::persistable<greaterThan, lmNodeFeature> {
public:
    greaterThan() = default;
    greaterThan(lmFeature* x, lmFeature* y) : x(x), y(y) {}
    void persist(RuRode::archive& ar) override;  // "val", "x", "y"
    static const char* getTypeNameStatic() { return "greaterThan"; }
    void appendInputs(RuRode::consoleList<lmFeature*>& out) const override;
    float computeNode() override;

    lmFeature* x = nullptr;
    lmFeature* y = nullptr;
};

// Sum of 1 - score over the samples on which it is read.
class invScoreIntegral : public RuRode::persistable<invScoreIntegral, lmNodeFeature> {
public:
    invScoreIntegral() = default;
    explicit invScoreIntegral(lmFeature* score) : score(score) {}
    void persist(RuRode::archive& ar) override;  // "val", "score"
    static const char* getTypeNameStatic() { return "invScoreIntegral"; }
    void appendInputs(RuRode::consoleList<lmFeature*>& out) const override;
    void reset() override;
    float computeNode() override;

    lmFeature* score = nullptr;
    float sum = 0.0f;  // not persisted
};

// Index of the largest element; ties keep the lower index, an empty list gives 0.
template <class F> class maxIndex;
template <> class maxIndex<lmFeature> : public RuRode::persistable<maxIndex<lmFeature>, lmNodeFeature> {
public:
    maxIndex() = default;
    explicit maxIndex(const RuRode::consoleList<lmFeature*>& values) { valList.items = values; }
    void persist(RuRode::archive& ar) override;  // "val", "valList"
    static const char* getTypeNameStatic() { return "maxIndex<lmFeature>"; }
    void appendInputs(RuRode::consoleList<lmFeature*>& out) const override;
    float computeNode() override;

    featureList valList;
};

// 1 once `var` has stayed below `threshold` for `window` samples and the node was read as often.
class quiescence : public RuRode::persistable<quiescence, lmNodeFeature> {
public:
    quiescence() { reset(); }
    void persist(RuRode::archive& ar) override;  // "val", "window", "threshold", "sampleNum", "var"
    static const char* getTypeNameStatic() { return "quiescence"; }
    void appendInputs(RuRode::consoleList<lmFeature*>& out) const override;
    void reset() override;
    float computeNode() override;

    lmFeature* sampleNum = nullptr;
    lmFeature* var = nullptr;
    uint32_t window = 0;
    float threshold = 0.0f;
    int32_t lastActiveSample = -1;  // not persisted
    uint32_t evalCount = 0;         // not persisted
};

// The best class's score over what the undetermined class leaves: s / (1 - u).
class relativeConfidence : public RuRode::persistable<relativeConfidence, lmNodeFeature> {
public:
    relativeConfidence() = default;
    relativeConfidence(maxIndex<lmFeature>* best, featureList* scores, lmFeature* undetermined)
        : maxClassIndex(best), classScores(scores), undeterminedScore(undetermined) {}
    ~relativeConfidence() override;
    void persist(RuRode::archive& ar) override;  // "val", "maxClassIndex", "classScores", "undeterminedScore"
    static const char* getTypeNameStatic() { return "relativeConfidence"; }
    void appendInputs(RuRode::consoleList<lmFeature*>& out) const override;
    float computeNode() override;

    maxIndex<lmFeature>* maxClassIndex = nullptr;
    featureList* classScores = nullptr;  // owned: the list object, not its features
    lmFeature* undeterminedScore = nullptr;
};

}  // namespace lm
