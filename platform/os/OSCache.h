#pragma once
// Cache maintenance. The host's caches are coherent, so these only keep the game's calls.

#include <cstdint>

inline void DCFlushRange(void*, uint32_t) {}
inline void DCStoreRange(void*, uint32_t) {}
inline void DCInvalidateRange(void*, uint32_t) {}
inline void ICInvalidateRange(void*, uint32_t) {}
