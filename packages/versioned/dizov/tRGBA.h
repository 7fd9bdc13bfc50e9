#pragma once
// The core runtime's colour: red, green, blue, alpha floats in one 16-byte vector-unit value.

#include "ztmath/Vpu.h"

namespace dizov {

using tRGBA = zt::math::vpu::Vector4;
static_assert(sizeof(tRGBA) == 16 && alignof(tRGBA) == 16);

}  // namespace dizov
