#pragma once
// `corvalo-tool abin dump FILE`: checks an animation database as the game would and prints its
// chunks (offset, type, size, name, id) and its hierarchy.

#include <cstdint>
#include <cstdio>
#include <vector>

namespace corvalo::tools::abin {

// False (with a message) when the database refuses the block.
bool Dump(const std::vector<uint8_t>& file, std::FILE* out);
int RunAbin(int argc, const char* const* argv);

}  // namespace corvalo::tools::abin
