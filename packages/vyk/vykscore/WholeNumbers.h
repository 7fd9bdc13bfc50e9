#pragma once
// Scoring keeps points as floats and reports them as whole numbers. Tuning data can make any float,
// so every conversion saturates and reads NaN as 0 instead of reaching an undefined conversion.

#include <cstdint>
#include <limits>

namespace Vyk::Score {

inline int32_t WholeInt(float value) {
    if (!(value == value)) return 0;
    if (value >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

inline uint32_t WholeUInt(float value) {
    if (!(value > -1.0f)) return 0;  // NaN and every negative whole part
    if (value >= 4294967296.0f) return std::numeric_limits<uint32_t>::max();
    return uint32_t(value);
}

inline int32_t SaturateInt(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

}  // namespace Vyk::Score
