#include "tools/replay/ByteMutation.h"

#include <algorithm>

namespace corvalo::tools {

std::vector<uint8_t> FlipBits(const std::vector<uint8_t>& bytes, uint32_t seed, uint32_t count) {
    std::vector<uint8_t> out = bytes;
    if (out.empty()) return out;
    uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    for (uint32_t i = 0; i < count; ++i) {
        // splitmix64: the stream is fixed by the seed on every host.
        state += 0x9E3779B97F4A7C15ull;
        uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        const uint64_t bit = z % (uint64_t(out.size()) * 8);
        out[size_t(bit / 8)] ^= uint8_t(1u << (bit % 8));
    }
    return out;
}

std::vector<uint8_t> Cut(const std::vector<uint8_t>& bytes, size_t keep) {
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::min(keep, bytes.size()));
}

}  // namespace corvalo::tools
