#include "motionkit/alphaBetaSegmenter.h"

#include <atomic>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "motionkit/acc.h"
#include "motionkit/gaussianXMotionClassifier.h"

namespace lm {

namespace {

// The node types a graph may hold; anything else (a bare lmNodeFeature) cannot compute.
constexpr const char* kNodeTypes[] = {"forceMagnitude", "greaterThan",     "invScoreIntegral",
                                      "maxIndex<lmFeature>", "quiescence", "relativeConfidence",
                                      "alphaBeta",      "alphaBetaStopPredictor"};

bool isComputableNode(const lmFeature* feature) {
    for (const char* name : kNodeTypes)
        if (std::strcmp(feature->getTypeName(), name) == 0) return true;
    return false;
}

bool isPlainLeaf(const lmFeature* feature) {
    return feature && feature->isLeaf() && std::strcmp(feature->getTypeName(), "lmLeafFeature") == 0;
}

// The evaluation counter is shared by every graph: updates must come from one thread.
std::atomic<int32_t> gUpdatesRunning{0};

}  // namespace

alphaBetaSegmenter::alphaBetaSegmenter(const alphaBetaSegmenter& other) : persistable() { *this = other; }

alphaBetaSegmenter& alphaBetaSegmenter::operator=(const alphaBetaSegmenter& other) {
    if (this == &other) return *this;
    segmenter::operator=(other);
    clearGraphMembers();
    delayEnd = other.delayEnd;
    delayStart = other.delayStart;
    finalClassification = other.finalClassification;
    sampleNum = other.sampleNum;
    moveStartNum = other.moveStartNum;
    wasQuiescent = other.wasQuiescent;
    rewindSamples = other.rewindSamples;
    rewindCount = other.rewindCount;
    preamble = other.preamble;
    makeBaseFeatures();
    makeStartPredictor(other.startMag ? other.startMag->getVal() : 0.0f);
    makeStopPredictor();
    RuRode::consoleList<alphaBetaParams> params;
    other.getParams(params);
    setParams(params);
    return *this;
}

void alphaBetaSegmenter::clearGraphMembers() {
    startMag = mip = sn = quiescent = quiescenceCount = countSinceLastSample = nullptr;
    classScores = nullptr;
    alphaBetas = nullptr;
    undeterminedScore = nullptr;
    maxClassIndex = nullptr;
    relConf = nullptr;
    stopPredictor = nullptr;
    moveProgress.items.clear();
    invScoreInts.items.clear();
}

void alphaBetaSegmenter::persist(RuRode::archive& ar) {
    segmenter::persist(ar);
    // The graph is owned by "allFeatures" (and the two list objects by their nodes), written
    // above: the members are references into it.
    ar.persistReference("startMag", startMag);
    ar.persistReference("mip", mip);
    ar.persistReference("classScores", classScores);
    ar.persistReference("undeterminedScore", undeterminedScore);
    ar.persistReference("maxClassIndex", maxClassIndex);
    ar.persist("moveProgress", moveProgress);
    ar.persistReference("sn", sn);
    ar.persist("invScoreInts", invScoreInts);
    ar.persistReference("quiescent", quiescent);
    ar.persistReference("quiescenceCount", quiescenceCount);
    ar.persistReference("relConf", relConf);
    ar.persistReference("alphaBetas", alphaBetas);
    ar.persistReference("countSinceLastSample", countSinceLastSample);
    ar.persistReference("stopPredictor", stopPredictor);
    ar.persist("delayEnd", delayEnd);
    ar.persist("delayStart", delayStart);
    ar.persist("finalClassification", finalClassification);
    ar.persist("sampleNum", sampleNum);
    ar.persist("moveStartNum", moveStartNum);
    ar.persist("wasQuiescent", wasQuiescent);
    if (ar.isReading() && startMag) makeBandFrom(startMag->getVal());
}

lmLeafFeature* alphaBetaSegmenter::newLeaf(const char* name) {
    lmLeafFeature* leaf = RuRode::kitNew<lmLeafFeature>();
    declareFeature(leaf, name);
    return leaf;
}

void alphaBetaSegmenter::makeBaseFeatures() {
    sn = newLeaf("sn");
    if (sn) sn->setVal(0.0f);
    mip = newLeaf("mip");
    quiescenceCount = newLeaf("quiescenceCount");
    if (quiescenceCount) {
        quiescenceCount->setResetVal(0.0f);
        quiescenceCount->setVal(0.0f);
    }
    quiescent = newLeaf("quiescent");
}

void alphaBetaSegmenter::makeBandFrom(float t) {
    upperMagSq = (1.0f + t) * (1.0f + t);
    lowerMagSq = (1.0f - t) * (1.0f - t);
    if (t > 1.0f) lowerMagSq = -1.0f;  // only the upper bound applies
}

void alphaBetaSegmenter::makeStartPredictor(float t) {
    startMag = newLeaf("startMag");
    if (startMag) startMag->setVal(t);
    makeBandFrom(t);
}

void alphaBetaSegmenter::makeStopPredictor() {
    const int32_t n = mc ? mc->classCount() : 0;
    classScores = RuRode::kitNew<featureList>();
    alphaBetas = RuRode::kitNew<alphaBetaList>();
    if (!classScores || !alphaBetas) {
        RuRode::kitDelete(classScores);
        RuRode::kitDelete(alphaBetas);
        classScores = nullptr;
        alphaBetas = nullptr;
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        lmLeafFeature* score = newLeaf("classScore");
        if (score) score->setResetVal(0.0f);
        classScores->items.push_back(score);
    }
    undeterminedScore = newLeaf("undeterminedScore");
    maxClassIndex = RuRode::kitNew<maxIndex<lmFeature>>(classScores->items);
    declareFeature(maxClassIndex, "maxClassIndex");
    for (int32_t i = 0; i < n; ++i) moveProgress.items.push_back(newLeaf("moveProgress"));
    for (int32_t i = 0; i < n; ++i) {
        invScoreIntegral* integral = RuRode::kitNew<invScoreIntegral>(classScores->items[size_t(i)]);
        declareFeature(integral, "invScoreInt");
        invScoreInts.items.push_back(integral);
    }
    relConf = RuRode::kitNew<relativeConfidence>(maxClassIndex, classScores, undeterminedScore);
    if (relConf) declareFeature(relConf, "relConf");
    else RuRode::kitDelete(classScores);  // nobody else holds it
    countSinceLastSample = newLeaf("countSinceLastSample");
    if (countSinceLastSample) {
        countSinceLastSample->setResetVal(0.0f);
        countSinceLastSample->setVal(0.0f);
    }
    for (int32_t i = 0; i < n; ++i) {
        alphaBeta* node = RuRode::kitNew<alphaBeta>(kDefaultAlpha, kDefaultBeta, moveProgress.items[size_t(i)],
                                                    undeterminedScore, classScores->items[size_t(i)],
                                                    invScoreInts.items[size_t(i)], countSinceLastSample);
        declareFeature(node, "alphaBeta");
        alphaBetas->items.push_back(node);
    }
    stopPredictor = RuRode::kitNew<alphaBetaStopPredictor>(sn, maxClassIndex, alphaBetas, relConf);
    if (stopPredictor) {
        declareFeature(stopPredictor, "stopPredictor");
        stopPredictor->setVerbose(verbose);
    } else {
        RuRode::kitDelete(alphaBetas);
    }
    if (!relConf) classScores = nullptr;
    if (!stopPredictor) alphaBetas = nullptr;
}

void alphaBetaSegmenter::getParams(RuRode::consoleList<alphaBetaParams>& params) const {
    params.clear();
    if (!alphaBetas) return;
    for (const alphaBeta* node : alphaBetas->items)
        if (node) params.push_back({node->alpha, node->beta, node->countThreshold});
}

void alphaBetaSegmenter::setParams(const RuRode::consoleList<alphaBetaParams>& params) {
    if (!alphaBetas) return;
    for (size_t i = 0; i < params.size() && i < alphaBetas->items.size(); ++i) {
        alphaBetas->items[i]->setAlphaBeta(params[i].alpha, params[i].beta);
        alphaBetas->items[i]->setCountThreshold(params[i].countThreshold);
    }
}

bool alphaBetaSegmenter::isComplete() const {
    return startMag && mip && classScores && undeterminedScore && maxClassIndex && sn && quiescent &&
           quiescenceCount && relConf && alphaBetas && countSinceLastSample && stopPredictor;
}

segmenter* alphaBetaSegmenter::makeCopy() const {
    // A graph needs a class to score and one alpha-beta node per class to copy from.
    if (!mc || mc->classCount() <= 0 || !alphaBetas || alphaBetas->items.size() != size_t(mc->classCount()))
        return nullptr;
    alphaBetaSegmenter* copy = RuRode::kitNew<alphaBetaSegmenter>();
    if (!copy) return nullptr;
    *copy = *this;
    if (!copy->isComplete() || copy->alphaBetas->items.size() != size_t(mc->classCount())) {
        RuRode::kitDelete(copy);
        return nullptr;
    }
    return copy;
}

bool alphaBetaSegmenter::outOfBand(const lmAccState& sample) const {
    const float m = sample.accX * sample.accX + sample.accY * sample.accY + sample.accZ * sample.accZ;
    return m > upperMagSq || m < lowerMagSq;
}

bool alphaBetaSegmenter::motionStarts(const lmAccState* sample) { return sample && outOfBand(*sample); }

void alphaBetaSegmenter::setStopPredictorLeaves(const lmAccState*, motionClassificationState* classification) {
    const size_t n = classScores->items.size();
    if (mc && classification) {
        const RuRode::consoleList<float>* scores = mc->getClassScores(classification);
        if (scores && scores->size() > n) {
            for (size_t i = 0; i < n; ++i) classScores->items[i]->setVal((*scores)[i]);
            undeterminedScore->setVal((*scores)[n]);
        }
        for (size_t i = 0; i < n && i < moveProgress.items.size(); ++i)
            moveProgress.items[i]->setVal(mc->getClassTime(classification, int16_t(i)));
    }
    countSinceLastSample->setVal(acc ? float(acc->countSinceLastSample()) : 0.0f);
}

void alphaBetaSegmenter::update(const lmAccState* sample, motionClassificationState* classification) {
    if (!sample || !isComplete()) return;
    [[maybe_unused]] const int32_t running = gUpdatesRunning.fetch_add(1);
    assert(running == 0 && "feature graphs updated from two threads");
    step(*sample, classification);
    gUpdatesRunning.fetch_sub(1);
}

void alphaBetaSegmenter::step(const lmAccState& sample, motionClassificationState* classification) {
    state = kNothing;
    sampleNum += 1;
    sn->setVal(float(sampleNum));
    lmFeature::counter = sampleNum;  // every node computes afresh, once, for this sample
    wasQuiescent = quiescent->getVal() == 1.0f;
    if (outOfBand(sample)) {
        quiescenceCount->setVal(0.0f);
        quiescent->setVal(0.0f);
    } else {
        quiescenceCount->setVal(quiescenceCount->getVal() + 1.0f);
        if (quiescenceCount->getVal() >= kQuietSamples) quiescent->setVal(1.0f);
    }

    if (!activeMotion()) {
        if (quiescent->getVal() == 0.0f && delayStart == 0) moveStart();
        else if (delayStart > 0) delayStart -= 1;
        return;
    }

    setStopPredictorLeaves(&sample, classification);
    if (wasQuiescent && quiescent->getVal() == 0.0f) {
        rewindSamples[0] = sample;  // the controller has just left a quiet period
        rewindCount = 1;
    } else if (rewindCount > 0) {
        if (rewindCount >= maximumBacktrackScores) {
            rewindCount = 0;
        } else {
            rewindSamples[size_t(rewindCount)] = sample;
            rewindCount += 1;
        }
    }

    if (delayEnd >= 0) {
        delayEnd -= 1;
        if (delayEnd == 0) {
            moveStop();
            delayEnd = -1;
        }
        return;
    }
    if (stopPredictor->getVal() != 1.0f) return;
    finalClassification = int16_t(maxClassIndex->getVal());
    if (stopPredictor->motionAborted()) {
        moveAbort();
        return;
    }
    clearRewindPoint();
    const float p = stopPredictor->getMotionProgress();
    const int32_t k = sampleNum - moveStartNum;
    delayEnd = int32_t((1.0f - p) * float(k));
    if (delayEnd <= 0) {
        moveStop();
        delayEnd = -1;
    }
}

void alphaBetaSegmenter::moveStart() {
    finalClassification = lmUndeterminedClass;
    moveStartNum = sampleNum;
    wasQuiescent = false;
    clearRewindPoint();
    if (stopPredictor) stopPredictor->reset();
    for (invScoreIntegral* integral : invScoreInts.items) integral->reset();
    if (alphaBetas)
        for (alphaBeta* node : alphaBetas->items) node->reset();
    if (maxClassIndex) maxClassIndex->reset();
    if (relConf) relConf->reset();
    state = kMotionStarted;
    if (mip) mip->setVal(0.0f);
}

void alphaBetaSegmenter::moveStop() {
    state = kMotionStopped;
    if (mip) mip->setVal(FLT_MAX);
}

void alphaBetaSegmenter::moveAbort() {
    state = kMotionAborted;
    if (mip) mip->setVal(FLT_MAX);
}

float alphaBetaSegmenter::getMotionProgress(motionClassificationState* classification, int16_t classId) {
    if (activeMotion() && delayEnd >= 0 && classId == finalClassification) {
        const int32_t k = sampleNum - moveStartNum;
        return float(k) / float(k + delayEnd);
    }
    return mc && classification ? mc->getClassTime(classification, classId) : 0.0f;
}

bool alphaBetaSegmenter::restoreFromRewindPoint(RuRode::consoleList<lmAccState>& samplesAgain) {
    if (rewindCount <= 0) return false;
    sampleNum -= rewindCount;
    samplesAgain.insert(samplesAgain.end(), rewindSamples.begin(), rewindSamples.begin() + rewindCount);
    rewindCount = 0;
    return true;
}

void alphaBetaSegmenter::reset() {
    segmenter::reset();
    if (mip) mip->setVal(FLT_MAX);
    if (sn) sn->setVal(0.0f);
    lmFeature::counter = -1;
    delayStart = 0;
    delayEnd = -1;
    finalClassification = lmUndeterminedClass;
    sampleNum = -1;
    moveStartNum = -1;
    wasQuiescent = false;
    rewindCount = 0;
    preamble.clear();
    if (countSinceLastSample) countSinceLastSample->setVal(0.0f);
}

void alphaBetaSegmenter::setVerbose(bool on) {
    segmenter::setVerbose(on);
    if (stopPredictor) stopPredictor->setVerbose(on);
}

bool alphaBetaSegmenter::validate(const motionClassifier& owner) const {
    if (static_cast<const motionClassifier*>(mc) != &owner) return false;
    const int32_t n = owner.classCount();
    if (n <= 0 || !isComplete()) return false;
    const size_t count = size_t(n);

    // Every feature is a leaf or a node that computes, with all its inputs in this graph.
    const auto& all = allFeatures.items;
    auto owned = [&all](const lmFeature* feature) {
        for (const lmFeature* each : all)
            if (each == feature) return true;
        return false;
    };
    for (const lmFeature* feature : all)
        if (!(isPlainLeaf(feature) || (!feature->isLeaf() && isComputableNode(feature)))) return false;

    // The leaves this segmenter sets, and the nodes it reads, by kind.
    for (const lmLeafFeature* leaf : {startMag, mip, sn, quiescent, quiescenceCount, countSinceLastSample})
        if (!isPlainLeaf(leaf) || !owned(leaf)) return false;
    if (!isPlainLeaf(undeterminedScore) || !owned(undeterminedScore)) return false;
    if (classScores->items.size() != count || moveProgress.items.size() != count ||
        invScoreInts.items.size() != count || alphaBetas->items.size() != count)
        return false;
    for (size_t i = 0; i < count; ++i) {
        if (!isPlainLeaf(classScores->items[i]) || !isPlainLeaf(moveProgress.items[i])) return false;
        if (!owned(classScores->items[i]) || !owned(moveProgress.items[i]) || !owned(invScoreInts.items[i]))
            return false;
        if (!invScoreInts.items[i] || !alphaBetas->items[i]) return false;
    }
    for (const lmFeature* node : {static_cast<const lmFeature*>(maxClassIndex), static_cast<const lmFeature*>(relConf),
                                  static_cast<const lmFeature*>(stopPredictor)})
        if (!owned(node)) return false;
    if (!std::isfinite(startMag->getVal()) || startMag->getVal() < 0.0f) return false;
    for (const alphaBeta* node : alphaBetas->items) {
        if (!owned(node)) return false;
        if (!std::isfinite(node->alpha) || !std::isfinite(node->beta) || !std::isfinite(node->countThreshold))
            return false;
    }
    // The nodes index these lists by the best class: they must be the ones checked above.
    if (relConf->classScores != classScores || stopPredictor->alphaBetas != alphaBetas) return false;
    if (stopPredictor->maxClassIndex != maxClassIndex || maxClassIndex->valList.items.size() != count) return false;

    // Inputs present and owned here, and no cycle (depth-first, three colours).
    RuRode::consoleList<RuRode::consoleList<lmFeature*>> inputs(all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        all[i]->appendInputs(inputs[i]);
        for (const lmFeature* input : inputs[i])
            if (!input || !owned(input)) return false;
    }
    auto indexOf = [&all](const lmFeature* feature) {
        size_t i = 0;
        while (all[i] != feature) ++i;
        return i;
    };
    RuRode::consoleList<uint8_t> colour(all.size(), 0);  // 0 unseen, 1 on the path, 2 done
    RuRode::consoleList<std::pair<size_t, size_t>> path;  // node, next input to visit
    for (size_t root = 0; root < all.size(); ++root) {
        if (colour[root] != 0) continue;
        colour[root] = 1;
        path.push_back({root, 0});
        while (!path.empty()) {
            auto& [node, next] = path.back();
            if (next == inputs[node].size()) {
                colour[node] = 2;
                path.pop_back();
                continue;
            }
            const size_t input = indexOf(inputs[node][next++]);
            if (colour[input] == 1) return false;
            if (colour[input] == 0) {
                colour[input] = 1;
                path.push_back({input, 0});
            }
        }
    }
    return true;
}

}  // namespace lm
