#include "motionkit/lmInterface.h"

#include <cassert>
#include <new>
#include <thread>

#include "motionkit/acc.h"
#include "motionkit/alphaBetaSegmenter.h"
#include "motionkit/cleanupObject.h"
#include "motionkit/consoleExceptionUtil.h"
#include "motionkit/gaussianXMotionClassifier.h"
#include "motionkit/heapmm.h"
#include "motionkit/lmFeature.h"
#include "motionkit/lmAnimTree.h"
#include "motionkit/lmSerial.h"
#include "motionkit/lmState.h"
#include "motionkit/matrixDynamic.h"
#include "motionkit/motion.h"
#include "motionkit/motionClassifier.h"
#include "motionkit/motionClassifierGroup.h"
#include "motionkit/persistContainers.h"
#include "motionkit/segmenter.h"
#include "motionkit/splash.h"
#include "motionkit/version.h"

namespace {

constexpr uint32_t kRuntimeRevision = 45639;
constexpr uint32_t kMinimumFileRevision = 36696;
// Objects hold host pointers and 64-bit values: blocks keep 8-byte alignment.
constexpr unsigned kHeapAlignment = 8;

alignas(RuRode::genericmm) unsigned char gHeapStorage[sizeof(RuRode::genericmm)];

lm::lmState* globalState = nullptr;

#ifndef NDEBUG
std::thread::id gKitThread;
#endif

// The kit is open (and entered from the thread that opened it).
bool kitOpen() {
    if (!globalState || !RuRode::__defaultHeap) return false;
#ifndef NDEBUG
    assert(std::this_thread::get_id() == gKitThread && "the kit is entered from one thread only");
#endif
    return true;
}

lm::acc* heldTracker(lmAcc* tracker) { return kitOpen() && globalState->holds(tracker) ? tracker : nullptr; }
lm::motionClassifier* heldClassifier(const lmClassifier* classifier) {
    return kitOpen() && globalState->holds(classifier) ? const_cast<lm::motionClassifier*>(classifier) : nullptr;
}

template <class T> void registerByInstance() {
    const RuRode::typeTraitsBase* descriptor = T::getR2();
    if (descriptor) descriptor->deleteVoid(descriptor->createNew());
}

}  // namespace

void lmOpenMemoryCallback(lmAllocFunction allocate, lmFreeFunction free) {
    if (RuRode::__defaultHeap) RURODE_FATAL("Internal error: Heap already set");
    RuRode::__defaultHeap = new (gHeapStorage) RuRode::genericmm(kHeapAlignment, allocate, free);
#ifndef NDEBUG
    gKitThread = std::this_thread::get_id();
#endif
    globalState = RuRode::kitNew<lm::lmState>();
    if (globalState) globalState->setMemoryCallbackMode();
    lm::splash::print("libLM", "***", RuRode::ikPrintF);
    RuRode::ikPrintF("%s\n", lm::splash::getLibraryVersionString());
    lm::useAllPersistables();
    RuRode::version::runtimeVersion = kRuntimeRevision;
    if (!lm::scoresCache::singleton) lm::scoresCache::singleton = RuRode::kitNew<lm::scoresCache>();
}

void lmClose() {
    if (!RuRode::__defaultHeap) return;
    RuRode::kitDelete(lm::scoresCache::singleton);
    lm::scoresCache::singleton = nullptr;
    RuRode::cleanupObject::cleanupAll();
    const bool dropHeap = !globalState || globalState->isInMemoryCallbackMode();
    RuRode::kitDelete(globalState);
    globalState = nullptr;
    if (dropHeap) {
        RuRode::__defaultHeap->~heapmm();
        RuRode::__defaultHeap = nullptr;
    }
}

lmAcc* lmNewAcc(int32_t controllerType) { return kitOpen() ? globalState->newAcc(controllerType) : nullptr; }

void lmDeleteAcc(lmAcc* tracker) {
    if (heldTracker(tracker)) globalState->deleteAcc(tracker);
}

void lmUpdate(lmAcc* tracker, const lmAccState* sample) {
    if (heldTracker(tracker) && sample) tracker->update(sample);
}

lmMotion* lmBeginRecording(lmAcc* tracker) {
    if (!heldTracker(tracker)) return nullptr;
    lm::embeddedMotion* recorded = globalState->newMotion("");
    if (!recorded) return nullptr;
    recorded->controllerType = tracker->controllerType;
    tracker->startRecording(recorded);
    return recorded;
}

void lmEndRecording(lmAcc* tracker) {
    if (heldTracker(tracker)) tracker->stopRecording();
}

void lmDeleteMotion(lmMotion* recorded) {
    if (kitOpen()) globalState->deleteMotion(recorded);
}

void lmSetDoIntermediateClassification(lmClassifier* classifier, bool on) {
    if (lm::motionClassifier* held = heldClassifier(classifier)) held->setDoIntermediate(on);
}

void lmBeginClassify(lmAcc* tracker, const lmClassifier* classifier) {
    if (heldTracker(tracker) && heldClassifier(classifier)) tracker->beginClassify(classifier);
}

int16_t lmGetBestGuessSoFarClassification(lmAcc* tracker) {
    return heldTracker(tracker) ? tracker->sofarClassify() : lmUndeterminedClass;
}

float lmGetBestGuessSoFarClassificationLikelihoodForClass(lmAcc* tracker, int16_t classId) {
    return heldTracker(tracker) ? tracker->getClassScore(classId) : -1.0f;
}

int16_t lmEndClassify(lmAcc* tracker) { return heldTracker(tracker) ? tracker->endClassify() : lmUndeterminedClass; }

lmClassifier* lmUnserializeClassifier(const char* buffer, int32_t size) {
    if (!kitOpen() || !buffer || size < RuRode::bufferWithChecksumSerializer::kHeaderSize) return nullptr;
    RuRode::persistent* root = nullptr;
    {
        lm::serial reader;
        reader.setObjectName("lmClassifier");
        root = reader.unserialize(buffer, size, kMinimumFileRevision);
    }
    if (!root) return nullptr;
    const RuRode::typeTraitsBase* type = root->_r1_();
    lm::motionClassifier* classifier =
        type && type->isKindOf(lm::motionClassifier::getR2()) ? static_cast<lm::motionClassifier*>(root) : nullptr;
    if (!classifier) {
        RuRode::consoleExceptionUtil::ignoref("Buffer does not contain a lmClassifier.\n");
        RuRode::kitDelete(root);
        return nullptr;
    }
    // A graph that reads is not yet one that classifies: the classifier and its segmenter check it.
    const lm::segmenter* seg = classifier->baseSeg;
    if (!classifier->validate() || (seg && !seg->validate(*classifier))) {
        RuRode::consoleExceptionUtil::ignoref("Buffer does not contain a usable lmClassifier.\n");
        RuRode::kitDelete(classifier);
        return nullptr;
    }
    globalState->declareClassifier(classifier);
    return classifier;
}

void lmDeleteClassifier(lmClassifier* classifier) {
    if (lm::motionClassifier* held = heldClassifier(classifier)) globalState->deleteClassifier(held);
}

bool lmIsButtonlessClassifier(const lmClassifier* classifier) {
    const lm::motionClassifier* held = heldClassifier(classifier);
    const lm::gaussianXMotionClassifier* gaussian = held ? lm::classifierToGaussianClassifier(held) : nullptr;
    return gaussian && gaussian->baseSeg;
}

bool lmActiveMotion(lmAcc* tracker, int16_t* lastClass) {
    if (!heldTracker(tracker)) {
        if (lastClass) *lastClass = lmUndeterminedClass;
        return false;
    }
    if (lastClass) *lastClass = tracker->lastClass;
    return tracker->streamState.moveInProgress();
}

namespace lm {

void usingLibDynamicWalkPersistables() {
    gaussianXMotionClassifierImpl<fancyGaussianScore>::getR2();
    gaussianXMotionClassifierImpl<scoreByValue>::getR2();
    RuRode::matrixDynamic<int>::getR2();
    gaussianXMotionClassifierPair::getR2();
    embeddedMotion::getR2();
    alphaBetaSegmenter::getR2();
    forceMagnitude::getR2();
    greaterThan::getR2();
    lmNodeFeature::getR2();
    alphaBeta::getR2();
    alphaBetaStopPredictor::getR2();
    lmLeafFeature::getR2();
    maxIndex<lmFeature>::getR2();
    quiescence::getR2();
    invScoreIntegral::getR2();
    relativeConfidence::getR2();
}

void usingAnimTreePersistables() { lmAnimTree::getR2(); }

void useAllPersistables() {
    // First, so that a list read through a pointer holds its features rather than owning them.
    registerByInstance<featureList>();
    registerByInstance<alphaBetaList>();
    usingLibDynamicWalkPersistables();
    usingAnimTreePersistables();
    registerByInstance<metadata>();
    registerByInstance<motionData>();
    registerByInstance<motion>();
    registerByInstance<motionSet>();
    registerByInstance<readableHeader>();
    registerByInstance<embeddedMotion>();
    registerByInstance<RuRode::consolePersistMap<RuRode::kitString, int32_t>>();
    registerByInstance<RuRode::consolePersistMap<RuRode::kitString, RuRode::kitString>>();
    // The rest of what our files and tools name.
    RuRode::matrixDynamic<float>::getR2();
    registerByInstance<lmFeatureVal>();
    registerByInstance<lmFeature>();
    registerByInstance<groupSummary>();
    registerByInstance<gsGroups>();
    registerByInstance<summarize>();
    registerByInstance<RuRode::consolePersistList<groupSummary>>();
    registerByInstance<motionElement>();
    registerByInstance<RuRode::consolePersistList<motionElement>>();
    registerByInstance<RuRode::propertyMap>();
    registerByInstance<embeddedMotion::motionBounds>();
    registerByInstance<RuRode::consolePersistList<embeddedMotion::motionBounds>>();
    registerByInstance<nameMap>();
    registerByInstance<motionClassifier>();
    registerByInstance<segmenter>();
    registerByInstance<RuRode::consolePersistList<motion*>>();
    registerByInstance<RuRode::consolePersistList<float>>();
    registerByInstance<RuRode::consolePersistList<int16_t>>();
    registerByInstance<RuRode::consolePersistList<int32_t>>();
    registerByInstance<RuRode::consolePersistList<RuRode::consolePersistList<int32_t>>>();
    registerByInstance<RuRode::consolePersistList<RuRode::consolePersistList<groupSummary>>>();
    registerByInstance<RuRode::consolePersistList<RuRode::matrixDynamic<float>*>>();
    registerByInstance<RuRode::consolePersistMap<int16_t, float>>();
    registerByInstance<motionClassifierGroup>();
    registerByInstance<lmAnimGraphNode>();
}

}  // namespace lm
