#pragma once
// Basic types of the console operating-system layer.

#include <cstdint>

using OSTime = int64_t;   // time-base ticks (60.75 MHz), since 2000-01-01 00:00:00
using OSTick = uint32_t;  // low 32 bits of the time base
using OSPriority = int32_t;  // 0 (most urgent) to 31
using OSMessage = void*;

struct OSContext;  // register context handed to interrupt handlers; always null here
