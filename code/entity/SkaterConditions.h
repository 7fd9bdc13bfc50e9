#pragma once
// The state-graph conditions of the skater library, registered in the condition factory by
// RegisterSkaterConditions at start-up, before the first skater graph loads.

#include "vykstatecore/Nodes.h"

namespace Vyk::Skater {

// True while a Balance Board is live in its slot (3): the slot's simulation input exists and its
// pad has buttons. The control scheme is not consulted.
class IsUsingBalanceBoard : public StateGraph::Condition {
public:
    static constexpr const char* kName = "IsUsingBalanceBoard";
    IsUsingBalanceBoard(StateGraph::ExpressionOperator* parent, const StateGraph::IAttributeMap& attributes)
        : StateGraph::Condition(parent, attributes) {}
    bool ActivationFunc(const StateGraph::Context& context) const override;
};

// False when the factory is full.
bool RegisterSkaterConditions();

}  // namespace Vyk::Skater
