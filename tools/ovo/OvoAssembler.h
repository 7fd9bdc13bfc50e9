#pragma once
// Reading the UI movie source (docs/ovo-source.md) into a movie description, and building it.
// Errors name the source line; nothing is built from a source with an error in it.

#include <string>
#include <string_view>

#include "tools/ovo/OvoMovieBuilder.h"

namespace corvalo::tools::ovo {

class OvoAssembler {
public:
    static bool Parse(std::string_view source, Movie& movie, BuildError& error);
    static bool Build(std::string_view source, OvoFiles& out, BuildError& error);  // Parse, then build
};

// "FILE:LINE: message" (no line part for an error of the whole source).
std::string FormatError(const std::string& file, const BuildError& error);

}  // namespace corvalo::tools::ovo
