#pragma once
// Which foot a skater rides with in front.

#include <cstdint>

namespace Vyk::Skater {

enum FootForward : int32_t {
    FOOTFORWARD_RIGHT = 0,
    FOOTFORWARD_LEFT = 1,
};
static_assert(sizeof(FootForward) == 4);

}  // namespace Vyk::Skater
