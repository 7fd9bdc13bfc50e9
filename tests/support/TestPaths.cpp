#include "tests/support/TestPaths.h"

#include <deque>
#include <mutex>
#include <string>

namespace corvalo::test {

namespace {

std::mutex gPathLock;
std::deque<std::string> gPaths;  // gPathLock; a deque keeps every returned pointer valid

const char* Join(const char* root, const char* relative) {
    std::string path = root;
    if (relative && *relative) path += std::string("/") + relative;
    std::lock_guard<std::mutex> lk(gPathLock);
    for (const std::string& known : gPaths)
        if (known == path) return known.c_str();
    return gPaths.emplace_back(std::move(path)).c_str();
}

}  // namespace

const char* SourcePath(const char* relative) { return Join(CORVALO_TREE_SOURCE, relative); }
const char* BuildPath(const char* relative) { return Join(CORVALO_TREE_BUILD, relative); }

}  // namespace corvalo::test
