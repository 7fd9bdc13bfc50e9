#pragma once
// The runtime's pseudo-random numbers: a Mersenne Twister (MT19937) behind the random
// instruction and Math.random. It seeds itself with 4357 on first use, so every run draws the
// same sequence unless someone seeds it. Runtime lock.

#include <cstdint>

void OvoSeedRand(uint32_t seed);
uint32_t OvoRand();

extern uint32_t s_RandState[625];
extern int32_t s_RandLeft;
extern uint32_t* s_RandNext;

// Empty profiling hooks of allocator start and update shutdown.
inline void OVO_PROFILE_Init() {}
inline void OVO_PROFILE_Shutdown() {}
