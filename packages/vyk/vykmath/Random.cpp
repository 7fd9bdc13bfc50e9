#include "vykmath/Random.h"

#include "ztmath/Random.h"

namespace Vyk {

void Random::SetSeed(int32_t seed) {
    mSeed = static_cast<uint32_t>(seed);
    mIndex = 0;
    for (int i = 0; i < 6; ++i) mValues[i] = kInitSeed[i] + mSeed;
}

void Random::Reset() {
    mSeed = 0;
    mIndex = 0;
    for (int i = 0; i < 6; ++i) mValues[i] = kInitSeed[i];
}

uint32_t Random::RandValue() {
    ++mIndex;
    return zt::math::RandomImpl(mValues);
}

}  // namespace Vyk
