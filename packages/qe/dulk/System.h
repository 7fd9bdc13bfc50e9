#pragma once
// The sound interface broker's lock. All broker state lives under one recursive OS mutex, and the
// audio engine can be pointed at the same lock so that broker calls and engine calls share it.

#include <cstdint>

namespace Dulk {

using Result = int32_t;  // 0 success, negative codes for failures

class System {
public:
    static Result Lock();    // recursive: the owner may lock again; returns 0
    static Result Unlock();  // returns 0
};

}  // namespace Dulk
