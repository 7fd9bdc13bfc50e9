#pragma once
// Damaged copies of a byte string for tests of readers: bits flipped, or the end cut off.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvalo::tools {

// `count` bits flipped at places chosen by `seed`; the same seed gives the same copy.
std::vector<uint8_t> FlipBits(const std::vector<uint8_t>& bytes, uint32_t seed, uint32_t count);
// The first `keep` bytes (all of them when keep is larger).
std::vector<uint8_t> Cut(const std::vector<uint8_t>& bytes, size_t keep);

}  // namespace corvalo::tools
