#pragma once
// Counts every host allocation of a test binary that links tests/support/CountingNew.cpp among
// its sources (it replaces the global operator new), so a test can see that a path allocates
// nothing.

#include <cstdint>

namespace corvalo::test {

uint64_t HostAllocations();  // calls of operator new so far

}  // namespace corvalo::test
