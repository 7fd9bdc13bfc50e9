#include "vykactiongraph/ActionGraph.h"

namespace Vyk {

ActionGraph::ActionGraph(Entity* entity, StateGraph::HierarchicalController::eDebugLevel level,
                         StateGraph::HierarchicalController::eDebugFlushWhen flush)
    : IActionGraph(entity) {
    mController = new StateGraph::HierarchicalController(StateGraph::Context(entity), level, flush);
}

ActionGraph::~ActionGraph() { delete mController; }

}  // namespace Vyk
