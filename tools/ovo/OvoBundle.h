#pragma once
// Movie bundles: one archive NAME.ovb holding a movie's three images (NAME.ovo, NAME.const and
// NAME.geo), read whole by a preload and taken apart in memory. Members are Coilpack streams;
// stored ones (compress false) are for preloads that keep them as they are.

#include <string>

#include "tools/ovo/OvoMovieBuilder.h"

namespace corvalo::tools::ovo {

// False with a one-line reason when the archive cannot hold the images.
bool BuildOvoBundle(const std::string& name, const OvoFiles& files, bool compress, Bytes& out, std::string& why);

}  // namespace corvalo::tools::ovo
