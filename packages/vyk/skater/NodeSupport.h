#pragma once
// How the library's nodes reach the skater they run for and keep per-activation state: the
// interface on the context's entity (null when the entity or the interface is missing, and the
// node then does nothing, or a condition reports false), and Data records made on the state-graph
// heap (Instance's own operator new: tag "unknown", alignment 16) held by a counted reference.

#include <utility>

#include "entitytypes/Entity.h"
#include "scaffold/UCOM.h"
#include "vykstatecore/Nodes.h"

namespace Vyk::Skater {

template <typename I> I* FindOnEntity(const StateGraph::Context& context) {
    return UCOM::QueryInterface<I>(static_cast<UCOM::Object*>(context.mEntity));
}

// Null when the heap is short (the operator new reports failure without throwing).
template <typename D, typename... Args> StateGraph::Ref<StateGraph::Instance> MakeData(Args&&... args) {
    return StateGraph::Ref<StateGraph::Instance>(new D(std::forward<Args>(args)...));
}

}  // namespace Vyk::Skater
