#include "challenge/StateGraph.h"

#include "ztcore/StringHash.h"

namespace ChallengeRuntime {

namespace {

constexpr uint32_t kSlotBits = 8;
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
constexpr uint32_t kGenerationMask = 0xFFFFFFFFu >> kSlotBits;
static_assert(kMaxLiveStateGraphs == 1u << kSlotBits);

struct Slot {
    cStateGraph* graph = nullptr;
    uint32_t generation = 1;  // never 0, so no handle is 0
};

Slot gSlots[kMaxLiveStateGraphs];

tStateGraphHandle Register(cStateGraph* graph) {
    for (uint32_t i = 0; i < kMaxLiveStateGraphs; ++i) {
        if (gSlots[i].graph) continue;
        gSlots[i].graph = graph;
        return (gSlots[i].generation << kSlotBits) | i;
    }
    return 0;
}

void Unregister(tStateGraphHandle handle) {
    if (!handle) return;
    Slot& slot = gSlots[handle & kSlotMask];
    slot.graph = nullptr;
    // A new generation makes every handle of the old graph stale.
    slot.generation = (slot.generation + 1) & kGenerationMask;
    if (slot.generation == 0) slot.generation = 1;
}

}  // namespace

cState::cState(const char* name) : mName(name), mNameHash(stringhash32(name)) {}

cStateGraph::cStateGraph(std::span<const cState* const> states) : mStates(states), mHandle(Register(this)) {}

cStateGraph::~cStateGraph() { Unregister(mHandle); }

const cState* cStateGraph::GetStateByName(uint32_t nameHash) const {
    for (const cState* state : mStates)
        if (state && state->GetNameHash() == nameHash) return state;
    return nullptr;
}

void cStateGraph::EnterState(const cState* state) {
    if (!state) return;
    mCurrentState = state;
}

cStateGraph* cStateGraph::FromHandle(tStateGraphHandle handle) {
    if (!handle) return nullptr;
    const Slot& slot = gSlots[handle & kSlotMask];
    return slot.generation == (handle >> kSlotBits) ? slot.graph : nullptr;
}

}  // namespace ChallengeRuntime
