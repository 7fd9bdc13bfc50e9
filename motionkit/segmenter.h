#pragma once
// The base of the kit's motion segmenters, which watch one controller's samples and tell its
// tracker where a motion starts and stops. The base holds the event code, owns the feature
// graph, keeps a rewind point over it and the preamble of samples that belong to a motion found
// late. The concrete segmenter does the segmenting.

#include <cstdint>

#include "motionkit/archive.h"
#include "motionkit/errorEngine.h"
#include "motionkit/lmFeature.h"
#include "motionkit/lmInterface.h"
#include "motionkit/persistContainers.h"
#include "motionkit/persistent.h"
#include "motionkit/stlAllocator.h"

namespace lm {

class acc;
class motionClassificationState;
class gaussianXMotionClassifier;
class motionClassifier;

class segmenter : public RuRode::persistable<segmenter> {
public:
    // Values of `state`.
    enum : int32_t { kMotionStarted = 0, kMotionStopped = 1, kMotionAborted = 2, kNothing = 3 };

    segmenter() = default;
    ~segmenter() override;  // destroys every declared feature
    segmenter(const segmenter&) = delete;
    // Copies the event code, classifier, tracker, switch and rewind point; drops the own features.
    segmenter& operator=(const segmenter& other);

    void persist(RuRode::archive& ar) override;  // "state", "mc", "allFeatures", "savedFeatureVals"
    static const char* getTypeNameStatic() { return "segmenter"; }

    virtual segmenter* makeCopy() const;                                  // the caller owns the copy
    virtual void declareClassifier(const gaussianXMotionClassifier* classifier) { mc = classifier; }
    virtual bool activeMotion();
    virtual bool motionStarts(const lmAccState* sample);
    virtual void update(const lmAccState* sample, motionClassificationState* classification);
    virtual void moveStart();
    virtual void moveStop();
    virtual float getMotionProgress(motionClassificationState* classification, int16_t classId);
    virtual int16_t getFinalClassification();
    virtual void setRewindPoint();                                       // the value of every feature
    virtual void clearRewindPoint() { savedFeatureVals.items.clear(); }
    // Leaves take their saved values, nodes are reset; false without a rewind point that fits.
    virtual bool restoreFromRewindPoint(RuRode::consoleList<lmAccState>& samplesAgain);
    virtual RuRode::consoleList<lmAccState>& getPreamble() { return preamble; }
    virtual void clearPreamble() { preamble.clear(); }
    virtual void reset();
    virtual void setVerbose(bool on) { verbose = on; }
    virtual void print() const {}
    // Whether a loaded segmenter can serve `owner`, the classifier that holds it.
    virtual bool validate(const motionClassifier& owner) const;

    void declareFeature(lmFeature* feature, const char* name);  // the segmenter owns it from now on
    void declareAcc(const ::lm::acc* tracker) { acc = tracker; }

    int32_t state = kNothing;
    const gaussianXMotionClassifier* mc = nullptr;  // the classifier served; not owned
    const ::lm::acc* acc = nullptr;  // the feeding tracker; not owned
    bool verbose = false;
    RuRode::consoleList<lmAccState> preamble;
    RuRode::consolePersistList<lmFeature*> allFeatures;  // owned, in declaration order
    RuRode::consolePersistList<float> savedFeatureVals;   // the rewind point, one value per feature

private:
    void destroyFeatures();
};

}  // namespace lm
