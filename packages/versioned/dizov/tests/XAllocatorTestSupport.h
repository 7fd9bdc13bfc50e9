#pragma once
// The one category allocator of this test binary, with the arenas as they were before it took them.

#include <cstdint>

#include "dizov/XAllocator.h"

namespace dizov::test {

struct Arenas {
    uintptr_t mem1Lo, mem1Hi, mem2Lo, mem2Hi;
};

XAllocator& TheAllocator();            // made on first use
const Arenas& ArenasBeforeAllocator();

// The heap whose range holds the block, by name; null for none.
const char* HeapOf(const void* pBlock);

}  // namespace dizov::test
