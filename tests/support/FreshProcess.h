#pragma once
// Runs this test binary again in fresh processes, for tests that compare what separate processes
// compute (determinism): one test of the binary, chosen by its gtest filter, with an environment
// variable set to 1 so that the test knows it is a child. Several children run at once. Gives the
// lines each child printed; none for a child that could not be started.

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

namespace corvalo::test {

inline std::vector<std::vector<std::string>> FreshProcessesLines(const char* variable, const char* filter, int processes) {
    std::vector<std::vector<std::string>> runs(static_cast<size_t>(processes > 0 ? processes : 0));
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return runs;
    const std::string command =
        std::string(variable) + "=1 '" + self + "' --gtest_filter=" + filter + " 2>/dev/null";
    std::vector<FILE*> pipes;
    for (size_t i = 0; i < runs.size(); ++i) pipes.push_back(popen(command.c_str(), "r"));
    for (size_t i = 0; i < pipes.size(); ++i) {
        if (!pipes[i]) continue;
        char line[512];
        while (std::fgets(line, sizeof line, pipes[i])) runs[i].emplace_back(line);
        pclose(pipes[i]);
    }
    return runs;
}

inline std::vector<std::string> FreshProcessLines(const char* variable, const char* filter) {
    return FreshProcessesLines(variable, filter, 1)[0];
}

}  // namespace corvalo::test
