#pragma once
// Writing world streams: a map (".wsm"), a table (".wst") and the data files (".wsf") their
// collections lie in, from a description in memory or in text (README.md), and reading them
// back for `corvalo-tool worldstream dump`. Every field a reader checks can be set by hand, so
// that tests can build the broken files they need.

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ztcore/Resource.h"

namespace corvalo::tools::worldstream {

using Bytes = std::vector<uint8_t>;

struct Asset {
    uint64_t id = 0;
    uint32_t type = 0;
    zt::ResourceDescriptor descriptor;  // what the table says
    Bytes data;                         // block 0 then block 1, as the asset holds them
    bool inTable = true;                // false: the asset has no table record
    // Record fields written instead of the ones worked out.
    std::optional<uint32_t> stride, offset, size;
    std::optional<uint64_t> recordId;
};

struct Collection {
    uint64_t id = 0;
    uint64_t parent;           // kInvalidCollectionID by default
    std::string file;          // data file, without folder and extension
    std::vector<Asset> assets;
    std::optional<uint32_t> numAssets;  // the map's count instead of the real one
    Collection();
};

struct Stream {
    std::string name;          // the map's and table's base name
    uint32_t format = 0;       // assman::eStreamFormat
    uint64_t stamp = 0;
    std::vector<Collection> collections;
};

struct Output {
    std::map<std::string, Bytes> files;  // name with extension -> bytes
};

// Adds the stream's three kinds of file to `out`; collections are appended to their data files,
// so streams written into one Output may share data files. Compressed streams store each asset's
// bytes as one Coilpack stream.
void Write(const Stream& stream, Output& out);

// The descriptor of an asset file: an arena's is taken from its header (empty when the file is
// not an arena); other data is one block 0 of the file's size at `alignment`.
std::optional<zt::ResourceDescriptor> ArenaDescriptor(const Bytes& file);
zt::ResourceDescriptor PlainDescriptor(uint32_t size, uint32_t alignment);

// The text description: relative asset paths are taken from `folder`. False with the message in
// `error` (line number first) when the description is faulty.
bool ParseDescription(const std::string& text, const std::string& folder, Output& out, std::string& error);

// Prints a map, table or data file (known by its extension); false when it does not hold together.
bool Dump(const std::string& name, const Bytes& file, std::FILE* out);

int RunWorldStream(int argc, const char* const* argv);

}  // namespace corvalo::tools::worldstream
