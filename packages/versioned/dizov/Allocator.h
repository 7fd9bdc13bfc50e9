#pragma once
// A core allocator that can also say how big a block is and which container it serves.

#include <cstdint>

#include "TwMalloc/ICoreAllocator.h"

namespace dizov {

class Allocator : public Qe::Allocator::ICoreAllocator {
public:
    virtual uint32_t GetBlockSize(const void* pBlock) const = 0;  // the whole block, not the usable part
    virtual int GetContainerId() const = 0;                       // -1 when it serves no container
};

}  // namespace dizov
