#pragma once
// The event system starts once per process; every test of this binary shares it and leaves the
// queues empty behind it.

#include <string>

#include "eventsys/EventSys.h"

namespace eventsys_test {

// Starts the event system with the game's budgets and the bus (once).
void EnsureEventSystem();

// Collects what the event system reports while alive.
class CapturedReports {
public:
    CapturedReports();
    ~CapturedReports();
    const std::string& Text() const;
    void Clear();
};

}  // namespace eventsys_test
