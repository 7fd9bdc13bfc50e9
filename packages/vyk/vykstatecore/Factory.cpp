#include "vykstatecore/Factory.h"

#include "ztcore/Stdc.h"

template <> const char* dizov::SingletonHolder<StateGraph::BehaviourFactory>::sName = "StateGraph::TheBehaviourFactory";
template <> const char* dizov::SingletonHolder<StateGraph::ConditionFactory>::sName = "StateGraph::TheConditionFactory";
template <> const char* dizov::SingletonHolder<StateGraph::TransitionHookFactory>::sName =
    "StateGraph::TheTransitionHookFactory";
template <> const char* dizov::SingletonHolder<BehaviourGraph::TransferableBehaviourFactory>::sName =
    "BehaviourGraph::TheTransferableBehaviourFactory";
template <> const char* dizov::SingletonHolder<BehaviourGraph::TransferConditionFactory>::sName =
    "BehaviourGraph::TheTransferConditionFactory";

namespace StateGraph {

int CompareClassNames(const char* a, const char* b) { return zt::core::stdc::StringNoCaseCompare(a, b); }

}  // namespace StateGraph
