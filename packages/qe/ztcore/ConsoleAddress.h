#pragma once
// Console addresses: offsets into the console memory block, 0 being null. Loaded data keeps its
// pointers in this 32-bit form.

#include <cstdint>

namespace zt::core {

// The console address of a host pointer; 0 for null. A pointer outside the console block is a
// caller error: it asserts and gives 0 rather than a truncated address.
uint32_t ToConsoleAddress(const void* p);
// The host pointer of a console address; null for 0 and for an address outside the block.
void* FromConsoleAddress(uint32_t address);
bool IsInConsoleMemory(const void* p, uint32_t size = 0);

}  // namespace zt::core
