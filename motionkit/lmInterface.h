#pragma once
// The kit's procedural interface: opening it over the client's memory functions and closing it,
// and the calls of motion classification: an accelerometer tracker fed sample by sample, a
// classifier read from a buffer, and a classification begun and ended on the tracker.
//
// The kit has no classifier model yet: the tracker keeps its samples' count and the running
// classification, a best guess is always "no class" (-1), and no buffer unserialises into a
// classifier (null). The calls keep their final form for when the model comes.

#include <cstdint>

// Class ids are signed 16-bit; this one stands for no class.
constexpr int16_t lmUndeterminedClass = -1;

using lmAllocFunction = void* (*)(uint32_t bytes);
using lmFreeFunction = void (*)(void* block);

// Installs the kit heap over the two functions; opening twice is a fatal kit error.
void lmOpenMemoryCallback(lmAllocFunction allocate, lmFreeFunction free);
// Releases every lazily built static of the kit and removes the heap; the kit may open again.
void lmClose();

struct lmAcc;
struct lmClassifier;
struct lmVec3 {
    float x, y, z;
};

lmAcc* lmNewAcc(int32_t options);  // on the kit heap; null when the kit is closed or the heap is short
void lmDeleteAcc(lmAcc* tracker);
void lmUpdate(lmAcc* tracker, const lmVec3& acceleration);  // one sample, in g
void lmBeginClassify(lmAcc* tracker, lmClassifier* classifier);
int32_t lmGetBestGuessSoFarClassification(lmAcc* tracker, float confidence);  // class id, or -1
void lmEndClassify(lmAcc* tracker);
lmClassifier* lmUnserializeClassifier(const void* buffer, uint32_t size);  // null when none is read

// What a tracker has seen, for the tools that show it.
uint32_t lmGetSampleCount(const lmAcc* tracker);
bool lmIsClassifying(const lmAcc* tracker);
// How many buffers were offered to lmUnserializeClassifier since the program started.
uint32_t lmUnserializeCount();

namespace lm {

void useAllPersistables();  // registers the types a loaded file may name

}  // namespace lm
