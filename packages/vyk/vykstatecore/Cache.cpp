#include "vykstatecore/Cache.h"

#include <cstdio>
#include <cstring>

#include "platform/os/OSReport.h"
#include "scaffold/HashName.h"
#include "vykstatecore/Parser.h"

namespace StateGraph {

namespace {

Ref<State> LoadFiles(const char* name) {
    char path[kMaxPath];
    const char* prefix = std::strstr(name, "data\\") ? "" : "data\\";
    const int n = std::snprintf(path, sizeof path, "%s%s", prefix, name);
    if (n < 0 || uint32_t(n) >= kMaxPath) {
        OSReport("State graph %s refused: the path is too long\n", name);
        return nullptr;
    }
    Parser::ConvertSlashes(path);
    {
        Parser binary(nullptr, nullptr);
        if (Ref<State> root = binary.ParseBinary(path)) return root;
    }
    Parser xml(nullptr, nullptr);
    return xml.Parse(path, nullptr);
}

}  // namespace

Ref<State> Cache::Load(const char* name, bool force) {
    if (!name) return nullptr;
    const uint32_t key = GetHashValue32(name);
    Entry* entry = nullptr;
    for (uint32_t i = 0; i < mCount && !entry; ++i)
        if (mStateMap[i].key == key && std::strcmp(mStateMap[i].name.c_str(), name) == 0) entry = &mStateMap[i];
    if (entry && !force) return entry->root;
    Ref<State> root = LoadFiles(name);
    if (!entry && mCount < kMaxCachedGraphs) {
        entry = &mStateMap[mCount++];
        entry->key = key;
        entry->name.Assign(name);
    }
    if (entry) entry->root = root;
    return root;
}

}  // namespace StateGraph
