#include "vykscore/ScoringTuning.h"

#include "scaffold/GlobalAttributeCollection.h"
#include "scaffold/PointGraphEval.h"

namespace Vyk::Score {

const Attrib::Gen::scoring2_general* GlobalGeneralTuning() {
    const GlobalAttributeCollection* globals = dizov::SingletonHolder<GlobalAttributeCollection>::Get();
    return globals ? globals->scoring2_general_default : nullptr;
}

float EvaluateGraph(const Vyk::PointNegGraphData8& graph, float x) {
    return PointGraphEval::Evaluate(8, graph.x, graph.y, x);
}

}  // namespace Vyk::Score
