#pragma once
// The buttonless segmenter: a motion starts when a sample leaves the band around rest, and the
// alpha-beta stop predictor over the classifier's scores and progress ends or aborts it. Samples
// since the controller left its last quiet period are kept, so an aborted motion can hand them
// back to be looked at again.

#include <array>
#include <cstdint>

#include "motionkit/alphaBeta.h"
#include "motionkit/segmenter.h"

namespace lm {

class motionClassifier;

struct alphaBetaParams {
    float alpha;
    float beta;
    float countThreshold;
};

class alphaBetaSegmenter : public RuRode::persistable<alphaBetaSegmenter, segmenter> {
public:
    alphaBetaSegmenter() = default;
    alphaBetaSegmenter(const alphaBetaSegmenter& other);
    alphaBetaSegmenter& operator=(const alphaBetaSegmenter& other);
    ~alphaBetaSegmenter() override = default;  // the base destroys the graph, nodes their lists

    void persist(RuRode::archive& ar) override;  // the base's fields, then the 20 of this class
    static const char* getTypeNameStatic() { return "alphaBetaSegmenter"; }

    segmenter* makeCopy() const override;  // null when the graph cannot be built
    bool activeMotion() override { return mip && mip->getVal() == 0.0f; }
    bool motionStarts(const lmAccState* sample) override;
    void update(const lmAccState* sample, motionClassificationState* classification) override;
    void moveStart() override;
    void moveStop() override;
    void moveAbort();
    float getMotionProgress(motionClassificationState* classification, int16_t classId) override;
    int16_t getFinalClassification() override { return finalClassification; }
    void setRewindPoint() override { rewindCount = 0; }
    void clearRewindPoint() override { rewindCount = 0; }
    bool restoreFromRewindPoint(RuRode::consoleList<lmAccState>& samplesAgain) override;
    void reset() override;
    void setVerbose(bool on) override;
    bool validate(const motionClassifier& owner) const override;

    void makeBaseFeatures();
    void makeStartPredictor(float t);
    void makeStopPredictor();  // one class per label of the classifier
    void getParams(RuRode::consoleList<alphaBetaParams>& params) const;
    void setParams(const RuRode::consoleList<alphaBetaParams>& params);
    void setStopPredictorLeaves(const lmAccState* sample, motionClassificationState* classification);

    static constexpr int32_t maximumBacktrackScores = 100;
    static constexpr float kQuietSamples = 20.0f;  // in-band samples before the controller is quiet
    static constexpr float kDefaultAlpha = 0.2f;
    static constexpr float kDefaultBeta = 4.0f;

    int32_t delayEnd = -1;
    int32_t delayStart = 0;
    int16_t finalClassification = lmUndeterminedClass;
    int32_t sampleNum = -1;
    int32_t moveStartNum = -1;
    bool wasQuiescent = false;
    std::array<lmAccState, maximumBacktrackScores> rewindSamples{};
    int32_t rewindCount = 0;

    // The graph: all owned by the base's feature list; the two list objects by the nodes that
    // read them (relConf and stopPredictor).
    lmLeafFeature* startMag = nullptr;
    lmLeafFeature* mip = nullptr;
    featureList* classScores = nullptr;
    lmFeature* undeterminedScore = nullptr;
    maxIndex<lmFeature>* maxClassIndex = nullptr;
    featureList moveProgress;
    lmLeafFeature* sn = nullptr;
    RuRode::consolePersistList<RuRode::ptr<invScoreIntegral>> invScoreInts;
    lmLeafFeature* quiescent = nullptr;
    lmLeafFeature* quiescenceCount = nullptr;
    relativeConfidence* relConf = nullptr;
    alphaBetaList* alphaBetas = nullptr;
    lmLeafFeature* countSinceLastSample = nullptr;
    alphaBetaStopPredictor* stopPredictor = nullptr;

    float upperMagSq = 3.40282347e+38f;
    float lowerMagSq = 3.40282347e+38f;

private:
    bool outOfBand(const lmAccState& sample) const;
    bool isComplete() const;  // every member of the graph exists
    void makeBandFrom(float t);
    void step(const lmAccState& sample, motionClassificationState* classification);
    void clearGraphMembers();
    lmLeafFeature* newLeaf(const char* name);
};

}  // namespace lm
