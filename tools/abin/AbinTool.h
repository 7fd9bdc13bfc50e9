#pragma once
// `corvalo-tool abin dump FILE`: checks an animation database as the game would and prints its
// chunks (offset, type, size, name, id) and its hierarchy. `corvalo-tool abin build DESC.xml
// OUT.abin` writes a database from its readable description (README.md).

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace corvalo::tools::abin {

// False (with a message) when the database refuses the block.
bool Dump(const std::vector<uint8_t>& file, std::FILE* out);
// False (with the message in `error`) when the description is faulty.
bool BuildFromDescription(const std::string& text, std::vector<uint8_t>& out, std::string& error);
int RunAbin(int argc, const char* const* argv);

}  // namespace corvalo::tools::abin
