#include "physskeleton/PhysAnimState.h"

#include "physskeleton/Skeleton.h"

namespace Vyk::Physics {

namespace {

// The two enumerations name the same three states with the same values.
static_assert(int32_t(FOLLOW_ANIMATION_DATA) == int32_t(Skeleton::FOLLOW_ANIMATION_DATA) &&
              int32_t(FORCE_PHYSICS_SKATEBOARD) == int32_t(Skeleton::FORCE_PHYSICS_SKATEBOARD) &&
              int32_t(FORCE_ANIM_SKATEBOARD) == int32_t(Skeleton::FORCE_ANIM_SKATEBOARD));

void SetOnSkeleton(Skeleton& skeleton, PhysicsAnimationState state) {
    skeleton.SetPhysicsAnimationState(Skeleton::PhysicsAnimationState(int32_t(state)));
}

PhysAnimStateWriter sWriter = &SetOnSkeleton;  // simulation thread only, like its callers

}  // namespace

void SetPhysAnimStateWriter(PhysAnimStateWriter writer) { sWriter = writer ? writer : &SetOnSkeleton; }

bool WritePhysAnimState(Skeleton* skeleton, PhysicsAnimationState state) {
    if (!skeleton) return false;
    sWriter(*skeleton, state);
    return true;
}

}  // namespace Vyk::Physics
