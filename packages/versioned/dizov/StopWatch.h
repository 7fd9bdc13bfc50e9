#pragma once
// The core runtime's stopwatch: the engine stopwatch under a name of its own, built with its
// reporting unit and left stopped.

#include <cstdint>

#include "ztcore/Stopwatch.h"

namespace dizov {

class StopWatch : public zt::core::timer::Stopwatch {
public:
    explicit StopWatch(int32_t units) : zt::core::timer::Stopwatch(units, false) {}
};

}  // namespace dizov
