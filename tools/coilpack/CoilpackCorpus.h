#pragma once
// A varied, reproducible corpus for testing and measuring the Coilpack codec: text, structured
// binary records, float tables, noise and degenerate runs, in sizes around and beyond the
// codec's windows.

#include <cstdint>
#include <string>
#include <vector>

namespace corvalo::tools::coilpack {

struct CorpusSample {
    std::string name;
    std::vector<uint8_t> bytes;
};

// Small edge samples and a mix of kinds totalling about `scale` bytes (at least one of each kind).
std::vector<CorpusSample> Corpus(size_t scale);

}  // namespace corvalo::tools::coilpack
