#pragma once
// The readable descriptions our builders take: an XML text read into a flat list of elements,
// each with its attributes by name and its parent's index, and the checks their values share.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace corvalo::tools::level {

struct Element {
    std::string name;
    std::map<std::string, std::string> attributes;
    int parent = -1;  // index in the list; -1 for the root
};

// The elements in document order; false, with `error` set, for a malformed text or anything but
// blanks after the root.
bool ReadDescription(const std::string& text, std::vector<Element>& out, std::string& error);

const std::string* Attr(const Element& e, const char* name);  // null when absent
bool Number(const std::string& text, uint64_t& out);          // decimal, or hexadecimal with "0x"
bool FloatList(const std::string& text, float* out, int n);   // exactly `n` floats separated by blanks
// A file named by a description: relative, and never above the description's folder.
bool InsideFolder(const std::string& name);
bool WriteHostBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace corvalo::tools::level
