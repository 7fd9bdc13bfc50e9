#pragma once
// Runs this test binary again in a fresh process, for tests that compare what two processes
// compute (determinism): one test of the binary, chosen by its gtest filter, with an environment
// variable set to 1 so that the test knows it is the child. Gives the lines the child printed;
// none when the binary cannot be found or started.

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

namespace corvalo::test {

inline std::vector<std::string> FreshProcessLines(const char* variable, const char* filter) {
    std::vector<std::string> lines;
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return lines;
    const std::string command =
        std::string(variable) + "=1 '" + self + "' --gtest_filter=" + filter + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return lines;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) lines.emplace_back(line);
    pclose(pipe);
    return lines;
}

}  // namespace corvalo::test
