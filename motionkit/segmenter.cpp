#include "motionkit/segmenter.h"

#include "motionkit/consoleExceptionUtil.h"
#include "motionkit/gaussianXMotionClassifier.h"

namespace lm {

segmenter::~segmenter() { destroyFeatures(); }

void segmenter::destroyFeatures() {
    for (lmFeature* feature : allFeatures.items) RuRode::kitDelete(feature);
    allFeatures.items.clear();
}

segmenter& segmenter::operator=(const segmenter& other) {
    if (this == &other) return *this;
    state = other.state;
    mc = other.mc;
    acc = other.acc;
    verbose = other.verbose;
    savedFeatureVals.items = other.savedFeatureVals.items;
    destroyFeatures();
    return *this;
}

void segmenter::persist(RuRode::archive& ar) {
    ar.persist("state", state);
    // A reference: the classifier owns the segmenter, never the other way round. Only a
    // Gaussian classifier gives the scores and progress a segmenter reads.
    ar.persistReference("mc", const_cast<gaussianXMotionClassifier*&>(mc));
    ar.persist("allFeatures", allFeatures);
    ar.persist("savedFeatureVals", savedFeatureVals);
    if (ar.isReading()) {
        // Features are used without further checks: a listed null is damaged data.
        for (lmFeature* feature : allFeatures.items)
            if (!feature) ar.fail();
    }
}

segmenter* segmenter::makeCopy() const {
    RuRode::consoleExceptionUtil::notImplemented();
    return nullptr;
}

bool segmenter::activeMotion() {
    RuRode::consoleExceptionUtil::notImplemented();
    return false;
}

bool segmenter::motionStarts(const lmAccState*) {
    RuRode::consoleExceptionUtil::notImplemented();
    return false;
}

void segmenter::update(const lmAccState*, motionClassificationState*) { RuRode::consoleExceptionUtil::notImplemented(); }

void segmenter::moveStart() { RuRode::consoleExceptionUtil::notImplemented(); }

void segmenter::moveStop() { RuRode::consoleExceptionUtil::notImplemented(); }

float segmenter::getMotionProgress(motionClassificationState*, int16_t) {
    RuRode::consoleExceptionUtil::notImplemented();
    return 0.0f;
}

int16_t segmenter::getFinalClassification() {
    RuRode::consoleExceptionUtil::notImplemented();
    return lmUndeterminedClass;
}

void segmenter::setRewindPoint() {
    clearRewindPoint();
    for (lmFeature* feature : allFeatures.items) savedFeatureVals.items.push_back(feature->getVal());
}

bool segmenter::restoreFromRewindPoint(RuRode::consoleList<lmAccState>&) {
    // A loaded segmenter may hold a rewind point of another length than its features.
    const auto& saved = savedFeatureVals.items;
    if (saved.empty() || saved.size() != allFeatures.items.size()) return false;
    for (size_t i = 0; i < saved.size(); ++i) {
        lmFeature* feature = allFeatures.items[i];
        if (feature->isLeaf()) feature->setVal(saved[i]);
        else feature->reset();  // recomputed from the restored leaves when next read
    }
    return true;
}

void segmenter::reset() {
    state = kNothing;
    clearRewindPoint();
}

bool segmenter::validate(const motionClassifier&) const { return true; }

void segmenter::declareFeature(lmFeature* feature, const char*) {
    if (feature) allFeatures.items.push_back(feature);
}

}  // namespace lm
