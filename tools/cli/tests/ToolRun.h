#pragma once
// Runs corvalo-tool in-process with its output captured, for the tools' tests.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/cli/Subcommands.h"

namespace corvalo::test {

struct ToolRun {
    int code;
    std::string out;
    std::string err;
};

inline ToolRun Tool(const std::vector<std::string>& args) {
    std::vector<const char*> argv = {"corvalo-tool"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int code = corvalo::tools::RunTool(int(argv.size()), argv.data());
    std::string out = testing::internal::GetCapturedStdout();
    return {code, out, testing::internal::GetCapturedStderr()};
}

}  // namespace corvalo::test
