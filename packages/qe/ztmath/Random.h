#pragma once
// The engine's pseudo-random numbers: a six-word add-with-carry cascade giving 32-bit values.
// One global generator (no lock) and a class for private ones.

#include <cstdint>

namespace zt::math {

using RandomState = uint32_t[6];

extern RandomState sSeedArray;  // starts as the state seeded with 0

uint32_t RandomImpl(RandomState& state);                 // advances the words, returns the new s0
void SeedRandomImpl(RandomState& state, uint32_t seed);  // s[i] = seed + K[i]
uint32_t Random();
void SeedRandom(uint32_t seed);

class RandomNumberGenerator {
public:
    RandomNumberGenerator() { Seed(0); }
    uint32_t Random() { return RandomImpl(mSeedArray); }
    void Seed(uint32_t seed) { SeedRandomImpl(mSeedArray, seed); }

    RandomState mSeedArray;
};

}  // namespace zt::math
