#pragma once
// The name hash of UI, HUD, state-graph and location names: an ELF-style hash over signed bytes
// that folds the top nibble back in with a shift of 23 (into bits 5 to 8).

#include <cstdint>

uint32_t GetHashValue32(const char* text);  // an empty or null text gives 0

union tHashName32 {
    uint32_t mHashValue;
    char mChar[4];

    uint32_t getHashValue(const char* text) { return mHashValue = GetHashValue32(text); }
};
static_assert(sizeof(tHashName32) == 4);
