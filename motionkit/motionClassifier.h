#pragma once
// The base of every motion classifier: class names, the optional segmenter that finds motions
// without a button, the move mask that switches single classes off, the pool of per-motion
// classification states, and the fields every classifier file stores first. A concrete
// classifier overrides the classification operations; the base answers them with neutral values.

#include <cstdint>

#include "motionkit/archive.h"
#include "motionkit/kitMath.h"
#include "motionkit/persistContainers.h"
#include "motionkit/persistent.h"
#include "motionkit/stlAllocator.h"

namespace lm {

class metadata;
class motion;
class motionClassifier;
class motionElement;
class segmenter;

// The label of each class, by class id.
class nameMap : public RuRode::persistable<nameMap> {
public:
    void persist(RuRode::archive& ar) override;  // "names"
    static const char* getTypeNameStatic() { return "nameMap"; }
    const char* getName(int16_t index) const;  // null outside the list
    int32_t size() const { return int32_t(names.items.size()); }

    RuRode::consolePersistList<RuRode::kitString> names;
};

class motionAccuracyCalculator {
public:
    virtual ~motionAccuracyCalculator() = default;
    virtual float calcMotionAccuracy(int16_t classId, float factor) const = 0;
};

// What a classifier keeps about one motion while classifying it.
class motionClassificationState {
public:
    explicit motionClassificationState(const motionClassifier* owner) : classifier(owner) {}
    // Destroys the accuracy calculator unless someone took it over (and cleared the pointer).
    virtual ~motionClassificationState();
    motionClassificationState(const motionClassificationState&) = delete;
    motionClassificationState& operator=(const motionClassificationState&) = delete;
    virtual void reset() = 0;

    int16_t index = -1;  // place in the classifier's pool, -1 until pooled
    const motionClassifier* classifier;  // not owned
    motionAccuracyCalculator* accuracyCalculator = nullptr;
};

class motionClassifier : public RuRode::persistable<motionClassifier> {
public:
    using moveMaskList = RuRode::consoleList<uint8_t>;  // per class: 1 allowed, 0 masked; empty: no mask

    motionClassifier();
    ~motionClassifier() override;
    motionClassifier(const motionClassifier&) = delete;
    motionClassifier& operator=(const motionClassifier&) = delete;

    void persist(RuRode::archive& ar) override;  // "md", "labelNames", "isTunable", "controllerType", "baseSeg"
    static const char* getTypeNameStatic() { return "motionClassifier"; }

    virtual motionClassificationState* allocateState() const;        // from the pool, reset; null without a state kind
    virtual void freeState(motionClassificationState* state) const;  // back to the pool, not reset
    virtual bool processElement(motionClassificationState* state, const motionElement& sample, int32_t& arrayCursor,
                                int32_t& budget, bool noPrune) const;
    virtual bool processElement(motionClassificationState* state, const motionElement& sample, bool noPrune) const;
    virtual int16_t classify(motionClassificationState* state) const;
    virtual int16_t getBestGuessSoFarClassification(motionClassificationState* state, int32_t unused) const;
    virtual float getClassScore(motionClassificationState* state, int16_t classId) const;
    virtual const RuRode::consoleList<float>* getClassScores(motionClassificationState* state) const;
    virtual float getClassScoreFull(motionClassificationState* state, int16_t classId) const;
    virtual float getClassScoreMin(motionClassificationState* state, int16_t classId) const;
    virtual float getClassTime(motionClassificationState* state, int16_t classId) const;
    virtual bool getIsTunable() const { return isTunable; }
    virtual void setIsTunable(bool tunable) { isTunable = tunable; }
    virtual bool tune(motion* example, int16_t classId, uint32_t count);
    virtual void setSlack(int16_t classId, float slack);
    virtual float getSlack(int16_t classId) const;
    virtual int32_t getProcessingLimit() const;
    virtual int16_t classifyMotion(const motion& recorded) const;      // a whole recorded motion at once
    virtual bool motionClassIsMasked(int16_t classId) const;           // only a mask of the class count masks
    virtual void maskMotionClass(int16_t classId) const;
    virtual void resetMoveMask() const { moveMask.clear(); }
    virtual void setDoIntermediate(bool on) { doIntermediate = on; }
    virtual bool getDoIntermediate() const;                            // always with a segmenter
    virtual int32_t getAllocatedGCStatesCount() const;                 // states in use
    virtual bool getCalcMotionAccuracy() const { return calcMotionAccuracy; }
    virtual void setCalcMotionAccuracy(bool on) { calcMotionAccuracy = on; }
    virtual motionClassificationState* newState() const;              // each classifier makes its own kind
    virtual const moveMaskList& getMoveMask() const { return moveMask; }
    virtual void setMoveMask(const moveMaskList& mask) const;
    virtual int32_t getMoveMaskSize() const { return int32_t(moveMask.size()); }
    // After a load: whether what the file held is consistent enough to classify with. The base
    // has nothing to check; the kit's loader refuses a classifier that answers false.
    virtual bool validate() const { return true; }

    // A negative id is a caller's error and halts; an id past the classes is refused (false).
    bool validateClassID(int16_t classId) const;
    int32_t classCount() const;  // the number of label names

    metadata* md;  // owned
    mutable RuRode::consoleList<motionClassificationState*> states;  // owned; position = pool index
    mutable RuRode::consoleList<int16_t> freeStates;                 // pool indexes, used as a stack
    mutable moveMaskList moveMask;
    bool calcMotionAccuracy = false;
    bool doIntermediate = false;
    nameMap* labelNames;  // owned
    bool isTunable = false;
    int32_t controllerType = -1;  // -1: no controller given
    segmenter* baseSeg = nullptr;  // owned; null for button-driven classifiers
};

}  // namespace lm
