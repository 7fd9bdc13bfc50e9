#include "code/sim/Observers/SlowMotionObserver.h"

#include "scaffold/CallTrace.h"

namespace Vyk {

void GrindSlowMotionObserver::Update() { CallTrace("GrindSlowMotionObserver::Update"); }
void WipeoutSlowMotionObserver::Update() { CallTrace("WipeoutSlowMotionObserver::Update"); }

}  // namespace Vyk
