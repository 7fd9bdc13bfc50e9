#include "vykstatecore/HierarchicalController.h"

#include "vykstatecore/Cache.h"

namespace StateGraph {

bool HierarchicalController::Load(Cache* cache, const char* name) {
    mRoot = cache ? cache->Load(name, false) : Ref<State>();
    return mRoot.Get() != nullptr;
}

void HierarchicalController::Update(float seconds) {
    ++mUpdates;
    mTime += seconds;
}

}  // namespace StateGraph
