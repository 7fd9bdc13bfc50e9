#include "motionkit/alphaBeta.h"

#include <cfloat>

#include "motionkit/consoleExceptionUtil.h"

namespace lm {

alphaBeta::alphaBeta(float alpha, float beta, lmFeature* motionProgress, lmFeature* undeterminedScore,
                     lmFeature* classScore, lmFeature* invScoreInt, lmFeature* countSinceLastSample)
    : alpha(alpha), beta(beta), motionProgress(motionProgress), undeterminedScore(undeterminedScore),
      classScore(classScore), invScoreInt(invScoreInt), countSinceLastSample(countSinceLastSample) {}

void alphaBeta::persist(RuRode::archive& ar) {
    lmFeature::persist(ar);
    ar.persist("alpha", alpha);
    ar.persist("beta", beta);
    ar.persistReference("motionProgress", motionProgress);
    ar.persistReference("undeterminedScore", undeterminedScore);
    ar.persistReference("classScore", classScore);
    ar.persistReference("invScoreInt", invScoreInt);
    ar.persistReference("countSinceLastSample", countSinceLastSample);
    ar.persist("countThreshold", countThreshold);
}

void alphaBeta::reset() {
    lmNodeFeature::reset();
    aborted = false;
    lastProgress = FLT_MAX;
    lastInvScoreInt = FLT_MAX;
    betaReached = false;
}

float alphaBeta::computeNode() {
    if (betaReached) return 1.0f;
    lastProgress = motionProgress->getVal();
    // The integral is first read on the second evaluation after a reset.
    lastInvScoreInt = lastInvScoreInt == FLT_MAX ? 0.0f : invScoreInt->getVal();
    completed = lastProgress >= 0.0f && undeterminedScore->getVal() < kUndeterminedLimit && lastProgress >= alpha;
    if (classScore->getVal() < kGiveUpScore) {
        aborted = true;
    } else if (countSinceLastSample->getVal() > countThreshold) {
        aborted = true;
    } else if (lastInvScoreInt >= beta) {
        aborted = true;
        betaReached = true;
    } else {
        aborted = false;
    }
    return completed || aborted ? 1.0f : 0.0f;
}

alphaBetaStopPredictor::alphaBetaStopPredictor(lmFeature* sampleNum, maxIndex<lmFeature>* maxClassIndex,
                                               alphaBetaList* alphaBetas, lmFeature* relConf)
    : sampleNum(sampleNum), maxClassIndex(maxClassIndex), alphaBetas(alphaBetas), relConf(relConf) {
    reset();
}

alphaBetaStopPredictor::~alphaBetaStopPredictor() { RuRode::kitDelete(alphaBetas); }

void alphaBetaStopPredictor::persist(RuRode::archive& ar) {
    lmFeature::persist(ar);
    ar.persistReference("maxClassIndex", maxClassIndex);
    ar.persistOwnedPointer("alphaBetas", alphaBetas);
    ar.persistReference("sampleNum", sampleNum);
    ar.persistReference("relConf", relConf);
}

void alphaBetaStopPredictor::reset() {
    lmNodeFeature::reset();
    startSample = -1;
    completed = false;
    aborted = false;
    finalClass = -1;
    earlyGuess = -1;
}

alphaBeta* alphaBetaStopPredictor::node(int32_t index) const {
    if (!alphaBetas || index < 0 || size_t(index) >= alphaBetas->items.size()) return nullptr;
    return alphaBetas->items[size_t(index)];
}

float alphaBetaStopPredictor::getMotionProgress() {
    alphaBeta* best = node(getMaxClassIndex());
    return best ? best->getMotionProgress() : 0.0f;
}

float alphaBetaStopPredictor::computeNode() {
    if (startSample == -1) startSample = int32_t(sampleNum->getVal());
    if (finalClass == -1) {
        for (alphaBeta* each : alphaBetas->items) each->getVal();
    } else if (alphaBeta* chosen = node(finalClass)) {
        chosen->getVal();
    }
    const bool wasCompleted = completed;
    if (!wasCompleted) {
        completed = motionCompletedBody();
        if (finalClass != -1) {
            aborted = false;
        } else {
            aborted = true;
            for (alphaBeta* each : alphaBetas->items) aborted = aborted && each->motionAborted();
        }
    }
    if (verbose) {
        const int32_t best = getMaxClassIndex();
        if (completed && !wasCompleted) {
            if (aborted) RuRode::ikPrintF("Completed (max class = %d) (Also would have said to abort)\n", best);
            else RuRode::ikPrintF("Completed (max class = %d)\n", best);
        } else if (!completed && aborted) {
            RuRode::ikPrintF("Aborted (max class = %d)\n", best);
        }
    }
    return aborted || completed ? 1.0f : 0.0f;
}

bool alphaBetaStopPredictor::motionCompletedBody() {
    if (finalClass != -1) {
        alphaBeta* chosen = node(finalClass);
        if (!chosen) return false;
        if (chosen->getMotionProgress() > kCompleteProgress) return true;
        return chosen->motionAborted();
    }
    const int32_t best = getMaxClassIndex();
    if (earlyGuess == -1 && (relConf->getVal() >= kFinalConfidence ||
                             int32_t(sampleNum->getVal()) - startSample >= kEarlyGuessSamples)) {
        earlyGuess = best;
        if (verbose) RuRode::ikPrintF("\tEarly guess is class %d at sample %d\n", earlyGuess, int32_t(sampleNum->getVal()));
    }
    alphaBeta* bestNode = node(best);
    if (bestNode && bestNode->motionCompleted() && relConf->getVal() >= kFinalConfidence) {
        finalClass = best;
        if (verbose) RuRode::ikPrintF("\tChose final move %d\n", best);
    }
    return false;
}

void alphaBeta::appendInputs(RuRode::consoleList<lmFeature*>& out) const {
    out.insert(out.end(), {motionProgress, undeterminedScore, classScore, invScoreInt, countSinceLastSample});
}

void alphaBetaStopPredictor::appendInputs(RuRode::consoleList<lmFeature*>& out) const {
    out.insert(out.end(), {sampleNum, maxClassIndex, relConf});
    if (alphaBetas) out.insert(out.end(), alphaBetas->items.begin(), alphaBetas->items.end());
    else out.push_back(nullptr);
}

}  // namespace lm
