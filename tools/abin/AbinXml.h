#pragma once
// Reads the readable description of an animation database (README.md in this directory) into a
// writer. Every fault in the description gives false and a message naming the element.

#include <string>

#include "tools/abin/AbinWriter.h"

namespace corvalo::tools::abin {

bool ReadDescription(const std::string& text, AbinWriter& writer, std::string& error);

}  // namespace corvalo::tools::abin
