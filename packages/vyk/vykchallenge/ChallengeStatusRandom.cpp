// The challenge status's random numbers.
#include "vykchallenge/ChallengeStatus.h"

namespace Vyk::Challenge {

namespace {
// low + floor(value * span / 2^32), for a span of 1 to 2^32: below low + span whatever the value.
int32_t Scale(uint32_t value, int64_t low, uint64_t span) { return int32_t(low + int64_t((uint64_t(value) * span) >> 32)); }
}  // namespace

int32_t cChallengeStatus::GetRandomNumber(int32_t n) {
    const uint64_t span = n < 1 ? 1u : uint64_t(n);
    return Scale(mRandom.RandValue(), 1, span);
}

int32_t cChallengeStatus::GetRandomNumberRange(int32_t low, int32_t high) {
    const uint64_t span = high < low ? 1u : uint64_t(int64_t(high) - int64_t(low) + 1);
    return Scale(mRandom.RandValue(), low, span);
}

float cChallengeStatus::GetRandomNumberRange(float low, float high) {
    const double r = double(mRandom.RandValue()) / 4294967296.0;
    // Script numbers may be NaN or infinite; a draw is never NaN: a NaN bound counts as the other
    // one (both NaN: 0), and a range between infinities gives its low end.
    if (low != low) low = high != high ? 0.0f : high;
    if (high != high) high = low;
    const double v = (double(high) - double(low)) * r + double(low);
    return v != v ? low : float(v);
}

}  // namespace Vyk::Challenge
