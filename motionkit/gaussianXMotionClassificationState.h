#pragma once
// What the Gaussian classifier keeps about one motion: the time-warping cost column against
// every array, per-class confidences and progress with their caches, per-array disabled flags,
// the sample count and the scoring policy; and the accuracy estimate of a final classification.

#include <cstdint>
#include <utility>

#include "motionkit/motionClassifier.h"
#include "motionkit/stlAllocator.h"

namespace lm {

class motion;
class scoreFunctionBase;

// Other descriptions of this state call its fields rows (columns), bestPosition (bestEndIndex),
// pruned (arrayDisabled), sampleCount (elementCount), needsConfidences (confidencesStale),
// classScores (confidences), prevClassScores (previousConfidences), classBestArray
// (bestArrayOfClass), classCandidates (acceptedArrays), classTime and classTimeStamp (classTimes,
// classTimeStamps).
class gaussianXMotionClassificationState : public motionClassificationState {
public:
    using arrayList = RuRode::consoleList<motion*>;
    using acceptedList = RuRode::consoleList<std::pair<int32_t, float>>;  // (array index, adjusted score)

    // The arrays are the classifier's template motions, read at every reset; the state owns the
    // policy object.
    gaussianXMotionClassificationState(const motionClassifier* owner, const arrayList* arrays,
                                       scoreFunctionBase* policy);
    ~gaussianXMotionClassificationState() override;

    void reset() override;  // keeps the storage of every list
    float getCurrentNormalizedGaussianScore(uint32_t arrayIndex) const;  // N_i; kNoValue past the arrays
    float getIncrementalGaussianScores(uint32_t arrayIndex, int32_t unused) const;  // S_i; kNoValue past the arrays

    RuRode::consoleList<RuRode::consoleList<float>> columns;  // per array, one cost per template sample
    RuRode::consoleList<int32_t> arraysPerClass;
    RuRode::consoleList<float> confidences;          // per class, then the undetermined class
    RuRode::consoleList<float> previousConfidences;
    RuRode::consoleList<float> classTimes;
    RuRode::consoleList<uint32_t> classTimeStamps;   // elementCount at which each class time was taken
    RuRode::consoleList<float> progressScratch;
    RuRode::consoleList<float> weightScratch;
    RuRode::consoleList<int32_t> bestArrayOfClass;   // per class and undetermined; -1 none
    RuRode::consoleList<acceptedList> acceptedArrays;
    int16_t bestClass = lmUndeterminedClass;
    bool confidencesStale = false;
    RuRode::consoleList<int32_t> bestEndIndex;       // per array, the first smallest cell of its column
    RuRode::consoleList<int32_t> arrayDisabled;      // per array, 1: masked or pruned
    uint32_t elementCount = 0;                        // input samples fully processed
    scoreFunctionBase* scoreFunction;                 // owned

private:
    const arrayList* mArrays;  // the classifier's; not owned
};

class gaussianXMotionAccuracyCalculator : public motionAccuracyCalculator {
public:
    struct ArrayInfo {
        int16_t classId;
        float meanClusterDiameter;  // of the class
        float scaledValidScore;     // the array's threshold in use
        float score;                // the motion's normalised score against the array
    };

    // 1 - the product of (1 - contribution) over the four largest contributions of class `classId`.
    float calcMotionAccuracy(int16_t classId, float factor) const override;

    RuRode::consoleList<ArrayInfo> arrayInfos;
};

}  // namespace lm
