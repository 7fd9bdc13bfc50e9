#include "physskeleton/PhysAnimState.h"

namespace Vyk::Physics {

namespace {
PhysAnimStateWriter sWriter = nullptr;  // simulation thread only, like its callers
}

void SetPhysAnimStateWriter(PhysAnimStateWriter writer) { sWriter = writer; }

bool WritePhysAnimState(Skeleton* skeleton, PhysicsAnimationState state) {
    if (!skeleton || !sWriter) return false;
    sWriter(*skeleton, state);
    return true;
}

}  // namespace Vyk::Physics
