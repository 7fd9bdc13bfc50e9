#include <atomic>

#include "motionkit/heapmm.h"
#include "motionkit/lmInterface.h"

struct lmAcc {
    uint32_t samples = 0;
    lmVec3 last{0.0f, 0.0f, 0.0f};
    lmClassifier* classifier = nullptr;
    bool classifying = false;
};

namespace {
std::atomic<uint32_t> gUnserializeCount{0};
}  // namespace

lmAcc* lmNewAcc(int32_t) { return RuRode::__defaultHeap ? RuRode::kitNew<lmAcc>() : nullptr; }

void lmDeleteAcc(lmAcc* tracker) {
    if (tracker) RuRode::kitDelete(tracker);
}

void lmUpdate(lmAcc* tracker, const lmVec3& acceleration) {
    if (!tracker) return;
    ++tracker->samples;
    tracker->last = acceleration;
}

void lmBeginClassify(lmAcc* tracker, lmClassifier* classifier) {
    if (!tracker) return;
    tracker->classifier = classifier;
    tracker->classifying = true;
}

int32_t lmGetBestGuessSoFarClassification(lmAcc*, float) { return -1; }

void lmEndClassify(lmAcc* tracker) {
    if (!tracker) return;
    tracker->classifier = nullptr;
    tracker->classifying = false;
}

lmClassifier* lmUnserializeClassifier(const void*, uint32_t) {
    ++gUnserializeCount;
    return nullptr;
}

uint32_t lmGetSampleCount(const lmAcc* tracker) { return tracker ? tracker->samples : 0; }
bool lmIsClassifying(const lmAcc* tracker) { return tracker && tracker->classifying; }
uint32_t lmUnserializeCount() { return gUnserializeCount.load(); }
