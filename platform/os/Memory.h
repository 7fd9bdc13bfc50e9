#pragma once
// Private to platform/os: reserving the console memory block.

#include <cstdint>

namespace platform::os::detail {

bool MapConsoleMemory(uint32_t scale);

}  // namespace platform::os::detail
