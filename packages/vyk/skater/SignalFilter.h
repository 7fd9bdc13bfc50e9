#pragma once
// Small named transforms a behaviour applies to a control value it copies between intent sets,
// and the angle-window test of the stick-direction conditions. A graph names a filter by text;
// the text is parsed once when the graph is built.

#include <cstdint>

#include "ztcore/FastString.h"

namespace Vyk::Behaviours {

enum eFilter : int32_t {
    FILTER_NONE = 0,
    FILTER_NEGATE = 1,
    FILTER_ABS = 2,
    FILTER_ONE_MINUS = 3,
    FILTER_CLAMP = 4,
    FILTER_ANGLE_FLIP = 5,
    FILTER_ANGLE_ROT90 = 6,
    FILTER_ANGLE_ROTN90 = 7,
};

inline constexpr Util::FastString<36> negateName{"negate"};
inline constexpr Util::FastString<36> absName{"abs"};
inline constexpr Util::FastString<36> oneMinusName{"oneMinus"};
inline constexpr Util::FastString<36> clampName{"clamp"};
inline constexpr Util::FastString<36> angleFlipName{"angleFlip"};
inline constexpr Util::FastString<36> angleRot90Name{"angleRot90"};
inline constexpr Util::FastString<36> angleRotN90Name{"angleRotN90"};

// Single precision on purpose: the wrap points must be the f32 values the data was tuned with.
inline constexpr float kPi = 3.14159274f;
inline constexpr float kHalfPi = 1.57079637f;
inline constexpr float kTwoPi = 6.28318548f;

// Letter case does not matter (names compare as packed strings); anything unknown, "none" and the
// empty name give FILTER_NONE.
eFilter ParseFilter(const Util::FastString<30>& name);
float ApplyFilter(eFilter filter, float value);

}  // namespace Vyk::Behaviours

namespace Vyk::Conditions {

// Whether the direction of (x, y), in [0, 2pi) from +x, lies in the window from start to end
// degrees, both ends included; a window whose end is below its start wraps through 0.
bool InAngle(float x, float y, float startDegrees, float endDegrees);

}  // namespace Vyk::Conditions
