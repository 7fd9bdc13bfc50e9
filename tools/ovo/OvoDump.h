#pragma once
// Printing UI movie files as source: a movie image with its constant file (and its geometry
// when given) or a geometry file alone. Damaged files are read with every count, offset and
// string checked against the file before it is followed; what cannot be read is reported in
// comments at the top (and as raw bytes inside action streams) and the dump goes on. The
// source of a file our builder wrote builds to the same bytes again.

#include <cstdint>
#include <span>
#include <string>

#include "tools/ovo/OvoMovieBuilder.h"

namespace corvalo::tools::ovo {

struct DumpResult {
    std::string source;
    size_t problems = 0;   // damage found, each one a comment in the source
    size_t unchecked = 0;  // sizes, distances, `noend` and byte runs printed as given, not as blocks
};

class OvoDump {
public:
    // `geo` may be empty: the shapes then print without geometry.
    static DumpResult Movie(const std::string& name, std::span<const uint8_t> ovo, std::span<const uint8_t> constants,
                            std::span<const uint8_t> geo);
    static DumpResult Geometry(const std::string& name, std::span<const uint8_t> geo);
    static std::string Print(const ovo::Movie& movie);  // a description as source
};

}  // namespace corvalo::tools::ovo
