#pragma once
// The graphs loaded so far, one per name as passed: each is read and built once and shared by
// every controller that asks for it. The binary twin is tried first, the XML file second; a name
// that gives no graph is remembered as null, so it is not read again unless forced. At most 32
// names are kept; a name beyond them is loaded every time it is asked for. Names whose hashes
// collide keep entries of their own. The simulation owns the cache; camera graphs use it too.

#include <cstdint>

#include "vykstatecore/MemBase.h"
#include "vykstatecore/Nodes.h"

namespace StateGraph {

inline constexpr uint32_t kMaxCachedGraphs = 32;

class Cache : public MemBase {
public:
    Cache() = default;
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    // A forced load reads the files again and replaces the entry; trees already handed out live on.
    Ref<State> Load(const char* name, bool force);
    uint32_t GetCount() const { return mCount; }

private:
    struct Entry {
        uint32_t key;  // GetHashValue32 of the name
        OwnedText name;
        Ref<State> root;
    };

    Entry mStateMap[kMaxCachedGraphs];
    uint32_t mCount = 0;
};

}  // namespace StateGraph
