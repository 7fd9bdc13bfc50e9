#include "ztmath/Random.h"

namespace zt::math {

namespace {

constexpr uint32_t kSeedOffsets[6] = {0xF22D0E56u, 0x883126E9u, 0xC624DD2Fu, 0x0702C49Cu, 0x9E353F7Du, 0x6FDF3B64u};

// dst += src + carryIn; the carry out is set when the sum wrapped.
uint32_t AddWithCarry(uint32_t& dst, uint32_t src, uint32_t carryIn) {
    dst = dst + src + carryIn;
    return (dst < src || (dst == src && carryIn != 0)) ? 1u : 0u;
}

}  // namespace

RandomState sSeedArray = {kSeedOffsets[0], kSeedOffsets[1], kSeedOffsets[2],
                          kSeedOffsets[3], kSeedOffsets[4], kSeedOffsets[5]};

uint32_t RandomImpl(RandomState& s) {
    const uint32_t c1 = AddWithCarry(s[4], s[5], 0);
    const uint32_t c2 = AddWithCarry(s[3], s[4], c1);
    const uint32_t c3 = AddWithCarry(s[2], s[3], c2);
    const uint32_t c4 = AddWithCarry(s[1], s[2], c3);
    s[0] = s[0] + s[1] + c4;
    // Count in s5, carrying into the words above it, up to s0.
    for (int i = 5; i >= 0; --i) {
        if (++s[i] != 0) break;
    }
    return s[0];
}

void SeedRandomImpl(RandomState& state, uint32_t seed) {
    for (int i = 0; i < 6; ++i) state[i] = seed + kSeedOffsets[i];
}

uint32_t Random() { return RandomImpl(sSeedArray); }
void SeedRandom(uint32_t seed) { SeedRandomImpl(sSeedArray, seed); }

}  // namespace zt::math
