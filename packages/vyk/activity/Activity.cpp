#include "activity/Activity.h"

#include <cinttypes>

#include "platform/os/OSReport.h"

namespace ChallengeRuntime {

cActivity::cActivity(uint64_t collectionKey, cStateGraph& graph)
    : GlobalData(GetGlobalDataFromChallenge(collectionKey)), LocalData(0, 0), StateGraph(graph) {}

const char* cActivity::GetLocationName() const {
    const char* name = GlobalData.LocationName().get();
    return name ? name : "";
}

float cActivity::GetLocationRadius() const {
    const Attrib::Gen::challenges* data = GetChallengeData();
    return data ? float(data->LocationRadius()) : 0.0f;
}

Attrib::Gen::challenge_global_data cActivity::GetGlobalDataFromChallenge(const Attrib::Gen::challenges& challenge) {
    return Attrib::Gen::challenge_global_data(challenge.GlobalData(), 0);
}

Attrib::Gen::challenge_global_data cActivity::GetGlobalDataFromChallenge(uint64_t collectionKey) {
    const Attrib::Gen::challenges challenge(collectionKey, 0);
    return GetGlobalDataFromChallenge(challenge);
}

cActivityFactory::cActivityFactory(Vyk::cMessageLuaStateManager& manager, IActivityStateAllocator& allocator,
                                   cLuaPostOffice& postOffice)
    : mGraphs(manager, allocator, postOffice) {}

cActivityFactory::~cActivityFactory() = default;

cActivity* cActivityFactory::CreateActivity(uint64_t collectionKey) {
    cStateGraph* graph = mGraphs.CreateStateGraph(collectionKey);
    if (!graph) {
        OSReport("cActivityFactory: no state graph for %016" PRIX64 "; the challenge has no activity\n", collectionKey);
        return nullptr;
    }
    auto* activity = new cActivity(collectionKey, *graph);
    graph->SetSelfContainerObject(activity);
    return activity;
}

void cActivityFactory::DestroyActivity(cActivity* activity) {
    if (!activity) return;
    cStateGraph* graph = &activity->GetStateGraph();
    delete activity;
    mGraphs.DestroyStateGraph(graph);
}

}  // namespace ChallengeRuntime
