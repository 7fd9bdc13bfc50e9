#pragma once
// The two memory arenas, MEM1 and MEM2, carved from the one console memory block.

#include <cstdint>

void* OSGetMEM1ArenaLo();
void* OSGetMEM1ArenaHi();
void* OSGetMEM2ArenaLo();
void* OSGetMEM2ArenaHi();
void OSSetMEM1ArenaLo(void* lo);
void OSSetMEM1ArenaHi(void* hi);
void OSSetMEM2ArenaLo(void* lo);
void OSSetMEM2ArenaHi(void* hi);

// Take `size` bytes from the low (or high) end of an arena, aligned to `align` (a power of two);
// null, with the arena unchanged, when it does not fit.
void* OSAllocFromMEM1ArenaLo(uint32_t size, uint32_t align);
void* OSAllocFromMEM2ArenaLo(uint32_t size, uint32_t align);
void* OSAllocFromMEM1ArenaHi(uint32_t size, uint32_t align);
void* OSAllocFromMEM2ArenaHi(uint32_t size, uint32_t align);
