#pragma once
// Reading the UI movie source (docs/ovo-source.md) into a movie description, and building it.
// Errors name the source line; nothing is built from a source with an error in it.

#include <functional>
#include <string>
#include <string_view>

#include "tools/ovo/OvoMovieBuilder.h"

namespace corvalo::tools::ovo {

// Reads the source an `include "NAME"` line names into `text`; false when it cannot. `from` is
// the name of the source the line is in (empty for the main source), for relative names.
using IncludeReader = std::function<bool(const std::string& from, const std::string& name, std::string& resolved,
                                         std::string& text)>;

class OvoAssembler {
public:
    static constexpr int kMaxIncludeDepth = 16;
    // Without a reader an `include` line is an error.
    static bool Parse(std::string_view source, Movie& movie, BuildError& error, const IncludeReader& reader = {});
    static bool Build(std::string_view source, OvoFiles& out, BuildError& error, const IncludeReader& reader = {});
    // A builder error's line, when it lies in an included source: that source and its own line.
    static void LocateError(const Movie& movie, BuildError& error);
};

// "FILE:LINE: message" (no line part for an error of the whole source); an error in an included
// source names that source.
std::string FormatError(const std::string& file, const BuildError& error);

// Includes resolved beside the including file, from the host's file system.
IncludeReader HostIncludeReader(const std::string& mainSource);

}  // namespace corvalo::tools::ovo
