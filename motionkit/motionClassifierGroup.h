#pragma once
// Classifiers that hold member classifiers and present them as one: the group, and the pair of
// Gaussian classifiers in which member 0 does the classifying and member 1 is a second judge
// when the player tunes. Also the two look-ups from any classifier handle to the Gaussian
// classifier and the segmenter behind it.

#include <cstdint>

#include "motionkit/motionClassifier.h"
#include "motionkit/persistContainers.h"

namespace lm {

class gaussianXMotionClassifier;

class motionClassifierGroup : public RuRode::persistable<motionClassifierGroup, motionClassifier> {
public:
    ~motionClassifierGroup() override;  // destroys every member

    void persist(RuRode::archive& ar) override;  // "@motionClassifier", then "classifiers"
    static const char* getTypeNameStatic() { return "motionClassifierGroup"; }

    bool getIsTunable() const override;        // any member
    void setIsTunable(bool tunable) override;  // its own flag and every member's
    void setSlack(int16_t classId, float slack) override;
    int32_t getAllocatedGCStatesCount() const override;  // the first member's; halts without one
    bool validate() const override;                      // every member that is there

    virtual int32_t getControllerType() const;  // the first member's; -1 without one
    virtual void setControllerType(int32_t type);
    // Destroys what sat at `index` and owns `member` from now on (null allowed).
    virtual void setAndAdopt(motionClassifier* member, uint32_t index);

    motionClassifier* member(size_t index) const {
        return index < classifiers.items.size() ? classifiers.items[index] : nullptr;
    }

    RuRode::consolePersistList<motionClassifier*> classifiers;  // owned; entries may be null

protected:
    motionClassifier* firstMember() const;
};

// Member 0 classifies; every classification operation goes to it, and with no member 0 answers
// the base's neutral value.
class gaussianXMotionClassifierPair
    : public RuRode::persistable<gaussianXMotionClassifierPair, motionClassifierGroup> {
public:
    gaussianXMotionClassifierPair();  // two empty members, tunable

    void persist(RuRode::archive& ar) override;  // "@motionClassifierGroup"
    static const char* getTypeNameStatic() { return "gaussianXMotionClassifierPair"; }
    bool validate() const override;  // two members, member 0 there, both Gaussian

    motionClassificationState* allocateState() const override;
    void freeState(motionClassificationState* state) const override;
    bool processElement(motionClassificationState* state, const motionElement& sample, int32_t& arrayCursor,
                        int32_t& budget, bool noPrune) const override;
    bool processElement(motionClassificationState* state, const motionElement& sample, bool noPrune) const override;
    int16_t classify(motionClassificationState* state) const override;
    int16_t getBestGuessSoFarClassification(motionClassificationState* state, int32_t unused) const override;
    float getClassScore(motionClassificationState* state, int16_t classId) const override;
    const RuRode::consoleList<float>* getClassScores(motionClassificationState* state) const override;
    float getClassScoreFull(motionClassificationState* state, int16_t classId) const override;
    float getClassScoreMin(motionClassificationState* state, int16_t classId) const override;
    float getClassTime(motionClassificationState* state, int16_t classId) const override;
    bool tune(motion* example, int16_t classId, uint32_t count) override;  // the user array goes to member 0
    float getSlack(int16_t classId) const override;
    int32_t getProcessingLimit() const override;
    bool motionClassIsMasked(int16_t classId) const override;
    void maskMotionClass(int16_t classId) const override;
    void resetMoveMask() const override;
    void setDoIntermediate(bool on) override;
    bool getDoIntermediate() const override;
    bool getCalcMotionAccuracy() const override;
    void setCalcMotionAccuracy(bool on) override;
    motionClassificationState* newState() const override;
    const moveMaskList& getMoveMask() const override;
    void setMoveMask(const moveMaskList& mask) const override;
    int32_t getMoveMaskSize() const override;

private:
    motionClassifier* primary() const { return member(0); }
};

// The classifier itself when Gaussian, member 0 of a pair when that is Gaussian; else null.
const gaussianXMotionClassifier* classifierToGaussianClassifier(const motionClassifier* classifier);
gaussianXMotionClassifier* classifierToGaussianClassifier(motionClassifier* classifier);
// The prototype segmenter of that Gaussian classifier, or null.
segmenter* getBaseSegmenterFromClassifier(const motionClassifier* classifier);

}  // namespace lm
