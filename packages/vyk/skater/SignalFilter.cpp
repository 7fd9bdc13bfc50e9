#include "skater/SignalFilter.h"

#include <cmath>

namespace Vyk::Behaviours {

namespace {

struct NamedFilter {
    const Util::FastString<36>* mName;
    eFilter mFilter;
};
constexpr NamedFilter kFilters[] = {
    {&negateName, FILTER_NEGATE},         {&absName, FILTER_ABS},
    {&oneMinusName, FILTER_ONE_MINUS},    {&clampName, FILTER_CLAMP},
    {&angleFlipName, FILTER_ANGLE_FLIP},  {&angleRot90Name, FILTER_ANGLE_ROT90},
    {&angleRotN90Name, FILTER_ANGLE_ROTN90},
};

}  // namespace

eFilter ParseFilter(const Util::FastString<30>& name) {
    const Util::FastString<36> wide(name);
    for (const NamedFilter& f : kFilters)
        if (*f.mName == wide) return f.mFilter;
    return FILTER_NONE;
}

float ApplyFilter(eFilter filter, float v) {
    switch (filter) {
    case FILTER_NEGATE: return -1.0f * v;
    case FILTER_ABS: return std::fabs(v);
    // v >= 0 holds for -0 and fails for NaN, which then goes through the second form and stays NaN.
    case FILTER_ONE_MINUS: return v >= 0.0f ? 1.0f - v : -1.0f - v;
    case FILTER_CLAMP: return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    case FILTER_ANGLE_FLIP: return v >= 0.0f ? kPi - v : -kPi - v;
    case FILTER_ANGLE_ROT90: {
        const float r = v - kHalfPi;
        return r < -kPi ? r + kTwoPi : r;
    }
    case FILTER_ANGLE_ROTN90: {
        const float r = v + kHalfPi;
        return r > kPi ? r - kTwoPi : r;
    }
    case FILTER_NONE:
    default: return v;
    }
}

}  // namespace Vyk::Behaviours

namespace Vyk::Conditions {

bool InAngle(float x, float y, float startDegrees, float endDegrees) {
    using Behaviours::kPi;
    using Behaviours::kTwoPi;
    const float s = kPi * (startDegrees / 180.0f);
    const float e = kPi * (endDegrees / 180.0f);
    float a = std::atan2(y, x);
    if (y < 0.0f) a += kTwoPi;
    if (e >= s) return s <= a && a <= e;
    return a >= s || a <= e;
}

}  // namespace Vyk::Conditions
