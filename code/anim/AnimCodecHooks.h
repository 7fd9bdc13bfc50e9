#pragma once
// Where the clip codecs' objects come from: the animation memory category's core allocator.

#include <cstdint>

namespace Vyk {

void* UserAnimCodecAlloc(uint32_t bytes, const char* name);  // null when refused
void UserAnimCodecFree(void* memory, uint32_t bytes);         // null does nothing

}  // namespace Vyk
