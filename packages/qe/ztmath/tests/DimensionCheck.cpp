// Compiled by the build's tests, never linked: without DIMENSION_ERROR it must compile, with each
// DIMENSION_ERROR value it must not.

#include "ztmath/Simd.h"

using Position = simd::Float3<1, 0, 0, 0>;
using Velocity = simd::Float3<1, 0, -1, 0>;
using Time = simd::Float<0, 0, 1, 0>;
using Length = simd::Float<1, 0, 0, 0>;

Position Step(const Position& p, const Velocity& v, const Time& dt) {
#if DIMENSION_ERROR == 1
    return p + v;  // a velocity added to a position
#elif DIMENSION_ERROR == 2
    return simd::MAdd(dt, p, p);  // time times position is not a position
#elif DIMENSION_ERROR == 3
    Length l = simd::Dot(p, p);  // a squared length is not a length
    (void)l;
    return p;
#else
    return simd::MAdd(dt, v, p) + p - p;
#endif
}
