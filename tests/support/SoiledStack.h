#pragma once
// Fills the stack below the caller with a byte, so that a function called next at the same depth
// finds it in whatever locals it leaves unwritten: a text built from such a buffer then shows the
// byte instead of coming out empty.

#include <cstddef>
#include <cstdint>

namespace corvalo::test {

[[gnu::noinline]] inline void SoilStack(uint8_t byte = 0x41, size_t bytes = 64 * 1024) {
    volatile uint8_t area[64 * 1024];
    for (size_t i = 0; i < bytes && i < sizeof area; ++i) area[i] = byte;
}

}  // namespace corvalo::test
