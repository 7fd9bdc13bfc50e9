#pragma once
// The deferred state change of a challenge state graph. It waits in queue 4 and acts when that
// queue is flushed, so a change asked for by a script happens at the flush, not during the call.
// It holds the graph's registry handle rather than its address: a graph destroyed while the event
// waits is not found, and the event does nothing.

#include <cstdint>

#include "challenge/StateGraph.h"
#include "eventsys/EventSys.h"
#include "eventsys/Hash32.h"
#include "vykgenerated/eventsys/Registry.h"

class cEventChangeState final : public EventSys::Event {
public:
    static constexpr EventSys::Hash32 kID{"cEventChangeState"};
    static constexpr int32_t kQueue = 4;
    static const EventSys::EventDef EventDefinition;

    // Place it in memory from EventSys::Event::Allocate(sizeof(cEventChangeState), kQueue).
    cEventChangeState(ChallengeRuntime::cStateGraph* graph, uint32_t stateNameHash);
    // Allocates and constructs one in queue 4; null when the queue is full.
    static cEventChangeState* Queue(ChallengeRuntime::cStateGraph* graph, uint32_t stateNameHash);

    // Enters the graph's state named by the hash: nothing for a gone graph or a zero hash; a name
    // that no state has leaves the graph in no state (after its exit message).
    ~cEventChangeState() override;
    const char* GetEventName() const override;

    ChallengeRuntime::tStateGraphHandle fStateGraph;
    uint32_t fStateNameHash;
};
// 8-byte vtable pointer, the size, the handle and the hash: 24 bytes, a 32-byte queue block.
static_assert(sizeof(cEventChangeState) == 24);
