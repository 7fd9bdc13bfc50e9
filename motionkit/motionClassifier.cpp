#include "motionkit/motionClassifier.h"

#include <cstdint>

#include "motionkit/consoleExceptionUtil.h"
#include "motionkit/motion.h"
#include "motionkit/segmenter.h"

namespace lm {

namespace {
// Revisions at which the common fields joined the stored form.
constexpr uint32_t kControllerTypeRevision = 35352;
constexpr uint32_t kMetadataRevision = 38041;
constexpr uint32_t kLastRevisionWithoutSegmenter = 38490;
}  // namespace

void nameMap::persist(RuRode::archive& ar) { ar.persist("names", names); }

const char* nameMap::getName(int16_t index) const {
    // The count is compared as a class id.
    if (index < 0 || index >= int16_t(names.items.size())) return nullptr;
    return names.items[size_t(index)].c_str();
}

motionClassificationState::~motionClassificationState() { RuRode::kitDelete(accuracyCalculator); }

motionClassifier::motionClassifier()
    : md(RuRode::kitNew<metadata>()), labelNames(RuRode::kitNew<nameMap>()) {}

motionClassifier::~motionClassifier() {
    if (states.size() != freeStates.size())
        RuRode::consoleExceptionUtil::ignoref("Allocated classifier state mismatch. Missing lmEndClassify calls?");
    for (motionClassificationState* state : states) RuRode::kitDelete(state);
    states.clear();
    RuRode::kitDelete(labelNames);
    RuRode::kitDelete(md);
    RuRode::kitDelete(baseSeg);
}

void motionClassifier::persist(RuRode::archive& ar) {
    const uint32_t revision = ar.getVersion().versionID;
    // Writing at the runtime revision always stores the metadata; a writer set to an older
    // revision leaves it out, as a reader of that revision expects.
    if (revision >= kMetadataRevision) ar.persistOwnedPointer("md", md);
    ar.persistOwnedPointer("labelNames", labelNames);
    ar.persist("isTunable", isTunable);
    if (revision >= kControllerTypeRevision) ar.persist("controllerType", controllerType);
    else if (ar.isReading()) controllerType = -1;
    if (revision > kLastRevisionWithoutSegmenter) ar.persistOwnedPointer("baseSeg", baseSeg);
}

motionClassificationState* motionClassifier::allocateState() const {
    motionClassificationState* state;
    if (freeStates.empty()) {
        if (states.size() >= size_t(INT16_MAX)) return nullptr;  // pool indexes are 16-bit
        state = newState();
        if (!state) return nullptr;
        state->index = int16_t(states.size());
        states.push_back(state);
    } else {
        state = states[size_t(freeStates.back())];
        freeStates.pop_back();
    }
    state->reset();
    return state;
}

void motionClassifier::freeState(motionClassificationState* state) const {
    // Only a state of this pool that is in use goes back, so no state is ever handed out twice.
    if (!state || state->index < 0 || size_t(state->index) >= states.size() || states[size_t(state->index)] != state) {
        RuRode::consoleExceptionUtil::ignoref("State does not belong to this classifier.");
        return;
    }
    for (int16_t index : freeStates) {
        if (index == state->index) {
            RuRode::consoleExceptionUtil::ignoref("State is already free.");
            return;
        }
    }
    freeStates.push_back(state->index);
}

bool motionClassifier::processElement(motionClassificationState*, const motionElement&, int32_t&, int32_t&,
                                      bool) const {
    RuRode::consoleExceptionUtil::notImplemented();
    return true;
}

bool motionClassifier::processElement(motionClassificationState*, const motionElement&, bool) const {
    RuRode::consoleExceptionUtil::notImplemented();
    return true;
}

int16_t motionClassifier::classify(motionClassificationState*) const {
    RuRode::consoleExceptionUtil::notImplemented();
    return 0;
}

int16_t motionClassifier::getBestGuessSoFarClassification(motionClassificationState*, int32_t) const {
    RuRode::consoleExceptionUtil::notImplemented();
    return 0;
}

float motionClassifier::getClassScore(motionClassificationState*, int16_t) const {
    RuRode::consoleExceptionUtil::notImplemented();
    return 0.0f;
}

const RuRode::consoleList<float>* motionClassifier::getClassScores(motionClassificationState*) const {
    RuRode::consoleExceptionUtil::notImplemented();
    return nullptr;
}

float motionClassifier::getClassScoreFull(motionClassificationState*, int16_t) const {
    RuRode::consoleExceptionUtil::notImplemented();
    return 0.0f;
}

float motionClassifier::getClassScoreMin(motionClassificationState*, int16_t) const {
    RuRode::consoleExceptionUtil::notImplemented();
    return 0.0f;
}

float motionClassifier::getClassTime(motionClassificationState*, int16_t) const {
    RuRode::consoleExceptionUtil::notImplemented();
    return 0.0f;
}

bool motionClassifier::tune(motion*, int16_t, uint32_t) {
    RuRode::consoleExceptionUtil::notImplemented();
    return false;
}

void motionClassifier::setSlack(int16_t, float) { RuRode::consoleExceptionUtil::notImplemented(); }

float motionClassifier::getSlack(int16_t) const {
    RuRode::consoleExceptionUtil::notImplemented();
    return -1.0f;
}

int32_t motionClassifier::getProcessingLimit() const {
    RuRode::consoleExceptionUtil::ignoref("Not valid in base class");
    return -1;
}

int16_t motionClassifier::classifyMotion(const motion& recorded) const {
    motionClassificationState* state = allocateState();
    if (!state) return lmUndeterminedClass;
    for (const motionElement& sample : recorded.gproc.items) {
        // A budget not above 0 is no limit, so every sample is taken in one call.
        int32_t cursor = 0;
        int32_t budget = -1;
        processElement(state, sample, cursor, budget, false);
    }
    int16_t result = classify(state);
    freeState(state);
    return result;
}

bool motionClassifier::motionClassIsMasked(int16_t classId) const {
    if (moveMask.empty() || int32_t(moveMask.size()) != classCount()) return false;
    return classId >= 0 && size_t(classId) < moveMask.size() && moveMask[size_t(classId)] == 0;
}

void motionClassifier::maskMotionClass(int16_t classId) const {
    if (moveMask.empty()) moveMask.assign(size_t(classCount()), 1);
    // An id outside the mask is ignored rather than written past it.
    if (classId >= 0 && size_t(classId) < moveMask.size()) moveMask[size_t(classId)] = 0;
}

bool motionClassifier::getDoIntermediate() const { return doIntermediate || baseSeg; }

int32_t motionClassifier::getAllocatedGCStatesCount() const { return int32_t(states.size() - freeStates.size()); }

motionClassificationState* motionClassifier::newState() const {
    RuRode::consoleExceptionUtil::notImplemented();
    return nullptr;
}

void motionClassifier::setMoveMask(const moveMaskList& mask) const {
    if (&mask != &moveMask) moveMask = mask;
}

bool motionClassifier::validateClassID(int16_t classId) const {
    if (classId < 0) RURODE_FATAL("Class ID is not valid. (Must be a positive value)");
    if (classId >= classCount()) {
        RuRode::consoleExceptionUtil::ignoref("Class ID is invalid for this classifier.");
        return false;
    }
    return true;
}

int32_t motionClassifier::classCount() const { return labelNames ? labelNames->size() : 0; }

}  // namespace lm
