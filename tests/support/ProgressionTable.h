#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/progression/ProgressionTool.h"

namespace corvalo::test {

// A progression table built from its source by the progression writer; a source it refuses fails
// the test that asked for it.
inline std::vector<uint8_t> ProgressionTable(const std::string& source) {
    std::vector<uint8_t> out;
    std::vector<std::string> warnings;
    std::string error;
    EXPECT_TRUE(corvalo::tools::progression::Build(source, out, warnings, error)) << error;
    return out;
}

}  // namespace corvalo::test
