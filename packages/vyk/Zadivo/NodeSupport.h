#pragma once
// What the node sources share: the animation category's allocator and the place of a chunk's
// payload.

#include <cstdint>

#include "TwMalloc/ICoreAllocator.h"
#include "ZadivoFormat/DataFormat.h"

namespace Zadivo::detail {

// The animation category's allocator, or the default one before categories are handed out.
Qe::Allocator::ICoreAllocator* AnimAllocator();

// Blocks start at a 16-byte boundary, so the payload's place follows from the header's address.
template <typename T>
const T* PayloadOf(const DataHeaderSt* h) {
    const uintptr_t at = (reinterpret_cast<uintptr_t>(h) + sizeof(DataHeaderSt) + 15u) & ~uintptr_t(15u);
    return reinterpret_cast<const T*>(at);
}

}  // namespace Zadivo::detail
