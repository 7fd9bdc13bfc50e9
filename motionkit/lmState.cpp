#include "motionkit/lmState.h"

#include <algorithm>

#include "motionkit/acc.h"
#include "motionkit/consoleExceptionUtil.h"
#include "motionkit/heapmm.h"
#include "motionkit/lmAnimTree.h"
#include "motionkit/lmSerial.h"
#include "motionkit/motion.h"
#include "motionkit/motionClassifier.h"

namespace lm {

namespace {

template <class T> bool listHolds(const RuRode::consoleList<T*>& list, const T* object) {
    return object && std::find(list.begin(), list.end(), object) != list.end();
}

// Removes the first equal entry, keeping the others' order; false when there is none.
template <class T> bool removeFirst(RuRode::consoleList<T*>& list, const T* object) {
    auto it = std::find(list.begin(), list.end(), object);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

template <class T> void freeAll(RuRode::consoleList<T*>& list, const char* message) {
    for (T* object : list) {
        RuRode::consoleExceptionUtil::ignoref("%s", message);
        RuRode::kitDelete(object);
    }
    list.clear();
}

// Gives a list's storage back to the kit heap.
template <class T> void release(RuRode::consoleList<T*>& list) { RuRode::consoleList<T*>().swap(list); }

}  // namespace

bool lmState::holds(const acc* tracker) const { return listHolds(trackers, tracker); }
bool lmState::holds(const motion* recorded) const { return listHolds(motions, recorded); }
bool lmState::holds(const motionClassifier* classifier) const { return listHolds(classifiers, classifier); }

acc* lmState::newAcc(int32_t controllerType) {
    acc* tracker = RuRode::kitNew<acc>(controllerType);
    if (tracker) trackers.push_back(tracker);
    return tracker;
}

void lmState::deleteAcc(acc* tracker) {
    if (!holds(tracker)) return;
    if (tracker->recording()) {
        RuRode::consoleExceptionUtil::ignoref("Skipping lmDeleteAcc -- lmAcc in use. Missing lmEndRecording call.");
        return;
    }
    if (tracker->classifier) {
        RuRode::consoleExceptionUtil::ignoref("Skipping lmDeleteAcc -- lmAcc in use. Missing lmEndClassify call.");
        return;
    }
    removeFirst(trackers, tracker);
    RuRode::kitDelete(tracker);
}

embeddedMotion* lmState::newMotion(const char* name) {
    embeddedMotion* recorded = RuRode::kitNew<embeddedMotion>(name, int16_t(-1));
    if (recorded) motions.push_back(recorded);
    return recorded;
}

void lmState::deleteMotion(motion* recorded) {
    if (!holds(recorded)) return;
    // A tracker would go on writing into freed memory.
    for (const acc* tracker : trackers) {
        if (tracker->recordTarget == recorded) {
            RuRode::consoleExceptionUtil::ignoref("Skipping lmDeleteMotion -- motion in use. Missing lmEndRecording call.");
            return;
        }
    }
    removeFirst(motions, recorded);
    RuRode::kitDelete(recorded);
}

void lmState::declareClassifier(motionClassifier* classifier) {
    if (classifier) classifiers.push_back(classifier);
}

void lmState::deleteClassifier(motionClassifier* classifier) {
    if (!holds(classifier)) return;
    for (const acc* tracker : trackers) {
        if (tracker->classifier == classifier) {
            RuRode::consoleExceptionUtil::ignoref(
                "Skipping lmDeleteClassifier -- classifier in use. Missing lmEndClassify call.");
            return;
        }
    }
    removeFirst(classifiers, classifier);
    RuRode::kitDelete(classifier);
}

lmState::~lmState() {
    freeAll(trackers, "Deleting an (undeleted) accelerometer.");
    freeAll(motions, "Deleting an (undeleted) motion.");
    freeAll(motionSets, "Deleting an (undeleted) motion set.");
    freeAll(serialObjects, "Deleting an (undeleted) serial object.");
    freeAll(classifiers, "Deleting an (undeleted) classifier object.");
    freeAll(moveTrees, "Deleting an (undeleted) move tree object.");
    freeAll(classLabelSets, "Deleting an (undeleted) class label set object.");
    release(classLabelSets);
    release(moveTrees);
    release(classifiers);
    release(serialObjects);
    release(motionSets);
    release(motions);
    release(trackers);
}

}  // namespace lm
