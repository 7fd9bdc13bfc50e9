#pragma once
// The stop decision of the buttonless segmenter: one alpha-beta node per class tests whether the
// motion is complete as that class (progress past alpha) or given up for it (score too low,
// samples too sparse, or the inverse-score integral past beta); the stop predictor picks the
// final class and reports completion, or an abort when every class has given up.

#include <cstdint>

#include "motionkit/segmentationFeatures.h"

namespace lm {

class alphaBeta : public RuRode::persistable<alphaBeta, lmNodeFeature> {
public:
    alphaBeta() = default;
    alphaBeta(float alpha, float beta, lmFeature* motionProgress, lmFeature* undeterminedScore,
              lmFeature* classScore, lmFeature* invScoreInt, lmFeature* countSinceLastSample);
    // "val", "alpha", "beta", the five inputs, "countThreshold"
    void persist(RuRode::archive& ar) override;
    static const char* getTypeNameStatic() { return "alphaBeta"; }
    void appendInputs(RuRode::consoleList<lmFeature*>& out) const override;
    void reset() override;
    float computeNode() override;

    void setAlphaBeta(float newAlpha, float newBeta) {
        alpha = newAlpha;
        beta = newBeta;
    }
    void setCountThreshold(float count) { countThreshold = count; }
    float getMotionProgress() { return motionProgress->getVal(); }
    bool motionCompleted() const { return completed; }
    bool motionAborted() const { return aborted; }

    static constexpr float kUndeterminedLimit = 0.8f;  // completion needs less undetermined score
    static constexpr float kGiveUpScore = 0.01f;       // a class score below it gives the class up

    float alpha = 3.40282347e+38f;
    float beta = 3.40282347e+38f;
    lmFeature* motionProgress = nullptr;
    lmFeature* undeterminedScore = nullptr;
    lmFeature* classScore = nullptr;
    lmFeature* invScoreInt = nullptr;
    lmFeature* countSinceLastSample = nullptr;
    float countThreshold = 3.40282347e+38f;
    float lastProgress = 3.40282347e+38f;
    float lastInvScoreInt = 3.40282347e+38f;  // the largest float: not read since the last reset
    bool aborted = false;
    bool completed = false;
    bool betaReached = false;  // sticky until reset
};

using alphaBetaList = RuRode::consolePersistList<RuRode::ptr<alphaBeta>>;

class alphaBetaStopPredictor : public RuRode::persistable<alphaBetaStopPredictor, lmNodeFeature> {
public:
    alphaBetaStopPredictor() { reset(); }
    alphaBetaStopPredictor(lmFeature* sampleNum, maxIndex<lmFeature>* maxClassIndex, alphaBetaList* alphaBetas,
                           lmFeature* relConf);
    ~alphaBetaStopPredictor() override;
    void persist(RuRode::archive& ar) override;  // "val", "maxClassIndex", "alphaBetas", "sampleNum", "relConf"
    static const char* getTypeNameStatic() { return "alphaBetaStopPredictor"; }
    void appendInputs(RuRode::consoleList<lmFeature*>& out) const override;
    void reset() override;
    float computeNode() override;

    bool motionCompletedBody();
    int32_t getMaxClassIndex() { return int32_t(maxClassIndex->getVal()); }
    float getMotionProgress();  // of the current best class's node
    bool motionAborted() const { return aborted && !completed; }
    void setVerbose(bool on) { verbose = on; }

    static constexpr float kFinalConfidence = 0.9f;  // relative confidence that fixes the class
    static constexpr float kCompleteProgress = 0.98f;
    static constexpr int32_t kEarlyGuessSamples = 50;

    lmFeature* sampleNum = nullptr;
    maxIndex<lmFeature>* maxClassIndex = nullptr;
    alphaBetaList* alphaBetas = nullptr;  // owned: the list object, not its nodes
    lmFeature* relConf = nullptr;
    int32_t startSample = -1;
    bool completed = false;
    bool aborted = false;
    int32_t finalClass = -1;
    int32_t earlyGuess = -1;
    bool verbose = false;

private:
    alphaBeta* node(int32_t index) const;  // null outside the list
};

}  // namespace lm
