#pragma once
// Whether the physics skeleton's board follows the animation data or is forced to the physics or
// to the animation, and how the motion graph hands that choice to the skeleton, which it knows
// only by pointer. The skeleton reads its state in its own update; the writer sets it there unless
// a test installs one of its own.

#include <cstdint>

namespace Vyk::Physics {

class Skeleton;

enum PhysicsAnimationState : int32_t {
    FOLLOW_ANIMATION_DATA = 0,
    FORCE_PHYSICS_SKATEBOARD = 1,
    FORCE_ANIM_SKATEBOARD = 2,
};

using PhysAnimStateWriter = void (*)(Skeleton& skeleton, PhysicsAnimationState state);
void SetPhysAnimStateWriter(PhysAnimStateWriter writer);  // null restores the skeleton's own setter
// False (nothing written) without a skeleton.
bool WritePhysAnimState(Skeleton* skeleton, PhysicsAnimationState state);

}  // namespace Vyk::Physics
