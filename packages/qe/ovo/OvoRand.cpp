#include "ovo/OvoRand.h"

uint32_t s_RandState[625];
int32_t s_RandLeft = -1;
uint32_t* s_RandNext = nullptr;

namespace {

constexpr int kN = 624;
constexpr int kM = 397;
constexpr uint32_t kMatrix = 0x9908B0DFu;

uint32_t Temper(uint32_t y) {
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

uint32_t Twist(uint32_t k, uint32_t next, uint32_t far) {
    return far ^ (((k & 0x80000000u) | (next & 0x7FFFFFFFu)) >> 1) ^ ((next & 1u) ? kMatrix : 0u);
}

uint32_t Reload() {
    if (s_RandLeft < -1) OvoSeedRand(4357);
    s_RandLeft = kN - 1;
    s_RandNext = &s_RandState[1];
    uint32_t* s = s_RandState;
    for (int k = 0; k < kN - 1; ++k) s[k] = Twist(s[k], s[k + 1], s[(k + kM) % kN]);
    s[kN - 1] = Twist(s[kN - 1], s[0], s[kM - 1]);
    return Temper(s[0]);
}

}  // namespace

void OvoSeedRand(uint32_t seed) {
    s_RandState[0] = seed | 1u;
    for (int i = 1; i < kN; ++i) s_RandState[i] = s_RandState[i - 1] * 69069u;
    s_RandLeft = 0;
}

uint32_t OvoRand() {
    if (--s_RandLeft < 0) return Reload();
    return Temper(*s_RandNext++);
}
