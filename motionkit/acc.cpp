#include "motionkit/acc.h"

#include "motionkit/cleanupObject.h"
#include "motionkit/consoleExceptionUtil.h"
#include "motionkit/heapmm.h"
#include "motionkit/motionClassifier.h"
#include "motionkit/motionClassifierGroup.h"
#include "motionkit/segmenter.h"

namespace lm {

uint32_t lmMaxUpdatesPerRecording = motion::maxMotionElements;

updateQueue* acc::jointUpdateQueue = nullptr;
bool acc::queueChanged = false;
int32_t acc::timeDeficit = 0;

namespace {

// What one segmenter update costs a budget.
constexpr int32_t kSegmenterCost = 10;
// A run forced out by the engine's length limit does not restart the merge count.
constexpr uint32_t kLongestMergedRun = 80;

RuRode::cleanupObject& jointQueueCleanup() {
    static RuRode::cleanupPointer<updateQueue> name_jointUpdateQueue(acc::jointUpdateQueue);
    return name_jointUpdateQueue;
}

}  // namespace

updateQueueElement updateQueueElement::classifyElement(acc* owner, const lmAccState& average) {
    updateQueueElement e;
    e.owner = owner;
    e.classify = true;
    e.element = average;
    return e;
}

updateQueueElement updateQueueElement::rawElement(acc* owner, const lmAccState& sample) {
    updateQueueElement e;
    e.owner = owner;
    e.segment = true;
    e.raw = sample;
    return e;
}

bool updateQueueElement::process(int32_t& budget) {
    if (!owner) return true;
    if (owner->eventDeferred) return false;
    acc* taker = owner;
    owner = nullptr;
    bool result = true;
    if (segment) {
        result = taker->updateSegmenter(raw, budget);
        if (result && taker->streamState.moveInProgress()) taker->updateClassifier(raw, *this);
    }
    if (classify && result) {
        // A sample left over from a motion that has already ended has no state to go to.
        if (!taker->classifier || !taker->classState) return true;
        result = taker->classifier->processElement(taker->classState, element, arrayCursor, budget, false);
    }
    if (!result) owner = taker;
    return result;
}

void updateQueue::grow() {
    RuRode::consoleList<updateQueueElement> bigger(mRing.empty() ? 16 : mRing.size() * 2);
    for (size_t i = 0; i < mCount; ++i) bigger[i] = (*this)[i];
    mRing.swap(bigger);
    mHead = 0;
}

void updateQueue::push_back(const updateQueueElement& e) {
    if (mCount == mRing.size()) grow();
    mRing[(mHead + mCount) % mRing.size()] = e;
    ++mCount;
}

void updateQueue::push_front(const updateQueueElement& e) {
    if (mCount == mRing.size()) grow();
    mHead = (mHead + mRing.size() - 1) % mRing.size();
    mRing[mHead] = e;
    ++mCount;
    ++frontInsertions;
}

void updateQueue::pop_front() {
    if (mCount == 0) return;
    mRing[mHead] = updateQueueElement();
    mHead = (mHead + 1) % mRing.size();
    --mCount;
}

acc::acc(int32_t type) : controllerType(type) {
    classifyEngine.reset();
    recordEngine.reset();
    jointQueueCleanup().ref();
    if (!jointUpdateQueue) jointUpdateQueue = RuRode::kitNew<updateQueue>();
}

acc::~acc() {
    removeElements();
    // Only a kit closing with a classification running gets here bound: the classifier outlives
    // its trackers, so the state goes back to its pool.
    if (classifier && classState) classifier->freeState(classState);
    classState = nullptr;
    RuRode::kitDelete(segmenter);
    RuRode::kitDelete(keptAccuracy);
}

void acc::startRecording(embeddedMotion* target) {
    recordTarget = target;
    recordEngine.reset();
}

void acc::stopRecording() {
    if (!recordTarget) return;
    finishRecording(*recordTarget, recordEngine);
    if (recordTarget->graw.size() != 0) {
        if (!recordTarget->rawMotionStartIsSet()) recordTarget->setRawMotionStart(0);
        if (!recordTarget->rawMotionEndIsSet()) recordTarget->setRawMotionEnd(uint32_t(recordTarget->graw.size() - 1));
    }
    recordTarget = nullptr;
}

bool acc::writeClassify(const lmAccState& sample) {
    const uint32_t merged = classifyEngine.runLength;
    const bool produced = classifyEngine.write(sample, false);
    mergedSinceLastSample = produced && merged <= kLongestMergedRun ? 1 : mergedSinceLastSample + 1;
    if (produced) classifyEngine.lastIndex = -1;
    return produced;
}

void acc::resetClassifyEngine() {
    classifyEngine.reset();
    mergedSinceLastSample = 0;
}

void acc::queueClassifyElement(RuRode::consoleList<updateQueueElement>* into) {
    const updateQueueElement e = updateQueueElement::classifyElement(this, classifyEngine.average);
    if (into) into->push_back(e);
    else if (jointUpdateQueue) jointUpdateQueue->push_back(e);
}

void acc::insertAtFront(const RuRode::consoleList<updateQueueElement>& elements) {
    if (elements.empty() || !jointUpdateQueue) return;
    for (size_t i = elements.size(); i-- > 0;) jointUpdateQueue->push_front(elements[i]);
    queueChanged = true;
}

void acc::update(const lmAccState* sample) {
    if (!sample) return;
    const lmAccState& s = *sample;
    if (recordTarget && recordTarget->graw.size() < lmMaxUpdatesPerRecording) recordSample(*recordTarget, recordEngine, s);
    inSegmenterEvent = false;
    eventDeferred = false;
    if (!classifier || !jointUpdateQueue) return;
    if (segmenter) {
        if (!segmenter->activeMotion()) {
            int32_t scratchBudget = 0;
            if (!updateSegmenter(s, scratchBudget)) {
                jointUpdateQueue->push_back(updateQueueElement::rawElement(this, s));
            } else if (segmenter->activeMotion() && writeClassify(s)) {
                queueClassifyElement(nullptr);
            }
        } else {
            jointUpdateQueue->push_back(updateQueueElement::rawElement(this, s));
        }
    } else if (writeClassify(s)) {
        queueClassifyElement(nullptr);
    }
    processQueue(processingLimit, false);
}

bool acc::updateSegmenter(const lmAccState& sample, int32_t& budget) {
    if (!segmenter) return true;
    if (segmenter->state == segmenter::kNothing) {
        segmenter->update(&sample, classState);
        budget -= kSegmenterCost;
    }
    if (segmenter->state == segmenter::kNothing) return true;
    if (inSegmenterEvent) {
        eventDeferred = true;
        return false;
    }
    inSegmenterEvent = true;
    switch (segmenter->state) {
    case segmenter::kMotionStarted: {
        streamState.startMove();
        beginClassifyBody(classifier);
        lastClass = lmUndeterminedClass;
        resetClassifyEngine();
        segmenter->state = segmenter::kNothing;
        mFront.clear();
        for (const lmAccState& p : segmenter->getPreamble())
            if (writeClassify(p)) queueClassifyElement(&mFront);
        insertAtFront(mFront);
        mFront.clear();
        segmenter->clearPreamble();
        return true;
    }
    case segmenter::kMotionStopped:
        streamState.stopMove();
        lastClass = segmenter->getFinalClassification();
        endClassifyBody(false);
        segmenter->state = segmenter::kNothing;
        return true;
    case segmenter::kMotionAborted:
        streamState.stopMove();
        lastClass = endClassifyBody(false);
        segmenter->state = segmenter::kNothing;
        if (lastClass == lmUndeterminedClass) replayRewind();
        return true;
    default:
        RuRode::consoleExceptionUtil::ignoref("Unexpected signal");
        return true;
    }
}

void acc::replayRewind() {
    mReplay.clear();
    if (!segmenter->restoreFromRewindPoint(mReplay) || mReplay.empty()) return;
    mFront.clear();
    // Indexes, not iterators: nothing below touches the replay list, but it stays cheap to check.
    for (size_t i = 0; i < mReplay.size(); ++i) {
        const lmAccState s = mReplay[i];
        if (segmenter->activeMotion()) {
            mFront.push_back(updateQueueElement::rawElement(this, s));
            continue;
        }
        int32_t scratchBudget = 0;
        if (!updateSegmenter(s, scratchBudget)) {
            mFront.push_back(updateQueueElement::rawElement(this, s));
        } else if (segmenter->activeMotion() && writeClassify(s)) {
            queueClassifyElement(&mFront);
        }
    }
    insertAtFront(mFront);
    mFront.clear();
    mReplay.clear();
}

void acc::updateClassifier(const lmAccState& sample, updateQueueElement& element) {
    if (!writeClassify(sample)) return;
    element.element = classifyEngine.average;
    element.segment = false;
    element.classify = true;
    element.arrayCursor = 0;
}

void acc::processQueue(int32_t budget, bool force) {
    if (!jointUpdateQueue) return;
    if (timeDeficit < 0 && budget > 0) {
        if (timeDeficit < -4 * budget) timeDeficit = -4 * budget;
        const int32_t sum = budget + timeDeficit;
        if (sum > 0) {
            budget = sum;
            timeDeficit = 0;
        } else {
            timeDeficit = sum;
            if (!force) return;
        }
    }
    queueChanged = false;
    updateQueue& queue = *jointUpdateQueue;
    size_t i = 0;
    while (i < queue.size() && (budget > 0 || force)) {
        if (!queue[i].owner && i == 0) {
            queue.pop_front();
            continue;
        }
        // The element is worked on a copy: processing may insert at the front, which moves (and
        // can reallocate) the ring under it. It goes back where it has moved to.
        const uint32_t insertedBefore = queue.frontInsertions;
        updateQueueElement work = queue[i];
        queue[i].owner = nullptr;
        work.process(budget);
        queue[i + (queue.frontInsertions - insertedBefore)] = work;
        if (queueChanged) {
            queueChanged = false;
            i = 0;
        } else {
            ++i;
        }
    }
}

void acc::removeElements() {
    if (!jointUpdateQueue) return;
    updateQueue& queue = *jointUpdateQueue;
    size_t i = 0;
    while (i < queue.size()) {
        if (queue[i].owner == this) {
            if (i == 0) {
                queue.pop_front();
                continue;
            }
            queue[i].owner = nullptr;
        }
        ++i;
    }
}

void acc::setProcessingLimit() {
    processingLimit = classifier ? classifier->getProcessingLimit() : 0;
    if (!segmenter) return;
    if (processingLimit < kSegmenterCost) processingLimit += kSegmenterCost;
    else if (processingLimit < 2 * kSegmenterCost) processingLimit = 2 * kSegmenterCost;
}

void acc::beginClassify(const motionClassifier* bound) {
    if (!bound || classifier) return;
    if (lm::segmenter* base = getBaseSegmenterFromClassifier(bound)) segmenter = base->makeCopy();
    classifier = bound;
    if (!classState) classState = classifier->allocateState();
    if (segmenter) segmenter->declareAcc(this);
    setProcessingLimit();
    resetClassifyEngine();
    streamState.reset();
}

void acc::beginClassifyBody(const motionClassifier* bound) {
    classifier = bound;
    if (!classState && classifier) {
        classState = classifier->allocateState();
        if (segmenter) segmenter->declareAcc(this);
    }
    setProcessingLimit();
}

int16_t acc::endClassifyBody(bool flush) {
    if (!classState || ending) return lmUndeterminedClass;
    ending = true;
    if (flush) {
        processQueue(timeDeficit, true);
        removeElements();
        if (classifyEngine.write(lmAccState{0.0f, 0.0f, 0.0f}, true)) {
            classifyEngine.lastIndex = -1;
            queueClassifyElement(nullptr);
            processQueue(timeDeficit, true);
            removeElements();
        }
    }
    const int16_t result = classifier->classify(classState);
    RuRode::kitDelete(keptAccuracy);
    keptAccuracy = classState->accuracyCalculator;
    classState->accuracyCalculator = nullptr;
    classifier->freeState(classState);
    classState = nullptr;
    ending = false;
    return result;
}

int16_t acc::endClassify() {
    if (!classifier) return lmUndeterminedClass;
    const int16_t result = endClassifyBody(true);
    removeElements();
    RuRode::kitDelete(segmenter);
    segmenter = nullptr;
    streamState.reset();
    classifier = nullptr;
    return result;
}

int16_t acc::sofarClassify() const {
    if (!classState || !classifier) return lmUndeterminedClass;
    return classifier->getBestGuessSoFarClassification(classState, -1);
}

float acc::getClassScore(int16_t classId) const {
    if (!classState || !classifier) return -1.0f;
    return classifier->getClassScore(classState, classId);
}

}  // namespace lm
