#pragma once
// Small helpers the UI movie tool tests share: big-endian words of built files, and building a
// source that must be good.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tools/ovo/OvoAssembler.h"

namespace corvalo::tools::ovo::test {

inline uint32_t Word(const Bytes& b, size_t at) {
    EXPECT_LE(at + 4, b.size());
    if (at + 4 > b.size()) return 0;
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

inline std::string CString(const Bytes& b, size_t at) {
    std::string s;
    while (at < b.size() && b[at]) s.push_back(char(b[at++]));
    return s;
}

inline OvoFiles MustBuild(const std::string& source) {
    OvoFiles out;
    BuildError error;
    EXPECT_TRUE(OvoAssembler::Build(source, out, error)) << error.line << ": " << error.message;
    return out;
}

}  // namespace corvalo::tools::ovo::test
