#include "motionkit/lmInterface.h"

#include <new>

#include "motionkit/alphaBetaSegmenter.h"
#include "motionkit/cleanupObject.h"
#include "motionkit/consoleExceptionUtil.h"
#include "motionkit/gaussianXMotionClassifier.h"
#include "motionkit/heapmm.h"
#include "motionkit/lmFeature.h"
#include "motionkit/lmSerial.h"
#include "motionkit/matrixDynamic.h"
#include "motionkit/motion.h"
#include "motionkit/motionClassifier.h"
#include "motionkit/motionClassifierGroup.h"
#include "motionkit/persistContainers.h"
#include "motionkit/segmenter.h"
#include "motionkit/version.h"

namespace {

constexpr uint32_t kRuntimeRevision = 45639;
// Objects hold host pointers and 64-bit values: blocks keep 8-byte alignment.
constexpr unsigned kHeapAlignment = 8;

alignas(RuRode::genericmm) unsigned char gHeapStorage[sizeof(RuRode::genericmm)];

template <class T> void registerByInstance() {
    const RuRode::typeTraitsBase* descriptor = T::getR2();
    if (descriptor) descriptor->deleteVoid(descriptor->createNew());
}

}  // namespace

void lmOpenMemoryCallback(lmAllocFunction allocate, lmFreeFunction free) {
    if (RuRode::__defaultHeap) RURODE_FATAL("Internal error: Heap already set");
    RuRode::__defaultHeap = new (gHeapStorage) RuRode::genericmm(kHeapAlignment, allocate, free);
    lm::useAllPersistables();
    RuRode::version::runtimeVersion = kRuntimeRevision;
}

void lmClose() {
    if (!RuRode::__defaultHeap) return;
    RuRode::cleanupObject::cleanupAll();
    RuRode::__defaultHeap->~heapmm();
    RuRode::__defaultHeap = nullptr;
}

namespace lm {

void useAllPersistables() {
    // First, so that a list read through a pointer holds its features rather than owning them.
    registerByInstance<featureList>();
    registerByInstance<alphaBetaList>();
    RuRode::matrixDynamic<int>::getR2();
    RuRode::matrixDynamic<float>::getR2();
    registerByInstance<RuRode::consolePersistMap<RuRode::kitString, int32_t>>();
    registerByInstance<RuRode::consolePersistMap<RuRode::kitString, RuRode::kitString>>();
    registerByInstance<readableHeader>();
    registerByInstance<lmFeatureVal>();
    registerByInstance<lmFeature>();
    registerByInstance<lmLeafFeature>();
    registerByInstance<lmNodeFeature>();
    registerByInstance<groupSummary>();
    registerByInstance<gsGroups>();
    registerByInstance<summarize>();
    registerByInstance<RuRode::consolePersistList<groupSummary>>();
    registerByInstance<motionElement>();
    registerByInstance<RuRode::consolePersistList<motionElement>>();
    registerByInstance<motionData>();
    registerByInstance<metadata>();
    registerByInstance<RuRode::propertyMap>();
    registerByInstance<motion>();
    registerByInstance<embeddedMotion>();
    registerByInstance<embeddedMotion::motionBounds>();
    registerByInstance<RuRode::consolePersistList<embeddedMotion::motionBounds>>();
    registerByInstance<motionSet>();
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
    registerByInstance<gaussianXMotionClassifierImpl<fancyGaussianScore>>();
    registerByInstance<gaussianXMotionClassifierImpl<scoreByValue>>();
    registerByInstance<motionClassifierGroup>();
    registerByInstance<gaussianXMotionClassifierPair>();
    registerByInstance<forceMagnitude>();
    registerByInstance<greaterThan>();
    registerByInstance<invScoreIntegral>();
    registerByInstance<maxIndex<lmFeature>>();
    registerByInstance<quiescence>();
    registerByInstance<relativeConfidence>();
    registerByInstance<alphaBeta>();
    registerByInstance<alphaBetaStopPredictor>();
    registerByInstance<alphaBetaSegmenter>();
}

}  // namespace lm
