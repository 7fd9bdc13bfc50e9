#pragma once
// Whether the physics skeleton's board follows the animation data or is forced to the physics or
// to the animation, and how the motion graph hands that choice to the skeleton. The skeleton reads
// its state in its own update; whoever owns the skeletons installs the writer that sets it (the
// motion graph knows the skeleton only by pointer). Without a writer the hand-over does nothing.

#include <cstdint>

namespace Vyk::Physics {

class Skeleton;

enum PhysicsAnimationState : int32_t {
    FOLLOW_ANIMATION_DATA = 0,
    FORCE_PHYSICS_SKATEBOARD = 1,
    FORCE_ANIM_SKATEBOARD = 2,
};

using PhysAnimStateWriter = void (*)(Skeleton& skeleton, PhysicsAnimationState state);
void SetPhysAnimStateWriter(PhysAnimStateWriter writer);  // null removes it
// False (nothing written) without a skeleton or a writer.
bool WritePhysAnimState(Skeleton* skeleton, PhysicsAnimationState state);

}  // namespace Vyk::Physics
