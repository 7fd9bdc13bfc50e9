#include "vykgenerated/eventsys/EventChangeState.h"

#include <new>

cEventChangeState::cEventChangeState(ChallengeRuntime::cStateGraph* graph, uint32_t stateNameHash)
    : fStateGraph(graph ? graph->GetHandle() : 0), fStateNameHash(stateNameHash) {}

cEventChangeState* cEventChangeState::Queue(ChallengeRuntime::cStateGraph* graph, uint32_t stateNameHash) {
    void* memory = EventSys::Event::Allocate(sizeof(cEventChangeState), kQueue);
    return memory ? new (memory) cEventChangeState(graph, stateNameHash) : nullptr;
}

cEventChangeState::~cEventChangeState() {
    if (fStateNameHash == 0) return;
    ChallengeRuntime::cStateGraph* graph = ChallengeRuntime::cStateGraph::FromHandle(fStateGraph);
    if (!graph) return;
    graph->EnterState(graph->GetStateByName(fStateNameHash));
}

const char* cEventChangeState::GetEventName() const { return EventDefinition.Name; }
