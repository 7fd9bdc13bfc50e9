#pragma once
// `corvalo-tool lmc dump FILE`: the envelope, revision, type table and object tree of a
// classifier file. `corvalo-tool lmc check FILE`: exit 0 when the kit loads it, else 1 with the
// refusal's message. Files of any revision load (older ones with the kit's warning).
// `corvalo-tool lmc build DESC OUT`: a Gaussian classifier file from a description (LmcBuild.h).

#include <cstdint>
#include <cstdio>
#include <vector>

namespace corvalo::tools::lmc {

bool Dump(const std::vector<uint8_t>& file, std::FILE* out);  // false when the kit refuses the file
int RunLmc(int argc, const char* const* argv);

}  // namespace corvalo::tools::lmc
