#include "code/sim/TransitionManager.h"

#include "scaffold/CallTrace.h"

namespace Vyk {

TransitionManager::TransitionManager() { CallTrace("TransitionManager::TransitionManager"); }
void TransitionManager::Init() { CallTrace("TransitionManager::Init"); }

}  // namespace Vyk
