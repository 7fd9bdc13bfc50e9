#pragma once
// Writing archives: named ("BIG" and a width character), compact (0xC0FB) and hashed ("Viv4")
// headers, optional Coilpack compression of members, an optional version suffix, and the header
// image on its own for a ".bh" side file. Tests use it to build fixtures.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace corvalo::tools::big {

enum class Kind { kNamed, kCompact, kHashed };

struct Member {
    std::string name;
    std::vector<uint8_t> data;
};

struct Options {
    Kind kind = Kind::kNamed;
    char width = 'F';             // named headers: '1' to '8' or 'F'
    bool compress = false;        // members that get smaller are stored as Coilpack streams
    uint32_t level = 9;
    uint32_t alignment = 32;      // of each member's offset
    int32_t version = -1;         // 0-999: a version suffix ('V' and three digits, four zero bytes)
};

struct Archive {
    std::vector<uint8_t> bytes;   // header and members
    std::vector<uint8_t> header;  // the header on its own, for a side file
};

struct Entry {
    std::string name;             // empty in hashed archives
    uint32_t hash;                // hashed archives
    uint64_t offset;
    uint64_t stored;
    uint64_t unpacked;            // the size a reader sees
    bool compressed;
};

// Null with a one-line reason when a field cannot hold a value (a compact archive over 16 MiB,
// an offset too wide for a named header's width) or a name cannot be stored.
std::optional<Archive> Build(const Options& options, std::span<const Member> members, std::string* error);

// The members of an archive image, read with the engine's reader. Null with a reason when the
// header is unsound.
std::optional<std::vector<Entry>> List(std::span<const uint8_t> archive, std::string* error);

// The name of the side header for an archive path: the file name's extension (from its last
// '.') becomes ".bh", in the same folder; empty when the file name has no extension.
std::string SideHeaderPath(const std::string& archivePath);

}  // namespace corvalo::tools::big
