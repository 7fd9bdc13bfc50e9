#pragma once
// What every fuzz target shares. A target is one file defining LLVMFuzzerTestOneInput; libFuzzer
// drives it in the fuzz build (`make fuzz`), and the replay driver feeds it every file of its seed
// corpus in the test build. Bad input must never crash, read or write out of bounds, leak, or
// trip an assertion: an assertion aborts the run so that the fuzzer reports it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace corvalo::fuzz {

// Brings the platform up once (virtual clock, console memory) and makes assertions fatal.
void Platform();

// The input copied to 16-byte aligned memory with a line spare past its end, as a file the game
// loads sits in memory.
struct alignas(16) AlignedLine {
    uint8_t b[16];
};
inline std::vector<AlignedLine> AlignedCopy(const uint8_t* data, size_t size) {
    std::vector<AlignedLine> block(size / 16 + 1);
    if (size) std::memcpy(block.data(), data, size);
    return block;
}

}  // namespace corvalo::fuzz
