#pragma once
// Formatted text appended to a string, for the tools' dumps.

#include <string>

namespace corvalo::tools {

// One formatted piece of at most 511 characters (longer ones are cut).
void Appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace corvalo::tools
