#pragma once
// Runs one state graph for one entity. The graph runtime (entering states, behaviours, transitions)
// comes with the skater-control work; until then a controller holds the graph it loaded from the
// cache and counts its updates, so the callers' order and the graphs' sharing can be checked.

#include <cstdint>

#include "vykstatecore/Nodes.h"

namespace StateGraph {

class Cache;

class HierarchicalController {
public:
    explicit HierarchicalController(Vyk::Entity* entity) : mContext(entity) { mContext.mController = this; }
    HierarchicalController(const HierarchicalController&) = delete;
    HierarchicalController& operator=(const HierarchicalController&) = delete;

    // The cached graph of the name (read once for all controllers); false without a cache or graph.
    bool Load(Cache* cache, const char* name);
    void Update(float seconds);

    const Ref<State>& GetRoot() const { return mRoot; }
    const Context& GetContext() const { return mContext; }
    uint32_t GetUpdateCount() const { return mUpdates; }
    float GetTime() const { return mTime; }  // seconds of all updates

private:
    Context mContext;
    Ref<State> mRoot;
    uint32_t mUpdates = 0;
    float mTime = 0.0f;
};

}  // namespace StateGraph
