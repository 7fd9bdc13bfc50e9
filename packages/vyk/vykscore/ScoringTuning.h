#pragma once
// Where scorables read the general scoring tuning: the global tuning collection's default
// scoring2_general instance. Without that collection (before boot, in tools) the graphs and
// factors read 0, so a trick earns nothing rather than reading freed data.

#include "vykgenerated/attribsys/AttribClasses.h"

namespace Vyk::Score {

const Attrib::Gen::scoring2_general* GlobalGeneralTuning();  // null without the global collection

// An 8-point tuning graph at x.
float EvaluateGraph(const Vyk::PointNegGraphData8& graph, float x);

}  // namespace Vyk::Score
