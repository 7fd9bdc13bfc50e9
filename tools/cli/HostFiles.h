#pragma once
// Whole host files for the data tools: sources, schemas and the files they dump.

#include <fstream>
#include <iterator>
#include <string>

namespace corvalo::tools {

// Reads the whole file at `path` into `out` (a byte vector or a string); false if it cannot be opened.
template <typename Container> bool ReadHostFile(const std::string& path, Container& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace corvalo::tools
