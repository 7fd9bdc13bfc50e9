#pragma once
// Whole host files for the data tools: sources, schemas and the files they dump.

#include <cstdio>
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

// Writes `bytes` (a byte vector or a string) as the whole file at `path`; false when it cannot be
// opened, written or closed.
template <typename Container> bool WriteHostFile(const std::string& path, const Container& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // An empty container may hold no data pointer at all: nothing is handed to fwrite then.
    const bool written = f && (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
    const bool closed = f && std::fclose(f) == 0;
    return written && closed;
}

}  // namespace corvalo::tools
