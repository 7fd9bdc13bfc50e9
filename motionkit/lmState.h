#pragma once
// The registry behind the procedural interface: it owns every object the interface hands out,
// refuses to delete one that is still in use, and frees whatever is left when the kit closes.

#include <cstdint>

#include "motionkit/stlAllocator.h"

namespace lm {

class acc;
class classLabelSet;
class embeddedMotion;
class lmAnimTree;
class motion;
class motionClassifier;
class motionSet;
class serial;

class lmState {
public:
    lmState() = default;
    ~lmState();  // frees every object left, trackers first
    lmState(const lmState&) = delete;
    lmState& operator=(const lmState&) = delete;

    acc* newAcc(int32_t controllerType);
    void deleteAcc(acc* tracker);
    embeddedMotion* newMotion(const char* name);
    void deleteMotion(motion* recorded);
    void declareClassifier(motionClassifier* classifier);
    void deleteClassifier(motionClassifier* classifier);
    void setMemoryCallbackMode() { memoryCallbackMode = true; }
    bool isInMemoryCallbackMode() const { return memoryCallbackMode; }

    // Whether the registry holds the handle (a handle it never gave out, or freed, is not held).
    bool holds(const acc* tracker) const;
    bool holds(const motion* recorded) const;
    bool holds(const motionClassifier* classifier) const;

    RuRode::consoleList<acc*> trackers;
    RuRode::consoleList<motion*> motions;
    RuRode::consoleList<motionSet*> motionSets;
    RuRode::consoleList<serial*> serialObjects;
    RuRode::consoleList<motionClassifier*> classifiers;
    bool memoryCallbackMode = false;
    RuRode::consoleList<lmAnimTree*> moveTrees;
    RuRode::consoleList<classLabelSet*> classLabelSets;
};

}  // namespace lm
