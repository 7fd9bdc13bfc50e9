#pragma once
// The per-controller accelerometer tracker. It records the raw stream into a motion and feeds a
// bound classifier; with a buttonless classifier its own copy of the classifier's segmenter says
// where motions start and end. Classification work goes on one update queue shared by every
// tracker and is worked off under a budget per sample, so one `update` call stays bounded.

#include <cstddef>
#include <cstdint>

#include "motionkit/errorEngine.h"
#include "motionkit/motion.h"
#include "motionkit/stlAllocator.h"

namespace lm {

class acc;
class motionAccuracyCalculator;
class motionClassificationState;
class motionClassifier;
class segmenter;

// The most raw samples one recording keeps.
extern uint32_t lmMaxUpdatesPerRecording;

class accStreamState {
public:
    void reset() { moveState = 0; }
    void startMove() { moveState = 1; }
    void stopMove() { moveState = 0; }
    bool moveInProgress() const { return moveState == 1; }

    int32_t moveState = 0;  // 1 while a motion is in progress
};

// One piece of classification work: a processed sample for the classifier, or a raw sample the
// segmenter still has to see (which may turn into the first kind).
class updateQueueElement {
public:
    virtual ~updateQueueElement() = default;
    // True when the element is finished (or was cancelled); false when it has to stay queued.
    virtual bool process(int32_t& budget);

    static updateQueueElement classifyElement(acc* owner, const lmAccState& average);
    static updateQueueElement rawElement(acc* owner, const lmAccState& sample);

    acc* owner = nullptr;  // null once done or cancelled
    bool classify = false;
    int32_t arrayCursor = 0;  // where the classifier resumes this sample
    motionElement element;
    bool segment = false;
    lmAccState raw{0.0f, 0.0f, 0.0f};
};

// A double-ended queue over one growing ring, so that a queue in steady use allocates nothing.
class updateQueue {
public:
    size_t size() const { return mCount; }
    bool empty() const { return mCount == 0; }
    updateQueueElement& operator[](size_t i) { return mRing[(mHead + i) % mRing.size()]; }
    void push_back(const updateQueueElement& e);
    void push_front(const updateQueueElement& e);
    void pop_front();

    uint32_t frontInsertions = 0;  // counts push_front, so a pass can follow an element it took out

private:
    void grow();
    RuRode::consoleList<updateQueueElement> mRing;
    size_t mHead = 0;
    size_t mCount = 0;
};

class acc {
public:
    explicit acc(int32_t controllerType = 0);
    ~acc();
    acc(const acc&) = delete;
    acc& operator=(const acc&) = delete;

    void update(const lmAccState* sample);
    void startRecording(embeddedMotion* target);
    void stopRecording();
    bool recording() const { return recordTarget != nullptr; }
    void beginClassify(const motionClassifier* bound);
    int16_t endClassify();
    int16_t sofarClassify() const;
    float getClassScore(int16_t classId) const;

    // Raw samples merged into the output sample being built: one more per raw sample, back to 1
    // when a sample is produced from at most 80 of them, 0 after a reset.
    uint32_t countSinceLastSample() const { return mergedSinceLastSample; }

    void beginClassifyBody(const motionClassifier* bound);
    int16_t endClassifyBody(bool flush);
    bool updateSegmenter(const lmAccState& sample, int32_t& budget);
    void updateClassifier(const lmAccState& sample, updateQueueElement& element);
    static void processQueue(int32_t budget, bool force);

    // The shared queue, made by the first tracker after the kit opens.
    static updateQueue* jointUpdateQueue;
    static bool queueChanged;
    static int32_t timeDeficit;

    int32_t controllerType;
    accStreamState streamState;
    embeddedMotion* recordTarget = nullptr;  // not owned
    const motionClassifier* classifier = nullptr;  // not owned
    motionClassificationState* classState = nullptr;  // from the classifier's pool
    ::lm::segmenter* segmenter = nullptr;  // owned copy of the classifier's base segmenter
    errorEngine classifyEngine;
    errorEngine recordEngine;
    int16_t lastClass = -1;
    bool inSegmenterEvent = false;
    bool eventDeferred = false;
    bool ending = false;
    motionAccuracyCalculator* keptAccuracy = nullptr;  // owned
    int32_t processingLimit = 0;
    uint32_t mergedSinceLastSample = 0;

private:
    bool writeClassify(const lmAccState& sample);  // true with a new average in the engine
    void resetClassifyEngine();
    void setProcessingLimit();
    void removeElements();
    void queueClassifyElement(RuRode::consoleList<updateQueueElement>* into);
    void insertAtFront(const RuRode::consoleList<updateQueueElement>& elements);
    void replayRewind();

    // Kept between calls so that steady use allocates nothing.
    RuRode::consoleList<updateQueueElement> mFront;
    RuRode::consoleList<lmAccState> mReplay;
};

}  // namespace lm
