#pragma once
// The game's random generator: the engine's six-word add-with-carry cascade with a seed and a
// count of the values drawn. Seeding with 0 gives the built-in state, so SetSeed(0) and Reset
// produce the same sequence.

#include <cstdint>

namespace Vyk {

class Random {
public:
    static constexpr uint32_t kInitSeed[6] = {0xF22D0E56u, 0x883126E9u, 0xC624DD2Fu,
                                              0x0702C49Cu, 0x9E353F7Du, 0x6FDF3B64u};

    Random() { Reset(); }

    void SetSeed(int32_t seed);  // state word i = kInitSeed[i] + seed
    void Reset();
    uint32_t RandValue();        // the next value (the new state word 0)

    uint32_t mSeed;
    uint32_t mIndex;     // values drawn since seeding
    uint32_t mValues[6];
};

}  // namespace Vyk
