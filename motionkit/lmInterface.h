#pragma once
// The kit's procedural interface: opening it over the client's memory functions and closing it.

#include <cstdint>

// Class ids are signed 16-bit; this one stands for no class.
constexpr int16_t lmUndeterminedClass = -1;

using lmAllocFunction = void* (*)(uint32_t bytes);
using lmFreeFunction = void (*)(void* block);

// Installs the kit heap over the two functions; opening twice is a fatal kit error.
void lmOpenMemoryCallback(lmAllocFunction allocate, lmFreeFunction free);
// Releases every lazily built static of the kit and removes the heap; the kit may open again.
void lmClose();

namespace lm {

void useAllPersistables();  // registers the types a loaded file may name

}  // namespace lm
