#include "vykmotiongraph/MotionGraph.h"

namespace Vyk {

MotionGraph::MotionGraph(Entity* entity, StateGraph::HierarchicalController::eDebugLevel level,
                         StateGraph::HierarchicalController::eDebugFlushWhen flush)
    : IMotionGraph(entity) {
    mController = new StateGraph::HierarchicalController(StateGraph::Context(entity), level, flush);
}

MotionGraph::~MotionGraph() { delete mController; }

}  // namespace Vyk
