#pragma once
// The Gaussian motion classifier: template motions ("arrays") with acceptance thresholds, each
// aligned against the live motion by dynamic time warping one sample at a time. From the cost
// columns come per-class confidences while the motion runs, per-class progress, and at the end
// a nearest-array decision with rejection. Per-class slack scales the thresholds; tuning adds
// the player's own recordings as user arrays. The concrete classes bind a scoring policy.

#include <cstdint>
#include <utility>

#include "motionkit/matrixDynamic.h"
#include "motionkit/motion.h"
#include "motionkit/motionClassifier.h"
#include "motionkit/persistContainers.h"
#include "motionkit/scoreFunctionBase.h"
#include "motionkit/summarize.h"

namespace lm {

class gaussianXMotionClassificationState;

// Walks `scores` (ascending) while the score is at most `threshold`, counting pairs of the class
// into `right` and others into `wrong` (both continue from their values); F = 100 (right - wrong) / N.
void classificationScoreSingleClass(const RuRode::consoleList<std::pair<float, bool>>& scores, int32_t N,
                                    float threshold, float& F, int32_t& wrong, int32_t& right);

class gaussianXMotionClassifier : public RuRode::persistable<gaussianXMotionClassifier, motionClassifier> {
public:
    gaussianXMotionClassifier();            // empty and tunable
    ~gaussianXMotionClassifier() override;  // destroys the array motions

    // The common block, the arrays and their thresholds, summaries, rejection, user arrays,
    // cluster diameters (39946 on) and the arrays' class ids.
    void persist(RuRode::archive& ar) override;
    static const char* getTypeNameStatic() { return "gaussianXMotionClassifier"; }

    int16_t classify(motionClassificationState* state) const override;  // over every array
    int16_t getBestGuessSoFarClassification(motionClassificationState* state, int32_t unused) const override;
    float getClassScore(motionClassificationState* state, int16_t classId) const override;  // -1: undetermined
    const RuRode::consoleList<float>* getClassScores(motionClassificationState* state) const override;
    float getClassScoreFull(motionClassificationState* state, int16_t classId) const override;
    float getClassScoreMin(motionClassificationState* state, int16_t classId) const override;
    float getClassTime(motionClassificationState* state, int16_t classId) const override;
    bool tune(motion* example, int16_t classId, uint32_t maxUserArrays) override;
    void setSlack(int16_t classId, float slack) override;  // slack in [0, 2]; others ignored
    float getSlack(int16_t classId) const override;
    int32_t getProcessingLimit() const override;  // arrays one update call may take
    bool validate() const override;

    // Appends a copy of `source` as a trained array of `classId`; the last two are not used.
    virtual void addArray(const motion& source, int16_t classId, float validScore, float factor, int32_t, int32_t);
    virtual void deleteArray(int32_t index);  // user-array indexes are the caller's to mend
    virtual float calculateInverseSlack(float factor) const;
    virtual float getScaleFactor(int16_t classId) const;  // -1 for an invalid class or one without arrays
    // The normalised score of `input` against `tmpl` alone; kNoValue without samples or with the class masked.
    virtual float calcGaussianScores(const motion& tmpl, const motion& input) const;

    int16_t classifyByScoring(motionClassificationState* state, bool allArrays) const;
    void calcClassConfidences(motionClassificationState* state, int32_t unused) const;
    bool tuneTest(motion* example, int16_t classId, uint32_t maxUserArrays, float& validScore, bool searchThreshold);
    float getTuneScores(motionClassificationState* state, int16_t classId) const;
    void addUserArray(motion* example, int32_t classId, float validScore, uint32_t maxUserArrays);

    size_t arrayCount() const { return arrays.items.size(); }
    int16_t arrayClass(size_t index) const;  // lmUndeterminedClass for a null array

    RuRode::consolePersistList<motion*> arrays;  // owned; only the processed samples are used
    RuRode::consolePersistList<float> arrayValidScores;
    RuRode::consolePersistList<float> scaledArrayValidScores;  // class factor x arrayValidScores
    RuRode::consolePersistList<RuRode::consolePersistList<groupSummary>> classSummaries;  // carried only
    bool allowRejectionByValidScores = false;
    int32_t nonUserArrayCount = 0;  // trained arrays come first
    RuRode::consolePersistList<RuRode::consolePersistList<int32_t>> userArrays;  // per class, oldest first
    RuRode::consolePersistMap<int16_t, float> meanClusterDiameter;
    // The last final classification: the accepting array (-1 none), its score, the sample count.
    mutable int32_t lastBestArray = -1;
    mutable float lastBestScore = kNoValue;
    mutable int32_t lastSampleCount = 0;

protected:
    static gaussianXMotionClassificationState* gaussianState(motionClassificationState* state);
    // The state brought up to date for the readers; null for a null state.
    gaussianXMotionClassificationState* readyState(motionClassificationState* state) const;
    bool classIdInRange(int16_t classId) const { return classId >= 0 && classId < classCount(); }

private:
    float meanDiameterOf(int16_t classId) const;  // 0 without an entry
    bool mClassIDsMatched = true;                 // the stored class ids covered the arrays exactly
};

class gaussianXWithTablesMotionClassifier
    : public RuRode::persistable<gaussianXWithTablesMotionClassifier, gaussianXMotionClassifier> {
public:
    ~gaussianXWithTablesMotionClassifier() override;  // destroys the tables

    void persist(RuRode::archive& ar) override;  // the Gaussian fields, then "arrayPointTables"
    static const char* getTypeNameStatic() { return "gaussianXWithTablesMotionClassifier"; }
    bool validate() const override;  // also one L x 3 table per array

    void addArray(const motion& source, int16_t classId, float validScore, float factor, int32_t, int32_t) override;
    void deleteArray(int32_t index) override;
    float calcGaussianScores(const motion& tmpl, const motion& input) const override;

    void addTableInfo(const motion& array);  // appends the array's trend table
    void calcTableInfo(const motion& array, motionClassificationState* state,
                       RuRode::matrixDynamic<float>& table) const;

    RuRode::consolePersistList<RuRode::matrixDynamic<float>*> arrayPointTables;  // owned, one L x 3 per array

private:
    mutable RuRode::matrixDynamic<float> mScratchTable;                 // the template's, in calcGaussianScores
    mutable RuRode::consoleList<RuRode::matrixDynamic<float>*> mScratchTables;
};

// The classifier bound to scoring policy T (fancyGaussianScore or scoreByValue).
template <class T>
class gaussianXMotionClassifierImpl
    : public RuRode::persistable<gaussianXMotionClassifierImpl<T>, gaussianXWithTablesMotionClassifier> {
public:
    static const char* getTypeNameStatic() {
        return RuRode::persistentStatics<gaussianXMotionClassifierImpl>::composeName(
            {"gaussianXMotionClassifierImpl<", T::getTypeNameStatic(), ">"});
    }
    void persist(RuRode::archive& ar) override { gaussianXWithTablesMotionClassifier::persist(ar); }

    // One input sample against the arrays from `arrayCursor` on, at most `budget` of them (0 or
    // less: all). True when the sample is done; false when the caller must call again with the
    // same sample. A positive budget with stale confidences only brings them up to date.
    bool processElement(motionClassificationState* state, const motionElement& sample, int32_t& arrayCursor,
                        int32_t& budget, bool noPrune) const override;
    bool processElement(motionClassificationState* state, const motionElement& sample, bool noPrune) const override;
    motionClassificationState* newState() const override;

private:
    void updateColumn(gaussianXMotionClassificationState& state, size_t i, const motionElement& sample,
                      bool noPrune) const;
};

using fancyGaussianClassifier = gaussianXMotionClassifierImpl<fancyGaussianScore>;
using valueGaussianClassifier = gaussianXMotionClassifierImpl<scoreByValue>;

extern template class gaussianXMotionClassifierImpl<fancyGaussianScore>;
extern template class gaussianXMotionClassifierImpl<scoreByValue>;

}  // namespace lm
