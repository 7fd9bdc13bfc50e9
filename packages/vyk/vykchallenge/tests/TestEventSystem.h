#pragma once
// The event system the sub-controller tests post through: started once per test binary.

#include "event/EventManager.h"

namespace Vyk::Challenge::test {

inline bool StartEventSystem() {
    static ::Events::cEventManager manager(Qe::Allocator::ICoreAllocator::GetDefaultAllocator());
    static const bool started = manager.InitEventSystem();
    return started;
}

}  // namespace Vyk::Challenge::test
