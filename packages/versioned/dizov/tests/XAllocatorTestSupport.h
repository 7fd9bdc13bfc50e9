#pragma once
// The one category allocator of this test binary, with the arenas as they were before it took them.

#include <cstdint>

#include <gtest/gtest.h>

#include "dizov/XAllocator.h"

namespace dizov::test {

struct Arenas {
    uintptr_t mem1Lo, mem1Hi, mem2Lo, mem2Hi;
};

XAllocator& TheAllocator();            // made on first use
const Arenas& ArenasBeforeAllocator();

// The heap whose range holds the block, by name; null for none.
const char* HeapOf(const void* pBlock);

// Makes sure the allocator exists before a case runs, so that the arenas are seen before it
// takes them whichever case comes first.
class WithXAllocator : public ::testing::Test {
protected:
    void SetUp() override { TheAllocator(); }
};

}  // namespace dizov::test
