#pragma once
// The kit's procedural interface: opening it over the client's memory functions and closing it,
// trackers fed sample by sample, recordings, classifiers read from a buffer, and classification
// begun and ended on a tracker. Every object handed out belongs to the kit's registry.
//
// Every function checks that the kit is open and that a handle is one the registry holds; for
// anything else it does nothing, or answers -1, -1.0, null or false. The kit is entered from one
// thread only (a Dev build asserts it).

#include <cstdint>

#include "motionkit/errorEngine.h"

// Class ids are signed 16-bit; this one stands for no class.
constexpr int16_t lmUndeterminedClass = -1;

namespace lm {
class acc;
class embeddedMotion;
class lmAnimTree;
class motionClassifier;
}  // namespace lm

using lmAcc = lm::acc;
using lmClassifier = lm::motionClassifier;
using lmMoveTree = lm::lmAnimTree;
using lmMotion = lm::embeddedMotion;

using lmAllocFunction = void* (*)(uint32_t bytes);
using lmFreeFunction = void (*)(void* block);

// Installs the kit heap over the two functions; opening twice is a fatal kit error.
void lmOpenMemoryCallback(lmAllocFunction allocate, lmFreeFunction free);
// Frees everything the kit still holds and removes the heap; the kit may open again.
void lmClose();

lmAcc* lmNewAcc(int32_t controllerType);
void lmDeleteAcc(lmAcc* tracker);  // refused while it records or classifies
void lmUpdate(lmAcc* tracker, const lmAccState* sample);
lmMotion* lmBeginRecording(lmAcc* tracker);
void lmEndRecording(lmAcc* tracker);
void lmDeleteMotion(lmMotion* motion);  // refused while a tracker records into it
void lmSetDoIntermediateClassification(lmClassifier* classifier, bool on);
void lmBeginClassify(lmAcc* tracker, const lmClassifier* classifier);
int16_t lmGetBestGuessSoFarClassification(lmAcc* tracker);
float lmGetBestGuessSoFarClassificationLikelihoodForClass(lmAcc* tracker, int16_t classId);
int16_t lmEndClassify(lmAcc* tracker);
lmClassifier* lmUnserializeClassifier(const char* buffer, int32_t size);  // null when none is read
void lmDeleteClassifier(lmClassifier* classifier);  // refused while a tracker classifies with it
bool lmIsButtonlessClassifier(const lmClassifier* classifier);
// The class of the last motion the tracker's segmenter found, and whether one is in progress.
bool lmActiveMotion(lmAcc* tracker, int16_t* lastClass);

namespace lm {

void useAllPersistables();  // registers the types a loaded file may name
void usingLibDynamicWalkPersistables();
void usingAnimTreePersistables();

}  // namespace lm
